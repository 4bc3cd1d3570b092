/*
 * Lets the user build a cruise from presets and turns each accepted button press into one
 * cruiseControl signal. The constructor lays out the fields and connects the three buttons; the
 * slots read the numbers back from the widgets' text, so the widgets hold the only state. The
 * signal's first argument picks the operation: 19 adds a preset, 20 removes one and 21 clears the
 * cruise. CPtzCtrlPanel passes the signal on.
 */
#include "gui/liveview/CPointTourDialog.h"

#include "gui/widgets/FancyMessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

CPointTourDialog::CPointTourDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    resize(275, 136);
    setWindowTitle(QStringLiteral("CPointTourDialog"));
    auto* holder = new QWidget(this);
    // Both corner points belong to the rectangle, so the area is 239 by 103 pixels (258 - 20 + 1
    // and 122 - 20 + 1). It does not follow a resize of the dialog.
    holder->setGeometry(QRect(QPoint(20, 20), QPoint(258, 122)));
    auto* grid = new QGridLayout(holder);
    grid->setSpacing(6);
    grid->setContentsMargins(0, 0, 0, 0);

    m_leCruise = new QLineEdit(holder);
    m_leCruise->setObjectName(QStringLiteral("m_leCruise"));
    m_cmbPreset = new QComboBox(holder);
    m_cmbPreset->setObjectName(QStringLiteral("m_cmbPreset"));
    m_leStayTime = new QLineEdit(holder);
    m_leStayTime->setObjectName(QStringLiteral("m_leStayTime"));
    m_btnAdd = new QPushButton(tr("Add"), holder);
    m_btnAdd->setObjectName(QStringLiteral("m_btnAdd"));
    m_btnRemove = new QPushButton(tr("Remove"), holder);
    m_btnRemove->setObjectName(QStringLiteral("m_btnRemove"));
    m_btnClear = new QPushButton(tr("Clear"), holder);
    m_btnClear->setObjectName(QStringLiteral("m_btnClear"));
    grid->addWidget(new QLabel(tr("Cruise:"), holder), 0, 0);
    grid->addWidget(m_leCruise, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Preset:"), holder), 1, 0);
    grid->addWidget(m_cmbPreset, 1, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Stay Time"), holder), 2, 0);
    grid->addWidget(m_leStayTime, 2, 1, 1, 2);
    grid->addWidget(m_btnAdd, 3, 0);
    grid->addWidget(m_btnRemove, 3, 1);
    grid->addWidget(m_btnClear, 3, 2);

    // Only cruise 1 can be edited.
    m_leCruise->setEnabled(false);
    m_leCruise->setText(QStringLiteral("1"));
    for (int i = 1; i <= 64; ++i)
        m_cmbPreset->addItem(QStringLiteral("%1").arg(i));
    // The validator wants two digits without a leading zero, but a lone digit counts as unfinished
    // input and may stay in the field. That is why onAddPreset tests the number again.
    m_leStayTime->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9][0-9]")), m_leStayTime));
    m_leStayTime->setText(QStringLiteral("5"));

    connect(m_btnAdd, &QPushButton::clicked, this, &CPointTourDialog::onAddPreset);
    connect(m_btnRemove, &QPushButton::clicked, this, &CPointTourDialog::onRemovePreset);
    connect(m_btnClear, &QPushButton::clicked, this, &CPointTourDialog::onClearPreset);
}

void CPointTourDialog::onAddPreset()
{
    const int cruise = m_leCruise->text().toInt();
    const int preset = m_cmbPreset->currentText().toInt();
    const int stay = m_leStayTime->text().toInt();
    // An empty field reads as 0 and takes the else branch, so no signal goes out.
    if (stay > 4) {
        emit cruiseControl(19, cruise, preset, stay);
        showMessage(tr("Add preset succeed"));
    } else {
        showMessage(tr("Stay time must be more than 5 seconds"));
    }
}

void CPointTourDialog::onRemovePreset()
{
    emit cruiseControl(20, m_leCruise->text().toInt(), m_cmbPreset->currentText().toInt(),
                       m_leStayTime->text().toInt());
    showMessage(tr("Delete preset succeed"));
}

void CPointTourDialog::onClearPreset()
{
    // Clearing concerns the whole cruise, so preset and stay time go out as 0.
    emit cruiseControl(21, m_leCruise->text().toInt(), 0, 0);
    showMessage(tr("Clear preset succeed"));
}
