/*
 * Shows a device record through a form that edits a single event at a time. onUpdateConfig fills
 * the event list from the record's flags and calls onEventSelected, which copies that event's
 * switch, actions and extras into the widgets. onSaveConfig copies the widgets back for the event
 * still selected and hands over to the base class. eventEnable and eventLink find the record
 * fields for both directions. The record channels keep their on/off state as item data of their
 * combo box until the save.
 */
#include "gui/remoteconfig/alarm/CExceptionHandling.h"

#include "gui/remoteconfig/FormKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>
#include <algorithm>
#include <cstring>

namespace {

constexpr int kAbnormalType = 44;

} // namespace

CExceptionHandling::CExceptionHandling(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CExceptionHandling");
    setWindowTitle(tr("CExceptionHandling"));
    // The base class gets the address of m_record. Nothing in this class sets that pointer, so it
    // stays null until the base class points it at a record.
    setConfigType(kAbnormalType, &m_record, int(sizeof(ABNORMAL_ALARM_CONFIG_INFO)));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(40, 40, 40, 40);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(15);

    m_eventLabel = formkit::label(this, "labelEventTag", tr("Event"));
    m_events = new QComboBox(this);
    m_events->setObjectName("comboBoxExceptionHandlingEvent");
    m_events->setMinimumWidth(220);
    m_enable = formkit::checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_eventLabel, 0, 0);
    grid->addWidget(m_events, 0, 1);
    grid->addWidget(m_enable, 0, 2);

    m_lowerLimitLabel = formkit::label(this, "labelLowerLimit", tr("Lower Limit"));
    m_lowerLimit =
        formkit::numberEdit(this, "lineEditLowerLimit", 0, 100, tr("Lower Limit"), 0, formkit::Menu::Own);
    m_lowerLimit->setFixedWidth(100);
    m_percent = formkit::label(this, "labelPercent", "%");
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(m_lowerLimit);
    limitRow->addWidget(m_percent);
    limitRow->addStretch();
    grid->addWidget(m_lowerLimitLabel, 1, 0);
    grid->addLayout(limitRow, 1, 1);

    m_screenTip = formkit::checkBox(this, "checkBoxScreenTip", tr("Screen Tip"));
    m_buzzer = formkit::checkBox(this, "checkBoxBusser", tr("Buzzer"));
    m_writeLog = formkit::checkBox(this, "checkBoxWriteLog", tr("WriteLog"));
    m_sendEmail = formkit::checkBox(this, "checkBoxSendEmail", tr("Send Email"));
    m_phoneReport = formkit::checkBox(this, "checkBoxPMS", tr("Phone Report"));
    int row = 2;
    // The five boxes take rows 2 to 6; the fixed rows 7 to 9 below must move if a box is added.
    for (QCheckBox* box : {m_screenTip, m_buzzer, m_writeLog, m_sendEmail, m_phoneReport})
        grid->addWidget(box, row++, 1);
    // Hidden here and in onEventSelected, yet the box is still loaded and saved, so the record's
    // WriteLog setting passes through the form.
    m_writeLog->hide();

    m_recordLabel = formkit::label(this, "labelRecord", tr("Record"));
    m_recordChannels = new QComboBox(this);
    m_recordChannels->setObjectName("comboBoxRecordChannel");
    m_recordChannels->setMinimumWidth(160);
    m_recordEnable = formkit::checkBox(this, "checkBoxEnableRecord", tr("Enable"));
    grid->addWidget(m_recordLabel, 7, 0);
    grid->addWidget(m_recordChannels, 7, 1);
    grid->addWidget(m_recordEnable, 7, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 8, 1);

    const formkit::Buttons buttons = formkit::applyOkCancel(this, tr("Apply"), tr("OK"), tr("Cancel"));
    m_apply = buttons.apply;
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    grid->addLayout(buttons.row, 9, 0, 1, 4);
    grid->setColumnStretch(3, 1);

    // onEnableFunction greys these out with the switch. The event list and the switch itself are
    // left out, so another event can be picked and a disabled one turned on again.
    m_switched = {m_lowerLimitLabel, m_lowerLimit,     m_percent,     m_screenTip,
                  m_buzzer,          m_writeLog,       m_sendEmail,   m_phoneReport,
                  m_recordLabel,     m_recordChannels, m_recordEnable};
    for (QWidget* w : {static_cast<QWidget*>(m_lowerLimitLabel), static_cast<QWidget*>(m_lowerLimit),
                       static_cast<QWidget*>(m_percent), static_cast<QWidget*>(m_recordLabel),
                       static_cast<QWidget*>(m_recordChannels), static_cast<QWidget*>(m_recordEnable)})
        w->hide();

    connect(m_ok, &QToolButton::clicked, this, &CExceptionHandling::onOK);
    connect(m_cancel, &QToolButton::clicked, this, &CExceptionHandling::returnToMainPanel);
    connect(m_apply, &QToolButton::clicked, this, &CExceptionHandling::onApply);
    connect(m_events, &QComboBox::currentIndexChanged, this, &CExceptionHandling::onEventSelected);
    connect(m_recordChannels, &QComboBox::currentIndexChanged, this,
            &CExceptionHandling::onSelectRecordChannel);
    connect(m_recordEnable, &QCheckBox::stateChanged, this, &CExceptionHandling::onEnableChannelRecord);
    connect(m_enable, &QCheckBox::stateChanged, this, &CExceptionHandling::onEnableFunction);
}

// Points into the record at the event's switch, or gives null for a value that is no event, such
// as the -1 of an empty list. It must cover the same events as eventLink, because callers test
// only eventLink's result before dereferencing this one.
uint8_t* CExceptionHandling::eventEnable(int event) const
{
    switch (event) {
    case StorageNotExist:
        return &m_record->StorageNotExist.Enable;
    case StorageLowSpace:
        return &m_record->StorageLowSpace.Enable;
    case StorageFailure:
        return &m_record->StorageFailure.Enable;
    case IPConflict:
        return &m_record->IPConflict.Enable;
    case NetAbort:
        return &m_record->NetAbort.Enable;
    default:
        return nullptr;
    }
}

EVENT_LINKAGE_INFO* CExceptionHandling::eventLink(int event) const
{
    switch (event) {
    case StorageNotExist:
        return &m_record->StorageNotExist.EventLink;
    case StorageLowSpace:
        return &m_record->StorageLowSpace.EventLink;
    case StorageFailure:
        return &m_record->StorageFailure.EventLink;
    case IPConflict:
        return &m_record->IPConflict.EventLink;
    case NetAbort:
        return &m_record->NetAbort.EventLink;
    default:
        return nullptr;
    }
}

QString CExceptionHandling::channelText(int index, bool recording) const
{
    QString text = QString("%1%2").arg(tr("Channel")).arg(index + 1);
    if (recording)
        text += QLatin1Char(' ') + tr("Enable");
    return text;
}

void CExceptionHandling::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != kAbnormalType || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    // Cleared before the events are shown, so a channel list filled for the previous record cannot
    // be written into this one.
    m_recordChannelsListed = false;
    m_screenTip->setVisible(m_record->HasRecordChannels == 0);

    struct Offered
    {
        uint8_t offered;
        Event event;
        const char* text;
    };
    // An entry's position shifts when the device lacks an event, so the event number travels as
    // item data: without StorageNotExist, index 0 is StorageLowSpace. QT_TR_NOOP only marks the
    // texts for translation; tr in the loop looks them up.
    const Offered events[] = {
        {m_record->HasStorageNotExist, StorageNotExist, QT_TR_NOOP("Storage Device Not Exist")},
        {m_record->HasStorageLowSpace, StorageLowSpace, QT_TR_NOOP("Storage Space Lack Alarm")},
        {m_record->HasStorageFailure, StorageFailure, QT_TR_NOOP("Storage Failure")},
        {m_record->HasIPConflict, IPConflict, QT_TR_NOOP("IP Conflict")},
        {m_record->HasNetAbort, NetAbort, QT_TR_NOOP("Network Abort")},
    };
    {
        // Filled without showing each entry on the way; the first is shown below.
        const QSignalBlocker quiet(m_events);
        m_events->clear();
        for (const Offered& e : events) {
            if (e.offered != 0)
                m_events->addItem(tr(e.text), int(e.event));
        }
    }
    m_events->setCurrentIndex(m_events->count() > 0 ? 0 : -1);
    // Called directly because currentIndexChanged is silent when the index does not change, and
    // the combo box may already stand at 0 after the blocked fill. With no events offered, -1 goes
    // in and only the visibility of the action boxes is set.
    onEventSelected(m_events->currentIndex());
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CExceptionHandling::onEventSelected(int index)
{
    // Set from the record's flags on each call, since the IPConflict and NetAbort step below hides
    // two of these boxes and a later event may need them again.
    m_buzzer->setVisible(m_record->HasBuzzer != 0);
    m_phoneReport->setVisible(m_record->HasPhoneReport != 0);
    m_sendEmail->setVisible(m_record->HasSendEmail != 0);
    m_writeLog->hide();
    if (index < 0)
        return;
    const int event = m_events->itemData(index).toInt();
    const EVENT_LINKAGE_INFO* link = eventLink(event);
    if (!link)
        return;
    m_enable->setChecked(*eventEnable(event) != 0);
    // setChecked sends stateChanged only on a change, so when the switch already has the right
    // state the greying must be applied by hand.
    onEnableFunction(m_enable->checkState());
    m_buzzer->setChecked(link->Buzzer != 0);
    m_screenTip->setChecked(link->ShowMessage != 0);
    m_sendEmail->setChecked(link->SendEmail != 0);
    m_writeLog->setChecked(link->WriteLog != 0);
    m_phoneReport->setChecked(link->PhoneReport != 0);

    const bool lowSpace = event == StorageLowSpace;
    m_lowerLimitLabel->setVisible(lowSpace);
    m_lowerLimit->setVisible(lowSpace);
    m_percent->setVisible(lowSpace);
    if (lowSpace)
        m_lowerLimit->setText(QString::number(m_record->StorageLowSpace.LowerLimit));
    // The hidden boxes still hold the record's values, so a save writes those back.
    if (event == IPConflict || event == NetAbort) {
        m_sendEmail->hide();
        m_phoneReport->hide();
    }
    const bool records = event == NetAbort && m_record->HasRecord != 0 && m_record->HasRecordChannels != 0;
    m_recordLabel->setVisible(records);
    m_recordChannels->setVisible(records);
    m_recordEnable->setVisible(records);
    if (!records)
        return;
    // Clearing a filled list reports index -1, which onSelectRecordChannel ignores; the first
    // addItem makes index 0 current and so loads channel 0 into the checkbox. The clamp keeps i
    // inside RecordMask, and a negative channel count lists nothing.
    m_recordChannels->clear();
    const int channels = std::clamp(ConfigTarget.AnalogChan, 0, kLinkageMaskEntries);
    for (int i = 0; i < channels; ++i) {
        const bool recording = link->RecordMask[i] != 0;
        m_recordChannels->addItem(channelText(i, recording), recording);
    }
    m_recordChannelsListed = true;
}

void CExceptionHandling::onSelectRecordChannel(int index)
{
    if (index >= 0)
        m_recordEnable->setChecked(m_recordChannels->itemData(index).toBool());
}

// Runs for a click and also when onSelectRecordChannel changes the box, in which case it stores
// the value the item already has. The new state stays in the item until onSaveConfig reads it.
void CExceptionHandling::onEnableChannelRecord(int state)
{
    const int index = m_recordChannels->currentIndex();
    if (index < 0)
        return;
    const bool recording = state == Qt::Checked;
    m_recordChannels->setItemText(index, channelText(index, recording));
    m_recordChannels->setItemData(index, recording);
}

void CExceptionHandling::onEnableFunction(int state)
{
    for (QWidget* w : m_switched)
        w->setEnabled(state == Qt::Checked);
}

void CExceptionHandling::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    // An empty list gives event -1, for which eventLink returns null; the record is then passed on
    // unedited.
    const int index = m_events->currentIndex();
    const int event = index >= 0 ? m_events->itemData(index).toInt() : -1;
    if (EVENT_LINKAGE_INFO* link = eventLink(event)) {
        *eventEnable(event) = m_enable->isChecked() ? 1 : 0;
        link->ShowMessage = m_screenTip->isChecked() ? 1 : 0;
        link->SendEmail = m_sendEmail->isChecked() ? 1 : 0;
        link->PhoneReport = m_phoneReport->isChecked() ? 1 : 0;
        link->Buzzer = m_buzzer->isChecked() ? 1 : 0;
        link->WriteLog = m_writeLog->isChecked() ? 1 : 0;
        if (event == StorageLowSpace)
            m_record->StorageLowSpace.LowerLimit = m_lowerLimit->text().toInt(nullptr, 10);
        // Record channels that were not offered and listed go back as the device sent them.
        if (event == NetAbort && m_recordChannelsListed) {
            // Item i stands for channel i. Clearing first sets the entries past the listed
            // channels to 0.
            std::memset(link->RecordMask, 0, sizeof link->RecordMask);
            const int channels = std::min(m_recordChannels->count(), kLinkageMaskEntries);
            for (int i = 0; i < channels; ++i)
                link->RecordMask[i] = m_recordChannels->itemData(i).toBool() ? 1 : 0;
        }
    }
    CConfigPageBase::onSaveConfig();
}

void CExceptionHandling::onApply()
{
    onSaveConfig();
}

void CExceptionHandling::onOK()
{
    onSaveConfig();
    emit returnToMainPanel();
}
