/*
 * Edits one remote source of a recorder's digital channel, typed by hand or taken from a search of
 * the network. setRemoteSource stores the entry and asks the device for its capabilities; the form
 * is filled only when that answer arrives. A search, a row click and an address change then work
 * on shared state: the result buffers, the chosen row and the one pending request of each kind.
 * Answers are matched to requests by buffer pointer or by a pending flag, so those are set before
 * a request is posted. OK copies the form into m_entry, which the caller fetches with
 * remoteSource.
 */
#include "gui/remoteconfig/channel/CRemoteChannelDlg.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/KeptBuffers.h"
#include "gui/remoteconfig/FormKit.h"
#include "gui/remoteconfig/channel/CRemoteNetSetDlg.h"
#include "gui/widgets/ByteLimit.h"
#include "gui/widgets/CLoadingTableView.h"
#include "gui/widgets/ColumnFit.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QStandardItemModel>
#include <QToolButton>
#include <algorithm>
#include <cstring>

using namespace configrecords;

namespace {

constexpr int kRemoteInfoCode = 62;
constexpr int kSearchCode = 63;
constexpr int kModifyCode = 64;
// The NAT choice as it is stored in an entry's protocol and as item data in the protocol box. It
// is not the item's position, which depends on what else is offered.
constexpr int kNat = 3;

std::unique_ptr<char[]> zeroed(size_t size)
{
    std::unique_ptr<char[]> buffer(new char[size]);
    std::memset(buffer.get(), 0, size);
    return buffer;
}

// Reads a fixed field as text in the local encoding. strnlen stops at N, so a field filled to its
// last byte without a terminator is not read past its end.
template <size_t N> QString local(const char (&field)[N])
{
    return QString::fromLocal8Bit(field, qsizetype(strnlen(field, N)));
}

// The field is cleared first so that no tail of a longer earlier text remains, and at most N - 1
// bytes are copied so that a terminating zero is left. The cut could split a multi-byte character,
// which is why onbtnOK checks the lengths beforehand.
template <size_t N> void putLocal(char (&field)[N], const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), std::min(size_t(bytes.size()), N - 1));
}

QStandardItem* cell(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setEditable(false);
    return item;
}

// A found device's name: its column gives way where the table is narrow, so the cell keeps the
// whole name as its tip.
QStandardItem* nameCell(const QString& text)
{
    QStandardItem* item = cell(text);
    item->setToolTip(text);
    return item;
}

// Tells an unused slot of the local search buffer: onbtnSearch zeroes the buffer before asking, so
// a slot nobody filled is still zero in each byte.
bool allZero(const SDK_CONFIG_NET_COMMON& r)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    return std::all_of(bytes, bytes + sizeof r, [](uint8_t b) { return b == 0; });
}

// Packs the four address bytes into a map key; memcpy avoids an unaligned read. The key serves
// identity, not a readable order: on a little-endian machine the bytes 192, 168, 1, 10 give
// 0x0A01A8C0, so the last byte weighs most, and one of 128 or more makes the key negative and
// sorts it first.
int32_t addressKey(const uint8_t address[4])
{
    int32_t key = 0;
    std::memcpy(&key, address, 4);
    return key;
}

} // namespace

// The four record buffers live on the heap under unique_ptr so that the destructor can hand one
// over to CKeptBuffers while a request is still open; as plain members they would die with the
// dialog.
CRemoteChannelDlg::CRemoteChannelDlg(QWidget* parent)
    : CFramelessDialog(parent, Family::Deep),
      m_remoteInfo(zeroed(sizeof(DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO))),
      m_found(zeroed(sizeof(SDK_NetDevList))), m_local(zeroed(size_t(kLocalSearchBytes))),
      m_change(zeroed(sizeof(SDK_IPSetCfg)))
{
    setObjectName("CRemoteChannelDlg");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(549, 665);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(40, 60, 40, 40);
    using formkit::Menu;
    m_ui.labelCfgName = formkit::label(this, "labelCfgName", tr("CfgName"));
    m_ui.lineEditCfgName = formkit::lineEdit(this, "lineEditCfgName", 0, Menu::Own);
    m_ui.labelDevType = formkit::label(this, "labelDevType", tr("DevType"));
    m_ui.comboBoxDevType = formkit::choiceBox(this, "comboBoxDevType", {"IPC", "DVR", "HVR"});
    m_ui.labelProtocol = formkit::label(this, "labelProtocol", tr("Protocol"));
    // Both protocol boxes start empty. What they offer depends on the device, so
    // onUpdateDeviceCofnig fills them.
    m_ui.comboBoxProtocol = formkit::choiceBox(this, "comboBoxProtocol", {});
    m_ui.labelRemoteChannel = formkit::label(this, "labelRemoteChannel", tr("RemoteChannel"));
    m_ui.lineEditRemoteChannel = formkit::lineEdit(this, "lineEditRemoteChannel", 0, Menu::Own);
    m_ui.labelStream = formkit::label(this, "labelStream", tr("Stream"));
    m_ui.comboBoxStream = formkit::choiceBox(this, "comboBoxStream", {tr("MainStream"), tr("ExtStream")});
    m_ui.labelIPAddress = formkit::label(this, "labelIPAddress", tr("IPAddress"));
    m_ui.lineEditIPAddress = formkit::lineEdit(this, "lineEditIPAddress", 0, Menu::Own);
    m_ui.toolButtonNetCommonConfig =
        formkit::commonButton(this, tr("NetConfig"), "toolButtonNetCommonConfig", formkit::Size::Small);
    m_ui.labelPortNum = formkit::label(this, "labelPortNum", tr("PortNum"));
    m_ui.lineEditPortNum = formkit::lineEdit(this, "lineEditPortNum", 0, Menu::Own);
    m_ui.labelUserName = formkit::label(this, "labelUserName", tr("UserName"));
    m_ui.lineEditUserName = formkit::lineEdit(this, "lineEditUserName", 0, Menu::Own);
    m_ui.labelPassword = formkit::label(this, "labelPassword", tr("Password"));
    m_ui.lineEditPassword = formkit::passwordEdit(this, "lineEditPassword", 0, Menu::Own);
    m_ui.line = new QFrame(this);
    m_ui.line->setObjectName("line");
    m_ui.line->setFrameShape(QFrame::HLine);
    m_ui.labelProtocol1 = formkit::label(this, "labelProtocol1", tr("Protocol"));
    m_ui.comboBoxProtocol1 = formkit::choiceBox(this, "comboBoxProtocol1", {});
    m_ui.toolButtonSearch =
        formkit::commonButton(this, tr("Search"), "toolButtonSearch", formkit::Size::Small);
    m_ui.tableViewDevice = new CLoadingTableView(this);
    m_ui.tableViewDevice->setObjectName("tableViewDevice");
    m_ui.toolButtonOk = formkit::commonButton(this, tr("OK"), "toolButtonOk", formkit::Size::Small);
    m_ui.toolButtonCancel =
        formkit::commonButton(this, tr("Cancel"), "toolButtonCancel", formkit::Size::Small);
    // Longer texts than the source's fields hold are refused on OK; typing and pasting stop at the
    // last character that fits and say so.
    kit::limitBytes(m_ui.lineEditCfgName, int(sizeof m_entry.configName) - 1, 0, m_ui.labelCfgName->text());
    kit::limitBytes(m_ui.lineEditUserName, int(sizeof m_entry.userName) - 1, 0, m_ui.labelUserName->text());
    kit::limitBytes(m_ui.lineEditPassword, int(sizeof m_entry.password) - 1, 0, m_ui.labelPassword->text());
    kit::limitBytes(m_ui.lineEditIPAddress, int(sizeof m_entry.address) - 1, 0, m_ui.labelIPAddress->text());

    grid->addWidget(m_ui.labelCfgName, 0, 0);
    grid->addWidget(m_ui.lineEditCfgName, 0, 1);
    grid->addWidget(m_ui.labelDevType, 1, 0);
    grid->addWidget(m_ui.comboBoxDevType, 1, 1);
    grid->addWidget(m_ui.labelProtocol, 1, 2);
    grid->addWidget(m_ui.comboBoxProtocol, 1, 3);
    grid->addWidget(m_ui.labelRemoteChannel, 2, 0);
    grid->addWidget(m_ui.lineEditRemoteChannel, 2, 1);
    grid->addWidget(m_ui.labelStream, 2, 2);
    grid->addWidget(m_ui.comboBoxStream, 2, 3);
    grid->addWidget(m_ui.labelIPAddress, 3, 0);
    grid->addWidget(m_ui.lineEditIPAddress, 3, 1);
    grid->addWidget(m_ui.toolButtonNetCommonConfig, 3, 2, 1, 2);
    grid->addWidget(m_ui.labelPortNum, 4, 0);
    grid->addWidget(m_ui.lineEditPortNum, 4, 1);
    grid->addWidget(m_ui.labelUserName, 5, 0);
    grid->addWidget(m_ui.lineEditUserName, 5, 1);
    grid->addWidget(m_ui.labelPassword, 5, 2);
    grid->addWidget(m_ui.lineEditPassword, 5, 3);
    grid->addWidget(m_ui.line, 6, 0, 1, 4);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_ui.labelProtocol1);
    searchRow->addWidget(m_ui.comboBoxProtocol1, 1);
    searchRow->addWidget(m_ui.toolButtonSearch);
    grid->addLayout(searchRow, 7, 0, 1, 4);
    grid->addWidget(m_ui.tableViewDevice, 8, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ui.toolButtonOk);
    buttons->addWidget(m_ui.toolButtonCancel);
    grid->addLayout(buttons, 9, 0, 1, 4);

    // Table rows must stay in the order of the results, because a row number is used directly as
    // the index into them. Column 3 holds the address, which onUpdateModifyDeviceIP rewrites.
    m_model = new QStandardItemModel(0, 5, this);
    m_model->setHorizontalHeaderLabels(
        {tr("No."), tr("Device Name"), tr("MAC"), tr("IP Address"), tr("PortNum")});
    CLoadingTableView* table = m_ui.tableViewDevice;
    table->setModel(m_model);
    table->horizontalHeader()->setSectionsClickable(true);
    table->horizontalHeader()->setSortIndicatorShown(true);
    // Every column as wide as its title and the found devices' texts, the spare width shared out:
    // MAC texts and addresses stay whole; a long device name gives way, shown whole in its tip.
    new kit::ColumnFit(table, {1});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);

    m_netSet = new CRemoteNetSetDlg(this);
    setWindowTitle(tr("Remote Channel Config"));
    centreOnScreen();

    connect(table, &QTableView::clicked, this, &CRemoteChannelDlg::onClickedRow);
    connect(m_ui.toolButtonCancel, &QToolButton::clicked, this, &CRemoteChannelDlg::onbtnCancel);
    connect(m_ui.toolButtonOk, &QToolButton::clicked, this, &CRemoteChannelDlg::onbtnOK);
    connect(m_ui.toolButtonNetCommonConfig, &QToolButton::clicked, this,
            &CRemoteChannelDlg::onbtnSetNetConfig);
    connect(m_ui.toolButtonSearch, &QToolButton::clicked, this, &CRemoteChannelDlg::onbtnSearch);
    // The table is disabled while a search runs, so no row can be clicked while the library may be
    // writing the results.
    connect(this, &CRemoteChannelDlg::searchStateChanged, table, &QWidget::setDisabled);
    connect(m_ui.comboBoxProtocol, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CRemoteChannelDlg::onProtocolChanged);
}

// The request and the entry hold account data and are wiped first. A buffer with an open request
// is then moved to CKeptBuffers instead of being freed.
CRemoteChannelDlg::~CRemoteChannelDlg()
{
    std::memset(m_change.get(), 0, sizeof(SDK_IPSetCfg));
    std::memset(&m_entry, 0, sizeof m_entry);
    // The library may still write an answer into a buffer it was given.
    if (m_infoPending)
        CKeptBuffers::keep(std::move(m_remoteInfo));
    if (m_pendingSearch == m_found.get())
        CKeptBuffers::keep(std::move(m_found));
    if (m_pendingSearch == m_local.get())
        CKeptBuffers::keep(std::move(m_local));
}

// Prepares the dialog for one source before it is shown. With an entry the source is edited; with
// null a new one is made, and sourceIndex supplies its default name. The capabilities are asked
// for on each call, and the form keeps its former content until they arrive.
void CRemoteChannelDlg::setRemoteSource(const RemoteSourceEntry* entry, int sourceIndex, long deviceId,
                                        int channel)
{
    m_device = deviceId;
    m_channel = channel;
    if (entry) {
        m_entry = *entry;
        // The port field is hidden for NAT, so the operator could not correct a stored port; the
        // entry gets the same default port that a new source is shown with.
        if (m_entry.protocol == kNat)
            m_entry.port = 34567;
        // Below zero means that no default name is to be made up.
        m_sourceIndex = -1;
    } else {
        // The cleared address is also the sign by which onUpdateDeviceCofnig recognises a new
        // source and leaves its defaults standing.
        std::memset(&m_entry, 0, sizeof m_entry);
        m_ui.lineEditIPAddress->clear();
        m_sourceIndex = sourceIndex;
    }
    m_chosen = -1;
    m_previousChosen = -1;
    m_searchMode = 0;
    m_infoPending = true;
    CGlobalLogic::instance()->getDeviceConfig(deviceId, -1, kRemoteInfoCode, m_remoteInfo.get(),
                                              int(sizeof(DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO)), -1);
}

// Copies out the entry and returns the same pointer, so null in gives null back. Typing does not
// touch m_entry; the form's values appear here only after OK.
RemoteSourceEntry* CRemoteChannelDlg::remoteSource(RemoteSourceEntry* out) const
{
    if (out)
        *out = m_entry;
    return out;
}

// Searches by item data because positions shift: with NAT offered but not MAC, NAT stands at
// position 2 with data 3. The text "TCP" converts to 0, so a restricted device's single item is
// found by 0. When nothing matches, the selection stays as it was.
void CRemoteChannelDlg::selectProtocolData(int data)
{
    for (int i = 0; i < m_ui.comboBoxProtocol->count(); ++i) {
        if (m_ui.comboBoxProtocol->itemData(i).toInt() == data) {
            m_ui.comboBoxProtocol->setCurrentIndex(i);
            return;
        }
    }
}

// Rebuilds the form from the device's capabilities in two passes: first the defaults of a new
// source, then, if m_entry has an address, its values over them. The order matters, since the
// second pass selects among items that the first one adds.
void CRemoteChannelDlg::onUpdateDeviceCofnig(long, int, int, char* record, int)
{
    // The answer to this dialog's own request only.
    if (record != m_remoteInfo.get())
        return;
    m_infoPending = false;
    const DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO& info = *remoteInfo();
    m_ui.comboBoxDevType->clear();
    m_ui.comboBoxDevType->addItems({"IPC", "DVR", "HVR"});

    QComboBox* protocol = m_ui.comboBoxProtocol;
    // Blocks the box's signals until the method ends; otherwise clearing and refilling would run
    // onProtocolChanged on half-built lists. That is why the method calls it by hand after each
    // selection.
    const QSignalBlocker quiet(protocol);
    protocol->clear();
    const QString identification = local(info.identification);
    bool restricted = false;
    for (const QString& code : getRestrictedProductCodes())
        restricted = restricted || identification.contains(code, Qt::CaseSensitive);
    // A device whose identification contains one of the restricted codes, matched with case, gets
    // a single locked protocol. Its item data is text, so onbtnOK stores it as protocol 0.
    if (restricted) {
        protocol->addItem("TCP", QStringLiteral("TCP"));
        protocol->setEnabled(false);
    } else {
        protocol->addItem("KORVEL", 0);
        protocol->addItem("ONVIF", 1);
        // With protocolChoice at 0 the box is locked on its first item, unless MAC or NAT is
        // offered below, which opens it again.
        protocol->setEnabled(info.protocolChoice != 0);
        if (info.macOffered) {
            protocol->addItem("MAC", 2);
            protocol->setEnabled(true);
        }
        if (info.natOffered) {
            protocol->addItem("NAT", kNat);
            protocol->setEnabled(true);
        }
    }
    protocol->setCurrentIndex(0);
    onProtocolChanged(0);

    m_ui.comboBoxStream->clear();
    m_ui.comboBoxStream->addItems({tr("MainStream"), tr("ExtStream")});
    // Channels are counted from 1 on screen and from 0 in the entry.
    m_ui.lineEditRemoteChannel->setText("1");
    // The index counts from 0 and the name from 1: source 0 is called chConfig1.
    if (m_sourceIndex >= 0)
        m_ui.lineEditCfgName->setText(QStringLiteral("chConfig%1").arg(m_sourceIndex + 1));
    m_ui.lineEditUserName->setText("admin");
    m_ui.lineEditPortNum->setText("34567");
    // Decides which of the two request forms onbtnSearch uses, and so which buffer receives the
    // answer.
    m_searchMode = info.searchByProtocol;

    // This box only filters the search. Its item data are search codes, not the protocol values of
    // the box above, so the two must not be mixed.
    QComboBox* filter = m_ui.comboBoxProtocol1;
    filter->clear();
    filter->addItem("KORVEL", 0);
    filter->addItem("ONVIF", int(SearchOnvif));
    filter->setEnabled(info.protocolChoice != 0);
    if (info.macOffered) {
        filter->addItem("MAC", int(SearchMac));
        filter->setEnabled(true);
    }
    filter->addItem(tr("All"), int(SearchAll));
    filter->setCurrentIndex(0);

    // An address can be changed only for a picked device, so the button waits for a row click.
    m_ui.toolButtonNetCommonConfig->setEnabled(false);
    m_ui.toolButtonNetCommonConfig->setVisible(info.netConfigShown != 0);
    m_ui.lineEditIPAddress->clear();
    m_ui.lineEditPassword->clear();

    bool lockedType = false;
    // An entry with an empty address counts as new and keeps the defaults set above.
    if (m_entry.address[0]) {
        m_ui.lineEditCfgName->setText(local(m_entry.configName));
        m_ui.lineEditUserName->setText(local(m_entry.userName));
        m_ui.lineEditPassword->setText(local(m_entry.password));
        m_ui.lineEditPortNum->setText(QString::number(m_entry.port));
        m_ui.lineEditRemoteChannel->setText(QString::number(m_entry.remoteChannel + 1));
        m_ui.lineEditIPAddress->setText(local(m_entry.address));
        m_ui.comboBoxDevType->setCurrentIndex(m_entry.deviceType);
        m_ui.comboBoxStream->setCurrentIndex(m_entry.stream);
        selectProtocolData(m_entry.protocol);
        onProtocolChanged(protocol->currentIndex());
        m_ui.toolButtonNetCommonConfig->setEnabled(false);
        // Type 3 has no item in the type box, which holds 0 to 2, so the box is left without a
        // selection. Whatever identifies such a source is locked; its name, account, port and
        // stream can still be edited.
        if (m_entry.deviceType == 3) {
            lockedType = true;
            for (QWidget* w :
                 {static_cast<QWidget*>(m_ui.toolButtonSearch), static_cast<QWidget*>(m_ui.comboBoxDevType),
                  static_cast<QWidget*>(m_ui.lineEditRemoteChannel),
                  static_cast<QWidget*>(m_ui.lineEditIPAddress),
                  static_cast<QWidget*>(m_ui.toolButtonNetCommonConfig), static_cast<QWidget*>(protocol)})
                w->setEnabled(false);
        }
        m_ui.labelStream->setVisible(!info.streamHidden);
        m_ui.comboBoxStream->setVisible(!info.streamHidden);
    }
    // The dialog can be filled again for another source, so a lock left by an earlier type 3 entry
    // has to be lifted here.
    if (!lockedType) {
        m_ui.toolButtonSearch->setEnabled(true);
        m_ui.comboBoxDevType->setEnabled(true);
        m_ui.lineEditRemoteChannel->setEnabled(true);
        m_ui.lineEditIPAddress->setEnabled(true);
    }
}

void CRemoteChannelDlg::onUpdateDigRemoteChannelConfig(long, int, int) {}

// Fits the form to the protocol: NAT takes a serial ID in the address field and needs neither port
// nor search. For a picked device of kind 2 from an unfiltered search, the address field also
// changes between its IP address and its MAC text. Called by the box's signal and directly by
// onUpdateDeviceCofnig.
void CRemoteChannelDlg::onProtocolChanged(int index)
{
    const int value = m_ui.comboBoxProtocol->itemData(index).toInt();
    const bool nat = value == kNat;
    m_ui.labelIPAddress->setText(nat ? tr("SeriesID") : tr("IPAddress"));
    for (QWidget* w :
         {static_cast<QWidget*>(m_ui.labelPortNum), static_cast<QWidget*>(m_ui.lineEditPortNum),
          static_cast<QWidget*>(m_ui.labelProtocol1), static_cast<QWidget*>(m_ui.comboBoxProtocol1),
          static_cast<QWidget*>(m_ui.toolButtonSearch), static_cast<QWidget*>(m_ui.tableViewDevice)})
        w->setVisible(!nat);
    // Filtered results are left out because onClickedRow sets their address text itself.
    if (nat || m_filteredResults || m_chosen < 0 || m_chosen >= m_localResults.size())
        return;
    const SDK_CONFIG_NET_COMMON& chosen = m_localResults[m_chosen];
    if (chosen.kind != 2)
        return;
    if (value == 0) {
        m_ui.lineEditIPAddress->setText(CRemoteNetSetDlg::dotted(chosen.address));
    } else if (value == 2) {
        m_ui.lineEditIPAddress->setText(local(chosen.mac));
        m_ui.labelIPAddress->setText(tr("MACAddress"));
    }
}

// Empties list, rows and choice together, since a choice without its rows would point at a wrong
// record. removeRows keeps the column titles, which clear() would drop.
void CRemoteChannelDlg::clearResults()
{
    m_localResults.clear();
    m_model->removeRows(0, m_model->rowCount());
    m_chosen = -1;
    m_previousChosen = -1;
}

void CRemoteChannelDlg::onbtnSearch()
{
    // One search at a time: its buffer is the library's until the answer.
    if (m_pendingSearch)
        return;
    emit searchStateChanged(true);
    clearResults();
    // Two forms of the same request: a search by protocol asks the device as a whole (channel -1)
    // and passes the filter; the other asks for this channel, passes -1 and fills m_local.
    if (m_searchMode) {
        int protocol = m_ui.comboBoxProtocol1->currentData().toInt();
        // The first filter item carries 0, which is replaced by the search code for the device's
        // own protocol.
        if (protocol == 0)
            protocol = SearchOwnProtocol;
        // Zeroed so that nothing of the previous answer, its count included, can be taken for a
        // new result.
        std::memset(m_found.get(), 0, sizeof(SDK_NetDevList));
        m_pendingSearch = m_found.get();
        CGlobalLogic::instance()->getDeviceConfig(m_device, -1, kSearchCode, m_found.get(),
                                                  int(sizeof(SDK_NetDevList)), protocol);
    } else {
        std::memset(m_local.get(), 0, size_t(kLocalSearchBytes));
        m_pendingSearch = m_local.get();
        CGlobalLogic::instance()->getDeviceConfig(m_device, m_channel, kSearchCode, m_local.get(),
                                                  kLocalSearchBytes, -1);
    }
}

// Fills the table from whichever buffer was asked for and records in m_filteredResults which one
// it was; chosenRecord and onClickedRow rely on that flag to read the right source.
void CRemoteChannelDlg::onUpdateSearchDevice(long device, int, int, char* record, int result, int flag)
{
    // Only the answer of the search this dialog is waiting for.
    if (!m_pendingSearch || record != m_pendingSearch || device != m_device)
        return;
    // Released before the result is checked, so a failed search also enables the table again and
    // allows another try.
    m_pendingSearch = nullptr;
    emit searchStateChanged(false);
    if (result <= 0)
        return;
    clearResults();
    if (flag == -1 && record == m_local.get()) {
        m_filteredResults = false;
        // Keyed by address, so a device reported in several slots gives one row, and the last slot
        // wins. The values come out in key order, and both the list and the rows follow it.
        QMap<int32_t, SDK_CONFIG_NET_COMMON> byKey;
        const auto* records = reinterpret_cast<const SDK_CONFIG_NET_COMMON*>(m_local.get());
        for (int i = 0; i < kLocalSearchRecords; ++i)
            if (!allZero(records[i]))
                byKey.insert(addressKey(records[i].address), records[i]);
        m_localResults = byKey.values();
        for (const SDK_CONFIG_NET_COMMON& r : m_localResults)
            m_model->appendRow({cell(QString::number(m_model->rowCount() + 1)), nameCell(local(r.name)),
                                cell(local(r.mac)), cell(CRemoteNetSetDlg::dotted(r.address)),
                                cell(QString::number(r.devicePort))});
        return;
    }
    m_filteredResults = true;
    const SDK_NetDevList& list = *foundDevices();
    // The count comes from the answer, so it is held between 0 and the array's size before it
    // bounds the loop. Row j then always stands for devices[j].
    const int count = std::clamp(list.count, 0, kFoundDevicesMax);
    for (int j = 0; j < count; ++j) {
        const SDK_NetDevInfo& d = list.devices[j];
        m_model->appendRow({cell(QString::number(j + 1)), nameCell(local(d.net.name)), cell(local(d.mac)),
                            cell(CRemoteNetSetDlg::dotted(d.net.address)),
                            cell(QString::number(d.devicePort))});
    }
}

// Gives the picked record itself, not a copy, so that onUpdateModifyDeviceIP can change it in
// place. Null when nothing is picked or the row lies beyond the results. The pointer must not be
// kept across a new search or clearResults.
SDK_CONFIG_NET_COMMON* CRemoteChannelDlg::chosenRecord()
{
    if (m_chosen < 0)
        return nullptr;
    if (m_filteredResults)
        return m_chosen < std::clamp(foundDevices()->count, 0, kFoundDevicesMax)
                   ? &foundDevices()->devices[m_chosen].net
                   : nullptr;
    return m_chosen < m_localResults.size() ? &m_localResults[m_chosen] : nullptr;
}

void CRemoteChannelDlg::onClickedRow(const QModelIndex& index)
{
    if (index.row() < 0 || index.column() < 0 || !index.model() || index.row() >= m_model->rowCount())
        return;
    // The click before is remembered too: two clicks in a row on the same row make both values
    // equal, which onbtnSetNetConfig tests.
    m_previousChosen = m_chosen;
    m_chosen = index.row();
    SDK_CONFIG_NET_COMMON* chosen = chosenRecord();
    if (!chosen)
        return;
    m_ui.lineEditIPAddress->setText(CRemoteNetSetDlg::dotted(chosen->address));
    // Unfiltered results set address and port but leave the protocol alone. Kind 1 cannot have its
    // address changed from here, kinds 0 and 2 can, and another kind leaves the button as it is.
    if (!m_filteredResults) {
        m_ui.lineEditPortNum->setText(QString::number(chosen->devicePort));
        if (chosen->kind == 1)
            m_ui.toolButtonNetCommonConfig->setEnabled(false);
        else if (chosen->kind == 0 || chosen->kind == 2)
            m_ui.toolButtonNetCommonConfig->setEnabled(true);
        return;
    }
    const SDK_NetDevInfo& found = foundDevices()->devices[m_chosen];
    m_ui.lineEditPortNum->setText(QString::number(found.devicePort));
    int protocol = -1;
    bool netConfig = false;
    // Turns the device's kind into a protocol value: 0 stays 0, 1 and 128 become ONVIF, 2 becomes
    // MAC. An unknown kind keeps -1, so protocol and button stay untouched.
    switch (found.kind) {
    case 0:
        protocol = 0;
        netConfig = true;
        break;
    case 1:
    case 128:
        protocol = 1;
        break;
    case 2:
        protocol = 2;
        netConfig = true;
        break;
    default:
        break;
    }
    if (protocol >= 0) {
        // Where NAT is offered it is selected whatever the kind says; the button still follows the
        // kind.
        if (remoteInfo()->natOffered)
            protocol = kNat;
        selectProtocolData(protocol);
        m_ui.toolButtonNetCommonConfig->setEnabled(netConfig);
    }
    // Has to follow selectProtocolData, whose change signal runs onProtocolChanged and sets the
    // label back to the IP wording.
    if (m_ui.comboBoxProtocol->currentData().toInt() == 2) {
        m_ui.lineEditIPAddress->setText(local(found.mac));
        m_ui.labelIPAddress->setText(tr("MACAddress"));
    }
}

// Opens the address dialog on one of three starting points and posts its request. If the field
// still shows the stored entry's address, only that address is known, and the recorder's mask and
// gateway fill in the rest. Otherwise the record comes from m_saved or from the picked row.
void CRemoteChannelDlg::onbtnSetNetConfig()
{
    // One address change at a time: its record is the library's until the answer.
    if (m_changePending)
        return;
    const DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO& info = *remoteInfo();
    m_netSet->setAccount(m_ui.lineEditUserName->text(), m_ui.lineEditPassword->text());
    SDK_CONFIG_NET_COMMON* chosen = chosenRecord();
    const QString entryAddress = local(m_entry.address);
    if (!entryAddress.isEmpty() && m_ui.lineEditIPAddress->text() == entryAddress) {
        m_netSet->setAddressOnlyMode(entryAddress, info.mask, info.gateway);
        m_netSet->setKind(3);
    } else {
        if (!entryAddress.isEmpty() && m_chosen >= 0 && m_chosen == m_previousChosen)
            m_netSet->setRecordMode(m_saved);
        else if (chosen)
            m_netSet->setRecordMode(*chosen);
        else
            return; // no device to change
        // An empty selection in the type box is -1 and is passed on as 0.
        m_netSet->setKind(std::max(0, m_ui.comboBoxDevType->currentIndex()));
    }
    m_netSet->setRecorderNetwork(info.address, info.mask, info.gateway);
    m_netSet->setChannel(m_channel);
    if (m_netSet->exec() != QDialog::Accepted)
        return;
    m_netSet->takeRequest(change());
    m_changePending = true;
    CGlobalLogic::instance()->setDeviceConfig(m_device, m_channel, kModifyCode, m_change.get(),
                                              int(sizeof(SDK_IPSetCfg)));
    // The library copied the request when it was posted: the password leaves the dialog now.
    std::memset(change()->password, 0, sizeof change()->password);
    // Only the account is wiped. The net part has to survive until the answer, because
    // onUpdateModifyDeviceIP takes the new address from it.
    std::memset(change()->userName, 0, sizeof change()->userName);
}

// Finishes the address change that onbtnSetNetConfig posted. A result below 1 is a failure: the
// form and results keep the old address. On success the field, the picked record and its table
// cell all get the new one, so a later click on the row shows it too.
void CRemoteChannelDlg::onUpdateModifyDeviceIP(long device, int, int, int result)
{
    if (!m_changePending || device != m_device)
        return;
    m_changePending = false;
    SDK_IPSetCfg& request = *change();
    if (result < 1) {
        showMessage(tr("Modify Device IP failed!"));
        std::memset(&request, 0, sizeof request);
        return;
    }
    showMessage(tr("Modify Device IP Success!"));
    const QString address = CRemoteNetSetDlg::dotted(request.net.address);
    m_ui.lineEditIPAddress->setText(address);
    if (SDK_CONFIG_NET_COMMON* chosen = chosenRecord()) {
        std::memcpy(chosen->address, request.net.address, 4);
        if (QStandardItem* item = m_model->item(m_chosen, 3))
            item->setText(address);
    }
    // Copied before the request is wiped on the next line; a later address change can start from
    // this record.
    m_saved = request.net;
    std::memset(&request, 0, sizeof request);
}

// The limit is one byte less than the field, for the terminating zero: a field of 16 bytes takes
// 15. A text that is too long is reported under its label, and the caller must stop.
bool CRemoteChannelDlg::textFits(const QString& text, size_t field, const QString& label)
{
    if (kit::fitsBytes(text, int(field) - 1))
        return true;
    showMessage(kit::byteLimitText(label, int(field) - 1));
    return false;
}

void CRemoteChannelDlg::onbtnOK()
{
    // Nothing is cut: a text longer than its field keeps the dialog open.
    if (!textFits(m_ui.lineEditCfgName->text(), sizeof m_entry.configName, m_ui.labelCfgName->text()) ||
        !textFits(m_ui.lineEditIPAddress->text(), sizeof m_entry.address, m_ui.labelIPAddress->text()) ||
        !textFits(m_ui.lineEditUserName->text(), sizeof m_entry.userName, m_ui.labelUserName->text()) ||
        !textFits(m_ui.lineEditPassword->text(), sizeof m_entry.password, m_ui.labelPassword->text()))
        return;
    // Reached only when all four texts fit, so m_entry is never left half updated by a refused
    // one.
    putLocal(m_entry.configName, m_ui.lineEditCfgName->text());
    // Back to counting from 0: "1" is stored as 0.
    m_entry.remoteChannel = m_ui.lineEditRemoteChannel->text().toInt() - 1;
    m_entry.stream = std::max(0, m_ui.comboBoxStream->currentIndex());
    m_entry.protocol = m_ui.comboBoxProtocol->currentData().toInt();
    putLocal(m_entry.address, m_ui.lineEditIPAddress->text());
    m_entry.port = m_ui.lineEditPortNum->text().toInt();
    putLocal(m_entry.userName, m_ui.lineEditUserName->text());
    putLocal(m_entry.password, m_ui.lineEditPassword->text());
    // Without a selection, as with type 3, the entry keeps the type it came with.
    if (m_ui.comboBoxDevType->currentIndex() >= 0)
        m_entry.deviceType = m_ui.comboBoxDevType->currentIndex();
    clearResults();
    accept();
}

// m_entry is left as it was; only the search results go, so that the dialog does not open again
// with old rows.
void CRemoteChannelDlg::onbtnCancel()
{
    clearResults();
    reject();
}
