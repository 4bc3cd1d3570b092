#pragma once
// cuartconfig: the device's serial port (code 65): what the port is used for, baud rate, data
// bits, stop bits and parity. The configuration window builds it hidden and no button opens it;
// shown, it loads and saves like every configuration page. The use of the port is the device's
// own word ("GPS" ...): the load selects the item of that word, the save writes the word, never
// its translation.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/channel/LoadedTarget.h"
#include "platform/configrecords/SystemPages.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QToolButton;

class cuartconfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit cuartconfig(QWidget* parent);

    struct Form
    {
        QGridLayout* grid = nullptr;
        QLabel* label = nullptr;
        QComboBox* comboBoxFunction = nullptr;
        QLabel* label_2 = nullptr;
        QComboBox* comboBoxBaudRate = nullptr;
        QLabel* label_3 = nullptr;
        QComboBox* comboBoxDataBits = nullptr;
        QLabel* label_4 = nullptr;
        QComboBox* comboBoxStopBits = nullptr;
        QLabel* label_5 = nullptr;
        QComboBox* comboBoxPartity = nullptr;
        QToolButton* toolButtonApply = nullptr;
        QToolButton* toolButtonOK = nullptr;
        QToolButton* toolButtonCancel = nullptr;

        void setupUi(QWidget* page);
        void retranslateUi(QWidget* page);
    };
    const Form& form() const { return m_ui; }
    configrecords::UART_CONFIG_INFO* record() const { return m_record; }

signals:
    void returnToMainPanel();

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onOK();
    void onApply();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Form m_ui;
    configrecords::UART_CONFIG_INFO* m_record = nullptr;
    LoadedTarget m_loadedFor;
};
