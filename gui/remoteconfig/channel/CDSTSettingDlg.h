#pragma once
// CDSTSettingDlg: the modal "DST Setting" dialog of the system settings page. It edits the two
// daylight saving time change points (start and end) of the device's general record, both by
// week (month, week of the month, weekday, time) or both by date (date, time); the start point's
// week decides which. The dialog works on its own copy: the caller hands the points in with
// setDSTPoints, and after an accepted run calls onSaveConfig, which reads the form into the copy,
// and getDSTPoints. It validates nothing and talks to nothing.
#include "gui/widgets/CFramelessDialog.h"
#include "platform/configrecords/SystemPages.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QTimeEdit;
class QToolButton;

class CDSTSettingDlg : public CFramelessDialog
{
    Q_OBJECT

public:
    explicit CDSTSettingDlg(QWidget* parent);
    ~CDSTSettingDlg() override;

    // Copies both points in and shows them; nothing when either is null.
    void setDSTPoints(const configrecords::DSTPoint* start, const configrecords::DSTPoint* end);
    // Copies both points out; nothing when either is null.
    void getDSTPoints(configrecords::DSTPoint* start, configrecords::DSTPoint* end) const;

    struct Form
    {
        QRadioButton* radioButtonWeek = nullptr;
        QRadioButton* radioButtonDate = nullptr;
        QLabel* label = nullptr;
        QLabel* label_2 = nullptr;
        QComboBox* comboBoxMonthBegin = nullptr;
        QComboBox* comboBoxIndexBegin = nullptr;
        QComboBox* comboBoxWeekBegin = nullptr;
        QDateEdit* dateEditBegin = nullptr;
        QTimeEdit* timeEditBegin = nullptr;
        QComboBox* comboBoxMonthEnd = nullptr;
        QComboBox* comboBoxIndexEnd = nullptr;
        QComboBox* comboBoxWeekEnd = nullptr;
        QDateEdit* dateEditEnd = nullptr;
        QTimeEdit* timeEditEnd = nullptr;
        QToolButton* toolButtonOK = nullptr;
        QToolButton* toolButtonCancel = nullptr;

        void setupUi(QDialog* dialog);
        void retranslateUi(QDialog* dialog);
    };
    const Form& form() const { return m_ui; }

public slots:
    void onSelectWeek(bool week);
    void onSaveConfig();

protected:
    // Does nothing of its own: the dialog is not centred over a parent when shown.
    void showEvent(QShowEvent* event) override;

private:
    void showDates();
    void showWeekdays();

    Form m_ui;
    configrecords::DSTPoint m_start{};
    configrecords::DSTPoint m_end{};
};
