#pragma once
// A live-view page: the display grid of its 64 play windows, the device tree, the tool bar and
// the system strip. The page decides which window a channel opens in and on which stream, where
// PTZ and cruise commands go, and runs saved views, tours, talk, reboot and time sync that the
// tree or the tool bar ask for. Page id p owns the windows (p - 2) * 64 .. (p - 2) * 64 + 63.
#include "gui/widgets/CDropWidget.h"

#include <QPointer>

class CDeviceTreeWidget;
class CGlobalLogic;
class CDisplayWidget;
class CVToolBtnPanel;
class QToolButton;

class CRealPlayWidget : public CDropWidget
{
    Q_OBJECT

public:
    CRealPlayWidget(QWidget* parent, int firstWindow);
    ~CRealPlayWidget() override;

    // The tab strip, which does not know this class, asks for the layout by name.
    Q_INVOKABLE int getWindowMode() const;
    void setWindowMode(int count);

    int firstWindow() const { return m_firstWindow; }
    int currentWindow() const { return m_currentWindow; }
    int ptzSpeed() const { return m_ptzSpeed; }
    CDisplayWidget* display() const { return m_display; }
    CVToolBtnPanel* toolBar() const { return m_toolBar; }
    CDeviceTreeWidget* tree() const { return m_tree; }
    QToolButton* toggleButton() const { return m_toggle; }

    // The stream a channel opens on: source 1 (the operator chose it) keeps it; otherwise the
    // user's "Monitor/AutoStream" picks by the split count.
    int chooseStream(int stream, int source) const;

    // The page factory's creator of the live-view pages 2-5.
    static QWidget* createPage(int id);
    static void registerPages();

signals:
    void emitChangeWindowMode(int count);
    void emitMaximizeWindow(bool on);
    void emitUpdateTourStatus(bool touring);
    void emitSelectDeviceChannel(long device, int channel);
    void emitGotoFunctionWidget(int id);
    void emitUpdateRecordStatus(bool recording);
    void UpdateTalkStatus(long device, int status);

public slots:
    void onMaximizeWindow();
    void onNormalWindow();
    void onToggleDeviceTree();
    void onTriggerFunction(int function);
    void onRealPlay(long device, int channel, int stream, int source);
    void onStopRealPlay(long device, int channel);
    void onStopVideo(int window);
    void onPlayDevice(long device, int stream);
    void onStopDevice(long device);
    void onActiveWnd(int index);
    void onCapture(int index);
    void onStartRecord(int index);
    void onStopRecord(int index);
    void onOpenSound(int index);
    void onCloseSound(int index);
    void onPTZControl(int code, int value);
    void onCruiseControl(int code, int cruise, int preset, int stay);
    void onViewSaved(const QString& name);
    void onPlayView(int id);
    void onRebootDevice(long device);
    void onSynDeviceTime(long device);
    void onSyncDeviceTimeByGroup(long group);
    void onTalk(long device);
    void onTalkFailed(long device);
    void onRemoveGroup(long group);
    void onUpdateRecordStatus(long device, int channel, int window, bool recording);
    void onChangeFishMode(int window, int mode);
    void onShowFishEyeEnable(int window, long device, int channel);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void clampWindow(int window);
    // Device commands change a device: they need the configuration right.
    bool mayConfigure() const;
    void releaseTour();

    int m_currentWindow = 0;
    int m_firstWindow = 0;
    // Set while an open moves the active cell on: the tree keeps the row the user opened.
    bool m_movingOnAfterOpen = false;
    int m_ptzSpeed = 5;
    CDeviceTreeWidget* m_tree = nullptr;
    CDisplayWidget* m_display = nullptr;
    CVToolBtnPanel* m_toolBar = nullptr;
    QToolButton* m_toggle = nullptr;
    // The facade this page registered with; it may go before the page at shut-down.
    QPointer<CGlobalLogic> m_logic;
};
