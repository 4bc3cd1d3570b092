#pragma once
// CEncodeMediaConfig: the "Media" tab of the encode configuration, the main and the extra stream
// of the bound channel (codec, resolution, quality, frame rate, stream control, bit rate, I-frame
// interval, video and audio) and the encoding profile. It edits the device's whole encode record
// (every channel's streams and the device's encoding abilities) and changes only the bound
// channel's part and the device-wide fields it owns. Every change that affects the bit rate asks
// the device for suggested rates, and after a resolution change the next answer also works out
// what the encode power still allows the extra stream (EncodeBudget.h).
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/channel/LoadedTarget.h"
#include "platform/configrecords/Encode.h"

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;

class CEncodeMediaConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CEncodeMediaConfig(QWidget* parent);
    ~CEncodeMediaConfig() override;

    // The form's widgets, by their object names.
    struct Form
    {
        QGridLayout* grid = nullptr;
        QLabel* label = nullptr;
        QLabel* label_16 = nullptr;
        QLabel* label_2 = nullptr;
        QLabel* label_3 = nullptr;
        QLabel* label_8 = nullptr;
        QLabel* label_4 = nullptr;
        QLabel* label_5 = nullptr;
        QLabel* label_6 = nullptr;
        QLabel* label_7 = nullptr;
        QLabel* label_9 = nullptr;
        QLabel* labelStaticEncode = nullptr;
        QComboBox* comboBoxCompressionMain = nullptr;
        QComboBox* comboBoxCompressionExtra = nullptr;
        QComboBox* comboBoxResolutionMain = nullptr;
        QComboBox* comboBoxResolutionExtra = nullptr;
        QComboBox* comboBoxQualityMain = nullptr;
        QComboBox* comboBoxQualityExtra = nullptr;
        QComboBox* comboBoxFPSMain = nullptr;
        QComboBox* comboBoxFPSExtra = nullptr;
        QComboBox* comboBoxStreamCtrlMain = nullptr;
        QComboBox* comboBoxStreamCtrlExtra = nullptr;
        QComboBox* comboBoxBitRateMain = nullptr;
        QComboBox* comboBoxBitRateExtra = nullptr;
        QComboBox* comboBoxIFrameInterMain = nullptr;
        QComboBox* comboBoxIFrameInterExtra = nullptr;
        QComboBox* comboBoxStaticEncodeMain = nullptr;
        QCheckBox* checkBoxVideoMain = nullptr;
        QCheckBox* checkBoxAudioMain = nullptr;
        QCheckBox* checkBoxVideoExtra = nullptr;
        QCheckBox* checkBoxAudioExtra = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        QHBoxLayout* horizontalLayout_3 = nullptr;
        QFrame* spacer = nullptr;

        void setupUi(QWidget* page);
        void retranslateUi(QWidget* page);
    };
    const Form& form() const { return m_ui; }
    configrecords::ENCODE_CONFIG_INFO* record() const { return m_record; }
    int currentChannel() const { return m_channel; }
    bool isLoaded() const { return m_loaded; }
    // The array the extra-resolution query sends (entry 7 marks a re-query after a budget refill).
    const int* extraQueryValues() const { return m_extraValues.data(); }

signals:
    void returnToMainPanel();
    void getCodeStearmValue(char* record, int channel, int stream, int* values);
    void getCodeStreamValueByFrameChanged(char* record, int channel, char* format, int stream, int* values);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onUpdateQualifiedRate(int stream, char* values);
    void onUpdateEncodeBitRateValue(int stream, char* values, int status);
    void onChangeCurrentIndexCompressionMain(int index);
    void onChangeCurrentIndexResolutionMain(int index);
    void onChangeCurrentIndexQualityMain(int index);
    void onChangeCurrentIndexFPSMain(int index);
    void onChangeCurrentIndexStreamCtrlMain(int index);
    void onChangeCurrentIndexResolutionExtra(int index);
    void onChangeCurrentIndexQualityExtra(int index);
    void onChangeCurrentIndexFPSExtra(int index);
    void onChangeCurrentIndexStreamCtrlExtra(int index);
    void onExtraVideoCheckStateChanged(int state);

protected:
    void showEvent(QShowEvent* event) override;

private:
    configrecords::ChannelEncodeRecord& channelRecord() const;
    configrecords::StreamEncodeBlock& block(int stream) const;
    // Whether the record has settings for the channel: 0 .. min(64, channelCount) - 1.
    bool channelInRecord(int channel) const;
    void enableExtraControls(bool on);
    QComboBox* bitRateComboFor(int stream) const;
    static void fillBitRateCombo(QComboBox* combo, const int* values, int threshold);
    void fillCompression(QComboBox* combo, const int32_t* offered, int32_t current);
    void fillResolution(QComboBox* combo, const int32_t* offered, int32_t current);
    static void fillFrameRates(QComboBox* combo, int maximum);
    void fillProfiles();
    // The descriptor at position `index` among the offered resolutions, -1 for none.
    static int offeredResolutionAt(const int32_t* offered, int index);
    void setResolution(int stream, int index);
    void query(int stream, int* values = nullptr);
    void queryFrameChange(int stream);
    void setStreamControl(int stream, int index);
    // After a resolution change: limits the extra stream to the encode power left for it
    // (encodebudget::computeExtraBudget, whose pickResolution gives the ceiling and the limit) and
    // refills its resolution and frame-rate lists.
    void recomputeExtraStream();

    Form m_ui;
    configrecords::ENCODE_CONFIG_INFO* m_record = nullptr;
    configrecords::ChannelEncodeRecord m_recordCopy{};
    int m_channel = 0;
    bool m_loaded = false;
    bool m_budgetPending = false;
    bool m_requery = false;
    bool m_profileShown = false;
    std::array<int, configrecords::kCodeStreamValues> m_extraValues{};
    std::array<int, configrecords::kCodeStreamValues> m_queryValues{};
    LoadedTarget m_loadedFor;
};
