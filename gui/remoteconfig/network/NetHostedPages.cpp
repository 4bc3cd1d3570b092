// The NTP, mobile monitoring, UPnP and IPv6 pages: one record each, a few fields.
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
#include <QTextBrowser>
#include <cstring>

using namespace formkit;
using namespace netpage;

// ---- NTP ----

QStringList CNetNTPConfig::timeZoneNames()
{
    // The position in this list is what the record's timeZone holds: the combo box is filled in
    // this order, and load and save exchange its index. Index 0 is GMT+00:00, 4 is GMT+03:30 and
    // 32, the last, is GMT-12:00. Adding or moving an entry anywhere but at the end changes the
    // zone that existing records mean.
    return {"GMT+00:00", "GMT+01:00", "GMT+02:00", "GMT+03:00", "GMT+03:30", "GMT+04:00", "GMT+04:30",
            "GMT+05:00", "GMT+05:30", "GMT+05:45", "GMT+06:00", "GMT+06:30", "GMT+07:00", "GMT+08:00",
            "GMT+09:00", "GMT+09:30", "GMT+10:00", "GMT+11:00", "GMT+12:00", "GMT+13:00", "GMT-01:00",
            "GMT-02:00", "GMT-03:00", "GMT-03:30", "GMT-04:00", "GMT-05:00", "GMT-06:00", "GMT-07:00",
            "GMT-08:00", "GMT-09:00", "GMT-10:00", "GMT-11:00", "GMT-12:00"};
}

CNetNTPConfig::CNetNTPConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetNTPConfig");
    setWindowTitle("CNetNTPConfig");
    resize(400, 300);
    // The base gets the address of the m_record pointer, not a record, together with the record
    // code and size. The handlers below dereference m_record only after isOwnRecord or
    // refuseUntilLoaded has let them go on.
    setConfigType(netrecord::kCodeNtp, &m_record, int(sizeof(netrecord::Ntp)));

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnableNtp", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 3);
    m_server = ipEdit(this, "lineEditHostIP", 0);
    m_port = numberEdit(this, "lineEditHostPort", 1, 65535, tr("Server Port"), 0);
    m_zone = new QComboBox(this);
    m_zone->setObjectName("comboBoxTimeZone");
    // Items are added in list order so that the combo index equals the stored zone number. The
    // Latin-1 bytes are a temporary that lives until the addItem statement ends, so the pointer
    // given to tr stays valid for the call.
    for (const QString& zone : timeZoneNames())
        m_zone->addItem(tr(zone.toLatin1().constData()));
    m_interval = lineEdit(this, "lineEditUpdateInterval", 0);
    limitWidth({m_server, m_port, m_zone, m_interval});
    addRow(grid, 1, this, "labelHostIP", tr("Address"), m_server);
    addRow(grid, 2, this, "labelHostPort", tr("Port"), m_port);
    addRow(grid, 3, this, "labelTimeZone", tr("Time Zone"), m_zone);
    addRow(grid, 4, this, "labelUpdateInterval", tr("Update Interval"), m_interval);
    grid->addWidget(label(this, "labelMin", tr("Min")), 4, 2);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(3, 1);

    // Connected last, when all the fields the slot enables or disables exist.
    connect(m_enable, &QCheckBox::stateChanged, this, &CNetNTPConfig::onstateChanged);
}

// Makes the four fields follow the switch. A partially checked box matches neither state and
// leaves them as they are.
void CNetNTPConfig::onstateChanged(int state)
{
    if (state == Qt::Unchecked || state == Qt::Checked)
        setAllEnabled({m_server, m_port, m_zone, m_interval}, state == Qt::Checked);
}

// Fills the form from m_record, not from pConfig, which is only passed on to the base. A call that
// isOwnRecord turns down changes nothing on the page.
void CNetNTPConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::Ntp& r = *m_record;
    // The fields are set straight from the record because stateChanged comes only when the box
    // really changes: loading "off" into a box that is already off would emit nothing and leave
    // the fields as they were.
    setAllEnabled({m_server, m_port, m_zone, m_interval}, r.enable != 0);
    showSwitch(m_enable, r.enable);
    // The address is written as Latin-1, so it is read as Latin-1.
    m_server->setText(QString::fromLatin1(fieldBytes(r.server, int(sizeof r.server))));
    m_port->setText(QString::number(r.port));
    m_interval->setText(QString::number(r.updateMinutes));
    // A zone outside the list gives index -1, an empty selection: 32 selects GMT-12:00, while 33
    // or -5 selects nothing. onSaveConfig relies on that -1 to know that it must not overwrite the
    // zone.
    m_zone->setCurrentIndex(r.timeZone >= 0 && r.timeZone < m_zone->count() ? r.timeZone : -1);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetNTPConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    netrecord::Ntp& r = *m_record;
    copyEnded(r.server, int(sizeof r.server), m_server->text().remove(' ').toLatin1());
    r.enable = switchOf(m_enable);
    // A zone the list does not hold stays as the device sent it.
    if (m_zone->currentIndex() >= 0)
        r.timeZone = m_zone->currentIndex();
    r.port = signedOf(m_port->text());
    r.updateMinutes = signedOf(m_interval->text());
    CConfigPageBase::onSaveConfig();
}

// ---- Mobile monitoring ----

CNetMobileConfig::CNetMobileConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetMobileConfig");
    setWindowTitle("CNetMobileConfig");
    resize(400, 300);
    setConfigType(netrecord::kCodeMobile, &m_record, int(sizeof(netrecord::Mobile)));

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnableMobile", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 2);
    m_port = numberEdit(this, "lineEditHostPort", 1, 65535, tr("Port"), 0);
    limitWidth({m_port});
    addRow(grid, 1, this, "labelHostPort", tr("Port"), m_port);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetMobileConfig::onstateChanged);
}

// Asks the box itself instead of using the argument, which is the same test that onUpdateConfig
// makes after a load, so both ways give the port field the same state.
void CNetMobileConfig::onstateChanged(int)
{
    m_port->setEnabled(m_enable->isChecked());
}

void CNetMobileConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    showSwitch(m_enable, m_record->enable);
    // Needed besides the connected slot: a load that leaves the box as it was emits no
    // stateChanged, and the port field would keep its earlier state.
    m_port->setEnabled(m_enable->isChecked());
    m_port->setText(QString::number(m_record->port));
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetMobileConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    m_record->enable = switchOf(m_enable);
    m_record->port = signedOf(m_port->text());
    CConfigPageBase::onSaveConfig();
}

// ---- UPnP ----

CNetUPNPConfig::CNetUPNPConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetUPNPConfig");
    setWindowTitle("CNetUPNPConfig");
    resize(400, 300);
    setConfigType(netrecord::kCodeUpnp, &m_record, int(sizeof(netrecord::Upnp)));

    auto* outer = new QGridLayout(this);
    // The form sits in an inner widget at cell 0,0 of the outer grid. Row 1 and column 1 of that
    // grid take the spare room, so the form stays together at the top left when the page grows.
    auto* inner = new QWidget(this);
    inner->setObjectName("widgetUPNP");
    outer->addWidget(inner, 0, 0);
    outer->setRowStretch(1, 1);
    outer->setColumnStretch(1, 1);
    auto* grid = new QGridLayout(inner);
    m_enable = checkBox(inner, "checkBoxEnableUPNP", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 2);
    m_httpPort = numberEdit(inner, "lineEditHttpPort", 1, 65535, tr("Http Port"), 0);
    m_tcpPort = numberEdit(inner, "lineEditTcpPort", 1, 65535, tr("Tcp Port"), 0);
    m_mobilePort = numberEdit(inner, "lineEditMobilePort", 1, 65535, tr("Mobile Port"), 0);
    limitWidth({m_httpPort, m_tcpPort, m_mobilePort});
    addRow(grid, 1, inner, "labelHttpPort", tr("Http Port"), m_httpPort);
    addRow(grid, 2, inner, "labelTcpPort", tr("Tcp Port"), m_tcpPort);
    addRow(grid, 3, inner, "labelMobilePort", tr("Mobile Port"), m_mobilePort);
    m_tip = new QTextBrowser(inner);
    m_tip->setObjectName("textBrowser");
    m_tip->setText(tr("Make sure UPNP is running on rounter,before using this."));
    m_tip->setMaximumHeight(60);
    grid->addWidget(label(inner, "labelUPNPTip", tr("UPNP Tip")), 4, 0, Qt::AlignTop);
    grid->addWidget(m_tip, 4, 1, 2, 1);
}

void CNetUPNPConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::Upnp& r = *m_record;
    showSwitch(m_enable, r.enable);
    // The record's ports are shown only when the switch is on and the mapping is reported;
    // otherwise all three fields read 0. With enable 1, mapped 0 and httpPort 8080 the field shows
    // 0 while the record still holds 8080, and since onSaveConfig does not read these fields, the
    // 0 is not written back.
    const bool mapped = r.enable != 0 && r.mapped != 0;
    m_httpPort->setText(QString::number(mapped ? r.httpPort : 0));
    m_tcpPort->setText(QString::number(mapped ? r.tcpPort : 0));
    m_mobilePort->setText(QString::number(mapped ? r.mobilePort : 0));
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetUPNPConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    // Only the switch is the operator's: the ports go back as the device sent them.
    m_record->enable = switchOf(m_enable);
    CConfigPageBase::onSaveConfig();
}

// ---- IPv6 ----

CNetIpv6Config::CNetIpv6Config(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetIpv6Config");
    setWindowTitle("CNetIpv6Config");
    resize(500, 300);
    setConfigType(netrecord::kCodeIpv6, &m_record, int(sizeof(netrecord::Ipv6)));

    auto* grid = new QGridLayout(this);
    QLabel* linkLabel = label(this, "labelLinkAddress", tr("LinkAddress"));
    linkLabel->setMinimumSize(90, 25);
    grid->addWidget(linkLabel, 0, 0);
    grid->addWidget(label(this, "labelLinkAddressValue", "fe80:000c:a6ff:feaf:0001/64"), 0, 1, 1, 3);

    m_address = lineEdit(this, "lineEditIpv6Address", 0);
    m_address->setFixedWidth(310);
    // The address, prefix and gateway texts set here stay on screen until the first accepted load
    // replaces them. They are not saved before that, because onSaveConfig leaves before reading
    // them while refuseUntilLoaded returns true.
    m_address->setText("5254:5225:3456:5350:68a6:7573:7890:112f");
    m_prefix = lineEdit(this, "lineEditEffctive", 0);
    m_prefix->setFixedSize(30, 25);
    m_prefix->setText("64");
    addRow(grid, 1, this, "labelIpv6Address", tr("IPv6 Address"), m_address);
    QLabel* slash = label(this, "labelSlash", "/");
    slash->setFixedSize(10, 25);
    grid->addWidget(slash, 1, 2);
    grid->addWidget(m_prefix, 1, 3);

    m_gateway = lineEdit(this, "lineEditDefaultGateWay", 0);
    m_gateway->setFixedWidth(310);
    m_gateway->setText("5254:5225:3456:5350::1");
    addRow(grid, 2, this, "labelDefaultGateWay", tr("DefaultGateWay"), m_gateway);

    // The DNS rows exist but are never shown, filled or read.
    QLabel* dnsTip = label(this, "labelDNSTip", tr("DNS Tip"));
    QLabel* primaryLabel = label(this, "labelPrimaryDNS", tr("PrimaryDNS"));
    QLabel* secondaryLabel = label(this, "labelSecondaryDNS", tr("SecondaryDNS"));
    QLineEdit* primary = lineEdit(this, "lineEditPrimaryDNS", 0);
    QLineEdit* secondary = lineEdit(this, "lineEditSecondaryDNS", 0);
    grid->addWidget(dnsTip, 3, 0, 1, 2);
    grid->addWidget(primaryLabel, 4, 0);
    grid->addWidget(primary, 4, 1);
    grid->addWidget(secondaryLabel, 5, 0);
    grid->addWidget(secondary, 5, 1);
    // The list type is spelled out because labels and line edits are different pointer types, from
    // which a plain braced list could not deduce one. Hidden widgets ask for no room in the grid,
    // so the stretch row follows the gateway directly.
    for (QWidget* w :
         std::initializer_list<QWidget*>{dnsTip, primaryLabel, secondaryLabel, primary, secondary})
        w->hide();
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(4, 1);
}

void CNetIpv6Config::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::Ipv6& r = *m_record;
    m_address->setText(QString::fromLocal8Bit(fieldBytes(r.address, int(sizeof r.address))));
    m_gateway->setText(QString::fromLocal8Bit(fieldBytes(r.gateway, int(sizeof r.gateway))));
    m_prefix->setText(QStringLiteral("%1").arg(r.prefix));
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

// Moves the form into the record, then checks the record's own copies rather than the texts, so
// that what is tested is exactly what would be sent. A form that fails one of the three checks
// gets a message and does not reach the base's onSaveConfig.
void CNetIpv6Config::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    netrecord::Ipv6& r = *m_record;
    r.prefix = signedOf(m_prefix->text());
    // Both copies must end in a zero byte, because ipv6ToHex is given them without a length.
    copyTerminated(r.address, int(sizeof r.address), m_address->text());
    copyTerminated(r.gateway, int(sizeof r.gateway), m_gateway->text());
    // The two addresses need separate buffers: the prefix check further down compares the
    // converted address with the converted gateway, so both must still be there.
    char addressHex[64] = {};
    if (!CGlobalLogic::ipv6ToHex(addressHex, r.address)) {
        showMessage(tr("IPv6 invalid"));
        return;
    }
    char gatewayHex[64] = {};
    if (!CGlobalLogic::ipv6ToHex(gatewayHex, r.gateway)) {
        showMessage(tr("Gateway invalid"));
        return;
    }
    // Must come after both conversions, whose results it uses. The prefix may equal the length
    // computed for the pair but not exceed it: if that length is 64, a prefix of 64 passes and 65
    // is refused.
    if (r.prefix > CGlobalLogic::ipv6PrefixLength(addressHex, gatewayHex)) {
        showMessage(tr("Set prefix error"));
        return;
    }
    CConfigPageBase::onSaveConfig();
}
