/*
 * Runs one live-view page: a block of 64 window numbers, shown by a display widget with a tool bar
 * and a device tree. Requests arrive as signals from these three, and the slots turn them into
 * calls on the shared CGlobalLogic, whose answers go to the display or back to the page. The
 * display counts its cells from 0, while the logic counts windows across the pages, so
 * m_firstWindow is added on the way. The state shared by the slots is m_currentWindow, the window
 * that the next open or PTZ command goes to.
 */
#include "gui/liveview/CRealPlayWidget.h"

#include "gui/liveview/CAddViewProjectDlg.h"
#include "gui/liveview/CSystemState.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalData.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/SettingsFile.h"
#include "gui/app/Skin.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

namespace {

// Each page has this many window numbers in a row: 0 to 63 for the first, 64 to 127 for the
// second. Windows that the current split does not show still belong to the page.
constexpr int kPageWindows = 64;
const int kSplitCounts[] = {1, 4, 6, 8, 9, 16, 25, 36, 64};

// "Monitor/AutoStream" of the logged-in user's own settings file; false when nobody is logged in.
bool autoStream()
{
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    if (CGlobalLogic::instance()->getLoginedUser(&user) != 1 || user.Name[0] == '\0')
        return false;
    // qstrnlen stops at the field's size, so a name that fills the field without a closing zero is
    // not read past its end.
    const QString name = QString::fromLocal8Bit(user.Name, int(qstrnlen(user.Name, sizeof user.Name)));
    // The setting is looked up on each call, not kept by the page, so a change counts from the
    // next channel opened.
    QSettings settings(settingsFile(userSettingsPath(name)), QSettings::IniFormat);
    return settings.value(QStringLiteral("Monitor/AutoStream"), false).toBool();
}

QWidget* activeWindowOr(QWidget* fallback)
{
    QWidget* active = QApplication::activeWindow();
    return active ? active : fallback->window();
}

} // namespace

CRealPlayWidget::CRealPlayWidget(QWidget* parent, int firstWindow)
    : CDropWidget(parent), m_firstWindow(firstWindow)
{
    qRegisterMetaType<Pelko_AIFaceInfo_CV_Face*>();

    auto* outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(3, 3, 5, 0);

    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    m_display = new CDisplayWidget(this, 0, firstWindow, 4);
    m_display->setStyleSheet(QStringLiteral("#CVideoWnd{background-color:rgb(92,101,118);}"));
    m_display->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_display->setWindowMode(4);
    left->addWidget(m_display);

    auto* bottom = new QGridLayout;
    bottom->addWidget(new CSystemState(this), 0, 0, 3, 3);
    m_toolBar = new CVToolBtnPanel(kSplitCounts, int(std::size(kSplitCounts)), this, false);
    m_toolBar->setObjectName(QStringLiteral("VToolBtnPanel"));
    m_toolBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // As high as its buttons and their boxes need (50 pixels where the skin's boxes allow), so no
    // button is cut at the bottom.
    m_toolBar->setMinimumHeight(0);
    bottom->addWidget(m_toolBar, 1, 4, 1, 8);
    left->addLayout(bottom);
    outer->addLayout(left);

    auto* right = new QHBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(QStringLiteral("ToggleButton"));
    m_toggle->setCheckable(true);
    m_toggle->setToolTip(tr("Toggle"));
    m_toggle->setFixedWidth(9);
    m_toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    QIcon toggleIcon;
    toggleIcon.addFile(skinPath() + QStringLiteral("/icons/PanelLeftArrow.png"), QSize(), QIcon::Normal,
                       QIcon::On);
    toggleIcon.addFile(skinPath() + QStringLiteral("/icons/PanelRightArrow.png"), QSize(), QIcon::Normal,
                       QIcon::Off);
    m_toggle->setIcon(toggleIcon);
    m_toggle->setIconSize(QSize(9, 192));
    right->addWidget(m_toggle);
    m_tree = new CDeviceTreeWidget(this, 0);
    m_tree->setFixedWidth(200);
    m_tree->setMinimumHeight(200);
    m_tree->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    right->addWidget(m_tree);
    outer->addLayout(right);

    connect(m_toggle, &QToolButton::clicked, this, &CRealPlayWidget::onToggleDeviceTree);
    // The tool bar, saved views and tours all raise emitChangeWindowMode, so the display changes
    // its layout through one route.
    connect(m_toolBar, &CVToolBtnPanel::changeWindowMode, this, &CRealPlayWidget::emitChangeWindowMode);
    connect(this, &CRealPlayWidget::emitUpdateTourStatus, m_toolBar, &CVToolBtnPanel::updateTourStatus);
    connect(this, &CRealPlayWidget::emitUpdateRecordStatus, m_toolBar, &CVToolBtnPanel::updateRecordStatus);
    connect(m_display, &CDisplayWidget::activeWnd, this, &CRealPlayWidget::onActiveWnd);
    connect(m_display, &CDisplayWidget::capture, this, &CRealPlayWidget::onCapture);
    connect(m_display, &CDisplayWidget::startRecord, this, &CRealPlayWidget::onStartRecord);
    connect(m_display, &CDisplayWidget::stopRecord, this, &CRealPlayWidget::onStopRecord);
    connect(m_display, &CDisplayWidget::openSound, this, &CRealPlayWidget::onOpenSound);
    connect(m_display, &CDisplayWidget::closeSound, this, &CRealPlayWidget::onCloseSound);
    connect(m_display, &CDisplayWidget::stopVideo, this, &CRealPlayWidget::onStopVideo);
    connect(m_display, &CDisplayWidget::ptzControl, this, &CRealPlayWidget::onPTZControl);
    connect(m_display, &CDisplayWidget::cruiseControl, this, &CRealPlayWidget::onCruiseControl);
    connect(m_toolBar, &CVToolBtnPanel::triggerFunction, this, &CRealPlayWidget::onTriggerFunction);
    connect(m_tree, &CDeviceTreeWidget::realPlay, this, &CRealPlayWidget::onRealPlay);
    connect(m_tree, &CDeviceTreeWidget::stopRealPlay, this, &CRealPlayWidget::onStopRealPlay);
    connect(m_tree, &CDeviceTreeWidget::playDevice, this, &CRealPlayWidget::onPlayDevice);
    connect(m_tree, &CDeviceTreeWidget::stopDevice, this, &CRealPlayWidget::onStopDevice);
    connect(m_tree, &CDeviceTreeWidget::rebootDevice, this, &CRealPlayWidget::onRebootDevice);
    connect(m_tree, &CDeviceTreeWidget::synDeviceTime, this, &CRealPlayWidget::onSynDeviceTime);
    connect(m_tree, &CDeviceTreeWidget::syncDeviceTimeByGroup, this,
            &CRealPlayWidget::onSyncDeviceTimeByGroup);
    connect(m_tree, &CDeviceTreeWidget::talk, this, &CRealPlayWidget::onTalk);
    connect(m_tree, &CDeviceTreeWidget::removeGroup, this, &CRealPlayWidget::onRemoveGroup);
    connect(this, &CRealPlayWidget::emitChangeWindowMode, m_display, &CDisplayWidget::changeWindowMode);
    connect(this, &CRealPlayWidget::emitMaximizeWindow, m_display, &CDisplayWidget::onShowFullScreen);
    CGlobalLogic* logic = CGlobalLogic::instance();
    m_logic = logic;
    connect(logic, &CGlobalLogic::showVideoRsp, m_display, &CDisplayWidget::onOpenVideo);
    connect(logic, &CGlobalLogic::closeVideoRsp, m_display, &CDisplayWidget::onCloseVideo);
    connect(logic, &CGlobalLogic::deviceRemoved, m_display, &CDisplayWidget::onDeviceRemoved);
    connect(logic, &CGlobalLogic::resolutionChanged, m_display, &CDisplayWidget::changeRealResolution);
    connect(logic, &CGlobalLogic::updateRecordStatus, this, &CRealPlayWidget::onUpdateRecordStatus);
    connect(m_tree, &CDeviceTreeWidget::doubleClickedView, this, &CRealPlayWidget::onPlayView);
    connect(this, &CRealPlayWidget::emitSelectDeviceChannel, m_tree,
            &CDeviceTreeWidget::onSelectDeviceChannel);
    connect(m_display, &CDisplayWidget::gotoFunctionWidget, this, &CRealPlayWidget::emitGotoFunctionWidget);
    connect(this, &CRealPlayWidget::UpdateTalkStatus, logic, &CGlobalLogic::onUpdateTalkStatus);
    // Queued, so that it runs after onTalk has finished. Called directly from inside startTalk, it
    // would still find the previous talk's number and return, and onTalk would then mark the
    // failed talk as going on.
    connect(logic, &CGlobalLogic::talkFailed, this, &CRealPlayWidget::onTalkFailed, Qt::QueuedConnection);
    connect(m_display, &CDisplayWidget::changeFishMode, this, &CRealPlayWidget::onChangeFishMode);
    connect(logic, &CGlobalLogic::showFishEyeEnable, this, &CRealPlayWidget::onShowFishEyeEnable);
    connect(m_display, &CDisplayWidget::changeStream, this, &CRealPlayWidget::onRealPlay);
}

CRealPlayWidget::~CRealPlayWidget()
{
    // The facade must not keep a page that is gone as the touring one.
    QObject* self = this;
    // Writes null only if this page is still the registered one; a tour on another page is left
    // alone. On a mismatch the call overwrites its first argument, hence the local copy.
    if (m_logic)
        m_logic->m_tourPage.compare_exchange_strong(self, nullptr);
}

int CRealPlayWidget::getWindowMode() const
{
    return m_display->getWindowMode();
}

void CRealPlayWidget::setWindowMode(int count)
{
    m_display->setWindowMode(count);
}

// Makes the window current if it belongs to this page, and otherwise falls back to the page's
// first window, not to the nearest one. With m_firstWindow 64, window 70 stays 70, while 3 and 130
// both become 64.
void CRealPlayWidget::clampWindow(int window)
{
    m_currentWindow =
        window >= m_firstWindow && window < m_firstWindow + kPageWindows ? window : m_firstWindow;
}

// Tells the user about a refusal itself, so callers simply return on false.
bool CRealPlayWidget::mayConfigure() const
{
    if (CGlobalLogic::instance()->getUserPower(Pelko_UserRight_DeviceConfig) > 0)
        return true;
    showMessage(tr("No Power!"));
    return false;
}

// ---- show and hide ---------------------------------------------------------------------------

void CRealPlayWidget::showEvent(QShowEvent* event)
{
    CDropWidget::showEvent(event);
    if (m_currentWindow < m_firstWindow || m_currentWindow >= m_firstWindow + kPageWindows)
        m_currentWindow = m_firstWindow;
    // Set to 1 for the page's whole range when it is shown and back to 0 in hideEvent. Hiding the
    // page does not stop its previews.
    CGlobalLogic::instance()->setPlayRenderStatus(m_firstWindow, m_firstWindow + kPageWindows, 1);
}

void CRealPlayWidget::hideEvent(QHideEvent* event)
{
    CDropWidget::hideEvent(event);
    CGlobalLogic::instance()->setPlayRenderStatus(m_firstWindow, m_firstWindow + kPageWindows, 0);
}

void CRealPlayWidget::onToggleDeviceTree()
{
    // isHidden() asks whether the tree itself was hidden; isVisible() would also be false whenever
    // the page is not on the screen.
    if (m_tree)
        m_tree->setVisible(m_tree->isHidden());
}

void CRealPlayWidget::onMaximizeWindow()
{
    emit emitMaximizeWindow(true);
}

void CRealPlayWidget::onNormalWindow()
{
    emit emitMaximizeWindow(false);
}

// ---- opening and closing channels ------------------------------------------------------------

int CRealPlayWidget::chooseStream(int stream, int source) const
{
    // Source 1 keeps the stream that was asked for. Testing it first also spares the look into the
    // settings file.
    if (source == 1 || !autoStream())
        return stream;
    // Few large cells get stream 0, many small ones stream 1: a 4-window layout gives 0, a
    // 16-window layout 1. With 6 windows on the page that starts at 64, window 64 gets 0 and
    // window 66 gets 1.
    const int count = m_display->getWindowMode();
    if (count <= 4)
        return 0;
    if (count >= 9)
        return 1;
    // The 6- and 8-window layouts: only their large first cell gets the main stream.
    return m_currentWindow == m_firstWindow ? 0 : 1;
}

void CRealPlayWidget::onRealPlay(long device, int channel, int stream, int source)
{
    // Chosen before anything else, because the choice depends on the current window, which moves
    // on at the end.
    stream = chooseStream(stream, source);
    CGlobalLogic* logic = CGlobalLogic::instance();
    // The channel may already be playing in some window, so it is stopped before it is opened in
    // the current one. If the open fails, the earlier picture is gone and the current window stays
    // where it was.
    logic->stopPreview(device, channel);
    const int r = logic->startPreview(device, channel, m_currentWindow, stream);
    // Consecutive opens fill consecutive cells; the activation comes back through onActiveWnd.
    // The tree is not moved to the channel of the cell that becomes active (after the last cell it
    // is the first one's): it keeps its scroll and the row under the user's pointer.
    if (source != 1 && r > 0) {
        m_movingOnAfterOpen = true;
        // The display's activeWnd signal is connected directly, so onActiveWnd runs inside this
        // call and sees the flag. It still moves m_currentWindow but leaves the tree's selection
        // alone.
        m_display->activeNext(false);
        m_movingOnAfterOpen = false;
    }
}

void CRealPlayWidget::onStopRealPlay(long device, int channel)
{
    CGlobalLogic::instance()->stopPreview(device, channel);
}

// Takes a window number, unlike onCapture and the record slots, which take a cell index;
// m_firstWindow is therefore not added.
void CRealPlayWidget::onStopVideo(int window)
{
    clampWindow(window);
    CGlobalLogic::instance()->stopPreviewByWnd(m_currentWindow);
}

void CRealPlayWidget::onPlayDevice(long device, int stream)
{
    const int count = m_display->getWindowMode();
    CGlobalLogic* logic = CGlobalLogic::instance();
    // What the device already plays is stopped first. playDevice then gets the current window, the
    // page's first window and the split count; the stream goes through as asked, without
    // chooseStream.
    logic->stopDevice(device);
    logic->playDevice(device, m_currentWindow, m_firstWindow, stream, count);
}

void CRealPlayWidget::onStopDevice(long device)
{
    CGlobalLogic::instance()->stopDevice(device);
}

void CRealPlayWidget::onActiveWnd(int index)
{
    clampWindow(m_firstWindow + index);
    // The tag packs the device number into the low 24 bits and the channel into the 8 bits above.
    // 0x02000005 gives device 5, channel 2; a tag of 0 or less selects nothing in the tree.
    const int tag = m_display->getWindowTag(index);
    if (tag > 0 && !m_movingOnAfterOpen)
        emit emitSelectDeviceChannel(tag & 0xFFFFFF, (tag >> 24) & 0xFF);
}

// ---- cell operations that reach the page -----------------------------------------------------

void CRealPlayWidget::onCapture(int index)
{
    // A negative index names no cell. Without this return, clampWindow would fall back to the
    // page's first window and that one would be captured. The record and sound slots below keep
    // the same rule, and they too make the cell's window the current one.
    if (index < 0)
        return;
    clampWindow(m_firstWindow + index);
    CGlobalLogic::instance()->captureByWnd(m_currentWindow, 0, QString());
}

void CRealPlayWidget::onStartRecord(int index)
{
    if (index < 0)
        return;
    clampWindow(m_firstWindow + index);
    CGlobalLogic::instance()->startRecord(m_currentWindow);
}

void CRealPlayWidget::onStopRecord(int index)
{
    if (index < 0)
        return;
    clampWindow(m_firstWindow + index);
    CGlobalLogic::instance()->stopRecord(m_currentWindow);
}

void CRealPlayWidget::onOpenSound(int index)
{
    if (index < 0)
        return;
    clampWindow(m_firstWindow + index);
    CGlobalLogic::instance()->openSound(m_currentWindow);
}

void CRealPlayWidget::onCloseSound(int index)
{
    if (index < 0)
        return;
    clampWindow(m_firstWindow + index);
    CGlobalLogic::instance()->closeSound(m_currentWindow);
}

void CRealPlayWidget::onUpdateRecordStatus(long, int, int window, bool recording)
{
    // Windows of other pages find no cell.
    m_display->setRecordState(window - m_firstWindow, recording);
}

void CRealPlayWidget::onChangeFishMode(int window, int mode)
{
    CGlobalLogic::instance()->setFishEyeMode(window, mode);
}

void CRealPlayWidget::onShowFishEyeEnable(int, long, int) {}

// ---- PTZ -------------------------------------------------------------------------------------

void CRealPlayWidget::onPTZControl(int code, int value)
{
    // Panel codes and sent commands are two separate sets of numbers that overlap: panel code 19,
    // add a cruise point, becomes command 26, while command 19 comes from panel code 14. The -1 is
    // not sent, because each branch either sets a command or returns.
    int command = -1;
    int argument = value;
    switch (code) {
    case 14:
        command = 19;
        break;
    case 15:
        command = 17;
        break;
    case 16:
        command = 18;
        break;
    case 17:
        command = 28;
        break;
    case 18:
        command = 29;
        break;
    case 19:
        command = 26;
        break;
    case 20:
        command = 27;
        break;
    case 21:
        command = 30;
        break;
    case 23:
        // The value picks between two commands and is still sent along as the argument.
        command = value != 0 ? 24 : 25;
        break;
    case 24:
        // Only the speed changes; it goes with the next command.
        m_ptzSpeed = value;
        return;
    default:
        // Code 22 and codes above 24 end here without a command; 0 to 13 keep their number.
        if (code < 0 || code > 13)
            return;
        // Movement, zoom, focus and iris: 0 starts (button pressed), 1 stops (released).
        command = code;
        // Buttons report 1 on press and 0 on release, the reverse of what is sent: pressing the
        // button with code 9 sends argument 0, letting it go sends 1.
        argument = value == 0 ? 1 : 0;
        break;
    }
    CGlobalLogic::instance()->sendPTZCommand(m_currentWindow, command, m_ptzSpeed, argument);
}

void CRealPlayWidget::onCruiseControl(int code, int cruise, int preset, int stay)
{
    // Packs three numbers into one argument: cruise in bits 0 to 7, preset in bits 8 to 15 and the
    // stay time above them. Cruise 1, preset 3 and stay 5 give 0x050301, which is 328449. Cruise
    // and preset have to stay below 256, or they would run into the next field.
    onPTZControl(code, stay << 16 | preset << 8 | cruise);
}

// ---- tool bar: full screen, save view, tour --------------------------------------------------

void CRealPlayWidget::releaseTour()
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    // exchange() takes the page and clears the entry in one atomic step. The page found may be
    // another one than this, since a tour can be stopped or replaced from a different page, so the
    // connection is cut on the page found.
    QObject* page = logic->m_tourPage.exchange(nullptr);
    if (auto* touring = qobject_cast<CRealPlayWidget*>(page))
        disconnect(logic, &CGlobalLogic::tourChangeWindowMode, touring,
                   &CRealPlayWidget::emitChangeWindowMode);
}

void CRealPlayWidget::onTriggerFunction(int function)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    switch (function) {
    case 0:
        emit emitMaximizeWindow(true);
        break;
    case 1: {
        // The dialog lives on the stack and exec() waits for it, so onViewSaved runs before it is
        // destroyed.
        CAddViewProjectDlg dialog(window());
        connect(&dialog, &CAddViewProjectDlg::viewSaved, this, &CRealPlayWidget::onViewSaved);
        dialog.exec();
        break;
    }
    case 2:
        // The touring state belongs to the shared logic, so this button also stops a tour that
        // another page started. emitUpdateTourStatus carries whether a tour is running: a result
        // above 0 from stopTour gives false, one from startTour gives true.
        if (logic->isTouring()) {
            const int r = logic->stopTour();
            releaseTour();
            emit emitUpdateTourStatus(r <= 0);
        } else if (logic->getTourProjectsCount() != 0) {
            // The tour plays in this page's windows; each step sets this page's split count.
            const int r = logic->startTour(m_firstWindow);
            // The previous page is let go before this one is connected. Otherwise both would
            // follow the tour, and a page that starts a tour again would be connected twice and
            // change its layout twice per step.
            releaseTour();
            logic->m_tourPage.store(this);
            connect(logic, &CGlobalLogic::tourChangeWindowMode, this, &CRealPlayWidget::emitChangeWindowMode);
            emit emitUpdateTourStatus(r > 0);
        } else {
            showMessage(tr("No tour projects"));
            emit emitUpdateTourStatus(false);
        }
        break;
    default:
        break;
    }
}

// ---- saved views -----------------------------------------------------------------------------

void CRealPlayWidget::onViewSaved(const QString& name)
{
    const int r =
        CGlobalLogic::instance()->createViewProject(name, m_firstWindow, m_display->getWindowMode());
    if (r > 0)
        showMessage(tr("View is added success"));
    else if (r == -23)
        showMessage(tr("Edd view error,no video"));
    else if (r == -33)
        showMessage(tr("Edd view error,name is exist"));
}

void CRealPlayWidget::onPlayView(int id)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    Pelko_ViewProjectInfo view;
    std::memset(&view, 0, sizeof view);
    // A view that cannot be read ends here, before anything has been stopped, so the current
    // pictures go on.
    if (logic->getViewProject(id, &view) < 1) {
        showMessage(tr("Read view info error"));
        return;
    }
    // All 64 windows are stopped, also those the present split does not show, so no earlier
    // picture remains among those of the view.
    for (int i = 0; i < kPageWindows; ++i)
        logic->stopPreviewByWnd(m_firstWindow + i);
    emit emitChangeWindowMode(view.WindowMode);
    // Entry i always lands in window first + i of the page that plays the view.
    for (int i = 0; i < kPageWindows; ++i) {
        const Pelko_ProjectWndInfo& entry = view.WndInfo[i];
        if (!entry.isValid)
            continue;
        // The loop above emptied only this page; the channel may still be open on another one. The
        // saved stream is then used as it is, without chooseStream.
        logic->stopPreview(entry.DeviceID, entry.Channel);
        logic->startPreview(entry.DeviceID, entry.Channel, m_firstWindow + i, entry.Stream);
    }
}

// ---- device commands from the tree -----------------------------------------------------------

void CRealPlayWidget::onRebootDevice(long device)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    // The record is needed for the name in the question; if it cannot be read, the request ends
    // here without a message.
    if (logic->getDeviceInfo(device, &info) <= 0)
        return;
    if (!mayConfigure())
        return;
    const QString name = QString::fromLocal8Bit(info.Name, int(qstrnlen(info.Name, sizeof info.Name)));
    const QString text =
        CMessageBox::richText(tr("Are you sure to restart device:") + QStringLiteral("%1 ?"), {name});
    if (CMessageBox::question(activeWindowOr(this), tr("Prompt"), text, tr("Yes"), tr("No")) != 0)
        return;
    // The question may have waited long: the right is asked again right before acting.
    if (!mayConfigure())
        return;
    const int r = logic->rebootDevice(device);
    if (r < 0)
        showMessage(CGlobalLogic::errorString(r));
}

void CRealPlayWidget::onSynDeviceTime(long device)
{
    if (!mayConfigure())
        return;
    const int r = CGlobalLogic::instance()->sycDeviceTime(device);
    if (r < 0)
        showMessage(CGlobalLogic::errorString(r));
}

void CRealPlayWidget::onSyncDeviceTimeByGroup(long)
{
    if (!mayConfigure())
        return;
    // Every device: the group plays no part.
    CGlobalLogic* logic = CGlobalLogic::instance();
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    // One record is passed from getFirstDevice to getNextDevice, so the loop body only reads it.
    // With no devices the body does not run.
    for (int r = logic->getFirstDevice(&info); r > 0; r = logic->getNextDevice(&info))
        logic->sycDeviceTime(info.ID);
}

void CRealPlayWidget::onTalk(long device)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    CGlobalData* data = CGlobalData::instance();
    const long talking = data->getTalkDeviceID();
    // One talk is kept at a time. With device 5 talking, a request for 7 stops 5 and starts 7,
    // while a second request for 5 stops it and leaves -1, meaning none.
    if (sDeviceState* state = data->findDeviceState(talking)) {
        logic->stopTalk(talking);
        state->talking = false;
        // A second request on the same device ends the talk.
        if (device == talking) {
            data->setTalkDeviceID(-1);
            return;
        }
    }
    if (sDeviceState* state = data->findDeviceState(device)) {
        logic->startTalk(device);
        // Marked as talking without waiting for the outcome; onTalkFailed takes the mark back if
        // the talk fails later.
        state->talking = true;
        data->setTalkDeviceID(device);
    }
}

void CRealPlayWidget::onTalkFailed(long device)
{
    // Only the talk still shown as going on is taken back; a later request may have replaced it.
    CGlobalData* data = CGlobalData::instance();
    if (data->getTalkDeviceID() != device)
        return;
    if (sDeviceState* state = data->findDeviceState(device))
        state->talking = false;
    data->setTalkDeviceID(-1);
}

void CRealPlayWidget::onRemoveGroup(long group)
{
    CGlobalLogic::instance()->removeGroup(group);
}

// ---- page factory ----------------------------------------------------------------------------

QWidget* CRealPlayWidget::createPage(int id)
{
    if (id < FuncWidget_Monitor1 || id > FuncWidget_Monitor4)
        return nullptr;
    // The page ids have to follow each other without gaps, because the distance from the first
    // one, times 64, gives the first window: an id two above it starts at 128. The page is created
    // without a parent, so the caller has to take ownership.
    return new CRealPlayWidget(nullptr, (id - FuncWidget_Monitor1) * kPageWindows);
}

void CRealPlayWidget::registerPages()
{
    // The same creator is registered under each id; createPage tells the pages apart by the id it
    // is given.
    for (int id = FuncWidget_Monitor1; id <= FuncWidget_Monitor4; ++id)
        CFuncWidgetManager::setPageCreator(id, &CRealPlayWidget::createPage);
}
