// Writes the data folder does not keep. The device store's folder turns read-only (a read-only
// bind mount) or full (a filled 1 MB tmpfs) while the store works: each add is refused and says
// why, the application hears of the fault once however many writes fail, nothing unkept shows in
// the list, and once the folder takes writes again the next add is kept, the application hears
// that too, and no restart is needed.
#include "StoreFixture.h"
#include "core/api/LibraryState.h"
#include "core/stores/AlarmManager.h"
#include "core/stores/RecordPlanManager.h"
#include "core/stores/TourInfoManager.h"
#include "tests/support/DiskFull.h"
#include "tests/support/FaultyFolder.h"

#include <QFileInfo>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace pelko::test {
namespace {

class StoreFaults : public DeviceStoreFixture, public ::testing::WithParamInterface<FaultyFolder::Kind>
{
};

TEST_P(StoreFaults, AFaultIsToldOnceAndWritingResumesWithoutARestart)
{
    const FaultyFolder::Kind kind = GetParam();
    std::unique_ptr<FaultyFolder> folder;
    // A full disk: the store's file lies in the small file system, which fills up while it is open.
    if (kind == FaultyFolder::Kind::Full)
        folder = std::make_unique<FaultyFolder>(m_userDir, kind, false);
    Pelko_DeviceInfo kept = device("kept", "127.0.0.5");
    ASSERT_EQ(store()->addDevice(&kept), 1);
    if (kind == FaultyFolder::Kind::ReadOnly) {
        // A read-only folder: the user's file was written before; the store opens it again there.
        CDeviceInfoManager::destroyInstance();
        folder = std::make_unique<FaultyFolder>(m_userDir, kind, false);
    }
    ASSERT_TRUE(folder->fail());
    ASSERT_TRUE(store()->loadDevices());
    ASSERT_EQ(store()->deviceCount(), 1);
    StoreEvents::take();

    const int expected = folder->expectedResult();
    for (int n = 0; n < 3; ++n) {
        Pelko_DeviceInfo lost = device(qPrintable(QStringLiteral("lost %1").arg(n)),
                                       qPrintable(QStringLiteral("127.0.0.%1").arg(20 + n)));
        EXPECT_EQ(store()->addDevice(&lost), 0) << n;
        EXPECT_EQ(store()->store().lastWriteResult(), expected) << n;
    }
    EXPECT_EQ(store()->deviceCount(), 1);
    std::vector<StoreEvent> events = StoreEvents::takeTexts();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, PELKO_EVENT_TEXT_STORE_NOT_SAVED);
    EXPECT_EQ(events[0].p1, expected);
    EXPECT_EQ(events[0].text, "devices");

    folder->restore();
    Pelko_DeviceInfo back = device("back", "127.0.0.9");
    EXPECT_EQ(store()->addDevice(&back), 1);
    EXPECT_EQ(store()->store().lastWriteResult(), PELKO_CLIENT_ERROR_UNKNOWN);
    events = StoreEvents::takeTexts();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, PELKO_EVENT_TEXT_STORE_SAVES_AGAIN);
    EXPECT_EQ(events[0].text, "devices");
    // What is kept is in the file: read back, the list holds both devices.
    ASSERT_TRUE(store()->loadDevices());
    EXPECT_EQ(store()->deviceCount(), 2);
    EXPECT_TRUE(store()->getDeviceByName("back"));
}

INSTANTIATE_TEST_SUITE_P(Folders, StoreFaults,
                         ::testing::Values(FaultyFolder::Kind::ReadOnly, FaultyFolder::Kind::Full),
                         [](const ::testing::TestParamInfo<FaultyFolder::Kind>& info) {
                             return std::string(info.param == FaultyFolder::Kind::Full ? "Full" : "ReadOnly");
                         });

// A batch of writes that the disk takes statement by statement but not at its commit: a device list
// imported in one transaction into a store whose disk has room for the rollback journal, not for
// the new rows. The import adds nothing and says why, the application hears of the fault once,
// nothing unkept shows in the list, and once the disk has room the same import is kept. The disk:
// - Full: a small tmpfs that fills up but for room for the journal (SQLite says the disk is full);
// - SizeLimit: no file of the process may grow past the store's file (DiskFull.h): SQLite sees a
//   failed write and the folder does not say why, which is told as such.
enum class CommitDisk
{
    Full,
    SizeLimit,
};

class CommitFaults : public DeviceStoreFixture, public ::testing::WithParamInterface<CommitDisk>
{
protected:
    static constexpr int kDevices = 300;
    static constexpr qint64 kPage = 4096;

    // A backup of kDevices devices with every text field near its size, so that the rows need many
    // more pages than the file has: the commit has to grow it.
    void writeBackup(const QString& directory) const
    {
        QFile file(directory + "/devices.backup");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (int id = 1; id <= kDevices; ++id) {
            const auto text = [id](const char* what, int size) {
                return QByteArray(what) + QByteArray::number(id).rightJustified(4, '0') +
                       QByteArray(size - 5 - int(std::strlen(what)), 'x');
            };
            file.write(
                "insert into Devices(ID,GroupID,Name,Address,Port,CloudID,MAC,UserName,Password,"
                "AnalogChan,DigitalChan,AlarmChan,DeviceType,LoginType,Vendor,AlarmInputChan) values(" +
                QByteArray::number(id) + ",0,'" + text("name", 60) + "','" + text("host", 60) + "',34567,'" +
                text("cloud", 60) + "','" + text("mac", 30) + "','" + text("user", 60) + "','" +
                text("pw", 60) + "',,,,2,0,0,);\n");
        }
    }

    // The rows of the file, read straight from it.
    int storedRows()
    {
        QSqlQuery query;
        if (!store()->store().exec("SELECT COUNT(*) FROM Devices", {}, &query) || !query.next())
            return -1;
        return query.value(0).toInt();
    }

    static std::vector<StoreEvent> deviceStoreTexts()
    {
        std::vector<StoreEvent> out;
        for (const StoreEvent& e : StoreEvents::takeTexts()) {
            if (e.text == "devices")
                out.push_back(e);
        }
        return out;
    }
};

TEST_P(CommitFaults, AnImportTheDiskDoesNotTakeAtItsCommitAddsNothingAndSaysWhy)
{
    const bool full = GetParam() == CommitDisk::Full;
    const QString backup = m_userDir + "-backup";
    ASSERT_TRUE(QDir().mkpath(backup));
    writeBackup(backup);
    // The store's file, with its tables, on a disk of its own.
    FaultyFolder folder(m_userDir, FaultyFolder::Kind::Full, false);
    if (full && !folder.mounted())
        GTEST_SKIP() << "mounting a tmpfs is not granted here";
    ASSERT_TRUE(store()->loadDevices());
    const qint64 filePages = (QFileInfo(dbPath()).size() + kPage - 1) / kPage;
    ASSERT_GT(filePages, 0);
    std::unique_ptr<DiskFullAt> limit;
    if (full) {
        // Room for a journal of every page of the file and its header, not for the rows.
        ASSERT_TRUE(folder.fail());
        const QString filler = m_userDir + "/" + FaultyFolder::kFillerName;
        const qint64 filled = QFileInfo(filler).size() / kPage;
        ASSERT_GT(filled, filePages + 2);
        ASSERT_EQ(::truncate(QFile::encodeName(filler).constData(), (filled - filePages - 2) * kPage), 0);
    } else {
        // The journal of the few pages the rows change fits in the size of the file.
        limit = std::make_unique<DiskFullAt>(filePages * kPage);
        ASSERT_TRUE(limit->isSet());
    }
    StoreEvents::take();
    // What the import and the store answer, and the event carries: why, when the folder says it.
    const int why = full ? PELKO_CLIENT_ERROR_STORE_FULL : PELKO_CLIENT_ERROR_UNKNOWN;
    const int answer = full ? PELKO_CLIENT_ERROR_STORE_FULL : -1;

    // Twice in the same fault: each import says why; the application hears of it once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(Pelko_Client_ImportDevicesDB(backup), answer) << attempt;
        EXPECT_EQ(store()->store().lastWriteResult(), why) << attempt;
        EXPECT_NE(store()->store().lastWriteFault(), storeguard::Fault::None) << attempt;
        EXPECT_EQ(storedRows(), 0) << attempt;
        const std::vector<StoreEvent> events = deviceStoreTexts();
        ASSERT_EQ(events.size(), attempt == 0 ? 1u : 0u) << attempt;
        if (attempt == 0) {
            EXPECT_EQ(events[0].code, PELKO_EVENT_TEXT_STORE_NOT_SAVED);
            EXPECT_EQ(events[0].p1, why);
        }
    }
    ASSERT_TRUE(store()->loadDevices());
    EXPECT_EQ(store()->deviceCount(), 0);

    // The disk has room again: the same import is kept whole, and the application hears so.
    folder.restore();
    limit.reset();
    EXPECT_EQ(Pelko_Client_ImportDevicesDB(backup), 0);
    const std::vector<StoreEvent> events = deviceStoreTexts();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, PELKO_EVENT_TEXT_STORE_SAVES_AGAIN);
    ASSERT_TRUE(store()->loadDevices());
    EXPECT_EQ(store()->deviceCount(), kDevices);
}

INSTANTIATE_TEST_SUITE_P(Disks, CommitFaults, ::testing::Values(CommitDisk::Full, CommitDisk::SizeLimit),
                         [](const ::testing::TestParamInfo<CommitDisk>& info) {
                             return std::string(info.param == CommitDisk::Full ? "Full" : "SizeLimit");
                         });

// The exports over the alarm settings, tour and record plan stores answer a change that the user's
// read-only folder did not keep with why, not with success or a bare 0; nothing shows as kept.
class ChangesNotKept : public DeviceStoreFixture
{
protected:
    void SetUp() override
    {
        DeviceStoreFixture::SetUp();
        pelko::setLibraryStarted(true);
        destroyStores();
    }
    void TearDown() override
    {
        destroyStores();
        pelko::setLibraryStarted(false);
        DeviceStoreFixture::TearDown();
    }
    static void destroyStores()
    {
        CAlarmManager::destroyInstance();
        CAlarmSettingsCache::destroyInstance();
        CTourInfoManager::destroyInstance();
        CRecordPlanManager::destroyInstance();
    }
};

TEST_F(ChangesNotKept, EachExportAnswersWhy)
{
    FaultyFolder folder(m_userDir, FaultyFolder::Kind::ReadOnly);
    ASSERT_TRUE(folder.failing());
    const int why = folder.expectedResult();

    Pelko_AlarmSettings alarm;
    std::memset(&alarm, 0, sizeof alarm);
    alarm.Types[0].Enable = 1;
    EXPECT_EQ(Pelko_Client_SetAlarmSettings(0, &alarm), why) << "alarm settings";

    Pelko_ProjectInfo tour;
    std::memset(&tour, 0, sizeof tour);
    std::strcpy(tour.Name, "night");
    tour.StayTime = 30;
    tour.WindowMode = 4;
    EXPECT_EQ(Pelko_Client_AppendTourProject(&tour), why) << "tour";
    EXPECT_EQ(Pelko_Client_GetTourProjectsCount(), 0);

    RecordPlanTimeInfo plan;
    std::memset(&plan, 0, sizeof plan);
    plan.DeviceID = 3;
    EXPECT_EQ(Pelko_Client_AddRecordPlanTime(&plan), why) << "record plan time";
    EXPECT_EQ(Pelko_Client_GetRecordPlanTimeByIDandChannel(&plan, 3, 0), 0);
}

} // namespace
} // namespace pelko::test
