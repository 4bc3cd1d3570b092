// A full page of live windows: 64 channels open at once keep up with their streams, and closing
// them leaves no stream, session, decode port or thread behind.
#include "tests/core/engine/test_monitor_fixture.h"

#include <QDir>
#include <QFile>

namespace monitortest {
namespace {

// Four devices of sixteen channels, every channel streaming the 352x288 clip at 25 pictures a
// second.
std::string fourDevices()
{
    std::string json = R"({ "settings": { "failDelayMs": 30 }, "devices": [)";
    for (int d = 1; d <= 4; ++d) {
        json += (d > 1 ? "," : "") + std::string(R"({ "id": )") + std::to_string(d) + R"(, "name": "Page)" +
                std::to_string(d) + R"(", "address": "127.0.0.8)" + std::to_string(d) +
                R"(", "analogChannels": 16, "streams": { "main": "sub-352x288.h264" },
                   "users": [ { "name": "admin", "password": "" } ] })";
    }
    return json + "] }";
}

QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll().trimmed());
    }
    names.sort();
    return names;
}

int threadCount()
{
    return int(threadNames().size());
}

class LiveViewPage : public LiveViewFixture
{
};

TEST_F(LiveViewPage, SixtyFourWindowsDecodeEveryPictureAndCloseWithoutLeftovers)
{
    loadWorld(fourDevices());
    const std::vector<int> ids = addDevices({{"Page1", "127.0.0.81", ""},
                                             {"Page2", "127.0.0.82", ""},
                                             {"Page3", "127.0.0.83", ""},
                                             {"Page4", "127.0.0.84", ""}});
    start();
    bindWindows(0, 64);
    for (int id : ids)
        login(id);
    ASSERT_TRUE(waitUntil([&] {
        for (int id : ids) {
            if (!online(id))
                return false;
        }
        return true;
    }));
    const QStringList namesBefore = threadNames();
    const int threadsBefore = int(namesBefore.size());

    for (int window = 0; window < 64; ++window)
        ASSERT_EQ(Pelko_Client_StartPreview(ids[size_t(window / 16)], window, window % 16, 0, 0), 1);
    ASSERT_TRUE(waitUntil(
        [] { return Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING).size() == 64; }, 20s))
        << Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_SHOWING).size();
    EXPECT_TRUE(Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED).empty());
    EXPECT_EQ(monitor()->sessionCount(), 64u);

    // Every port decodes a second of pictures (25) and keeps up: nothing dropped for want of room,
    // nothing refused.
    constexpr uint64_t kPictures = 25;
    ASSERT_TRUE(waitUntil(
        [] {
            for (int port = 0; port < 64; ++port) {
                if (diagnostics(port).framesDecoded < kPictures)
                    return false;
            }
            return true;
        },
        20s));
    for (int port = 0; port < 64; ++port) {
        SCOPED_TRACE(port);
        const PelkoPlayerDiagnostics d = diagnostics(port);
        EXPECT_EQ(d.framesDropped, 0u);
        // Only pictures before the first key frame may be passed over.
        EXPECT_LT(d.framesGated, kPictures);
        EXPECT_EQ(d.decodeErrors, 0u);
        EXPECT_EQ(d.width, 352);
        EXPECT_EQ(d.height, 288);
    }
    for (int d = 1; d <= 4; ++d)
        EXPECT_EQ(world().stats(d).streams, 16);

    for (int window = 0; window < 64; ++window)
        ASSERT_EQ(Pelko_Client_StopPreviewByWnd(window), 1);
    ASSERT_TRUE(waitUntil(
        [] { return Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED).size() == 64; }, 20s))
        << Events::of(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_WINDOW_CLOSED).size();
    EXPECT_EQ(monitor()->sessionCount(), 0u);
    for (int port = 0; port < 64; ++port)
        EXPECT_FALSE(portOpen(port)) << port;
    for (int d = 1; d <= 4; ++d)
        EXPECT_EQ(world().stats(d).streams, 0) << d;
    for (int window = 0; window < 64; ++window)
        EXPECT_EQ(Pelko_Client_IsWindowPlaying(window), 0) << window;
    // The decoding threads end after a second idle, the last once it has given the decoders'
    // memory back, which takes a while on a busy machine.
    EXPECT_TRUE(waitUntil([&] { return threadCount() <= threadsBefore; }, 20s))
        << threadNames().join(QLatin1Char(' ')).toStdString()
        << "\nbefore: " << namesBefore.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace monitortest
