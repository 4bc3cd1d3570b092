/*
 * Fills a form from the record of a recorder's digital channels and writes the user's changes back
 * into it. A loaded record arrives through onUpdateConfig, which rebuilds the lists and shows
 * channel 0; from then on showChannel copies record to widgets and storeChannel copies widgets to
 * record, on a switch of channel and before a save. Adding, editing and deleting a source and the
 * single-link choice change the record at once. m_filling keeps the channel and mode slots from
 * acting on changes the code makes itself, and m_loaded keeps them idle until a record is in.
 */
#include "gui/remoteconfig/channel/CDigitalChannelConfig.h"

#include "gui/remoteconfig/channel/CRemoteChannelDlg.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <cstring>

using namespace configrecords;

namespace {

// These two are both the entry order of comboBoxMode and the values kept in linkMode, so the list
// must not be reordered on its own.
constexpr int kSingleLink = 0;
constexpr int kMulLink = 1;
// An index into comboBoxTime, the entry a locked source forces. It is unrelated to kLockedType
// below, a device type that happens to have the same value.
constexpr int kZoneTime = 3;
constexpr int kLockedType = 3;

QStandardItem* cell(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setEditable(false);
    return item;
}

// A field filled to its last byte has no terminator, so the length is capped at N: a char[4]
// holding four letters gives 4, and nothing past the array is read.
template <size_t N> QString local(const char (&field)[N])
{
    return QString::fromLocal8Bit(field, qsizetype(strnlen(field, N)));
}

} // namespace

CDigitalChannelConfig::CDigitalChannelConfig(QWidget* parent)
    : CConfigPageBase(parent), m_scratch(std::make_unique<DIGIT_CHANNEL_CONFIG_INFO>())
{
    setObjectName("CDigitalChannelConfig");
    setWindowTitle("CDigitalChannelConfig");
    auto* grid = new QGridLayout(this);
    m_ui.labelChannel = new QLabel(tr("Channel"), this);
    m_ui.comboBoxChannel = new QComboBox(this);
    m_ui.checkBoxEnable = new QCheckBox(tr("Enable"), this);
    m_ui.labelSync = new QLabel(tr("Sync"), this);
    m_ui.checkBoxSync = new QCheckBox(this);
    m_ui.comboBoxTime = new QComboBox(this);
    m_ui.comboBoxTime->addItems({tr("AuxOff"), tr("UTC Date"), tr("Local Time"), tr("Zone Time")});
    m_ui.comboBoxTime->hide();
    m_ui.labelDecode = new QLabel(tr("Decode"), this);
    m_ui.comboBoxDecode = new QComboBox(this);
    m_ui.labelMode = new QLabel(tr("Mode"), this);
    m_ui.comboBoxMode = new QComboBox(this);
    m_ui.comboBoxMode->addItems({tr("SingleLink"), tr("MulLink")});
    m_ui.labelTourTime = new QLabel(tr("TourTime"), this);
    m_ui.lineEditTourTime = new QLineEdit(this);
    m_ui.labelSec = new QLabel(tr("Sec"), this);
    m_ui.labelNetConfigList = new QLabel(tr("NetConfigList"), this);
    m_ui.tableViewNetConfigList = new QTableView(this);
    m_ui.tableViewNetConfigList->setMinimumHeight(320);
    m_ui.tableViewNetConfigList->setMaximumHeight(350);
    m_ui.toolButtonAdd = new QToolButton(this);
    m_ui.toolButtonAdd->setText(tr("Add"));
    m_ui.toolButtonAdd->setFixedSize(70, 25);
    m_ui.toolButtonDelete = new QToolButton(this);
    m_ui.toolButtonDelete->setText(tr("Delete"));
    m_ui.toolButtonDelete->setFixedSize(70, 25);

    grid->addWidget(m_ui.labelChannel, 0, 0);
    grid->addWidget(m_ui.comboBoxChannel, 0, 1);
    grid->addWidget(m_ui.checkBoxEnable, 0, 2);
    grid->addWidget(m_ui.labelSync, 1, 0);
    auto* sync = new QHBoxLayout;
    sync->addWidget(m_ui.checkBoxSync);
    sync->addWidget(m_ui.comboBoxTime, 1);
    grid->addLayout(sync, 1, 1);
    grid->addWidget(m_ui.labelDecode, 1, 2);
    grid->addWidget(m_ui.comboBoxDecode, 1, 3);
    grid->addWidget(m_ui.labelMode, 2, 0);
    grid->addWidget(m_ui.comboBoxMode, 2, 1);
    grid->addWidget(m_ui.labelTourTime, 2, 2);
    auto* tour = new QHBoxLayout;
    tour->addWidget(m_ui.lineEditTourTime);
    tour->addWidget(m_ui.labelSec);
    grid->addLayout(tour, 2, 3);
    grid->addWidget(m_ui.labelNetConfigList, 3, 0, 1, 4);
    grid->addWidget(m_ui.tableViewNetConfigList, 4, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ui.toolButtonAdd);
    buttons->addWidget(m_ui.toolButtonDelete);
    grid->addLayout(buttons, 6, 0, 1, 4);
    // Row 5 holds no widget; it takes the spare height, so the buttons in row 6 stay at the bottom
    // while the table keeps within its maximum.
    grid->setRowStretch(5, 1);

    // Passes the address of the m_record pointer, which nothing else in this class sets, so this
    // must run before any method that reads m_record.
    setConfigType(61, &m_record, int(sizeof(DIGIT_CHANNEL_CONFIG_INFO)));
    m_dialog = new CRemoteChannelDlg(this);
    m_model = new QStandardItemModel(0, 5, this);
    m_model->setHorizontalHeaderLabels(
        {tr("No."), tr("Config Name"), tr("Device Type"), tr("IP Address"), tr("Remote Channel")});
    QTableView* table = m_ui.tableViewNetConfigList;
    table->setModel(m_model);
    const int widths[] = {70, 100, 100, 100, 100};
    for (int c = 0; c < 5; ++c)
        table->setColumnWidth(c, widths[c]);
    table->horizontalHeader()->setStretchLastSection(true);
    // Only the indicator is shown. Sorting must stay off, because a row's number is used directly
    // as the index of its source slot.
    table->horizontalHeader()->setSortIndicatorShown(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);

    connect(m_ui.comboBoxChannel, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CDigitalChannelConfig::onChangedChannel);
    connect(m_ui.comboBoxMode, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CDigitalChannelConfig::onChangedMode);
    connect(m_ui.toolButtonAdd, &QToolButton::clicked, this, &CDigitalChannelConfig::onBtnAdd);
    connect(m_ui.toolButtonDelete, &QToolButton::clicked, this, &CDigitalChannelConfig::onBtnDelete);
    connect(m_ui.checkBoxEnable, &QCheckBox::stateChanged, this, &CDigitalChannelConfig::onSetBtnEnable);
    connect(table, &QTableView::clicked, this, &CDigitalChannelConfig::onClickedRow);
    connect(table, &QTableView::doubleClicked, this, &CDigitalChannelConfig::onDoubleClickedRow);
    connect(m_ui.lineEditTourTime, &QLineEdit::textChanged, this, &CDigitalChannelConfig::onTourTimeChanged);
    connect(m_ui.lineEditTourTime, &QLineEdit::editingFinished, this,
            &CDigitalChannelConfig::onTourTimeEditingFinished);
    // The three update signals go straight to the dialog, so whoever emits them on the page
    // reaches the dialog without a slot of the page in between.
    connect(this, &CDigitalChannelConfig::updateDigRemoteChannelConfig, m_dialog,
            &CRemoteChannelDlg::onUpdateDeviceCofnig);
    connect(this, &CDigitalChannelConfig::updateDigRemoteChannelSearchDevice, m_dialog,
            &CRemoteChannelDlg::onUpdateSearchDevice);
    connect(this, &CDigitalChannelConfig::updateDigitalChannelModifyDeviceIP, m_dialog,
            &CRemoteChannelDlg::onUpdateModifyDeviceIP);
}

CDigitalChannelConfig::~CDigitalChannelConfig() = default;

// Types 0, 3 and 5 share one name, so the text can't be turned back into a type; code that needs
// the type must read the record. An unlisted type such as 9 shows as "9".
QString CDigitalChannelConfig::deviceTypeName(int type)
{
    switch (type) {
    case 0:
    case 3:
    case 5:
        return QStringLiteral("IPC");
    case 1:
        return QStringLiteral("DVR");
    case 2:
        return QStringLiteral("HVR");
    case 4:
        return QStringLiteral("NVR");
    default:
        return QString::number(type);
    }
}

// The count comes from the record, so it is clamped to the size of the channel arrays before it
// bounds a loop or an index.
int CDigitalChannelConfig::channelCount() const
{
    return std::clamp(m_record->channelCount, 0, kDigitalChannels);
}

// The "All" entry carries the channel count as its data, so with 8 channels it yields 8 and maps
// to 0. An empty list gives an invalid variant, which also reads as 0.
int CDigitalChannelConfig::listedChannel() const
{
    const int k = m_ui.comboBoxChannel->currentData().toInt();
    return k >= channelCount() ? 0 : std::max(0, k);
}

// Rewrites columns 1 to 4 only; column 0 keeps its number and its tick, so an edited source stays
// chosen.
void CDigitalChannelConfig::setRowTexts(int row, const RemoteSourceEntry& e)
{
    const QString texts[] = {local(e.configName), deviceTypeName(e.deviceType), local(e.address),
                             QString::number(e.remoteChannel + 1)};
    for (int c = 0; c < 4; ++c)
        if (QStandardItem* item = m_model->item(row, c + 1))
            item->setText(texts[c]);
}

void CDigitalChannelConfig::appendRow(int row, const RemoteSourceEntry& e)
{
    QStandardItem* number = cell(QString::number(row + 1));
    // Checkable and editable are separate item flags, so the tick box works although cell made the
    // text read only.
    number->setCheckable(true);
    number->setCheckState(Qt::Unchecked);
    m_model->appendRow({number, cell(local(e.configName)), cell(deviceTypeName(e.deviceType)),
                        cell(local(e.address)), cell(QString::number(e.remoteChannel + 1))});
}

// An answer for another type, device or channel is dropped before anything is touched. Past that
// check, clearing and refilling the combo boxes emits index changes, which m_filling and the
// cleared m_loaded keep from storing a half-built form into the new record.
void CDigitalChannelConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != configType() || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    m_loaded = false;
    m_filling = true;
    m_syncLock = m_record->syncLock;
    m_timeSyncModes = m_record->timeSyncModes;
    m_device = lDeviceID;
    m_recordChannel = nChannel;
    const int n = channelCount();
    m_ui.comboBoxChannel->clear();
    // The text counts from the recorder's offset while the data is the zero-based array index:
    // with offset 16 the first entry reads "17" and carries 0. Other methods go by the data, not
    // the text.
    for (int i = 0; i < n; ++i)
        m_ui.comboBoxChannel->addItem(QString::number(m_record->channelOffset + i + 1), i);
    if (n != 1)
        m_ui.comboBoxChannel->addItem(tr("All"), n);
    m_ui.comboBoxMode->clear();
    m_ui.comboBoxMode->addItems({tr("SingleLink"), tr("MulLink")});
    m_ui.comboBoxDecode->clear();
    const bool decode = m_record->decodeSupported != 0;
    m_ui.labelDecode->setVisible(decode);
    m_ui.comboBoxDecode->setVisible(decode);
    if (decode) {
        m_ui.comboBoxDecode->addItems({tr("RealPriority") + "1", tr("RealPriority") + "2", tr("Middle"),
                                       tr("FlowPriority") + "1", tr("FlowPriority") + "2",
                                       tr("FlowPriority") + "3", tr("FlowPriority") + "4"});
    }
    m_ui.checkBoxSync->setVisible(!m_record->timeSyncDisplay);
    m_ui.comboBoxTime->setVisible(m_record->timeSyncDisplay != 0);
    // Has to be set before showChannel, which returns at once while nothing is loaded.
    m_loaded = true;
    if (n > 0) {
        showChannel(0);
    } else {
        m_model->removeRows(0, m_model->rowCount());
        m_ui.comboBoxChannel->setCurrentIndex(0);
    }
    m_channel = 0;
    m_filling = false;
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

// Copies one channel from the record into the widgets and rebuilds the source table. The range
// check also protects m_rowChecks, which has one row per possible channel.
void CDigitalChannelConfig::showChannel(int c)
{
    if (!m_loaded || c < 0 || c >= kDigitalChannels)
        return;
    // The earlier state is put back at the end instead of false, because onUpdateConfig calls this
    // with the guard already up and still needs it afterwards.
    const bool wasFilling = m_filling;
    m_filling = true;
    const DigitalChannelRecord& ch = m_record->channels[c];
    m_timeLock = false;
    // While "All" is selected the box is left alone; otherwise showing channel 0 on its behalf
    // would move the selection to the first channel.
    if (m_ui.comboBoxChannel->currentData().toInt() != channelCount())
        m_ui.comboBoxChannel->setCurrentIndex(c);
    m_ui.checkBoxEnable->setChecked(ch.enabled != 0);
    m_ui.checkBoxSync->setChecked(ch.timeSync != 0);
    if (m_timeSyncModes)
        m_ui.checkBoxSync->setChecked(m_record->timeSyncMode[c] > 0);
    m_tableMode = ch.linkMode == kMulLink ? kMulLink : kSingleLink;
    m_ui.comboBoxMode->setCurrentIndex(m_tableMode);
    m_model->removeRows(0, m_model->rowCount());
    // Empty slots are skipped. Rows match slots only because used slots have no gaps between them,
    // which onBtnAdd and onBtnDelete maintain.
    for (int k = 0; k < kRemoteSources; ++k)
        if (ch.sources[k].address[0])
            appendRow(m_model->rowCount(), ch.sources[k]);
    m_ui.comboBoxTime->setEnabled(true);
    // isHidden reports the widget's own hidden flag, so the result is right even while the page
    // itself isn't on screen, where isVisible would be false for both.
    m_ui.checkBoxSync->setVisible(m_ui.comboBoxTime->isHidden());
    const bool mul = m_tableMode == kMulLink;
    m_ui.labelTourTime->setVisible(mul);
    m_ui.lineEditTourTime->setVisible(mul);
    m_ui.labelSec->setVisible(mul);
    if (mul)
        m_ui.lineEditTourTime->setText(QString::number(ch.tourTime));
    applyRowChecks(c, m_tableMode);
    if (m_ui.comboBoxDecode->count() > 0) {
        // Picks the first level not below the stored value, which relies on levels in rising
        // order: with levels 10, 20, 30 a value of 15 selects entry 1. If none is high enough, the
        // selection stays as it was.
        for (int k = 0; k < 7; ++k) {
            if (m_record->decodeLevels[k] >= m_record->decodeValues[c]) {
                m_ui.comboBoxDecode->setCurrentIndex(k);
                break;
            }
        }
    }
    // Called directly because setChecked emits stateChanged only on a real change. It has to
    // follow applyRowChecks, which decides the m_timeLock it reads.
    onSetBtnEnable(m_ui.checkBoxEnable->isChecked() ? 2 : 0);
    if (m_timeSyncModes)
        m_ui.comboBoxTime->setCurrentIndex(std::clamp(m_record->timeSyncMode[c], 0, 3));
    for (bool& checked : m_rowChecks[c])
        checked = false;
    // selectedSource counts from 1, with 0 for no choice, so source 3 marks index 2. The upper
    // bound is the width of a m_rowChecks row.
    if (ch.selectedSource > 0 && ch.selectedSource <= 64)
        m_rowChecks[c][ch.selectedSource - 1] = true;
    m_filling = wasFilling;
}

// Ticks the rows from the record: in multi-link mode each source has its own inUse flag, in
// single-link mode only the row whose number equals selectedSource is ticked. It expects the table
// to hold the rows of channel c already.
void CDigitalChannelConfig::applyRowChecks(int c, int mode)
{
    const DigitalChannelRecord& ch = m_record->channels[c];
    bool forced = false;
    for (int k = 0; k < m_model->rowCount() && k < kRemoteSources; ++k) {
        const bool checked = mode == kMulLink ? ch.sources[k].inUse != 0 : k + 1 == ch.selectedSource;
        m_model->item(k, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        if (checked && ch.sources[k].deviceType == kLockedType)
            forced = true;
    }
    if (forced) {
        // A checked source of type 3 keeps its own time zone.
        m_ui.comboBoxTime->setCurrentIndex(kZoneTime);
        m_ui.comboBoxTime->setEnabled(false);
        m_timeLock = true;
    } else {
        m_ui.comboBoxTime->setEnabled(true);
    }
}

// Saves ticks and tour time for multi-link mode only. Single-link ticks aren't read here, since
// onClickedRow has already put the choice into selectedSource and inUse must keep the multi-link
// set.
void CDigitalChannelConfig::storeRows(int c)
{
    if (m_ui.lineEditTourTime->text().toInt() < 10)
        m_ui.lineEditTourTime->setText("10");
    if (m_tableMode != kMulLink || m_model->rowCount() == 0)
        return;
    DigitalChannelRecord& ch = m_record->channels[c];
    for (int k = 0; k < m_model->rowCount() && k < kRemoteSources; ++k)
        ch.sources[k].inUse = m_model->item(k, 0)->checkState() == Qt::Checked ? 1 : 0;
    ch.tourTime = m_ui.lineEditTourTime->text().toInt();
}

// Writes the form into channel c. The "All" index equals the channel count and is turned away
// here, so a caller has to map it to a real channel first.
void CDigitalChannelConfig::storeChannel(int c)
{
    if (c < 0 || c >= channelCount())
        return;
    DigitalChannelRecord& ch = m_record->channels[c];
    ch.enabled = m_ui.checkBoxEnable->isChecked() ? 1 : 0;
    ch.timeSync = m_ui.checkBoxSync->isChecked() ? 1 : 0;
    if (m_timeSyncModes)
        ch.timeSync = m_ui.comboBoxTime->currentIndex() > 0 ? 1 : 0;
    ch.linkMode = std::max(0, m_ui.comboBoxMode->currentIndex());
    // The list is empty when the recorder has no decode support; the index is then -1 and the
    // stored value is left untouched.
    const int decode = m_ui.comboBoxDecode->currentIndex();
    if (decode >= 0 && decode < 7)
        m_record->decodeValues[c] = m_record->decodeLevels[decode];
    if (m_timeSyncModes)
        m_record->timeSyncMode[c] = std::max(0, m_ui.comboBoxTime->currentIndex());
    storeRows(c);
}

void CDigitalChannelConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    const int n = channelCount();
    const int k = m_ui.comboBoxChannel->currentData().toInt();
    if (n > 0) {
        // "All" shows channel 0, so the form is stored there first and that channel's entry, its
        // source list included, is then copied over the others.
        if (k == n) {
            storeChannel(0);
            for (int c = 1; c < n; ++c)
                m_record->channels[c] = m_record->channels[0];
        } else {
            storeChannel(k);
        }
    }
    CConfigPageBase::onSaveConfig();
}

void CDigitalChannelConfig::onChangedChannel(int position)
{
    if (!m_loaded || m_filling || position < 0)
        return;
    const int k = m_ui.comboBoxChannel->itemData(position).toInt();
    if (k == channelCount()) {
        showChannel(0);
        m_channel = 0;
        return;
    }
    // The combo box has already moved on, so the form is stored under m_channel, the channel it
    // still shows. This must come before showChannel overwrites the widgets.
    storeChannel(m_channel);
    showChannel(k);
    m_channel = k;
}

void CDigitalChannelConfig::onChangedMode(int mode)
{
    if (!m_loaded || m_filling || mode < 0)
        return;
    const bool mul = mode == kMulLink;
    m_ui.labelTourTime->setVisible(mul);
    m_ui.lineEditTourTime->setVisible(mul);
    m_ui.labelSec->setVisible(mul);
    const int c = listedChannel();
    // storeRows goes by m_tableMode, so it has to run while that still names the mode being left.
    // Going from multi-link to single-link, this saves the ticks before applyRowChecks replaces
    // them.
    if (mode != m_tableMode) {
        storeRows(c);
        m_tableMode = mode;
    }
    if (mul)
        m_ui.lineEditTourTime->setText(QString::number(m_record->channels[c].tourTime));
    applyRowChecks(c, mode);
    if (!mul) {
        // Rebuilds the copy of the ticks that onClickedRow compares with; a stale one would make
        // the next click report the wrong row.
        for (bool& checked : m_rowChecks[c])
            checked = false;
        const int s = m_record->channels[c].selectedSource;
        if (s > 0 && s <= 64)
            m_rowChecks[c][s - 1] = true;
    }
}

// Remembers the row for onBtnDelete and, in single-link mode, keeps at most one box ticked. The
// signal doesn't say whether the box or just the row was hit, so the ticks are compared with
// m_rowChecks: with row 2 ticked, ticking row 4 makes row 4 the first difference, selectedSource
// becomes 5 and row 2 is cleared. Unticking the chosen row sets 0.
void CDigitalChannelConfig::onClickedRow(const QModelIndex& index)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    m_selectedRow = index.row();
    if (m_ui.comboBoxMode->currentIndex() != kSingleLink)
        return;
    const int c = listedChannel();
    int toggled = -1;
    for (int r = 0; r < m_model->rowCount() && r < 64; ++r) {
        if ((m_model->item(r, 0)->checkState() == Qt::Checked) != m_rowChecks[c][r]) {
            toggled = r;
            break;
        }
    }
    if (toggled < 0)
        return;
    const bool on = m_model->item(toggled, 0)->checkState() == Qt::Checked;
    m_record->channels[c].selectedSource = on ? toggled + 1 : 0;
    for (int r = 0; r < m_model->rowCount() && r < 64; ++r) {
        const bool checked = on && r == toggled;
        m_model->item(r, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        m_rowChecks[c][r] = checked;
    }
}

// The channel list and the enable box aren't in the list below, so a switched-off channel can
// still be left or switched on again.
void CDigitalChannelConfig::onSetBtnEnable(int state)
{
    const bool on = state != 0;
    for (QWidget* w :
         {static_cast<QWidget*>(m_ui.checkBoxSync), static_cast<QWidget*>(m_ui.comboBoxDecode),
          static_cast<QWidget*>(m_ui.comboBoxMode), static_cast<QWidget*>(m_ui.tableViewNetConfigList),
          static_cast<QWidget*>(m_ui.toolButtonAdd), static_cast<QWidget*>(m_ui.toolButtonDelete),
          static_cast<QWidget*>(m_ui.lineEditTourTime)})
        w->setEnabled(on);
    m_ui.comboBoxTime->setEnabled(on && !m_timeLock);
    if (on && m_syncLock)
        m_ui.checkBoxSync->setEnabled(false);
}

// Only the upper limit is applied while typing, since "45" passes through "4". Setting "600" emits
// the signal again, but 600 isn't above the limit, so it ends there.
void CDigitalChannelConfig::onTourTimeChanged(const QString& text)
{
    if (text.toInt() > 600)
        m_ui.lineEditTourTime->setText("600");
}

void CDigitalChannelConfig::onTourTimeEditingFinished()
{
    // Text that is no number, or is too large for an int, converts to 0 and so ends up as 10.
    const int seconds = m_ui.lineEditTourTime->text().toInt();
    if (seconds > 600)
        m_ui.lineEditTourTime->setText("600");
    else if (seconds < 10)
        m_ui.lineEditTourTime->setText("10");
}

void CDigitalChannelConfig::onBtnAdd()
{
    // With no gaps between used slots, the row count is also the index of the first free slot.
    const int r = m_model->rowCount();
    if (r >= kRemoteSources) {
        showMessage(tr("A channel takes at most 32 sources"));
        return;
    }
    const int c = listedChannel();
    m_dialog->setRemoteSource(nullptr, r, ConfigTarget.lDeviceID, c);
    if (m_dialog->exec() != QDialog::Accepted)
        return;
    RemoteSourceEntry e{};
    m_dialog->remoteSource(&e);
    // An entry without an address would count as an empty slot and break the unbroken run of used
    // ones, so it is dropped although the dialog was accepted.
    if (!e.address[0])
        return;
    appendRow(r, e);
    m_record->channels[c].sources[r] = e;
}

void CDigitalChannelConfig::onDoubleClickedRow(const QModelIndex& index)
{
    if (!index.isValid() || index.model() != m_model || index.row() >= kRemoteSources)
        return;
    const int c = listedChannel();
    const int k = index.row();
    m_dialog->setRemoteSource(&m_record->channels[c].sources[k], 0, ConfigTarget.lDeviceID, c);
    if (m_dialog->exec() != QDialog::Accepted)
        return;
    RemoteSourceEntry e{};
    m_dialog->remoteSource(&e);
    if (!e.address[0])
        return;
    setRowTexts(k, e);
    m_record->channels[c].sources[k] = e;
}

// Removes the selected source and closes the gap. With four rows and row 1 selected, old slots 0,
// 2 and 3 become 0, 1 and 2, and the slots from 3 on are zeroed.
void CDigitalChannelConfig::onBtnDelete()
{
    const int n = m_model->rowCount();
    if (m_selectedRow < 0 || m_selectedRow >= n)
        return;
    const int c = listedChannel();
    const int s = m_selectedRow;
    DigitalChannelRecord& ch = m_record->channels[c];
    DigitalChannelRecord& scratch = m_scratch->channels[c];
    scratch = ch;
    m_model->removeRow(s);
    std::memset(&scratch.sources[s], 0, sizeof(RemoteSourceEntry));
    int next = 0;
    for (int k = 0; k < kRemoteSources; ++k)
        if (k < n && k != s)
            ch.sources[next++] = scratch.sources[k];
    for (int k = next; k < kRemoteSources; ++k)
        std::memset(&ch.sources[k], 0, sizeof(RemoteSourceEntry));
    std::memset(&scratch, 0, sizeof scratch);
    // The single-link choice follows its source: gone with it, or one slot down.
    if (ch.selectedSource == s + 1)
        ch.selectedSource = 0;
    else if (ch.selectedSource > s + 1)
        --ch.selectedSource;
    // The remembered ticks move up with the rows; otherwise onClickedRow would see differences
    // nobody made.
    for (int r = s; r < 63; ++r)
        m_rowChecks[c][r] = m_rowChecks[c][r + 1];
    m_rowChecks[c][63] = false;
    // Another delete needs a new click on a row, so pressing the button twice doesn't remove the
    // source that moved up.
    m_selectedRow = -1;
}
