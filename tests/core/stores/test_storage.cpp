// The recorded-files store: the index of local recordings, its searches and its recycling, and
// the window record plans.
#include "StoreFixture.h"
#include "core/base/CodePage.h"
#include "core/base/WriteLogThread.h"
#include "core/stores/RecordDisks.h"
#include "core/stores/StorageManager.h"
#include "tests/support/Wait.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

using pelko::test::DeviceStoreFixture;
using pelko::test::StoreEvent;
using pelko::test::StoreEvents;
using pelko::test::waitUntil;

class StorageTest : public DeviceStoreFixture
{
protected:
    void SetUp() override
    {
        DeviceStoreFixture::SetUp();
        CStorageManager::destroyInstance();
        store()->setDiskRootsProvider([this] { return m_disks; });
    }
    void TearDown() override
    {
        CStorageManager::destroyInstance();
        DeviceStoreFixture::TearDown();
    }

    static CStorageManager* store() { return CStorageManager::instance(); }

    // A recording file with some bytes, under the user's directory.
    QByteArray makeFile(const QString& relative)
    {
        const QString path = m_userDir + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        return path.toLocal8Bit();
    }

    static RecordFileInfo record(const QByteArray& path, int device, int channel, int begin, int end,
                                 int type = 4)
    {
        RecordFileInfo r;
        r.DevID = uint32_t(device);
        r.Channel = uint8_t(channel);
        r.Wnd = 3;
        r.StartTime = begin;
        r.EndTime = end;
        r.Type = uint8_t(type);
        r.FileSize = 4;
        r.Provider = 0;
        pelko::copyToField(r.FilePath, path);
        return r;
    }

    // A recording's name as the writer makes it (when it starts, to the millisecond).
    static QByteArray recordingName(int n)
    {
        return QByteArray("20261217200000") + QByteArray::number(n).rightJustified(3, '0') + ".h264";
    }
    // Where the writer puts recording n of a window on a disk below the user's directory.
    static QString recording(const QString& disk, int windowFolder, int n)
    {
        return QStringLiteral("%1/Records/%2/%3")
            .arg(disk)
            .arg(windowFolder)
            .arg(QString::fromLatin1(recordingName(n)));
    }

    // The ManualRecord rows that name path.
    int rowsOf(const QByteArray& path)
    {
        QSqlQuery q;
        EXPECT_TRUE(store()->store().exec("SELECT COUNT(*) FROM ManualRecord WHERE FilePath=?",
                                          {QString::fromLocal8Bit(path)}, &q));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // The lines of the error log as they are now.
    static QList<QByteArray> logLines()
    {
        QFile log(CWriteLogThread::instance()->fileName());
        return log.open(QIODevice::ReadOnly) ? log.readAll().split('\n') : QList<QByteArray>();
    }

    int rowCount()
    {
        QSqlQuery q;
        EXPECT_TRUE(store()->store().exec("SELECT COUNT(*) FROM ManualRecord", {}, &q));
        return q.next() ? q.value(0).toInt() : -1;
    }

    QList<QByteArray> m_disks;
};

TEST_F(StorageTest, SearchFindsOverlappingRowsOfTheChannelAndType)
{
    ASSERT_TRUE(store()->addRecordFile(record(makeFile("r/a.h264"), 7, 1, 1000, 2000, 4)));
    ASSERT_TRUE(store()->addRecordFile(record(makeFile("r/b.h264"), 7, 1, 3000, 4000, 2)));
    ASSERT_TRUE(store()->addRecordFile(record(makeFile("r/c.h264"), 7, 2, 1000, 2000, 4)));
    ASSERT_TRUE(store()->addRecordFile(record(makeFile("r/d.h264"), 8, 1, 1000, 2000, 4)));

    struct Case
    {
        int64_t begin, end;
        int type;
        int expected;
    } cases[] = {
        {0, 10000, 0, 2},   // every type
        {0, 10000, 4, 1},   // manual only
        {0, 10000, 2, 1},   // motion only
        {2000, 2000, 0, 1}, // touches the first at its last second
        {0, 1000, 0, 1},    // touches the first at its first second
        {2001, 2999, 0, 0}, // between the two
    };
    for (const Case& c : cases) {
        RecordFileList out;
        EXPECT_EQ(store()->queryRecordFiles(7, 1, c.begin, c.end, &out, c.type), c.expected)
            << c.begin << ".." << c.end << " type " << c.type;
        EXPECT_EQ(out.size(), c.expected);
    }
    RecordFileList out;
    ASSERT_EQ(store()->queryRecordFiles(7, 1, 0, 1500, &out), 1);
    EXPECT_EQ(out[0].Wnd, 3);
    EXPECT_EQ(out[0].StartTime, 1000);
    EXPECT_EQ(out[0].EndTime, 2000);
    EXPECT_EQ(out[0].Type, 4);
    EXPECT_STREQ(out[0].FilePath, (m_userDir + "/r/a.h264").toLocal8Bit().constData());
}

TEST_F(StorageTest, MissingFilesAreLeftOutExceptMotionRecordings)
{
    const QByteArray manual = makeFile("r/manual.h264");
    const QByteArray motion = makeFile("r/motion.h264");
    ASSERT_TRUE(store()->addRecordFile(record(manual, 1, 0, 100, 200, 4)));
    ASSERT_TRUE(store()->addRecordFile(record(motion, 1, 0, 300, 400, 2)));
    QFile::remove(QString::fromLocal8Bit(manual));
    QFile::remove(QString::fromLocal8Bit(motion));
    RecordFileList out;
    ASSERT_EQ(store()->queryRecordFiles(1, 0, 0, 1000, &out), 1);
    EXPECT_EQ(out[0].Type, 2);
    EXPECT_EQ(rowCount(), 2); // the rows stay until recycled
}

TEST_F(StorageTest, PathsWithQuotesAreIndexedAndFound)
{
    const QByteArray path = makeFile("r/it's \"here\"; DROP TABLE Plan.h264");
    ASSERT_TRUE(store()->addRecordFile(record(path, 1, 0, 100, 200)));
    RecordFileList out;
    ASSERT_EQ(store()->queryRecordFiles(1, 0, 0, 1000, &out), 1);
    EXPECT_EQ(QByteArray(out[0].FilePath), path);
    EXPECT_TRUE(store()->deleteRecordFileByPath(path));
    EXPECT_EQ(rowCount(), 0);
    EXPECT_TRUE(store()->addRecordPlan(defaultRecordPlanEntry(1))); // the Plan table is still there
}

TEST_F(StorageTest, RowsSurviveAReopen)
{
    ASSERT_TRUE(store()->addRecordFile(record(makeFile("r/a.h264"), 1, 0, 100, 200)));
    CStorageManager::destroyInstance();
    store()->setDiskRootsProvider([this] { return m_disks; });
    RecordFileList out;
    EXPECT_EQ(store()->queryRecordFiles(1, 0, 0, 1000, &out), 1);
}

TEST_F(StorageTest, RecordingTimesAreFoundByTheirExactStart)
{
    ASSERT_TRUE(store()->addRecordFile(record(makeFile("r/a.h264"), 1, 0, 100, 200)));
    ASSERT_TRUE(store()->addRecordFile(record(makeFile("r/b.h264"), 1, 0, 300, 300))); // empty span
    int64_t begin = 0, end = 0;
    EXPECT_TRUE(store()->findRecordFileTimes(1, 0, 100, &begin, &end));
    EXPECT_EQ(begin, 100);
    EXPECT_EQ(end, 200);
    EXPECT_FALSE(store()->findRecordFileTimes(1, 0, 101, &begin, &end));
    EXPECT_FALSE(store()->findRecordFileTimes(1, 1, 100, &begin, &end));
    EXPECT_FALSE(store()->findRecordFileTimes(1, 0, 300, &begin, &end));
}

TEST_F(StorageTest, DiskKeyIsTheLongestRootThePathLiesUnder)
{
    const QList<QByteArray> roots{"/rec", "/rec/big/", "/other"};
    EXPECT_EQ(CStorageManager::diskKeyOf("/rec/a.h264", roots), QByteArray("/rec"));
    EXPECT_EQ(CStorageManager::diskKeyOf("/rec/big/a.h264", roots), QByteArray("/rec/big"));
    EXPECT_EQ(CStorageManager::diskKeyOf("/record/a.h264", roots), QByteArray());
    EXPECT_EQ(CStorageManager::diskKeyOf("/elsewhere/a.h264", roots), QByteArray());
}

TEST_F(StorageTest, RecyclingTakesTheOldestRowsOfTheRecordDisksWithTheirFiles)
{
    const QByteArray diskA = (m_userDir + "/diskA").toLocal8Bit();
    const QByteArray diskB = (m_userDir + "/diskB").toLocal8Bit();
    m_disks = {diskA, diskB};
    QList<QByteArray> onA;
    for (int n = 0; n < 12; ++n) {
        onA.append(makeFile(recording("diskA", 1 + n % 2, n)));
        ASSERT_TRUE(store()->addRecordFile(record(onA.last(), 1, 0, 1000 + n * 10, 1009 + n * 10)));
    }
    QList<QByteArray> onB;
    for (int n = 0; n < 3; ++n) {
        onB.append(makeFile(recording("diskB", 256, n)));
        ASSERT_TRUE(store()->addRecordFile(record(onB.last(), 1, 0, 500 + n * 10, 509 + n * 10)));
    }
    EXPECT_EQ(store()->recycleOldestRecordFiles().freed, 10);
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(QFileInfo::exists(QString::fromLocal8Bit(onA[n])), n >= 10) << n;
    for (const QByteArray& path : onB)
        EXPECT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(path)));
    RecordFileList left;
    EXPECT_EQ(store()->queryRecordFiles(1, 0, 0, 100000, &left), 5);
    EXPECT_EQ(rowCount(), 5);

    // Only the configured disks are recycled; a disk that is no longer configured keeps its rows.
    m_disks = {diskA};
    EXPECT_EQ(store()->recycleOldestRecordFiles().freed, 2);
    EXPECT_EQ(rowCount(), 3);
    EXPECT_EQ(store()->recycleOldestRecordFiles().freed, 0);
}

// Without a record disk no file can be proved a recording of one: the ten oldest rows go, their
// files stay, and nothing counts as freed.
TEST_F(StorageTest, RecyclingWithoutDisksTakesTheTenOldestOfAll)
{
    QList<QByteArray> files;
    for (int n = 0; n < 12; ++n) {
        files.append(makeFile(recording("x", 1, n)));
        ASSERT_TRUE(store()->addRecordFile(record(files.last(), 1, 0, n, n + 1)));
    }
    RecordFileList oldest;
    EXPECT_EQ(store()->selectOldestRecordFiles(&oldest, {}), 10);
    EXPECT_EQ(oldest.first().StartTime, 0);
    EXPECT_EQ(oldest.last().StartTime, 9);
    const CStorageManager::RecyclePass pass = store()->recycleOldestRecordFiles();
    EXPECT_EQ(pass.dropped, 10);
    EXPECT_EQ(pass.freed, 0);
    EXPECT_EQ(rowCount(), 2);
    for (const QByteArray& file : files)
        EXPECT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(file)));
}

// A recording the file system will not let go (a read-only mount of the disk) keeps its row and
// goes on a later call.
TEST_F(StorageTest, AFileThatCannotBeRemovedKeepsItsRow)
{
    const QByteArray disk = (m_userDir + "/disk").toLocal8Bit();
    m_disks = {disk};
    const QByteArray stuck = makeFile(recording("disk", 1, 1));
    ASSERT_EQ(::mount(disk.constData(), disk.constData(), nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, disk.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    ASSERT_TRUE(store()->addRecordFile(record(stuck, 1, 0, 1, 2)));
    EXPECT_EQ(store()->recycleOldestRecordFiles().freed, 0);
    EXPECT_EQ(rowCount(), 1);
    ::umount2(disk.constData(), MNT_DETACH);
    EXPECT_EQ(store()->recycleOldestRecordFiles().freed, 1);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromLocal8Bit(stuck)));
}

// Recycling walks down from the record disk: a file system mounted at the disk's Records folder
// itself (a binding of the user's own folder, or a tmpfs) is not recycled through.
TEST_F(StorageTest, RecyclingRemovesNothingThroughAMountAtTheRecordsFolder)
{
    const QByteArray disk = (m_userDir + "/disk").toLocal8Bit();
    const QByteArray records = disk + "/Records";
    m_disks = {disk};
    for (const bool tmpfs : {false, true}) {
        SCOPED_TRACE(tmpfs ? "a tmpfs at Records" : "a binding of the user's folder at Records");
        ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(records)));
        // The user's own file, named as a recording would be, behind the mount.
        const QByteArray own = makeFile("own/1/" + QString::fromLatin1(recordingName(1)));
        const int mounted = tmpfs ? ::mount("tmpfs", records.constData(), "tmpfs", 0, "size=1m")
                                  : ::mount((m_userDir + "/own").toLocal8Bit().constData(),
                                            records.constData(), nullptr, MS_BIND, nullptr);
        ASSERT_EQ(mounted, 0) << std::strerror(errno);
        const QByteArray behind = makeFile(recording("disk", 1, 1));
        ASSERT_TRUE(store()->addRecordFile(record(behind, 1, 0, 1, 2)));
        store()->recycleOldestRecordFiles();
        EXPECT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(behind)));
        ::umount2(records.constData(), MNT_DETACH);
        EXPECT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(own)));
        ASSERT_TRUE(store()->store().exec("DELETE FROM ManualRecord", {}, nullptr));
        QDir(m_userDir + "/own").removeRecursively();
    }
}

// A row names a file, and may come from anywhere: the add call, or a storage.db restored from a
// backup. Only a file proved to be one of the program's recordings goes with its row: a regular file
// of this user with one name, named as the writer names recordings, in a window folder of the disk's
// Records folder, reached through no link. A file at a recording's place that is not proved stays
// with its row (it is still listed); a row whose path is no recording's place goes, its file stays.
// The error log says why each was kept.
TEST_F(StorageTest, RecyclingRemovesOnlyFilesProvedToBeRecordings)
{
    const QByteArray disk = (m_userDir + "/disk").toLocal8Bit();
    m_disks = {disk};
    ASSERT_TRUE(QDir().mkpath(m_userDir + "/disk/Records/1"));
    const auto userFile = [this](const QString& name) { return makeFile(name); };
    const auto linkTo = [](const QByteArray& target, const QByteArray& link) {
        return ::symlink(target.constData(), link.constData()) == 0;
    };
    const QByteArray good = makeFile(recording("disk", 1, 1));
    struct Case
    {
        const char* what;
        QByteArray rowPath; // the path the row names
        QByteArray kept;    // the user's file that must stay ("" for the good recording)
        bool viaStorageDb;  // the row written straight into storage.db, as a restored one holds it
        bool rowKept = false;
        const char* logged = nullptr; // why the error log says it was kept
    };
    std::vector<Case> cases;
    cases.push_back({"a good recording", good, QByteArray(), false});
    {
        const QByteArray thesis = userFile("thesis.odt");
        cases.push_back({"a .. escape from the disk", disk + "/../thesis.odt", thesis, false});
        cases.push_back({"a .. escape in a restored storage.db", disk + "/../thesis.odt", thesis, true});
    }
    {
        const QByteArray notes = userFile("notes.odt");
        const QByteArray row = disk + "/Records/1/" + recordingName(2);
        ASSERT_TRUE(linkTo(notes, row));
        cases.push_back({"a link at a recording's name", row, notes, false, true, "a symbolic link"});
    }
    {
        const QByteArray hard = userFile("hard.odt");
        const QByteArray row = disk + "/Records/1/" + recordingName(3);
        ASSERT_EQ(::link(hard.constData(), row.constData()), 0);
        cases.push_back({"a hard link at a recording's name", row, hard, false, true, "more than one name"});
    }
    cases.push_back({"a foreign name", makeFile("disk/Records/1/thesis.odt"), QByteArray(), false});
    cases.back().kept = cases.back().rowPath;
    {
        const QByteArray inside = makeFile("docs/" + QString::fromLatin1(recordingName(4)));
        ASSERT_TRUE(linkTo((m_userDir + "/docs").toLocal8Bit(), disk + "/Records/2"));
        cases.push_back({"a window folder that is a link", disk + "/Records/2/" + recordingName(4), inside,
                         false, true, "a symbolic link"});
    }
    {
        const QByteArray theirs = makeFile(recording("disk", 1, 5));
        ASSERT_EQ(::chown(theirs.constData(), ::geteuid() + 1, ::getegid()), 0);
        cases.push_back({"a file of another user", theirs, theirs, false, true, "another user"});
    }
    for (const Case& c : cases) {
        if (c.viaStorageDb) {
            ASSERT_TRUE(store()->store().exec(
                "INSERT INTO ManualRecord (Wnd,DevID,Channel,Date,StartTime,EndTime,Type,FileSize,FileDriver,"
                "FilePath,Provider) VALUES(0,1,0,20261217,1,2,4,4,?,?,0)",
                {QString::fromLocal8Bit(disk), QString::fromLocal8Bit(c.rowPath)}));
        } else {
            ASSERT_TRUE(store()->addRecordFile(record(c.rowPath, 1, 0, 1, 2))) << c.what;
        }
    }
    const CStorageManager::RecyclePass pass = store()->recycleOldestRecordFiles();
    EXPECT_EQ(pass.freed, 1);
    EXPECT_EQ(pass.kept,
              int(std::count_if(cases.begin(), cases.end(), [](const Case& c) { return c.rowKept; })));
    const auto loggedLine = [&](const QByteArray& path) {
        for (const QByteArray& line : logLines()) {
            if (line.contains("Recycling kept a file") && line.contains(path + " ("))
                return line;
        }
        return QByteArray();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rowsOf(c.rowPath), c.rowKept ? 1 : 0);
        if (c.logged) {
            EXPECT_TRUE(waitUntil([&] { return loggedLine(c.rowPath).contains(c.logged); }))
                << loggedLine(c.rowPath).constData();
        }
        if (c.kept.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(QString::fromLocal8Bit(c.rowPath)));
            continue;
        }
        QFile file(QString::fromLocal8Bit(c.kept));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray(4096, 'x'));
        // A link the row names stays as it is too.
        EXPECT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(c.rowPath)) ||
                    QFileInfo(QString::fromLocal8Bit(c.rowPath)).isSymLink());
    }
}

// Recordings in their place on a record disk that the recycling cannot prove to be the program's
// own keep their rows however many passes come: they are still listed, nothing counts as freed,
// and the user is told once, with the reason. The passes go past them to the recordings that can
// go, oldest first, ten a pass.
TEST_F(StorageTest, RecyclingKeepsTheRowsOfWhatItCannotProve)
{
    const auto linkCopy = [](const QByteArray& disk) {
        // A copy of the Records folder made with links, as "cp -al" makes it.
        return QProcess::execute(QStringLiteral("cp"),
                                 {QStringLiteral("-al"), QString::fromLocal8Bit(disk + "/Records"),
                                  QString::fromLocal8Bit(disk + "/Records-copy")}) == 0;
    };
    const auto giveAway = [](const QByteArray& disk) {
        QDirIterator files(QString::fromLocal8Bit(disk + "/Records"), QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            if (::chown(QFile::encodeName(files.next()).constData(), ::geteuid() + 1, ::getegid()) != 0)
                return false;
        }
        return true;
    };
    struct Case
    {
        const char* what;
        int refused; // the oldest recordings, refused
        int good;    // newer ones that can go
        std::function<bool(const QByteArray& disk)> refuse;
        int why;
    };
    const Case cases[] = {
        {"every recording also in a copy made with links", 12, 0, linkCopy, PELKO_RECYCLE_KEPT_SEVERAL_NAMES},
        {"every recording another user's", 12, 0, giveAway, PELKO_RECYCLE_KEPT_OTHER_USER},
        {"the older ones in a copy made with links", 12, 13, linkCopy, PELKO_RECYCLE_KEPT_SEVERAL_NAMES},
        {"the older ones another user's", 3, 4, giveAway, PELKO_RECYCLE_KEPT_OTHER_USER},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString diskName = QStringLiteral("disk%1").arg(++n);
        const QByteArray disk = (m_userDir + "/" + diskName).toLocal8Bit();
        m_disks = {disk};
        QList<QByteArray> refused;
        QList<QByteArray> good;
        int start = 0;
        const auto add = [&](QList<QByteArray>* into, int count) {
            for (int k = 0; k < count; ++k, start += 10) {
                into->append(makeFile(recording(diskName, 1 + k % 3, start / 10)));
                ASSERT_TRUE(store()->addRecordFile(record(into->last(), n, 0, start, start + 9)));
            }
        };
        add(&refused, c.refused);
        ASSERT_TRUE(c.refuse(disk));
        add(&good, c.good);
        StoreEvents::take();

        int freed = 0;
        for (int pass = 0; pass < 4; ++pass) {
            const CStorageManager::RecyclePass done = store()->recycleOldestRecordFiles();
            EXPECT_EQ(done.freed, std::clamp(c.good - pass * CStorageManager::kRecycleBatch, 0,
                                             CStorageManager::kRecycleBatch))
                << "pass " << pass;
            EXPECT_EQ(done.kept, pass == 0 ? c.refused : 0) << "pass " << pass;
            EXPECT_EQ(done.dropped, 0);
            freed += done.freed;
        }
        EXPECT_EQ(freed, c.good);
        for (const QByteArray& file : good)
            EXPECT_FALSE(QFileInfo::exists(QString::fromLocal8Bit(file)));
        RecordFileList listed;
        EXPECT_EQ(store()->queryRecordFiles(n, 0, 0, 100000, &listed), c.refused);
        for (const QByteArray& file : refused) {
            EXPECT_EQ(rowsOf(file), 1);
            EXPECT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(file)));
        }
        std::vector<StoreEvent> told;
        for (const StoreEvent& e : StoreEvents::take()) {
            if (e.kind == PELKO_EVENT_KIND_WINDOW && e.code == PELKO_EVENT_RECORD_NOT_RECYCLED)
                told.push_back(e);
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].p1, c.why);
        EXPECT_EQ(told[0].text, disk.toStdString());
        EXPECT_TRUE(waitUntil([&] {
            const QList<QByteArray> lines = logLines();
            return std::count_if(lines.begin(), lines.end(), [&](const QByteArray& line) {
                       return line.contains("The record disk " + disk + " cannot be recycled");
                   }) == 1;
        }));
    }
}

// A recording entered in the index when it was found unfinished at start, and again by its own
// stop, has one row.
TEST_F(StorageTest, ARecordingEnteredAtStartAndAtItsStopHasOneRow)
{
    const QByteArray file = makeFile(recording("disk", 1, 1));
    ASSERT_TRUE(store()->addRecordFile(record(file, 1, 0, 100, 150))); // the note at start
    EXPECT_TRUE(store()->addRecordFile(record(file, 1, 0, 100, 160))); // the stop's own row
    EXPECT_EQ(rowsOf(file), 1);
    RecordFileList listed;
    EXPECT_EQ(store()->queryRecordFiles(1, 0, 0, 1000, &listed), 1);
    // Another file still gets its own row.
    EXPECT_TRUE(store()->addRecordFile(record(makeFile(recording("disk", 1, 2)), 1, 0, 200, 260)));
    EXPECT_EQ(rowCount(), 2);
}

TEST_F(StorageTest, PlansPersistAndLoadWithTheirDaysWordReset)
{
    RecordPlanEntry plan = defaultRecordPlanEntry(5);
    plan.Enable = 1;
    plan.DaysOfWeek = 9;
    plan.Begin = 3600;
    plan.End = 7200;
    plan.bMon = 1;
    plan.bSun = 1;
    ASSERT_TRUE(store()->addRecordPlan(plan));
    plan.End = 9000;
    ASSERT_TRUE(store()->updateRecordPlan(plan));
    // An update of a window without a row adds nothing.
    ASSERT_TRUE(store()->updateRecordPlan(defaultRecordPlanEntry(6)));

    CStorageManager::destroyInstance();
    std::vector<RecordPlanEntry> loaded;
    ASSERT_TRUE(store()->loadRecordPlans([&](const RecordPlanEntry& e) { loaded.push_back(e); }));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].Wnd, 5);
    EXPECT_EQ(loaded[0].Enable, 1);
    EXPECT_EQ(loaded[0].DaysOfWeek, 1);
    EXPECT_EQ(loaded[0].Begin, 3600);
    EXPECT_EQ(loaded[0].End, 9000);
    EXPECT_EQ(loaded[0].bMon, 1);
    EXPECT_EQ(loaded[0].bTue, 0);
    EXPECT_EQ(loaded[0].bSun, 1);

    RecordPlanEntry one = defaultRecordPlanEntry(5);
    EXPECT_TRUE(store()->loadRecordPlan(5, &one));
    EXPECT_EQ(one.End, 9000);
    RecordPlanEntry none = defaultRecordPlanEntry(42);
    none.Begin = 77;
    EXPECT_TRUE(store()->loadRecordPlan(42, &none));
    EXPECT_EQ(none.Begin, 77);
}

TEST_F(StorageTest, APathTooLongForTheRecordIsRefused)
{
    // The table could hold it, but a record could not name the file again.
    RecordFileInfo r = record("/x", 1, 0, 1, 2);
    std::memset(r.FilePath, 'a', sizeof r.FilePath);
    EXPECT_FALSE(store()->addRecordFile(r));
    EXPECT_EQ(rowCount(), 0);
}

} // namespace

namespace {

TEST(RecordDiskSpace, SizesComeFromTheProbeInWholeUnits)
{
    pelko::setDiskProbe([](const QByteArray& root, pelko::DiskUsage* out) {
        if (root != "/rec/a")
            return false;
        out->totalBytes = (uint64_t(3) << 30) + 123;   // 3 GB and a bit
        out->freeBytes = (uint64_t(1500) << 20) + 999; // 1500 MB and a bit
        return true;
    });
    struct Case
    {
        const char* root;
        int mode;
        bool ok;
        int64_t value;
    } cases[] = {
        {"/rec/a", 0, true, 3},
        {"/rec/a", 1, true, 1500},
        {"/rec/a", 7, true, 0},
        {"/rec/b", 1, false, 0},
    };
    for (const Case& c : cases) {
        int64_t value = -1;
        EXPECT_EQ(pelko::getDiskSpace(&value, c.root, c.mode), c.ok) << c.root << " mode " << c.mode;
        EXPECT_EQ(value, c.value) << c.root << " mode " << c.mode;
    }
    EXPECT_EQ(pelko::getSpareSpace("/rec/a", 500), 1000);
    EXPECT_EQ(pelko::getSpareSpace("/rec/b", 500), -500); // cannot be asked: no free space
    pelko::setDiskProbe({});

    // The file system itself answers for a directory that exists, and not for one that does not.
    pelko::DiskUsage usage;
    EXPECT_TRUE(pelko::diskUsage(pelko::appDirectory().toLocal8Bit(), &usage));
    EXPECT_GT(usage.totalBytes, 0u);
    EXPECT_LE(usage.freeBytes, usage.totalBytes);
    EXPECT_FALSE(pelko::diskUsage("/nonexistent/pelko-record-disk", &usage));
}

} // namespace
