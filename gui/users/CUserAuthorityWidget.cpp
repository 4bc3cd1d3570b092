/*
 * Turns the low bits of an account's rights word into check boxes and back. onShowUserAuthority
 * must run before each showing: it keeps a copy of the record and rebuilds the rows from it. Ticks
 * then live only in the model until onBtnOk gathers them into the copy and sends it out by signal.
 * Row number, bit number and index into the name list are the same number throughout.
 */
#include "gui/users/CUserAuthorityWidget.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <cstring>

CUserAuthorityWidget::CUserAuthorityWidget(QWidget* parent) : CFramelessDialog(parent, Family::Pale)
{
    setObjectName(QStringLiteral("UserAuthorityDlg"));
    setFixedSize(450, 434);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableViewRight"));
    m_table->setGeometry(40, 90, 361, 301);
    m_selectAll = new QCheckBox(tr("Select All"), this);
    m_selectAll->setObjectName(QStringLiteral("checkBoxSelectAll"));
    // 91 x 16 at (40, 70), just above the table; a translation longer than that widens the box
    // so that its text stays whole.
    m_selectAll->setGeometry(40, 70, qMax(91, m_selectAll->sizeHint().width()), 16);
    m_ok = new QToolButton(this);
    m_ok->setText(tr("OK"));
    m_ok->setGeometry(120, 400, 60, 22);
    m_ok->setMinimumSize(60, 22);
    m_cancel = new QToolButton(this);
    m_cancel->setText(tr("Cancel"));
    m_cancel->setGeometry(230, 400, 60, 22);
    m_cancel->setMinimumSize(60, 22);
    // The skin styles both buttons by this name.
    m_ok->setObjectName(QStringLiteral("EnableToolButton"));
    m_cancel->setObjectName(QStringLiteral("EnableToolButton"));
    setWindowTitle(tr("User Rights"));
    centreOnScreen();

    // Index i names bit i of the rights word, so the order must not change: DeviceConfig at index
    // 3 stands for the bit worth 8. The list needs kRights entries, since each row reads its own.
    m_rightNames = {tr("MonitorProj"), tr("Playback"),    tr("PTZ"),  tr("DeviceConfig"), tr("DeviceManger"),
                    tr("ClientLog"),   tr("AlarmConfig"), tr("Emap"), tr("ClientConfig"), tr("Record")};

    m_model = new QStandardItemModel(this);
    // The labels also give the model its two columns, which must exist before the widths below can
    // apply.
    m_model->setHorizontalHeaderLabels({tr("No."), tr("Authority")});
    m_table->setModel(m_model);
    // Stops text editing only; the check boxes still toggle on a click.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setColumnWidth(0, 70);
    m_table->setColumnWidth(1, 200);
    m_table->verticalHeader()->hide();
    // All ten rows in the table's height, without a scroll bar.
    m_table->verticalHeader()->setDefaultSectionSize(26);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);

    connect(m_ok, &QToolButton::clicked, this, &CUserAuthorityWidget::onBtnOk);
    connect(m_cancel, &QToolButton::clicked, this, &CUserAuthorityWidget::onBtnCancel);
    connect(m_selectAll, &QCheckBox::stateChanged, this, &CUserAuthorityWidget::onStateChangded);
}

int CUserAuthorityWidget::checkedRights() const
{
    int rights = 0;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row, 0)->checkState() == Qt::Checked)
            rights |= 1 << row;
    }
    return rights;
}

void CUserAuthorityWidget::onShowUserAuthority(Pelko_UserInfo user)
{
    m_user = user;
    // Only the rows go: clear() would drop the header labels and columns as well.
    m_model->removeRows(0, m_model->rowCount());
    for (int row = 0; row < kRights; ++row) {
        auto* number = new QStandardItem(QString::number(row + 1));
        number->setTextAlignment(Qt::AlignCenter);
        number->setCheckable(true);
        auto* name = new QStandardItem(m_rightNames.at(row));
        name->setTextAlignment(Qt::AlignCenter);
        m_model->appendRow({number, name});
    }
    for (int row = 0; row < kRights; ++row) {
        // The shift works on an unsigned word. A value of 5 (binary 101) ticks rows 0 and 2.
        const bool granted = (uint32_t(user.Right) >> row) & 1u;
        m_model->item(row, 0)->setCheckState(granted ? Qt::Checked : Qt::Unchecked);
    }
    // An administrator keeps every right: shown, not changed.
    const bool editable = user.Type != 0;
    m_selectAll->setEnabled(editable);
    m_table->setEnabled(editable);
    m_ok->setEnabled(editable);
}

void CUserAuthorityWidget::onBtnOk()
{
    // The record goes out before the dialog closes, and the dialog closes whatever the receiver
    // makes of it. The next showing starts from the record handed in then, not from this copy.
    m_user.Right = checkedRights();
    emit setUserInfo(m_user);
    accept();
}

void CUserAuthorityWidget::onBtnCancel()
{
    reject();
}

void CUserAuthorityWidget::onStateChangded(int state)
{
    const Qt::CheckState rows = state == Qt::Checked ? Qt::Checked : Qt::Unchecked;
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_model->item(row, 0)->setCheckState(rows);
}

void CUserAuthorityWidget::showEvent(QShowEvent*) {}
