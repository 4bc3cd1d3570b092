/*
 * Page that edits two separate things: the storage settings (disks, reserved space, packet time,
 * behaviour when full) and the record plans of one window or of all 64. Showing the page loads the
 * storage settings and refills the window list, and selecting an entry there reads a plan from the
 * library into the form. After such a load the form's own values are kept as a baseline in
 * m_shownStorage or m_shownPlan; Apply compares the form with it, so it stores the user's changes
 * and not the whole form. m_plans caches one entry per window selected or changed here, with key
 * -1 for "All".
 */
#include "gui/playback/CRecordSettings.h"
#include "gui/app/AppLog.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/UserFolder.h"
#include "gui/playback/RecordVolumes.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTime>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>
#include <vector>

namespace {

// Windows are numbered 0 to 63 in plans and item data, while texts for the user show 1 to 64.
constexpr int kWindows = 64;

// Gives 0 to 86399 and drops milliseconds; 08:30:00 becomes 30600. Plans keep their times in this
// form.
int secondsOf(const QTime& t)
{
    return t.hour() * 3600 + t.minute() * 60 + t.second();
}

// Inverse of secondsOf for 0 to 86399: 86399 gives 23, 1439 % 60 = 59 and 59, so 23:59:59. A value
// of 86400 or more makes an invalid QTime, which a time edit ignores.
QTime timeOf(int seconds)
{
    return QTime(seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

// Reads a limit from the logged-in user's settings. A stored text that is not a number converts to
// 0, not to the fallback.
unsigned rangeKey(const char* key, unsigned fallback)
{
    return userSetting(loggedInUserName(), QLatin1String(key), fallback).toUInt();
}

QToolButton* toolButton(const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(QStringLiteral("CommonToolButton"));
    return button;
}

QTimeEdit* timeEdit(QWidget* parent)
{
    auto* edit = new QTimeEdit(parent);
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return edit;
}

// The windows' plans in one call: the library writes them to the user's store in one go. True when
// the store kept them (the library tells the user why it did not).
bool storePlans(const std::vector<RecordPlanEntry>& plans)
{
    // With nothing to store the library is not called and the result counts as success; otherwise
    // 1 is its success value.
    return plans.empty() || CGlobalLogic::instance()->setRecordPlans(plans.data(), int(plans.size())) == 1;
}

} // namespace

// The order matters: buildForm creates the widgets that the later steps use, and the combo box is
// connected while still empty, so that filling it in showEvent triggers the first plan load.
CRecordSettings::CRecordSettings(QWidget* parent) : CDropWidget(parent)
{
    setObjectName(QStringLiteral("CRecordSettings"));
    CGlobalLogic::initRecordPlanEntry(&m_copiedPlan);
    buildForm();

    // The limits are read once, when the page is built, and replace the ranges and label texts
    // that buildForm put in. Settings changed later take effect with the next page object.
    const unsigned minLeave = rangeKey("Record/MinLeaveSpace", 5000);
    const unsigned maxLeave = rangeKey("Record/MaxLeaveSpace", 5000000);
    const unsigned minPackage = rangeKey("Record/MinPackageTime", 5);
    const unsigned maxPackage = rangeKey("Record/MaxPackageTime", 120);
    m_sbLeaveSpace->setRange(int(minLeave), int(maxLeave));
    m_sbPackageTime->setRange(int(minPackage), int(maxPackage));
    labelReseveSpace->setText(QStringLiteral("%1-%2(MB)").arg(minLeave).arg(maxLeave));
    labelPacketTime->setText(QStringLiteral("%1-%2(%3)").arg(minPackage).arg(maxPackage).arg(tr("minute")));

    // Needs the grid and its group box from buildForm.
    buildDiskBoxes();

    connect(comboBoxWindow, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CRecordSettings::onCurrentWindow);
    connect(m_btnApply, &QToolButton::clicked, this, &CRecordSettings::onApply);
    connect(m_btnCopy, &QToolButton::clicked, this, &CRecordSettings::onCopy);
    connect(m_btnPaste, &QToolButton::clicked, this, &CRecordSettings::onPaste);
    connect(m_btnCopyALL, &QToolButton::clicked, this, &CRecordSettings::onCopyAll);
    connect(m_btnDefault, &QToolButton::clicked, this, &CRecordSettings::onDefault);
    connect(m_ckbEveryDay, &QCheckBox::stateChanged, this, &CRecordSettings::onCheckEveryDay);
    // Explicitly hidden widgets stay hidden when the page is shown, so the path row and the three
    // copy and paste buttons exist and are connected but cannot be clicked.
    for (QWidget* w : {static_cast<QWidget*>(labelRecordPath), static_cast<QWidget*>(lineEditRecordPaths),
                       static_cast<QWidget*>(pushButtonBrowse), static_cast<QWidget*>(pushButtonGoto),
                       static_cast<QWidget*>(m_btnCopy), static_cast<QWidget*>(m_btnPaste),
                       static_cast<QWidget*>(m_btnCopyALL)})
        w->hide();
}

// The boxes are also children of gridGroupBox. Deleting them here is no double delete, because a
// QObject takes itself out of its parent when it dies.
CRecordSettings::~CRecordSettings()
{
    clearDiskBoxes();
}

// Has to run before the factory is asked for this page. The creator ignores its argument and makes
// the page without a parent.
void CRecordSettings::registerPage()
{
    CFuncWidgetManager::setPageCreator(FuncWidget_RecordSettings,
                                       [](int) -> QWidget* { return new CRecordSettings; });
}

// Builds the widgets and layouts without loading values or connecting signals. Each widget gets
// its parent at once, so Qt's object tree frees it together with the page.
void CRecordSettings::buildForm()
{
    resize(909, 595);
    auto* page = new QVBoxLayout(this);

    auto* storage = new QGroupBox(tr("Storage Setting"), this);
    auto* storageLayout = new QGridLayout(storage);
    gridGroupBox = new QGroupBox(storage);
    gridGroupBox->setObjectName(QStringLiteral("gridGroupBox"));
    gridGroupBox->setStyleSheet(QStringLiteral("QGroupBox{border:0px;}"));
    m_diskGrid = new QGridLayout(gridGroupBox);
    m_diskGrid->setContentsMargins(9, 15, 9, 9);
    storageLayout->addWidget(gridGroupBox, 0, 0, 1, 5);
    labelRecordPath = new QLabel(tr("Record Path"), storage);
    lineEditRecordPaths = new QLineEdit(storage);
    pushButtonBrowse = new QPushButton(tr("Browse"), storage);
    pushButtonGoto = new QPushButton(tr("Goto"), storage);
    storageLayout->addWidget(labelRecordPath, 1, 0);
    storageLayout->addWidget(lineEditRecordPaths, 1, 1, 1, 2);
    storageLayout->addWidget(pushButtonBrowse, 1, 3);
    storageLayout->addWidget(pushButtonGoto, 1, 4);
    m_sbLeaveSpace = new QSpinBox(storage);
    m_sbLeaveSpace->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_sbLeaveSpace->setMaximumWidth(60);
    // Valid until the constructor sets the user's limits, as is the packet time range below.
    m_sbLeaveSpace->setRange(5000, 5000000);
    labelReseveSpace = new QLabel(QStringLiteral("5000-5000000（MB）"), storage);
    storageLayout->addWidget(new QLabel(tr("Disk Reserve Space:"), storage), 2, 0);
    storageLayout->addWidget(m_sbLeaveSpace, 2, 1);
    storageLayout->addWidget(labelReseveSpace, 2, 2);
    m_sbPackageTime = new QSpinBox(storage);
    m_sbPackageTime->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_sbPackageTime->setMaximumWidth(60);
    m_sbPackageTime->setSingleStep(5);
    m_sbPackageTime->setRange(10, 60);
    labelPacketTime = new QLabel(QStringLiteral("10-60(minute)"), storage);
    storageLayout->addWidget(new QLabel(tr("File Packet Time:"), storage), 3, 0);
    storageLayout->addWidget(m_sbPackageTime, 3, 1);
    storageLayout->addWidget(labelPacketTime, 3, 2);
    // Both radio buttons have the same parent, which makes them exclude each other; moving one to
    // another parent would need a QButtonGroup.
    m_rbStopRec = new QRadioButton(tr("Stop recording"), storage);
    m_rbRecover = new QRadioButton(tr("Overwrite"), storage);
    storageLayout->addWidget(new QLabel(tr("When the storage space is full"), storage), 4, 0);
    storageLayout->addWidget(m_rbStopRec, 4, 1);
    storageLayout->addWidget(m_rbRecover, 4, 2);
    storageLayout->setColumnStretch(4, 1);
    page->addWidget(storage);

    auto* planning = new QGroupBox(tr("Record Planing"), this);
    auto* planningLayout = new QHBoxLayout(planning);
    m_ckbEveryDay = new QCheckBox(tr("RePlanEveryday"), planning);
    planningLayout->addWidget(m_ckbEveryDay);
    m_weekFrame = new QFrame(planning);
    auto* weekLayout = new QGridLayout(m_weekFrame);
    m_ckbMonday = new QCheckBox(tr("RePlanMonday"), m_weekFrame);
    m_ckbTuesday = new QCheckBox(tr("RePlanTuesday"), m_weekFrame);
    m_ckbWednesday = new QCheckBox(tr("RePlanWednesday"), m_weekFrame);
    m_ckbThursday = new QCheckBox(tr("RePlanThursday"), m_weekFrame);
    m_ckbFriday = new QCheckBox(tr("RePlanFriday"), m_weekFrame);
    m_ckbSaturday = new QCheckBox(tr("RePlanSaturday"), m_weekFrame);
    m_ckbSunday = new QCheckBox(tr("RePlanSunday"), m_weekFrame);
    // dayBoxes reads the member pointers, so all seven boxes must exist before this call.
    const QList<QCheckBox*> days = dayBoxes();
    for (int c = 0; c < days.size(); ++c)
        weekLayout->addWidget(days[c], 0, c);
    planningLayout->addWidget(m_weekFrame, 1);
    page->addWidget(planning);

    auto* setting = new QGroupBox(tr("Record Setting"), this);
    auto* settingLayout = new QHBoxLayout(setting);
    m_ckbEnable = new QCheckBox(tr("Enable Record"), setting);
    m_teStart = timeEdit(setting);
    m_teEnd = timeEdit(setting);
    m_btnCopy = toolButton(tr("Copy Plan"), setting);
    m_btnPaste = toolButton(tr("Paste Plan"), setting);
    m_btnCopyALL = toolButton(tr("Copy To Others"), setting);
    comboBoxWindow = new QComboBox(setting);
    comboBoxWindow->setObjectName(QStringLiteral("comboBoxWindow"));
    settingLayout->addWidget(m_ckbEnable);
    settingLayout->addWidget(new QLabel(tr("Time Span:"), setting));
    settingLayout->addWidget(m_teStart);
    settingLayout->addWidget(new QLabel(tr("To"), setting));
    settingLayout->addWidget(m_teEnd);
    settingLayout->addWidget(m_btnCopy);
    settingLayout->addWidget(m_btnPaste);
    settingLayout->addWidget(m_btnCopyALL);
    settingLayout->addStretch(1);
    settingLayout->addWidget(new QLabel(tr("Windows"), setting));
    settingLayout->addWidget(comboBoxWindow);
    page->addWidget(setting);
    page->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btnApply = toolButton(tr("Apply"), this);
    m_btnApply->setMinimumSize(70, 35);
    m_btnDefault = toolButton(tr("Restore Default"), this);
    m_btnDefault->setMinimumSize(60, 35);
    buttons->addWidget(m_btnApply);
    buttons->addWidget(m_btnDefault);
    page->addLayout(buttons);

    for (QGroupBox* box : {storage, planning, setting})
        box->setObjectName(QStringLiteral("ButtonPanelGroup"));
    m_sbLeaveSpace->setObjectName(QStringLiteral("m_sbLeaveSpace"));
    m_sbPackageTime->setObjectName(QStringLiteral("m_sbPackageTime"));
    labelReseveSpace->setObjectName(QStringLiteral("labelReseveSpace"));
    labelPacketTime->setObjectName(QStringLiteral("labelPacketTime"));
    m_ckbEnable->setObjectName(QStringLiteral("m_ckbEnable"));
    m_ckbEveryDay->setObjectName(QStringLiteral("m_ckbEveryDay"));
    m_teStart->setObjectName(QStringLiteral("m_teStart"));
    m_teEnd->setObjectName(QStringLiteral("m_teEnd"));
    m_rbRecover->setObjectName(QStringLiteral("m_rbRecover"));
    m_rbStopRec->setObjectName(QStringLiteral("m_rbStopRec"));
}

// Monday first. The flag arrays in showEntry and setDays are indexed in the same order, so a
// change here would put ticks on the wrong weekdays.
QList<QCheckBox*> CRecordSettings::dayBoxes() const
{
    return {m_ckbMonday, m_ckbTuesday,  m_ckbWednesday, m_ckbThursday,
            m_ckbFriday, m_ckbSaturday, m_ckbSunday};
}

// Deleting a box also takes it out of the grid layout. The map holds dangling pointers until it is
// cleared, so nothing may read it in between.
void CRecordSettings::clearDiskBoxes()
{
    for (QCheckBox* box : std::as_const(m_diskBoxes))
        delete box;
    m_diskBoxes.clear();
}

// Makes one box per offered volume, keyed by its path. The volumes are probed here and not on each
// show, so a disk attached later gets no box until this runs again.
void CRecordSettings::buildDiskBoxes()
{
    clearDiskBoxes();
    int index = 0;
    for (const QString& path : recordvolumes::candidates()) {
        // The system volume is never offered, nor one that cannot be written.
        if (recordvolumes::isSystem(path) || !recordvolumes::probeWritable(path))
            continue;
        auto* box = new QCheckBox(path, gridGroupBox);
        // Nine boxes to a row: index 8 is the last of row 0, index 9 goes to row 1, column 0. The
        // index grows only for accepted volumes, so skipped ones leave no gaps.
        m_diskGrid->addWidget(box, index / 9, index % 9);
        m_diskBoxes.insert(path, box);
        ++index;
    }
}

// Each show starts again from the stored values, so edits that were not applied are lost when the
// page is hidden and shown.
void CRecordSettings::showEvent(QShowEvent* event)
{
    CDropWidget::showEvent(event);
    if (event->type() != QEvent::Show)
        return;
    loadRecordSettings();
    fillWindowList();
}

// Fills the storage group from the library and renews the baseline that onApply compares with.
void CRecordSettings::loadRecordSettings()
{
    auto settings = std::make_unique<Pelko_RecordSettings>();
    // Zeroed first, so fields the library does not fill read as 0 and an empty disk list, not as
    // random memory.
    std::memset(settings.get(), 0, sizeof *settings);
    CGlobalLogic::instance()->getRecordSettings(settings.get());
    // The spin boxes clamp to their range: with limits 5000 to 5000000, a stored 0 is shown as
    // 5000.
    m_sbLeaveSpace->setValue(settings->LeaveSpace);
    m_sbPackageTime->setValue(settings->PackageTime);
    if (settings->IsCover)
        m_rbRecover->setChecked(true);
    else
        m_rbStopRec->setChecked(true);
    QStringList stored;
    // Keeps the loop inside the Disks array whatever count comes back. The length limit below
    // likewise covers a path that fills its slot without a terminator.
    const int count = qBound(0, int(settings->DiskCount), PELKO_MAX_RECORD_DISKS);
    for (int i = 0; i < count; ++i)
        stored << QString::fromLocal8Bit(settings->Disks[i],
                                         int(qstrnlen(settings->Disks[i], PELKO_RECORD_DISK_PATH_SIZE)));
    // A box is ticked only if its path equals a stored path exactly.
    for (auto it = m_diskBoxes.cbegin(); it != m_diskBoxes.cend(); ++it)
        it.value()->setChecked(stored.contains(it.key()));
    // Also keeps stored disks that have no box, so that settingsToStore can carry them over.
    m_storedDisks = stored;
    // Taken from the widgets and not from the settings, so a value that the spin box clamped does
    // not count as a change by the user.
    m_shownStorage = formStorage();
}

void CRecordSettings::fillWindowList()
{
    // Clearing a filled list reports index -1, which onCurrentWindow ignores.
    comboBoxWindow->clear();
    // The first entry added to an empty combo box becomes current at once, so onCurrentWindow runs
    // here. The -1 is passed in the same call because the handler reads it immediately.
    comboBoxWindow->addItem(tr("All"), -1);
    for (int w = 0; w < kWindows; ++w)
        comboBoxWindow->addItem(QStringLiteral("%1").arg(w + 1), w);
    comboBoxWindow->setCurrentIndex(0);
}

// Returns the cached entry and creates it on first use, so the result is never null. m_plans owns
// it; since entries live on the heap, the pointer stays valid when other windows are added.
RecordPlanEntry* CRecordSettings::entryFor(int window)
{
    // The lookup itself inserts an empty pointer for a new window, which the next lines fill.
    auto& entry = m_plans[window];
    if (!entry) {
        entry = std::make_unique<RecordPlanEntry>();
        CGlobalLogic::initRecordPlanEntry(entry.get());
        entry->Wnd = window;
    }
    return entry.get();
}

// Overwrites the form with the selected window's plan; edits for the window shown before are
// dropped unless they were applied.
void CRecordSettings::onCurrentWindow(int index)
{
    if (index < 0)
        return;
    m_currentWindow = comboBoxWindow->itemData(index, Qt::UserRole).toInt();
    // "All" has an entry of its own under -1 but no plan in the library, so it shows the plan of
    // window 0.
    RecordPlanEntry* entry = entryFor(m_currentWindow);
    // Read anew on every selection: the live view's record buttons write the same plans.
    CGlobalLogic::instance()->getRecordPlan(m_currentWindow < 0 ? 0 : m_currentWindow, entry);
    showEntry(*entry);
    // Must follow showEntry: this is what changedPlanFields compares with, and an older baseline
    // would report the loaded plan as the user's edit.
    m_shownPlan = formPlan();
}

// Changes widgets only, not the baseline, which lets onPaste show values that still count as
// edits.
void CRecordSettings::showEntry(const RecordPlanEntry& entry)
{
    m_ckbEnable->setChecked(entry.Enable != 0);
    m_teStart->setTime(timeOf(entry.Begin));
    m_teEnd->setTime(timeOf(entry.End));
    // Ticking the box runs onCheckEveryDay, which ticks all seven days, so the entry's single day
    // flags are not shown here.
    if (entry.bDaysWeek) {
        m_ckbEveryDay->setChecked(true);
        return;
    }
    m_ckbEveryDay->setChecked(false);
    const uint8_t flags[7] = {entry.bMon, entry.bTue, entry.bWedn, entry.bThur,
                              entry.bFri, entry.bSat, entry.bSun};
    const QList<QCheckBox*> days = dayBoxes();
    for (int d = 0; d < 7; ++d)
        days[d]->setChecked(flags[d] != 0);
    if (m_weekFrame->isHidden())
        m_weekFrame->show();
}

// Qt reports 0 for unticked. While "every day" is on, the days are ticked and locked; turning it
// off unlocks them and leaves them ticked, for the user to take days out.
void CRecordSettings::onCheckEveryDay(int state)
{
    m_weekFrame->setEnabled(state == 0);
    if (state != 0) {
        for (QCheckBox* day : dayBoxes())
            day->setChecked(true);
    }
}

namespace {

// The day flags are written in both cases; with "every day" on they are all 1, because
// onCheckEveryDay ticked the boxes.
void setDays(RecordPlanEntry* e, bool everyDay, const QList<QCheckBox*>& days)
{
    e->bDaysWeek = everyDay ? 1 : 0;
    uint8_t* flags[7] = {&e->bMon, &e->bTue, &e->bWedn, &e->bThur, &e->bFri, &e->bSat, &e->bSun};
    for (int d = 0; d < 7; ++d)
        *flags[d] = days[d]->isChecked() ? 1 : 0;
}

// Whether the library's plan check records the window at now: enabled, on a counted day (every day,
// or now's weekday) and inside [Begin, End], or all day when both are 0.
bool planRecordsAt(const RecordPlanEntry& plan, const QDateTime& now)
{
    if (!plan.Enable)
        return false;
    const uint8_t days[7] = {plan.bMon, plan.bTue, plan.bWedn, plan.bThur, plan.bFri, plan.bSat, plan.bSun};
    // QDate counts Monday as 1 and Sunday as 7, hence the 1 taken off for the array.
    if (!plan.bDaysWeek && !days[now.date().dayOfWeek() - 1])
        return false;
    const int s = secondsOf(now.time());
    // Both ends count. 08:00:00 to 18:00:00 is 28800 to 64800, so noon, 43200, matches. There is
    // no wrap at midnight: 79200 to 21600 matches no second of the day.
    return (plan.Begin == 0 && plan.End == 0) || (plan.Begin <= s && s <= plan.End);
}

// The fields of the form's plan taken into a window's plan.
void takeFields(RecordPlanEntry* plan, const RecordPlanEntry& form, int fields)
{
    if (fields & PELKO_RECORD_PLAN_ENABLE)
        plan->Enable = form.Enable;
    if (fields & PELKO_RECORD_PLAN_TIMES) {
        plan->Begin = form.Begin;
        plan->End = form.End;
    }
    if (fields & PELKO_RECORD_PLAN_DAYS) {
        plan->bDaysWeek = form.bDaysWeek;
        plan->bMon = form.bMon;
        plan->bTue = form.bTue;
        plan->bWedn = form.bWedn;
        plan->bThur = form.bThur;
        plan->bFri = form.bFri;
        plan->bSat = form.bSat;
        plan->bSun = form.bSun;
    }
}

} // namespace

// Both sides come from formStorage, which walks the same m_diskBoxes, so equal ticks give equal
// disk lists.
bool CRecordSettings::FormStorage::operator==(const FormStorage& other) const
{
    return leaveSpace == other.leaveSpace && packageTime == other.packageTime && cover == other.cover &&
           checkedDisks == other.checkedDisks;
}

// Snapshot of the plan widgets, used both as baseline and for the comparison, so both sides went
// through the same widget limits and conversions.
CRecordSettings::FormPlan CRecordSettings::formPlan() const
{
    FormPlan form;
    form.enable = m_ckbEnable->isChecked();
    form.begin = secondsOf(m_teStart->time());
    form.end = secondsOf(m_teEnd->time());
    form.everyDay = m_ckbEveryDay->isChecked();
    for (QCheckBox* day : dayBoxes())
        form.days << day->isChecked();
    return form;
}

// Lists only disks that have a box; stored disks without one are known from m_storedDisks alone.
CRecordSettings::FormStorage CRecordSettings::formStorage() const
{
    FormStorage form;
    form.leaveSpace = m_sbLeaveSpace->value();
    form.packageTime = m_sbPackageTime->value();
    form.cover = m_rbRecover->isChecked();
    for (auto it = m_diskBoxes.cbegin(); it != m_diskBoxes.cend(); ++it) {
        if (it.value()->isChecked())
            form.checkedDisks << it.key();
    }
    return form;
}

// Builds the mask that takeFields and the library call use. Under "All" the comparison is with
// window 0's plan: if the user changes only the end time, the result is the times bit, and every
// window keeps its own enable flag and days.
int CRecordSettings::changedPlanFields() const
{
    const FormPlan form = formPlan();
    int fields = 0;
    if (form.enable != m_shownPlan.enable)
        fields |= PELKO_RECORD_PLAN_ENABLE;
    if (form.begin != m_shownPlan.begin || form.end != m_shownPlan.end)
        fields |= PELKO_RECORD_PLAN_TIMES;
    if (form.everyDay != m_shownPlan.everyDay || form.days != m_shownPlan.days)
        fields |= PELKO_RECORD_PLAN_DAYS;
    return fields;
}

// Expects zeroed settings: DiskCount is counted up from its current value and the paths are copied
// without a terminator. On false a message was shown, and the partly filled settings must not be
// stored.
bool CRecordSettings::settingsToStore(Pelko_RecordSettings* settings) const
{
    const FormStorage form = formStorage();
    settings->LeaveSpace = form.leaveSpace;
    settings->PackageTime = form.packageTime;
    settings->IsCover = form.cover;
    for (const QString& disk : form.checkedDisks) {
        const int free = recordvolumes::freeGB(disk);
        // The reserve is in MB and the division rounds down: 5000 / 1024 is 4, so a ticked disk
        // needs at least 5 GB free. Stored disks without a box are not checked.
        if (free - settings->LeaveSpace / 1024 < 1) {
            showMessage(
                tr("disk %1 was not enough free space, the free space must be more than 5GB").arg(disk));
            return false;
        }
    }
    // The stored disks stay, a disk the page has no box for too; the boxes the user changed are
    // taken in or out.
    QStringList disks;
    // A disk goes only if its box was ticked at the last load and is not now. One without a box
    // was never in the shown ticks, so it stays.
    for (const QString& disk : m_storedDisks) {
        const bool unticked = m_shownStorage.checkedDisks.contains(disk) && !form.checkedDisks.contains(disk);
        if (!unticked && !disks.contains(disk))
            disks << disk;
    }
    for (const QString& disk : form.checkedDisks) {
        if (!disks.contains(disk))
            disks << disk;
    }
    for (const QString& disk : std::as_const(disks)) {
        const QByteArray path = disk.toLocal8Bit();
        // The size is that of the encoded bytes, not of the characters. A path must leave one byte
        // for the terminating zero; longer paths, and disks beyond the array's limit, are left
        // out.
        if (settings->DiskCount >= PELKO_MAX_RECORD_DISKS || path.size() >= PELKO_RECORD_DISK_PATH_SIZE)
            continue;
        std::memcpy(settings->Disks[settings->DiskCount++], path.constData(), size_t(path.size()));
    }
    return true;
}

// Works in phases: find the changes, check the disks, ask about recordings that would end, store,
// then renew the baselines. A return before the storing leaves the library and the form as they
// were.
void CRecordSettings::onApply()
{
    const QTime start = m_teStart->time();
    const QTime end = m_teEnd->time();
    RecordPlanEntry form;
    CGlobalLogic::initRecordPlanEntry(&form);
    form.Begin = secondsOf(start);
    form.End = secondsOf(end);
    form.Enable = m_ckbEnable->isChecked() ? 1 : 0;
    setDays(&form, m_ckbEveryDay->isChecked(), dayBoxes());
    qCDebug(lcTarvo) << "begin time = " << start << form.Begin << "end time = " << end << form.End
                     << "nCurrent = " << m_currentWindow;

    // Only what the user changed is stored: a window's plan keeps what the page did not change,
    // whoever set it (the live view's record buttons), and the record settings are stored only
    // when the storage group changed.
    const int fields = changedPlanFields();
    const bool storageChanged = !(formStorage() == m_shownStorage);
    auto settings = std::make_unique<Pelko_RecordSettings>();
    std::memset(settings.get(), 0, sizeof *settings);
    // Comes before any plan is stored, so a disk that is too full holds back plan changes as well.
    if (storageChanged && !settingsToStore(settings.get()))
        return;

    // The windows whose plans change, and the recordings that the change would end.
    std::vector<RecordPlanEntry> changes;
    QStringList stopped;
    if (fields != 0) {
        CGlobalLogic* logic = CGlobalLogic::instance();
        const QDateTime now = QDateTime::currentDateTime();
        // "All" covers windows 0 to 63; otherwise the loop runs once.
        const int first = m_currentWindow < 0 ? 0 : m_currentWindow;
        const int last = m_currentWindow < 0 ? kWindows - 1 : m_currentWindow;
        for (int w = first; w <= last; ++w) {
            RecordPlanEntry before;
            CGlobalLogic::initRecordPlanEntry(&before);
            before.Wnd = w;
            // The plan is read from the library and not from m_plans, because the cached entry may
            // be older than a change made elsewhere.
            logic->getRecordPlan(w, &before);
            RecordPlanEntry after = before;
            takeFields(&after, form, fields);
            after.Wnd = w;
            // A window whose plan already has the new values is not sent.
            if (std::memcmp(&after, &before, sizeof after) == 0)
                continue;
            changes.push_back(after);
            // Only recordings that the old plan covers now and the new one does not are reported.
            // At 13:00:00, 46800, moving the end from 86399 to 43200 does that; a recording that
            // runs outside its plan is not counted.
            if (logic->isRecording(w) > 0 && planRecordsAt(before, now) && !planRecordsAt(after, now))
                stopped << QString::number(w + 1);
        }
    }
    if (!stopped.isEmpty()) {
        const QString text =
            stopped.size() == 1
                ? tr("This stops the recording of window %1. Do you want to apply it?").arg(stopped.first())
                : tr("This stops the recordings of windows %1. Do you want to apply it?")
                      .arg(stopped.join(QStringLiteral(", ")));
        // 0 stands for the first button, Yes. Any other answer leaves the edits in the form.
        if (CMessageBox::question(window(), tr("Prompt"), text, tr("Yes"), tr("No")) != 0)
            return;
    }

    bool stored = true;
    if (!changes.empty())
        stored =
            CGlobalLogic::instance()->changeRecordPlans(changes.data(), int(changes.size()), fields) == 1;
    // The call stands before "&& stored", so the settings are stored even when the plans failed,
    // and one failure is enough for the failure message.
    if (storageChanged)
        stored = CGlobalLogic::instance()->setRecordSettings(settings.get()) == 1 && stored;
    // The page's entries follow; the plans and settings hold from now on, kept by the store or not.
    for (const RecordPlanEntry& change : changes)
        *entryFor(change.Wnd) = change;
    // The changes carry windows 0 to 63, so the entry of "All" is updated only here. For a single
    // window this also covers a plan that already had the new values.
    RecordPlanEntry* current = entryFor(m_currentWindow);
    takeFields(current, form, fields);
    // From here the form counts as unchanged, so a second Apply without edits stores nothing.
    m_shownPlan = formPlan();
    if (storageChanged) {
        m_shownStorage = formStorage();
        // Rebuilt from what was packed into the settings, so a disk that did not fit is no longer
        // taken as stored.
        m_storedDisks.clear();
        for (int i = 0; i < settings->DiskCount; ++i)
            m_storedDisks << QString::fromLocal8Bit(
                settings->Disks[i], int(qstrnlen(settings->Disks[i], PELKO_RECORD_DISK_PATH_SIZE)));
    }
    if (!stored) {
        showMessage(tr("Save Failed!"));
        return;
    }

    // The changes are in place by now; the order of the times decides only which message appears.
    if (form.Begin < form.End)
        showMessage(tr("Success!"));
    else
        CMessageBox::warning(
            this, tr("warning"),
            tr("the start time is larger than or equal to the end time,please select the right time!"),
            tr("OK"));
}

// Resets the plans held in m_plans, that is, of windows selected or changed on this page, and then
// the storage settings for all.
void CRecordSettings::onDefault()
{
    if (CMessageBox::question(window(), tr("Prompt"), tr("Do you want to delete the record plan?"), tr("Yes"),
                              tr("No")) != 0)
        return;
    std::vector<RecordPlanEntry> plans;
    for (const auto& [window, entry] : m_plans) {
        // The entry of "All" is no real window and must not reach the store.
        if (entry->Wnd < 0)
            continue;
        entry->Enable = 0;
        entry->DaysOfWeek = 0;
        entry->Begin = 0;
        entry->End = 0;
        plans.push_back(*entry);
    }
    bool stored = storePlans(plans);
    // Reads the current window again after the store, which renews the form and the plan baseline
    // together.
    onCurrentWindow(comboBoxWindow->currentIndex());
    auto settings = std::make_unique<Pelko_RecordSettings>();
    std::memset(settings.get(), 0, sizeof *settings);
    // The defaults are 5000 MB of reserve, 30-minute packets and overwriting. The zeroed DiskCount
    // means that the stored disk list becomes empty.
    settings->LeaveSpace = 5000;
    settings->PackageTime = 30;
    settings->IsCover = true;
    stored = CGlobalLogic::instance()->setRecordSettings(settings.get()) == 1 && stored;
    if (!stored)
        showMessage(tr("Save Failed!"));
    // Shows what the library now holds, with the spin box limits applied, and renews the storage
    // baseline.
    loadRecordSettings();
    // These values are set after the baseline was taken. If the plan was read back with an end of
    // 0, the shown 23:59:59 counts as a change and the next Apply stores it.
    m_ckbEnable->setChecked(false);
    m_teStart->setTime(QTime(0, 0, 0));
    m_teEnd->setTime(QTime(23, 59, 59));
}

// Copies from the cached entry, so edits in the form that were not applied are not included.
// Without an entry for the current window an earlier copy stays as it is.
void CRecordSettings::onCopy()
{
    auto it = m_plans.find(m_currentWindow);
    if (it == m_plans.end())
        return;
    m_copiedPlan.Wnd = it->second->Wnd;
    m_copiedPlan.Enable = it->second->Enable;
    m_copiedPlan.DaysOfWeek = it->second->DaysOfWeek;
    m_copiedPlan.Begin = it->second->Begin;
    m_copiedPlan.End = it->second->End;
    // Tells a real copy from the initial values of m_copiedPlan; onPaste refuses to work without
    // it.
    m_hasCopiedPlan = true;
}

void CRecordSettings::onPaste()
{
    if (!m_hasCopiedPlan) {
        showMessage(tr("Please select a plan to copy first!"));
        return;
    }
    // The target keeps its own Wnd. m_shownPlan is not renewed after the paste, so pasted values
    // that differ from the shown plan count as changes and Apply stores them.
    RecordPlanEntry* entry = entryFor(m_currentWindow);
    entry->Enable = m_copiedPlan.Enable;
    entry->DaysOfWeek = m_copiedPlan.DaysOfWeek;
    entry->Begin = m_copiedPlan.Begin;
    entry->End = m_copiedPlan.End;
    // The pasted values stay in the form until Apply: reading the window's stored plan again here
    // would put them out of sight.
    showEntry(*entry);
}

void CRecordSettings::onCopyAll() {}
