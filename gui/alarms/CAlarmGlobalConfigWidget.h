#pragma once
// CAlarmGlobalConfigWidget: the "Global Config" tab of the alarm configuration page. For video
// loss, IO alarms, motion detection and camera masking: whether alarms of the kind are passed on
// at all and whether their sound plays, through the program's settings store; the fixed sound
// file of each kind, to listen to. A record-on-alarm switch and a pre-record time are hidden and
// written back as read. Every show reloads the form, so edits not applied are dropped.
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

class CAlarmGlobalConfigWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CAlarmGlobalConfigWidget(QWidget* parent = nullptr);

    // The rows, in the order of the form.
    enum Row
    {
        MotionRow,
        BlindRow,
        VideoLossRow,
        IOAlarmRow,
        RowCount
    };
    QCheckBox* showBox(Row row) const { return m_rows[row].show; }
    QCheckBox* soundBox(Row row) const { return m_rows[row].sound; }
    QLineEdit* soundFileBox(Row row) const { return m_rows[row].file; }
    QToolButton* playButton(Row row) const { return m_rows[row].play; }
    QToolButton* applyButton() const { return m_apply; }
    QCheckBox* recordBox() const { return m_record; }
    QLineEdit* preRecordBox() const { return m_preRecord; }
    QLabel* preRecordLabel() const { return m_preRecordLabel; }
    QLabel* secondsLabel() const { return m_secondsLabel; }

public slots:
    void onApply();
    void onPlaySoundMD();
    void onPlaySoundVL();
    void onPlaySoundBD();
    void onPlaySoundIOAlarm();
    void onAlarmRecordStateChanged(int state);
    // Choose a sound file for a row; no control of the page offers them.
    void onBrowseSoundMD();
    void onBrowseSoundVL();
    void onBrowseSoundBD();
    void onBrowseSoundIOAlarm();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct FormRow
    {
        QCheckBox* show = nullptr;
        QCheckBox* sound = nullptr;
        QLineEdit* file = nullptr;
        QToolButton* play = nullptr;
    };

    void load();
    void browse(Row row);

    FormRow m_rows[RowCount];
    QCheckBox* m_record = nullptr;
    QLabel* m_preRecordLabel = nullptr;
    QLineEdit* m_preRecord = nullptr;
    QLabel* m_secondsLabel = nullptr;
    QToolButton* m_apply = nullptr;
};
