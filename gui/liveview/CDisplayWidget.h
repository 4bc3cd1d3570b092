#pragma once
// The display grid: one video window grid whose cells are bound to a range of the library's
// numbered play windows (first window + cell index). It binds the cells' render handles, shows
// the channels the library already plays in them, follows the facade's open and close answers,
// and turns the cells' buttons, menu, zoom rectangle, PTZ button, colour panel and full screen
// into facade calls or signals for the page around it. It never opens a stream itself.
#include "gui/app/PelkoMetaTypes.h"
#include "gui/liveview/VideoTypes.h"

#include <QPoint>
#include <QWidget>

class CVideoWnd;
class QAction;
class QMenu;
class QTimer;

class CDisplayWidget : public QWidget
{
    Q_OBJECT

public:
    // gridMode 0 live, 2 playback; windowCount the windows shown at first. A playback grid binds
    // all 64 windows: those shown at once, the others a few at a time in the turns that follow.
    CDisplayWidget(QWidget* parent, int gridMode, int firstWindow, int windowCount);

    int firstWindow() const { return m_firstWindow; }
    int createdCount() const { return m_createdCount; }
    // The windows this display binds in all; createdCount() reaches it.
    int boundTarget() const { return m_bindTarget; }
    // Binds the windows up to count (of the bound target) now, ahead of the later turns: a
    // playback goes to a window not bound yet.
    void bindUpTo(int count);
    CVideoWnd* grid() const { return m_grid; }

    void activeNext(bool send);
    bool isActivePlaying() const;
    bool isChannelShown(long device, int channel) const;
    // The index of the shown cell that plays the channel, -1 when none does.
    int shownChannelIndex(long device, int channel) const;
    // The tag of the channel the cell shows (device | channel << 24), 0 when none.
    int getWindowTag(int index) const;
    void setRecordState(int index, bool recording);
    void setFishEyeEnable(int window, bool enable, int lensType);

    // The context menu of a cell, built as a right click shows it.
    QMenu* buildContextMenu(void* wnd);

    // The top-level window that shows the grid over the whole screen while it is full screen;
    // null until full screen is first asked for.
    QWidget* fullScreenWindow() const { return m_fullScreen; }
    // The grid is in the full-screen window.
    bool isGridFullScreen() const;

signals:
    void changeWindowMode(int count);
    void maximizeWindow(bool on);
    void activeWnd(int index);
    // A press in the cell that already was the active one (the grid's activeWndPressedAgain).
    void activeWndPressedAgain(int index);
    void capture(int index);
    void startRecord(int index);
    void stopRecord(int index);
    void openSound(int index);
    void closeSound(int index);
    void stopVideo(int window);
    void ptzControl(int code, int value);
    void cruiseControl(int command, int cruise, int preset, int stay);
    void changeRealResolution(int index, int width, int height);
    void gotoFunctionWidget(int id);
    void showPtzWidget(bool show);
    void setWndModeNum();
    void changeFishMode(int window, int mode);
    void changeStream(long device, int channel, int stream, int source);

public slots:
    void onShowFullScreen(bool on);
    void OnChangeFishMode(void* wnd, int mode);
    void onSetRender(int window, bool on);
    void setWindowMode(int count);
    int getWindowMode() const;
    void onOpenVideo(int window, long tag);
    void onCloseVideo(int window);
    // A device removed from the client: every cell that shows one of its channels is closed
    // through the library and empties.
    void onDeviceRemoved(const Pelko_DeviceInfo& device);
    void onVideoOpration(void* wnd, Btn_Type_EX button);
    void onColorChanged(int brightness, int contrast, int saturation, int hue);
    void onActiveWnd(int index);
    void onSoundWndChanged(void* oldWnd, void* newWnd);
    void onMouseRightClicked(void* wnd);
    void onMenuTriggered(QAction* action);
    void slot_RectanglePoint(void* wnd, QPoint p1, QPoint p2);
    void slot_SelectRegion(void* wnd, QPoint p1, QPoint p2, int width, int height);
    void slot_PtzClicked();
    void onDoubleClickChangedStreamType(void* wnd, int showState);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Binds cells from the created count up to count - 1; the record state only at construction.
    void bindWindows(int count, bool readRecording);
    // One later turn's share of the windows left to bind.
    void bindMore();
    // A live page's cells have a 20-pixel tool bar strip above the picture.
    int stripHeight() const { return m_firstWindow < 256 ? 20 : 0; }
    void showOutline(void* wnd, QPoint p1, QPoint p2);
    // Leaves full screen (the grid back in this widget) and tells the page.
    void leaveFullScreen();

    CVideoWnd* m_grid = nullptr;
    int m_createdCount = 0;
    int m_bindTarget = 0;
    int m_firstWindow = 0;
    int m_gridMode = 0;
    // The zoom rectangle's outline: four thin native windows above the render frame, so the
    // pictures the library draws into the frame do not cover it.
    QWidget* m_outline[4] = {};
    QTimer* m_binding = nullptr;
    // Made on first use and kept: shown full screen with the grid in it, hidden without.
    QWidget* m_fullScreen = nullptr;
};
