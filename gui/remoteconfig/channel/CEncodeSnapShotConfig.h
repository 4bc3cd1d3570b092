#pragma once
// CEncodeSnapShotConfig: the size, quality and interval of the device's snapshots, kept in the
// main stream of channel 0 of the encode record (whatever channel is bound). The encode tabs
// create it hidden and nothing shows it; shown, it loads and saves like every configuration page.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/channel/LoadedTarget.h"
#include "platform/configrecords/Encode.h"

class QComboBox;
class QGridLayout;
class QLabel;

class CEncodeSnapShotConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CEncodeSnapShotConfig(QWidget* parent);

    struct Form
    {
        QGridLayout* grid = nullptr;
        QLabel* label = nullptr;
        QLabel* label_2 = nullptr;
        QLabel* label_3 = nullptr;
        QLabel* label_4 = nullptr;
        QComboBox* comboBoxResolution = nullptr;
        QComboBox* comboBoxQuality = nullptr;
        QComboBox* comboBoxInterval = nullptr;

        void setupUi(QWidget* page);
        void retranslateUi(QWidget* page);
    };
    const Form& form() const { return m_ui; }
    configrecords::ENCODE_CONFIG_INFO* record() const { return m_record; }

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Form m_ui;
    configrecords::ENCODE_CONFIG_INFO* m_record = nullptr;
    LoadedTarget m_loadedFor;
};
