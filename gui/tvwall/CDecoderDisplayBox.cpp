/*
 * Labels a decoder's windows with what its channels are bound to, and rebinds a digital channel
 * when a camera is dropped on its window. showDecoder comes first: it sets the decoder id that the
 * split and binding calls use later. Windows count the analog channels first and then the digital
 * ones, so labelling and binding both subtract the analog count to reach an entry of the
 * configuration record. A drop goes from eventFilter through handleDrop to bindChannel, which
 * reads the record from the device, changes one channel and writes it back. One record buffer
 * serves both uses, and each fills it afresh.
 */
#include "gui/tvwall/CDecoderDisplayBox.h"

#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/Skin.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/liveview/QSubWidget.h"
#include "gui/tvwall/DigitChannelConfig.h"
#include "gui/tvwall/ModelRows.h"
#include "gui/widgets/CTitleBar.h"
#include "gui/widgets/FancyMessageBox.h"
#include "gui/widgets/PanelStacking.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QMimeData>
#include <cstring>

namespace {

// Passed with the buffer to both the get and the set call, so it has to follow the struct's
// layout.
constexpr int kRecordSize = int(sizeof(DIGIT_CHANNEL_CONFIG_INFO));
constexpr int kIpcDevice = 2;
// Equal to kIpcDevice but compared with another role, the node kind instead of the device type;
// the two are not interchangeable.
constexpr int kChannelNode = 2;

// Picks the smallest of the layouts 1, 4, 8, 9, 16, 25, 36 and 64 that holds the channels: 5 gives
// 8, 10 gives 16, 37 gives 64. Zero gives 1, and more than 64 channels still give 64, so the rest
// get no window.
int windowCountFor(int channels)
{
    if (channels > 36)
        return 64;
    if (channels >= 26)
        return 36;
    if (channels >= 17)
        return 25;
    if (channels >= 10)
        return 16;
    if (channels == 9)
        return 9;
    if (channels >= 5)
        return 8;
    if (channels >= 2)
        return 4;
    return 1;
}

// A NUL-terminated text of a fixed-size field, never read past the field.
QString fieldText(const char* field, size_t size)
{
    return QString::fromLocal8Bit(field, qsizetype(qstrnlen(field, size)));
}

// Clears the whole field first, then copies at most N - 1 bytes, so the last byte stays NUL: a
// 16-byte field takes 15 bytes of text and drops the rest.
template <size_t N> void copyField(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text, qstrnlen(text, N - 1));
}

} // namespace

CDecoderDisplayBox::CDecoderDisplayBox(QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint), m_pDigitChnCfg(new DIGIT_CHANNEL_CONFIG_INFO{})
{
    // A panel of the window the page is in, not a window of its own: kept over that window, and
    // out of the taskbar, while the user works in the page's trees to drag cameras onto it.
    kit::keepPanelWithItsWindow(this);
    setObjectName(QStringLiteral("CDecoderDisplayBox"));
    // The selector names the class, so the border is drawn on this frame and not on the widgets
    // inside it.
    setStyleSheet(QStringLiteral("CDecoderDisplayBox{border:1px solid black;}"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 0);
    grid->setSpacing(0);

    m_pTitle = new CDialogTitle(this);
    m_pTitle->setFixedHeight(20);
    m_pTitle->setTitle(QString());
    m_pTitle->setSkinPath(skinPath());
    m_pTitle->setTitleColor(skinColor(5));
    m_pTitle->setMinButtonHidden(true);

    m_pVideoWnd = new CVideoWnd(this);
    m_pVideoWnd->setOwner(this);
    m_pVideoWnd->init(2, 64, 6);
    m_pVideoWnd->SetShowWndNum(36);

    m_pToolBar = new CMonitorToolBar(this);
    m_pToolBar->setStyleSheet(QStringLiteral(
        "CMonitorToolBar{background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 "
        "rgba(107, 107, 107, 255), stop:1 rgba(60, 60, 60, 255))}"));
    m_pToolBar->hide();
    m_pSyncWndMode = new QCheckBox(tr("SyncWndMode"), this);
    m_pSyncWndMode->setStyleSheet(QStringLiteral(
        "QCheckBox{background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(107, 107, 107, "
        "255), stop:1 rgba(60, 60, 60, 255)); border-top:1px solid rgb(128,128,128); border-bottom:1px solid "
        "rgb(128,128,128);}"));
    // Hidden and unchecked at the start; until it is checked, changePageNo changes the grid on the
    // screen and sends nothing to the decoder.
    m_pSyncWndMode->hide();

    grid->addWidget(m_pTitle, 0, 0, 1, 2);
    grid->addWidget(m_pVideoWnd, 1, 0, 1, 2);
    grid->addWidget(m_pToolBar, 2, 0);
    grid->addWidget(m_pSyncWndMode, 2, 1);
    // clicked comes from a click and not from setChecked(), so code can set the box without
    // sending a split.
    connect(m_pSyncWndMode, &QCheckBox::clicked, this, &CDecoderDisplayBox::onSyncWndMode);
}

// Defined here because the header only forward-declares the record, and unique_ptr needs the
// complete type to delete it.
CDecoderDisplayBox::~CDecoderDisplayBox() = default;

void CDecoderDisplayBox::setWndText(int index, const QString& text)
{
    m_pVideoWnd->setWndText(m_pVideoWnd->wndAt(index), text);
}

// An index without a window gives an empty text.
QString CDecoderDisplayBox::wndText(int index) const
{
    CVideoWidget* window = m_pVideoWnd->widgetByWnd(m_pVideoWnd->wndAt(index));
    return window ? window->surface()->statusText() : QString();
}

// Works in the order device record, configuration, labels, grid. The id is stored first because
// changePageNo at the end sends its split to m_lDecoderId.
bool CDecoderDisplayBox::showDecoder(long decId)
{
    m_lDecoderId = decId;
    CGlobalLogic* logic = CGlobalLogic::instance();
    Pelko_DeviceInfo decoder;
    initDeviceInfo(&decoder);
    if (logic->getDeviceInfo(decId, &decoder) != 1) {
        showMessage(
            tr("The device's id is not existing!Please delete this PreProgram and add the device again!"));
        return false;
    }
    // A negative analog count is taken as none, which keeps i - analog below from skipping past
    // the first digital channels.
    const int analog = std::max(0, int(decoder.AnalogChan));
    const int count = windowCountFor(analog + decoder.DigitalChan);
    if (logic->getDeviceConfig_V2(decId, -1, kDigitChannelConfigType, m_pDigitChnCfg.get(), kRecordSize,
                                  -1) <= 0) {
        showMessage(tr("Get digital channel config failed."));
        return false;
    }
    // Runs over windows, not channels: 4 analog and 16 digital channels make 20, shown in 25
    // windows, and window 4 is digital channel 0. A window past the end of the record gets an
    // empty text, which clears what an earlier decoder left there.
    for (int i = 0; i < count; ++i) {
        QString text;
        if (i < analog) {
            text = tr("Analog Channel");
        } else if (i - analog < kDigitChannelCount) {
            const DIGIT_CHANNEL_CFG& channel = m_pDigitChnCfg->channels[i - analog];
            const int single = channel.selectedSource;
            if (!channel.enabled) {
                text = tr("UnEnable");
            } else if (channel.linkMode != 0) {
                // With a nonzero link mode the number only tells whether something is set; no
                // address is looked up.
                text = single != 0 ? tr("Tour Configured") : tr("UnEnable");
            } else if (single < 1 || single > kRemoteConfigCount) {
                // None chosen, or a number past the 32 connections: nothing to show.
                text = tr("Not Configured");
            } else {
                // selectedSource counts from 1, so 1 means sources[0]; the range test above keeps
                // the index inside the array.
                const REMOTE_CHANNEL_CFG& entry = channel.sources[single - 1];
                const QString address = fieldText(entry.address, sizeof entry.address);
                text = address.isEmpty() ? tr("Not Configured")
                                         : address + QStringLiteral(":") +
                                               QStringLiteral("%1").arg(entry.remoteChannel + 1);
            }
        }
        setWndText(i, text);
    }
    // The buffer held the connections' passwords: it keeps nothing between uses.
    std::memset(static_cast<void*>(m_pDigitChnCfg.get()), 0, sizeof(DIGIT_CHANNEL_CONFIG_INFO));
    // Needs only the count, so the record can be cleared before it. A refused split is reported
    // there and does not turn the result into false.
    changePageNo(count);
    return true;
}

// Remembers the count for a later onSyncWndMode. With the box checked the decoder is asked first,
// and the grid follows only if it accepts the split.
void CDecoderDisplayBox::changePageNo(int nCount)
{
    m_nWndCount = nCount;
    if (m_pSyncWndMode->isChecked() &&
        CGlobalLogic::instance()->setDecoderSplit(m_lDecoderId, nCount, 0) < 0) {
        showMessage(tr("The configuration failed! May the device not support this split."));
        return;
    }
    m_pVideoWnd->SetShowWndNum(nCount);
}

// Checking the box sends the count remembered by changePageNo; unchecking it leaves the decoder
// and the grid as they are.
void CDecoderDisplayBox::onSyncWndMode(bool checked)
{
    if (!checked)
        return;
    if (CGlobalLogic::instance()->setDecoderSplit(m_lDecoderId, m_nWndCount, 0) < 0) {
        showMessage(tr("The configuration failed! May the device not support this split."));
        return;
    }
    m_pVideoWnd->SetShowWndNum(m_nWndCount);
}

bool CDecoderDisplayBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->isWidgetType()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // Drags are accepted without a look at their data; handleDrop judges the rows once
            // they are dropped. The cast holds because Qt's drag enter and move events derive from
            // QDropEvent.
            static_cast<QDropEvent*>(event)->accept();
            return true;
        case QEvent::Drop:
            // The window dropped on, by its render handle, whichever of its parts took the drop.
            for (QObject* o = watched; o; o = o->parent()) {
                if (auto* window = qobject_cast<CVideoWidget*>(o)) {
                    handleDrop(window->renderHandle(), static_cast<QDropEvent*>(event));
                    break;
                }
            }
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Binds each suitable row in turn to the same window, so of several rows the last one that
// succeeds stays. A camera row gives its own id and channel 0; a channel row gives the device id
// in its Online role and the channel number in its Id role.
void CDecoderDisplayBox::handleDrop(void* hWnd, QDropEvent* event)
{
    QList<ModelRow> rows;
    decodeModelRows(event->mimeData(), &rows);
    bool taken = false;
    for (const ModelRow& row : std::as_const(rows)) {
        if (row.value(ModelRole::DeviceType).toInt() == kIpcDevice) {
            // Accepted with IgnoreAction, so a drag source that deletes moved rows is told that
            // nothing was moved.
            event->setDropAction(Qt::IgnoreAction);
            event->accept();
            taken = true;
            bindChannel(hWnd, long(row.value(ModelRole::Id).toLongLong()), 0);
        } else if (row.value(ModelRole::NodeKind).toInt() == kChannelNode) {
            event->setDropAction(Qt::IgnoreAction);
            event->accept();
            taken = true;
            bindChannel(hWnd, long(row.value(ModelRole::Online).toLongLong()),
                        row.value(ModelRole::Id).toInt());
        }
    }
    // A drop that binds nothing is not passed over in silence.
    if (!taken)
        showMessage(tr("Only a camera or a channel of a device can be bound to a decoder's channel."));
}

// Makes all its checks before the one write to the decoder, and changes the label only after that
// write succeeded, so a refused binding leaves both as they were.
void CDecoderDisplayBox::bindChannel(void* hWnd, long camId, int camChannel)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    Pelko_DeviceInfo decoder;
    initDeviceInfo(&decoder);
    logic->getDeviceInfo(m_lDecoderId, &decoder);
    const int index = m_pVideoWnd->indexOfWnd(hWnd);
    const int analog = std::max(0, int(decoder.AnalogChan));
    // With 4 analog and 2 digital channels, indexes 0 to 5 pass and 6 is refused. The last test
    // keeps k inside the record's array even if the decoder reports more digital channels than it
    // holds.
    if (index < 0 || index >= analog + decoder.DigitalChan || index - analog >= kDigitChannelCount) {
        showMessage(tr("Set channel failed, check channel is exist."));
        return;
    }
    if (index < analog) {
        showMessage(tr("This channel is an analog channel."));
        return;
    }
    const int k = index - analog;
    DIGIT_CHANNEL_CONFIG_INFO* record = m_pDigitChnCfg.get();
    // Read again for every binding: showDecoder leaves the buffer zeroed, and the fields not
    // changed below must go back with the values the device holds.
    if (logic->getDeviceConfig_V2(m_lDecoderId, k, kDigitChannelConfigType, record, kRecordSize, -1) < 0) {
        showMessage(tr("set channel failed"));
        return;
    }
    Pelko_DeviceInfo camera;
    initDeviceInfo(&camera);
    logic->getDeviceInfo(camId, &camera);
    if (camera.LoginHandle <= 0) {
        showMessage(tr("The device is not Online."));
        return;
    }
    // Channels count from 0, so a device with 4 analog channels offers 0 to 3; a higher number is
    // one of its digital channels and is refused.
    if (camChannel >= camera.AnalogChan) {
        showMessage(tr("Digital channel can not set."));
        return;
    }
    REMOTE_CHANNEL_CFG entry;
    // Fields not set below reach the decoder as zero.
    std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    entry.inUse = 1;
    copyField(entry.userName, camera.UserName);
    copyField(entry.password, camera.Password);
    copyField(entry.address, camera.Address);
    entry.protocol = 0;
    entry.port = camera.Port;
    entry.remoteChannel = camChannel;
    copyField(entry.configName, "Auto");
    entry.deviceType = camera.DeviceType == kIpcDevice ? 0 : 1;
    entry.stream = 1;

    DIGIT_CHANNEL_CFG& channel = record->channels[k];
    channel.enabled = 1;
    channel.selectedSource = 1;
    channel.timeSync = 1;
    // Drops all earlier connections of the channel; the new one goes into slot 0, the slot that
    // selectedSource 1 names.
    std::memset(static_cast<void*>(channel.sources), 0, sizeof channel.sources);
    channel.sources[0] = entry;
    // The result is kept and tested only after the clearing below, so the password is wiped on
    // failure as well.
    const int result =
        logic->setDeviceConfig_V2(m_lDecoderId, k, kDigitChannelConfigType, record, kRecordSize);
    // The record and the entry carried the camera's password: neither keeps it.
    std::memset(static_cast<void*>(record), 0, sizeof(DIGIT_CHANNEL_CONFIG_INFO));
    std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    std::memset(camera.Password, 0, sizeof camera.Password);
    if (result < 0) {
        showMessage(tr("set channel failed"));
        return;
    }
    // Shows the camera's name with the channel counted from 1, so channel 0 ends in ":1"; the next
    // showDecoder puts the address in place of the name.
    m_pVideoWnd->setWndText(
        hWnd, QString::fromLocal8Bit(camera.Name, qsizetype(qstrnlen(camera.Name, sizeof camera.Name))) +
                  QStringLiteral(":") + QStringLiteral("%1").arg(camChannel + 1));
}
