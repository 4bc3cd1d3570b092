#pragma once
// CDigitalChannelConfig: the "Digital Channel" tab of the channel manager. It edits a recorder's
// digital channels (configuration code 61, DIGIT_CHANNEL_CONFIG_INFO): per channel whether it is
// on, its link mode (one source, or several in turn with a tour time), time sync, decode priority
// and its list of up to 32 remote sources, each added or edited in CRemoteChannelDlg. The used
// source slots of a channel stay contiguous from slot 0, so table row k is slot k.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "platform/configrecords/Channels.h"

#include <memory>

class CRemoteChannelDlg;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QModelIndex;
class QStandardItemModel;
class QTableView;
class QToolButton;

class CDigitalChannelConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    struct Form
    {
        QLabel* labelChannel = nullptr;
        QComboBox* comboBoxChannel = nullptr;
        QCheckBox* checkBoxEnable = nullptr;
        QLabel* labelSync = nullptr;
        QCheckBox* checkBoxSync = nullptr;
        QComboBox* comboBoxTime = nullptr;
        QLabel* labelDecode = nullptr;
        QComboBox* comboBoxDecode = nullptr;
        QLabel* labelMode = nullptr;
        QComboBox* comboBoxMode = nullptr;
        QLabel* labelTourTime = nullptr;
        QLineEdit* lineEditTourTime = nullptr;
        QLabel* labelSec = nullptr;
        QLabel* labelNetConfigList = nullptr;
        QTableView* tableViewNetConfigList = nullptr;
        QToolButton* toolButtonAdd = nullptr;
        QToolButton* toolButtonDelete = nullptr;
    };

    explicit CDigitalChannelConfig(QWidget* parent);
    ~CDigitalChannelConfig() override;

    const Form& form() const { return m_ui; }
    configrecords::DIGIT_CHANNEL_CONFIG_INFO* record() const { return m_record; }
    QStandardItemModel* model() const { return m_model; }
    CRemoteChannelDlg* dialog() const { return m_dialog; }
    bool loaded() const { return m_loaded; }
    void setLoaded(bool loaded) { m_loaded = loaded; }
    int currentChannel() const { return m_channel; }
    int selectedRow() const { return m_selectedRow; }

    // The name a source's device type shows.
    static QString deviceTypeName(int type);

signals:
    void returnToMainPanel();
    void updateDigRemoteChannelConfig(long device, int channel, int type, char* record, int result);
    void updateDigRemoteChannelSearchDevice(long device, int channel, int type, char* record, int result,
                                            int length);
    void updateDigitalChannelModifyDeviceIP(long device, int channel, int type, int result);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onChangedChannel(int position);
    void onChangedMode(int mode);
    void onBtnAdd();
    void onBtnDelete();
    void onSetBtnEnable(int state);
    void onDoubleClickedRow(const QModelIndex& index);
    void onClickedRow(const QModelIndex& index);
    void onTourTimeChanged(const QString& text);
    void onTourTimeEditingFinished();

private:
    int channelCount() const;
    int listedChannel() const; // the channel list's item data, "All" as 0
    void showChannel(int c);
    void storeChannel(int c);
    void storeRows(int c);
    void applyRowChecks(int c, int mode);
    void appendRow(int row, const configrecords::RemoteSourceEntry& e);
    void setRowTexts(int row, const configrecords::RemoteSourceEntry& e);

    Form m_ui;
    configrecords::DIGIT_CHANNEL_CONFIG_INFO* m_record = nullptr;
    std::unique_ptr<configrecords::DIGIT_CHANNEL_CONFIG_INFO> m_scratch;
    CRemoteChannelDlg* m_dialog = nullptr;
    QStandardItemModel* m_model = nullptr;
    bool m_loaded = false;
    bool m_filling = false;
    int m_channel = 0;
    int m_tableMode = 0;
    int m_selectedRow = -1;
    bool m_timeLock = false;
    uint8_t m_syncLock = 0;
    uint8_t m_timeSyncModes = 0;
    long m_device = 0;
    int m_recordChannel = 0;
    bool m_rowChecks[configrecords::kDigitalChannels][64] = {};
};
