#pragma once
// CAlarmOutputConfig: the modes of a device's alarm outputs (configuration code 25, record type
// 49): "Auto", "Manual" or "Closed" per output, at most eight, with the "All" column that sets
// every listed output at once, and each output's status as the device reports it.
//
// CAlarmIOConfig: the alarm input and output pages as the tabs of one container, with its own
// Apply / OK / Cancel. No window of the program creates it.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "platform/configrecords/AlarmRecords.h"

#include <QList>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class QToolButton;

class CAlarmOutputConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    static constexpr int kOutputs = 8;
    explicit CAlarmOutputConfig(QWidget* parent);

    // Mode column (0 Auto, 1 Manual, 2 Closed) of output 0-7, or of the "All" column for -1.
    QRadioButton* modeButton(int output, int mode) const;
    QCheckBox* statusBox(int output) const { return m_status.value(output); }
    QLabel* columnLabel(int output) const { return m_columnLabels.value(output); }
    QLabel* allLabel() const { return m_allLabel; }
    QToolButton* applyButton() const { return m_apply; }
    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }

signals:
    void returnToMainPanel();

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onOK();
    void onApply();
    void onAutoAllToggled(bool on);
    void onManualAllToggled(bool on);
    void onCloseAllToggled(bool on);
    void onAutoBtnToggled(bool on);
    void onManualBtnToggled(bool on);
    void onCloseBtnToggled(bool on);

private:
    void setAll(int mode, bool on);
    void countMode(int mode);
    int listedOutputs() const;

    ALARM_OUT_CONFIG_INFO* m_record = nullptr;
    QList<QRadioButton*> m_modes[3]; // by mode, in output order
    QRadioButton* m_all[3] = {};
    QList<QCheckBox*> m_status;
    QList<QLabel*> m_columnLabels;
    QList<QButtonGroup*> m_groups;
    QLabel* m_allLabel = nullptr;
    QToolButton* m_apply = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
};

class CAlarmIOConfig : public QWidget
{
    Q_OBJECT

public:
    explicit CAlarmIOConfig(QWidget* parent);

    QTabWidget* tabs() const { return m_tabs; }

signals:
    void returnToMainPanel();

public slots:
    void onOk();
    void onApply();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTabWidget* m_tabs = nullptr;
};
