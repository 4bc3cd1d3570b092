#pragma once
// CAlarmPromptConfig: the alarm sound prompt page. Which stream an alarm-linked video uses,
// whether the prompt sound loops, and one sound file per alarm kind, each with a chooser and a
// listen button; kept in the logged-in user's config.ini, group "AlarmSoundPath". The values are
// read once, when the page is made; Apply writes them all. No page of the program makes it.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class CAlarmPromptConfig : public QWidget
{
    Q_OBJECT

public:
    explicit CAlarmPromptConfig(QWidget* parent = nullptr);

    // The sound rows, in the order of the form.
    enum Row
    {
        CameraMaskingRow,
        MotionDetectRow,
        VideoLossRow,
        DiskFullRow,
        DiskErrorRow,
        ExternalRow,
        RowCount
    };
    QComboBox* linkVideoTypeBox() const { return m_linkVideoType; }
    QCheckBox* openVideoBox() const { return m_openVideo; }
    QCheckBox* loopPlayBox() const { return m_loopPlay; }
    QLineEdit* pathBox(Row row) const { return m_rows[row].path; }
    QPushButton* browseButton(Row row) const { return m_rows[row].browse; }
    QToolButton* listenButton(Row row) const { return m_rows[row].listen; }
    QToolButton* applyButton() const { return m_apply; }
    QToolButton* defaultButton() const { return m_default; }

public slots:
    void onOpenCameraMaskingFilePath();
    void onOpenMotionDetectFilePath();
    void onOpenVideoLossFilePath();
    void onOpenDiskFullFilePath();
    void onOpenDiskErrorFilePath();
    void onOpenExternalFilePath();
    void onListenSoundCameraMasking();
    void onListenSoundMotionDetect();
    void onListenSoundVideoLoss();
    void onListenSoundDiskFull();
    void onListenSoundDiskError();
    void onListenSoundExternal();
    void onApply();
    // "Default" restores nothing: the button is there, the page has no defaults to offer.
    void onsettingDefault();

private:
    struct FormRow
    {
        QLineEdit* path = nullptr;
        QPushButton* browse = nullptr;
        QToolButton* listen = nullptr;
    };

    void browse(Row row);
    void listen(Row row);

    QComboBox* m_linkVideoType = nullptr;
    QCheckBox* m_openVideo = nullptr;
    QCheckBox* m_loopPlay = nullptr;
    FormRow m_rows[RowCount];
    QToolButton* m_apply = nullptr;
    QToolButton* m_default = nullptr;
};
