// The IP filter page (two lists of addresses) and the Wi-Fi page with its access-point search.
#include "gui/app/GlobalLogic.h"
#include "gui/app/KeptBuffers.h"
#include "gui/remoteconfig/FormKit.h"
#include "gui/remoteconfig/network/NetworkPages.h"
#include "gui/remoteconfig/network/NetworkRecord.h"
#include "gui/widgets/ColumnFit.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <cstring>

using namespace formkit;
using namespace netpage;

namespace {

constexpr int kRowHeight = 20;

// Builds the read-only, single-row table that both pages use. The view does not take ownership of
// the model; both callers make the page the model's parent. Without edit triggers the texts cannot
// be changed in place, but a checkable item still toggles on a click, which deleting from the IP
// filter depends on.
QTableView* makeTable(QWidget* page, const char* name, QStandardItemModel* model)
{
    auto* table = new QTableView(page);
    table->setObjectName(name);
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setStretchLastSection(true);
    // This only draws the indicator. Sorting stays off, so the rows keep the order in which they
    // were appended; the Wi-Fi page needs that, since it uses a row number directly as an index
    // into the search entries.
    table->horizontalHeader()->setSortIndicatorShown(true);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table->setContextMenuPolicy(Qt::NoContextMenu);
    return table;
}

// The item has no owner until it is appended to a model, which then deletes it.
QStandardItem* centred(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Host order <-> a record's network-order field.
quint32 hostOf(int32_t field)
{
    // Reads the field byte by byte in memory order, so the result does not depend on the machine's
    // byte order: bytes 192, 168, 1, 10 give 0xC0A8010A. Each byte is widened to quint32 before
    // the shift, because 192 << 24 does not fit a signed int.
    uint8_t b[4];
    std::memcpy(b, &field, 4);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

// The inverse of hostOf: 0xC0A8010A becomes the bytes 192, 168, 1, 10 in memory. Read as an
// integer on a little-endian machine that is 0x0A01A8C0, so fields can be compared for equality or
// with 0, but not by order.
int32_t fieldOf(quint32 host)
{
    const uint8_t b[4] = {uint8_t(host >> 24), uint8_t(host >> 16), uint8_t(host >> 8), uint8_t(host)};
    int32_t field = 0;
    std::memcpy(&field, b, 4);
    return field;
}

CNetIPFiliter::HostAddresses& hostSource()
{
    // One source for all IP filter pages, created empty on first use. It is returned by reference
    // so that setHostAddressSource can replace it.
    static CNetIPFiliter::HostAddresses source;
    return source;
}

} // namespace

// ---- IP filter ----

CNetIPFiliter::CNetIPFiliter(QWidget* parent)
    : CConfigPageBase(parent), m_work(std::make_unique<netrecord::IpFilter>())
{
    setObjectName("CNetIPFiliter");
    setWindowTitle("CNetIPFiliter");
    resize(420, 400);
    setConfigType(netrecord::kCodeIpFilter, &m_record, int(sizeof(netrecord::IpFilter)));
    // m_work is the copy the page edits: adding and deleting change it, and m_record is written
    // only in onSaveConfig. Zeroed, it stands for two empty lists until a record is loaded.
    std::memset(m_work.get(), 0, sizeof(netrecord::IpFilter));

    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({tr("No."), tr("IP")});

    auto* grid = new QGridLayout(this);
    m_enable = checkBox(this, "checkBoxEnableIPFiliter", tr("Enable"));
    grid->addWidget(m_enable, 0, 0, 1, 3);
    QLabel* typeLabel = label(this, "labelRestrictType", tr("Restrict Type"));
    typeLabel->setMaximumWidth(120);
    m_restrictType = new QComboBox(this);
    m_restrictType->setObjectName("comboBoxRestrictType");
    m_restrictType->setMaximumWidth(kFieldWidth);
    // The order of the two items matters: index 0 stands for the banned list and index 1 for the
    // trusted list, both in selectedList and in onCurrentChangedIndexRestrictType.
    m_restrictType->addItem(tr("Black list"));
    m_restrictType->addItem(tr("White list"));
    grid->addWidget(typeLabel, 1, 0);
    grid->addWidget(m_restrictType, 1, 1, 1, 2);
    m_address = ipEdit(this, "lineEditIPAddress", 0);
    m_address->setMaximumWidth(kFieldWidth);
    m_add = button(this, tr("Add"), "toolButtonAddIPAddress");
    m_delete = button(this, tr("Delete"), "toolButtonDeleteIPaddress");
    grid->addWidget(m_address, 2, 0);
    grid->addWidget(m_add, 2, 1);
    grid->addWidget(m_delete, 2, 2);
    m_table = makeTable(this, "tableViewIPAddressList", m_model);
    m_table->setMaximumWidth(300);
    // Both columns as wide as their titles and cells ask (the check box beside "No.", a whole
    // address), the spare width shared out: the list never scrolls sideways in the room it has.
    new kit::ColumnFit(m_table);
    grid->addWidget(m_table, 4, 0, 1, 3);
    grid->setColumnStretch(3, 1);

    connect(m_add, &QToolButton::clicked, this, &CNetIPFiliter::onAddIPAddress);
    connect(m_delete, &QToolButton::clicked, this, &CNetIPFiliter::onDeleteIPAddress);
    connect(m_enable, &QCheckBox::stateChanged, this, &CNetIPFiliter::onstateChanged);
}

CNetIPFiliter::~CNetIPFiliter() = default;

// The source applies to every IP filter page. Setting an empty function brings back the addresses
// of the network interfaces.
void CNetIPFiliter::setHostAddressSource(HostAddresses source)
{
    hostSource() = std::move(source);
}

// Gives this computer's IPv4 addresses in host order, the same form parseIPv4 yields, so
// onAddIPAddress can compare them directly. A source that has been set replaces the interface
// query completely, even if it returns an empty list.
QList<quint32> CNetIPFiliter::hostAddresses()
{
    if (hostSource())
        return hostSource()();
    // The interfaces' own addresses: no name lookup, nothing that can block.
    QList<quint32> own;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            own << address.toIPv4Address();
    }
    return own;
}

// Points into m_work, so writing through it changes the working copy. An index other than 1,
// including -1 for no selection, means the banned list.
int32_t* CNetIPFiliter::selectedList() const
{
    return m_restrictType->currentIndex() == 1 ? m_work->trusted : m_work->banned;
}

// Column 0 holds the check box that marks a row for deletion, column 1 the address. storeTable
// parses the text of column 1 back into a number, so it must remain a plain dotted address.
void CNetIPFiliter::appendRow(quint32 host)
{
    auto* check = centred(QString());
    check->setCheckable(true);
    check->setCheckState(Qt::Unchecked);
    m_model->appendRow({check, centred(QHostAddress(host).toString())});
}

// Shows one list, leaving out its free slots, which hold 0. A list of A, 0, B therefore gives two
// rows, and the next storeTable writes it back as A, B, 0. A null list just empties the table.
void CNetIPFiliter::listAddresses(const int32_t* list)
{
    m_model->removeRows(0, m_model->rowCount());
    if (!list)
        return;
    for (int i = 0; i < netrecord::kIpFilterSlots; ++i) {
        if (list[i] != 0)
            appendRow(hostOf(list[i]));
    }
}

// The selected list from the table, packed from slot 0.
void CNetIPFiliter::storeTable()
{
    // The table must be showing the list the combo box selects, since the rows are written over
    // that one.
    int32_t* list = selectedList();
    // Runs over all slots and not just the rows, so that what a deleted row leaves at the end is
    // cleared: after going from three rows to two, slot 2 becomes 0.
    for (int i = 0; i < netrecord::kIpFilterSlots; ++i) {
        list[i] = 0;
        if (i < m_model->rowCount()) {
            const std::optional<quint32> host = parseIPv4(m_model->item(i, 1)->text());
            list[i] = host ? fieldOf(*host) : 0;
        }
    }
}

void CNetIPFiliter::onstateChanged(int state)
{
    if (state == Qt::Unchecked || state == Qt::Checked)
        setAllEnabled({m_restrictType, m_address, m_add, m_delete, m_table}, state == Qt::Checked);
}

void CNetIPFiliter::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    // The whole record is copied, so parts the form does not show come back unchanged on save.
    // Additions and deletions not yet saved are dropped by a load.
    std::memcpy(m_work.get(), m_record, sizeof(netrecord::IpFilter));
    showSwitch(m_enable, m_work->enable);
    setAllEnabled({m_restrictType, m_address, m_add, m_delete, m_table}, m_enable->isChecked());
    // The signal is held back because the banned list is filled explicitly below. That call is
    // needed in any case: if the index is already 0, no change would be signalled, and if it were
    // 1, the list would be filled twice.
    m_restrictType->blockSignals(true);
    m_restrictType->setCurrentIndex(0);
    m_restrictType->blockSignals(false);
    listAddresses(m_work->banned);
    // Connected at the first accepted load and only once, as a second connection would run the
    // slot twice for each change.
    if (!m_typeConnected) {
        connect(m_restrictType, &QComboBox::currentIndexChanged, this,
                &CNetIPFiliter::onCurrentChangedIndexRestrictType);
        m_typeConnected = true;
    }
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

// Nothing has to be stored before switching, because each addition and deletion has already
// written the table to m_work. An index that is neither 0 nor 1 empties the table.
void CNetIPFiliter::onCurrentChangedIndexRestrictType(int index)
{
    listAddresses(index == 0 ? m_work->banned : index == 1 ? m_work->trusted : nullptr);
}

void CNetIPFiliter::onAddIPAddress()
{
    const QString text = m_address->text();
    // An empty field, one not holding a whole address, and 0.0.0.0 (a free slot) name no address.
    const std::optional<quint32> host = parseIPv4(text);
    if (text == QLatin1String("...") || !host || *host == 0) {
        showMessage(QStringLiteral("Please input IpAdress"));
        return;
    }
    // The record holds 64 addresses a list: a row more could be shown but never stored.
    if (m_model->rowCount() >= netrecord::kIpFilterSlots) {
        showMessage(tr("A list holds at most 64 addresses!"));
        return;
    }
    // An address of this computer is refused for the white list as well as the black list.
    if (hostAddresses().contains(*host)) {
        showMessage(tr("IP is HostIP!"));
        return;
    }
    const int32_t field = fieldOf(*host);
    // Both lists are searched, whichever is shown, so an address cannot be added to one while it
    // stands in the other. All slots are looked at because a loaded list may have zeros between
    // its addresses.
    for (int i = 0; i < netrecord::kIpFilterSlots; ++i) {
        if (m_work->banned[i] == field) {
            showMessage(tr("IP is existed in BannedList !"));
            return;
        }
        if (m_work->trusted[i] == field) {
            showMessage(tr("IP is existed in TrustList !"));
            return;
        }
    }
    // The row must be in the model before storeTable runs, since that rebuilds the stored list
    // from the rows.
    appendRow(*host);
    storeTable();
}

// Removes the rows whose box is checked; the row highlighted in the table plays no part.
void CNetIPFiliter::onDeleteIPAddress()
{
    QList<int> checked;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row, 0)->checkState() == Qt::Checked)
            checked << row;
    }
    if (checked.isEmpty()) {
        showMessage(tr("Please select one item!"));
        return;
    }
    // Goes from the bottom up because removing a row moves those below it. With rows 1 and 3
    // checked, row 3 goes first and then row 1; the other way round, old row 3 would have become
    // row 2 and the wrong row would be removed.
    for (int i = int(checked.size()) - 1; i >= 0; --i)
        m_model->removeRow(checked[i]);
    storeTable();
}

void CNetIPFiliter::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    m_work->enable = switchOf(m_enable);
    std::memcpy(m_record, m_work.get(), sizeof(netrecord::IpFilter));
    CConfigPageBase::onSaveConfig();
}

// ---- Wi-Fi ----

QString CNetWifiConfig::signalText(int level)
{
    switch (level) {
    case 1:
        return tr("VeryLow");
    case 2:
        return tr("Low");
    case 3:
        return tr("Good");
    case 4:
        return tr("VeryGood");
    case 5:
        return tr("Excellent");
    default:
        return tr("NoSignal");
    }
}

CNetWifiConfig::CNetWifiConfig(QWidget* parent)
    : CConfigPageBase(parent), m_searchBuffer(new char[sizeof(netrecord::WifiSearch)]())
{
    setObjectName("CNetWifiConfig");
    setWindowTitle("CNetWifiConfig");
    resize(480, 520);
    setConfigType(netrecord::kCodeWifi, &m_record, int(sizeof(netrecord::Wifi)));

    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels({tr("SSID"), tr("AuthMode"), tr("Signal")});

    auto* grid = new QGridLayout(this);
    m_table = makeTable(this, "tableViewAPList", m_model);
    m_table->setMinimumWidth(400);
    for (int c = 0; c < 3; ++c)
        m_table->setColumnWidth(c, 150);
    grid->addWidget(m_table, 0, 0, 1, 3);
    m_search = button(this, tr("Search"), "toolButtonSearch");
    m_search->setFixedSize(80, 30);
    grid->addWidget(m_search, 1, 0);

    m_enable = checkBox(this, "checkBoxEnableWifi", tr("Enable"));
    m_dhcp = checkBox(this, "checkBoxEnableNetDHCP", tr("DHCP"));
    grid->addWidget(m_enable, 3, 0);
    grid->addWidget(m_dhcp, 3, 1);
    m_ssid = lineEdit(this, "lineEditSSID", 0);
    m_encryption = new QComboBox(this);
    m_encryption->setObjectName("comboBoxEncrypType");
    m_keyTypes = new QComboBox(this);
    m_keyTypes->setObjectName("comboBoxKeyType");
    // The index is the record's keyType: 0 for Hex, 1 for ASCII. The items are added before the
    // signal is connected, so filling the box does not run onIndexChangedKeyType.
    m_keyTypes->addItem(tr("Hex"));
    m_keyTypes->addItem(tr("ASCII"));
    m_key = passwordEdit(this, "lineEditPPPoEPassWord", 0);
    m_ip = ipEdit(this, "lineEditIPAddress", 0);
    m_mask = ipEdit(this, "lineEditNetMask", 0);
    m_gateway = ipEdit(this, "lineEditDefaultGateWay", 0);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_ssid, m_encryption, m_keyTypes, m_key, m_ip, m_mask, m_gateway})
        w->setMaximumWidth(kFieldWidth);
    addRow(grid, 4, this, "labelSSID", tr("SSID"), m_ssid);
    addRow(grid, 5, this, "labelEncrypType", tr("Encryp Type"), m_encryption);
    m_keyTypeLabel = addRow(grid, 6, this, "labelKeyType", tr("Key Type"), m_keyTypes);
    addRow(grid, 7, this, "labelPPPoEPassWord", tr("PPPoE Password"), m_key);
    addRow(grid, 8, this, "labelIPAddress", tr("IP"), m_ip);
    addRow(grid, 9, this, "labelNetMask", tr("SubMask"), m_mask);
    addRow(grid, 10, this, "labelDefaultGateWay", tr("Default GateWay"), m_gateway);
    grid->setRowStretch(11, 1);
    grid->setColumnStretch(2, 1);

    connect(m_enable, &QCheckBox::stateChanged, this, &CNetWifiConfig::onstateChangedWifi);
    connect(m_dhcp, &QCheckBox::stateChanged, this, &CNetWifiConfig::onstateChangedDHCP);
    connect(m_keyTypes, &QComboBox::currentIndexChanged, this, &CNetWifiConfig::onIndexChangedKeyType);
    connect(m_search, &QToolButton::clicked, this, &CNetWifiConfig::onbtnSearch);
    connect(m_table, &QTableView::clicked, this, &CNetWifiConfig::onClickedRow);
}

// The page is made once and kept by its window, so a search answered late still finds its buffer.
CNetWifiConfig::~CNetWifiConfig()
{
    // While a search is pending, its receiver still has the address of the buffer, so the buffer
    // is handed over to be kept instead of being freed with the page.
    if (m_searchPending)
        CKeptBuffers::keep(std::move(m_searchBuffer));
}

int CNetWifiConfig::entryCount() const
{
    // The count comes from the answer and is limited to the entries the buffer has room for: -1
    // gives 0, and a count above kWifiAccessPoints gives kWifiAccessPoints. The buffer starts
    // zeroed, so the result is 0 before the first search.
    return qBound(0, int(found()->count), netrecord::kWifiAccessPoints);
}

void CNetWifiConfig::showKeyType(bool shown)
{
    m_keyTypes->setVisible(shown);
    m_keyTypeLabel->setVisible(shown);
}

void CNetWifiConfig::onstateChangedWifi(int state)
{
    if (state == Qt::Unchecked || state == Qt::Checked)
        setAllEnabled({m_ip, m_mask, m_gateway, m_key, m_encryption, m_keyTypes}, state == Qt::Checked);
}

void CNetWifiConfig::onstateChangedDHCP(int)
{
    setAllEnabled({m_ip, m_mask, m_gateway}, m_record->addressLocked == 0);
}

// Clears the key when the key type really changes. m_keyType remembers the type last handled, so
// choosing the same one again, or the -1 of an empty selection, keeps the key.
void CNetWifiConfig::onIndexChangedKeyType(int index)
{
    if (index == -1 || m_keyTypes->currentIndex() == m_keyType)
        return;
    m_key->clear();
    m_keyType = m_keyTypes->currentIndex();
}

void CNetWifiConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (!isOwnRecord(this, nType, lDeviceID, nChannel))
        return;
    const netrecord::Wifi& r = *m_record;
    showSwitch(m_enable, r.enable);
    // A load with Wi-Fi off disables the fields even when the box keeps its state.
    onstateChangedWifi(m_enable->checkState());
    showText(m_ssid, r.ssid);
    m_ip->setText(ipv4Text(r.ip));
    m_mask->setText(ipv4Text(r.mask));
    m_gateway->setText(ipv4Text(r.gateway));
    m_model->removeRows(0, m_model->rowCount());
    // An access point chosen from an earlier search is not this record's.
    m_chosen = -1;
    m_encryption->clear();
    const QByteArray encryption = fieldBytes(r.encryption, int(sizeof r.encryption));
    if (!encryption.isEmpty())
        m_encryption->addItem(QString::fromLocal8Bit(encryption));
    // Only WEP lets the operator choose a key type. For anything else, including an empty
    // encryption field, the type is set to ASCII and its row hidden.
    if (encryption != "WEP") {
        m_keyTypes->setCurrentIndex(1);
        m_keyType = 1;
        showKeyType(false);
    } else {
        // A stored type other than 0 or 1 is shown as ASCII: 5 selects index 1.
        m_keyTypes->setCurrentIndex(r.keyType == 0 || r.keyType == 1 ? r.keyType : 1);
        m_keyType = m_keyTypes->currentIndex();
        showKeyType(true);
    }
    m_encryption->setCurrentIndex(0);
    // Set after the key type, whose change clears the key.
    showText(m_key, r.key);
    m_dhcp->setVisible(r.dhcpOffered != 0);
    m_dhcp->setChecked(r.dhcpOn != 0);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CNetWifiConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    netrecord::Wifi& r = *m_record;
    r.enable = switchOf(m_enable);
    storeText(m_ssid, r.ssid);
    // Tests the encryption the record holds at this point. If an access point was chosen, its own
    // encryption decides the key type again further down.
    const bool wep = fieldBytes(r.encryption, int(sizeof r.encryption)) == "WEP";
    // Hex is stored only if the encryption is WEP, Wi-Fi is on and Hex is selected; in all other
    // cases the type is 1.
    r.keyType = wep && m_enable->isChecked() && m_keyTypes->currentIndex() == 0 ? 0 : 1;
    storeText(m_key, r.key);
    // A field that does not hold an address is 0.0.0.0.
    for (auto [edit, field] :
         {std::pair{m_ip, &r.ip}, std::pair{m_mask, &r.mask}, std::pair{m_gateway, &r.gateway}}) {
        if (!storeIPv4(field, edit->text()))
            *field = 0;
    }
    if ((r.ip & r.mask) != (r.gateway & r.mask)) {
        showMessage(tr("SetGatewayFailed!"));
        return;
    }
    // Applies only if a row was chosen from the current search. Its entry is read from the search
    // buffer again, and its SSID replaces the one stored from the text field above.
    if (m_chosen >= 0 && m_chosen < entryCount()) {
        const netrecord::WifiAccessPoint& ap = found()->entries[m_chosen];
        const bool apWep = fieldBytes(ap.encryption, int(sizeof ap.encryption)) == "WEP";
        r.keyType = apWep ? m_keyTypes->currentIndex() : 1;
        copyFixed(r.encryption, int(sizeof r.encryption),
                  fieldBytes(ap.encryption, int(sizeof ap.encryption)));
        r.apIndex = 0;
        copyFixed(r.authMode, int(sizeof r.authMode), fieldBytes(ap.authMode, int(sizeof ap.authMode)));
        copyFixed(r.ssid, int(sizeof r.ssid), fieldBytes(ap.ssid, int(sizeof ap.ssid)));
        copyFixed(r.apText, int(sizeof r.apText), fieldBytes(ap.text, int(sizeof ap.text)));
    }
    CConfigPageBase::onSaveConfig();
}

void CNetWifiConfig::onbtnSearch()
{
    // Set before the signal goes out: a receiver that answers during the emit clears the flag, and
    // setting it afterwards would mark a finished search as pending.
    m_searchPending = true;
    emit emitSearchWifiDevices(searchBuffer());
}

void CNetWifiConfig::ongetSeviceWifiDevices(char*)
{
    m_searchPending = false;
    // The answer is in this page's own buffer; the row chosen from the last answer is gone.
    m_chosen = -1;
    m_model->removeRows(0, m_model->rowCount());
    // Rows are appended in entry order, so row k shows entry k. onClickedRow relies on this when
    // it turns a row into an index.
    for (int k = 0; k < entryCount(); ++k) {
        const netrecord::WifiAccessPoint& ap = found()->entries[k];
        QList<QStandardItem*> row;
        row << centred(QString::fromLocal8Bit(fieldBytes(ap.ssid, int(sizeof ap.ssid))))
            << centred(QString::fromLocal8Bit(fieldBytes(ap.authMode, int(sizeof ap.authMode))))
            << centred(signalText(ap.level));
        m_model->appendRow(row);
    }
}

void CNetWifiConfig::onClickedRow(const QModelIndex& index)
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return;
    // The rows were built from an earlier reading of the buffer, so the row is checked against the
    // count it holds now. A row past that count chooses nothing.
    if (index.row() >= entryCount()) {
        m_chosen = -1;
        return;
    }
    // Only the index is kept, so it is valid just as long as the buffer holds the same answer. A
    // new answer and a new load both set it back to -1.
    m_chosen = index.row();
    const netrecord::WifiAccessPoint& ap = found()->entries[m_chosen];
    const QByteArray encryption = fieldBytes(ap.encryption, int(sizeof ap.encryption));
    m_encryption->clear();
    m_encryption->addItem(QString::fromLocal8Bit(encryption));
    m_encryption->setCurrentIndex(0);
    if (encryption == "WEP") {
        showKeyType(true);
        // Going from ASCII to Hex here runs onIndexChangedKeyType, which clears the key field.
        // Choosing an access point without WEP leaves the key as it is.
        m_keyTypes->setCurrentIndex(0);
    } else {
        showKeyType(false);
    }
    showText(m_ssid, ap.ssid);
}
