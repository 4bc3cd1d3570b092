/*
 * Shows a device's alarm outputs as a grid of radio buttons, one column per output and one row per
 * mode, and writes the chosen modes back into m_record. onUpdateConfig fills the grid from the
 * record; onSaveConfig reads it back before handing over to the base class. The buttons of single
 * outputs and the All buttons keep in step through their toggled signals: setAll pushes a mode
 * down to the outputs, countMode works out whether All applies. The container class at the end
 * holds this page and the input page as tabs and passes Apply on to the tab in front.
 */
#include "gui/remoteconfig/alarm/CAlarmOutputConfig.h"

#include "gui/remoteconfig/FormKit.h"
#include "gui/remoteconfig/alarm/CAlarmInputConfig.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kAlarmOutType = 49;
// These three values serve as the record's Mode, as index into m_modes and m_all and as button id
// in each group, so they must stay 0 to 2 in the order of rowTitles.
constexpr int kAuto = 0;
constexpr int kManual = 1;
constexpr int kClosed = 2;

QLabel* namedLabel(QWidget* parent, const QString& text, const QString& name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

CAlarmOutputConfig::CAlarmOutputConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CAlarmOutputConfig");
    setWindowTitle(tr("CAlarmOutputConfig"));
    // The base gets the address of m_record and the record's size; nothing in this class assigns
    // the pointer itself.
    setConfigType(kAlarmOutType, &m_record, int(sizeof(ALARM_OUT_CONFIG_INFO)));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(15);
    auto* title = namedLabel(this, tr("AlarmMode"), "labelAlarmMode");
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(title, 0, 0);
    m_allLabel = namedLabel(this, tr("All"), "labelAll");
    grid->addWidget(m_allLabel, 0, 1);
    for (int i = 0; i < kOutputs; ++i) {
        QLabel* label = namedLabel(this, QString::number(i + 1),
                                   i == 0 ? QString("label") : QString("label_%1").arg(i + 1));
        m_columnLabels << label;
        grid->addWidget(label, 0, i + 2);
    }
    // QT_TR_NOOP only marks the texts for the translators; tr() looks them up in the loop below.
    const char* rowTitles[3] = {QT_TR_NOOP("Auto"), QT_TR_NOOP("Manual"), QT_TR_NOOP("Closed")};
    const char* rowNames[3] = {"labelAuto", "labelManual", "labelClosed"};
    for (int mode = 0; mode < 3; ++mode) {
        auto* label = namedLabel(this, tr(rowTitles[mode]), rowNames[mode]);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(label, mode + 1, 0);
        // Column 0 is All and columns 1 to 8 are the outputs, so radioButton3_2 is the Manual
        // button of the third output and sits in grid column 4.
        for (int column = 0; column <= kOutputs; ++column) {
            auto* radio = new QRadioButton(this);
            radio->setObjectName(QString("radioButton%1_%2").arg(column).arg(mode + 1));
            // Radio buttons with the same parent exclude each other by default. The three All
            // buttons must be able to be off together when the outputs' modes differ, so that is
            // turned off here, and the groups below tie only the three modes of one output.
            radio->setAutoExclusive(false);
            grid->addWidget(radio, mode + 1, column + 1, Qt::AlignCenter);
            if (column == 0)
                m_all[mode] = radio;
            else
                m_modes[mode] << radio;
        }
    }
    auto* status = namedLabel(this, tr("Status"), "labelStatus");
    status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(status, 4, 0);
    for (int i = 0; i < kOutputs; ++i) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QString("checkBox%1").arg(i + 1));
        // Display only: the state comes from the record, not from the operator.
        box->setEnabled(false);
        m_status << box;
        grid->addWidget(box, 4, i + 2, Qt::AlignCenter);

        auto* group = new QButtonGroup(this);
        group->setExclusive(true);
        for (int mode = 0; mode < 3; ++mode)
            group->addButton(m_modes[mode][i], mode);
        m_groups << group;
    }
    // The column after the last output is empty and takes the spare width, which keeps the others
    // packed to the left.
    grid->setColumnStretch(kOutputs + 2, 1);

    const formkit::Buttons buttons = formkit::applyOkCancel(
        this, tr("Apply"), tr("OK"), tr("Cancel"), {"toolButtonApply", "toolButtonOK", "toolButtonCancel"});
    m_apply = buttons.apply;
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons.row);

    for (int i = 0; i < kOutputs; ++i) {
        connect(m_modes[kAuto][i], &QRadioButton::toggled, this, &CAlarmOutputConfig::onAutoBtnToggled);
        connect(m_modes[kManual][i], &QRadioButton::toggled, this, &CAlarmOutputConfig::onManualBtnToggled);
        connect(m_modes[kClosed][i], &QRadioButton::toggled, this, &CAlarmOutputConfig::onCloseBtnToggled);
    }
    connect(m_all[kAuto], &QRadioButton::toggled, this, &CAlarmOutputConfig::onAutoAllToggled);
    connect(m_all[kManual], &QRadioButton::toggled, this, &CAlarmOutputConfig::onManualAllToggled);
    connect(m_all[kClosed], &QRadioButton::toggled, this, &CAlarmOutputConfig::onCloseAllToggled);
    connect(m_ok, &QToolButton::clicked, this, &CAlarmOutputConfig::onOK);
    connect(m_cancel, &QToolButton::clicked, this, &CAlarmOutputConfig::returnToMainPanel);
    connect(m_apply, &QToolButton::clicked, this, &CAlarmOutputConfig::onApply);
}

// Any negative output picks the All button. A mode outside 0 to 2 or an output above 7 gives null,
// as QList::value returns a default for a missing index.
QRadioButton* CAlarmOutputConfig::modeButton(int output, int mode) const
{
    if (mode < 0 || mode > 2)
        return nullptr;
    return output < 0 ? m_all[mode] : m_modes[mode].value(output);
}

// A count outside 1 to 8 is treated as no outputs rather than cut down: 8 gives 8, but 9 gives 0.
// The loops in setAll and onSaveConfig then touch nothing.
int CAlarmOutputConfig::listedOutputs() const
{
    const int count = m_record->AlarmOutNum;
    return count > 0 && count <= kOutputs ? count : 0;
}

void CAlarmOutputConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    // Records of another type, device or channel are ignored. The values below are read from
    // m_record, not from pConfig.
    if (nType != kAlarmOutType || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    const int count = listedOutputs();
    if (count == 0)
        return; // not a record this page can show: it stays under its overlay
    // The All column depends on ConfigTarget.AlarmChan, the output columns on the record's own
    // count: with a count of 4, columns 5 to 8 are hidden.
    const bool all = ConfigTarget.AlarmChan > 1;
    m_allLabel->setVisible(all);
    for (QRadioButton* radio : m_all)
        radio->setVisible(all);
    for (int i = 0; i < kOutputs; ++i) {
        const bool listed = i < count;
        m_columnLabels[i]->setVisible(listed);
        for (const auto& mode : m_modes)
            mode[i]->setVisible(listed);
        m_status[i]->setVisible(listed);
    }
    for (int i = 0; i < count; ++i) {
        const ALARM_OUT_CHANNEL& output = m_record->Output[i];
        // A mode outside 0 to 2 would index past m_modes, so it is skipped and the buttons stay as
        // they were. Checking a button also fires its toggled slot, which updates the All column.
        if (output.Mode >= kAuto && output.Mode <= kClosed)
            m_modes[output.Mode][i]->setChecked(true);
        m_status[i]->setChecked(output.Status != 0);
    }
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CAlarmOutputConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    const int count = listedOutputs();
    for (int i = 0; i < count; ++i) {
        ALARM_OUT_CHANNEL& output = m_record->Output[i];
        // Auto is the fallback: an output with no button checked, say after a Mode of 5 on the
        // first load, is stored as 0.
        output.Mode = m_modes[kManual][i]->isChecked()   ? kManual
                      : m_modes[kClosed][i]->isChecked() ? kClosed
                                                         : kAuto;
        // The status is not written back from its box; the field goes out as 0 whatever the box
        // shows.
        output.Status = 0;
    }
    CConfigPageBase::onSaveConfig();
}

void CAlarmOutputConfig::onApply()
{
    onSaveConfig();
}

void CAlarmOutputConfig::onOK()
{
    onSaveConfig();
    emit returnToMainPanel();
}

// Applies an All button to every listed output. Each output that changes runs countMode at once,
// so the All button drops out and comes back on the way: with 4 outputs moving from Closed to
// Auto, the first makes the Auto count 1 and clears All, the fourth makes it 4 and checks it
// again. The nested calls end because setChecked emits toggled only on a real change.
void CAlarmOutputConfig::setAll(int mode, bool on)
{
    const int count = listedOutputs();
    // Unchecking the checked button of an exclusive group does nothing.
    for (int i = 0; i < count; ++i)
        m_modes[mode][i]->setChecked(on);
    // Turning All off leaves the outputs alone; only turning it on clears the other two All
    // buttons.
    if (!on)
        return;
    for (int other = 0; other < 3; ++other) {
        if (other != mode)
            m_all[other]->setChecked(false);
    }
}

// With 4 outputs, 3 on Manual leave the Manual All button off; the fourth turns it on, and the
// setAll call that follows finds no output left to change.
void CAlarmOutputConfig::countMode(int mode)
{
    int checked = 0;
    for (QRadioButton* radio : m_modes[mode])
        checked += radio->isChecked() ? 1 : 0;
    m_all[mode]->setChecked(checked == m_record->AlarmOutNum);
}

void CAlarmOutputConfig::onAutoAllToggled(bool on)
{
    setAll(kAuto, on);
}

void CAlarmOutputConfig::onManualAllToggled(bool on)
{
    setAll(kManual, on);
}

void CAlarmOutputConfig::onCloseAllToggled(bool on)
{
    setAll(kClosed, on);
}

void CAlarmOutputConfig::onAutoBtnToggled(bool)
{
    countMode(kAuto);
}

void CAlarmOutputConfig::onManualBtnToggled(bool)
{
    countMode(kManual);
}

void CAlarmOutputConfig::onCloseBtnToggled(bool)
{
    countMode(kClosed);
}

// ---- CAlarmIOConfig ----

CAlarmIOConfig::CAlarmIOConfig(QWidget* parent) : QWidget(parent)
{
    setObjectName("CAlarmIOConfig");
    auto* grid = new QGridLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setStyleSheet("QTabWidget{background:transparent;}");
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_tabs, 0, 0, 1, 4);
    const formkit::Buttons buttons =
        formkit::applyOkCancelInGrid(grid, 1, 1, this, tr("Apply"), tr("OK"), tr("Cancel"));
    connect(buttons.apply, &QToolButton::clicked, this, &CAlarmIOConfig::onApply);
    connect(buttons.ok, &QToolButton::clicked, this, &CAlarmIOConfig::onOk);
    connect(buttons.cancel, &QToolButton::clicked, this, &CAlarmIOConfig::returnToMainPanel);
}

void CAlarmIOConfig::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, for example when a minimised window is
    // restored. Rebuilding the pages then would throw away edits in progress.
    if (event->spontaneous())
        return;
    // Fresh pages at every show; the earlier ones stay as hidden children.
    while (m_tabs->count() > 0) {
        // removeTab does not delete the page, so it is given this container as parent, which then
        // owns it.
        QWidget* old = m_tabs->widget(0);
        m_tabs->removeTab(0);
        old->hide();
        old->setParent(this);
        old->hide();
    }
    m_tabs->addTab(new CAlarmInputConfig(this), tr("Alarm Input"));
    m_tabs->addTab(new CAlarmOutputConfig(this), tr("Alarm Output"));
    m_tabs->setCurrentIndex(0);
}

void CAlarmIOConfig::onApply()
{
    // Only the page in front is saved. The cast gives null while there is no tab, and then nothing
    // happens.
    if (auto* page = qobject_cast<CConfigPageBase*>(m_tabs->currentWidget()))
        page->onSaveConfig();
}

void CAlarmIOConfig::onOk()
{
    onApply();
    emit returnToMainPanel();
}
