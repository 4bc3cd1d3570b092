#pragma once
// CSystemConfig: the page behind "System Config". It edits the device's general settings (code
// 37): the device clock, time zone, daylight saving time with its two change points (edited in
// CDSTSettingDlg), date and time formats, the language of the device's own interface, the video
// standard, the disk-full action and the standby time.
//
// What a save writes beyond what the operator chose is the device's as read: the time zone only
// when its row is shown and was matched at the load or chosen since; a list without a current
// item keeps the loaded value; an untouched clock is sent as read plus the time since the read,
// so Apply never sets the device clock back. After a failed read, Apply reads again and then
// saves, keeping what the user changed (the change points set in the dialog among it).
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/channel/LoadedTarget.h"
#include "platform/configrecords/SystemPages.h"

#include <QDateTime>
#include <QElapsedTimer>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QTimeEdit;
class QToolButton;

class CSystemConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CSystemConfig(QWidget* parent);

    struct Form
    {
        QGridLayout* grid = nullptr;
        QLabel* labelTimeZone = nullptr;
        QComboBox* comboBoxTimeZone = nullptr;
        QLabel* label_2 = nullptr;
        QDateEdit* dateEditDate = nullptr;
        QTimeEdit* timeEditTime = nullptr;
        QCheckBox* checkBoxDST = nullptr;
        QToolButton* toolButtonDSTSetting = nullptr;
        QLabel* label_3 = nullptr;
        QComboBox* comboBoxDateFormat = nullptr;
        QLabel* label_4 = nullptr;
        QComboBox* comboBoxDateSeparator = nullptr;
        QLabel* label_5 = nullptr;
        QComboBox* comboBoxTimeFormat = nullptr;
        QLabel* label_6 = nullptr;
        QComboBox* comboBoxLanguage = nullptr;
        QLabel* label_7 = nullptr;
        QComboBox* comboBoxOprWhenDiskFull = nullptr;
        QLabel* label_8 = nullptr;
        QComboBox* comboBoxVideoStandard = nullptr;
        QLabel* label_9 = nullptr;
        QLineEdit* lineEditStandbyTime = nullptr;
        QLabel* label_10 = nullptr;
        QToolButton* toolButtonApply = nullptr;
        QToolButton* toolButtonOK = nullptr;
        QToolButton* toolButtonCancel = nullptr;

        void setupUi(QWidget* page);
        void retranslateUi(QWidget* page);
    };
    const Form& form() const { return m_ui; }
    configrecords::GENERAL_CONFIG_INFO* record() const { return m_record; }

    static constexpr int kTimeZones = 33;
    static constexpr int kLanguages = 32;
    // The time-zone row's label and its offset as a signed HHMM number; the language table's name
    // of a code (the row number).
    static const char* timeZoneLabel(int row);
    static int timeZoneData(int row);
    static const char* languageName(int code);
    // The stored minutes of a HHMM offset: the negated offset (UTC+05:45 is -345).
    static int storedMinutes(int hhmm);

signals:
    void returnToMainPanel();

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onBtnDstSetting();
    void onEnableDst(int state);
    void onOK();
    void onApply();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Form m_ui;
    configrecords::GENERAL_CONFIG_INFO* m_record = nullptr;
    LoadedTarget m_loadedFor;
    bool m_zoneKnown = false;   // the time-zone row was matched at the load or chosen since
    bool m_clockEdited = false; // the date or time editor was changed since the load
    QDateTime m_readClock;      // the device clock as read (invalid: the record held none)
    QElapsedTimer m_sinceRead;
    // The change points the user set in the dialog while the page held no device values.
    bool m_pointsEdited = false;
    configrecords::DSTPoint m_keptStart{};
    configrecords::DSTPoint m_keptEnd{};
};
