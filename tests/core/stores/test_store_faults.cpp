// Writes the data folder does not keep. The device store's folder turns read-only (a read-only
// bind mount) or full (a filled 1 MB tmpfs) while the store works: each add is refused and says
// why, the application hears of the fault once however many writes fail, nothing unkept shows in
// the list, and once the folder takes writes again the next add is kept, the application hears
// that too, and no restart is needed.
#include "StoreFixture.h"
#include "tests/support/FaultyFolder.h"

#include <memory>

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

} // namespace
} // namespace pelko::test
