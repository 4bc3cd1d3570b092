/*
 * Shows a device's storage record as a table and turns a clicked row plus a button into one
 * storage operation. Loaded data flows from the shared record through onUpdateConfig into rows; a
 * click stores the selected disk and partition, and a button handler checks them, asks, and has
 * sendControl write the control block and save. The result handler reads that same control block
 * to word its message, so the block must keep its contents until the answer arrives. A restart
 * sets m_readAfterRestart, which onDeviceBack consumes to load the record again.
 */
#include "gui/remoteconfig/system/CDiskConfig.h"

#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/system/CDiskPartitionWidget.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QGridLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace configrecords;

namespace {

// Negative although the save went through, so the result handler has to treat this code apart from
// the failures.
constexpr int kSavedNeedsReboot = -100;
constexpr int kNoPower = -15;
constexpr int kTimeout = -4;

struct OperationButton
{
    const char* objectName;
    const char* text;
};

// Indexed by CDiskConfig::Operation, so the entries must stand in the enum's order: the
// constructor connects the buttons by enum value, and a swapped entry would put one operation's
// caption on another's action.
const OperationButton kButtons[CDiskConfig::OperationCount] = {
    {"toolButtonRWDisk", QT_TRANSLATE_NOOP("CDiskConfig", "R/W Disk")},
    {"toolButtonSnapshotDisk", QT_TRANSLATE_NOOP("CDiskConfig", "Snapshot Disk")},
    {"toolButtonReadOnlyDisk", QT_TRANSLATE_NOOP("CDiskConfig", "Read Only Disk")},
    {"toolButtonRedundantDisk", QT_TRANSLATE_NOOP("CDiskConfig", "Redundant Disk")},
    {"toolButtonFormat", QT_TRANSLATE_NOOP("CDiskConfig", "Format")},
    {"toolButtonRecover", QT_TRANSLATE_NOOP("CDiskConfig", "Recover")},
    {"toolButtonPartition", QT_TRANSLATE_NOOP("CDiskConfig", "Partition")},
};

struct Column
{
    const char* title;
    int width;
};

// The order is shared with the cell lists given to appendRow and with columns 3 and 4, which
// onUpdateConfig fills with totals. The explicit CDiskConfig context lets tr() inside the class
// find titles declared outside it.
const Column kColumns[] = {
    {QT_TRANSLATE_NOOP("CDiskConfig", "No."), 60},
    {QT_TRANSLATE_NOOP("CDiskConfig", "Type"), 80},
    {QT_TRANSLATE_NOOP("CDiskConfig", "Status"), 80},
    {QT_TRANSLATE_NOOP("CDiskConfig", "Total Size"), 70},
    {QT_TRANSLATE_NOOP("CDiskConfig", "Free Size"), 70},
    {QT_TRANSLATE_NOOP("CDiskConfig", "Record StartTime"), 130},
    {QT_TRANSLATE_NOOP("CDiskConfig", "Record EndTime"), 130},
};
constexpr int kColumnCount = int(sizeof kColumns / sizeof kColumns[0]);

// The record's loops never run past its 16 disks of 4 partitions, whatever the counts say.
int boundedCount(int32_t count, int limit)
{
    return std::clamp<int>(count, 0, limit);
}

int toInt(qint64 value)
{
    // Sums are kept in 64 bits and cut to the int range only here: 3,000,000,000 becomes
    // 2,147,483,647 instead of wrapping to a negative size.
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

} // namespace

CDiskConfig::CDiskConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName(QStringLiteral("CDiskConfig"));
    // Gives the base class the address of m_record and the record's size; nothing else here
    // assigns the pointer, so the methods below rely on this call for their data.
    setConfigType(kConfigType, &m_record, int(sizeof(STORAGEDEVICEINFO_CONFIG)));

    m_model = new QStandardItemModel(0, kColumnCount, this);
    QStringList titles;
    for (const Column& c : kColumns)
        titles << tr(c.title);
    m_model->setHorizontalHeaderLabels(titles);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableViewDisk"));
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setContextMenuPolicy(Qt::NoContextMenu);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (int c = 0; c < kColumnCount; ++c)
        m_table->setColumnWidth(c, kColumns[c].width);
    connect(m_table, &QTableView::clicked, this, &CDiskConfig::onClickedTableViewDisk);

    // Two rows of four: the kinds, then format, recover, partition and Cancel (one row of eight
    // would not fit beside the window's device tree).
    auto* buttons = new QGridLayout;
    // Entry i lands in row i / 4, column i % 4: Redundant (3) ends the first row, Format (4)
    // starts the second, and Partition (6) sits at row 1, column 2, which leaves column 3 for
    // Cancel.
    for (int i = 0; i < OperationCount; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("EnableToolButton"));
        button->setProperty("formName", QString::fromLatin1(kButtons[i].objectName));
        button->setText(tr(kButtons[i].text));
        button->setFixedSize(120, 30);
        buttons->addWidget(button, i / 4, i % 4);
        m_buttons[i] = button;
    }
    m_cancel = new QToolButton(this);
    m_cancel->setObjectName(QStringLiteral("CommonToolButton"));
    m_cancel->setProperty("formName", QStringLiteral("toolButtonCancel"));
    m_cancel->setText(tr("Cancel"));
    m_cancel->setFixedSize(120, 30);
    buttons->addWidget(m_cancel, 1, 3);
    buttons->setColumnStretch(4, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);

    connect(m_buttons[ReadWrite], &QToolButton::clicked, this, &CDiskConfig::onClickedBtnReadWriteDisk);
    connect(m_buttons[Snapshot], &QToolButton::clicked, this, &CDiskConfig::onClickedBtnSnapshotDisk);
    connect(m_buttons[ReadOnly], &QToolButton::clicked, this, &CDiskConfig::onClickedBtnReadOnlyDisk);
    connect(m_buttons[Redundant], &QToolButton::clicked, this, &CDiskConfig::onClickedBtnRedundantDisk);
    connect(m_buttons[Format], &QToolButton::clicked, this, &CDiskConfig::onClickedBtnFormatDisk);
    connect(m_buttons[Recover], &QToolButton::clicked, this, &CDiskConfig::onClickedBtnRecoverDisk);
    connect(m_buttons[Partition], &QToolButton::clicked, this, &CDiskConfig::onClickedBtnPartitionDisk);
    connect(m_cancel, &QToolButton::clicked, this, &CDiskConfig::returnToMainPanel);
    connect(CGlobalLogic::instance(), &CGlobalLogic::deviceConnected, this, &CDiskConfig::onDeviceBack);
}

void CDiskConfig::onDeviceBack(long device)
{
    // Only a restart requested by this page, on the device it is still bound to, leads to a read;
    // an ordinary reconnect changes nothing.
    if (!m_readAfterRestart || device != ConfigTarget.lDeviceID)
        return;
    // The device restarted with what the operation made of its disks: the table shows them.
    m_readAfterRestart = false;
    setEnabled(false);
    emit getConfigByRefush(kConfigType, configBuffer(), configLength());
}

CDiskConfig::~CDiskConfig() = default;

// ---- Formats ----

QString CDiskConfig::sizeText(qint64 mb)
{
    // 1023 gives "1023MB", 1024 gives "1.00GB" and 1536 gives "1.50GB".
    if (mb < 1024)
        return QStringLiteral("%1MB").arg(mb);
    return QString::asprintf("%0.2fGB", double(mb) * (1.0 / 1024));
}

QString CDiskConfig::timeText(const SDK_DiskTime& t)
{
    const QDate date(t.year, t.month, t.day);
    const QTime time(t.hour, t.minute, t.second, 0);
    const QDateTime both(date, time);
    // A valid date and a valid time can still name a local moment skipped by a clock change, hence
    // the third test. An all-zero time has no valid month or day and is printed as 0000-00-00
    // 00:00:00.
    if (date.isValid() && time.isValid() && both.isValid())
        return both.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                             t.second);
}

void CDiskConfig::partitionSizes(const SDK_StorageDisk& disk, int* recordMB, int* pictureMB)
{
    // Read/write 50000, redundant 20000 and snapshot 3000 give a record size of 70000 and a
    // picture size of 3000; without a snapshot partition the picture size stays 0.
    qint64 record = 0;
    qint64 picture = 0;
    const int count = boundedCount(disk.partitionCount, kMaxDiskPartitions);
    for (int j = 0; j < count; ++j) {
        const SDK_DiskPartition& p = disk.partitions[j];
        if (p.kind == kDiskSnapshot)
            picture = p.totalMB; // the last one counts
        else
            record += p.totalMB;
    }
    *recordMB = toInt(record);
    *pictureMB = toInt(picture);
}

// ---- The table ----

void CDiskConfig::appendRow(const QStringList& cells, int diskIndex, int partitionIndex)
{
    QList<QStandardItem*> row;
    for (const QString& text : cells) {
        auto* item = new QStandardItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        row << item;
    }
    // The click handler reads the disk index from column 0, so the data goes on the first cell;
    // cells must therefore not be empty.
    row[0]->setData(diskIndex, kDiskIndexRole);
    row[0]->setData(partitionIndex, kPartitionIndexRole);
    m_model->appendRow(row);
}

void CDiskConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != kConfigType || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    const auto info = std::make_unique<STORAGEDEVICEINFO_CONFIG>();
    std::memcpy(info.get(), m_record, sizeof *info);
    m_model->removeRows(0, m_model->rowCount());

    // The summary goes in first so that it is row 0; its sizes are filled in after the loop. Index
    // -1 marks it as no disk, which makes a click on it clear the selection.
    appendRow({tr("All"), QStringLiteral("--"), QString(), QString(), QString(), QString(), QString()}, -1,
              -1);
    qint64 total = 0;
    qint64 free = 0;
    const int disks = boundedCount(info->diskCount, kMaxStorageDisks);
    for (int i = 0; i < disks; ++i) {
        const SDK_StorageDisk& disk = info->disks[i];
        const int parts = boundedCount(disk.partitionCount, kMaxDiskPartitions);
        for (int j = 0; j < parts; ++j) {
            const SDK_DiskPartition& p = disk.partitions[j];
            // Kinds above kDiskSnapshot get no row and are left out of the totals. The numbering
            // is not closed up: with partition 2 skipped the rows read 1-1 and 1-3, so a label
            // still leads back to the right partition.
            if (p.kind > kDiskSnapshot)
                continue;
            QString kind;
            switch (p.kind) {
            case kDiskReadWrite:
                kind = tr("Read/Wirte");
                break;
            case kDiskReadOnly:
                kind = tr("Read Only");
                break;
            case kDiskRedundant:
                kind = tr("Redundant");
                break;
            case kDiskSnapshot:
                kind = tr("Snapshot");
                break;
            default:
                kind = tr("Unknow");
                break;
            }
            // Shown one-based: physicalNo 2 with partition 0 reads 3-1. The slot i is passed along
            // separately, since it may differ from the physical number and is what an operation
            // has to send.
            appendRow({QStringLiteral("%1-%2").arg(qint64(disk.physicalNo) + 1).arg(j + 1), kind,
                       p.status == 0 ? tr("Normal") : tr("Error"), sizeText(p.totalMB), sizeText(p.freeMB),
                       timeText(p.recordStart), timeText(p.recordEnd)},
                      i, j);
            total += p.totalMB;
            free += p.freeMB;
        }
    }
    m_model->item(0, 3)->setText(sizeText(total));
    m_model->item(0, 4)->setText(sizeText(free));

    // The rows were replaced, so an old selection could now name a different partition.
    clearSelection();
    m_buttons[Snapshot]->setVisible(info->snapshotSupported != 0);
    // Cancel is not in m_buttons and stays usable when the record disables the operations.
    for (QToolButton* button : m_buttons)
        button->setEnabled(info->operationsEnabled != 0);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

// ---- Selection ----

void CDiskConfig::clearSelection()
{
    m_selDiskNo = m_selPartIndex = m_selDiskIndex = -1;
}

bool CDiskConfig::hasSelection() const
{
    return m_selDiskNo != -1 && m_selPartIndex != -1 && m_selDiskIndex != -1;
}

void CDiskConfig::onClickedTableViewDisk(QModelIndex index)
{
    if (!index.isValid())
        return;
    const QModelIndex first = m_model->index(index.row(), 0);
    const QString text = first.data().toString();
    if (text.isEmpty()) {
        clearSelection();
        return;
    }
    // A field that does not parse keeps its value; the summary row ("All") parses neither.
    std::sscanf(text.toLatin1().constData(), "%d-%d", &m_selDiskNo, &m_selPartIndex);
    const int diskIndex = first.data(kDiskIndexRole).toInt();
    // On the summary row sscanf leaves the old numbers in place, so it is the stored -1 that
    // clears them here. Numbers below 1 are refused because the labels are one-based.
    if (m_selDiskNo < 1 || m_selPartIndex < 1 || diskIndex < 0) {
        clearSelection();
        return;
    }
    // Label 3-2 with slot 0 ends as disk number 2, partition index 1 and disk index 0.
    --m_selDiskNo;
    --m_selPartIndex;
    m_selDiskIndex = diskIndex;
}

// ---- Operations ----

void CDiskConfig::onSaveConfig()
{
    CConfigPageBase::onSaveConfig();
}

void CDiskConfig::sendControl(int action, int kind, int recordMB, int pictureMB)
{
    // Wipes the previous operation's values. The block keeps the new action after the save, and
    // onUpdateSaveOpertionStorageInfoResult reads it to choose its message.
    std::memset(&m_record->control, 0, sizeof m_record->control);
    m_record->control.action = action;
    m_record->control.diskIndex = m_selDiskIndex;
    // Partitioning concerns the whole disk, so its request names partition 0 whichever row was
    // selected.
    m_record->control.partitionIndex = action == kDiskPartition ? 0 : m_selPartIndex;
    m_record->control.kind = kind;
    m_record->control.recordSizeMB = recordMB;
    m_record->control.pictureSizeMB = pictureMB;
    onSaveConfig();
}

void CDiskConfig::runOperation(const char* question, int action, int kind)
{
    if (!hasSelection()) {
        showMessage(tr("Please select a storage!"));
        return;
    }
    if (refuseUntilLoaded(OnceRead::Nothing))
        return;
    // 0 is the first button, Yes; another answer ends here with the record unchanged. The question
    // arrives as source text and is translated at this point.
    if (CMessageBox::question(window(), tr("Prompt"), tr(question), tr("Yes"), tr("No")) != 0)
        return;
    sendControl(action, kind, 0, 0);
}

// The four kind buttons share the action kDiskSetKind and differ only in the question and the kind
// sent.
void CDiskConfig::onClickedBtnReadWriteDisk()
{
    runOperation(
        QT_TR_NOOP("This Operation will Set the Storage Equipment As Work Disk ,can be read or written"),
        kDiskSetKind, kDiskReadWrite);
}

void CDiskConfig::onClickedBtnSnapshotDisk()
{
    runOperation(
        QT_TR_NOOP("This Operation will Set the Storage Equipment As Snapshot Disk, and Store Snapshot "
                   "Only, Are You Sure to Execute?"),
        kDiskSetKind, kDiskSnapshot);
}

void CDiskConfig::onClickedBtnReadOnlyDisk()
{
    runOperation(
        QT_TR_NOOP("This Operation will Set the Storage Equipment Read Only, All the Video Record will "
                   "not be Covered, Are You Sure to Execute?"),
        kDiskSetKind, kDiskReadOnly);
}

void CDiskConfig::onClickedBtnRedundantDisk()
{
    runOperation(QT_TR_NOOP("This Operation will Set the Storage Equipment As Redundant Disk, and Store "
                            "Redundancy Only, Are You Sure to Execute?"),
                 kDiskSetKind, kDiskRedundant);
}

void CDiskConfig::onClickedBtnFormatDisk()
{
    runOperation(
        QT_TR_NOOP("This Operation Will Clear All Video Record In the Storage Equipment, Click OK to "
                   "Continue, Click Cancel to Suspend"),
        kDiskFormat, 0);
}

void CDiskConfig::onClickedBtnRecoverDisk()
{
    runOperation(QT_TR_NOOP("Are You Sure to Execute?"), kDiskRecover, 0);
}

void CDiskConfig::onClickedBtnPartitionDisk()
{
    // Partitioning does not go through runOperation, because it needs sizes from a dialog. The
    // upper bound is tested since the index is used on the record's disk array just below.
    if (!hasSelection() || m_selDiskIndex >= kMaxStorageDisks) {
        showMessage(tr("Please select a storage!"));
        return;
    }
    if (refuseUntilLoaded(OnceRead::Nothing))
        return;
    const SDK_StorageDisk& disk = m_record->disks[m_selDiskIndex];
    const int parts = boundedCount(disk.partitionCount, kMaxDiskPartitions);
    // Tests the selected partition even when it lies beyond the counted ones; the bound comes
    // first so the array is not read past its end.
    bool readOnly =
        m_selPartIndex < kMaxDiskPartitions && disk.partitions[m_selPartIndex].kind == kDiskReadOnly;
    // One read-only partition blocks the whole disk: with read/write at 0 and read-only at 1,
    // selecting partition 0 is refused as well.
    for (int j = 0; j < parts; ++j)
        readOnly = readOnly || disk.partitions[j].kind == kDiskReadOnly;
    if (readOnly) {
        showMessage(tr("Just read the disk can not be partitioned"));
        return;
    }
    int recordMB = 0;
    int pictureMB = 0;
    partitionSizes(disk, &recordMB, &pictureMB);
    CDiskPartitionWidget dialog(window());
    // The total is derived from the two sizes, 70000 + 3000 = 73000, so the dialog starts with
    // fields that add up.
    dialog.setSizes(recordMB, pictureMB, toInt(qint64(recordMB) + pictureMB));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (CMessageBox::question(window(), tr("Prompt"), tr("Are You Sure to Execute?"), tr("Yes"), tr("No")) !=
        0)
        return;
    sendControl(kDiskPartition, 0, dialog.recordMB(), dialog.pictureMB());
}

void CDiskConfig::onUpdateSaveOpertionStorageInfoResult(long lDeviceID, int, int nConfigType, int nResult)
{
    if (lDeviceID != ConfigTarget.lDeviceID || nConfigType != configType())
        return;
    if (nResult >= 0) {
        showMessage(tr("Save success"));
        // The answer is written into the record: the overlay covers the page until it is in.
        setEnabled(false);
        emit getConfigByRefush(kConfigType, configBuffer(), configLength());
        return;
    }
    switch (nResult) {
    // The action is still the one sendControl left in the record; a kind change or a recover gets
    // the general text.
    case kSavedNeedsReboot:
        // The reboot's own report follows at once: it waits until this one has been read.
        if (m_record->control.action == kDiskPartition)
            showMessageInFull(tr("Partition success,Need to reboot!"));
        else if (m_record->control.action == kDiskFormat)
            showMessageInFull(tr("Format has finished!"));
        else
            showMessageInFull(tr("Save success!"));
        // The disks change as the device restarts: they are read again once it is back.
        m_readAfterRestart = true;
        // The flag is set before the reboot is requested, so the login that follows it finds the
        // flag in place.
        CGlobalLogic::instance()->rebootDevice(ConfigTarget.lDeviceID);
        break;
    case kNoPower:
        showMessage(tr("No power"));
        break;
    case kTimeout:
        showMessage(tr("Timeout"));
        break;
    default:
        showMessage(tr("Save config failed!"));
        break;
    }
}
