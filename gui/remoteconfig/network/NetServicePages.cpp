// The DAS, cloud and PPPoE pages: one record each, an Enable box and a few fields.
#include "gui/remoteconfig/FormKit.h"
#include "gui/remoteconfig/network/NetworkPages.h"
#include "gui/remoteconfig/network/NetworkRecord.h"

#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace formkit;
using namespace netpage;

// ---- DAS ----

CNetDASConfig::CNetDASConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetDASConfig");
    setWindowTitle("CNetDASConfig");
    resize(400, 300);
    // The struct named in sizeof has to be the one that belongs to this code, since the base class
    // receives the length only as a number.
    setConfigType(netrecord::kCodeDas, &m_record, int(sizeof(netrecord::Das)));

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 4);
    m_serial = lineEdit(this, "lineEditSerialNO");
    m_server = lineEdit(this, "lineEditServerAddr");
    m_port = numberEdit(this, "lineEditServerPort", 0, 65535, tr("Server Port"));
    m_user = lineEdit(this, "lineEditUserName");
    m_password = passwordEdit(this, "lineEditPassword");
    addRow(grid, 1, this, "label", tr("SerialNO"), m_serial);
    addRow(grid, 2, this, "label_2", tr("Server Address"), m_server);
    addRow(grid, 3, this, "label_3", tr("Server Port"), m_port);
    addRow(grid, 4, this, "label_4", tr("UserName"), m_user);
    addRow(grid, 5, this, "label_5", tr("Password"), m_password);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(3, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetDASConfig::onCheckEnabledChanged);
}

// Tests for nonzero instead of Qt::Checked, so that the method accepts a box state as well as the
// record's own enable value.
void CNetDASConfig::onCheckEnabledChanged(int state)
{
    setAllEnabled({m_serial, m_server, m_port, m_user, m_password}, state != 0);
}

void CNetDASConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::Das& r = *m_record;
    showSwitch(m_enable, r.enable);
    showText(m_serial, r.serial);
    showText(m_user, r.user);
    showText(m_server, r.server);
    // A plain %1 formats the number without group separators, so 8000 appears as 8000 and can be
    // read back as a number on saving.
    m_port->setText(QStringLiteral("%1").arg(r.port));
    showText(m_password, r.password);
    // The record's value stands in for a box state. An enable of 1 equals Qt::PartiallyChecked,
    // yet it opens the fields because only 0 closes them; a comparison with Qt::Checked, which is
    // 2, would keep them shut. The call is direct because an unchanged box emits no signal.
    onCheckEnabledChanged(r.enable);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetDASConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    netrecord::Das& r = *m_record;
    r.enable = switchOf(m_enable);
    storeText(m_serial, r.serial);
    storeText(m_user, r.user);
    storeText(m_server, r.server);
    storeText(m_password, r.password);
    // The whole range given to the edit, 0 to 65535, fits into int32_t, so the cast does not
    // change such a port.
    r.port = int32_t(unsignedOf(m_port->text()));
    CConfigPageBase::onSaveConfig();
}

// ---- Cloud ----

CNetQuorCloudConfig::CNetQuorCloudConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetQuorCloudConfig");
    // Only the title is translated. The object name stays fixed, so finding the page by name does
    // not depend on the language.
    setWindowTitle(tr("CQuorCloudConfig"));
    resize(454, 358);
    setConfigType(netrecord::kCodeCloud, &m_record, int(sizeof(netrecord::Cloud)));

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnabe", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 2);
    m_mtu = numberEdit(this, "lineEditMTU", 0, 65535, tr("MTU"));
    addRow(grid, 1, this, "label", tr("MTU"), m_mtu);
    grid->addWidget(label(this, "label_2", tr("Bytes")), 1, 2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(3, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetQuorCloudConfig::onCheckEnabledChanged);
}

void CNetQuorCloudConfig::onCheckEnabledChanged(int state)
{
    // The MTU is the one value that follows the box; its unit label stays as it is.
    m_mtu->setEnabled(state != 0);
}

void CNetQuorCloudConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    showSwitch(m_enable, m_record->enable);
    // Taken from the record and not left to the signal: on a first load with Enable off the box
    // does not change, and the edit would stay open.
    m_mtu->setEnabled(m_record->enable != 0);
    m_mtu->setText(QStringLiteral("%1").arg(m_record->mtu));
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetQuorCloudConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    m_record->enable = switchOf(m_enable);
    // The parsed number is unsigned while the record's field is signed; the edit's upper limit of
    // 65535 lies well inside both.
    m_record->mtu = int32_t(unsignedOf(m_mtu->text()));
    CConfigPageBase::onSaveConfig();
}

// ---- PPPoE ----

CNetPPOEConfig::CNetPPOEConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetPPOEConfig");
    setWindowTitle("CNetPPOEConfig");
    resize(475, 361);
    setConfigType(netrecord::kCodePppoe, &m_record, int(sizeof(netrecord::Pppoe)));

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 3);
    m_user = lineEdit(this, "lineEditUserName");
    m_password = passwordEdit(this, "lineEditPassword");
    // The record holds this address as a number, so a load turns it into text with ipv4Text and a
    // save turns it back with storeIPv4.
    m_ip = ipEdit(this, "lineEditIP");
    addRow(grid, 1, this, "label", tr("UserName"), m_user);
    addRow(grid, 2, this, "label_2", tr("Password"), m_password);
    addRow(grid, 3, this, "label_3", tr("IP"), m_ip);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(2, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetPPOEConfig::onCheckEnabledChanged);
}

void CNetPPOEConfig::onCheckEnabledChanged(int state)
{
    // Any state but unchecked opens the account fields.
    setAllEnabled({m_user, m_password}, state != 0);
    // Only a load enables the address field; a toggle of the box leaves it disabled.
    m_ip->setEnabled(false);
}

void CNetPPOEConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::Pppoe& r = *m_record;
    showSwitch(m_enable, r.enable);
    showText(m_user, r.user);
    showText(m_password, r.password);
    m_ip->setText(ipv4Text(r.ip));
    // This has to come after showSwitch. If that call changes the box, the slot runs and disables
    // the address edit, and only this line opens it again. It also covers the case in which the
    // box does not change and the slot does not run.
    setAllEnabled({m_user, m_password, m_ip}, r.enable != 0);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetPPOEConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    netrecord::Pppoe& r = *m_record;
    r.enable = switchOf(m_enable);
    // The account is stored whatever the box says, because disabled edits still hold their text.
    // The same goes for the address, which is read from its edit even after a toggle has disabled
    // it.
    storeText(m_user, r.user);
    storeText(m_password, r.password);
    // An address that does not parse is saved as 0.0.0.0, without a message.
    if (!storeIPv4(&r.ip, m_ip->text()))
        r.ip = 0;
    CConfigPageBase::onSaveConfig();
}
