#pragma once
// The live video window (grid modes 0 and 4): the base window's strip filled with a status label,
// a fish-eye mode selector, a picture proportion selector and six buttons (Record, Snapshot,
// Audio, PTZ, Video Color, Close). Also the grid tool bar with its window and split buttons, and
// the audio menu of that tool bar.
//
// The strip's widgets cost a few hundred KB of style state each window, and most windows of a big
// grid never play: they are made the first time the strip shows or one of them is asked for, and
// let go when the window's video closes. What they show (Record and Audio checked, the picture
// proportion, the fish-eye modes, the status text) is kept by the window meanwhile.
#include "gui/liveview/CVideoWidget.h"

#include <QFrame>
#include <QMenu>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QToolButton;

class CMonitorWidget : public CVideoWidget
{
    Q_OBJECT

public:
    CMonitorWidget(QWidget* parent, int index, int barStyle);

    void OnActive(bool active, bool show) override;
    void setFishEyeEnable(bool enable, int lensType) override;

    // Each makes the strip's widgets when they do not exist yet.
    QToolButton* audioButton() { return builtStrip()->m_audio; }
    QToolButton* closeButton() { return builtStrip()->m_close; }
    QToolButton* recordButton() { return builtStrip()->m_record; }
    QToolButton* snapshotButton() { return builtStrip()->m_snapshot; }
    QToolButton* ptzButton() { return builtStrip()->m_ptz; }
    QToolButton* colorButton() { return builtStrip()->m_color; }
    QComboBox* proportionSelector() { return builtStrip()->m_proportion; }
    QComboBox* fishEyeSelector() { return builtStrip()->m_fishEye; }
    QLabel* statusLabel() { return builtStrip()->m_status; }
    bool hasStripWidgets() const { return m_close != nullptr; }

signals:
    void sig_onPtzClicked();
    void sig_onSetRender(int window, bool on);

public slots:
    void slot_onAudioClick();
    void slot_onRecordClick();
    void slot_onStopClick();
    void slot_onCaptureClick();
    void onPtzClick();
    void onColorClick();
    void onShowPtzWidget(bool show);

protected slots:
    void slot_setBtnCheck(Btn_Type_EX type, bool checked) override;
    void slot_resetWnd() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CMonitorWidget* builtStrip();
    void buildStrip();
    // A strip narrower than all it holds (a window of a big grid) drops what matters least
    // first: the proportion selector, then Record, Snapshot, Audio, PTZ and Video Color, so that
    // nothing in it lies over anything else; Close stays. They come back as the strip widens.
    void fitStrip();
    void releaseStrip();
    void fillFishEye();

    QToolButton* m_audio = nullptr;
    QToolButton* m_close = nullptr;
    QToolButton* m_record = nullptr;
    QToolButton* m_snapshot = nullptr;
    QToolButton* m_ptz = nullptr;
    QToolButton* m_color = nullptr;
    QComboBox* m_proportion = nullptr;
    QComboBox* m_fishEye = nullptr;
    QLabel* m_status = nullptr;
    // What the strip shows, kept while its widgets do not exist.
    bool m_recordOn = false;
    bool m_audioOn = false;
    int m_proportionIndex = 0;
    bool m_fishEyeShown = false;
    int m_lensType = -1;
    int m_fishEyeIndex = -1;
    QString m_statusText;
};

// The audio menu of the grid tool bar: an empty 30 x 70 pop-up.
class CVoiceControl : public QMenu
{
    Q_OBJECT

public:
    CVoiceControl();
};

class CMonitorToolBar : public QFrame
{
    Q_OBJECT

public:
    explicit CMonitorToolBar(QWidget* parent);
    ~CMonitorToolBar() override;

    // Stop, Capture, Record, Audio and the audio menu together.
    void setWndButtonsEnabled(bool enabled);

    QToolButton* stopButton() const { return m_stop; }
    QToolButton* captureButton() const { return m_capture; }
    QToolButton* recordButton() const { return m_record; }
    QToolButton* audioButton() const { return m_audio; }
    QToolButton* audioMenuButton() const { return m_audioMenu; }
    QToolButton* splitButton(int i) const { return m_split[i]; }
    QToolButton* moreButton() const { return m_more; }
    QToolButton* currentSplitButton() const { return m_current; }
    QAction* moreAction(int count) const
    {
        return count == 25 ? m_action25 : count == 36 ? m_action36 : nullptr;
    }

signals:
    void changePageNum(int count);
    void stopPlay();
    void capture();
    void record(bool on);
    void wndBtnClicked(Btn_Type_EX type);

public slots:
    void SetShowWndNo(int count);
    void onFrameButtonClick(QAction* action);
    void OnWndBtnClicked();
    void setWndBtnState(Btn_Type_EX type, int state);

private:
    QToolButton* m_current = nullptr;
    QToolButton* m_stop = nullptr;
    QToolButton* m_capture = nullptr;
    QToolButton* m_record = nullptr;
    QToolButton* m_audio = nullptr;
    QToolButton* m_audioMenu = nullptr;
    QToolButton* m_split[6] = {};
    QToolButton* m_more = nullptr;
    QAction* m_action25 = nullptr;
    QAction* m_action36 = nullptr;
    QActionGroup* m_group = nullptr;
    QAction* m_splitAction[6] = {};
    CVoiceControl* m_voice = nullptr;
    QMenu* m_moreMenu = nullptr;
};
