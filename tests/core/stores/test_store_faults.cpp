// Writes the data folder does not keep. The device store's folder turns read-only (a read-only
// bind mount) or full (a filled 1 MB tmpfs) while the store works: each add is refused and says
// why, the application hears of the fault once however many writes fail, nothing unkept shows in
// the list, and once the folder takes writes again the next add is kept, the application hears
// that too, and no restart is needed.
#include "StoreFixture.h"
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
// nothing unkept shows in the list, and once the disk has room the same import is kept.
class CommitFaults : public DeviceStoreFixture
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

TEST_F(CommitFaults, AnImportTheDiskDoesNotTakeAtItsCommitAddsNothingAndSaysWhy)
{
    const QString backup = m_userDir + "-backup";
    ASSERT_TRUE(QDir().mkpath(backup));
    writeBackup(backup);
    // The store's file, with its tables, on a disk of its own (a small tmpfs) that then fills up
    // but for room for the journal: as many pages as the file has, and one more for its header.
    FaultyFolder folder(m_userDir, FaultyFolder::Kind::Full, false);
    ASSERT_TRUE(store()->loadDevices());
    const qint64 filePages = (QFileInfo(dbPath()).size() + kPage - 1) / kPage;
    ASSERT_GT(filePages, 0);
    std::unique_ptr<DiskFullAt> limit;
    if (folder.mounted()) {
        ASSERT_TRUE(folder.fail());
        const QString filler = m_userDir + "/" + FaultyFolder::kFillerName;
        const qint64 filled = QFileInfo(filler).size() / kPage;
        ASSERT_GT(filled, filePages + 2);
        ASSERT_EQ(::truncate(QFile::encodeName(filler).constData(), (filled - filePages - 2) * kPage), 0);
    } else {
        // Without the right to mount: no file of the process grows past the store's file.
        limit = std::make_unique<DiskFullAt>(filePages * kPage);
        ASSERT_TRUE(limit->isSet());
    }
    StoreEvents::take();

    // Twice in the same fault: each import says why; the application hears of it once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(Pelko_Client_ImportDevicesDB(backup), PELKO_CLIENT_ERROR_STORE_FULL) << attempt;
        EXPECT_EQ(store()->store().lastWriteResult(), PELKO_CLIENT_ERROR_STORE_FULL) << attempt;
        EXPECT_EQ(storedRows(), 0) << attempt;
        const std::vector<StoreEvent> events = deviceStoreTexts();
        ASSERT_EQ(events.size(), attempt == 0 ? 1u : 0u) << attempt;
        if (attempt == 0) {
            EXPECT_EQ(events[0].code, PELKO_EVENT_TEXT_STORE_NOT_SAVED);
            EXPECT_EQ(events[0].p1, PELKO_CLIENT_ERROR_STORE_FULL);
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

} // namespace
} // namespace pelko::test
