// The 3G dial-up page and the two pages of five slots edited one at a time: alarm centre and
// active registration.
#include "gui/remoteconfig/FormKit.h"
#include "gui/remoteconfig/network/NetSlotList.h"
#include "gui/remoteconfig/network/NetworkPages.h"
#include "gui/remoteconfig/network/NetworkRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace formkit;
using namespace netpage;

// ---- 3G dial-up ----

CNet3GConfig::CNet3GConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNet3GConfig");
    setWindowTitle("CNet3GConfig");
    resize(400, 320);
    setConfigType(netrecord::kCode3g, &m_record, int(sizeof(netrecord::Dialup3g)));

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnableWireless", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 2);
    m_type = comboBox(this, "comboBoxWirelessType");
    m_type->clear();
    // An entry's position is the number kept in r.type, AUTO being 0 and EVDO 5, so the order has
    // to stay as it is.
    for (const char* type : {"AUTO", "TD-SCDMA", "WCDMA", "CDMA1X", "GPRS", "EVDO"})
        m_type->addItem(tr(type));
    m_apn = lineEdit(this, "lineEditWirelessAP", 0);
    m_dialNumber = lineEdit(this, "lineEditWirelessDialNum", 0);
    m_user = lineEdit(this, "lineEditUserName", 0);
    m_password = passwordEdit(this, "lineEditPassWord", 0);
    m_ip = ipEdit(this, "lineEditIPAddress", 0);
    limitWidth({m_apn, m_dialNumber, m_user, m_password, m_ip});
    addRow(grid, 1, this, "labelWirelessType", tr("Type"), m_type);
    addRow(grid, 2, this, "labelWirelessAP", tr("AP"), m_apn);
    addRow(grid, 3, this, "labelWirelessDialNum", tr("Dial Num"), m_dialNumber);
    addRow(grid, 4, this, "labelUserName", tr("User Name"), m_user);
    addRow(grid, 5, this, "labelPassWord", tr("Password"), m_password);
    grid->addWidget(label(this, "labelSeparator", tr("---------------------------------------------------")),
                    6, 0, 1, 2);
    // The address follows below the separator in row 6, which is why the rows jump from 5 to 7 and
    // the stretch sits in row 8.
    addRow(grid, 7, this, "labelIPAddress", tr("IP"), m_ip);
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(2, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CNet3GConfig::onstateChanged);
}

CNet3GConfig::~CNet3GConfig() = default;

// Acts on the two definite states only; a partially checked box leaves the fields as they are.
void CNet3GConfig::onstateChanged(int state)
{
    if (state == Qt::Unchecked || state == Qt::Checked)
        setAllEnabled({m_type, m_apn, m_dialNumber, m_user, m_password, m_ip}, state == Qt::Checked);
}

void CNet3GConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::Dialup3g& r = *m_record;
    showSwitch(m_enable, r.enable);
    // Set from the record, because a box that already has the right state emits no signal. Any
    // value but 0 opens the fields.
    setAllEnabled({m_type, m_apn, m_dialNumber, m_user, m_password, m_ip}, r.enable != 0);
    // The list has six entries, so a type of 3 selects CDMA1X while 6 or -1 selects nothing. An
    // empty selection is what tells onSaveConfig to leave r.type unchanged.
    m_type->setCurrentIndex(r.type >= 0 && r.type < m_type->count() ? r.type : -1);
    // The texts are written as Latin-1, so they are read as Latin-1.
    showEndedText(m_apn, r.apn, TextCodec::Latin1);
    showEndedText(m_dialNumber, r.dialNumber, TextCodec::Latin1);
    showEndedText(m_user, r.user, TextCodec::Latin1);
    showEndedText(m_password, r.password, TextCodec::Latin1);
    m_ip->setText(ipv4Text(r.ip));
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNet3GConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    netrecord::Dialup3g& r = *m_record;
    r.enable = switchOf(m_enable);
    // A type the list does not hold goes back as the device sent it.
    if (m_type->currentIndex() >= 0)
        r.type = m_type->currentIndex();
    // Characters outside Latin-1 cannot be represented in these fields, so a text with such
    // characters does not come back the same at the next load.
    storeEndedText(m_apn, r.apn, TextCodec::Latin1);
    storeEndedText(m_dialNumber, r.dialNumber, TextCodec::Latin1);
    storeEndedText(m_user, r.user, TextCodec::Latin1);
    storeEndedText(m_password, r.password, TextCodec::Latin1);
    // An address that does not parse is saved as 0, not as the value loaded before.
    if (!storeIPv4(&r.ip, m_ip->text()))
        r.ip = 0;
    CConfigPageBase::onSaveConfig();
}

// ---- Alarm centre ----

CNetAlarmCenterConfig::CNetAlarmCenterConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetAlarmCenterConfig");
    setWindowTitle("CNetAlarmCenterConfig");
    resize(420, 300);
    setConfigType(netrecord::kCodeAlarmCenter, &m_record, int(sizeof(netrecord::AlarmCenter)));

    auto* grid = new QGridLayout(this);
    m_protocols = comboBox(this, "comboBoxProtoType");
    m_enable = checkBox(this, "checkBoxEnableAlarmCenter", tr("Enable"));
    addRow(grid, 0, this, "labelProtoType", tr("Type"), m_protocols);
    grid->addWidget(m_enable, 0, 2);
    m_server = ipEdit(this, "lineEditServerName", 0);
    // The range starts at 1 here, so 0 is outside it, although a slot that holds 0 is still shown
    // as it is.
    m_port = numberEdit(this, "lineEditFtpHostPort", 1, 65535, tr("Server Port"), 0);
    limitWidth({m_server, m_port});
    addRow(grid, 2, this, "labelServerName", tr("Server Address"), m_server);
    addRow(grid, 3, this, "labelFtpHostPort", tr("Server Port"), m_port);
    m_alarmReport = checkBox(this, "checkBoxEnableAlarmReport", tr("Alarm Report"));
    m_logReport = checkBox(this, "checkBoxEnableLogReport", tr("Log Report"));
    grid->addWidget(m_alarmReport, 5, 0, 1, 2);
    grid->addWidget(m_logReport, 6, 0, 1, 2);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(3, 1);

    // Has to exist before the box is connected, because updateChangedType goes through m_slots.
    // The callbacks capture this page, and as the page owns the list they are not kept beyond it.
    m_slots = std::make_unique<NetSlotList>(
        m_protocols, [this](int slot) { showSlot(slot); }, [this](int slot) { storeSlot(slot); });
    connect(m_enable, &QCheckBox::stateChanged, this, &CNetAlarmCenterConfig::onstateChanged);
    connect(m_protocols, &QComboBox::currentIndexChanged, this, &CNetAlarmCenterConfig::updateChangedType);
}

// Defined here and not in the class, since destroying the owned NetSlotList needs its complete
// type, which this file includes.
CNetAlarmCenterConfig::~CNetAlarmCenterConfig() = default;

void CNetAlarmCenterConfig::onstateChanged(int state)
{
    // Here a partially checked box opens the fields as well; only Qt::Unchecked closes them.
    setAllEnabled({m_server, m_port, m_alarmReport, m_logReport}, state != Qt::Unchecked);
}

void CNetAlarmCenterConfig::showSlot(int slot)
{
    // The slot is used as an index without a check. It is in range because it comes from slotAt,
    // which returns either 0 or a number that fill took from a list with one name per entry.
    const netrecord::AlarmCenterSlot& s = m_record->entries[slot];
    showSwitch(m_enable, s.enable);
    showEndedText(m_server, s.server, TextCodec::Latin1);
    m_port->setText(QString::number(s.port));
    showSwitch(m_alarmReport, s.alarmReport);
    showSwitch(m_logReport, s.logReport);
    // Two slots can have the same switch value, in which case the box emits nothing, so the fields
    // are set for each slot shown.
    setAllEnabled({m_server, m_port, m_alarmReport, m_logReport}, m_enable->isChecked());
}

// Counterpart of showSlot: both have to cover the same fields, or an edit is lost when the
// operator changes to another slot. The slot's protocol name is not written, so the slot keeps its
// identity in the list.
void CNetAlarmCenterConfig::storeSlot(int slot)
{
    netrecord::AlarmCenterSlot& s = m_record->entries[slot];
    s.enable = switchOf(m_enable);
    storeEndedText(m_server, s.server, TextCodec::Latin1);
    s.port = signedOf(m_port->text());
    s.alarmReport = switchOf(m_alarmReport);
    s.logReport = switchOf(m_logReport);
}

void CNetAlarmCenterConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    QList<QByteArray> names;
    // Each entry adds its name, in order and hidden ones included, because the place in this list
    // becomes the slot number. Leaving an entry out here would shift the ones after it.
    for (const netrecord::AlarmCenterSlot& s : m_record->entries)
        names << fieldBytes(s.protocol, int(sizeof s.protocol));
    // Fills the form as well: fill calls showSlot for the first listed slot, so no field is set
    // here. The comparison with NONE is exact and case counts.
    m_slots->fill(names, "NONE");
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetAlarmCenterConfig::updateChangedType(int position)
{
    // When the signal arrives, the box already has its new item. changeTo knows the slot to store
    // from the position it remembered, not from the box.
    m_slots->changeTo(position);
}

void CNetAlarmCenterConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    // Edits to other slots reached the record when the operator left them, so only the slot now on
    // the form is missing. With an empty list this is slot 0, the same one that fill showed.
    storeSlot(m_slots->currentSlot());
    CConfigPageBase::onSaveConfig();
}

// ---- Active registration ----

CNetVELKConfig::CNetVELKConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetVELKConfig");
    setWindowTitle("CNetVELKConfig");
    resize(420, 320);
    setConfigType(netrecord::kCodeActiveRegister, &m_record, int(sizeof(netrecord::ActiveRegister)));

    auto* grid = new QGridLayout(this);
    m_types = comboBox(this, "comboBoxDDNSType");
    m_enable = checkBox(this, "checkBoxEnableDDNS", tr("Enable"));
    addRow(grid, 0, this, "labelDDNSType", tr("DDNS Type"), m_types);
    grid->addWidget(m_enable, 0, 2);
    m_server = ipEdit(this, "lineEditHostIP", 0);
    m_port = numberEdit(this, "lineEditHostPort", 1, 65535, tr("Server Port"), 0);
    m_interval = lineEdit(this, "lineEditUpdateInterval", 0);
    m_user = lineEdit(this, "lineEditFtpUser", 0);
    m_password = passwordEdit(this, "lineEditPassWord", 0);
    QLineEdit* domain = lineEdit(this, "lineEditDomainName", 0);
    limitWidth({m_server, m_port, m_interval, m_user, m_password, domain});
    addRow(grid, 3, this, "labelHostIP", tr("Server Address"), m_server);
    addRow(grid, 4, this, "labelHostPort", tr("Server Port"), m_port);
    addRow(grid, 5, this, "labelUpdateInterval", tr("Update Interval"), m_interval);
    addRow(grid, 6, this, "labelFtpUser", tr("UserName"), m_user);
    addRow(grid, 7, this, "labelPassWord", tr("Password"), m_password);
    // The domain row and the tip stay hidden: the record has no place for a domain.
    QLabel* domainLabel = addRow(grid, 8, this, "labelDomainName", tr("Domain"), domain);
    QLabel* tip = label(this, "labelVelkTip", tr("Tip"));
    grid->addWidget(tip, 9, 0, 1, 2);
    // The element type is spelled out because the three pointers are of different classes, and a
    // plain braced list would give the loop no common type to deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{domainLabel, domain, tip})
        w->hide();
    grid->setRowStretch(10, 1);
    grid->setColumnStretch(3, 1);

    // Made before the connection to the box, which leads to m_slots through onchangedDDNSType.
    m_slots = std::make_unique<NetSlotList>(
        m_types, [this](int slot) { showSlot(slot); }, [this](int slot) { storeSlot(slot); });
    connect(m_enable, &QCheckBox::stateChanged, this, &CNetVELKConfig::onstateChanged);
    connect(m_types, &QComboBox::currentIndexChanged, this, &CNetVELKConfig::onchangedDDNSType);
}

// Placed here for the owned NetSlotList, whose full definition the destructor needs.
CNetVELKConfig::~CNetVELKConfig() = default;

void CNetVELKConfig::onstateChanged(int state)
{
    // A partially checked box changes nothing, unlike on the alarm centre page, where it opens the
    // fields.
    if (state == Qt::Unchecked || state == Qt::Checked)
        setAllEnabled({m_server, m_port, m_interval, m_user, m_password}, state == Qt::Checked);
}

// Runs for the first slot at each load and for the new slot at each change of the box. It reads
// only the record, so the previous slot has to be stored before, which changeTo takes care of.
void CNetVELKConfig::showSlot(int slot)
{
    const netrecord::ActiveRegisterSlot& s = m_record->entries[slot];
    showSwitch(m_enable, s.enable);
    // The texts are written as Latin-1, so they are read as Latin-1.
    showEndedText(m_server, s.server, TextCodec::Latin1);
    m_port->setText(QString::number(s.port));
    m_interval->setText(QString::number(s.interval));
    showEndedText(m_user, s.user, TextCodec::Latin1);
    showEndedText(m_password, s.password, TextCodec::Latin1);
    setAllEnabled({m_server, m_port, m_interval, m_user, m_password}, m_enable->isChecked());
}

// Writes the form into one slot and leaves the others and the slot's own type alone. A field added
// to showSlot has to be added here as well.
void CNetVELKConfig::storeSlot(int slot)
{
    netrecord::ActiveRegisterSlot& s = m_record->entries[slot];
    s.enable = switchOf(m_enable);
    storeEndedText(m_server, s.server, TextCodec::Latin1);
    s.port = signedOf(m_port->text());
    s.interval = signedOf(m_interval->text());
    storeEndedText(m_user, s.user, TextCodec::Latin1);
    storeEndedText(m_password, s.password, TextCodec::Latin1);
}

void CNetVELKConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    QList<QByteArray> names;
    for (const netrecord::ActiveRegisterSlot& s : m_record->entries)
        names << fieldBytes(s.type, int(sizeof s.type));
    // The slot named NanRui is only displayed as IPServer. As storeSlot does not write the type,
    // the device gets its own name back. The hidden name is None in this spelling, so a slot named
    // NONE would be listed.
    m_slots->fill(names, "None", "NanRui", QStringLiteral("IPServer"));
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetVELKConfig::onchangedDDNSType(int position)
{
    m_slots->changeTo(position);
}

void CNetVELKConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    // Only the slot on the form can hold edits that are not yet in the record; changing the box
    // has stored the rest.
    storeSlot(m_slots->currentSlot());
    CConfigPageBase::onSaveConfig();
}
