// The message pages: phone message, multimedia message and the push message server.
#include "gui/remoteconfig/FormKit.h"
#include "gui/remoteconfig/network/NetworkPages.h"
#include "gui/remoteconfig/network/NetworkRecord.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace formkit;
using namespace netpage;

namespace {

// Indexed like the phone arrays in the two message records: entry k of these tables, edit k and
// phone[k] belong together. The array size comes from the record's constant.
const char* const kPhoneEdits[netrecord::kPhoneNumbers] = {"lineEditPhoneNum1", "lineEditPhoneNum2",
                                                           "lineEditPhoneNum3"};
const char* const kPhoneLabels[netrecord::kPhoneNumbers] = {"labelPhoneNum1", "labelPhoneNum2",
                                                            "labelPhoneNum3"};
// QT_TRANSLATE_NOOP only marks the texts for the translation tools; the arrays hold the source
// texts. They are looked up in addPhoneRows, when a page is built, because these constants are set
// up before a translator can be installed.
const char* const kPhoneTexts[netrecord::kPhoneNumbers] = {QT_TRANSLATE_NOOP("CNetPhoneConfig", "PhoneNum1"),
                                                           QT_TRANSLATE_NOOP("CNetPhoneConfig", "PhoneNum2"),
                                                           QT_TRANSLATE_NOOP("CNetPhoneConfig", "PhoneNum3")};

// The three phone-number rows from row 1 of the grid.
void addPhoneRows(QWidget* page, QGridLayout* grid, QLineEdit* (&phones)[netrecord::kPhoneNumbers])
{
    // Fills the caller's own array, which is passed by reference so that its length is checked at
    // compile time. Edit k goes to row k + 1, below the switch in row 0; three numbers take rows 1
    // to 3, so both pages place their next field in row 4.
    for (int k = 0; k < netrecord::kPhoneNumbers; ++k) {
        phones[k] = lineEdit(page, kPhoneEdits[k], 0);
        phones[k]->setMaximumWidth(kFieldWidth);
        addRow(grid, k + 1, page, kPhoneLabels[k],
               QCoreApplication::translate(page->metaObject()->className(), kPhoneTexts[k]), phones[k]);
    }
}

} // namespace

// ---- Phone message ----

CNetPhoneConfig::CNetPhoneConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetPhoneConfig");
    setWindowTitle("CNetPhoneConfig");
    resize(400, 260);
    setConfigType(netrecord::kCodePhoneMessage, &m_record, int(sizeof(netrecord::PhoneMessage)));

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 2);
    addPhoneRows(this, grid, m_phones);
    // The limit of 16 characters is set here and not in addPhoneRows, so it applies to this page's
    // numbers and not to those of the multimedia page.
    for (QLineEdit* phone : m_phones)
        phone->setMaxLength(16);
    m_sendTimes = lineEdit(this, "lineEditSendTimes", 0);
    m_sendTimes->setMaximumWidth(kFieldWidth);
    addRow(grid, 4, this, "labelSendTimes", tr("SendTimes"), m_sendTimes);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(2, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetPhoneConfig::onStateChanged);
}

// Any state other than checked disables the numbers and the send count. onUpdateConfig calls this
// directly as well.
void CNetPhoneConfig::onStateChanged(int state)
{
    setAllEnabled({m_phones[0], m_phones[1], m_phones[2], m_sendTimes}, state == Qt::Checked);
}

void CNetPhoneConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::PhoneMessage& r = *m_record;
    showSwitch(m_enable, r.enable);
    for (int k = 0; k < netrecord::kPhoneNumbers; ++k)
        showText(m_phones[k], r.phone[k]);
    m_sendTimes->setText(QString::number(r.sendTimes));
    // Called by hand because the box signals only a change: loading an "off" record into a box
    // that is already off would otherwise leave the fields enabled.
    onStateChanged(m_enable->checkState());
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetPhoneConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    netrecord::PhoneMessage& r = *m_record;
    r.enable = switchOf(m_enable);
    // Disabled edits are read too, so saving with the switch off still keeps the numbers in the
    // record.
    for (int k = 0; k < netrecord::kPhoneNumbers; ++k)
        storeText(m_phones[k], r.phone[k]);
    r.sendTimes = signedOf(m_sendTimes->text());
    CConfigPageBase::onSaveConfig();
}

// ---- Multimedia message ----

CNetPhoneMultiMediaMsgConfig::CNetPhoneMultiMediaMsgConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetPhoneMultiMediaMsgConfig");
    setWindowTitle("CNetPhoneMultiMediaMsgConfig");
    resize(400, 320);
    setConfigType(netrecord::kCodePhoneMms, &m_record, int(sizeof(netrecord::PhoneMms)));

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 2);
    addPhoneRows(this, grid, m_phones);
    m_gateway = lineEdit(this, "lineEditGateWayDomain", 0);
    m_gatewayPort = lineEdit(this, "lineEditGateWayPort", 0);
    m_mmsc = lineEdit(this, "lineEditMmscDomain", 0);
    m_mmscPort = lineEdit(this, "lineEditMmscPort", 0);
    for (QLineEdit* e : {m_gateway, m_gatewayPort, m_mmsc, m_mmscPort})
        e->setMaximumWidth(kFieldWidth);
    // These rows continue below the three that addPhoneRows has placed, so a change to the number
    // of phone rows means renumbering them and the stretch row.
    addRow(grid, 4, this, "labelGateWayDomain", tr("GateWayDomain"), m_gateway);
    addRow(grid, 5, this, "labelGateWayPort", tr("GateWayPort"), m_gatewayPort);
    addRow(grid, 6, this, "labelMmscDomain", tr("MmscDomain"), m_mmsc);
    addRow(grid, 7, this, "labelMmscPort", tr("MmscPort"), m_mmscPort);
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(2, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetPhoneMultiMediaMsgConfig::onStateChanged);
}

// The widgets that follow the switch. The switch itself is left out, as disabling it would leave
// no way to turn the page on again. A new input has to be added here to be enabled and disabled
// with the others.
QList<QWidget*> CNetPhoneMultiMediaMsgConfig::fields() const
{
    return {m_phones[0], m_phones[1], m_phones[2], m_gateway, m_gatewayPort, m_mmsc, m_mmscPort};
}

void CNetPhoneMultiMediaMsgConfig::onStateChanged(int state)
{
    for (QWidget* w : fields())
        w->setEnabled(state == Qt::Checked);
}

void CNetPhoneMultiMediaMsgConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::PhoneMms& r = *m_record;
    showSwitch(m_enable, r.enable);
    for (int k = 0; k < netrecord::kPhoneNumbers; ++k)
        showText(m_phones[k], r.phone[k]);
    showText(m_gateway, r.gateway);
    showText(m_mmsc, r.mmsc);
    m_gatewayPort->setText(QString::number(r.gatewayPort));
    m_mmscPort->setText(QString::number(r.mmscPort));
    // Run after the switch has been shown, since it takes its state from the box, and run directly
    // because an unchanged box emits no signal.
    onStateChanged(m_enable->checkState());
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

// Writes all the inputs back whether they are enabled or not, so switching the message off does
// not lose the numbers, domains or ports.
void CNetPhoneMultiMediaMsgConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    netrecord::PhoneMms& r = *m_record;
    r.enable = switchOf(m_enable);
    for (int k = 0; k < netrecord::kPhoneNumbers; ++k)
        storeText(m_phones[k], r.phone[k]);
    storeText(m_gateway, r.gateway);
    storeText(m_mmsc, r.mmsc);
    r.gatewayPort = signedOf(m_gatewayPort->text());
    r.mmscPort = signedOf(m_mmscPort->text());
    CConfigPageBase::onSaveConfig();
}

// ---- Push message server ----

CNetPMSConfig::CNetPMSConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CNetPMSConfig");
    setWindowTitle("CNetPMSConfig");
    resize(400, 240);
    setConfigType(netrecord::kCodePushMessage, &m_record, int(sizeof(netrecord::PushMessage)));

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnable", tr("Enable"));
    grid->addWidget(m_enable, 0, 0);
    // The server, its port and the box ID are the device's: they are neither shown nor saved.
    QLineEdit* server = lineEdit(this, "lineEditServerName", 0);
    // The server and port edits are local variables because nothing reads them later; the page
    // owns them as their parent.
    server->setMaximumWidth(kFieldWidth);
    QLineEdit* port = numberEdit(this, "lineEditHostPort", 1, 65535, tr("Server Port"), 0);
    port->setMaximumWidth(kFieldWidth);
    QLabel* serverLabel = label(this, "labelServerName", tr("Server Address"));
    QLabel* portLabel = label(this, "labelHostPort", tr("Server Port"));
    QLabel* boxLabel = label(this, "labelBoxID", tr("BoxID"));
    m_maxSub = label(this, "labelMaxSub", tr("MaxSub"));
    m_clearButton = formkit::button(this, tr("Clear"), "toolButtonClear");
    m_clearButton->setMinimumSize(80, 30);
    grid->addWidget(serverLabel, 1, 0);
    grid->addWidget(server, 1, 1, 1, 2);
    grid->addWidget(portLabel, 2, 0);
    grid->addWidget(port, 2, 1, 1, 2);
    grid->addWidget(boxLabel, 3, 0);
    grid->addWidget(m_maxSub, 4, 0, 1, 2);
    grid->addWidget(m_clearButton, 4, 2);
    // Hidden widgets ask for no room in the grid, so only the switch is seen. The count label and
    // the clear button are members, unlike the others, because code outside the constructor or a
    // connection made below uses them.
    for (QWidget* w : std::initializer_list<QWidget*>{server, port, serverLabel, portLabel, boxLabel,
                                                      m_maxSub, m_clearButton})
        w->hide();
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(3, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetPMSConfig::onstateChanged);
    connect(m_clearButton, &QToolButton::clicked, this, &CNetPMSConfig::onbtnClear);
}

void CNetPMSConfig::onstateChanged(int)
{
    // The switch governs no other widget.
}

void CNetPMSConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    // Only the switch is shown, and no other widget has to be adjusted after it.
    showSwitch(m_enable, m_record->enable);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetPMSConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    // Only the switch is the operator's: server, port, box ID and count go back as they came.
    m_record->enable = switchOf(m_enable);
    CConfigPageBase::onSaveConfig();
}

void CNetPMSConfig::onbtnClear()
{
    // The value is a member and not a local variable because the signal carries its address: it
    // remains valid after this slot returns, for as long as the page exists.
    m_clear = 0;
    emit emitclearPhoneInfoNum(netrecord::kCodePushMessageClear, reinterpret_cast<char*>(&m_clear),
                               int(sizeof m_clear));
}

// Takes the result of the clear request. Zero or a negative number changes neither the record nor
// the label.
void CNetPMSConfig::onUpdateNetPMSClearPhoneInfoNum(int result)
{
    if (result <= 0)
        return;
    // The count is set to 0 in the record first, so the untranslated label reads "MaxSub 0".
    // onSaveConfig does not touch this field, so a later save carries the cleared count unless
    // another load has replaced it.
    m_record->subscribers = 0;
    m_maxSub->setText(QStringLiteral("%1 %2").arg(tr("MaxSub")).arg(m_record->subscribers));
}
