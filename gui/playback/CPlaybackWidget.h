#pragma once
// Function page 7, playback: it searches recordings on the devices or on this PC, shows the hits
// in the list or the time-line view, plays them in its 64 playback windows (first window 256
// upward) and steers the playback of its current window: play, pause, stop, slow, fast and seek.
// It owns the display, the position slider, the tool panel, both record views and both search
// panels and wires them to each other and to the facade; the library's reports come back as the
// facade's queued signals.
#include "PelkoClient.h"
#include "gui/widgets/CDropWidget.h"

#include <QDateTime>
#include <QHash>
#include <QList>

class CDisplayWidget;
class CPlaybackRecordBase;
class CPlaybackRecordList;
class CPlaybackRecordTime;
class CPlaybackSearchDevice;
class CPlaybackSearchLocal;
class CPlaybackToolBtnPanel;
class QSlider;
class QTabWidget;
class QToolButton;

class CPlaybackWidget : public CDropWidget
{
    Q_OBJECT

public:
    explicit CPlaybackWidget(QWidget* parent = nullptr, int firstWindow = 256);

    // The page factory's creator of page 7.
    static void registerPage();

    CDisplayWidget* displayWidget() const { return m_displayWidget; }
    QSlider* slider() const { return m_slider; }
    CPlaybackToolBtnPanel* toolPanel() const { return m_toolPanel; }
    CPlaybackRecordList* recordList() const { return m_recordList; }
    CPlaybackRecordTime* recordTime() const { return m_recordTime; }
    CPlaybackRecordBase* currentView() const { return m_currentView; }
    CPlaybackSearchLocal* localSearch() const { return m_localSearch; }
    CPlaybackSearchDevice* deviceSearch() const { return m_deviceSearch; }
    QTabWidget* searchTabs() const { return m_searchTabs; }
    QToolButton* recordPanelToggle() const { return m_recordToggle; }
    QToolButton* searchPanelToggle() const { return m_searchToggle; }
    int firstWnd() const { return m_firstWnd; }
    // The window the next row goes to: the active window of the display.
    int currentWnd() const { return m_currentWnd; }
    // The window the play bar (slider, play and pause, stop, slow, fast) shows and acts on: the
    // one that plays the row last started, or the window last made current by the operator.
    int playBarWnd() const { return m_playBarWnd; }

signals:
    void emitclosePlayWnd(int window);
    void emitChangedPausedStyle(bool paused);
    void emitChangedStopedStyle(bool stopped);
    void playbackSlowedSpeed(int speed);
    void playbackFastedSpeed(int speed);
    void preSearchRecord();

public slots:
    void onActiveWnd(int index);
    void onToggleRecordPannel(bool show);
    void onPlayTimeChanged(long window, long position, long time);
    void onSeek(int value);
    void onPlayOrPause();
    void onStopBtnClicked();
    void onSlowBtnClicked();
    void onFastBtnClicked();
    void onStoped(bool stopped, long device, int channel, int window);
    // A device went offline: a window that plays one of its recordings says so.
    void onDeviceOffline(long device);
    void onPlaybackRecordsByFile(QList<Pelko_RecordInfo> records);
    void onPlaybackAlarmRecord(Pelko_RecordInfo record);
    void onPlaybackRecordsByTime(int index, QList<Pelko_RecordInfo> records, QDateTime time);
    void onPlayLocalFile(QString path);
    void onToggleRecordPanelType(int type);
    void onQueryLocalRecord(long device, int channel, const QDateTime& begin, const QDateTime& end, int type);
    void onQueryDeviceRecord(long device, int channel, const QDateTime& begin, const QDateTime& end, int type,
                             int searchNo);
    void onSearchRecord_CloseAllPlayBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectParts();
    // The play button shows the play bar window's playback as the library has it: the pause
    // picture while it plays, the play picture when it is paused or plays nothing.
    void showCurrentPlayState();
    // The slider shows the play bar window's playback: its last reported position, empty when the
    // window plays nothing.
    void showCurrentPosition();
    // The play bar follows the window: its position, play state and, for a file of this PC, its
    // speed.
    void followWithPlayBar(int window);
    // A window's playback ended or a new one starts there: its last position no longer holds.
    void forgetPosition(int window);

    QTabWidget* m_searchTabs = nullptr;
    CPlaybackSearchLocal* m_localSearch = nullptr;
    CPlaybackSearchDevice* m_deviceSearch = nullptr;
    CDisplayWidget* m_displayWidget = nullptr;
    QSlider* m_slider = nullptr;
    CPlaybackToolBtnPanel* m_toolPanel = nullptr;
    QToolButton* m_recordToggle = nullptr;
    QToolButton* m_searchToggle = nullptr;
    CPlaybackRecordList* m_recordList = nullptr;
    CPlaybackRecordTime* m_recordTime = nullptr;
    CPlaybackRecordBase* m_currentView = nullptr;
    int m_firstWnd = 256;
    int m_currentWnd = 256;
    int m_playBarWnd = 256;
    // The last position each playing window reported (0 to 1000).
    QHash<int, int> m_positions;
};
