#include "gui/liveview/CDisplayWidget.h"

#include "gui/app/AppLog.h"
#include "gui/app/GlobalLogic.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/liveview/QSubWidget.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstring>

namespace {
constexpr int kFrameSpace = 8192;
constexpr int kNeutralColour = 64;
constexpr int kPlaybackWindows = 64;
// Windows bound in one later turn of the event loop: each makes its render window.
constexpr int kWindowsPerTurn = 4;
} // namespace

CDisplayWidget::CDisplayWidget(QWidget* parent, int gridMode, int firstWindow, int windowCount)
    : QWidget(parent), m_firstWindow(firstWindow), m_gridMode(gridMode)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_grid = new CVideoWnd(this);
    layout->addWidget(m_grid);

    m_grid->init(gridMode, 64, 6);
    m_grid->installEventFilter(this);
    m_grid->SetShowWndNum(windowCount);
    m_createdCount = 0;
    bindWindows(windowCount, true);
    // A playback grid binds all its windows: a playback may go to any of them (the next window, a
    // time-line row) before the operator shows that many. The page opens with the windows it shows;
    // the others follow a few a turn, and whatever needs one sooner binds it then (bindUpTo).
    m_bindTarget = gridMode == 2 ? kPlaybackWindows : windowCount;
    m_binding = new QTimer(this);
    m_binding->setSingleShot(true);
    m_binding->setInterval(0);
    connect(m_binding, &QTimer::timeout, this, &CDisplayWidget::bindMore);
    if (m_createdCount < m_bindTarget)
        m_binding->start();
    m_grid->SetActiveWnd(0);
    m_grid->setKeepProportion(true);
    m_grid->setColorValues(kNeutralColour, kNeutralColour, kNeutralColour, kNeutralColour);

    connect(this, &CDisplayWidget::changeWindowMode, this, &CDisplayWidget::setWindowMode);
    connect(m_grid, &CVideoWnd::activeWnd, this, &CDisplayWidget::activeWnd);
    connect(m_grid, &CVideoWnd::activeWnd, this, &CDisplayWidget::onActiveWnd);
    connect(m_grid, &CVideoWnd::activeWndPressedAgain, this, &CDisplayWidget::activeWndPressedAgain);
    connect(m_grid, &CVideoWnd::wndBtnClicked, this, &CDisplayWidget::onVideoOpration);
    connect(m_grid, &CVideoWnd::ptzContral, this, &CDisplayWidget::ptzControl);
    connect(m_grid, &CVideoWnd::cruiseControl, this, &CDisplayWidget::cruiseControl);
    connect(this, &CDisplayWidget::changeRealResolution, m_grid, &CVideoWnd::onRealResolutionChanged);
    connect(m_grid, &CVideoWnd::colorChanged, this, &CDisplayWidget::onColorChanged);
    connect(m_grid, &CVideoWnd::soundWndChanged, this, &CDisplayWidget::onSoundWndChanged);
    connect(m_grid, &CVideoWnd::sig_OnRightMouseClick, this, &CDisplayWidget::onMouseRightClicked);
    connect(m_grid, &CVideoWnd::sig_RectanglePoint, this, &CDisplayWidget::slot_RectanglePoint);
    connect(m_grid, &CVideoWnd::sig_SelectRegion, this, &CDisplayWidget::slot_SelectRegion);
    connect(m_grid, &CVideoWnd::sig_onPtzClicked, this, &CDisplayWidget::slot_PtzClicked);
    connect(m_grid, &CVideoWnd::sig_onSetRender, this, &CDisplayWidget::onSetRender);
    connect(m_grid, &CVideoWnd::sig_ChangeFishMode, this, &CDisplayWidget::OnChangeFishMode);
    connect(this, &CDisplayWidget::showPtzWidget, m_grid, &CVideoWnd::showPtzWidget);
    connect(m_grid, &CVideoWnd::sig_DoubleClickChangedStreamType, this,
            &CDisplayWidget::onDoubleClickChangedStreamType);
}

void CDisplayWidget::bindWindows(int count, bool readRecording)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    for (int cell = std::max(m_createdCount, 0); cell < count; ++cell) {
        const int window = m_firstWindow + cell;
        void* handle = m_grid->wndAt(cell);
        if (!handle)
            return;
        logic->createPlayWindow(window, reinterpret_cast<PELKO_HWND>(handle), m_gridMode == 2 ? 1 : 0);
        long device = 0;
        int channel = 0;
        // The library may still play in this window: the page was rebuilt while it kept playing.
        if (logic->getWndChannelInfo(window, &device, &channel) > 0) {
            m_grid->setWndPlaying(handle, 1);
            m_grid->onWndVideoClosed(handle);
            m_grid->setWndChannel(handle, int(device | long(channel) << 24));
            if (readRecording)
                m_grid->setBtnCheck(handle, Btn_Record, logic->isRecording(window));
        }
        m_createdCount = cell + 1;
    }
}

void CDisplayWidget::bindUpTo(int count)
{
    count = std::min(count, m_bindTarget);
    if (count <= m_createdCount)
        return;
    m_grid->reserveWnds(count);
    bindWindows(count, true);
    if (m_createdCount >= m_bindTarget)
        m_binding->stop();
}

void CDisplayWidget::bindMore()
{
    bindUpTo(m_createdCount + kWindowsPerTurn);
    if (m_createdCount < m_bindTarget)
        m_binding->start();
}

void CDisplayWidget::activeNext(bool send)
{
    m_grid->ActiveNext(send);
}

bool CDisplayWidget::isActivePlaying() const
{
    return m_grid->isActivePlaying();
}

bool CDisplayWidget::isChannelShown(long device, int channel) const
{
    return m_grid->isChannelShown(device, channel);
}

int CDisplayWidget::shownChannelIndex(long device, int channel) const
{
    return m_grid->shownChannelIndex(device, channel);
}

int CDisplayWidget::getWindowTag(int index) const
{
    void* handle = m_grid->wndAt(index);
    return handle ? m_grid->wndChannel(handle) : 0;
}

void CDisplayWidget::setRecordState(int index, bool recording)
{
    if (void* handle = m_grid->wndAt(index))
        m_grid->setBtnCheck(handle, Btn_Record, recording ? 1 : 0);
}

void CDisplayWidget::setFishEyeEnable(int window, bool enable, int lensType)
{
    if (void* handle = m_grid->wndAt(window - m_firstWindow))
        m_grid->setWndFishEye(handle, enable, lensType);
}

// ---- split count -----------------------------------------------------------------------------

void CDisplayWidget::setWindowMode(int count)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    logic->setPlayRenderStatus(m_firstWindow, m_firstWindow + count, 1);
    logic->setPlayRenderStatus(m_firstWindow + count, m_firstWindow + 64, 0);
    m_grid->SetShowWndNum(count);
    // Windows once bound stay bound when the count shrinks; they only stop rendering.
    if (count > m_createdCount)
        bindWindows(count, false);
    m_bindTarget = std::max(m_bindTarget, m_createdCount);
}

int CDisplayWidget::getWindowMode() const
{
    return m_grid->pageWndCount(0);
}

// ---- open and close answers ------------------------------------------------------------------

void CDisplayWidget::onOpenVideo(int window, long tag)
{
    bindUpTo(window - m_firstWindow + 1);
    // Windows of other pages find no cell here.
    void* handle = m_grid->wndAt(window - m_firstWindow);
    if (!handle)
        return;
    m_grid->setWndPlaying(handle, 1);
    m_grid->onWndVideoClosed(handle);
    m_grid->setWndChannel(handle, int(tag));
}

void CDisplayWidget::onCloseVideo(int window)
{
    bindUpTo(window - m_firstWindow + 1);
    void* handle = m_grid->wndAt(window - m_firstWindow);
    if (!handle)
        return;
    m_grid->setWndPlaying(handle, 0);
    m_grid->updateWnd(handle);
    m_grid->setWndTitle(handle, QString());
    m_grid->onWndVideoClosed(handle);
    m_grid->setWndChannel(handle, 0);
    m_grid->setColorValues(kNeutralColour, kNeutralColour, kNeutralColour, kNeutralColour);
    m_grid->setWndSound(handle, false);
}

void CDisplayWidget::onDeviceRemoved(const Pelko_DeviceInfo& device)
{
    if (device.ID <= 0)
        return;
    const QMap<void*, CVideoWidget*> cells = m_grid->wndMap();
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        const int tag = m_grid->wndChannel(it.key());
        if (tag <= 0 || (tag & 0xFFFFFF) != (device.ID & 0xFFFFFF))
            continue;
        const int window = m_firstWindow + m_grid->indexOfWnd(it.key());
        CGlobalLogic::instance()->stopPreviewByWnd(window);
        // Empty at once, not only when the library's answer comes: nothing of the device is left
        // in the cell (its tool strip, its last picture) to act on.
        onCloseVideo(window);
    }
}

// ---- cell buttons, colour and sound ----------------------------------------------------------

void CDisplayWidget::onVideoOpration(void* wnd, Btn_Type_EX button)
{
    const int index = m_grid->indexOfWnd(wnd);
    if (index < 0)
        return;
    const int window = m_firstWindow + index;
    CGlobalLogic* logic = CGlobalLogic::instance();
    switch (button) {
    case Btn_Stop:
        emit stopVideo(window);
        break;
    case Btn_Record: {
        Pelko_RecordSettings settings;
        std::memset(&settings, 0, sizeof settings);
        settings.LeaveSpace = 5000;
        logic->getRecordSettings(&settings);
        if (settings.DiskCount <= 0) {
            QWidget* over = QApplication::activeWindow() ? QApplication::activeWindow() : QWidget::window();
            if (CMessageBox::question(over, tr("Prompt"), tr("No disk has been set yet, go to set?"),
                                      tr("Yes"), tr("No")) == 0)
                emit gotoFunctionWidget(8);
            m_grid->setBtnCheck(wnd, Btn_Record, 0);
        }
        logic->toggleRecord(window);
        // The click only asks: the button shows what the library records, and its answers
        // (updateRecordStatus) move it on.
        m_grid->setBtnCheck(wnd, Btn_Record, logic->isRecording(window));
        break;
    }
    case Btn_Capture:
        // No path: the library names the file.
        logic->captureByWnd(window, 0, QString());
        break;
    case Btn_Audio:
        logic->toggleSound(window);
        break;
    default:
        break;
    }
}

void CDisplayWidget::onColorChanged(int brightness, int contrast, int saturation, int hue)
{
    const int index = m_grid->activeIndex();
    if (index < 0)
        return;
    const int values[4] = {brightness, contrast, saturation, hue};
    CGlobalLogic::instance()->setColorInfo(m_firstWindow + index, values);
}

void CDisplayWidget::onActiveWnd(int index)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    bindUpTo(index + 1);
    const int window = m_firstWindow + index;
    // A failed read shows the neutral values.
    int values[4] = {kNeutralColour, kNeutralColour, kNeutralColour, kNeutralColour};
    logic->getColorInfo(window, values);
    m_grid->setColorValues(values[0], values[1], values[2], values[3]);
    m_grid->setBtnCheck(m_grid->wndAt(index), Btn_Record, logic->isRecording(window));
    m_grid->SetActiveWnd(index);
}

void CDisplayWidget::onSoundWndChanged(void* oldWnd, void* newWnd)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (m_grid->wndSound(oldWnd))
        logic->closeSound(m_firstWindow + m_grid->indexOfWnd(oldWnd));
    if (m_grid->wndSound(newWnd))
        logic->openSound(m_firstWindow + m_grid->indexOfWnd(newWnd));
}

// ---- context menu ----------------------------------------------------------------------------

QMenu* CDisplayWidget::buildContextMenu(void* wnd)
{
    auto* menu = new QMenu(this);
    if (m_gridMode == 0)
        menu->addAction(tr("Close All Video"))->setData(1);
    CVideoWidget* cell = m_grid->widgetByWnd(wnd);
    if (cell && cell->isPlaying()) {
        QAction* zoom = menu->addAction(tr("Digital Zoom"));
        zoom->setData(2);
        zoom->setCheckable(true);
        zoom->setChecked(cell->isRegionMode());
        if (m_firstWindow == 256) {
            QAction* audio = menu->addAction(tr("Audio"));
            audio->setData(3);
            audio->setCheckable(true);
            audio->setChecked(m_grid->wndSound(wnd));
        }
    }
    connect(menu, &QMenu::triggered, this, &CDisplayWidget::onMenuTriggered);
    return menu;
}

void CDisplayWidget::onMouseRightClicked(void* wnd)
{
    QMenu* menu = buildContextMenu(wnd);
    menu->exec(QCursor::pos());
    menu->deleteLater();
}

void CDisplayWidget::onMenuTriggered(QAction* action)
{
    if (!action)
        return;
    CGlobalLogic* logic = CGlobalLogic::instance();
    void* active = m_grid->activeHandle();
    const int window = m_firstWindow + m_grid->activeIndex();
    switch (action->data().toInt()) {
    case 1: {
        const QMap<void*, CVideoWidget*> cells = m_grid->wndMap();
        for (auto it = cells.constBegin(); it != cells.constEnd(); ++it)
            logic->stopPreviewByWnd(m_firstWindow + m_grid->indexOfWnd(it.key()));
        break;
    }
    case 2:
        if (!active)
            return;
        m_grid->setWndMode(active, action->isChecked() ? 2 : 0);
        if (!action->isChecked()) {
            logic->displayRegion(window, 0, 0, 0, 0, 0, 0, 0);
            if (CVideoWidget* cell = m_grid->widgetByWnd(active))
                cell->surface()->setZoomRect(0, 0, -1, -1);
        }
        break;
    case 3:
        if (!active)
            return;
        m_grid->setWndSound(active, action->isChecked());
        if (action->isChecked())
            logic->openSound(window);
        else
            logic->closeSound(window);
        break;
    default:
        break;
    }
}

// ---- digital zoom ----------------------------------------------------------------------------

void CDisplayWidget::slot_RectanglePoint(void* wnd, QPoint p1, QPoint p2)
{
    p1.ry() -= stripHeight();
    p2.ry() -= stripHeight();
    showOutline(wnd, p1, p2);
}

void CDisplayWidget::showOutline(void* wnd, QPoint p1, QPoint p2)
{
    CVideoWidget* cell = m_grid->widgetByWnd(wnd);
    QWidget* frame = cell ? cell->renderFrame() : nullptr;
    // The surface ends a drag with an empty rectangle: the outline goes.
    const bool empty = p1 == p2;
    if (!frame || empty) {
        for (QWidget* side : m_outline)
            if (side)
                side->hide();
        return;
    }
    if (!m_outline[0] || m_outline[0]->parentWidget() != frame) {
        for (QWidget*& side : m_outline) {
            delete side;
            side = new QWidget(frame);
            side->setAttribute(Qt::WA_NativeWindow);
            side->setAutoFillBackground(true);
            QPalette palette = side->palette();
            palette.setColor(QPalette::Window, Qt::red);
            side->setPalette(palette);
            // The program's style sheet gives every widget its window colour, which wins over a
            // palette; a sheet of the side's own wins over that.
            side->setStyleSheet(QStringLiteral("background-color: red;"));
        }
    }
    const int left = std::min(p1.x(), p2.x()), right = std::max(p1.x(), p2.x());
    const int top = std::min(p1.y(), p2.y()), bottom = std::max(p1.y(), p2.y());
    m_outline[0]->setGeometry(left, top, right - left + 1, 1);
    m_outline[1]->setGeometry(left, bottom, right - left + 1, 1);
    m_outline[2]->setGeometry(left, top, 1, bottom - top + 1);
    m_outline[3]->setGeometry(right, top, 1, bottom - top + 1);
    for (QWidget* side : m_outline) {
        side->show();
        side->raise();
    }
}

void CDisplayWidget::slot_SelectRegion(void* wnd, QPoint p1, QPoint p2, int width, int height)
{
    CVideoWidget* cell = m_grid->widgetByWnd(wnd);
    if (!cell)
        return;
    const int window = m_firstWindow + m_grid->indexOfWnd(wnd);
    QRect r = cell->rect();
    p1.ry() -= stripHeight();
    p2.ry() -= stripHeight();
    r.setTop(r.top() + stripHeight());

    const int left = std::min(p1.x(), p2.x()), right = std::max(p1.x(), p2.x());
    const int top = std::min(p1.y(), p2.y()), bottom = std::max(p1.y(), p2.y());
    const int rw = r.right() - r.left() + 1, rh = r.bottom() - r.top() + 1;
    if (rw <= 0 || rh <= 0)
        return;

    QSubWidget* surface = cell->surface();
    const QRect zoom = surface->zoomRect();
    const int z0l = zoom.left(), z0t = zoom.top();
    const int zw = zoom.right() - z0l + 1, zh = zoom.bottom() - z0t + 1;
    int l, t, rt, b;
    if (zw != 0 && zh != 0) {
        // A zoom is shown already: the rectangle narrows it further.
        l = left * zw / rw + z0l;
        rt = (right - left + 1) * zw / rw + l;
        t = top * zh / rh + z0t;
        b = (bottom - top + 1) * zh / rh + t;
    } else {
        l = left * kFrameSpace / rw;
        rt = right * kFrameSpace / rw;
        t = top * kFrameSpace / rh;
        b = bottom * kFrameSpace / rh;
    }
    if (l >= rt || t >= b) {
        l = 0;
        t = 0;
        rt = kFrameSpace;
        b = kFrameSpace;
    }
    if (CGlobalLogic::instance()->displayRegion(window, l, t, rt, b, width, height, 1) >= 0)
        surface->setZoomRect(l, t, rt, b);
}

// ---- PTZ, fish-eye, render, stream -----------------------------------------------------------

void CDisplayWidget::slot_PtzClicked()
{
    if (CGlobalLogic::instance()->getUserPower(Pelko_UserRight_PTZ) > 0)
        emit showPtzWidget(true);
    else
        showMessage(tr("No Power!"));
}

void CDisplayWidget::OnChangeFishMode(void* wnd, int mode)
{
    const int index = m_grid->indexOfWnd(wnd);
    if (index >= 0)
        emit changeFishMode(m_firstWindow + index, mode);
}

void CDisplayWidget::onSetRender(int window, bool on)
{
    CGlobalLogic::instance()->setPlayRenderStatus(window, -1, on ? 1 : 0);
}

void CDisplayWidget::onDoubleClickChangedStreamType(void* wnd, int showState)
{
    const int index = m_grid->indexOfWnd(wnd);
    if (index < 0)
        return;
    const int window = m_firstWindow + index;
    const int stream = showState == 2 ? 0 : 1;
    long device = 0;
    int channel = 0;
    // An idle cell has no channel to reopen on another stream.
    if (CGlobalLogic::instance()->getWndChannelInfo(window, &device, &channel) <= 0)
        return;
    qCDebug(lcTarvo) << "nWndNo" << window << "lDeviceID" << device << "nChannel" << channel;
    emit changeStream(device, channel, stream, 1);
}

// ---- full screen -----------------------------------------------------------------------------

bool CDisplayWidget::isGridFullScreen() const
{
    return m_fullScreen && m_grid->parentWidget() == m_fullScreen;
}

// The grid goes full screen inside a top-level window of its own that the window manager holds
// in its full-screen state, and comes back as a child of this widget. The grid itself is never a
// top-level window: turning a widget with native children into a managed window and back races
// the manager, which reparents a window it stops managing to the root (the grid was left loose
// at the screen's corner, its cells white). Moving it between two parents that are both
// children of Qt's windows is a plain reparent of its native windows that no manager sees; the
// render frames keep their ids, so the library's windows stay bound.
void CDisplayWidget::onShowFullScreen(bool on)
{
    if (on) {
        if (!m_fullScreen) {
            m_fullScreen = new QWidget(this, Qt::Window);
            m_fullScreen->setObjectName(QStringLiteral("FullScreenVideo"));
            m_fullScreen->setWindowTitle(window()->windowTitle());
            auto* layout = new QHBoxLayout(m_fullScreen);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            m_fullScreen->installEventFilter(this);
        }
        if (!isGridFullScreen()) {
            layout()->removeWidget(m_grid);
            m_fullScreen->layout()->addWidget(m_grid);
            m_grid->show();
        }
        // The whole screen the page is on. A manager that keeps the full-screen state places
        // the window so itself; without one (or one that ignores the state) this is where it is.
        if (QScreen* screen = window()->screen())
            m_fullScreen->setGeometry(screen->geometry());
        m_fullScreen->showFullScreen();
        m_fullScreen->raise();
        m_fullScreen->activateWindow();
        showMessage(tr("Press the key 'ESC' to exit the full screen"));
    } else {
        if (isGridFullScreen()) {
            m_fullScreen->layout()->removeWidget(m_grid);
            m_grid->setParent(this);
            layout()->addWidget(m_grid);
            m_grid->show();
        }
        if (m_fullScreen)
            m_fullScreen->hide();
    }
}

void CDisplayWidget::leaveFullScreen()
{
    onShowFullScreen(false);
    emit setWndModeNum();
}

bool CDisplayWidget::eventFilter(QObject* watched, QEvent* event)
{
    const bool ours = watched == m_grid || (m_fullScreen && watched == m_fullScreen);
    if (ours && isGridFullScreen()) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            leaveFullScreen();
        } else if (watched == m_fullScreen && event->type() == QEvent::Close) {
            // Closed by the manager (its close button or key): the grid goes back into the page
            // instead of going with the window.
            event->ignore();
            leaveFullScreen();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
