#pragma once
// The grid of video windows every video page shows: up to 64 windows on a page, laid out in the
// special arrangements for 5, 6, 8, 13 and 20 windows or in a square-root grid otherwise; a map
// from each window's render handle to the window; at most one active window; a double click that
// enlarges one window and back; one PTZ panel and one colour panel; and the windows' signals
// passed on to the owner, always naming a window by its render handle.
#include "gui/liveview/VideoTypes.h"

#include <QFrame>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <memory>

class CColorControlWidget;
class CMonitorToolBar;
class CPtzCtrlPanel;
class CVideoWidget;
class QGridLayout;
class QStackedWidget;
class QVBoxLayout;

// One page of the grid.
class CVideoWindow : public QFrame
{
    Q_OBJECT

public:
    explicit CVideoWindow(QWidget* parent);
    ~CVideoWindow() override;

    virtual void updateLayout(bool install);
    void appendWnd(CVideoWidget* window);
    CVideoWidget* takeFirstWnds(int count, CVideoWidget** first);
    int wndCount() const { return int(m_windows.size()); }
    int shownCount() const { return m_shown; }
    // 0 several windows, 1 one window because one is shown, 2 one window enlarged.
    int viewMode() const { return m_viewMode; }
    QGridLayout* gridLayout() const { return m_grid; }
    const QList<CVideoWidget*>& windows() const { return m_windows; }

    void insertWnd(int position, CVideoWidget* window);
    void removeWnd(CVideoWidget* window);
    void removeAndHideLast(int count);
    void* handleAt(int shownPosition) const;
    CVideoWidget* wndAt(int shownPosition) const;

public slots:
    void updateLayout() { updateLayout(true); }
    void SetShowWndNum(int count);
    void changeShowMode(void* handle);

private:
    QGridLayout* m_grid = nullptr;
    int m_shown = 0;
    QList<CVideoWidget*> m_windows;
    int m_viewMode = 0;
};

class CVideoWnd : public QFrame
{
    Q_OBJECT

public:
    explicit CVideoWnd(QWidget* parent = nullptr);
    ~CVideoWnd() override;

    void init(int gridMode, int maxWindows, int barStyle);

    // Windows by render handle; handles not in the map are ignored.
    CVideoWidget* widgetByWnd(void* handle) const;
    int indexOfWnd(void* handle) const;
    void setWndPlaying(void* handle, int status);
    void setWndChannel(void* handle, int tag);
    int wndChannel(void* handle) const;
    void setWndTitle(void* handle, const QString& title);
    void setWndText(void* handle, const QString& text);
    void updateWnd(void* handle);
    void setWndSound(void* handle, bool on);
    bool wndSound(void* handle) const;
    void setWndFishEye(void* handle, bool enable, int lensType);
    void setWndMode(void* handle, int mode);
    void setBtnCheck(void* handle, Btn_Type_EX type, int state);
    void onWndVideoClosed(void* handle);
    void showWndPicture(void* handle, const QString& text);
    void hideWndPicture(void* handle);
    bool isWndFloating(void* handle) const;
    QRect wndGeometry(void* handle, QPoint* globalPos) const;
    void setWndSpeed(void* handle, int value);
    void setWndPos(void* handle, int value);

    // Windows by pool index.
    void* wndAt(int index) const;
    void* wndHandleAt(int index) const;
    void setWndAspect(int index, double aspect);
    void setWndVideoAspect(int index, double aspect);

    void* activeHandle() const;
    int activeIndex() const;
    bool isActivePlaying() const;
    int showWndNum() const;
    int requestedWndNum() const;
    int pageWndCount(int page) const;
    int pageCount() const;
    bool isChannelShown(long deviceID, int channel) const;
    // The index of the shown window that plays the channel, -1 when none does.
    int shownChannelIndex(long deviceID, int channel) const;
    QMap<void*, CVideoWidget*> wndMap() const;
    CVideoWindow* page(int index) const;
    int createdCount() const;
    int gridMode() const;
    // Puts windows in use up to count without showing more: the owner binds windows its split
    // does not show yet. They stay hidden until a split shows them.
    void reserveWnds(int count);

    void setOwner(QWidget* owner);
    void setKeepProportion(bool keep);
    void setColorValues(int brightness, int contrast, int saturation, int hue);
    // A grid tool bar that mirrors the active window; no page links one.
    void linkToolBar(CMonitorToolBar* toolBar);
    void setToolBarButtonsEnabled(bool enabled);
    void showPage(int page);

    CColorControlWidget* colorPanel() const { return m_colorPanel; }
    // Made on first use: most grids never show their PTZ panel.
    CPtzCtrlPanel* ptzPanel();

signals:
    void sig_wndNumberChanged(int count);
    void sig_activeWnd(void* handle);
    void sig_OnRightMouseClick(void* handle);
    void wndBtnClicked(void* handle, Btn_Type_EX type);
    void sig_OnDbWndClick(void* handle);
    void sig_SliderMoved(void* handle, int value);
    void sig_SendPtzCommand(void* handle, int command, int type);
    void sig_RectanglePoint(void* handle, QPoint start, QPoint cur);
    void sig_SelectRegion(void* handle, QPoint start, QPoint end, int width, int height);
    void floatingChanged(void* handle, bool floating);
    void colorChanged(int brightness, int contrast, int saturation, int hue);
    void defaultColor();
    void colorDefault(int brightness, int contrast, int saturation, int hue);
    void ptzContral(int code, int value);
    void cruiseControl(int command, int cruise, int preset, int stay);
    void wndClosed(void* handle);
    void soundWndChanged(void* oldHandle, void* newHandle);
    void sig_onPtzClicked();
    void showPtzWidget(bool show);
    void sig_ChangeFishMode(void* handle, int mode);
    void sig_DoubleClickChangedStreamType(void* handle, int viewMode);
    void sig_onSetRender(int window, bool on);
    void activeWnd(int index);
    // The user pressed in the window that already was the active one: nothing changed in the
    // grid, but an owner that follows the user's choice may want to know.
    void activeWndPressedAgain(int index);

public slots:
    void moveAnyBar();
    void setWndFloating(void* handle, bool floating);
    void SetShowWndNum(int count);
    void SetActiveWnd(void* handle, bool send);
    void SetActiveWnd(void* handle) { SetActiveWnd(handle, false); }
    void ActiveNext(bool) { ActiveNext(); }
    void ActiveNext();
    void SetActiveWnd(int index);
    void onRealResolutionChanged(int index, int width, int height);

public slots:
    // Reached by the windows of the grid.
    void slot_setActiveWnd(void* handle);
    void slot_OnRightMouseClick(void* handle);
    void slot_OnWndBtnClicked(void* handle, Btn_Type_EX type);
    void slot_OnWndBtnClicked(Btn_Type_EX type);
    void slot_dbWndClick(void* handle);
    void slot_SliderMoved(int value);
    void slot_OnChangeProtortion(void* handle, int item);
    void onRClickedTab(int) {}
    void onCloseTab();
    void slot_ColorBtnClicked();
    void slot_PtzBtnClicked();
    void slot_OnChangeFishMode(void* handle, int mode);

protected:
    void keyPressEvent(QKeyEvent*) override {}
    void keyReleaseEvent(QKeyEvent*) override {}
    void showEvent(QShowEvent* event) override;

private:
    struct Private;
    CVideoWidget* createVideoWidget();
    CVideoWindow* createPage();
    CVideoWindow* currentPage() const;

    std::unique_ptr<Private> d;
    CColorControlWidget* m_colorPanel = nullptr;
    CPtzCtrlPanel* m_ptzPanel = nullptr;
};
