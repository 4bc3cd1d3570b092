#pragma once
// The strip of controls under the playback page's position slider: the view box (list or time
// line), "Sync Play" of the time view, the five transport buttons and the split box. It turns the
// operator's input into signals and shows the playback state reported back (speed marks in the
// slow and fast buttons' tool tips, play or pause, stop enabled); it calls nothing in the library.
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

class CPlaybackToolBtnPanel : public QWidget
{
    Q_OBJECT

public:
    enum Button
    {
        OpenFileButton = 0,
        SlowButton = 1,
        PlayButton = 2,
        FastButton = 3,
        StopButton = 4
    };

    explicit CPlaybackToolBtnPanel(QWidget* parent = nullptr);

    QToolButton* button(int id) const;
    QComboBox* viewBox() const { return m_viewBox; }
    QComboBox* splitBox() const { return m_splitBox; }
    QCheckBox* syncPlayBox() const { return m_syncPlayBox; }
    QLabel* spacerLabel() const { return m_spacerLabel; }
    int wndModeIndex() const { return m_wndModeIndex; }
    // The window the transport buttons act on, counted from 1 as the grid shows them; the play
    // button's tool tip and the windows label name it. 0: none named.
    void setPlayWindow(int number);
    int playWindow() const { return m_playWindow; }
    // The window the next row chosen goes to, counted the same way; the windows label names it.
    void setNextWindow(int number);
    int nextWindow() const { return m_nextWindow; }
    // Beside the transport buttons: the window they act on and the window the next row goes to.
    QLabel* windowsLabel() const { return m_windowsLabel; }

signals:
    void playOrPause();
    void slow();
    void fast();
    void stop();
    void emitPlayLocalFile(QString path);
    void emitChangeRecordPanelType(int type);
    void changeSynPlayState(int state);
    void changeWindowMode(int count);
    void emitMaximizeWindow(bool on);
    void setCurWndMode(int index);
    void emitChangedPausedStyle(bool paused);
    void emitChangedStopedStyle(bool stopped);

public slots:
    void onOpenFile();
    void onWndModeChanged(int index);
    void onPlayModeChanged(int index);
    void onSlowedSpeed(int speed);
    void onFastedSpeed(int speed);
    void onPlayOrPauseState(bool bPause);
    void onSetWndModeNum();

private:
    void showPlayTip();
    void showWindows();

    QButtonGroup* m_buttonGroup = nullptr;
    QComboBox* m_viewBox = nullptr;
    QCheckBox* m_syncPlayBox = nullptr;
    QLabel* m_spacerLabel = nullptr;
    QComboBox* m_splitBox = nullptr;
    QLabel* m_windowsLabel = nullptr;
    int m_wndModeIndex = 1;
    int m_playWindow = 0;
    int m_nextWindow = 0;
    bool m_offersPlay = true; // the tool tip offers to play ("Play" from construction)
};

// A date editor in a layout of its own; kept for pages that ask for a day.
class CPlaybacktoolDate : public QWidget
{
    Q_OBJECT

public:
    explicit CPlaybacktoolDate(QWidget* parent = nullptr);
};
