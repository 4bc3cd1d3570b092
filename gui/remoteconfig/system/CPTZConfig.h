#pragma once
// CPTZConfig: the page behind "PTZ Config" (code 42). It sets how the bound channel talks to its
// pan-tilt-zoom head over the device's serial line: protocol (one of the device's names), head
// address, baud rate, data bits, stop bits and parity. Only the bound channel's 60-byte record is
// written; everything else goes back as read. A bound channel outside the record's 64 leaves the
// page disabled and unsaved.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/channel/LoadedTarget.h"
#include "platform/configrecords/SystemPages.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

class CPTZConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CPTZConfig(QWidget* parent);

    struct Form
    {
        QGridLayout* grid = nullptr;
        QLabel* label = nullptr;
        QComboBox* comboBoxProtocol = nullptr;
        QLabel* label_2 = nullptr;
        QLineEdit* lineEditAddress = nullptr;
        QLabel* label_3 = nullptr;
        QComboBox* comboBoxBaudRate = nullptr;
        QLabel* label_4 = nullptr;
        QComboBox* comboBoxDataBits = nullptr;
        QLabel* label_5 = nullptr;
        QComboBox* comboBoxStopBits = nullptr;
        QLabel* label_6 = nullptr;
        QComboBox* comboBoxPartity = nullptr;
        QToolButton* toolButtonApply = nullptr;
        QToolButton* toolButtonOK = nullptr;
        QToolButton* toolButtonCancel = nullptr;

        void setupUi(QWidget* page);
        void retranslateUi(QWidget* page);
    };
    const Form& form() const { return m_ui; }
    configrecords::PTZ_CONFIG_INFO* record() const { return m_record; }

signals:
    void returnToMainPanel();

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onNotifyUpdateResult(int nType, int nResult) override;
    void onOK();
    void onApply();
    void onAddressChanged(QString text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Form m_ui;
    configrecords::PTZ_CONFIG_INFO* m_record = nullptr;
    LoadedTarget m_loadedFor;
};
