// The e-mail (with its mail test), FTP and DDNS pages: the device's accounts on outside servers.
#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/FormKit.h"
#include "gui/remoteconfig/network/NetworkPages.h"
#include "gui/remoteconfig/network/NetworkRecord.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace formkit;
using namespace netpage;

namespace {

// The result that counts as a passed mail test; another value from the same device is shown as a
// failed connection.
constexpr int kApiSuccess = 1;

} // namespace

// ---- E-mail ----

CNetEmailConfig::CNetEmailConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetEmailConfig");
    setWindowTitle("CNetEmailConfig");
    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 0, 0);
    m_test = new QPushButton(tr("Test"), this);
    m_test->setObjectName("pushButtonTest");
    m_test->setMaximumSize(80, 35);
    grid->addWidget(m_test, 0, 1);
    m_status = label(this, "labelStatus", tr("Status"));
    grid->addWidget(m_status, 0, 2);
    m_server = lineEdit(this, "lineEditSMTPServerAddr");
    // The lower bound is 0 here, while the FTP page's port field starts at 1.
    m_port = numberEdit(this, "lineEditSMTPPort", 0, 65535, tr("Port"));
    m_ssl = checkBox(this, "checkBoxSafeConnection", tr("This Server Need Safe Connection"));
    m_user = lineEdit(this, "lineEditUserName");
    m_password = passwordEdit(this, "lineEditPassword");
    m_sender = lineEdit(this, "lineEditSender");
    m_recipient = lineEdit(this, "lineEditRecipient");
    m_subject = lineEdit(this, "lineEditSubject");
    addRow(grid, 1, this, "labelSMTPServer", tr("SMTP Server"), m_server);
    addRow(grid, 2, this, "labelPort", tr("Port"), m_port);
    grid->addWidget(m_ssl, 3, 0, 1, 3);
    addRow(grid, 4, this, "labelUserName", tr("UserName"), m_user);
    addRow(grid, 5, this, "labelPassword", tr("Password"), m_password);
    addRow(grid, 6, this, "labelSender", tr("Sender"), m_sender);
    addRow(grid, 7, this, "labelRecipient", tr("Recipient"), m_recipient);
    addRow(grid, 8, this, "labelSubject", tr("Subject"), m_subject);
    grid->setRowStretch(9, 1);
    grid->setColumnStretch(3, 1);
    // The handlers below reach the record through m_record, whose address goes to the base class
    // here, so the size must be that of the struct it points to.
    setConfigType(netrecord::kCodeEmail, &m_record, int(sizeof(netrecord::Email)));

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetEmailConfig::onCheckEnabledChanged);
    connect(m_test, &QPushButton::clicked, this, &CNetEmailConfig::onbtnTest);
    // The label is blank until a test sets it, and a load blanks it again.
    m_status->setText(QString());
}

// m_enable is left out of the list, or the page could not be switched on again. The state comes
// either from the box (Qt's 0 or 2) or from the record's own number, so it is only compared with
// 0.
void CNetEmailConfig::onCheckEnabledChanged(int state)
{
    setAllEnabled({m_ssl, m_password, m_recipient, m_sender, m_port, m_server, m_subject, m_user, m_test},
                  state != 0);
}

void CNetEmailConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    // Remembered for the mail test, which goes to the device and channel the record came from, and
    // for matching the answer's device.
    m_device = lDeviceID;
    m_channel = nChannel;
    const netrecord::Email& r = *m_record;
    showSwitch(m_enable, r.enable);
    showText(m_server, r.server);
    m_port->setText(QStringLiteral("%1").arg(r.port));
    showText(m_sender, r.sender);
    showText(m_recipient, r.recipient);
    // The word "none", in exactly this spelling, is shown as an empty field.
    if (m_recipient->text() == QLatin1String("none"))
        m_recipient->clear();
    showText(m_subject, r.subject);
    showText(m_user, r.user);
    showText(m_password, r.password);
    showSwitch(m_ssl, r.ssl);
    // Called directly because stateChanged is sent only on a change. On a new page the box is
    // unticked but the fields are enabled; a record with enable 0 changes nothing in the box, so
    // without this call the fields would stay open.
    onCheckEnabledChanged(r.enable);
    m_status->clear();
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

// Shared by the save and the mail test. A test thus tries what the form shows, and those values
// stay in the record even if no save follows.
void CNetEmailConfig::formToRecord()
{
    netrecord::Email& r = *m_record;
    r.enable = switchOf(m_enable);
    r.port = int32_t(unsignedOf(m_port->text()));
    storeText(m_server, r.server);
    storeText(m_sender, r.sender);
    storeText(m_subject, r.subject);
    storeText(m_user, r.user);
    storeText(m_password, r.password);
    // The device reads the recipient up to its NUL: it is kept within its 32 bytes, terminated, and
    // the rest of the recipient area is left as the device sent it.
    copyTerminated(r.recipient, netrecord::kEmailRecipientWidth, m_recipient->text());
    r.ssl = switchOf(m_ssl);
}

void CNetEmailConfig::onSaveConfig()
{
    // Comes before formToRecord(), so a refused save leaves the record as it was.
    if (refuseUntilLoaded())
        return;
    formToRecord();
    CConfigPageBase::onSaveConfig();
}

void CNetEmailConfig::onbtnTest()
{
    // The bounds are checked only once the record counts as loaded, and both checks come before
    // the record is changed.
    if (refuseUntilLoaded(OnceRead::Nothing) || refuseOutOfBounds())
        return;
    formToRecord();
    // The button stays off until an answer comes or onCheckEnabledChanged() switches it on again,
    // after a load or a change of the enable box. A second test can therefore start while one is
    // out, which is why m_tests is a queue.
    m_test->setEnabled(false);
    m_status->setText(tr("Checking..."));
    // The QByteArray makes its own copy of the record's bytes, so later edits or a new load do not
    // alter a test under way. It stays in m_tests until an answer comes, because the buffer handed
    // over below has to outlive this call.
    m_tests.emplace_back(reinterpret_cast<const char*>(m_record), int(sizeof(netrecord::Email)));
    QByteArray& copy = m_tests.back();
    CGlobalLogic::instance()->setDeviceConfig(m_device, m_channel, netrecord::kCodeEmailTest, copy.data(),
                                              int(copy.size()));
}

// Reached through CNetworkConfig's updateNetEmailTestResult signal. Whatever the result, the
// answer releases the oldest copy and frees the button; the channel is not looked at.
void CNetEmailConfig::onUpdateNetEmailTestResult(long deviceID, int, int result)
{
    // Answers come in the order the tests went out.
    if (!m_tests.empty())
        m_tests.pop_front();
    m_test->setEnabled(true);
    // A load may have moved m_device on since the test went out. An answer for another device says
    // nothing about the one on show, so even a success is reported as a failed check.
    if (deviceID != m_device)
        m_status->setText(tr("Checking Failed!"));
    else if (result == kApiSuccess)
        m_status->setText(tr("Test Success!"));
    else
        m_status->setText(tr("Connect Server Failed!"));
}

// ---- FTP ----

CNetFTPConfig::CNetFTPConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetFTPConfig");
    setWindowTitle("CNetFTPConfig");
    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 3);
    m_server = lineEdit(this, "lineEditServerAddr");
    m_port = numberEdit(this, "lineEditServerPort", 1, 65535, tr("Server Port"));
    m_anonymous = checkBox(this, "checkBoxAnonymous", tr("Anonymous"));
    m_user = lineEdit(this, "lineEditUserName");
    m_password = passwordEdit(this, "lineEditPassword");
    m_maxFile = numberEdit(this, "lineEditMaxFileLen", 1, 65535, tr("Max File Len"), 0);
    // Five digits are enough for the upper bound, 65535.
    m_maxFile->setMaxLength(5);
    m_maxFile->setFixedWidth(80);
    m_path = lineEdit(this, "lineEditRemotePath");
    addRow(grid, 1, this, "labelServerAddr", tr("Server Address"), m_server);
    addRow(grid, 2, this, "labelServerPort", tr("Server Port"), m_port);
    grid->addWidget(m_anonymous, 3, 0, 1, 3);
    addRow(grid, 4, this, "labelUserName", tr("UserName"), m_user);
    addRow(grid, 5, this, "labelPassword", tr("Password"), m_password);
    // The unit stands right after its narrow field, not beyond the column's widest field.
    auto* maxFileRow = new QHBoxLayout;
    maxFileRow->addWidget(m_maxFile);
    maxFileRow->addWidget(label(this, "labelMB", tr("MB")));
    maxFileRow->addStretch(1);
    grid->addWidget(label(this, "labelMaxFileLen", tr("Max File Len")), 6, 0);
    grid->addLayout(maxFileRow, 6, 1);
    addRow(grid, 7, this, "labelRemotePath", tr("Remote Path"), m_path);
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(3, 1);
    setConfigType(netrecord::kCodeFtp, &m_record, int(sizeof(netrecord::Ftp)));

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetFTPConfig::onCheckEnabledChanged);
    // Typing and deleting move the cursor, so the port is clamped while it is being edited; a mere
    // move of the cursor runs the clamp too.
    connect(m_port, &QLineEdit::cursorPositionChanged, this, &CNetFTPConfig::onServerPortChanged);
    connect(m_anonymous, &QCheckBox::stateChanged, this, &CNetFTPConfig::oncheckBoxAnonymousChanged);
}

void CNetFTPConfig::onCheckEnabledChanged(int state)
{
    setAllEnabled({m_anonymous, m_maxFile, m_password, m_path, m_server, m_port, m_user}, state != 0);
}

// The test is the reverse of the one for the enable box: ticking this one closes the account
// fields. Their text is kept.
void CNetFTPConfig::oncheckBoxAnonymousChanged(int state)
{
    setAllEnabled({m_user, m_password}, state == 0);
}

void CNetFTPConfig::onServerPortChanged(int, int)
{
    clampPort(m_port);
}

void CNetFTPConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    // An answer for another type, device or channel must not fill the form, so the check comes
    // before the record is read.
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::Ftp& r = *m_record;
    showSwitch(m_enable, r.enable);
    showSwitch(m_anonymous, r.anonymous);
    showText(m_server, r.server);
    m_port->setText(QStringLiteral("%1").arg(r.port));
    showText(m_user, r.user);
    showText(m_password, r.password);
    m_maxFile->setText(QStringLiteral("%1").arg(r.maxFileMb));
    showText(m_path, r.remotePath);
    onCheckEnabledChanged(r.enable);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetFTPConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    netrecord::Ftp& r = *m_record;
    r.enable = switchOf(m_enable);
    r.anonymous = switchOf(m_anonymous);
    r.port = int32_t(unsignedOf(m_port->text()));
    r.maxFileMb = int32_t(unsignedOf(m_maxFile->text()));
    storeText(m_server, r.server);
    storeText(m_path, r.remotePath);
    // The account is written whatever the anonymous switch says, so turning anonymous login on
    // does not erase the stored name and password.
    storeText(m_user, r.user);
    storeText(m_password, r.password);
    CConfigPageBase::onSaveConfig();
}

// ---- DDNS ----

CNetDDNSConfig::CNetDDNSConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNETDDNSConfig");
    setWindowTitle("CNetDDNSConfig");
    auto* grid = new QGridLayout(this);
    m_types = new QComboBox(this);
    m_types->setObjectName("comboBoxDDNSType");
    m_types->setMinimumWidth(150);
    addRow(grid, 0, this, "labelDDNSType", tr("DDNS Type"), m_types);
    m_enable = checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 0, 2);
    m_domain = lineEdit(this, "lineEditDomain");
    m_user = lineEdit(this, "lineEditUserName");
    m_password = passwordEdit(this, "lineEditPassword");
    addRow(grid, 1, this, "labelDomain", tr("Domain"), m_domain);
    addRow(grid, 2, this, "labelUserName", tr("UserName"), m_user);
    addRow(grid, 3, this, "labelPassword", tr("Password"), m_password);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(3, 1);
    setConfigType(netrecord::kCodeDdns, &m_record, int(sizeof(netrecord::Ddns)));

    connect(m_types, &QComboBox::currentIndexChanged, this, &CNetDDNSConfig::onSelectDDNS);
    connect(m_enable, &QCheckBox::stateChanged, this, &CNetDDNSConfig::onCheckEnabledChanged);
}

void CNetDDNSConfig::onCheckEnabledChanged(int state)
{
    setAllEnabled({m_domain, m_user, m_password}, state != 0);
}

// Fills the fields from the chosen type's entry in the record. Only onSaveConfig() copies fields
// back, so text typed for one type is not kept when another is chosen. Clearing the list sends
// index -1, which the range check turns away.
void CNetDDNSConfig::onSelectDDNS(int index)
{
    if (index < 0 || index >= netrecord::kDdnsSlots)
        return;
    const netrecord::DdnsEntry& e = m_record->entries[index];
    showSwitch(m_enable, e.enable);
    showText(m_domain, e.domain);
    showText(m_user, e.user);
    showText(m_password, e.password);
    onCheckEnabledChanged(e.enable);
}

void CNetDDNSConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    // Besides dropping the old names, this takes the current index to -1. The first item added
    // then moves it to 0 and so runs onSelectDDNS(), which shows the new record even if type 0 was
    // already selected before the load.
    m_types->clear();
    // The record holds five names and entries whatever count the device gives.
    const int count = qBound(0, int(m_record->typeCount), netrecord::kDdnsSlots);
    // A typeCount of 7 gives five items and one of -1 gives none. Items are added in entry order,
    // so an item's index is also its entry's index.
    for (int k = 0; k < count; ++k) {
        const QByteArray name = fieldBytes(m_record->typeNames[k], int(sizeof m_record->typeNames[k]));
        m_types->addItem(QCoreApplication::translate("CNetDDNSConfig", name.constData()), k);
    }
    // Normally already 0 after the first addItem(), in which case no signal is sent. With an empty
    // list the index stays at -1 and the fields are not refilled.
    m_types->setCurrentIndex(0);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetDDNSConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    // The index is -1 when the device gave no types; the check keeps it from being used on the
    // entries array.
    const int k = m_types->currentIndex();
    if (k < 0 || k >= netrecord::kDdnsSlots) {
        showMessage(tr("No DDNS type to save"));
        return;
    }
    // Only the chosen type's entry is changed. The record is saved as a whole, so the other
    // entries go back as they stand in it.
    netrecord::DdnsEntry& e = m_record->entries[k];
    e.enable = switchOf(m_enable);
    storeText(m_domain, e.domain);
    storeText(m_user, e.user);
    storeText(m_password, e.password);
    CConfigPageBase::onSaveConfig();
}
