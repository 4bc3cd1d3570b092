#pragma once
// The eight pages of the network tab. Each is a configuration page of one code and record
// (platform/configrecords/Network.h): it loads the record of the bound device and channel when
// shown, fills its form, and on save writes the form back and sends the record. A page whose record
// has not arrived (read pending or failed) saves and tests nothing. The form's widgets carry their
// object names ("lineEditIP", "checkBoxEnable" ...).
#include "gui/remoteconfig/CConfigPageBase.h"
#include "platform/configrecords/Network.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTextBrowser;
class QToolButton;
class QModelIndex;

// TCP/IP: code 2, the whole net-common record.
class CNetTCPIPConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetTCPIPConfig(QWidget* parent = nullptr);
    // The port check before a save: false, with its toast, when a port is reserved or doubled.
    bool checkPortConflict();

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onEnableDHCP(int state);
    void onTCPPortChanged(const QString& text);
    void onHttpPortChanged(const QString& text);
    void onOnvifPortChanged(const QString& text);

private:
    netrecord::NetCommon* m_record = nullptr;
    QComboBox* m_interfaces = nullptr;
    QCheckBox* m_dhcp = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_mask = nullptr;
    QLineEdit* m_gateway = nullptr;
    QLineEdit* m_dns1 = nullptr;
    QLineEdit* m_dns2 = nullptr;
    QLineEdit* m_tcpPort = nullptr;
    QLineEdit* m_httpPort = nullptr;
    QLabel* m_onvifLabel = nullptr;
    QLineEdit* m_onvifPort = nullptr;
    QLineEdit* m_mac = nullptr;
    QCheckBox* m_highSpeed = nullptr;
    QComboBox* m_policy = nullptr;
};

// RTSP: code 10, the net-common record of which a save sends the RTSP block only.
class CNetRTSPConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetRTSPConfig(QWidget* parent = nullptr);
    bool checkPortConflict();

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onCheckEnabledChanged(int state);
    void onPortChanged(int oldPosition, int newPosition);

private:
    netrecord::NetCommon* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_port = nullptr;
};

// DAS: code 3.
class CNetDASConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetDASConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onCheckEnabledChanged(int state);

private:
    netrecord::Das* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_serial = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};

// Cloud: code 4.
class CNetQuorCloudConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetQuorCloudConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onCheckEnabledChanged(int state);

private:
    netrecord::Cloud* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_mtu = nullptr;
};

// PPPoE: code 9.
class CNetPPOEConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetPPOEConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onCheckEnabledChanged(int state);

private:
    netrecord::Pppoe* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_ip = nullptr;
};

// E-mail: code 5, and the mail test (code 6) of what the form holds.
class CNetEmailConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetEmailConfig(QWidget* parent = nullptr);
    // Mail tests sent whose answer has not come yet.
    int pendingTests() const { return int(m_tests.size()); }

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onCheckEnabledChanged(int state);
    void onbtnTest();
    void onUpdateNetEmailTestResult(long deviceID, int channel, int result);

private:
    void formToRecord();

    netrecord::Email* m_record = nullptr;
    long m_device = 0;
    int m_channel = 0;
    // Each test sends its own copy of the record, kept until its answer: the library may read it
    // after the call, and a later edit or load must not change what is being tested.
    std::deque<QByteArray> m_tests;
    QCheckBox* m_enable = nullptr;
    QPushButton* m_test = nullptr;
    QLabel* m_status = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_port = nullptr;
    QCheckBox* m_ssl = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_sender = nullptr;
    QLineEdit* m_recipient = nullptr;
    QLineEdit* m_subject = nullptr;
};

// FTP: code 7.
class CNetFTPConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetFTPConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onCheckEnabledChanged(int state);
    void onServerPortChanged(int oldPosition, int newPosition);
    void oncheckBoxAnonymousChanged(int state);

private:
    netrecord::Ftp* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_port = nullptr;
    QCheckBox* m_anonymous = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_maxFile = nullptr;
    QLineEdit* m_path = nullptr;
};

// DDNS: code 8; the device's type list and the entry of the type selected.
class CNetDDNSConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetDDNSConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onSelectDDNS(int index);
    void onCheckEnabledChanged(int state);

private:
    netrecord::Ddns* m_record = nullptr;
    QComboBox* m_types = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_domain = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};

// ---- Pages the network tab does not offer ----
// Built whole, so that they can be offered: each loads, edits and saves its record through the
// configuration window that hosts it.

// NTP: code 14.
class CNetNTPConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetNTPConfig(QWidget* parent = nullptr);
    // The zone list: the saved value is an item's position.
    static QStringList timeZoneNames();

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onstateChanged(int state);

private:
    netrecord::Ntp* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_port = nullptr;
    QComboBox* m_zone = nullptr;
    QLineEdit* m_interval = nullptr;
};

// Mobile monitoring: code 17.
class CNetMobileConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetMobileConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onstateChanged(int state);

private:
    netrecord::Mobile* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_port = nullptr;
};

// UPnP: code 18. Only the switch is saved; the ports are the device's mappings.
class CNetUPNPConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetUPNPConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;

private:
    netrecord::Upnp* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_httpPort = nullptr;
    QLineEdit* m_tcpPort = nullptr;
    QLineEdit* m_mobilePort = nullptr;
    QTextBrowser* m_tip = nullptr;
};

// IP filter: code 11. Edits work on a copy of the record, so switching the list shown loses
// nothing; a save copies it into the record sent.
class CNetIPFiliter : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetIPFiliter(QWidget* parent = nullptr);
    ~CNetIPFiliter() override;

    // This computer's own IPv4 addresses (host order), which no list may hold. By default the
    // addresses of the network interfaces; tests give their own.
    using HostAddresses = std::function<QList<quint32>()>;
    static void setHostAddressSource(HostAddresses source);
    static QList<quint32> hostAddresses();
    const netrecord::IpFilter& workingCopy() const { return *m_work; }

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onCurrentChangedIndexRestrictType(int index);
    void onAddIPAddress();
    void onDeleteIPAddress();
    void onstateChanged(int state);

private:
    int32_t* selectedList() const;
    void listAddresses(const int32_t* list);
    void appendRow(quint32 host);
    void storeTable();

    QStandardItemModel* m_model = nullptr;
    QCheckBox* m_enable = nullptr;
    QComboBox* m_restrictType = nullptr;
    QLineEdit* m_address = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_delete = nullptr;
    QTableView* m_table = nullptr;
    netrecord::IpFilter* m_record = nullptr;
    std::unique_ptr<netrecord::IpFilter> m_work;
    bool m_typeConnected = false;
};

// Wi-Fi: code 19, and the device's access-point search (code 20) into a buffer the page owns.
class CNetWifiConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetWifiConfig(QWidget* parent = nullptr);
    ~CNetWifiConfig() override;
    char* searchBuffer() const { return m_searchBuffer.get(); }
    // The access point taken over by a click, or -1.
    int chosenEntry() const { return m_chosen; }
    static QString signalText(int level);

signals:
    void emitSearchWifiDevices(char* buffer);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onstateChangedWifi(int state);
    void onstateChangedDHCP(int state);
    void onIndexChangedKeyType(int index);
    void onbtnSearch();
    void ongetSeviceWifiDevices(char* buffer);
    void onClickedRow(const QModelIndex& index);

private:
    int entryCount() const;
    void showKeyType(bool shown);

    QStandardItemModel* m_model = nullptr;
    int m_keyType = 1;
    QTableView* m_table = nullptr;
    QToolButton* m_search = nullptr;
    QCheckBox* m_enable = nullptr;
    QCheckBox* m_dhcp = nullptr;
    QLineEdit* m_ssid = nullptr;
    QComboBox* m_encryption = nullptr;
    QLabel* m_keyTypeLabel = nullptr;
    QComboBox* m_keyTypes = nullptr;
    QLineEdit* m_key = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_mask = nullptr;
    QLineEdit* m_gateway = nullptr;
    netrecord::Wifi* m_record = nullptr;
    const netrecord::WifiSearch* found() const
    {
        return reinterpret_cast<const netrecord::WifiSearch*>(m_searchBuffer.get());
    }
    // The search answer's buffer, which the library writes from its own thread; a search not
    // answered yet leaves it to the library when the page goes.
    std::unique_ptr<char[]> m_searchBuffer;
    bool m_searchPending = false;
    int m_chosen = -1;
};

// IPv6: code 32; address and gateway checked with the facade's IPv6 helpers before a save.
class CNetIpv6Config : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetIpv6Config(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;

private:
    netrecord::Ipv6* m_record = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_prefix = nullptr;
    QLineEdit* m_gateway = nullptr;
};

class NetSlotList;

// 3G dial-up: code 16.
class CNet3GConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNet3GConfig(QWidget* parent = nullptr);
    ~CNet3GConfig() override;

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onstateChanged(int state);

private:
    netrecord::Dialup3g* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_apn = nullptr;
    QLineEdit* m_dialNumber = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_ip = nullptr;
};

// Alarm centre: code 21; five protocol slots, edited one at a time from the protocol list.
class CNetAlarmCenterConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetAlarmCenterConfig(QWidget* parent = nullptr);
    ~CNetAlarmCenterConfig() override;

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void updateChangedType(int position);
    void onstateChanged(int state);

private:
    void showSlot(int slot);
    void storeSlot(int slot);

    netrecord::AlarmCenter* m_record = nullptr;
    std::unique_ptr<NetSlotList> m_slots;
    QComboBox* m_protocols = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_port = nullptr;
    QCheckBox* m_alarmReport = nullptr;
    QCheckBox* m_logReport = nullptr;
};

// Active registration: code 15; five registration slots, edited one at a time from the type list.
class CNetVELKConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetVELKConfig(QWidget* parent = nullptr);
    ~CNetVELKConfig() override;

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onchangedDDNSType(int position);
    void onstateChanged(int state);

private:
    void showSlot(int slot);
    void storeSlot(int slot);

    netrecord::ActiveRegister* m_record = nullptr;
    std::unique_ptr<NetSlotList> m_slots;
    QComboBox* m_types = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_interval = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};

// Domain server: code 26. The "Heart" field has no place in the record.
class CNetDomainServerSetConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetDomainServerSetConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onStateChanged(int state);

private:
    netrecord::DomainServer* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};

// God-eye: code 27.
class CNetGodEyeConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetGodEyeConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onStateChanged(int state);

private:
    netrecord::GodEye* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_mainAddress = nullptr;
    QLineEdit* m_mainPort = nullptr;
    QLineEdit* m_extraAddress = nullptr;
    QLineEdit* m_extraPort = nullptr;
};

// Network keyboard: code 28; the protocols are chosen from the device's own name tables.
class CNetKeyBoardConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetKeyBoardConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onStateChanged(int state);

private:
    netrecord::Keyboard* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QComboBox* m_transfer = nullptr;
    QLineEdit* m_port = nullptr;
    QComboBox* m_control = nullptr;
    QLineEdit* m_address = nullptr;
};

// Local SDK platform: code 29.
class CNetLocalSDKPlatformConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetLocalSDKPlatformConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onStateChanged(int state);

private:
    QList<QWidget*> fields() const;

    netrecord::LocalSdk* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QComboBox* m_isp = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_id = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_service = nullptr;
    QLineEdit* m_deviceName = nullptr;
    QLineEdit* m_domainId = nullptr;
    QList<QWidget*> m_radios;
};

// Phone message: code 24.
class CNetPhoneConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetPhoneConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onStateChanged(int state);

private:
    netrecord::PhoneMessage* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_phones[netrecord::kPhoneNumbers] = {};
    QLineEdit* m_sendTimes = nullptr;
};

// Multimedia message: code 25.
class CNetPhoneMultiMediaMsgConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetPhoneMultiMediaMsgConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onStateChanged(int state);

private:
    QList<QWidget*> fields() const;

    netrecord::PhoneMms* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_phones[netrecord::kPhoneNumbers] = {};
    QLineEdit* m_gateway = nullptr;
    QLineEdit* m_gatewayPort = nullptr;
    QLineEdit* m_mmsc = nullptr;
    QLineEdit* m_mmscPort = nullptr;
};

// Push message server: code 22, and the clear of its phone list (code 23). Only the switch is
// shown and saved; the rest of the record goes back as the device sent it.
class CNetPMSConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetPMSConfig(QWidget* parent = nullptr);
    // The clear request: one int32 0 that lives as long as the page.
    const int32_t& clearValue() const { return m_clear; }

signals:
    void emitclearPhoneInfoNum(int type, char* buffer, int length);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onstateChanged(int state);
    void onbtnClear();
    void onUpdateNetPMSClearPhoneInfoNum(int result);

private:
    netrecord::PushMessage* m_record = nullptr;
    int32_t m_clear = 0;
    QCheckBox* m_enable = nullptr;
    QLabel* m_maxSub = nullptr;
    QToolButton* m_clearButton = nullptr;
};

// SPVMN platform: code 30. The form is a layout only: the record goes back as the device sent it.
class CNetSPVMNConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetSPVMNConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;

private:
    char* m_record = nullptr;
};

// P2P UID: code 33; the UID is shown only, the switch is hidden.
class CNetTutkConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetTutkConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onStateChanged(int state);

private:
    netrecord::Tutk* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_uid = nullptr;
};

// VPN: code 31; the server by its address ("IP", byte 8) or by name and port, as the device says.
class CNetVPNConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CNetVPNConfig(QWidget* parent = nullptr);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onStateChanged(int state);

private:
    netrecord::Vpn* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_serverNameLabel = nullptr;
    QLineEdit* m_serverName = nullptr;
    QLabel* m_ipLabel = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_address = nullptr;
    QLabel* m_portLabel = nullptr;
    QLineEdit* m_port = nullptr;
};
