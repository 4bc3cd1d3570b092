#include "gui/alarms/CAlarmInfoWidget.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/ModelManager.h"
#include "gui/app/UserFolder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

namespace {

constexpr int kStatusColumn = 1;

} // namespace

int CAlarmInfoWidget::maximumFromSetting(const QVariant& stored)
{
    bool ok = false;
    const int value = stored.toInt(&ok);
    // A maximum below 1 would empty the list at every alarm, the alarm itself included.
    return ok && value > 0 ? value : kDefaultMaxAlarmInfoNum;
}

CAlarmInfoWidget::CAlarmInfoWidget(QWidget* parent) : CDropWidget(parent)
{
    m_maxAlarmInfoNum = maximumFromSetting(
        userSetting(loggedInUserName(), QStringLiteral("System/MaxAlarmInfoNum"), QVariant()));

    CModelManager* models = CModelManager::instance();
    QStandardItemModel* alarms = models->getModel(MODEL_ALARM_LIST);

    m_countLabel = new QLabel(tr("Untreated") + QStringLiteral("/") + tr("All"), this);
    m_countLabel->setObjectName(QStringLiteral("labelAlarmCount"));
    m_countButton = new QToolButton(this);
    m_countButton->setObjectName(QStringLiteral("CommonToolButton"));
    m_countButton->setText(QStringLiteral("%1/%1").arg(alarms->rowCount()));
    m_clearButton = new QToolButton(this);
    m_clearButton->setObjectName(QStringLiteral("CommonToolButton"));
    m_clearButton->setText(tr("Clear List"));
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_logsNumberLabel = new QLabel(tr("Log Number"), this);
    m_logsNumberLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_logsNumberCombo = new QComboBox(this);
    m_logsNumberCombo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // The log number choice is kept for its setting but not offered: it stays hidden, and a change
    // of its index is not stored.
    for (int n = 1; n <= 3; ++n)
        m_logsNumberCombo->addItem(QStringLiteral("%1").arg(n * 3), n);
    m_logsNumberCombo->setCurrentIndex(getLogsNumType());
    m_logsNumberLabel->hide();
    m_logsNumberCombo->hide();

    m_table = new QTableView(this);
    m_table->verticalHeader()->hide();
    m_table->setModel(alarms);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[] = {40, 300, 180, 180, 180, 180};
    for (int column = 0; column < 6; ++column)
        m_table->setColumnWidth(column, widths[column]);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(35, 30, 35, 30);
    layout->addWidget(m_countLabel, 0, 0);
    layout->addWidget(m_countButton, 0, 1);
    layout->addWidget(m_clearButton, 0, 2);
    layout->addWidget(spacer, 0, 3);
    layout->addWidget(m_logsNumberLabel, 0, 4);
    layout->addWidget(m_logsNumberCombo, 0, 5);
    layout->addWidget(m_table, 1, 0, 1, 6);

    connect(models, &CModelManager::updateUnprocessedAlarmNum, this, &CAlarmInfoWidget::onUpdateAlarmNum);
    connect(m_countButton, &QToolButton::clicked, this, &CAlarmInfoWidget::onProcessAllInfo);
    connect(m_clearButton, &QToolButton::clicked, models, &CModelManager::onClearList);
    connect(m_table, &QTableView::doubleClicked, this, &CAlarmInfoWidget::onItemDoubleClicked);
}

void CAlarmInfoWidget::setMaxAlarmInfoNum(int maximum)
{
    m_maxAlarmInfoNum = maximumFromSetting(maximum);
}

void CAlarmInfoWidget::onUpdateAlarmNum(int total, int untreated)
{
    m_countButton->setText(QStringLiteral("%1/%2").arg(untreated).arg(total));
    // The list is emptied as a whole, never trimmed. A new alarm that passes the maximum is
    // announced before its row is added: the model manager adds it to the emptied list as row 1
    // and announces the count again.
    if (total > m_maxAlarmInfoNum)
        CModelManager::instance()->onClearList();
}

void CAlarmInfoWidget::onProcessAllInfo()
{
    CModelManager::instance()->onProcessSatusChanged(-1, true);
}

void CAlarmInfoWidget::onItemDoubleClicked(const QModelIndex& index)
{
    if (index.column() != kStatusColumn)
        return;
    const bool processed = index.data(ModelRole::ViewIdOrProcessed).toBool();
    CModelManager::instance()->onProcessSatusChanged(index.row(), !processed);
}
