#pragma once
// CRemoteChannelDlg ("Remote Channel Config"): the dialog in which the operator adds or edits one
// remote source of a recorder's digital channel. It asks the recorder for its remote-channel
// abilities and own network (code 62), searches the recorder's network for devices (code 63,
// locally or by protocol), changes a found device's address through CRemoteNetSetDlg (code 64),
// and on OK writes the form into its copy of the source, which the digital channel page takes.
//
// The answers come back as the configuration window's signals, relayed by the page. Every buffer
// handed to the library lives until its answer has arrived: one search runs at a time, and
// buffers still waiting when the dialog goes are kept until the library ends.
#include "gui/widgets/CFramelessDialog.h"
#include "platform/configrecords/Channels.h"

#include <QList>
#include <memory>

class CLoadingTableView;
class CRemoteNetSetDlg;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QModelIndex;
class QStandardItemModel;
class QToolButton;

class CRemoteChannelDlg : public CFramelessDialog
{
    Q_OBJECT

public:
    struct Form
    {
        QLabel* labelCfgName = nullptr;
        QLineEdit* lineEditCfgName = nullptr;
        QLabel* labelDevType = nullptr;
        QComboBox* comboBoxDevType = nullptr;
        QLabel* labelProtocol = nullptr;
        QComboBox* comboBoxProtocol = nullptr;
        QLabel* labelRemoteChannel = nullptr;
        QLineEdit* lineEditRemoteChannel = nullptr;
        QLabel* labelStream = nullptr;
        QComboBox* comboBoxStream = nullptr;
        QLabel* labelIPAddress = nullptr;
        QLineEdit* lineEditIPAddress = nullptr;
        QToolButton* toolButtonNetCommonConfig = nullptr;
        QLabel* labelPortNum = nullptr;
        QLineEdit* lineEditPortNum = nullptr;
        QLabel* labelUserName = nullptr;
        QLineEdit* lineEditUserName = nullptr;
        QLabel* labelPassword = nullptr;
        QLineEdit* lineEditPassword = nullptr;
        QFrame* line = nullptr;
        QLabel* labelProtocol1 = nullptr;
        QComboBox* comboBoxProtocol1 = nullptr;
        QToolButton* toolButtonSearch = nullptr;
        CLoadingTableView* tableViewDevice = nullptr;
        QToolButton* toolButtonOk = nullptr;
        QToolButton* toolButtonCancel = nullptr;
    };

    explicit CRemoteChannelDlg(QWidget* parent = nullptr);
    ~CRemoteChannelDlg() override;

    // Prepares a run: entry null adds a source at sourceIndex, else the entry is edited. Asks the
    // recorder for its remote-channel information.
    void setRemoteSource(const configrecords::RemoteSourceEntry* entry, int sourceIndex, long deviceId,
                         int channel);
    // The source as the last accepted run left it.
    configrecords::RemoteSourceEntry* remoteSource(configrecords::RemoteSourceEntry* out) const;

    const Form& form() const { return m_ui; }
    QStandardItemModel* resultModel() const { return m_model; }
    CRemoteNetSetDlg* netSetDialog() const { return m_netSet; }
    // The buffers the library answers into (tests answer into them as the library would).
    configrecords::DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO* remoteInfo() const
    {
        return reinterpret_cast<configrecords::DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO*>(m_remoteInfo.get());
    }
    configrecords::SDK_NetDevList* foundDevices() const
    {
        return reinterpret_cast<configrecords::SDK_NetDevList*>(m_found.get());
    }
    char* localSearchBuffer() const { return m_local.get(); }
    const configrecords::SDK_IPSetCfg& addressChange() const { return *change(); }
    bool searchPending() const { return m_pendingSearch != nullptr; }
    int chosenRow() const { return m_chosen; }

signals:
    void searchStateChanged(bool searching);

public slots:
    void onbtnOK();
    void onbtnCancel();
    void onbtnSearch();
    void onbtnSetNetConfig();
    void onProtocolChanged(int index);
    void onUpdateDeviceCofnig(long device, int channel, int type, char* record, int result);
    void onUpdateDigRemoteChannelConfig(long device, int channel, int type);
    void onClickedRow(const QModelIndex& index);
    void onUpdateSearchDevice(long device, int channel, int type, char* record, int result, int flag);
    void onUpdateModifyDeviceIP(long device, int channel, int type, int result);

private:
    void clearResults();
    void selectProtocolData(int data);
    configrecords::SDK_CONFIG_NET_COMMON* chosenRecord();
    bool textFits(const QString& text, size_t field, const QString& label);

    Form m_ui;
    QStandardItemModel* m_model = nullptr;
    CRemoteNetSetDlg* m_netSet = nullptr;
    long m_device = 0;
    int m_channel = 0;
    int m_sourceIndex = -1;
    configrecords::RemoteSourceEntry m_entry{};
    configrecords::SDK_IPSetCfg* change() const
    {
        return reinterpret_cast<configrecords::SDK_IPSetCfg*>(m_change.get());
    }
    // Zero-filled buffers the library writes into (kept as bytes so a waiting one can be handed
    // over to outlive the dialog).
    std::unique_ptr<char[]> m_remoteInfo;
    std::unique_ptr<char[]> m_found;
    std::unique_ptr<char[]> m_local;
    std::unique_ptr<char[]> m_change;
    configrecords::SDK_CONFIG_NET_COMMON m_saved{};
    QList<configrecords::SDK_CONFIG_NET_COMMON> m_localResults;
    bool m_infoPending = false;
    bool m_changePending = false;
    const char* m_pendingSearch = nullptr;
    bool m_filteredResults = false; // the table shows the search by protocol's answer
    int m_chosen = -1;
    int m_previousChosen = -1;
    int m_searchMode = 0;
};
