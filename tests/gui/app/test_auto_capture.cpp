// Automatic snapshots over the real library: every playing window gets one picture per tick, in a
// folder per device channel under the capture path, and no device name leads out of that path.
#include "gui/app/AutoCapture.h"
#include "gui/app/GlobalData.h"
#include "world_session.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Gate needs its second channel because the first test plays channel 1 of it. The third device is
// added under another name than the one here, which puts an awkward name into the program without
// changing the device.
const QByteArray kWorld = R"({
  "settings": { "failDelayMs": 5 },
  "devices": [
    { "id": 1, "name": "Yard", "address": "127.0.0.51", "port": 34567, "analogChannels": 1 },
    { "id": 2, "name": "Gate", "address": "127.0.0.52", "port": 34567, "analogChannels": 2 },
    { "id": 3, "name": "Odd", "address": "127.0.0.53", "port": 34567, "analogChannels": 1 }
  ]
})";

QStringList picturesIn(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name);
}

class AutoCaptureOnWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(guitest::startSession(kWorld));
        logic = CGlobalLogic::instance();
        captures = appDirectory() + QStringLiteral("/captures");
        ASSERT_EQ(logic->setCapturePath(captures), 1);
        for (int w = 0; w < 4; ++w)
            ASSERT_EQ(logic->createPlayWindow(w, PELKO_HWND(0x20000 + w), 0), 0);
    }
    // The capture object goes first, so that no tick of its timer can reach a facade already
    // released.
    void TearDown() override
    {
        CAutoCapture::releaseInstance();
        CGlobalLogic::releaseInstance();
        CGlobalData::releaseInstance();
    }

    // Opens the channel in the window and waits for its first pictures.
    bool play(int device, int channel, int window)
    {
        if (logic->startPreview(device, channel, window, 1) != 1)
            return false;
        int width = 0, height = 0;
        return guitest::waitFor(
            [&] { return logic->getVideoSize(window, &width, &height) == 1 && width > 0; }, 10000);
    }

    CGlobalLogic* logic = nullptr;
    QString captures;
};

TEST_F(AutoCaptureOnWorld, OnePicturePerWindowAndTick)
{
    const int yard = guitest::addOnlineDevice(QStringLiteral("127.0.0.51"), QStringLiteral("Yard"));
    const int gate = guitest::addOnlineDevice(QStringLiteral("127.0.0.52"), QStringLiteral("Gate"));
    ASSERT_TRUE(play(yard, 0, 0));
    ASSERT_TRUE(play(gate, 1, 1));

    CAutoCapture* capture = CAutoCapture::instance();
    // A second call replaces the first timer.
    capture->onAutoCapture(true, 60);
    // With 60 seconds still in force the wait below would end after 15 without two pictures.
    capture->onAutoCapture(true, 2);
    ASSERT_TRUE(capture->isRunning());
    // The folder number is the channel plus one: channel 0 of Yard gives Yard_1, channel 1 of Gate
    // gives Gate_2.
    const QString yardDir = captures + QStringLiteral("/Yard_1");
    const QString gateDir = captures + QStringLiteral("/Gate_2");
    ASSERT_TRUE(guitest::waitFor(
        [&] { return picturesIn(yardDir).size() >= 2 && picturesIn(gateDir).size() >= 2; }, 15000));
    // Stopped before counting: ticks come two seconds apart, so exactly two pictures per folder
    // are there if the timer ends within that gap.
    capture->onAutoCapture(false, 2);
    EXPECT_FALSE(capture->isRunning());
    const QRegularExpression name(QStringLiteral("^\\d{17}\\.bmp$"));
    for (const QString& dir : {yardDir, gateDir}) {
        const QStringList pictures = picturesIn(dir);
        EXPECT_EQ(pictures.size(), 2) << dir.toStdString();
        for (const QString& p : pictures)
            EXPECT_TRUE(name.match(p).hasMatch()) << p.toStdString();
    }
    // Four windows exist but two play, so the idle ones must leave no folder.
    EXPECT_EQ(QDir(captures).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(AutoCaptureOnWorld, DeviceNamesStayOneFolderUnderTheCapturePath)
{
    // A separator becomes an underscore: "../x" turns into ".._x", whose dots no longer lead
    // anywhere. A name that is nothing but "." or ".." has no separator to replace, yet is a step
    // in a path, so it becomes "_" as a whole.
    const struct
    {
        const char* name;
        const char* folder;
    } cases[] = {{"../x", ".._x"}, {"..", "_"}, {".", "_"}, {"a\\b/c", "a_b_c"}, {"Hall 2", "Hall 2"}};
    for (const auto& c : cases)
        EXPECT_EQ(CAutoCapture::folderName(QString::fromLatin1(c.name)), QString::fromLatin1(c.folder))
            << c.name;

    const int odd = guitest::addOnlineDevice(QStringLiteral("127.0.0.53"), QStringLiteral("../x"));
    ASSERT_GT(odd, 0);
    ASSERT_TRUE(play(odd, 0, 2));
    CAutoCapture::instance()->captureAll();
    ASSERT_TRUE(guitest::waitFor([&] { return picturesIn(captures + QStringLiteral("/.._x_1")).size() == 1; },
                                 10000));
    // Taken as it stands, "../x" would lead from the capture folder up to this place.
    EXPECT_FALSE(QDir(appDirectory() + QStringLiteral("/x_1")).exists());
    // The slash in the prefix below matters: a sibling folder whose name merely starts like the
    // capture folder's counts as outside.
    int outside = 0;
    for (QDirIterator it(appDirectory(), {QStringLiteral("*.bmp")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        outside += !it.next().startsWith(captures + QLatin1Char('/'));
    EXPECT_EQ(outside, 0);
}

} // namespace
