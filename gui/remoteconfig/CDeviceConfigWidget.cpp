/*
 * Builds the device configuration window: a device tree beside a stack holding the main panel and
 * the configuration pages. A click in the tree binds a device and channel, and m_device and
 * m_channel then address the reads, saves and captures that pages ask for through signals. Answers
 * come back as signals of CGlobalLogic, are checked against that binding and are passed on as this
 * window's own signals. m_reads keeps at most one read on its way per page buffer, so a buffer is
 * not asked to hold two answers at once. Pages are made on demand or one by one in idle time, and
 * buildPage connects them as it makes them.
 */
#include "gui/remoteconfig/CDeviceConfigWidget.h"

#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/ConfigPages.h"
#include "gui/remoteconfig/system/CToolManagerConfig.h"
#include "gui/widgets/CButtonPanel.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/configrecords/ConfigAreas.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <memory>

namespace {

// The one type for which a result of -1 is still treated as an answer rather than a failure, see
// onDeviceConfigUpdate.
constexpr int kAlarmInputType = 48;
constexpr int kRemoteChannelType = 62;
constexpr int kDeviceSearchType = 63;
constexpr int kExportImportType = 67;
// Save results, not types. -100 leads to the restart question in onDeviceConfigSaved; -40 has its
// own message only when the saved type is 40.
constexpr int kSavedNeedsReboot = -100;
constexpr int kChannelNameTooLong = -40;

// The panel's button groups are numbered as the table numbers them.
static_assert(int(configareas::GroupGeneral) == CDeviceConfigPanel::GroupGeneral &&
                  int(configareas::GroupAlarm) == CDeviceConfigPanel::GroupAlarm &&
                  int(configareas::GroupStorage) == CDeviceConfigPanel::GroupStorage,
              "the panel's button groups");

constexpr int kButtonSize = 100;

// The configuration pages' function codes in the order of the window's stack.
constexpr int kPageCodes[] = {17, 18, 33, 20, 19, 30, 29, 22, 23, 24, 25, 26, 27, 28, 31, 32};

CGlobalLogic* logic()
{
    return CGlobalLogic::instance();
}

// The device's record, or false with the record's defaults when the device is unknown.
bool readDevice(long device, Pelko_DeviceInfo* info)
{
    // The defaults go in first because a caller may ignore the return value, as onGetDeviceConfig
    // does, and then works with whatever the record holds.
    initDeviceInfo(info);
    return logic()->getDeviceInfo(device, info) == 1;
}

} // namespace

CDeviceConfigWidget::CDeviceConfigWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName("DeviceConfigWidget");
    // Made without a parent; it gets its owner when the nested layouts are added to the window's
    // own layout below.
    m_stack = new QStackedLayout;
    m_tree = new CDeviceTreeWidget(this, 7);
    m_tree->setMinimumSize(200, 200);
    m_tree->setMaximumWidth(200);
    m_tree->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    m_panel = new CDeviceConfigPanel(this);
    m_panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The panel is the first widget added, so it holds index 0 and is in front at the start.
    // buildPage relies on this and counts page positions from 1.
    m_stack->addWidget(m_panel);

    m_offlineNotice = new QLabel(
        tr("The device is offline. What you typed is kept; it can be applied once the device is back."),
        this);
    m_offlineNotice->setObjectName("offlineNotice");
    m_offlineNotice->setWordWrap(true);
    m_offlineNotice->hide();
    auto* pages = new QVBoxLayout;
    pages->setContentsMargins(0, 0, 0, 0);
    // The notice sits above the stack, not inside it, so it shows over whichever page is in front
    // and takes no stack index.
    pages->addWidget(m_offlineNotice);
    pages->addLayout(m_stack, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_tree);
    layout->addLayout(pages);

    // Needs m_panel, because the buttons are added to its groups; connectPages likewise needs both
    // m_tree and m_panel.
    addButtons();
    connectPages();

    // The configuration pages are made when first asked for; those not asked for yet are made
    // one per turn of the event loop once the window shows, so that no turn holds them all.
    m_builder.setInterval(0);
    connect(&m_builder, &QTimer::timeout, this, &CDeviceConfigWidget::buildNextPage);
}

// Registers a factory, not a window: nothing is built until the lambda is called. The number
// passed to it is ignored, and the window is made without a parent.
void CDeviceConfigWidget::registerPage()
{
    CFuncWidgetManager::setPageCreator(FuncWidget_DeviceConfig, [](int) { return new CDeviceConfigWidget; });
}

void CDeviceConfigWidget::addButtons()
{
    const QString skin = skinPath();
    // The table decides which buttons exist. The code given here is what the panel emits on a
    // click and what page() then looks up, so a new row also needs a case in builtPage and
    // buildPage to open anything.
    for (const configareas::Function& f : configareas::kFunctions) {
        m_panel->group(f.group)->addButton(tr(f.text), tr(f.whatsThis), QIcon(skin + f.icon), f.code,
                                           kButtonSize, kButtonSize, QString());
    }
}

// Makes the connections that don't depend on a page; those of a page are made in buildPage.
void CDeviceConfigWidget::connectPages()
{
    CGlobalLogic* facade = logic();
    // The window's slot is connected before the panel's, and Qt calls slots in the order of
    // connection. So m_device and m_channel already hold the new binding when the panel's slot
    // runs. The same order is kept for bindDeviceChannel below.
    connect(m_tree, &CDeviceTreeWidget::channelClicked, this, &CDeviceConfigWidget::onBindDeviceChannel);
    connect(m_tree, &CDeviceTreeWidget::channelClicked, m_panel, &CDeviceConfigPanel::onBindDeviceChannel);
    // The window listens to its own signal, so emitting bindDeviceChannel takes the same path as a
    // click in the tree. The reconnect handling uses this.
    connect(this, &CDeviceConfigWidget::bindDeviceChannel, this, &CDeviceConfigWidget::onBindDeviceChannel);
    connect(this, &CDeviceConfigWidget::bindDeviceChannel, m_panel, &CDeviceConfigPanel::onBindDeviceChannel);
    connect(m_panel, &CDeviceConfigPanel::functionSelected, this, &CDeviceConfigWidget::onFunctionSelected);
    connect(facade, &CGlobalLogic::updateDeviceUpgradeProgress, m_panel,
            &CDeviceConfigPanel::onUpdateDeviceUpgradeProgress);

    connect(facade, &CGlobalLogic::deviceConfigUpdated, this, &CDeviceConfigWidget::onDeviceConfigUpdate);
    connect(facade, &CGlobalLogic::deviceConfigSaved, this, &CDeviceConfigWidget::onDeviceConfigSaved);
    connect(facade, &CGlobalLogic::deviceConfigGetEncodeBitRateValue, this,
            &CDeviceConfigWidget::onDeviceConfigGetEncodeBitRateValue);
    connect(facade, &CGlobalLogic::getQualifiedRate, this, &CDeviceConfigWidget::onUpdateQualifiedRate);
    connect(facade, &CGlobalLogic::updateDeviceDisconnectStatus, this,
            &CDeviceConfigWidget::onUpdateDeviceDisconnectStatus);
    connect(facade, &CGlobalLogic::capturePictureByDeviceConfig, this,
            &CDeviceConfigWidget::onCapturePictureByDeviceConfig);
}

// The length an answer of this type must have. With 0 or less, onDeviceConfigUpdate skips its
// length check.
int CDeviceConfigWidget::replyLength(int type)
{
    return configareas::replyLength(type);
}

// Picks the selector sent along with an alarm input read. With no alarm inputs on the device, 4
// analog and 4 digital channels, channel 5 gives 1 and channel 2 gives -1. Once the device has
// alarm inputs of its own, both give 0.
int CDeviceConfigWidget::alarmInputSelector(const Pelko_DeviceInfo& device, int channel)
{
    if (device.AlarmInputChan != 0)
        return 0;
    if (device.DigitalChan > 0 && channel >= device.AnalogChan)
        return 1;
    return -1;
}

void CDeviceConfigWidget::selectDevice(long deviceID)
{
    m_tree->selectDevice(deviceID);
}

QWidget* CDeviceConfigWidget::currentPage() const
{
    return m_stack->currentWidget();
}

// Looks up without building, so null means "not made yet" as well as "no such page". A code in
// kPageCodes without a case here would look unbuilt forever, and buildNextPage would make that
// page again at each timeout.
QWidget* CDeviceConfigWidget::builtPage(int code) const
{
    switch (code) {
    case 17:
        return m_network;
    case 18:
        return m_encode;
    case 33:
        return m_outputMode;
    case 20:
        return m_cameraParam;
    case 19:
        return m_ptz;
    case 30:
        return m_version;
    case 29:
        return m_system;
    case 22:
        return m_exception;
    case 23:
        return m_videoDetect;
    case 24:
        return m_alarmInput;
    case 25:
        return m_alarmOutput;
    case 26:
        return m_disk;
    case 27:
        return m_record;
    case 28:
        return m_snap;
    case 31:
        return m_tool;
    case 32:
        return m_channelManager;
    default:
        return nullptr; // 21, the serial port page, is never shown
    }
}

// Null comes back only for a code that buildPage doesn't know, such as 21; onFunctionSelected then
// leaves the stack as it is.
QWidget* CDeviceConfigWidget::page(int code)
{
    QWidget* built = builtPage(code);
    return built ? built : buildPage(code);
}

// Made at the first call. Its code is not in kPageCodes, so the idle builder never makes it.
cuartconfig* CDeviceConfigWidget::uartPage()
{
    if (!m_uart) {
        // The serial port page has no button: it stays hidden, outside the stack.
        m_uart = new cuartconfig(this);
        m_uart->hide();
        connect(m_uart, &cuartconfig::returnToMainPanel, this, &CDeviceConfigWidget::onReturnMainPanel);
    }
    return m_uart;
}

bool CDeviceConfigWidget::allPagesBuilt() const
{
    for (int code : kPageCodes) {
        if (!builtPage(code))
            return false;
    }
    return true;
}

// Makes the first missing page and returns, leaving the rest to later timeouts. If two of the 16
// pages are already open, 14 timeouts build the others and the 15th finds nothing missing and
// stops the timer.
void CDeviceConfigWidget::buildNextPage()
{
    for (int code : kPageCodes) {
        if (!builtPage(code)) {
            buildPage(code);
            return;
        }
    }
    m_builder.stop();
}

// Must be called only while builtPage(code) is null: a second call would replace the member and
// leave the earlier page in the stack, still connected. Each case sets both the typed member,
// which builtPage and the slots use, and made, which goes into the stack.
QWidget* CDeviceConfigWidget::buildPage(int code)
{
    QWidget* made = nullptr;
    switch (code) {
    case 17:
        made = m_network = new CNetworkConfig(this);
        connect(m_network, &CNetworkConfig::returnToMainPanel, this, &CDeviceConfigWidget::onReturnMainPanel);
        connect(this, &CDeviceConfigWidget::getSeviceWifiDevices, m_network,
                &CNetworkConfig::getSeviceWifiDevices);
        connect(this, &CDeviceConfigWidget::updateNetPMSClearPhoneInfoNum, m_network,
                &CNetworkConfig::updateNetPMSClearPhoneInfoNum);
        connect(this, &CDeviceConfigWidget::updateNetEmailTestResult, m_network,
                &CNetworkConfig::updateNetEmailTestResult);
        connect(m_network, &CNetworkConfig::emitSearchWifiDevices, this,
                &CDeviceConfigWidget::onSearchWifiDevices);
        connect(m_network, &CNetworkConfig::emitclearPhoneInfoNum, this,
                &CDeviceConfigWidget::onClearPboneInfoNum);
        break;
    case 18:
        made = m_encode = new CEncodeConfig(this);
        connect(m_encode, &CEncodeConfig::returnToMainPanel, this, &CDeviceConfigWidget::onReturnMainPanel);
        connect(this, &CDeviceConfigWidget::updateEncodeBitRateValue, m_encode,
                &CEncodeConfig::updateEncodeBitRateValue);
        connect(this, &CDeviceConfigWidget::updateQualifiedRate, m_encode,
                &CEncodeConfig::updateQualifiedRate);
        connect(m_encode, &CEncodeConfig::getCodeStearmValue, this,
                &CDeviceConfigWidget::ongetCodeStearmValue);
        connect(m_encode, &CEncodeConfig::getCodeStreamValueByFrameChanged, this,
                &CDeviceConfigWidget::ongetCodeStearmValueByFrameChanged);
        // The page supplies type, buffer and length; the slot adds the bound device and channel.
        connect(m_encode, &CEncodeConfig::saveConfig, this, &CDeviceConfigWidget::onSaveDeviceConfig);
        break;
    case 33:
        made = m_outputMode = new COutputModeConfig(this);
        connect(m_outputMode, &COutputModeConfig::returnToMainPanel, this,
                &CDeviceConfigWidget::onReturnMainPanel);
        // Connected straight from the page because onCatchPicture reads sender() to learn who
        // asked. A relay in between would become the sender, and the picture could go to the wrong
        // page.
        connect(m_outputMode, &COutputModeConfig::capture, this, &CDeviceConfigWidget::onCatchPicture);
        connect(m_outputMode, &COutputModeConfig::saveBuf, this, &CDeviceConfigWidget::onSaveDeviceConfig);
        connect(m_outputMode, &COutputModeConfig::saveConfig, this, &CDeviceConfigWidget::onSaveDeviceConfig);
        connect(this, &CDeviceConfigWidget::updateCapturePic, m_outputMode,
                &COutputModeConfig::onUpdateCapturePic);
        connect(this, &CDeviceConfigWidget::deviceChanged, m_outputMode, &COutputModeConfig::onDeviceChanged);
        // A page made after the binding learns of it as the others did.
        if (m_device > 0)
            m_outputMode->onDeviceChanged(m_device, m_channel);
        break;
    case 20:
        made = m_cameraParam = new CCameraParamConfig(this);
        connect(m_cameraParam, &CCameraParamConfig::returnToMainPanel, this,
                &CDeviceConfigWidget::onReturnMainPanel);
        break;
    case 19:
        made = m_ptz = new CPTZConfig(this);
        connect(m_ptz, &CPTZConfig::returnToMainPanel, this, &CDeviceConfigWidget::onReturnMainPanel);
        break;
    case 30:
        made = m_version = new CSystemVersion(this);
        connect(m_version, &CSystemVersion::returnToMainPanel, this, &CDeviceConfigWidget::onReturnMainPanel);
        break;
    case 29:
        made = m_system = new CSystemConfig(this);
        connect(m_system, &CSystemConfig::returnToMainPanel, this, &CDeviceConfigWidget::onReturnMainPanel);
        break;
    case 22:
        made = m_exception = new CExceptionHandling(this);
        connect(m_exception, &CExceptionHandling::returnToMainPanel, this,
                &CDeviceConfigWidget::onReturnMainPanel);
        break;
    case 23:
        made = m_videoDetect = new CVideoDetectConfig(this);
        connect(m_videoDetect, &CVideoDetectConfig::returnToMainPanel, this,
                &CDeviceConfigWidget::onReturnMainPanel);
        connect(m_videoDetect, &CVideoDetectConfig::catchPicture, this, &CDeviceConfigWidget::onCatchPicture);
        break;
    case 24:
        made = m_alarmInput = new CAlarmInputConfig(this);
        connect(m_alarmInput, &CAlarmInputConfig::returnToMainPanel, this,
                &CDeviceConfigWidget::onReturnMainPanel);
        break;
    case 25:
        made = m_alarmOutput = new CAlarmOutputConfig(this);
        connect(m_alarmOutput, &CAlarmOutputConfig::returnToMainPanel, this,
                &CDeviceConfigWidget::onReturnMainPanel);
        break;
    case 26:
        made = m_disk = new CDiskConfig(this);
        connect(m_disk, &CDiskConfig::returnToMainPanel, this, &CDeviceConfigWidget::onReturnMainPanel);
        // The page reads again into its own buffer through the same path as other reads, so a
        // repeated refresh is merged by requestRead.
        connect(m_disk, &CDiskConfig::getConfigByRefush, this, &CDeviceConfigWidget::onGetDeviceConfig);
        connect(this, &CDeviceConfigWidget::updateSaveOpertionStorageInfoResult, m_disk,
                &CDiskConfig::onUpdateSaveOpertionStorageInfoResult);
        break;
    case 27:
        made = m_record = new CRecordConfig(this);
        connect(m_record, &CRecordConfig::returnToMainPanel, this, &CDeviceConfigWidget::onReturnMainPanel);
        break;
    case 28:
        made = m_snap = new CSnapConfig(this);
        connect(m_snap, &CSnapConfig::returnToMainPanel, this, &CDeviceConfigWidget::onReturnMainPanel);
        break;
    case 31:
        made = m_tool = new CToolManagerConfig(this);
        connect(m_tool, &CToolManagerConfig::returnToMainPanel, this,
                &CDeviceConfigWidget::onReturnMainPanel);
        connect(this, &CDeviceConfigWidget::updateUserManagerResult, m_tool,
                &CToolManagerConfig::updateUserManagerResult);
        connect(this, &CDeviceConfigWidget::updateUserManagerInfo, m_tool,
                &CToolManagerConfig::updateUserManagerInfo);
        connect(this, &CDeviceConfigWidget::updateDeviceExportConfig, m_tool,
                &CToolManagerConfig::updateDeviceExportConfig);
        connect(this, &CDeviceConfigWidget::updateDeviceImportConfigResult, m_tool,
                &CToolManagerConfig::updateDeviceImportConfigResult);
        connect(m_tool, &CToolManagerConfig::startUpgrade, this, &CDeviceConfigWidget::onStartUpgrade);
        // The slot answers through a reference parameter. That works because both objects live in
        // one thread, so the slot runs inside the emit and the value is set when the emit returns.
        connect(m_tool, &CToolManagerConfig::getCurrentDeviceID, this,
                &CDeviceConfigWidget::onGetCurrentDeviceID);
        break;
    case 32:
        made = m_channelManager = new CChannelManagerConfig(this);
        connect(m_channelManager, &CChannelManagerConfig::returnToMainPanel, this,
                &CDeviceConfigWidget::onReturnMainPanel);
        connect(this, &CDeviceConfigWidget::updateDigRemoteChannelConfig, m_channelManager,
                &CChannelManagerConfig::updateDigRemoteChannelConfig);
        connect(this, &CDeviceConfigWidget::updateDigRemoteChannelSearchDevice, m_channelManager,
                &CChannelManagerConfig::updateDigRemoteChannelSearchDevice);
        connect(this, &CDeviceConfigWidget::updateDigitalChannelModifyDeviceIP, m_channelManager,
                &CChannelManagerConfig::updateDigitalChannelModifyDeviceIP);
        break;
    default:
        return nullptr;
    }
    // In the stack in the pages' order, after the main panel and the pages made before it.
    int at = 1;
    // Counts the pages made so far that come before this one. With 18 and 19 built, making 33
    // passes 17 (missing) and 18 (built), so it goes in at 2, between 18 and 19.
    for (int other : kPageCodes) {
        if (other == code)
            break;
        if (builtPage(other))
            ++at;
    }
    // Inserting doesn't change the widget in front, even when the new page lands before it, so
    // idle building doesn't disturb the page in use.
    m_stack->insertWidget(at, made);
    return made;
}

void CDeviceConfigWidget::onFunctionSelected(int code)
{
    if (QWidget* target = page(code))
        m_stack->setCurrentWidget(target);
}

void CDeviceConfigWidget::onReturnMainPanel()
{
    m_stack->setCurrentWidget(m_panel);
}

// Each show, not just the first, brings the main panel back to the front. The timer is started
// again if pages are still missing.
void CDeviceConfigWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    onReturnMainPanel();
    if (!allPagesBuilt())
        m_builder.start();
}

// Hides and shows the page in front so that it goes through its show handling again.
// onBindDeviceChannel calls this only after setting the new binding, since a read started from
// here uses m_device and m_channel.
void CDeviceConfigWidget::onUpdateCurrentConfigPage()
{
    QWidget* current = m_stack->currentWidget();
    if (!current)
        return;
    current->hide();
    current->show();
}

// ---- Reads and saves ----

bool CDeviceConfigWidget::postRead(char* buffer, const Read& read)
{
    // Only a result above 0 means that an answer will come. Otherwise requestRead records nothing,
    // and the next request for this buffer is posted at once instead of waiting.
    return logic()->getDeviceConfig(read.device, read.channel, read.type, buffer, read.length,
                                    read.selector) > 0;
}

// Keeps one read on its way per buffer and remembers only the newest request behind it. If channel
// 0 is being read and channels 1 and 2 are asked for in turn, next ends up as channel 2; channel 1
// is never posted, and the answer for channel 0 is dropped when it comes.
void CDeviceConfigWidget::requestRead(char* buffer, const Read& read)
{
    auto it = m_reads.find(buffer);
    if (it != m_reads.end()) {
        BufferReads& reads = it->second;
        if (reads.posted == read) {
            // Going back to the read already posted, say channel 0, then 1, then 0 again, cancels
            // the waiting one, so the coming answer is used.
            reads.waiting = false; // the answer on its way is the one asked for
        } else {
            reads.waiting = true;
            reads.next = read;
        }
        return;
    }
    if (postRead(buffer, read))
        m_reads[buffer] = BufferReads{read, false, Read()};
}

// Settles the buffer's entry and returns true when the answer is out of date and the caller must
// drop it.
bool CDeviceConfigWidget::answerArrived(const char* buffer, int type)
{
    // An answer with no entry, or of another type than the one posted, is not what the entry waits
    // for: the entry stays and the answer is handled normally.
    auto it = m_reads.find(buffer);
    if (it == m_reads.end() || it->second.posted.type != type)
        return false;
    if (!it->second.waiting) {
        m_reads.erase(it);
        return false;
    }
    // Both the next read and the buffer's address are copied out before erase(), which destroys
    // the entry they live in.
    const Read next = it->second.next;
    char* writable = const_cast<char*>(it->first);
    m_reads.erase(it);
    if (postRead(writable, next))
        m_reads[writable] = BufferReads{next, false, Read()};
    return true;
}

// The page's own buffer is handed on, not a copy, so it must stay alive until the answer has come.
// Its address is also the key in m_reads.
void CDeviceConfigWidget::onGetDeviceConfig(int nType, char* pBuffer, int nLength)
{
    // Without a bound device the request is dropped silently; nothing is answered to the page.
    if (m_device <= 0 || !pBuffer || nLength <= 0)
        return;
    Read read;
    read.device = m_device;
    read.channel = m_channel;
    read.type = nType;
    read.length = nLength;
    // Only this type needs a selector worked out from the device's record; other reads keep the
    // default of Read.
    if (nType == kAlarmInputType) {
        Pelko_DeviceInfo info;
        readDevice(m_device, &info);
        read.selector = alarmInputSelector(info, m_channel);
    }
    requestRead(pBuffer, read);
}

// Only hands the save over, addressed to the current binding. The outcome arrives through
// onDeviceConfigSaved.
void CDeviceConfigWidget::onSaveDeviceConfig(int nType, char* pBuffer, int nLength)
{
    // The library copies the record at the call.
    logic()->setDeviceConfig(m_device, m_channel, nType, pBuffer, nLength);
}

void CDeviceConfigWidget::onClearPboneInfoNum(int type, char* buffer, int length)
{
    onSaveDeviceConfig(type, buffer, length);
}

// Goes straight to the library without an entry in m_reads, so repeated searches are not merged
// the way requestRead merges reads.
void CDeviceConfigWidget::onSearchWifiDevices(char* buffer)
{
    logic()->searchWifiDevices(m_device, m_channel, buffer);
}

// The entry in m_reads is settled before the answer is compared with the binding. With the checks
// the other way round, an answer for a binding the user has left would never clear its entry, and
// later reads into that buffer would wait forever.
void CDeviceConfigWidget::onDeviceConfigUpdate(long device, int channel, int type, const char* data,
                                               int length, int result)
{
    // A newer read into the same buffer was waiting for this answer: it is on its way now.
    if (answerArrived(data, type))
        return;
    // Sent before the checks below, so it also goes out for failed answers and for those of
    // another binding.
    if (data)
        emit readAnswered(data);
    // The remote-channel information and the recorder's searches are the whole recorder's: the
    // local search asks with a digital channel's index while the window is bound to the device.
    const bool wholeRecorder = type == kRemoteChannelType || type == kDeviceSearchType;
    // The device must match for all types; only the channel is let off. Bound to device 5 as a
    // whole (channel -1), a search answer for channel 3 passes, while an alarm input answer for
    // channel 3 is dropped.
    if (device != m_device || (channel != m_channel && !wholeRecorder))
        return;
    // A search's answer, failed or not, goes to the search waiting for it alone.
    if (type == kDeviceSearchType) {
        // This signal takes the result before the length, the reverse of this slot's own order.
        emit updateDigRemoteChannelSearchDevice(device, channel, type, const_cast<char*>(data), result,
                                                length);
        return;
    }
    // A result of 0 counts as a failure too. For the alarm input type, -1 goes on to the pages,
    // provided that data and length pass the checks below.
    const bool failed = result <= 0 && !(type == kAlarmInputType && result == -1);
    if (failed) {
        emit notifyUpdateConfigResult(type, result);
        return;
    }
    if (!data)
        return;
    // A record of the wrong length, shorter or longer, is dropped without notice, because the
    // pages would read its fields at the wrong places.
    const int expected = replyLength(type);
    if (expected > 0 && length != expected)
        return;
    char* record = const_cast<char*>(data);
    // The first three cases return, so their answers don't reach updateConfig. The export type
    // breaks instead and is sent both ways.
    switch (type) {
    case 20:
        emit getSeviceWifiDevices(record);
        return;
    case 60:
        emit updateUserManagerInfo(device, channel, type, record, result);
        return;
    case kRemoteChannelType:
        emit updateDigRemoteChannelConfig(device, channel, type, record, result);
        return;
    case kExportImportType:
        emit updateDeviceExportConfig(device, channel, type, record, result);
        break;
    default:
        break;
    }
    // The pages read their own buffers; the copy lives for the emit only.
    const std::unique_ptr<char[]> copy(new char[size_t(qMax(length, 0))]);
    // The length can be 0 here for a type without a fixed length; the array is then empty and
    // nothing is copied. qMax keeps a negative length from turning into a huge size.
    if (length > 0)
        std::memcpy(copy.get(), data, size_t(length));
    // A receiver has to take what it needs during the emit, since the copy is freed when this
    // method returns.
    emit updateConfig(type, device, channel, copy.get());
    // The pages filled their fields: each one the user is not typing in shows the start of its
    // value, where a narrow field would show its tail.
    for (QLineEdit* field : findChildren<QLineEdit*>()) {
        // findChildren goes down through hidden pages as well, so a page filled in the background
        // is right when it is opened. The field with the focus keeps its cursor.
        if (!field->hasFocus())
            field->setCursorPosition(0);
    }
}

// Results are not compared with the binding, so the outcome of a save is still reported after the
// user has moved to another device. The special types are sorted out first; what remains gets the
// general notice or the restart question.
void CDeviceConfigWidget::onDeviceConfigSaved(long device, int channel, int type, int result)
{
    if (type == 23) {
        emit updateNetPMSClearPhoneInfoNum(result);
        return;
    }
    if (type == 6) {
        emit updateNetEmailTestResult(device, channel, result);
        return;
    }
    // User operations report twice: type 55 with result 1 goes to the tool page here and then also
    // gives the general save notice below.
    const bool userOperation = type >= 53 && type <= 59;
    if (userOperation)
        emit updateUserManagerResult(device, channel, type, result);
    if (!userOperation) {
        if (type == 64) {
            emit updateDigitalChannelModifyDeviceIP(device, channel, type, result);
            return;
        }
        // Only this one result is replaced by a message; other results of type 40 continue to the
        // general handling.
        if (type == 40 && result == kChannelNameTooLong) {
            showMessage(tr("channel name is too long"));
            return;
        }
        if (type == 34) {
            emit updateSaveOpertionStorageInfoResult(device, channel, type, result);
            return;
        }
    }
    // Any result but -100, success or failure, ends here. An import is additionally reported to
    // the tool page.
    if (result != kSavedNeedsReboot) {
        emit notifySaveConfigResult(type, result);
        if (type == kExportImportType)
            emit updateDeviceImportConfigResult(device, channel, type, result);
        return;
    }
    // An import that needs a restart is left to the tool page, so the question below is not asked
    // for it.
    if (type == kExportImportType) {
        emit updateDeviceImportConfigResult(device, channel, type, result);
        return;
    }
    const QString text = tr("Save Config") + CGlobalLogic::errorString(kSavedNeedsReboot) + "," +
                         tr("Whether to restart immediately?");
    // 0 stands for the first button, Yes. The device that was saved is restarted, not m_device,
    // because the binding may have changed since the save was sent.
    if (CMessageBox::question(window(), tr("Prompt"), text, tr("Yes"), tr("No")) == 0)
        logic()->rebootDevice(device);
}

// ---- Binding ----

void CDeviceConfigWidget::onBindDeviceChannel(long device, int channel)
{
    // The notice speaks of the device bound before. Another channel of the same device leaves it
    // standing.
    if (device != m_device)
        setDeviceOffline(false);
    // Binding the same pair again, as happens after a reconnect, skips this block, so the page in
    // front keeps what the user typed.
    if (device != m_device || channel != m_channel) {
        Pelko_DeviceInfo previous;
        // Must be read before m_device is overwritten. With no known device bound before, the type
        // counts as 0.
        const int previousType = readDevice(m_device, &previous) ? previous.DeviceType : 0;
        m_device = device;
        m_channel = channel;
        Pelko_DeviceInfo info;
        const bool known = readDevice(device, &info);
        // The page in front stays, and loads anew, only for a single channel of a known device
        // with Vendor 0. Going from channel 1 to channel 2 keeps it; choosing the whole device
        // (-1) returns to the main panel. A visible channel manager also gives way when the device
        // type changes.
        if (channel == -1 || !known || info.Vendor != 0 ||
            (info.DeviceType != previousType && m_channelManager && m_channelManager->isVisible()))
            onReturnMainPanel();
        else
            onUpdateCurrentConfigPage();
    }
    m_device = device;
    m_channel = channel;
    // Sent for a repeated binding too, not just for a change.
    emit deviceChanged(device, channel);
}

void CDeviceConfigWidget::onUpdateDeviceDisconnectStatus(long lDeviceID, int nStatus)
{
    if (lDeviceID != m_device || m_device <= 0)
        return;
    // The binding and the page in front stay as they are, with what the user typed: the device
    // is told offline, and once it is back the panel asks its abilities again and a page whose
    // read was lost reads again, so it can be applied without choosing the device again.
    if (nStatus != 1) {
        setDeviceOffline(true);
        return;
    }
    // Needed here because onBindDeviceChannel clears the notice only when the device changes, and
    // the signal below carries the same device.
    setDeviceOffline(false);
    // For the window this is a repeated binding and changes nothing in front; its effect is in the
    // panel's slot, which asks for the abilities again.
    emit bindDeviceChannel(lDeviceID, m_channel);
    rereadUnloadedPages();
}

// Changes the notice alone: no page is disabled, cleared or left.
void CDeviceConfigWidget::setDeviceOffline(bool offline)
{
    m_offlineNotice->setVisible(offline);
}

void CDeviceConfigWidget::rereadUnloadedPages()
{
    QWidget* current = m_stack->currentWidget();
    // The main panel is left out because the rebinding just before has already made it ask again.
    if (!current || current == m_panel)
        return;
    // The widget in front may be a page itself, may hold pages, or both. findChildren doesn't
    // return the object it is called on, so that one is added separately.
    QList<CConfigPageBase*> pages = current->findChildren<CConfigPageBase*>();
    if (auto* own = qobject_cast<CConfigPageBase*>(current))
        pages.prepend(own);
    // The choice is finished before the first hide(), so the hide and show events can't change
    // which pages are picked.
    QList<CConfigPageBase*> unread;
    for (CConfigPageBase* page : pages) {
        // isVisible() is false for a page inside a hidden parent, so only what the user can see is
        // read again.
        if (page->isVisible() && !page->recordLoaded())
            unread << page;
    }
    // Each shows again on its own: a page whose record arrived keeps its form.
    for (CConfigPageBase* page : unread) {
        page->hide();
        page->show();
    }
}

// ---- Relays ----

// Suggested rates belong to one channel's streams: those of another binding would fill the
// bound channel's lists.
void CDeviceConfigWidget::onDeviceConfigGetEncodeBitRateValue(long device, int channel, int stream,
                                                              char* table, int result)
{
    if (device == m_device && channel == m_channel)
        emit updateEncodeBitRateValue(stream, table, result);
}

void CDeviceConfigWidget::onUpdateQualifiedRate(long lDeviceID, int nChannelID, int nStreamType,
                                                char* pQualifiedRate)
{
    if (lDeviceID == m_device && nChannelID == m_channel)
        emit updateQualifiedRate(nStreamType, pQualifiedRate);
}

void CDeviceConfigWidget::onCapturePictureByDeviceConfig(long device, int channel, int, QString path)
{
    // A picture goes to the page that asked for it, and only when it is of the device and channel
    // asked for; any other picture (of another window, device or an older binding) is dropped.
    if (m_captureDevice <= 0 || device != m_captureDevice || channel != m_captureChannel)
        return;
    // The request is taken and cleared before the emit. A page that asks for another picture while
    // handling this one then leaves a fresh request, which would otherwise be wiped.
    QObject* requester = m_captureRequester;
    m_captureDevice = 0;
    m_captureRequester = nullptr;
    // The video detection page gets its picture through its own signal; for other requesters it
    // goes out on the window's signal, which the output mode page is connected to.
    if (m_videoDetect && requester == m_videoDetect)
        emit m_videoDetect->updateCapturePic(path);
    else
        emit updateCapturePic(path);
}

// Two channels are passed on: the bound one after the device, and the page's own argument after
// the record. They must not be swapped.
void CDeviceConfigWidget::ongetCodeStearmValue(char* record, int channel, int stream, int* format)
{
    logic()->getDeviceEncodeConfigBitRateValue(m_device, m_channel, record, channel, stream, format);
}

// Here format comes before stream, the other way round from ongetCodeStearmValue, both in the
// arguments and in the library call.
void CDeviceConfigWidget::ongetCodeStearmValueByFrameChanged(char* record, int channel, char* format,
                                                             int stream, int*)
{
    // The library's call has no place for the last argument.
    logic()->getDeviceEncodeConfigBitRateValueByFrameChanged(m_device, m_channel, record, channel, format,
                                                             stream, 0);
}

// Remembers one request at a time: a second one before the picture arrives replaces the first.
// sender() is set only when this runs as a slot.
void CDeviceConfigWidget::onCatchPicture()
{
    m_captureRequester = sender();
    m_captureDevice = m_device;
    // A capture needs a real channel, so a whole-device binding (-1) asks for channel 0. The
    // adjusted number is stored, since the answer is compared with it and would never match -1.
    m_captureChannel = m_channel < 0 ? 0 : m_channel;
    logic()->captureByChannel(m_device, m_captureChannel, 0);
}

void CDeviceConfigWidget::onGetCurrentDeviceID(long& device)
{
    device = m_device;
}

// Only starts the upgrade; progress goes from CGlobalLogic directly to the main panel, as
// connected in connectPages.
void CDeviceConfigWidget::onStartUpgrade(char* file, int value, int kind)
{
    logic()->startDeviceUpgrade(m_device, file, value, kind);
}
