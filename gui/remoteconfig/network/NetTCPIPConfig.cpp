// The TCP/IP and RTSP pages: two views of the net-common record.
#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/FormKit.h"
#include "gui/remoteconfig/network/NetworkPages.h"
#include "gui/remoteconfig/network/NetworkRecord.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace formkit;
using namespace netpage;

namespace {

constexpr int kPortFieldWidth = 75;
// Value of ConfigTarget.DeviceType for which the policy list gets a fourth entry.
constexpr int kTransMissionDeviceType = 2;

} // namespace

// Builds the form empty. setConfigType gets the address of m_record, not its value, because the
// pointer is still null here. The slots below touch the record only after isOwnRecord or
// refuseUntilLoaded has let them through.
CNetTCPIPConfig::CNetTCPIPConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetTCPIPConfig");
    setWindowTitle("CNetTCPIPConfig");
    resize(798, 441);
    setConfigType(netrecord::kCodeNetCommon, &m_record, int(sizeof(netrecord::NetCommon)));

    auto* grid = new QGridLayout(this);
    grid->addWidget(label(this, "label", tr("Interface")), 0, 0);
    m_interfaces = new QComboBox(this);
    m_interfaces->setObjectName("comboBoxInterfaces");
    m_interfaces->setMinimumWidth(150);
    grid->addWidget(m_interfaces, 0, 1);
    m_dhcp = checkBox(this, "checkBoxEnableDHCP", tr("Enable DHCP"));
    grid->addWidget(m_dhcp, 0, 2, 1, 2);

    m_ip = ipEdit(this, "lineEditIP", 0);
    m_mask = ipEdit(this, "lineEditSubmask", 0);
    m_gateway = ipEdit(this, "lineEditGateway", 0);
    m_dns1 = ipEdit(this, "lineEditPrimaryDNS", 0);
    m_dns2 = ipEdit(this, "lineEditSecDNS", 0);
    // Row 0 holds the interface and the DHCP switch, so the five addresses take rows 1 to 5. The
    // ports below sit at the fixed row 6, so another address here means moving every later row and
    // the stretch row too.
    const struct
    {
        QLineEdit* edit;
        const char* label;
        QString text;
    } addresses[] = {{m_ip, "labelIP", tr("IP")},
                     {m_mask, "labelSubmask", tr("Submask")},
                     {m_gateway, "labelGateway", tr("Gateway")},
                     {m_dns1, "labelPrimaryDNS", tr("Primary DNS")},
                     {m_dns2, "labelSecDNS", tr("Secondary DNS")}};
    int row = 1;
    for (const auto& a : addresses)
        addRow(grid, row++, this, a.label, a.text, a.edit);

    m_tcpPort = numberEdit(this, "lineEditTCPPort", 0, 65535, tr("TCP Port"), 0);
    m_tcpPort->setFixedWidth(kPortFieldWidth);
    m_httpPort = numberEdit(this, "lineEditHttpPort", 0, 65535, tr("Http Port"), 0);
    m_httpPort->setMaximumWidth(kPortFieldWidth);
    m_onvifPort = numberEdit(this, "lineEditOnvifPort", 0, 65535, tr("Onvif Port"), 0, Menu::Own);
    m_onvifPort->setMaximumSize(kPortFieldWidth, 20);
    addRow(grid, 6, this, "labelTCPPort", tr("TCP Port"), m_tcpPort);
    addRow(grid, 6, this, "labelHttpPort", tr("Http Port"), m_httpPort, 2);
    // The label is kept in a member because onUpdateConfig hides it together with its field.
    m_onvifLabel = label(this, "labelOnvifPort", tr("Onvif Port"));
    grid->addWidget(m_onvifLabel, 6, 4);
    grid->addWidget(m_onvifPort, 6, 5);

    m_mac = lineEdit(this, "lineEditMAC", 0);
    // Shown only: onSaveConfig never writes the MAC back into the record.
    m_mac->setReadOnly(true);
    addRow(grid, 7, this, "labelMAC", tr("MAC Address"), m_mac);
    m_highSpeed = checkBox(this, "checkBoxEnableHSD", tr("Enable High Speed Download"));
    grid->addWidget(m_highSpeed, 8, 0, 1, 2);
    m_policy = new QComboBox(this);
    m_policy->setObjectName("comboBoxTransPolicy");
    m_policy->setMinimumWidth(80);
    addRow(grid, 9, this, "labelTransPolicy", tr("Network Transmission Policy"), m_policy);
    // Row 10 and column 6 are empty and take the spare space, which keeps the form packed at the
    // top left.
    grid->setRowStretch(10, 1);
    grid->setColumnStretch(6, 1);

    connect(m_dhcp, &QCheckBox::stateChanged, this, &CNetTCPIPConfig::onEnableDHCP);
    connect(m_tcpPort, &QLineEdit::textChanged, this, &CNetTCPIPConfig::onTCPPortChanged);
    connect(m_httpPort, &QLineEdit::textChanged, this, &CNetTCPIPConfig::onHttpPortChanged);
    connect(m_onvifPort, &QLineEdit::textChanged, this, &CNetTCPIPConfig::onOnvifPortChanged);
}

// Greys out the addresses while DHCP is on. The two DNS fields are not in the list, so they stay
// editable in both states.
void CNetTCPIPConfig::onEnableDHCP(int state)
{
    setAllEnabled({m_ip, m_mask, m_gateway}, state != Qt::Checked);
}

// The signal's text is ignored, as the clamp works on the edit itself. textChanged also fires for
// setText, so a port loaded by onUpdateConfig passes through here too. If the clamp sets a new
// text, this slot runs again, so a clamped text must pass unchanged.
void CNetTCPIPConfig::onTCPPortChanged(const QString&)
{
    clampPort(m_tcpPort);
}

void CNetTCPIPConfig::onHttpPortChanged(const QString&)
{
    clampPort(m_httpPort);
}

void CNetTCPIPConfig::onOnvifPortChanged(const QString&)
{
    clampPort(m_onvifPort);
}

// Fills the form from m_record; pConfig is only handed on to the base class. Notices about another
// record, device or channel are dropped first.
void CNetTCPIPConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::NetCommon& r = *m_record;
    // The slot can run again on the same page, so the list is emptied first or its entry would
    // double.
    m_interfaces->clear();
    m_interfaces->addItem(tr("Wired Interface"));
    m_interfaces->setEnabled(false);
    // A hidden box still takes part: it is filled here and onSaveConfig reads it back into dhcpOn.
    m_dhcp->setVisible(r.dhcpOffered != 0);
    showSwitch(m_dhcp, r.dhcpOn);
    m_ip->setText(ipv4Text(r.ip));
    m_mask->setText(ipv4Text(r.mask));
    m_gateway->setText(ipv4Text(r.gateway));
    m_dns1->setText(ipv4Text(r.primaryDns));
    m_dns2->setText(ipv4Text(r.secondaryDns));
    m_tcpPort->setText(QStringLiteral("%1").arg(r.tcpPort));
    m_httpPort->setText(QStringLiteral("%1").arg(r.httpPort));
    // Without the port in the record, label and field are hidden and the field keeps its old text.
    // onSaveConfig tests the same flag, so that text never reaches the record.
    const bool onvif = r.onvifPresent != 0;
    m_onvifLabel->setVisible(onvif);
    m_onvifPort->setVisible(onvif);
    if (onvif)
        m_onvifPort->setText(QStringLiteral("%1").arg(r.onvifPort));
    m_mac->setText(QString::fromLatin1(fieldBytes(r.mac, int(sizeof r.mac))));
    showSwitch(m_highSpeed, r.highSpeedDownload);
    // Rebuilt on each load because its length depends on the type of the device now targeted.
    m_policy->clear();
    m_policy->addItems({tr("Adaptive"), tr("QualityPre"), tr("FluencyPre")});
    if (ConfigTarget.DeviceType == kTransMissionDeviceType)
        m_policy->addItem(tr("TransMission"));
    // A value outside the list selects nothing. With three entries a policy of 3 gives index -1;
    // on a device of type 2 the list has four and 3 selects the last.
    m_policy->setCurrentIndex(r.transPolicy >= 0 && r.transPolicy < m_policy->count() ? r.transPolicy : -1);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

// Writes the form into the record in place, then sends it. A refusal part way sends nothing but
// does not undo earlier steps: a bad gateway returns after the IP and mask steps have run. The
// next save writes them again from the form.
void CNetTCPIPConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    netrecord::NetCommon& r = *m_record;
    // QT_TR_NOOP only marks the messages for translation; tr() looks up the one needed when a
    // check fails. All five addresses are checked, also those greyed out by DHCP.
    const struct
    {
        QLineEdit* edit;
        int32_t* field;
        const char* error;
    } addresses[] = {
        {m_ip, &r.ip, QT_TR_NOOP("IP address error")},
        {m_mask, &r.mask, QT_TR_NOOP("Submask address error")},
        {m_gateway, &r.gateway, QT_TR_NOOP("Gateway address error")},
        {m_dns1, &r.primaryDns, QT_TR_NOOP("DNS address error")},
        {m_dns2, &r.secondaryDns, QT_TR_NOOP("DNS address error")},
    };
    for (const auto& a : addresses) {
        if (!storeIPv4(a.field, a.edit->text())) {
            showMessage(tr(a.error));
            return;
        }
    }
    r.dhcpOn = switchOf(m_dhcp);
    r.tcpPort = signedOf(m_tcpPort->text());
    r.httpPort = signedOf(m_httpPort->text());
    if (r.onvifPresent != 0)
        r.onvifPort = signedOf(m_onvifPort->text());
    // Has to follow the port assignments, because the check reads the record and not the fields.
    if (!checkPortConflict())
        return;
    r.highSpeedDownload = switchOf(m_highSpeed);
    // With no policy selected (the device's value is not in the list) the device's value stays.
    if (m_policy->currentIndex() >= 0)
        r.transPolicy = m_policy->currentIndex();
    CConfigPageBase::onSaveConfig();
}

// Reads m_record without a null test, so call it only once the record has arrived.
bool CNetTCPIPConfig::checkPortConflict()
{
    return passesPortCheck(*m_record);
}

// ---- RTSP ----

CNetRTSPConfig::CNetRTSPConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetRTSPConfig");
    setWindowTitle("CNetRTSPConfig");
    resize(434, 329);
    // The size is that of the whole NetCommon, although this form edits only rtspOn and rtspPort.
    // The port check is handed the whole record.
    setConfigType(netrecord::kCodeRtsp, &m_record, int(sizeof(netrecord::NetCommon)));

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 1, 0, 1, 2);
    m_port = numberEdit(this, "lineEditPort", 1, 65535, tr("Port"), 100);
    addRow(grid, 2, this, "label", tr("Port"), m_port);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(2, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetRTSPConfig::onCheckEnabledChanged);
    // Tied to cursor moves, not to text changes: typing a digit moves the cursor and so starts the
    // clamp, as does an arrow key that moves it.
    connect(m_port, &QLineEdit::cursorPositionChanged, this, &CNetRTSPConfig::onPortChanged);
}

void CNetRTSPConfig::onCheckEnabledChanged(int state)
{
    m_port->setEnabled(state != 0);
}

void CNetRTSPConfig::onPortChanged(int, int)
{
    clampPort(m_port);
}

void CNetRTSPConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    showSwitch(m_enable, m_record->rtspOn);
    m_port->setText(QStringLiteral("%1").arg(m_record->rtspPort));
    // Set directly, since stateChanged stays silent when the loaded switch equals the one already
    // shown.
    m_port->setEnabled(m_record->rtspOn != 0);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetRTSPConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    m_record->rtspOn = switchOf(m_enable);
    m_record->rtspPort = int32_t(unsignedOf(m_port->text()));
    // The check sees the new port because it was stored just above. On a refusal the record keeps
    // it, but nothing is sent.
    if (!checkPortConflict())
        return;
    CConfigPageBase::onSaveConfig();
}

bool CNetRTSPConfig::checkPortConflict()
{
    return passesPortCheck(*m_record);
}
