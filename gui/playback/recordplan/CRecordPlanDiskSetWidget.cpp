/*
 * Shows the writable volumes with their sizes and edits the recording settings that go with them.
 * On each show scanDisks() fills m_disks, and refreshTable() then builds the table from it and
 * loads the fields from the client settings. onBtnSave() checks the fields and writes them back,
 * together with the paths of the checked volumes. Table row r and m_disks[r] stand for the same
 * volume, and the save relies on this to turn ticks into paths.
 */
#include "gui/playback/recordplan/CRecordPlanDiskSetWidget.h"

#include "gui/app/ClientSettings.h"
#include "gui/playback/RecordVolumes.h"
#include "gui/widgets/BoundedNumber.h"
#include "gui/widgets/ColumnFit.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

namespace {

// The fields' bounds: the reserve and the file length as the record settings page bounds its own
// (5000 MB to 5000000 MB, 5 to 120 minutes), the alarm record time what its narrow field shows.
constexpr int kMinReserveGB = 5;
constexpr int kMaxReserveGB = 5000;
constexpr int kMinPacketMinutes = 5;
constexpr int kMaxPacketMinutes = 120;
constexpr int kMinAlarmRecordSeconds = 0;
constexpr int kMaxAlarmRecordSeconds = 300;

QStandardItem* cell(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setEditable(false);
    return item;
}

// The one text by which a volume is shown, looked up among the stored choices and saved again. If
// these uses differed, a saved tick would not be found on the next show.
const QString& driveText(const DiskSpaceRecord& record)
{
    return record.driveText;
}

} // namespace

CRecordPlanDiskSetWidget::CRecordPlanDiskSetWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CRecordPlanDiskSetWidget"));
    resize(861, 562);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 20, 20, 20);
    page->setSpacing(10);
    auto* top = new QHBoxLayout;
    m_reserve = new QLineEdit(this);
    m_reserve->setObjectName(QStringLiteral("lineEditDiskReserveSpace"));
    m_package = new QLineEdit(this);
    m_package->setObjectName(QStringLiteral("lineEditPackageTime"));
    m_overwrite = new QCheckBox(tr("Overwrite"), this);
    m_overwrite->setObjectName(QStringLiteral("checkBoxOverwrite"));
    m_alarmTime = new QLineEdit(this);
    m_alarmTime->setObjectName(QStringLiteral("lineEditAlarmRecordTime"));
    m_alarmTime->setMinimumSize(25, 25);
    m_alarmTime->setMaximumSize(35, 25);
    // The bounds are attached to the fields once, here; loading and saving go through the kit
    // helpers and do not repeat the numbers.
    kit::boundNumber(m_reserve, kMinReserveGB, kMaxReserveGB, tr("Disk Reserve Space"));
    kit::boundNumber(m_package, kMinPacketMinutes, kMaxPacketMinutes, tr("File Packet Time"));
    kit::boundNumber(m_alarmTime, kMinAlarmRecordSeconds, kMaxAlarmRecordSeconds, tr("Alarm Record Time"));
    top->addWidget(new QLabel(tr("Disk Reserve Space:"), this));
    top->addWidget(m_reserve);
    top->addWidget(new QLabel(tr("GB"), this));
    top->addWidget(new QLabel(tr("File Packet Time:"), this));
    top->addWidget(m_package);
    top->addWidget(new QLabel(tr("Min"), this));
    top->addWidget(m_overwrite);
    top->addWidget(new QLabel(tr("Alarm Record Time"), this));
    top->addWidget(m_alarmTime);
    top->addWidget(new QLabel(tr("s"), this));
    top->addStretch(1);
    page->addLayout(top);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableViewDisk"));
    // Starts empty; the rows are made on show, when the volumes are known.
    m_model = new QStandardItemModel(0, 6, this);
    m_model->setHorizontalHeaderLabels({QString(), tr("Disk No."), tr("Total Capacity(GB)"),
                                        tr("Used Capacity(GB)"), tr("Remaining Capacity(GB)"),
                                        tr("Remaining Percentage(%)")});
    m_table->setModel(m_model);
    // The check column keeps its width; the others are as wide as their titles and texts, the
    // spare width shared out. A volume's path (a mount point here, not a drive letter) may be
    // longer than the tab has room for: its column gives way down to its title, and the cell shows
    // the path from its start with the whole path as its tip.
    m_table->setColumnWidth(0, 30);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    new kit::ColumnFit(m_table, {1});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    page->addWidget(m_table, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* ok = new QToolButton(this);
    ok->setObjectName(QStringLiteral("toolButtonOK"));
    ok->setText(tr("OK"));
    ok->setFixedSize(75, 25);
    bottom->addWidget(ok);
    page->addLayout(bottom);
    connect(ok, &QToolButton::clicked, this, &CRecordPlanDiskSetWidget::onBtnSave);
}

CRecordPlanDiskSetWidget::~CRecordPlanDiskSetWidget() = default;

bool CRecordPlanDiskSetWidget::getDiskSpace(int* totalGB, int* usedGB, int* freeGB, const QString& path)
{
    return recordvolumes::space(path, totalGB, usedGB, freeGB);
}

void CRecordPlanDiskSetWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->type() != QEvent::Show)
        return;
    // The scan must come first, because the table is built from m_disks alone. As both run on each
    // show, new volumes appear, and edits that were not saved give way to the stored settings.
    scanDisks();
    refreshTable();
}

void CRecordPlanDiskSetWidget::scanDisks()
{
    m_disks.clear();
    // Listing the volumes also probes them, so each show briefly makes and removes a folder on
    // those that accept it.
    for (const RecordVolume& volume : recordvolumes::writable()) {
        DiskSpaceRecord record;
        record.queryFailed = volume.queryFailed;
        record.systemDrive = volume.system;
        record.driveText = volume.path;
        record.totalGB = volume.totalGB;
        record.usedGB = volume.usedGB;
        record.freeGB = volume.freeGB;
        m_disks << record;
    }
}

void CRecordPlanDiskSetWidget::refreshTable()
{
    m_model->removeRows(0, m_model->rowCount());
    // Values stored out of their fields' bounds are offered within them.
    kit::setBoundedNumber(m_reserve, getDiskReserveSpace());
    kit::setBoundedNumber(m_package, getFilePacketTime());
    kit::setBoundedNumber(m_alarmTime, getAlarmRecordDelayTime());
    m_overwrite->setChecked(getOverWrite());
    // The stored choice is a comma-separated list of paths. Entries are compared whole, including
    // the trailing "/", so "/mnt/a/" does not tick "/mnt/ab/". An empty setting splits into one
    // empty entry, which matches no volume.
    const QStringList chosen = getDiskNo().split(QLatin1Char(','));
    // The share of free space is a whole number rounded down: 37 GB free of 500 gives 3700 / 500 =
    // 7. Multiplying before dividing matters, as 37 / 500 alone would already be 0.
    for (const DiskSpaceRecord& record : std::as_const(m_disks)) {
        auto* check = cell(QString());
        check->setCheckable(true);
        check->setCheckState(Qt::Unchecked);
        // Tested before the stored choice, so the system volume stays unchecked and disabled even
        // when its path is in the setting.
        if (record.systemDrive)
            check->setEnabled(false);
        else if (chosen.contains(driveText(record)))
            check->setCheckState(Qt::Checked);
        // A volume under 1 GiB (or one whose size could not be read) has no share to show.
        const unsigned percent =
            record.totalGB > 0 ? unsigned(record.freeGB) * 100u / unsigned(record.totalGB) : 0u;
        QStandardItem* drive = cell(driveText(record));
        drive->setToolTip(driveText(record));
        // Rows are added in the order of m_disks with none left out, which keeps row numbers and
        // list positions equal.
        m_model->appendRow({check, drive, cell(QString::number(record.totalGB)),
                            cell(QString::number(record.usedGB)), cell(QString::number(record.freeGB)),
                            cell(QString::number(percent))});
    }
}

void CRecordPlanDiskSetWidget::onBtnSave()
{
    // No number out of its bounds is stored.
    const QString refusal = kit::everyBoundedNumberRefusal(this);
    // Leaves before the first setter, so a refused number means that none of the settings is
    // changed.
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return;
    }
    const int reserve = m_reserve->text().toInt();
    // Stays true only if no volume has more free space than the reserve. A reserve of 50 with 20
    // and 40 GB free brings the message; with 40 and 80 free it does not. An equal amount counts
    // as too little, and an empty volume list leaves the value true.
    bool everyBelow = true;
    for (const DiskSpaceRecord& record : std::as_const(m_disks))
        everyBelow = everyBelow && unsigned(reserve) >= unsigned(record.freeGB);
    if (everyBelow)
        showMessage(tr("The space is more than every disk space!Sure to Save?"));
    setDiskReserveSpace(reserve);
    setFilePacketTime(m_package->text().toInt());
    setOverWrite(m_overwrite->isChecked());
    setAlarmRecordDelayTime(m_alarmTime->text().toInt());
    QStringList chosen;
    // Both limits are checked because the row number also serves as an index into m_disks.
    for (int r = 0; r < m_model->rowCount() && r < m_disks.size(); ++r) {
        if (m_model->item(r, 0)->checkState() == Qt::Checked)
            chosen << driveText(m_disks[r]);
    }
    // Joined with the same comma that refreshTable() splits at. With nothing checked, an empty
    // string is stored.
    setDiskNo(chosen.join(QLatin1Char(',')));
}
