#pragma once
// The eight pages of the network tab. Each is a configuration page of one code and record
// (platform/configrecords/Network.h): it loads the record of the bound device and channel when
// shown, fills its form, and on save writes the form back and sends the record. A page whose record
// has not arrived (read pending or failed) saves and tests nothing. The form's widgets carry their
// object names ("lineEditIP", "checkBoxEnable" ...).
#include "gui/remoteconfig/CConfigPageBase.h"
#include "platform/configrecords/Network.h"

#include <QByteArray>
#include <deque>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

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
