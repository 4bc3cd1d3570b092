// The storage page in the configuration window, bound to the recorder "Lobby" of storage_main.cpp
// (disk 0: 4096 MB read/write and 2048 MB snapshot, disk 1: 1023 MB read-only): the table as the
// device reports it, the seven operations and what the device makes of them, and the results.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/system/CDiskConfig.h"
#include "gui/remoteconfig/system/CDiskPartitionWidget.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/configrecords/Storage.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/support/ConfigPageHarness.h"
#include "tests/support/PageTest.h"

#include <QLineEdit>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <cstring>

using namespace configrecords;

namespace {

// Upper bound for one asynchronous wait. The two waits that need the restarted device to list its
// new partitions allow three times as long.
constexpr int kWait = 10000;

// The number the client side gives the recorder, as the page's slots and the harness take it. The
// simulator counts its devices separately, so a devsim call needs lobbyInWorld() instead.
long lobby()
{
    return pagetest::device("Lobby");
}

// The simulator's own index of the same recorder, which is what stats(), configRecord(),
// failNextCall() and device() expect. Passing lobby() there would address another number space.
int lobbyInWorld()
{
    return devsim::World::instance().findDevice("127.0.0.11");
}

// The control block of the last disk control request the device received.
QList<int> sentControl()
{
    const std::vector<uint8_t> sent =
        devsim::World::instance().configRecord(lobbyInWorld(), SENDRA_CMD_DISK_CONTROL, -1);
    // A record of another size cannot be read at the offset of control. The empty list then makes
    // the caller's comparison fail with a readable difference instead of copying past the bytes.
    if (sent.size() != sizeof(STORAGEDEVICEINFO_CONFIG))
        return {};
    int32_t values[8];
    // The copy goes through offsetof because the record arrives as plain bytes, with no promise
    // that they are aligned for the struct.
    std::memcpy(values, sent.data() + offsetof(STORAGEDEVICEINFO_CONFIG, control), sizeof values);
    return QList<int>(values, values + 8);
}

// Collects the cells as the text on display, so a cell without data comes back as an empty string
// and a whole row can be compared in one step.
QStringList row(CDiskConfig* page, int r)
{
    QStringList cells;
    for (int c = 0; c < page->model()->columnCount(); ++c)
        cells << page->model()->index(r, c).data().toString();
    return cells;
}

// The row whose first cell reads text, -1 when none does.
int rowOf(CDiskConfig* page, const QString& text)
{
    for (int r = 0; r < page->model()->rowCount(); ++r)
        if (page->model()->index(r, 0).data().toString() == text)
            return r;
    // With -1 the model returns an invalid index, so a mistyped row name in select() hands the
    // page an index that belongs to no row.
    return -1;
}

// Picks a row by calling the page's click slot directly, without a mouse event. The index lies in
// column 1 although the text is searched in column 0, so the page has to find the disk from the
// row and not from the cell clicked.
void select(CDiskConfig* page, const QString& text)
{
    page->onClickedTableViewDisk(page->model()->index(rowOf(page, text), 1));
}

// Polls because most toasts depend on an answer from the device. The text may stand anywhere in
// the recorded list, so an earlier toast with the same words satisfies the wait as well.
bool toastShown(const QString& text)
{
    return pagetest::waitUntil([&] { return pagetest::toasts().contains(text); }, kWait);
}

// The questions are compared character by character, so the odd spacing and capitals belong to the
// expectation. Both texts are used by more than one test.
const QString kRw = "This Operation will Set the Storage Equipment As Work Disk ,can be read or written";
const QString kFormat =
    "This Operation Will Clear All Video Record In the Storage Equipment, Click OK to Continue, "
    "Click Cancel to Suspend";

// What the page tests share: the window bound to Lobby, the storage page in front and loaded.
class StorageFixture : public QObject
{
    Q_OBJECT

protected:
    // Owned by the fixture: created in setUp(), deleted in tearDown(), and shared by all test
    // functions of a class in between.
    confighost::ConfigPageHarness* m_host = nullptr;

    // Brings the storage page (function 26) to the front and waits for its read. It returns
    // nullptr when the page has another type, does not settle in time or holds no record, so
    // callers check the pointer before using it.
    CDiskConfig* showPage()
    {
        auto* page = qobject_cast<CDiskConfig*>(m_host->showFunction(26));
        // recordLoaded() comes last because it says something only after the page has settled;
        // asked earlier, it could still be false for a read under way.
        if (!page || !m_host->waitSettled(page, kWait) || !page->recordLoaded())
            return nullptr;
        return page;
    }
    // Called from initTestCase(), where a failed QVERIFY makes Qt Test skip the test functions of
    // the class, so none of them runs against an unbound window.
    void setUp()
    {
        m_host = new confighost::ConfigPageHarness;
        QVERIFY(m_host->bind(lobby(), -1));
    }
    // Takes down the harness first, then the window, then the widget manager's instance. m_host
    // keeps its old value, so showPage() may be used again only after another setUp().
    void tearDown()
    {
        delete m_host;
        confighost::ConfigPageHarness::dropWindow();
        CFuncWidgetManager::releaseInstance();
    }
};

} // namespace

// The window and the simulated device are set up once for the class, and Qt Test runs the slots in
// the order of declaration. The order matters: the first test expects partition 1-2 to be
// "Snapshot", and the second one turns it into a read/write partition for good.
class TestStoragePage : public StorageFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUp(); }
    // Runs before each test function, whereas the window is bound only once; toasts and hooks are
    // what must not leak from one function into the next.
    void init() { pagetest::reset(); }
    void cleanupTestCase() { tearDown(); }

    void theTableListsTheDevicesDisks()
    {
        CDiskConfig* page = showPage();
        QVERIFY(page);
        // One summary row plus one row per partition: two on disk 0 and one on disk 1.
        QCOMPARE(page->model()->rowCount(), 4);
        const QString zero = "0000-00-00 00:00:00";
        // The sum is 4096 + 2048 + 1023 = 7167 MB. Divided by 1024 that is 6.999, which two
        // decimals round to 7.00GB.
        QCOMPARE(row(page, 0), (QStringList{"All", "--", "", "7.00GB", "7.00GB", "", ""}));
        QCOMPARE(row(page, 1), (QStringList{"1-1", "Read/Wirte", "Normal", "4.00GB", "4.00GB", zero, zero}));
        QCOMPARE(row(page, 2), (QStringList{"1-2", "Snapshot", "Normal", "2.00GB", "2.00GB", zero, zero}));
        QCOMPARE(row(page, 3), (QStringList{"2-1", "Read Only", "Normal", "1023MB", "1023MB", zero, zero}));
        // Labels count disks from 1 and the role counts from 0, so "2-1" carries 1. The summary
        // row carries -1, which stands for no disk.
        QCOMPARE(page->model()->index(3, 0).data(CDiskConfig::kDiskIndexRole).toInt(), 1);
        QCOMPARE(page->model()->index(0, 0).data(CDiskConfig::kDiskIndexRole).toInt(), -1);
        QVERIFY(!(page->model()->flags(page->model()->index(1, 1)) & Qt::ItemIsEditable));
        // isHidden() tells whether the button itself was hidden, whatever the state of its
        // parents. The page hides this button when the record says that snapshots are not
        // supported.
        QVERIFY(!page->operationButton(CDiskConfig::Snapshot)->isHidden());
        QVERIFY(page->operationButton(CDiskConfig::Format)->isEnabled());
    }

    void anOperationIsAskedSentAndReadBack()
    {
        CDiskConfig* page = showPage();
        QVERIFY(page);
        // The counter runs on over the tests, so the later check compares with this starting value
        // and not with zero.
        const int writes = devsim::World::instance().stats(lobbyInWorld()).configWrites;
        // The summary row selects nothing: no question is asked.
        select(page, "1-1");
        // A real partition was picked just before, so the -1 below shows that the summary row
        // clears an existing selection and does not merely fail to make one.
        select(page, "All");
        QCOMPARE(page->selectedDiskIndex(), -1);
        bool asked = false;
        // Should a box appear after all, rejecting it lets click() return, and the flag reports
        // it; without a hook an unexpected box would have nobody to answer it.
        pagetest::onNextBox([&asked](CMessageBox* box) {
            asked = true;
            box->reject();
        });
        page->operationButton(CDiskConfig::ReadWrite)->click();
        QCOMPARE(pagetest::toasts().last(), QString("Please select a storage!"));
        QVERIFY(!asked);
        // No box came, so the hook is still waiting. It has to go, or it would take the next
        // question and reject it in place of the answer prepared below.
        CMessageBox::setAnswerHook(nullptr);

        // No sends nothing. The row is picked with the mouse, as the operator does.
        QTableView* view = page->tableView();
        // visualRect() gives viewport coordinates, and the viewport is the widget that receives
        // the mouse of an item view, so the click goes there and not to the view. Column 2 shows
        // that a click beside the label selects too.
        const QRect cell = view->visualRect(page->model()->index(rowOf(page, "1-2"), 2));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // Both indexes count from 0, so the row labelled "1-2" is disk 0, partition 1.
        QCOMPARE(page->selectedDiskIndex(), 0);
        QCOMPARE(page->selectedPartIndex(), 1);
        QString seen;
        pagetest::answerNextBox("No", &seen);
        page->operationButton(CDiskConfig::ReadWrite)->click();
        QCOMPARE(seen, kRw);
        QCOMPARE(devsim::World::instance().stats(lobbyInWorld()).configWrites, writes);

        // Yes sends the control block, and the table is read again.
        QSignalSpy refresh(page, &CDiskConfig::getConfigByRefush);
        // The answer has to be in place before the click, because the question is put and answered
        // while click() runs.
        pagetest::answerNextBox("Yes");
        page->operationButton(CDiskConfig::ReadWrite)->click();
        QVERIFY(toastShown("Save success"));
        // The only value other than 0 is the 1 in third place, which matches the partition index
        // selected for "1-2".
        QCOMPARE(sentControl(), (QList<int>{0, 0, 1, 0, 0, 0, 0, 0}));
        // One success causes exactly one new read; the failing results further down cause none.
        QCOMPARE(refresh.size(), 1);
        QVERIFY(confighost::ConfigPageHarness::waitLoaded(page, kWait));
        // The device really changed the partition: the new kind comes from the second read, not
        // from the page's own idea of what it sent.
        QVERIFY(pagetest::waitUntil([&] { return row(page, 2).value(1) == "Read/Wirte"; }, kWait));
        QCOMPARE(page->selectedDiskIndex(), -1); // the refill cleared the selection
    }

    // Covers six of the seven operations. Partition is left out because it opens a dialog, and it
    // has tests of its own.
    void eachButtonAsksItsQuestion()
    {
        CDiskConfig* page = showPage();
        QVERIFY(page);
        const struct
        {
            CDiskConfig::Operation operation;
            QString question;
        } cases[] = {
            {CDiskConfig::ReadWrite, kRw},
            {CDiskConfig::Snapshot,
             "This Operation will Set the Storage Equipment As Snapshot Disk, and Store "
             "Snapshot Only, Are You Sure to Execute?"},
            {CDiskConfig::ReadOnly,
             "This Operation will Set the Storage Equipment Read Only, All the Video Record "
             "will not be Covered, Are You Sure to Execute?"},
            {CDiskConfig::Redundant,
             "This Operation will Set the Storage Equipment As Redundant Disk, and Store "
             "Redundancy Only, Are You Sure to Execute?"},
            {CDiskConfig::Format, kFormat},
            {CDiskConfig::Recover, "Are You Sure to Execute?"},
        };
        // One selection serves all six rounds, since an answer of No sends nothing and so causes
        // no refill that would clear it.
        select(page, "1-1");
        for (const auto& c : cases) {
            QString seen;
            pagetest::answerNextBox("No", &seen);
            page->operationButton(c.operation)->click();
            QCOMPARE(seen, c.question);
        }
    }

    // Three device codes, each with the toast the page makes of it. Whatever the failure, the
    // table must not be read again.
    void resultsOtherThanSuccessAreNotReadAgain()
    {
        CDiskConfig* page = showPage();
        QVERIFY(page);
        const struct
        {
            int deviceCode;
            QString toast;
        } cases[] = {
            {-11300, "No power"},
            {-10005, "Timeout"},
            {-11301, "Save config failed!"},
        };
        QSignalSpy refresh(page, &CDiskConfig::getConfigByRefush);
        for (const auto& c : cases) {
            select(page, "1-1");
            // The code is used up by the next configuration call, so it is armed right before the
            // click. A read in between would take it, and the operation would succeed.
            devsim::World::instance().failNextCall(lobbyInWorld(), c.deviceCode, devsim::Op::Config);
            pagetest::answerNextBox("Yes");
            page->operationButton(CDiskConfig::Recover)->click();
            QVERIFY2(toastShown(c.toast), qPrintable(pagetest::toasts().all().join('|')));
        }
        // Checked after the last toast has appeared, when the results have been handled; before
        // that a count of 0 would prove nothing.
        QCOMPARE(refresh.size(), 0);
        devsim::World::instance().clearFaults();
    }

    void resultsOfOtherDevicesAndTypesAreIgnored()
    {
        CDiskConfig* page = showPage();
        QVERIFY(page);
        QSignalSpy refresh(page, &CDiskConfig::getConfigByRefush);
        // The arguments are device, channel, type and result. Type 34 belongs to the disk
        // operations and 1 means success, so these two calls would each cause a toast and a new
        // read if the device or the type were not compared.
        page->onUpdateSaveOpertionStorageInfoResult(lobby() + 1000, -1, 34, 1);
        page->onUpdateSaveOpertionStorageInfoResult(lobby(), -1, 35, 1);
        QVERIFY(pagetest::toasts().all().isEmpty());
        QCOMPARE(refresh.size(), 0);
        page->onUpdateSaveOpertionStorageInfoResult(lobby(), 3, 34, -15); // the channel plays no part
        QCOMPARE(pagetest::toasts().last(), QString("No power"));
    }

    // Records the device never sends: the page's own buffer, filled by the test.
    void theTableStaysWithinTheRecord()
    {
        CDiskConfig* page = showPage();
        QVERIFY(page);
        // Points into the page's live buffer. Values written here take effect when
        // onUpdateConfig() makes the page fill its table again.
        STORAGEDEVICEINFO_CONFIG* r = page->record();
        std::memset(r, 0, sizeof *r);
        r->snapshotSupported = 0;
        r->operationsEnabled = 1;
        r->diskCount = 1;
        r->disks[0].partitionCount = 4;
        // Kinds 2 and -3 have no name and show as "Unknow", 4 is a snapshot partition, and 5 is
        // left out altogether.
        const int kinds[] = {2, 5, -3, 4};
        for (int j = 0; j < 4; ++j) {
            r->disks[0].partitions[j].kind = kinds[j];
            r->disks[0].partitions[j].totalMB = 1000 * (j + 1);
            r->disks[0].partitions[j].status = j;
        }
        r->disks[0].partitions[0].recordStart = SDK_DiskTime{2024, 3, 1, 0, 9, 5, 7, 0};
        r->disks[0].partitions[0].recordEnd = SDK_DiskTime{2024, 2, 30, 0, 9, 5, 7, 0};
        // Device and channel are taken from the bound target, as the page drops an answer for
        // another device. The last argument can be null because the values are already in the
        // page's buffer.
        page->onUpdateConfig(34, ConfigTarget.lDeviceID, ConfigTarget.nChannel, nullptr);
        QCOMPARE(page->model()->rowCount(), 4); // kind 5 is neither shown nor summed
        QCOMPARE(row(page, 1).mid(0, 3), (QStringList{"1-1", "Unknow", "Normal"}));
        QCOMPARE(row(page, 1).value(5), QString("2024-03-01 09:05:07"));
        QCOMPARE(row(page, 1).value(6), QString("2024-02-30 09:05:07")); // no such day
        // The label follows the position in the record and not the row: with the second partition
        // left out, row 2 is "1-3", and its status 2 reads "Error".
        QCOMPARE(row(page, 2).mid(0, 3), (QStringList{"1-3", "Unknow", "Error"}));
        QCOMPARE(row(page, 3).value(1), QString("Snapshot"));
        // The 2000 MB of the partition with kind 5 are missing from the sum, in keeping with its
        // missing row.
        QCOMPARE(row(page, 0).value(3), CDiskConfig::sizeText(1000 + 3000 + 4000));
        QVERIFY(page->operationButton(CDiskConfig::Snapshot)->isHidden());
        QVERIFY(!page->operationButton(CDiskConfig::ReadWrite)->isHidden());

        // Counts past the record (and negative ones) stop at its 16 disks of 4 partitions.
        std::memset(r, 0, sizeof *r);
        // 40 disks of 9 partitions are cut to 16 of 4, which gives 64 rows and the summary. Each
        // disk holds 1 MB in its first partition, so the total of 16MB shows that no disk was
        // counted twice or left out.
        r->diskCount = 40;
        for (SDK_StorageDisk& disk : r->disks) {
            disk.partitionCount = 9;
            disk.partitions[0].totalMB = 1;
        }
        r->control.action = 77; // what follows the disks is not a partition
        page->onUpdateConfig(34, ConfigTarget.lDeviceID, ConfigTarget.nChannel, nullptr);
        QCOMPARE(page->model()->rowCount(), 1 + 16 * 4);
        QCOMPARE(row(page, 0).value(3), QString("16MB"));
        // The memset() above also cleared operationsEnabled, which disables all the operation
        // buttons while Cancel stays usable.
        for (int op = 0; op < CDiskConfig::OperationCount; ++op)
            QVERIFY(!page->operationButton(CDiskConfig::Operation(op))->isEnabled());
        QVERIFY(page->cancelButton()->isEnabled());
        r->diskCount = -1;
        page->onUpdateConfig(34, ConfigTarget.lDeviceID, ConfigTarget.nChannel, nullptr);
        QCOMPARE(row(page, 0), (QStringList{"All", "--", "", "0MB", "0MB", "", ""}));
        r->diskCount = 1;
        // A negative count is treated as no partitions, which leaves just the summary row.
        r->disks[0].partitionCount = -7;
        page->onUpdateConfig(34, ConfigTarget.lDeviceID, ConfigTarget.nChannel, nullptr);
        QCOMPARE(page->model()->rowCount(), 1);
        // Another device's record leaves the table alone.
        r->disks[0].partitionCount = 1;
        // The record now describes one partition, so accepting the call would make two rows. The
        // single row shows that the foreign device number stopped it.
        page->onUpdateConfig(34, ConfigTarget.lDeviceID + 1000, ConfigTarget.nChannel, nullptr);
        QCOMPARE(page->model()->rowCount(), 1);
    }

    void sizesAndTimesFollowTheirFormats()
    {
        // Sizes below 1024 MB stay in MB, from 1024 on they are divided by 1024 and shown with two
        // decimals, so 1536 becomes 1.50GB. Negative sizes fall below the limit and keep MB.
        QCOMPARE(CDiskConfig::sizeText(1023), QString("1023MB"));
        QCOMPARE(CDiskConfig::sizeText(1024), QString("1.00GB"));
        QCOMPARE(CDiskConfig::sizeText(1536), QString("1.50GB"));
        QCOMPARE(CDiskConfig::sizeText(-2048), QString("-2048MB"));
        QCOMPARE(CDiskConfig::timeText(SDK_DiskTime{}), QString("0000-00-00 00:00:00"));
        // The parts are printed as they are, without a check of the calendar or the clock, so an
        // hour of 25 stays visible.
        QCOMPARE(CDiskConfig::timeText(SDK_DiskTime{2024, 1, 2, 0, 25, 0, 0, 0}),
                 QString("2024-01-02 25:00:00"));
        // Two snapshot partitions: the later one is the picture size, the earlier one counts nowhere.
        SDK_StorageDisk disk{};
        disk.partitionCount = 3;
        disk.partitions[0] = SDK_DiskPartition{kDiskSnapshot, 0, 500, 0, 0, 0, {}, {}, {}};
        disk.partitions[1] = SDK_DiskPartition{kDiskReadWrite, 0, 3000, 0, 0, 0, {}, {}, {}};
        disk.partitions[2] = SDK_DiskPartition{kDiskSnapshot, 0, 1500, 0, 0, 0, {}, {}, {}};
        int record = 0, picture = 0;
        // The snapshot sizes are not added up: the result is 1500, neither 500 nor 2000.
        CDiskConfig::partitionSizes(disk, &record, &picture);
        QCOMPARE(record, 3000);
        QCOMPARE(picture, 1500);
    }

    // The refusal comes from the kind of the partition selected and arrives as a toast, before a
    // dialog or a question. No hook is installed because none should be needed.
    void aReadOnlyDiskIsNotPartitioned()
    {
        CDiskConfig* page = showPage();
        QVERIFY(page);
        select(page, "2-1");
        page->operationButton(CDiskConfig::Partition)->click();
        QCOMPARE(pagetest::toasts().last(), QString("Just read the disk can not be partitioned"));
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
    }
};

// Operations the device answers "saved, effective after a reboot": the device restarts at once.
class TestStorageReboot : public StorageFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUp(); }
    void init() { pagetest::reset(); }
    void cleanupTestCase() { tearDown(); }

    // Follows one partition from the dialog through the question, the restart and the automatic
    // new read. The signals are recorded during the whole run and examined afterwards, because the
    // order of events matters as much as the events.
    void aPartitionRestartsTheDeviceWithoutAsking()
    {
        CDiskConfig* page = showPage();
        QVERIFY(page);
        select(page, "1-1");
        QString record, picture;
        // The dialog is filled and confirmed from this hook while the click further down is still
        // running. The two texts are taken before the edit, so they show what the dialog was
        // opened with.
        pagetest::answerNextDialog<CDiskPartitionWidget>([&](CDiskPartitionWidget* dialog) {
            record = dialog->recordEdit()->text();
            picture = dialog->pictureEdit()->text();
            dialog->recordEdit()->setText("4000");
            dialog->okButton()->click();
        });
        pagetest::answerNextBox("Yes");
        const int reboots = devsim::World::instance().stats(lobbyInWorld()).reboots;
        // Each time the page asks for its disks: whether the device had restarted and was back.
        QList<bool> readsWhenBack;
        QObject reads;
        // The local object reads is the context of the connection. It is destroyed before the list
        // the lambda writes to, so the page cannot call into a function that has ended.
        connect(page, &CDiskConfig::getConfigByRefush, &reads, [&readsWhenBack, reboots] {
            devsim::World& world = devsim::World::instance();
            readsWhenBack << (world.stats(lobbyInWorld()).reboots == reboots + 1 &&
                              world.device(lobbyInWorld())->online);
        });
        // What the toast shows, and each fade that ran to its end (not one cut short by a new text).
        QStringList toastEvents;
        QObject listener;
        FancyMessageBox* toast = FancyMessageBox::instance();
        QPropertyAnimation* fade = toast->fadeAnimation();
        connect(toast, &FancyMessageBox::messageShown, &listener,
                [&toastEvents](const QString& text) { toastEvents << text; });
        connect(fade, &QAbstractAnimation::stateChanged, &listener,
                [&toastEvents, fade](QAbstractAnimation::State now) {
                    // An animation also reports Stopped when it is interrupted. Only one that
                    // reached its full duration counts as a message that was shown to its end.
                    if (now == QAbstractAnimation::Stopped && fade->currentTime() >= fade->duration())
                        toastEvents << QStringLiteral("(faded)");
                });
        QTest::mouseClick(page->operationButton(CDiskConfig::Partition), Qt::LeftButton);
        QCOMPARE(record, QString("4096"));
        QCOMPARE(picture, QString("2048"));
        QVERIFY(toastShown("Partition success,Need to reboot!"));
        // The device's report of its restart follows at once; it waits until the partition's
        // message has been up its whole time.
        QVERIFY(toastShown("Reboot device success"));
        const int partitioned = toastEvents.indexOf("Partition success,Need to reboot!");
        const int rebooted = toastEvents.indexOf("Reboot device success");
        // A position of -1 for the first text is ruled out separately, since any later index would
        // otherwise be greater than it.
        QVERIFY2(partitioned >= 0 && rebooted > partitioned, qPrintable(toastEvents.join(" | ")));
        // mid() takes just the entries strictly between the two messages, so a fade before the
        // first or after the second does not count.
        QVERIFY2(toastEvents.mid(partitioned + 1, rebooted - partitioned - 1).contains("(faded)"),
                 qPrintable(toastEvents.join(" | ")));
        // The fifth and sixth values are the new sizes. The disk has 4096 + 2048 = 6144 MB; 4000
        // were typed for recording, and the remaining 2144 went to snapshots.
        QCOMPARE(sentControl(), (QList<int>{2, 0, 0, 0, 4000, 2144, 0, 0}));
        QVERIFY(pagetest::waitUntil(
            [&] { return devsim::World::instance().stats(lobbyInWorld()).reboots == reboots + 1; }, kWait));

        // Once the device is back, and not before, the page reads its disks again by itself and
        // shows the new partitions, without being opened again.
        QVERIFY2(pagetest::waitUntil([&] { return row(page, 1).value(3) == "3.91GB"; }, 3 * kWait),
                 qPrintable(row(page, 1).join(" | ")));
        // A single entry of true means one read, made after the restart was counted and the device
        // was online again. An early attempt would add a false.
        QCOMPARE(readsWhenBack, QList<bool>{true});
        QCOMPARE(row(page, 2).mid(0, 4), (QStringList{"1-2", "Snapshot", "Normal", "2.09GB"}));
        QVERIFY(page->isEnabled());

        // Showing the page again lists them too.
        QVERIFY(pagetest::waitUntil(
            [&] {
                // While the device is offline the attempt ends here and the poll tries again
                // later, without binding to a device that cannot answer.
                if (!devsim::World::instance().device(lobbyInWorld())->online)
                    return false;
                m_host->bind(lobby(), -1, 2000);
                CDiskConfig* shown = showPage();
                return shown && row(shown, 1).value(3) == "3.91GB";
            },
            3 * kWait));
        QCOMPARE(row(page, 1).mid(0, 4), (QStringList{"1-1", "Read/Wirte", "Normal", "3.91GB"}));
        QCOMPARE(row(page, 2).mid(0, 4), (QStringList{"1-2", "Snapshot", "Normal", "2.09GB"}));
        // Binding and showing the page again must not restart the device a second time.
        QCOMPARE(devsim::World::instance().stats(lobbyInWorld()).reboots, reboots + 1);
    }
};

// Covers the restart that follows a format. The reply is forced, in contrast to the partition,
// which the simulator answers with a restart by itself.
class TestStorageFormatReboot : public StorageFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUp(); }
    void init() { pagetest::reset(); }
    void cleanupTestCase() { tearDown(); }

    void aFormatAnsweredWithARebootSaysSoAndRestarts()
    {
        CDiskConfig* page = showPage();
        QVERIFY(page);
        select(page, "1-1");
        const int reboots = devsim::World::instance().stats(lobbyInWorld()).reboots;
        // Replaces the device's reply to the format with the code the page treats as finished but
        // needing a restart.
        devsim::World::instance().failNextCall(lobbyInWorld(), -11400, devsim::Op::Config);
        QString seen;
        // One answer is prepared, for the format question. The restart that follows must not ask
        // again, as nothing is there to answer it.
        pagetest::answerNextBox("Yes", &seen);
        page->operationButton(CDiskConfig::Format)->click();
        QCOMPARE(seen, kFormat);
        QVERIFY(toastShown("Format has finished!"));
        QVERIFY(pagetest::waitUntil(
            [&] { return devsim::World::instance().stats(lobbyInWorld()).reboots == reboots + 1; }, kWait));
    }
};

// The classes carry Q_OBJECT inside a .cpp file, so their meta-object code has to be pulled in by
// the .moc include at the end.
PAGE_TEST(TestStoragePage);
PAGE_TEST(TestStorageReboot);
PAGE_TEST(TestStorageFormatReboot);
#include "test_storage_page.moc"
