// The simulated world: its file, logins, faults, links, alarms, searches, configuration and control.
#include "tests/platform/devsim/world_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>

using namespace devsim;
using namespace devsim::test;
using pelko::test::waitUntil;

namespace {
// Parameterised test names: letters and digits only.
std::string testName(std::string text)
{
    // Works on the by-value copy: "sub-352x288.h264" becomes "sub_352x288_h264". The cast matters
    // because isalnum is undefined for negative values, which a plain char can hold.
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return text;
}
} // namespace

// ---- Clips ----

struct ClipCase
{
    // Only points at the text, so it has to be a string literal or something else that lasts as
    // long as the tests.
    const char* name;
    Codec codec;
    int width, height, frames, keys;
    int64_t minRate, maxRate; // what a camera of that size sends
};

// GoogleTest finds this by the type of its argument and uses it in failure messages. Without it a
// case would be printed as raw bytes.
void PrintTo(const ClipCase& c, std::ostream* os)
{
    *os << c.name;
}

class BuiltInClips : public ::testing::TestWithParam<ClipCase>
{
};

TEST_P(BuiltInClips, HaveTheShapeOfACameraStream)
{
    const ClipCase c = GetParam();
    const auto names = builtInClips();
    // The clip is looked up in the list as well as by name, so that what builtInClips() offers and
    // what clipInfo() knows agree.
    ASSERT_NE(std::find(names.begin(), names.end(), c.name), names.end());
    const auto info = clipInfo(c.name);
    // Has to stop the test on failure, because info is dereferenced from here on.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->codec, c.codec);
    EXPECT_EQ(info->width, c.width);
    EXPECT_EQ(info->height, c.height);
    EXPECT_EQ(info->fps, 25);
    EXPECT_EQ(info->frameCount, c.frames);
    // So 100 frames give 4 key frames and the 50 frames of the largest clip give 2.
    EXPECT_EQ(info->keyFrameCount, c.keys); // one key frame every 25 frames
    EXPECT_GE(info->bitRate, c.minRate);
    EXPECT_LE(info->bitRate, c.maxRate);
}

// Test names must be unique within a suite. The two clips main-704x576 still differ after
// testName, because the extension is kept as h264 or h265.
INSTANTIATE_TEST_SUITE_P(
    Clips, BuiltInClips,
    ::testing::Values(ClipCase{"sub-352x288.h264", Codec::H264, 352, 288, 100, 4, 350000, 700000},
                      ClipCase{"main-704x576.h264", Codec::H264, 704, 576, 100, 4, 1000000, 2000000},
                      ClipCase{"main-1920x1080.h264", Codec::H264, 1920, 1080, 50, 2, 3000000, 5000000},
                      ClipCase{"main-704x576.h265", Codec::H265, 704, 576, 100, 4, 1000000, 2000000},
                      ClipCase{"sub-352x288.h265", Codec::H265, 352, 288, 100, 4, 350000, 700000}),
    [](const auto& info) { return testName(info.param.name); });

// ---- The world file ----

TEST(WorldFile, LoadsDevicesRecordingsAndAccounts)
{
    loadTestWorld();
    World& w = World::instance();
    // The ids used below and in the other tests, 1 to 5, refer to these five devices.
    ASSERT_EQ(w.devices().size(), 5u);
    const auto nvr = w.device(1);
    ASSERT_TRUE(nvr);
    EXPECT_EQ(nvr->address, "127.0.0.11");
    EXPECT_EQ(nvr->channelCount(), 2);
    EXPECT_EQ(nvr->users.size(), 3u);
    EXPECT_EQ(nvr->mask, "255.0.0.0");
    EXPECT_EQ(nvr->gateway, "127.0.0.1");
    const auto other = w.device(3);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->port, 8000);
    ASSERT_EQ(other->users.size(), 1u); // a device without accounts has admin with no password
    EXPECT_EQ(other->users[0].name, "admin");
    EXPECT_EQ(w.device(2)->port, 34567);
    EXPECT_FALSE(w.device(4)->online);
    EXPECT_FALSE(w.device(4)->lanVisible); // no address, nothing to find on the LAN

    // The paging test relies on this number: 130 files make two pages of 64 and one of 2.
    EXPECT_EQ(w.recordings(1, 0).size(), 130u);
    // Three motion files on channel 1. The media tests pick them by index: two seconds, ten
    // seconds and a longer one.
    const auto motion = w.recordings(1, 1);
    ASSERT_EQ(motion.size(), 3u);
    for (const Recording& r : motion) {
        EXPECT_EQ(r.type, RecordType::Motion);
        EXPECT_NE(r.fileName.find("[M]"), std::string::npos) << r.fileName;
        EXPECT_GT(r.sizeKb, 0);
    }
    // A ten-second file of a 1.5 Mbit/s channel is some 1.8 MB.
    EXPECT_GT(motion[1].sizeKb, 1200);
    EXPECT_LT(motion[1].sizeKb, 2500);

    const auto account = w.cloudAccount("demo");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->password, "demo");
    EXPECT_EQ(account->devices, (std::vector<std::string>{"sim-nvr-0001", "sim-cloud-0004"}));
    EXPECT_FALSE(w.cloudAccount("nobody"));
    // findDevice takes a cloud serial, a MAC address or an address with its port. It gives 0 when
    // nothing matches, which is no device's id.
    EXPECT_EQ(w.findDevice("sim-ipc-0002"), 2);
    // Written with a capital D here and with a small d in the network change test, so the case of
    // a MAC address must not matter.
    EXPECT_EQ(w.findDevice("00:12:34:56:78:9D"), 5);
    EXPECT_EQ(w.findDevice("127.0.0.13", 8000), 3);
    // The address alone is not enough: with another port the same address finds nothing.
    EXPECT_EQ(w.findDevice("127.0.0.13", 8001), 0);
}

struct BadAddressCase
{
    const char* field;
    // Owns its text, since some of the values come from firstAddressPastLoopback() and not from a
    // literal.
    std::string value;
};

// Shows the field and the value in failure messages, as the test name carries only the index and
// the field.
void PrintTo(const BadAddressCase& c, std::ostream* os)
{
    *os << c.field << "=" << c.value;
}

class WorldFileAddresses : public ::testing::TestWithParam<BadAddressCase>
{
};

TEST_P(WorldFileAddresses, AnythingOffLoopbackIsRefused)
{
    loadTestWorld();
    const BadAddressCase c = GetParam();
    // The device starts with a good address, so for gateway and ipv6 only the tested field is bad.
    // For the address cases the key appears twice, and the refusal depends on the later value
    // replacing the first.
    const std::string json = std::string(R"({"devices":[{"name":"Bad","address":"127.0.0.40",)") + "\"" +
                             c.field + "\":\"" + c.value + "\"}]}";
    std::string error;
    EXPECT_FALSE(World::instance().loadJson(json, {}, &error)) << c.field << " " << c.value;
    // The message has to quote the offending value, so that whoever wrote the world file can find
    // it.
    EXPECT_NE(error.find(c.value), std::string::npos) << error;
    // The refused file changed nothing.
    EXPECT_EQ(World::instance().devices().size(), 5u);
}

// Even the name localhost is refused: an address has to be numeric. The index leads the test name
// because "address" occurs four times, giving names such as 0_address and 1_address.
INSTANTIATE_TEST_SUITE_P(
    WorldFile, WorldFileAddresses,
    ::testing::Values(BadAddressCase{"address", firstAddressPastLoopback()},
                      BadAddressCase{"address", "localhost"}, BadAddressCase{"address", "camera.invalid"},
                      BadAddressCase{"address", "127.0.0.300"},
                      BadAddressCase{"gateway", firstAddressPastLoopback()}, BadAddressCase{"ipv6", "::2"}),
    [](const auto& info) { return testName(std::to_string(info.index) + "_" + info.param.field); });

TEST(WorldFile, LoopbackFormsAreAccepted)
{
    const std::string json = R"({"devices":[
        {"name":"Edge","address":"127.255.255.254"},
        {"name":"Six","address":"127.0.0.41","ipv6":"0:0:0:0:0:0:0:1"},
        {"name":"SixOnly","loginType":5,"cloudSerial":"sim-six"}]})";
    std::string error;
    ASSERT_TRUE(World::instance().loadJson(json, {}, &error)) << error;
    // The devices carry no ids, so they are numbered in the order of the file and the third one is
    // 3.
    EXPECT_EQ(World::instance().device(3)->ipv6, "::1"); // an IPv6 login type gets ::1
    EXPECT_TRUE(isLoopbackAddress("::1"));
    EXPECT_TRUE(isLoopbackAddress("127.0.0.1"));
    EXPECT_FALSE(isLoopbackAddress(firstAddressPastLoopback()));
    EXPECT_FALSE(isLoopbackAddress(""));
}

TEST(WorldFile, BrokenFilesAreRefusedWithAReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file exists but holds no video, so its case fails on the contents, while missing.h264
    // fails because there is no such file.
    QFile junk(dir.filePath("junk.h264"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is no video at all");
    junk.close();
    // Each case pairs a broken world with a piece of text its error must contain. Looking for a
    // fragment leaves the wording around it free to change.
    const struct
    {
        std::string json;
        std::string reason;
    } cases[] = {
        {"[1, 2]", "not a JSON object"},
        {R"({"devices":[{"name":"A","address":"127.0.0.40","streams":{"main":"junk.h264"}}]})", "junk.h264"},
        {R"({"devices":[{"name":"A","address":"127.0.0.40","streams":{"main":"missing.h264"}}]})",
         "missing.h264"},
        {R"({"devices":[{"id":7,"address":"127.0.0.40"},{"id":7,"address":"127.0.0.41"}]})", "two devices"},
        {R"({"devices":[{"name":"A","address":"127.0.0.40","recordings":[{"channel":3,"begin":0,"end":5}]}]})",
         "channel 3"},
        {R"({"devices":[{"name":"A","address":"127.0.0.40","recordings":[{"channel":0,"begin":"yesterday","end":5}]}]})",
         "yesterday"},
        {R"({"devices":[{"name":"Nowhere"}]})", "neither address"},
    };
    for (const auto& c : cases) {
        std::string error;
        // The directory is passed as the world's folder, so that the relative clip names are
        // looked up there.
        EXPECT_FALSE(World::instance().loadJson(c.json, dir.path().toStdString(), &error)) << c.json;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // A clip next to the world file is found by its relative name.
    QFile good(dir.filePath("own.h264"));
    // Qt's resource system provides the built-in clips under this path. Copying one gives a valid
    // clip without a separate test file.
    QFile builtIn(":/devsim/clips/sub-352x288.h264");
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(builtIn.readAll());
    // Has to be closed before the world is loaded, or part of the clip might still sit in the
    // write buffer.
    good.close();
    QFile world(dir.filePath("world.json"));
    ASSERT_TRUE(world.open(QIODevice::WriteOnly));
    world.write(R"({"devices":[{"name":"A","address":"127.0.0.40","streams":{"main":"own.h264"}}]})");
    world.close();
    std::string error;
    // load() takes a path and derives the folder from it, where loadJson() has to be told the
    // folder.
    ASSERT_TRUE(World::instance().load(world.fileName().toStdString(), &error)) << error;
    EXPECT_EQ(World::instance().worldFile(), QFileInfo(world).absoluteFilePath().toStdString());
    // The copied clip is a sub stream clip given as the main stream, so a width of 352 shows that
    // own.h264 was really used.
    EXPECT_EQ(World::instance().channelClip(1, 0, 0)->width, 352);
}

TEST(WorldFile, ClipsStayInTheWorldsFolderAndWorldsAreBounded)
{
    // root/outside.h264 lies beside the world's folder; root/world holds the world file, its own
    // clip, a clip one folder down and a link that leads out.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QFile builtIn(":/devsim/clips/sub-352x288.h264");
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    const QByteArray clip = builtIn.readAll();
    // Creates the world folder and the one below it in a single call.
    ASSERT_TRUE(QDir(root.path()).mkpath("world/sub"));
    const QString folder = root.filePath("world");
    // The same valid clip goes to each place, so a refusal can only come from where the file lies.
    // Each QFile closes, and so flushes, at the end of its round.
    for (const QString& path :
         {root.filePath("outside.h264"), folder + "/own.h264", folder + "/sub/inner.h264"}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(clip);
    }
    // The link's own name lies inside the folder, so it is refused only if the path is resolved
    // before the check.
    ASSERT_TRUE(QFile::link(root.filePath("outside.h264"), folder + "/link.h264"));

    // Puts the name into the JSON without escaping, so it must not contain quotes or backslashes.
    const auto withMain = [](const QString& name) {
        return R"({"devices":[{"name":"A","address":"127.0.0.40","streams":{"main":")" + name.toStdString() +
               R"("}}]})";
    };
    std::string configs;
    // Five records of 16 MiB each, 83886080 bytes together. The file states only their sizes, so
    // the JSON stays short while the memory it asks for does not.
    for (int i = 0; i < 5; ++i)
        configs +=
            (i ? "," : "") + std::string(R"({"command":)") + std::to_string(i) + R"(,"size":16777216})";
    // The recording limit counts the schedule once for each channel: three channels with 100000
    // files each make 300000, which is over the limit of 200000 although no single channel is.
    const struct
    {
        std::string what;
        std::string json;
        std::string reason; // empty: loads
    } cases[] = {
        {"up and out", withMain("../outside.h264"), "outside the world file's folder"},
        {"absolute, outside", withMain(root.filePath("outside.h264")), "outside the world file's folder"},
        {"link out", withMain("link.h264"), "outside the world file's folder"},
        {"system file", withMain("/etc/passwd"), "outside the world file's folder"},
        {"own clip", withMain("own.h264"), ""},
        {"one folder down", withMain("sub/inner.h264"), ""},
        {"absolute, inside", withMain(folder + "/own.h264"), ""},
        {"300000 scheduled recordings",
         R"({"devices":[{"name":"A","address":"127.0.0.40","analogChannels":3,
             "recordingSchedule":[{"type":"R","start":0,"fileSeconds":1,"count":100000}]}]})",
         "more than 200000 recordings"},
        {"billions of scheduled recordings",
         R"({"devices":[{"name":"A","address":"127.0.0.40","analogChannels":256,
             "recordingSchedule":[{"type":"R","start":0,"fileSeconds":1,"count":100000},
                                  {"type":"R","start":0,"fileSeconds":1,"count":100000}]}]})",
         "more than 200000 recordings"},
        {"80 MB of configuration records",
         R"({"devices":[{"name":"A","address":"127.0.0.40","configs":[)" + configs + "]}]}",
         "bytes of configuration records"},
    };
    const QString worldFile = folder + "/world.json";
    for (const auto& c : cases) {
        QFile f(worldFile);
        // All cases reuse one file name, so the file is emptied first. The end of a longer case
        // would otherwise remain behind a shorter one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(c.json));
        f.close();
        std::string error;
        // Loaded from disk and not as text, because the folder rule depends on where the world
        // file lies.
        const bool loaded = World::instance().load(worldFile.toStdString(), &error);
        // Both directions are checked: a case without a reason has to load, and a case with one
        // must not.
        EXPECT_EQ(loaded, c.reason.empty()) << c.what << ": " << error;
        if (!c.reason.empty()) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        }
    }
    // A world given as text has no folder: only the built-in clips.
    std::string error;
    // The clip does exist on disk, but without a folder there is nowhere to look for it.
    EXPECT_FALSE(World::instance().loadJson(withMain("own.h264"), {}, &error));
    EXPECT_NE(error.find("not a built-in clip"), std::string::npos) << error;
    EXPECT_TRUE(World::instance().loadJson(withMain("sub-352x288.h264"), {}, &error)) << error;
}

// ---- Logins ----

struct LoginCase
{
    // Serves as the test's name and in failure messages, so it has to be unique among the cases.
    const char* what;
    LoginTarget::Kind kind;
    const char* text;
    int port;
    const char* user;
    const char* password;
    Status expected;
};

// Prints only the label. The default output would show the pointers and not the texts behind them.
void PrintTo(const LoginCase& c, std::ostream* os)
{
    *os << c.what;
}

class WorldLogin : public ::testing::TestWithParam<LoginCase>
{
};

TEST_P(WorldLogin, AnswersAsTheDeviceWould)
{
    loadTestWorld();
    const LoginCase c = GetParam();
    LoginTarget t;
    t.kind = c.kind;
    t.text = c.text;
    t.port = c.port;
    // Starts at -1 so that the failing cases can prove that login writes 0 itself and does not
    // just leave the variable alone.
    int session = -1;
    Device dev;
    const Outcome o = World::instance().login(t, 0, c.user, c.password, 1000, nullptr, &session, &dev);
    EXPECT_EQ(o.status, c.expected) << c.what;
    if (c.expected == Status::Ok) {
        EXPECT_GT(session, 0);
        // The device handed back by login and the one the world keeps for the session have to be
        // the same.
        EXPECT_EQ(World::instance().sessionDevice(session), dev.id);
    } else {
        EXPECT_EQ(session, 0);
    }
}

// A device that cannot be reached looks the same as one that does not exist: a wrong port, a wrong
// protocol and a device switched off all give TimedOut. Only a device that answers tells a wrong
// password from an unknown or locked user. Port 0 matches any port. Device 5 refuses its address
// but answers through the cloud.
INSTANTIATE_TEST_SUITE_P(
    World, WorldLogin,
    ::testing::Values(
        LoginCase{"good", LoginTarget::Address, "127.0.0.11", 34567, "admin", "secret", Status::Ok},
        LoginCase{"any port", LoginTarget::Address, "127.0.0.11", 0, "viewer", "view", Status::Ok},
        LoginCase{"wrong password", LoginTarget::Address, "127.0.0.11", 34567, "admin", "guess",
                  Status::WrongPassword},
        LoginCase{"no such user", LoginTarget::Address, "127.0.0.11", 34567, "root", "secret",
                  Status::NoSuchUser},
        LoginCase{"locked", LoginTarget::Address, "127.0.0.11", 34567, "guest", "", Status::UserLocked},
        LoginCase{"nobody there", LoginTarget::Address, "127.0.0.99", 34567, "admin", "", Status::TimedOut},
        LoginCase{"wrong port", LoginTarget::Address, "127.0.0.11", 34568, "admin", "secret",
                  Status::TimedOut},
        LoginCase{"other protocol", LoginTarget::Address, "127.0.0.13", 8000, "admin", "", Status::TimedOut},
        LoginCase{"switched off", LoginTarget::CloudSerial, "sim-cloud-0004", 0, "admin", "",
                  Status::TimedOut},
        LoginCase{"out of reach", LoginTarget::Address, "127.0.0.15", 0, "admin", "far", Status::TimedOut},
        LoginCase{"out of reach, by cloud", LoginTarget::CloudSerial, "sim-far-0005", 0, "admin", "far",
                  Status::Ok},
        LoginCase{"by UUID", LoginTarget::Uuid, "uuid-nvr-0001", 0, "admin", "secret", Status::Ok},
        LoginCase{"empty serial", LoginTarget::CloudSerial, "", 0, "admin", "", Status::TimedOut}),
    [](const auto& info) { return testName(info.param.what); });

// Device 3 speaks the protocol of vendor 2. The login with 0 as last argument fails and the one
// with 2 succeeds, with the same account.
TEST(WorldLogin, OtherVendorsAnswerTheirOwnProtocol)
{
    loadTestWorld();
    EXPECT_EQ(loginTo("127.0.0.13", "admin", "", nullptr, 0), 0);
    EXPECT_GT(loginTo("127.0.0.13", "admin", "", nullptr, 2), 0);
    // The attempt in the wrong protocol is counted by the device as a failed login and opens no
    // session.
    const DeviceStats st = World::instance().stats(3);
    EXPECT_EQ(st.logins, 1);
    EXPECT_EQ(st.failedLogins, 1);
    EXPECT_EQ(st.sessions, 1);
}

TEST(WorldLogin, AnswerSlowerThanTheWaitTimesOut)
{
    loadTestWorld();
    World& w = World::instance();
    // 150 ms lies between the two waits used below, 50 and 1000, so the same call first times out
    // and then succeeds.
    w.setAnswerDelay(1, std::chrono::milliseconds(150));
    LoginTarget t;
    // Only the text is set. The defaults for kind and port are enough to find a device by its
    // address.
    t.text = "127.0.0.11";
    int session = 0;
    EXPECT_EQ(w.login(t, 0, "admin", "secret", 50, nullptr, &session).status, Status::TimedOut);
    EXPECT_EQ(session, 0);
    EXPECT_TRUE(w.login(t, 0, "admin", "secret", 1000, nullptr, &session).ok());
    std::vector<uint8_t> record;
    // The delay holds for configuration reads as well as logins. The read that times out does not
    // cost the session, as the next one succeeds.
    EXPECT_EQ(w.getConfig(session, 1, -1, 8, &record, 50).status, Status::TimedOut);
    EXPECT_TRUE(w.getConfig(session, 1, -1, 8, &record, 1000).ok());
    w.setAnswerDelay(1, std::chrono::milliseconds(0));
    // With the delay gone, a wait of a single millisecond is enough.
    EXPECT_TRUE(w.getConfig(session, 1, -1, 8, &record, 1).ok());
}

// ---- Faults ----

TEST(WorldFaults, TheNextMatchingCallIsRefusedWithTheGivenCode)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = loginTo("127.0.0.11", "admin", "secret");
    ASSERT_GT(session, 0);
    std::vector<uint8_t> record;
    // Faults wait in store until a matching call comes. The PTZ fault is stored first on purpose,
    // to show that it does not block the configuration fault behind it.
    w.failNextCall(1, -11303, Op::Ptz);
    w.failNextCall(1, -11300, Op::Config);
    // A PTZ fault waits for a PTZ call; the configuration fault is taken by the next read.
    Outcome o = w.getConfig(session, 42, -1, 4, &record, 1000);
    EXPECT_EQ(o.status, Status::Fault);
    EXPECT_EQ(o.faultCode, -11300);
    // A fault is used up by the call it refuses, so repeating the same call succeeds.
    EXPECT_TRUE(w.getConfig(session, 42, -1, 4, &record, 1000).ok());
    o = w.ptz(session, 0, 1, 4, 0, 0, false);
    EXPECT_EQ(o.faultCode, -11303);
    EXPECT_TRUE(w.ptz(session, 0, 1, 4, 0, 0, false).ok());

    // Op::Any takes the next call of any kind; device 0 faults also reach device-less calls.
    w.failNextCall(1, -10005);
    EXPECT_EQ(w.ptz(session, 0, 1, 4, 0, 0, false).faultCode, -10005);
    w.failNextCall(0, -11613, Op::LanSearch);
    std::vector<Device> found;
    EXPECT_EQ(w.lanSearch(0, 100, &found).faultCode, -11613);
    EXPECT_TRUE(w.lanSearch(0, 100, &found).ok());
    // A fault for another device is left alone; clearFaults drops it.
    w.failNextCall(2, -11301, Op::Login);
    EXPECT_GT(loginTo("127.0.0.11", "admin", "secret"), 0);
    w.clearFaults();
    // This login would have met the stored fault, so its success shows that clearFaults removed
    // it.
    EXPECT_GT(loginTo("127.0.0.12", "admin", ""), 0);
    // A login fault refuses even a good password.
    w.failNextCall(1, -11304, Op::Login);
    int refused = 0;
    LoginTarget t;
    t.text = "127.0.0.11";
    EXPECT_EQ(w.login(t, 0, "admin", "secret", 1000, nullptr, &refused).faultCode, -11304);
    EXPECT_EQ(refused, 0);
}

// ---- Links and alarms ----

TEST(WorldLinks, ADroppedLinkReachesTheListenerOnTheWorldsThread)
{
    loadTestWorld();
    World& w = World::instance();
    // The world is given a pointer to this local object, so it has to be removed again before the
    // test ends.
    RecordingListener listener;
    w.addListener(&listener);
    const int session = loginTo("127.0.0.11", "admin", "secret", &listener);
    ASSERT_GT(session, 0);
    int stream = 0;
    // The frames do not matter here. The stream is open so that dropping the link has something to
    // end.
    ASSERT_TRUE(w.openStream(
                     session, 0, 1, [](const Frame&) {}, &stream)
                    .ok());
    EXPECT_EQ(w.stats(1).streams, 1);

    w.dropLink(1);
    // The notice comes from the world's own thread some time after dropLink, so the test has to
    // wait for it.
    ASSERT_TRUE(waitUntil([&] { return listener.lostCount() == 1; }));
    {
        // The vectors are filled on the world's thread, hence the lock. The block ends it before
        // the calls into the world that follow.
        std::lock_guard<std::mutex> lock(listener.mutex);
        EXPECT_EQ(listener.lost[0], std::make_pair(session, 1));
        EXPECT_NE(listener.threads[0], std::this_thread::get_id());
    }
    // A lost session is not forgotten: it can be asked about and logged out, but calls that need
    // the device answer NotLoggedIn.
    EXPECT_TRUE(w.sessionLost(session));
    // The stream stops counting with the link, although its id stays valid until the owner closes
    // it.
    EXPECT_EQ(w.stats(1).streams, 0);
    std::vector<uint8_t> record;
    EXPECT_EQ(w.getConfig(session, 42, -1, 4, &record, 100).status, Status::NotLoggedIn);
    // The owner can still close what it had and log the lost session out.
    EXPECT_TRUE(w.closeStream(stream));
    EXPECT_TRUE(w.logout(session).ok());
    // The first logout has removed the session for good, so its number is now unknown.
    EXPECT_EQ(w.logout(session).status, Status::NotLoggedIn);
    w.removeListener(&listener);
}

TEST(WorldLinks, AnOfflineDeviceLosesItsLinksAndReportsItsReturn)
{
    loadTestWorld();
    World& w = World::instance();
    RecordingListener listener;
    w.addListener(&listener);
    ASSERT_GT(loginTo("127.0.0.11", "admin", "secret", &listener), 0);
    w.setOnline(1, false);
    // Waiting here also keeps the order clear: the loss is reported before the device is brought
    // back.
    ASSERT_TRUE(waitUntil([&] { return listener.lostCount() == 1; }));
    EXPECT_EQ(loginTo("127.0.0.11", "admin", "secret"), 0);
    EXPECT_FALSE(w.isReachable("127.0.0.11").reachable);
    w.setOnline(1, true);
    ASSERT_TRUE(waitUntil([&] { return listener.backCount() == 1; }));
    // The return of the device does not revive the old session, so a new login is needed.
    const int again = loginTo("127.0.0.11", "admin", "secret");
    EXPECT_GT(again, 0);
    // Out of reach: links go, address logins fail, a login through the cloud still works.
    w.setReachable(1, false);
    // Checked without waiting: the session is marked as lost by the time setReachable returns,
    // while the notice to a listener arrives later.
    EXPECT_TRUE(w.sessionLost(again));
    EXPECT_EQ(loginTo("127.0.0.11", "admin", "secret"), 0);
    // The same account on the same device, reached by its cloud serial, which does not depend on
    // the address being in reach.
    LoginTarget cloud{LoginTarget::CloudSerial, "sim-nvr-0001", 0};
    int session = 0;
    EXPECT_TRUE(w.login(cloud, 0, "admin", "secret", 1000, nullptr, &session).ok());
    w.removeListener(&listener);
}

TEST(WorldAlarms, OnlySubscribedSessionsHearAlarms)
{
    loadTestWorld();
    World& w = World::instance();
    // Both listeners are registered and both have a session on device 1, so the subscription is
    // what sets them apart.
    RecordingListener subscribed, other;
    w.addListener(&subscribed);
    w.addListener(&other);
    const int a = loginTo("127.0.0.11", "admin", "secret", &subscribed);
    const int b = loginTo("127.0.0.11", "viewer", "view", &other);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // The subscription belongs to the session and not to the device, so the second session on the
    // same device hears nothing.
    ASSERT_TRUE(w.subscribeAlarms(a, true).ok());
    EXPECT_TRUE(w.stats(1).alarmSubscribed);
    // The arguments are device, channel, kind and status. The two alarms differ in each of the
    // last three, so swapped values or a changed order would show.
    w.raiseAlarm(1, 1, AlarmKind::Motion, 0);
    w.raiseAlarm(1, 0, AlarmKind::VideoLoss, 1);
    w.raiseAlarm(2, 0, AlarmKind::Motion, 0); // another device
    ASSERT_TRUE(waitUntil([&] { return subscribed.alarmCount() == 2; }));
    std::lock_guard<std::mutex> lock(subscribed.mutex);
    EXPECT_EQ(subscribed.alarms[0].channel, 1);
    EXPECT_EQ(subscribed.alarms[0].kind, AlarmKind::Motion);
    EXPECT_EQ(subscribed.alarms[0].status, 0);
    EXPECT_EQ(subscribed.alarms[1].kind, AlarmKind::VideoLoss);
    EXPECT_EQ(subscribed.alarms[1].status, 1);
    EXPECT_EQ(subscribed.alarms[0].deviceId, 1);
    // Alarm times follow the clock of the device that raised them. Five seconds allow for a slow
    // run.
    EXPECT_NEAR(double(subscribed.alarms[0].time), double(w.deviceClock(1)), 5.0);
    EXPECT_NE(subscribed.threads[0], std::this_thread::get_id());
    EXPECT_EQ(other.alarmCount(), 0u); // posted in the same order, before the second alarm
    w.removeListener(&subscribed);
    w.removeListener(&other);
}

// ---- Searches ----

TEST(WorldRecordings, SearchPagesThroughAChannelByBeginTime)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = loginTo("127.0.0.11", "admin", "secret");
    // Times are taken relative to the first recording, so the test does not depend on the dates in
    // the world file.
    const int64_t begin = w.recordings(1, 0).front().begin;
    const int64_t end = begin + 24 * 3600;
    std::vector<size_t> pages;
    int64_t from = begin;
    // Normally ends at the break below. The limit keeps the test from running forever if a search
    // returned full pages without end.
    for (int guard = 0; guard < 10; ++guard) {
        std::vector<Recording> page;
        ASSERT_TRUE(w.findRecordings(session, 0, RecordType::All, from, end, 64, &page, 1000).ok());
        pages.push_back(page.size());
        for (size_t i = 1; i < page.size(); ++i)
            EXPECT_LT(page[i - 1].begin, page[i].begin);
        // A page that is not full is the last one. This also catches an empty page, for which
        // page.back() below would be undefined.
        if (page.size() < 64)
            break;
        from = page.back().end; // the next page starts where the last file ended
    }
    // A file returned on two pages or left out between them would change these numbers, as the
    // channel holds 130 files.
    EXPECT_EQ(pages, (std::vector<size_t>{64, 64, 2}));

    // Spans include their begin and exclude their end, and a file counts when it overlaps the span
    // at all. The files of channel 0 last a minute, so the span from second 59 to 61 touches two
    // of them, while a span that stops where the first file begins finds none.
    struct
    {
        int channel;
        RecordType type;
        int64_t from, to;
        size_t expected;
    } cases[] = {
        {1, RecordType::Motion, begin, end, 3},
        {1, RecordType::Regular, begin, end, 0},
        {1, RecordType::All, begin + 3600, begin + 3601, 1}, // overlaps the first motion file
        {1, RecordType::All, begin + 3602, begin + 4200, 0}, // between files
        {0, RecordType::Regular, begin - 7200, begin, 0},    // ends where the first begins
        {0, RecordType::Regular, begin + 59, begin + 61, 2},
    };
    for (const auto& c : cases) {
        std::vector<Recording> found;
        ASSERT_TRUE(w.findRecordings(session, c.channel, c.type, c.from, c.to, 512, &found, 1000).ok());
        // Shows the start as an offset from the first recording, which is easier to match with the
        // table than the full time.
        EXPECT_EQ(found.size(), c.expected) << "channel " << c.channel << " from " << c.from - begin;
    }
    std::vector<Recording> none;
    EXPECT_EQ(w.findRecordings(session, 2, RecordType::All, begin, end, 64, &none, 1000).status,
              Status::InvalidArgument);
}

TEST(WorldLogs, QueriesFilterByCategorySpanAndPosition)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = loginTo("127.0.0.11", "admin", "secret"); // adds a LogIn entry now
    std::vector<LogEntry> entries;
    // Category 0 stands for all categories. The other numbers are the time span, the first
    // position and the most entries to return.
    ASSERT_TRUE(w.findLogs(session, 0, 0, INT64_MAX, 0, 128, &entries, 1000).ok());
    // Three entries from the world file and the LogIn this test has just caused.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].type, "Reboot");
    EXPECT_EQ(entries[3].type, "LogIn");
    // Positions count from 0, so the last of four entries has position 3.
    EXPECT_EQ(entries[3].position, 3);
    ASSERT_TRUE(w.findLogs(session, 6, 0, INT64_MAX, 0, 128, &entries, 1000).ok());
    EXPECT_EQ(entries.size(), 2u);
    ASSERT_TRUE(w.findLogs(session, 2, 0, INT64_MAX, 0, 128, &entries, 1000).ok());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].content, "admin:Encode");
    // Starts at position 2 of four entries, which leaves the entries at 2 and 3.
    ASSERT_TRUE(w.findLogs(session, 0, 0, INT64_MAX, 2, 128, &entries, 1000).ok());
    EXPECT_EQ(entries.size(), 2u);
    ASSERT_TRUE(w.findLogs(session, 0, 0, INT64_MAX, 0, 1, &entries, 1000).ok());
    EXPECT_EQ(entries.size(), 1u);
    // The time of the oldest entry serves as reference, and the span from 30 to 90 seconds after
    // it holds just the SaveConfig.
    const int64_t nineOClock = w.logs(1)[0].time;
    ASSERT_TRUE(w.findLogs(session, 0, nineOClock + 30, nineOClock + 90, 0, 128, &entries, 1000).ok());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, "SaveConfig");
    EXPECT_EQ(logCategory("EventStart"), 4);
    // A type the world does not know gets a category of its own and is not an error.
    EXPECT_EQ(logCategory("Whatever"), 8);
}

TEST(WorldConfig, RecordsAreStoredPerCommandAndChannel)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = loginTo("127.0.0.11", "admin", "secret");
    std::vector<uint8_t> record;
    // The size is not the size of the answer: 100 bytes are asked for, and the four stored ones
    // come back.
    ASSERT_TRUE(w.getConfig(session, 42, -1, 100, &record, 1000).ok());
    EXPECT_EQ(record, (std::vector<uint8_t>{1, 2, 3, 4}));
    ASSERT_TRUE(w.getConfig(session, 99, 1, 300, &record, 1000).ok());
    EXPECT_EQ(record, std::vector<uint8_t>(300, 0)); // never stored: zeros of the asked size
    const std::vector<uint8_t> mine = {9, 8, 7};
    ASSERT_TRUE(w.setConfig(session, 99, 1, mine.data(), mine.size(), 1000).ok());
    // Again 300 bytes are asked for, but now a record is stored, so its three bytes come back
    // without padding.
    ASSERT_TRUE(w.getConfig(session, 99, 1, 300, &record, 1000).ok());
    EXPECT_EQ(record, mine);
    ASSERT_TRUE(w.getConfig(session, 99, 0, 2, &record, 1000).ok());
    EXPECT_EQ(record, std::vector<uint8_t>(2, 0)); // another channel, another record
    EXPECT_EQ(w.configRecord(1, 99, 1), mine);
    // This status is not a refusal: the record is stored, as the next line shows, and takes effect
    // after a reboot.
    EXPECT_EQ(w.setConfig(session, 7, 0, mine.data(), mine.size(), 1000).status, Status::SavedNeedsReboot);
    EXPECT_EQ(w.configRecord(1, 7, 0), mine);
    EXPECT_EQ(w.getConfig(session, 99, 2, 4, &record, 1000).status, Status::InvalidArgument);
    // The two writes are those of commands 99 and 7. Reads do not count, nor do reads of records
    // never stored.
    EXPECT_EQ(w.stats(1).configWrites, 2);
}

// ---- LAN and network ----

TEST(WorldLan, SearchFindsTheVendorsDevicesThatAnswer)
{
    loadTestWorld();
    World& w = World::instance();
    std::vector<Device> found;
    ASSERT_TRUE(w.lanSearch(0, 3000, &found).ok());
    std::vector<int> ids;
    for (const Device& d : found)
        ids.push_back(d.id);
    // The test is about which devices answer and not about their order, so the ids are sorted
    // first.
    std::sort(ids.begin(), ids.end());
    // Device 5 is found although logins to its address time out: the search does not need the
    // address to be in reach.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 5})); // not vendor 2's, not the cloud-only one
    // The vector is used again, and a size of 1 shows that a search replaces earlier results and
    // does not add to them.
    ASSERT_TRUE(w.lanSearch(2, 3000, &found).ok());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, 3);
    w.setOnline(2, false);
    ASSERT_TRUE(w.lanSearch(0, 3000, &found).ok());
    // Device 2 was switched off, which leaves 1 and 5.
    EXPECT_EQ(found.size(), 2u);
}

TEST(WorldLan, ANetworkChangeMovesADeviceWithinLoopbackOnly)
{
    loadTestWorld();
    World& w = World::instance();
    // Belongs to device 5, which is out of reach at its first address. The device is named by its
    // MAC address because its network address is what changes.
    const std::string mac = "00:12:34:56:78:9d";
    EXPECT_EQ(w.changeNetwork(mac, "admin", "wrong", "127.0.0.25", "255.0.0.0", "127.0.0.1", 0, 1000).status,
              Status::WrongPassword);
    EXPECT_EQ(w.changeNetwork(mac, "root", "far", "127.0.0.25", "255.0.0.0", "127.0.0.1", 0, 1000).status,
              Status::NoSuchUser);
    // Name and password are right here, so the new address alone is the reason for the refusal.
    EXPECT_EQ(
        w.changeNetwork(mac, "admin", "far", firstAddressPastLoopback(), "255.0.0.0", "127.0.0.1", 0, 1000)
            .status,
        Status::InvalidArgument);
    // Nobody owns this MAC address, so no device answers and the call times out.
    EXPECT_EQ(w.changeNetwork("00:00:00:00:00:01", "admin", "far", "127.0.0.25", "", "", 0, 1000).status,
              Status::TimedOut);
    // None of the refused changes had an effect: the device is still out of reach where it was.
    EXPECT_EQ(loginTo("127.0.0.15", "admin", "far"), 0);
    ASSERT_TRUE(
        w.changeNetwork(mac, "admin", "far", "127.0.0.25", "255.255.255.0", "127.0.0.1", 0, 1000).ok());
    EXPECT_EQ(w.device(5)->address, "127.0.0.25");
    EXPECT_EQ(w.device(5)->mask, "255.255.255.0");
    // The change of address also brings the device within reach, which is what makes the login
    // below possible.
    EXPECT_TRUE(w.isReachable("127.0.0.25").reachable);
    // The old address is no longer known at all, which is different from known but out of reach.
    EXPECT_FALSE(w.isReachable("127.0.0.15").known);
    EXPECT_GT(loginTo("127.0.0.25", "admin", "far"), 0);
}

TEST(WorldReachability, AnswersForTheWorldsAddresses)
{
    loadTestWorld();
    const struct
    {
        const char* address;
        bool known, reachable;
        int c;
    } cases[] = {
        {"127.0.0.11", true, true, 1},
        {"127.0.0.15", true, false, 0},
        {"127.0.0.99", false, false, -1},
        {"", false, false, -1},
    };
    for (const auto& c : cases) {
        const Reachability r = World::instance().isReachable(c.address);
        EXPECT_EQ(r.known, c.known) << c.address;
        EXPECT_EQ(r.reachable, c.reachable) << c.address;
        // The C function puts both flags into one number: 1 for reachable, 0 for known but not
        // reachable, and -1 for an address the world does not have.
        EXPECT_EQ(DevSim_IsReachable(c.address), c.c) << c.address;
    }
    EXPECT_EQ(DevSim_IsReachable(nullptr), -1);
    World::instance().setOnline(1, false);
    // A device that is switched off is still known, so the answer is 0 and not -1.
    EXPECT_EQ(DevSim_IsReachable("127.0.0.11"), 0);
}

// ---- Control ----

TEST(WorldControl, ARebootDropsLinksAndTheDeviceComesBack)
{
    loadTestWorld();
    World& w = World::instance();
    RecordingListener listener;
    w.addListener(&listener);
    const int session = loginTo("127.0.0.11", "admin", "secret", &listener);
    ASSERT_TRUE(w.reboot(session, 1000).ok());
    ASSERT_TRUE(waitUntil([&] { return listener.lostCount() == 1; }));
    // Read between the two notices: the link is already lost and the device has not come back yet.
    EXPECT_FALSE(w.device(1)->online);
    ASSERT_TRUE(waitUntil([&] { return listener.backCount() == 1; }));
    EXPECT_TRUE(w.device(1)->online);
    // The session from before the reboot is gone, so the device has to be logged in to again.
    EXPECT_GT(loginTo("127.0.0.11", "admin", "secret"), 0);
    EXPECT_EQ(w.stats(1).reboots, 1);
    // The newest entry comes from the login just above, so logging goes on after the reboot.
    EXPECT_EQ(w.logs(1).back().type, "LogIn");
    w.removeListener(&listener);
}

TEST(WorldControl, SetTimeMovesTheDeviceClock)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = loginTo("127.0.0.11", "admin", "secret");
    // Five hours is far beyond the tolerance of two seconds, so a clock that did not move cannot
    // pass.
    const int64_t target = w.deviceClock(1) + 3600 * 5;
    ASSERT_TRUE(w.setTime(session, target).ok());
    EXPECT_NEAR(double(w.deviceClock(1)), double(target), 2.0);
    // Taking the five hours off again gives the time before the change. Device 2 still shows it,
    // so each device keeps its own clock.
    EXPECT_NEAR(double(w.deviceClock(2)), double(target - 3600 * 5), 2.0);
    EXPECT_EQ(w.stats(1).timeSets, 1);
    EXPECT_EQ(w.setTime(session, 0).status, Status::InvalidArgument);
}

TEST(WorldControl, PtzCommandsAreRecorded)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = loginTo("127.0.0.11", "admin", "secret");
    // After the session come channel, command, three values and the stop flag. The two calls
    // differ in each of these, so the checks below can tell which one was kept.
    ASSERT_TRUE(w.ptz(session, 1, 17, 5, 2, 3, false).ok());
    ASSERT_TRUE(w.ptz(session, 0, 2, 4, 0, 0, true).ok());
    // The counter covers both calls, while the fields for the last command describe the second one
    // alone.
    const DeviceStats st = w.stats(1);
    EXPECT_EQ(st.ptzCommands, 2);
    EXPECT_EQ(st.lastPtzCommand, 2);
    EXPECT_EQ(st.lastPtzChannel, 0);
    EXPECT_EQ(st.lastPtzValues[0], 4);
    EXPECT_TRUE(st.lastPtzStop);
    // The device has only channels 0 and 1, and a command for another channel is refused.
    EXPECT_EQ(w.ptz(session, 5, 2, 4, 0, 0, true).status, Status::InvalidArgument);
}
