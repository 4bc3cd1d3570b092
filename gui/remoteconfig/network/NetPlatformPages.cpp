// The platform pages: domain server, god-eye, network keyboard and local SDK platform.
#include "gui/remoteconfig/FormKit.h"
#include "gui/remoteconfig/network/NetworkPages.h"
#include "gui/remoteconfig/network/NetworkRecord.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace formkit;
using namespace netpage;

namespace {

// The names of a keyboard table, at most the table's 32 whatever the count says.
QStringList tableNames(int32_t count, const char (*names)[32])
{
    // Every row of the table is a fixed 32 bytes, so the row pointer steps from one name to the
    // next however short the names are.
    QStringList out;
    // With 32 rows in the table, a count of 40 reads 32 names and a count of -1 reads none, so the
    // device's number cannot lead past the end.
    for (int k = 0; k < qBound(0, int(count), netrecord::kKeyboardNames); ++k)
        out << QString::fromLocal8Bit(fieldBytes(names[k], 32));
    return out;
}

// Rebuilds a box from a list and selects the chosen name. A name that occurs twice selects its
// first place; a name that is not listed gives index -1, which leaves the box without a selection.
void fillChoice(QComboBox* box, const QStringList& names, const QString& chosen)
{
    box->clear();
    // Qt selects the first item by itself when items enter an empty box, so the index has to be
    // set afterwards, even when it is -1.
    box->addItems(names);
    // Only the exact text, letter case included, is the device's choice.
    box->setCurrentIndex(int(names.indexOf(chosen)));
}

} // namespace

// ---- Domain server ----

CNetDomainServerSetConfig::CNetDomainServerSetConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetDomainServerSetConfig");
    setWindowTitle("CNetDomainServerSetConfig");
    resize(400, 300);
    // The base class gets the record's code, the address of the m_record pointer and the record's
    // size. Code and struct have to match, because the load and save methods below read and write
    // the record through m_record.
    setConfigType(netrecord::kCodeDomainServer, &m_record, int(sizeof(netrecord::DomainServer)));

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 2);
    m_server = lineEdit(this, "lineEditServerName", 0);
    m_port = lineEdit(this, "lineEditHostPort", 0);
    // The heartbeat has no place in the record: the field is never filled or read.
    QLineEdit* heart = lineEdit(this, "lineEdit_3", 0);
    m_user = lineEdit(this, "lineEditUserName", 0);
    m_password = passwordEdit(this, "lineEditPassword", 0);
    limitWidth({m_server, m_port, heart, m_user, m_password});
    addRow(grid, 1, this, "labelServerName", tr("Server Name"), m_server);
    addRow(grid, 2, this, "labelHostPort", tr("Server Port"), m_port);
    addRow(grid, 3, this, "labelHeart", tr("Heart"), heart);
    addRow(grid, 4, this, "labelUserName", tr("UserName"), m_user);
    addRow(grid, 5, this, "labelPassword", tr("Password"), m_password);
    // Row 6 and column 2 hold no widget and take up the spare space, which keeps the form together
    // at the top left. A row added below the password has to move this number on.
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(2, 1);

    // Connected when all the fields exist, because the slot touches them through their member
    // pointers.
    connect(m_enable, &QCheckBox::stateChanged, this, &CNetDomainServerSetConfig::onStateChanged);
}

// Only Qt::Checked opens the fields. The heartbeat edit is not in the list, so it does not follow
// the box.
void CNetDomainServerSetConfig::onStateChanged(int state)
{
    setAllEnabled({m_server, m_port, m_user, m_password}, state == Qt::Checked);
}

// Copies the record into the form. The values come from m_record; pConfig is not read here, only
// handed on to the base class.
void CNetDomainServerSetConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    // Another page's record is not this page's: the form keeps its edits.
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::DomainServer& r = *m_record;
    showSwitch(m_enable, r.enable);
    // stateChanged is emitted only when the state really changes. A first record with Enable off
    // meets a box that is already unchecked, so no signal would come and the fields would stay
    // open; hence the direct call.
    onStateChanged(m_enable->checkState());
    // The texts are in the local 8-bit encoding here and in onSaveConfig. Both sides have to
    // change together, or a name outside ASCII comes back altered after a load and a save.
    showEndedText(m_server, r.server, TextCodec::Local8Bit);
    m_port->setText(QString::number(r.port));
    showEndedText(m_user, r.user, TextCodec::Local8Bit);
    showEndedText(m_password, r.password, TextCodec::Local8Bit);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

// Writes the form over the loaded record in place and builds no new one, so whatever the form does
// not show keeps its loaded value. This works only once a record is there, which the first check
// ensures.
void CNetDomainServerSetConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    netrecord::DomainServer& r = *m_record;
    // The fields below are stored with Enable off as well. A disabled edit keeps its text, so
    // switching the service off does not lose the server or the account.
    r.enable = switchOf(m_enable);
    storeEndedText(m_server, r.server, TextCodec::Local8Bit);
    r.port = signedOf(m_port->text());
    storeEndedText(m_user, r.user, TextCodec::Local8Bit);
    storeEndedText(m_password, r.password, TextCodec::Local8Bit);
    // The base class comes last, so that it finds the record complete.
    CConfigPageBase::onSaveConfig();
}

// ---- God-eye ----

CNetGodEyeConfig::CNetGodEyeConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetGodEyeConfig");
    setWindowTitle("CNetGodEyeConfig");
    resize(460, 260);
    setConfigType(netrecord::kCodeGodEye, &m_record, int(sizeof(netrecord::GodEye)));

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 2);
    m_mainAddress = lineEdit(this, "lineEditMainAddress", 0);
    // The limit counts UTF-16 units, not encoded bytes: 64 characters outside ASCII can need more
    // than 64 bytes in the local encoding.
    m_mainAddress->setMaxLength(64);
    m_mainPort = lineEdit(this, "lineEditMainPort", 0);
    m_extraAddress = lineEdit(this, "lineEditExtraAddress", 0);
    m_extraAddress->setMaxLength(64);
    m_extraPort = lineEdit(this, "lineEditExtraPort", 0);
    limitWidth({m_mainAddress, m_mainPort, m_extraAddress, m_extraPort});
    addRow(grid, 1, this, "labelMainAddress", tr("MainAddress"), m_mainAddress);
    grid->addWidget(label(this, "labelMainAddressTips", tr("AddressTips")), 1, 2);
    addRow(grid, 2, this, "labelMainPort", tr("MainPort"), m_mainPort);
    grid->addWidget(label(this, "labelMainPortTips", tr("PortTips")), 2, 2);
    addRow(grid, 3, this, "labelExtraAddress", tr("ExtraAddress"), m_extraAddress);
    grid->addWidget(label(this, "labelExtraAddressTips", tr("AddressTips")), 3, 2);
    addRow(grid, 4, this, "labelExtraPort", tr("ExtraPort"), m_extraPort);
    grid->addWidget(label(this, "labelExtraPortTips", tr("PortTips")), 4, 2);
    grid->setRowStretch(5, 1);
    // The hints occupy column 2 beside the edits, so on this page the spare width goes to column
    // 3.
    grid->setColumnStretch(3, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetGodEyeConfig::onStateChanged);
}

// One box governs both the main and the extra server; neither can be switched alone.
void CNetGodEyeConfig::onStateChanged(int state)
{
    setAllEnabled({m_mainAddress, m_mainPort, m_extraAddress, m_extraPort}, state == Qt::Checked);
}

void CNetGodEyeConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::GodEye& r = *m_record;
    showSwitch(m_enable, r.enable);
    onStateChanged(m_enable->checkState());
    // setText also works on a disabled edit, so the stored addresses and ports are visible even
    // when the record has Enable off.
    showEndedText(m_mainAddress, r.mainAddress, TextCodec::Local8Bit);
    m_mainPort->setText(QString::number(r.mainPort));
    showEndedText(m_extraAddress, r.extraAddress, TextCodec::Local8Bit);
    m_extraPort->setText(QString::number(r.extraPort));
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetGodEyeConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    netrecord::GodEye& r = *m_record;
    r.enable = switchOf(m_enable);
    storeEndedText(m_mainAddress, r.mainAddress, TextCodec::Local8Bit);
    r.mainPort = signedOf(m_mainPort->text());
    storeEndedText(m_extraAddress, r.extraAddress, TextCodec::Local8Bit);
    r.extraPort = signedOf(m_extraPort->text());
    CConfigPageBase::onSaveConfig();
}

// ---- Network keyboard ----

CNetKeyBoardConfig::CNetKeyBoardConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetKeyBoardConfig");
    setWindowTitle("CNetKeyBoardConfig");
    resize(400, 260);
    setConfigType(netrecord::kCodeKeyboard, &m_record, int(sizeof(netrecord::Keyboard)));

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBox", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 2);
    // This box and the protocol box below get their items from the record at each load, which is
    // why no names are listed here.
    m_transfer = comboBox(this, "comboBoxTransferPro");
    m_port = lineEdit(this, "lineEditHostPort", 0);
    m_control = comboBox(this, "comboBoxProtocol");
    m_address = lineEdit(this, "lineEditAddress", 0);
    limitWidth({m_port, m_address});
    addRow(grid, 1, this, "labelTransferPro", tr("TransferPro"), m_transfer);
    addRow(grid, 2, this, "labelHostPort", tr("Port"), m_port);
    addRow(grid, 3, this, "labelProtocol", tr("Protocol"), m_control);
    addRow(grid, 4, this, "labelAddress", tr("Address"), m_address);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(2, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetKeyBoardConfig::onStateChanged);
}

void CNetKeyBoardConfig::onStateChanged(int state)
{
    setAllEnabled({m_transfer, m_port, m_control, m_address}, state == Qt::Checked);
}

// The record carries the names on offer as well as the chosen ones. Each load therefore rebuilds
// both boxes before it can select anything, and a device with other protocols needs no change to
// this page.
void CNetKeyBoardConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::Keyboard& r = *m_record;
    showSwitch(m_enable, r.enable);
    onStateChanged(m_enable->checkState());
    m_port->setText(QString::number(r.port));
    m_address->setText(QString::number(r.address));
    m_control->clear();
    // The choice is decoded with the same local encoding as the names in tableNames. The lookup
    // compares decoded texts, so two different encodings would miss a name that is really there.
    fillChoice(m_transfer, tableNames(r.transferCount, r.transferNames),
               QString::fromLocal8Bit(fieldBytes(r.transfer, int(sizeof r.transfer))));
    fillChoice(m_control, tableNames(r.controlCount, r.controlNames),
               QString::fromLocal8Bit(fieldBytes(r.control, int(sizeof r.control))));
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetKeyBoardConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    netrecord::Keyboard& r = *m_record;
    // The name is encoded before the check because the field's limit is in bytes, not characters.
    // A table row is 32 bytes wide and the field much narrower: with 7 bytes, a 6-byte name passes
    // and a 7-byte name is refused.
    const QByteArray transfer = m_transfer->currentText().toLocal8Bit();
    // The choice and its NUL must fit the 7 bytes before the port.
    if (transfer.size() >= int(sizeof r.transfer)) {
        // No field of the record has been written at this point, so a refused save leaves it
        // exactly as it was. The check has to stay ahead of the assignments below.
        showMessage(tr("The transfer protocol's name is too long for the device!"));
        return;
    }
    r.enable = switchOf(m_enable);
    r.port = signedOf(m_port->text());
    r.address = signedOf(m_address->text());
    copyEnded(r.transfer, int(sizeof r.transfer), transfer);
    // This name is not refused when it is long. It goes through encodedCut with a limit one byte
    // below the field's size, which leaves room for the closing NUL.
    copyEnded(r.control, int(sizeof r.control),
              encodedCut(m_control->currentText(), int(sizeof r.control) - 1, TextCodec::Local8Bit));
    CConfigPageBase::onSaveConfig();
}

// ---- Local SDK platform ----

CNetLocalSDKPlatformConfig::CNetLocalSDKPlatformConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetLocalSDKPlatformConfig");
    setWindowTitle("CNetLocalSDKPlatformConfig");
    resize(520, 320);
    setConfigType(netrecord::kCodeLocalSdk, &m_record, int(sizeof(netrecord::LocalSdk)));

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 0, 0);
    m_isp = comboBox(this, "comboBoxNetISP");
    m_isp->clear();
    // An entry's position is the number kept in r.isp, from 0 for ISP_AUTO to 5 for ISP_USER. The
    // order must not change and new entries belong at the end; only the displayed text is
    // translated.
    for (const char* isp : {"ISP_AUTO", "ISP_TELCOM", "ISP_UNIONCOM", "ISP_CNC", "ISP_MOBILE", "ISP_USER"})
        m_isp->addItem(tr(isp));
    m_deviceName = lineEdit(this, "lineEditDeviceName", 0);
    m_port = lineEdit(this, "lineEditHostPort", 0);
    m_domainId = lineEdit(this, "lineEditDomionID", 0);
    m_id = lineEdit(this, "lineEditID", 0);
    m_user = lineEdit(this, "lineEditUserName", 0);
    m_password = passwordEdit(this, "lineEditPassWord", 0);
    m_ip = lineEdit(this, "lineEditIPAddress", 0);
    m_service = lineEdit(this, "lineEditNetService", 0);
    for (QLineEdit* e : {m_service, m_id, m_password, m_user})
        e->setMaxLength(16);
    limitWidth({m_isp, m_deviceName, m_port, m_domainId, m_id, m_user, m_password, m_ip, m_service});
    addRow(grid, 1, this, "labelNetISP", tr("NetISP"), m_isp);
    addRow(grid, 1, this, "labelDeviceName", tr("DeviceName"), m_deviceName, 2);
    addRow(grid, 2, this, "labelHostPort", tr("Port"), m_port);
    addRow(grid, 2, this, "labelDomionID", tr("DomionID"), m_domainId, 2);
    addRow(grid, 3, this, "labelID", tr("ID"), m_id);
    addRow(grid, 4, this, "labelUserName", tr("UserName"), m_user);
    addRow(grid, 5, this, "labelPassWord", tr("Password"), m_password);
    addRow(grid, 6, this, "labelIPAddress", tr("IP"), m_ip);
    addRow(grid, 7, this, "labelNetService", tr("NetService"), m_service);
    // The transport choices belong to no field of the record: the boxes stay, the buttons hide.
    grid->addWidget(radioBox(this, "groupBoxMediaMode", tr("Media Mode"),
                             {{"radioButtonMediaUDP", tr("UDP")}, {"radioButtonMediaTCP", tr("TCP")}},
                             &m_radios),
                    3, 2, 2, 2);
    // Both calls collect their buttons in m_radios, so the loop below can hide the two groups
    // together and fields() can return them.
    grid->addWidget(radioBox(this, "groupBoxPlaybackMode", tr("Playback Mode"),
                             {{"radioButtonPlaybackTCP", tr("TCP")}, {"radioButtonPlaybackUDP", tr("UDP")}},
                             &m_radios),
                    6, 2, 2, 2);
    for (QWidget* radio : m_radios)
        radio->hide();
    // No load fills these two edits and no save reads them.
    m_deviceName->hide();
    m_domainId->hide();
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(4, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetLocalSDKPlatformConfig::onStateChanged);
}

// The single list of what the Enable box governs, hidden widgets included. A new field has to be
// added here, or it stays open while the box is off.
QList<QWidget*> CNetLocalSDKPlatformConfig::fields() const
{
    return QList<QWidget*>{m_isp, m_port,    m_id,         m_user,    m_password,
                           m_ip,  m_service, m_deviceName, m_domainId} +
           m_radios;
}

void CNetLocalSDKPlatformConfig::onStateChanged(int state)
{
    for (QWidget* w : fields())
        w->setEnabled(state == Qt::Checked);
}

void CNetLocalSDKPlatformConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::LocalSdk& r = *m_record;
    // Any value but 0 counts as on.
    m_enable->setChecked(r.enable != 0);
    // With six entries, 0 to 5 select an item, while 6 or -3 selects nothing. The save depends on
    // this: without a selection it leaves r.isp alone.
    m_isp->setCurrentIndex(r.isp >= 0 && r.isp < m_isp->count() ? r.isp : -1);
    showText(m_service, r.service);
    showText(m_id, r.id);
    showText(m_user, r.user);
    showText(m_password, r.password);
    m_ip->setText(ipv4Text(r.ip));
    m_port->setText(QString::number(r.port));
    // setChecked runs this slot only if it changes the box, so the call is made here in either
    // case. Running it twice with the same state has no further effect.
    onStateChanged(m_enable->checkState());
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetLocalSDKPlatformConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    netrecord::LocalSdk& r = *m_record;
    // The flag is written back as exactly 0 or 1, so a record that came with 5 is saved with 1.
    r.enable = m_enable->isChecked() ? 1 : 0;
    // An ISP the list does not hold goes back as the device sent it.
    if (m_isp->currentIndex() >= 0)
        r.isp = m_isp->currentIndex();
    // These four texts use the pair showText and storeText, not the variants with a codec. Load
    // and save have to stay with the same pair.
    storeText(m_service, r.service);
    storeText(m_id, r.id);
    storeText(m_user, r.user);
    storeText(m_password, r.password);
    // Text that storeIPv4 does not accept puts 0 into the record, so the address loaded earlier
    // does not survive unnoticed behind a form that shows something else.
    if (!storeIPv4(&r.ip, m_ip->text()))
        r.ip = 0;
    r.port = signedOf(m_port->text());
    CConfigPageBase::onSaveConfig();
}
