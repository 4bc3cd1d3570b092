#pragma once
// CSysBaseConfig: the "Basic Config" form of the client settings page. How long the client log is
// kept and how many alarms the alarm list keeps (the logged-in user's config.ini), the language
// (a change restarts the program when the user agrees), the snapshot and download folders (the
// library's), timed snapshots of every open window, the login conveniences (remembered password,
// automatic login, start at the desktop logon), stream switching, reopening the last live views,
// and the start-up wizard. The controls are the only state: every show reloads them from the
// stores, Apply writes them all back, Default resets them (and stores the two limits at once).
#include <QWidget>

class CAlarmInfoWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

class CSysBaseConfig : public QWidget
{
    Q_OBJECT

public:
    explicit CSysBaseConfig(QWidget* parent = nullptr);

    // The stored values of the two limits and the combo box items that show them: an unknown
    // value shows as the first item, an unknown index stores the first item's value.
    static int logDaysForIndex(int index);
    static int indexForLogDays(int days);
    static int alarmMaximumForIndex(int index);
    static int indexForAlarmMaximum(int maximum);
    // The longest download folder the page takes, in characters.
    static constexpr int kMaxDownloadPathLength = 170;
    static constexpr int kMinCaptureSeconds = 30;
    static constexpr int kMaxCaptureSeconds = 6000;
    // The exit code of the event loop that makes the program start again.
    static constexpr int kRestartExitCode = 799;

    CAlarmInfoWidget* alarmList() const { return m_alarmList; }
    QComboBox* logDaysBox() const { return m_logDays; }
    QComboBox* alarmMaximumBox() const { return m_alarmMaximum; }
    QComboBox* languageBox() const { return m_language; }
    QLineEdit* picturePathBox() const { return m_picturePath; }
    QLineEdit* downloadPathBox() const { return m_downloadPath; }
    QToolButton* pictureBrowseButton() const { return m_pictureBrowse; }
    QToolButton* downloadBrowseButton() const { return m_downloadBrowse; }
    QCheckBox* autoCaptureBox() const { return m_autoCapture; }
    QLineEdit* captureIntervalBox() const { return m_captureInterval; }
    QCheckBox* rememberPasswordBox() const { return m_rememberPassword; }
    QCheckBox* autoLoginBox() const { return m_autoLogin; }
    QCheckBox* autoStartBox() const { return m_autoStart; }
    QCheckBox* autoStreamBox() const { return m_autoStream; }
    QCheckBox* resumePreviewBox() const { return m_resumePreview; }
    QCheckBox* showWizardBox() const { return m_showWizard; }
    QToolButton* showWizardButton() const { return m_showWizardButton; }
    QToolButton* applyButton() const { return m_apply; }
    QToolButton* defaultButton() const { return m_default; }

signals:
    void sig_autoCapture(bool enabled, int seconds);

public slots:
    void onApply();
    void onOpenFilePath();
    void onSettingDefault();
    void onShowWizard();
    void onOpenDownloadFilePath();
    void onCheckRememberPswStateChanged(int state);
    void onCheckAutoLoginStateChanged(int state);
    void onCheckAutoStartAppStateChanged(int state);
    void onAutoCaptureStateChanged(int state);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void fillLanguages();
    void load();
    // The identifier of the language the program is shown in: the stored one when the form offers
    // it, else English.
    QString shownLanguage() const;
    // The chosen folder, or empty when the chooser was cancelled.
    QString chooseFolder(const QLineEdit* field);
    // Writes the open live pages down and, when asked for, preview.xml; then ends the event loop
    // so that the program starts again.
    void restart(const QString& userName);

    CAlarmInfoWidget* m_alarmList = nullptr;
    QComboBox* m_logDays = nullptr;
    QComboBox* m_alarmMaximum = nullptr;
    QComboBox* m_language = nullptr;
    QLineEdit* m_picturePath = nullptr;
    QLineEdit* m_downloadPath = nullptr;
    QToolButton* m_pictureBrowse = nullptr;
    QToolButton* m_downloadBrowse = nullptr;
    QCheckBox* m_autoCapture = nullptr;
    QLineEdit* m_captureInterval = nullptr;
    QCheckBox* m_rememberPassword = nullptr;
    QCheckBox* m_autoLogin = nullptr;
    QCheckBox* m_autoStart = nullptr;
    QCheckBox* m_autoStream = nullptr;
    QCheckBox* m_resumePreview = nullptr;
    QCheckBox* m_showWizard = nullptr;
    QToolButton* m_showWizardButton = nullptr;
    QToolButton* m_apply = nullptr;
    QToolButton* m_default = nullptr;
};
