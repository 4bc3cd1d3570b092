/*
 * Lets the operator edit an address, mask and gateway and packs them with an account into one
 * address-change request. The setters only store the inputs of a run; each time the dialog is
 * shown, the fields are filled from the record or, in address-only mode, from the separately kept
 * text, mask and gateway. OK turns the field texts back into bytes in m_record and builds
 * m_request from it, and takeRequest then hands that request over and wipes it. Nothing is sent
 * from here, so the caller has to take the request after an accepted run.
 */
#include "gui/remoteconfig/channel/CRemoteNetSetDlg.h"

#include "gui/remoteconfig/FormKit.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSpacerItem>
#include <QToolButton>
#include <cstring>

using configrecords::SDK_CONFIG_NET_COMMON;
using configrecords::SDK_IPSetCfg;

CRemoteNetSetDlg::CRemoteNetSetDlg(QWidget* parent) : CFramelessDialog(parent, Family::Deep)
{
    setObjectName("CRemoteNetSetDlg");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(tr("CRemoteNetSetDlg"));
    resize(415, 267);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(40, 60, 40, 40);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(20);
    using formkit::Menu;
    m_ui.lineEditIPAddress = formkit::lineEdit(this, "lineEditIPAddress", 0, Menu::Own);
    m_ui.labelIPAddress =
        formkit::addRow(grid, 0, this, "labelIPAddress", tr("IPAddress"), m_ui.lineEditIPAddress);
    m_ui.lineEditNetMask = formkit::lineEdit(this, "lineEditNetMask", 0, Menu::Own);
    m_ui.labelNetMask = formkit::addRow(grid, 1, this, "labelNetMask", tr("NetMask"), m_ui.lineEditNetMask);
    m_ui.lineEditDefaultGateWay = formkit::lineEdit(this, "lineEditDefaultGateWay", 0, Menu::Own);
    m_ui.labelDefaultGateWay = formkit::addRow(grid, 2, this, "labelDefaultGateWay", tr("DefaultGateWay"),
                                               m_ui.lineEditDefaultGateWay);
    auto* buttons = new QHBoxLayout;
    // This expanding spacer and its twin after the buttons share the spare width, which keeps the
    // buttons centred.
    buttons->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding));
    m_ui.toolButtonAuto = formkit::commonButton(this, tr("Auto"), nullptr, formkit::Size::Small);
    m_ui.toolButtonOK = formkit::commonButton(this, tr("OK"), nullptr, formkit::Size::Small);
    m_ui.toolButtonCancel = formkit::commonButton(this, tr("Cancel"), nullptr, formkit::Size::Small);
    for (QToolButton* b : {m_ui.toolButtonAuto, m_ui.toolButtonOK, m_ui.toolButtonCancel})
        buttons->addWidget(b);
    buttons->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding));
    grid->addLayout(buttons, 3, 0, 1, 2);
    connect(m_ui.toolButtonAuto, &QToolButton::clicked, this, &CRemoteNetSetDlg::onBtnAuto);
    connect(m_ui.toolButtonOK, &QToolButton::clicked, this, &CRemoteNetSetDlg::onbtnOK);
    connect(m_ui.toolButtonCancel, &QToolButton::clicked, this, &CRemoteNetSetDlg::onbtnCancel);
    centreOnScreen();
}

CRemoteNetSetDlg::~CRemoteNetSetDlg()
{
    // A request that was built but never taken still holds the account, so it is cleared here as
    // well.
    std::memset(&m_request, 0, sizeof m_request);
}

QString CRemoteNetSetDlg::dotted(const uint8_t bytes[4])
{
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

void CRemoteNetSetDlg::parseDotted(const QString& text, uint8_t out[4])
{
    QStringList parts;
    QString rest = text;
    // At most three cuts, so further dots stay in the fourth part, which is then no number:
    // "10.0.0.1.5" gives 10, 0, 0, 0. Missing parts become 0, so "10.1" gives 10, 1, 0, 0, and a
    // part of 300 keeps its low byte, 44.
    for (int i = 0; i < 3; ++i) {
        const int dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0)
            break;
        parts << rest.left(dot);
        rest = rest.mid(dot + 1);
    }
    parts << rest;
    for (int i = 0; i < 4; ++i)
        out[i] = i < parts.size() ? uint8_t(parts[i].trimmed().toLongLong() & 0xFF) : 0;
}

void CRemoteNetSetDlg::setAccount(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
}

void CRemoteNetSetDlg::setRecordMode(const SDK_CONFIG_NET_COMMON& record)
{
    m_addressOnly = false;
    // The whole record is kept, not just the three edited values, because OK copies it into the
    // request and the device's other settings must go back unchanged.
    m_record = record;
}

void CRemoteNetSetDlg::setAddressOnlyMode(const QString& address, const uint8_t mask[4],
                                          const uint8_t gateway[4])
{
    m_addressOnly = true;
    std::memset(&m_record, 0, sizeof m_record);
    // Kept as text so the field shows exactly what the caller passed; it becomes bytes only on OK.
    m_addressText = address;
    std::memcpy(m_mask, mask, 4);
    std::memcpy(m_gateway, gateway, 4);
}

void CRemoteNetSetDlg::setRecorderNetwork(const uint8_t address[4], const uint8_t mask[4],
                                          const uint8_t gateway[4])
{
    std::memcpy(m_recorderAddress, address, 4);
    std::memcpy(m_recorderMask, mask, 4);
    std::memcpy(m_recorderGateway, gateway, 4);
}

void CRemoteNetSetDlg::showEvent(QShowEvent* event)
{
    if (event->type() == QEvent::Show) {
        // Filling on every show means edits from a cancelled run are dropped, since only OK writes
        // them to m_record.
        if (m_addressOnly) {
            m_ui.lineEditIPAddress->setText(m_addressText);
            m_ui.lineEditNetMask->setText(dotted(m_mask));
            m_ui.lineEditDefaultGateWay->setText(dotted(m_gateway));
        } else {
            m_ui.lineEditIPAddress->setText(dotted(m_record.address));
            m_ui.lineEditNetMask->setText(dotted(m_record.mask));
            m_ui.lineEditDefaultGateWay->setText(dotted(m_record.gateway));
        }
    }
    CFramelessDialog::showEvent(event);
}

void CRemoteNetSetDlg::onBtnAuto()
{
    // The next address after the recorder's own; past .255 there is none to propose, so the
    // address stays as it is.
    if (m_recorderAddress[3] < 255) {
        // Only the last byte moves and there is no carry: a recorder ending in 10 proposes 11.
        // Just the fields change here, so the operator can still edit the proposal or cancel.
        const uint8_t next[4] = {m_recorderAddress[0], m_recorderAddress[1], m_recorderAddress[2],
                                 uint8_t(m_recorderAddress[3] + 1)};
        m_ui.lineEditIPAddress->setText(dotted(next));
    }
    m_ui.lineEditNetMask->setText(dotted(m_recorderMask));
    m_ui.lineEditDefaultGateWay->setText(dotted(m_recorderGateway));
}

void CRemoteNetSetDlg::onbtnOK()
{
    const QByteArray user = m_user.toLocal8Bit();
    const QByteArray password = m_password.toLocal8Bit();
    // Lengths are counted in encoded bytes, not characters, and a text as long as its field is
    // refused so that a terminating zero always fits. The check comes before any write, so a
    // refusal leaves the record and the previous request untouched and the dialog open.
    if (user.size() >= int(sizeof m_request.userName) || password.size() >= int(sizeof m_request.password)) {
        showMessage(tr("UserName or Password is too long"));
        return;
    }
    parseDotted(m_ui.lineEditIPAddress->text(), m_record.address);
    parseDotted(m_ui.lineEditNetMask->text(), m_record.mask);
    parseDotted(m_ui.lineEditDefaultGateWay->text(), m_record.gateway);
    // Must come before the copies below: they copy no terminator, so the zeroed rest of each field
    // ends the text.
    std::memset(&m_request, 0, sizeof m_request);
    m_request.channel = m_channel;
    m_request.kind = m_kind;
    m_request.net = m_record;
    std::memcpy(m_request.userName, user.constData(), size_t(user.size()));
    std::memcpy(m_request.password, password.constData(), size_t(password.size()));
    m_request.one = 1;
    // The record started zeroed in this mode, so without these values the ports and link count
    // would go out as 0. They are set in the request only; record mode sends what the found device
    // reported.
    if (m_addressOnly) {
        m_request.net.httpPort = 80;
        m_request.net.devicePort = 34567;
        m_request.net.sslPort = 8443;
        m_request.net.udpPort = 34562;
        m_request.net.maxLinks = 10;
        m_request.net.kind = 0;
        m_request.net.reserved1 = 0;
        m_request.net.reserved2 = 0;
    }
    accept();
}

void CRemoteNetSetDlg::onbtnCancel()
{
    reject();
}

void CRemoteNetSetDlg::takeRequest(SDK_IPSetCfg* out)
{
    // A null target simply discards the request. Either way the copy is wiped, so a second call
    // yields zeros.
    if (out)
        *out = m_request;
    std::memset(&m_request, 0, sizeof m_request);
}
