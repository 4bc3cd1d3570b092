// The connector factory, its release rules, and the base class's stream-callback table.
#include "tests/core/connectors/connector_fixture.h"
#include "tests/support/NullConnector.h"

#include <atomic>
#include <vector>

namespace {

std::atomic<int> g_made{0};
std::atomic<int> g_deleted{0};

// A connector that answers nothing, counted: only what the base class does is under test.
class NullConnector : public pelko::test::NullConnector
{
public:
    NullConnector() { ++g_made; }
    ~NullConnector() override { ++g_deleted; }
};

ISocketInterFace* makeNull()
{
    return new NullConnector;
}

struct Received
{
    std::vector<int32_t> handles;
    std::vector<int32_t> sizes;
};

void onBlock(int32_t handle, int32_t, uint8_t*, int32_t size, void* user)
{
    auto* r = static_cast<Received*>(user);
    r->handles.push_back(handle);
    r->sizes.push_back(size);
}

} // namespace

TEST(ConnectorFactory, VendorsWithoutAConnectorGiveNull)
{
    for (int vendor : {4, 5, 6, 7, 8, 100, -1, -5})
        EXPECT_EQ(getConnector(0, vendor), nullptr) << vendor;
}

TEST(ConnectorFactory, VendorsOneToThreeHaveTheirConnectors)
{
    ISocketInterFace* onvif = getConnector(0, 1);
    ISocketInterFace* hik = getConnector(0, 2);
    ISocketInterFace* dahua = getConnector(0, 3);
    EXPECT_NE(dynamic_cast<COnvifConnect*>(onvif), nullptr);
    EXPECT_NE(dynamic_cast<CHKConnect*>(hik), nullptr);
    EXPECT_NE(dynamic_cast<CDHConnect*>(dahua), nullptr);
    // Released so that the makers of the next case take their place; Hikvision's stays.
    releaseConnector(0, 1);
    releaseConnector(0, 3);
    releaseConnector(0, 2);
    EXPECT_EQ(getConnector(0, 2), hik);
}

TEST(ConnectorFactory, OnlyTheVendorIsRead)
{
    ISocketInterFace* own = getConnector(7, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(dynamic_cast<CQuorConnect*>(own), nullptr);
    EXPECT_EQ(getConnector(0, 0), own);
    EXPECT_EQ(getConnector(-3, 0), own);
    releaseConnector(0, 0);
    ISocketInterFace* again = getConnector(0, 0);
    ASSERT_NE(again, nullptr);
    releaseConnector(0, 0);
}

TEST(ConnectorFactory, ReleaseDeletesVendors0_1And3AndKeepsTheOthers)
{
    for (int vendor : {1, 2, 3})
        registerConnectorMaker(vendor, &makeNull);
    const int madeBefore = g_made.load();
    ISocketInterFace* onvif = getConnector(0, 1);
    ISocketInterFace* hik = getConnector(0, 2); // made here unless an earlier case made the built-in one
    ISocketInterFace* dahua = getConnector(0, 3);
    ASSERT_NE(onvif, nullptr);
    ASSERT_NE(hik, nullptr);
    ASSERT_NE(dahua, nullptr);
    EXPECT_EQ(getConnector(0, 2), hik); // one singleton per vendor
    EXPECT_NE(dynamic_cast<NullConnector*>(onvif), nullptr);
    EXPECT_NE(dynamic_cast<NullConnector*>(dahua), nullptr);
    const int made = g_made.load() - madeBefore;
    EXPECT_GE(made, 2);

    releaseConnector(0, 2); // Hikvision's connector lives on
    releaseConnector(0, 5); // nothing to release
    releaseConnector(0, 7);
    EXPECT_EQ(g_deleted.load(), 0);
    EXPECT_EQ(getConnector(0, 2), hik);

    releaseConnector(0, 1);
    releaseConnector(0, 3);
    EXPECT_EQ(g_deleted.load(), 2);
    releaseConnector(0, 1); // twice: nothing left to delete
    EXPECT_EQ(g_deleted.load(), 2);
    ASSERT_NE(getConnector(0, 1), nullptr); // made anew on the next use
    EXPECT_EQ(g_made.load() - madeBefore, made + 1);
    registerConnectorMaker(4, &makeNull); // only vendors 1-3 take makers
    EXPECT_EQ(getConnector(0, 4), nullptr);
    // The built-in connectors come back for later cases of the same process.
    releaseConnector(0, 1);
    for (int vendor : {1, 2, 3})
        registerConnectorMaker(vendor, nullptr);
}

TEST(StreamCallbackTable, AddFindRemove)
{
    NullConnector c;
    Received r;
    ISocketInterFace::StreamEntry entry;
    EXPECT_EQ(c.findStreamCallback(5, &entry), -1);
    EXPECT_EQ(c.removeStreamCallback(5), -1); // not there: nothing changes
    EXPECT_EQ(c.addStreamCallback(5, &onBlock, &r), 0);
    ASSERT_EQ(c.findStreamCallback(5, &entry), 0);
    EXPECT_EQ(entry.first, &onBlock);
    EXPECT_EQ(entry.second, &r);
    Received other;
    EXPECT_EQ(c.addStreamCallback(5, &onBlock, &other), 0); // replaces
    ASSERT_EQ(c.findStreamCallback(5, &entry), 0);
    EXPECT_EQ(entry.second, &other);
    EXPECT_EQ(c.removeStreamCallback(5), 0);
    EXPECT_EQ(c.removeStreamCallback(5), -1);
}

TEST(StreamCallbackTable, RoutingDropsBlocksWithoutEntryCallbackOrUser)
{
    NullConnector c;
    Received r;
    uint8_t block[12] = {};
    c.addStreamCallback(1, &onBlock, &r);
    c.addStreamCallback(2, &onBlock, nullptr); // a null user value: no data
    c.addStreamCallback(3, nullptr, &r);
    for (int32_t handle : {1, 2, 3, 4, 1})
        c.routeStreamData(handle, 0, block, 12);
    EXPECT_EQ(r.handles, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(r.sizes, (std::vector<int32_t>{12, 12}));
}

TEST(ConnectorBase, DefaultsOfTheOptionalOperations)
{
    NullConnector c;
    EXPECT_EQ(c.DownLoadByTime(1, 0, 0, 10, nullptr, "/tmp", nullptr, 0, nullptr), -1);
    EXPECT_EQ(c.FastPlayBack(1, 0, 1), 0);
    EXPECT_EQ(c.SlowPlayBack(1, 0, 1), 0);
    int32_t count = 3;
    EXPECT_FALSE(c.SearchDevice_V2(nullptr, 3, &count, 100, 0));
    EXPECT_FALSE(c.UnnamedOperation(1, 2, 3, 4, 5, 6, 7));
}
