// The SPVMN platform, P2P UID and VPN pages.
#include "gui/remoteconfig/FormKit.h"
#include "gui/remoteconfig/network/NetworkPages.h"
#include "gui/remoteconfig/network/NetworkRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>

using namespace formkit;
using namespace netpage;

// ---- SPVMN platform ----

CNetSPVMNConfig::CNetSPVMNConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetSPVMNConfig");
    setWindowTitle("CNetSPVMNConfig");
    resize(620, 360);
    // The record is a plain char buffer without a struct, so its size comes from a constant
    // instead of sizeof.
    setConfigType(netrecord::kCodeSpvmn, &m_record, int(netrecord::kSpvmnSize));

    // No widget of this form is kept in a member; each is a child of the page, to be found by its
    // object name.
    auto* outer = new QGridLayout(this);
    // Has no parent at first; addLayout below hands it to the outer grid, as it does with the
    // lower one. The closing 0 or 2 of the addRow calls lets two label and field pairs share a
    // row.
    auto* upper = new QGridLayout;
    upper->addWidget(checkBox(this, "checkBoxEnable", tr("Enable")), 0, 0, 1, 2);
    addRow(upper, 1, this, "labelSerSerialNo", tr("SerSerialNo"), lineEdit(this, "lineEditSerSerialNo"), 0);
    addRow(upper, 1, this, "labelSerDNS", tr("SerDNS"), lineEdit(this, "lineEditSerDNS"), 2);
    addRow(upper, 2, this, "labelSerIP", tr("SerIP"), lineEdit(this, "lineEditSerIP"), 0);
    addRow(upper, 2, this, "labelSerPort", tr("SerPort"), lineEdit(this, "lineEditSerPort"), 2);
    addRow(upper, 3, this, "labelDevNo", tr("DevNo"), lineEdit(this, "lineEditDevNo"), 0);
    addRow(upper, 3, this, "labelRegPasswd", tr("RegPasswd"), passwordEdit(this, "lineEditRegPasswd"), 2);
    addRow(upper, 4, this, "labelLocalSer", tr("LocalSer"), lineEdit(this, "lineEditLocalSer"), 0);
    addRow(upper, 4, this, "labelRegEffect", tr("RegEffect"), lineEdit(this, "lineEdit_9"), 2);
    addRow(upper, 5, this, "labelHeartBeat", tr("HeartBeat"), lineEdit(this, "lineEditHeartBeat"), 0);
    outer->addLayout(upper, 0, 0);
    outer->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    outer->addWidget(
        label(this, "label_16",
              tr("--------------------------------------------------------------------------------")),
        1, 0, 1, 2);
    auto* lower = new QGridLayout;
    auto* channels = new QComboBox(this);
    channels->setObjectName("comboBoxChannel");
    auto* alarms = new QComboBox(this);
    alarms->setObjectName("comboBoxAlarm");
    addRow(lower, 0, this, "labelChannel", tr("Channel"), channels, 0);
    addRow(lower, 1, this, "labelChanSerialNo", tr("ChanSerialNo"), lineEdit(this, "lineEditChanSerialNo"),
           0);
    addRow(lower, 1, this, "labelChannelAlarmLevel", tr("AlarmLevel"),
           lineEdit(this, "lineEditChannelAlarmLevel"), 2);
    addRow(lower, 2, this, "labelAlarm", tr("Alarm"), alarms, 0);
    addRow(lower, 3, this, "labelAlarmSerialNo", tr("AlarmSerialNo"), lineEdit(this, "lineEditAlarmSerialNo"),
           0);
    addRow(lower, 3, this, "labelAlarmLevel", tr("AlarmLevel"), lineEdit(this, "lineEditAlarmLevel"), 2);
    outer->addLayout(lower, 2, 0);
    outer->setRowStretch(3, 1);
}

// Fills no field. It only keeps notices about other records, devices or channels from reaching the
// base class.
void CNetSPVMNConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetSPVMNConfig::onSaveConfig()
{
    // The record goes back as the device sent it; before it arrived there is nothing to send.
    if (refuseUntilLoaded())
        return;
    CConfigPageBase::onSaveConfig();
}

// ---- P2P UID ----

CNetTutkConfig::CNetTutkConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetTutkConfig");
    setWindowTitle("CNetTutkConfig");
    resize(400, 200);
    setConfigType(netrecord::kCodeTutk, &m_record, int(sizeof(netrecord::Tutk)));

    auto* outer = new QGridLayout(this);
    auto* grid = new QGridLayout;
    QLabel* enableLabel = label(this, "labelEnable", tr("Enable"));
    enableLabel->setMinimumHeight(25);
    m_enable = checkBox(this, "checkBoxEnable", QString());
    m_enable->setMinimumHeight(25);
    grid->addWidget(enableLabel, 0, 0);
    grid->addWidget(m_enable, 0, 1);
    QLabel* uidLabel = label(this, "labelTUTKUUID", tr("UID"));
    uidLabel->setMinimumHeight(25);
    m_uid = lineEdit(this, "lineEditTUTKUUID", 200);
    m_uid->setMinimumHeight(25);
    grid->addWidget(uidLabel, 1, 0);
    grid->addWidget(m_uid, 1, 1);
    outer->addLayout(grid, 0, 0);
    outer->setRowStretch(1, 1);
    outer->setColumnStretch(1, 1);
    // Hidden, but still in use: the box carries the switch from onUpdateConfig to onSaveConfig.
    enableLabel->hide();
    m_enable->hide();
    m_uid->setEnabled(false);

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetTutkConfig::onStateChanged);
}

// Runs for changes made by code too, so the setChecked in onUpdateConfig can enable the UID field
// for a moment.
void CNetTutkConfig::onStateChanged(int state)
{
    m_uid->setEnabled(state != Qt::Unchecked);
}

void CNetTutkConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    m_enable->setChecked(m_record->enable != 0);
    showEndedText(m_uid, m_record->uid, TextCodec::Latin1);
    // Must come after setChecked. With enable at 1 on a fresh page, the box goes from unchecked to
    // checked, onStateChanged enables the field, and this line disables it again.
    m_uid->setEnabled(false);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetTutkConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    // Any nonzero switch comes back as 1: a loaded 5 checks the box and is saved as 1.
    m_record->enable = m_enable->isChecked() ? 1 : 0;
    // The field is disabled after a load, so this writes back the text that was shown. The codec
    // must stay the same as in onUpdateConfig, or the bytes could change on the way.
    storeEndedText(m_uid, m_record->uid, TextCodec::Latin1);
    CConfigPageBase::onSaveConfig();
}

// ---- VPN ----

CNetVPNConfig::CNetVPNConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetVPNConfig");
    setWindowTitle("CNetVPNConfig");
    resize(520, 260);
    setConfigType(netrecord::kCodeVpn, &m_record, int(sizeof(netrecord::Vpn)));

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 0, 0);
    m_user = lineEdit(this, "lineEditUserName", 0);
    m_password = passwordEdit(this, "lineEditPassword", 0);
    m_serverName = lineEdit(this, "lineEditServerName", 0);
    // setMaxLength counts characters of the text, not bytes of the record. The address and port
    // fields get no such limit.
    for (QLineEdit* e : {m_user, m_password, m_serverName})
        e->setMaxLength(64);
    m_ip = lineEdit(this, "lineEditHostIP", 0);
    // The device's own address of the server, shown only.
    m_address = lineEdit(this, "lineEditIPAddress", 0);
    m_address->setReadOnly(true);
    m_port = lineEdit(this, "lineEditPort", 0);
    for (QLineEdit* e : {m_user, m_password, m_serverName, m_ip, m_address, m_port})
        e->setMaximumWidth(kFieldWidth);
    addRow(grid, 1, this, "labelUserName", tr("UserName"), m_user);
    addRow(grid, 2, this, "labelPassword", tr("Password"), m_password);
    // The labels of the server name, IP and port are kept because onUpdateConfig shows or hides
    // each with its field.
    m_serverNameLabel = addRow(grid, 3, this, "labelServerName", tr("ServerName"), m_serverName);
    m_ipLabel = label(this, "labelHostIP", tr("IP"));
    // Shares row 3 with the server name, which takes columns 0 and 1. After a load only one of the
    // two pairs is visible.
    grid->addWidget(m_ipLabel, 3, 2);
    grid->addWidget(m_ip, 3, 3);
    addRow(grid, 4, this, "labelIPAddress", tr("Address"), m_address);
    m_portLabel = addRow(grid, 5, this, "labelPort", tr("Port"), m_port);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(4, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetVPNConfig::onStateChanged);
}

// Only a full check enables the fields. The server name and port are not in the list, so the
// switch does not affect them.
void CNetVPNConfig::onStateChanged(int state)
{
    setAllEnabled({m_user, m_password, m_ip}, state == Qt::Checked);
}

// The record's byName, not the user, decides which form of the server is shown, and no widget here
// changes it.
void CNetVPNConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::Vpn& r = *m_record;
    const bool byName = r.byName != 0;
    m_ipLabel->setVisible(!byName);
    m_ip->setVisible(!byName);
    // The list type is spelled out because it mixes QLabel and QLineEdit pointers, from which a
    // braced list cannot deduce one element type.
    for (QWidget* w : std::initializer_list<QWidget*>{m_serverNameLabel, m_serverName, m_portLabel, m_port})
        w->setVisible(byName);
    if (byName) {
        showText(m_serverName, r.serverName);
        m_port->setText(QString::number(r.port));
        // The user cannot edit the port, yet onSaveConfig still reads it back from this field.
        m_port->setEnabled(false);
    } else {
        // Emptied so that the name and port of an earlier record do not linger in the hidden
        // fields.
        m_serverName->clear();
        m_port->clear();
    }
    showSwitch(m_enable, r.enable);
    showText(m_password, r.password);
    showText(m_user, r.user);
    m_address->setText(ipv4Text(r.address));
    m_ip->setText(ipv4Text(r.ip));
    // Called by hand because stateChanged fires only on a change. On a fresh page the box is
    // unchecked and the fields are enabled, so a record with the switch off would otherwise leave
    // them editable.
    onStateChanged(m_enable->checkState());
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

// Stores user and password whether the switch is on or off, then only the form of the server that
// the record uses.
void CNetVPNConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    netrecord::Vpn& r = *m_record;
    storeText(m_password, r.password);
    storeText(m_user, r.user);
    r.enable = switchOf(m_enable);
    // Takes the same branch as the load did. In address mode the name and port fields were
    // cleared, so they are not stored and the record keeps the device's values. An IP text that
    // storeIPv4 refuses becomes 0 and the save goes on, whereas the TCP/IP page stops with a
    // message.
    if (r.byName != 0) {
        storeText(m_serverName, r.serverName);
        r.port = signedOf(m_port->text());
    } else if (!storeIPv4(&r.ip, m_ip->text())) {
        // The "IP" field is byte 8, as it is shown; the "Address" field is never written.
        r.ip = 0;
    }
    CConfigPageBase::onSaveConfig();
}
