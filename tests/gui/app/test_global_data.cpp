// The GUI's shared state: the open-window, resume and reconnect lists, device entries, and
// preview.xml written and read back, malformed files and the rights gate included.
#include "gui/app/GlobalData.h"
#include "gui_app_fixture.h"
#include "platform/xmlguard/XmlGuard.h"
#include "tests/support/HostileXml.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Gives each test an empty shared state: the singleton is created with the fixture object and
// released after the test. A test that releases it midway has to fetch data again, or the pointer
// dangles.
class GlobalDataTest : public ::testing::Test
{
protected:
    void TearDown() override { CGlobalData::releaseInstance(); }

    CGlobalData* data = CGlobalData::instance();
};

// Flattens entries into device, channel, window, stream, record and audio, so that a whole list,
// its order included, can be compared in one go.
QList<QList<int>> rows(const QList<sMonitorInfo>& list)
{
    QList<QList<int>> out;
    for (const sMonitorInfo& m : list)
        out << QList<int>{m.deviceID, m.channel, m.wndNo, m.stream, int(m.record), int(m.audio)};
    return out;
}

TEST_F(GlobalDataTest, ListsTakeAndRemoveTheFirstMatchOnly)
{
    data->addMonitor(7, 0, 5, 0, false, false);
    data->addMonitor(8, 1, 5, 1, false, false);
    data->addMonitor(7, 0, 9, 0, false, false);
    // Two entries have window 5. Only the earlier one, of device 7, goes; that of device 8 stays.
    data->removeMonitorByWnd(5);
    EXPECT_EQ(rows(data->getMonitorList()), (QList<QList<int>>{{8, 1, 5, 1, 0, 0}, {7, 0, 9, 0, 0, 0}}));
    data->removeMonitor(7, 0);
    data->removeMonitor(7, 3); // nothing there
    EXPECT_EQ(rows(data->getMonitorList()), (QList<QList<int>>{{8, 1, 5, 1, 0, 0}}));

    // The same channel waits for two windows. Taking hands them out in the order they were added
    // and removes each, so the third take finds nothing.
    data->addResumeMonitor(3, 2, 10, 0, false, false);
    data->addResumeMonitor(3, 2, 20, 1, false, false);
    int window = -1, stream = -1;
    ASSERT_TRUE(data->takeResumeMonitor(3, 2, &window, &stream));
    EXPECT_EQ(window, 10);
    EXPECT_EQ(stream, 0);
    ASSERT_TRUE(data->takeResumeMonitor(3, 2, &window, &stream));
    EXPECT_EQ(window, 20);
    EXPECT_EQ(stream, 1);
    EXPECT_FALSE(data->takeResumeMonitor(3, 2, &window, &stream));

    data->addReconnectMonitor(sMonitorInfo{4, 1, 66, 1, false, false});
    EXPECT_TRUE(data->findReconnectMonitor(4, 1, &window, &stream));
    EXPECT_EQ(window, 66);
    EXPECT_TRUE(data->findReconnectMonitor(4, 1, &window, &stream)) << "finding removes nothing";
    data->removeReconnectMonitor(4, 1);
    EXPECT_FALSE(data->findReconnectMonitor(4, 1, &window, &stream));
}

// A window closed (or given another channel) and a channel stopped wait for no device any more:
// every entry of theirs goes from both lists, the others stay.
TEST_F(GlobalDataTest, ClosingDropsEveryWaitingEntryOfTheWindowOrChannel)
{
    data->addResumeMonitor(3, 0, 65, 1, false, false);
    data->addResumeMonitor(4, 1, 66, 0, false, false);
    data->addResumeMonitor(5, 2, 65, 0, false, false);
    data->addReconnectMonitor(sMonitorInfo{3, 0, 1, 1, false, false});
    data->addReconnectMonitor(sMonitorInfo{3, 0, 65, 1, false, false});
    data->addReconnectMonitor(sMonitorInfo{3, 1, 67, 0, false, false});

    // Window 65 has two waiting entries in the resume list and one in the reconnect list, and one
    // call removes all three. Unlike removeMonitorByWnd(), it does not stop at the first match.
    data->removeWaitingMonitorsByWnd(65);
    EXPECT_EQ(rows(data->getResumeList()), (QList<QList<int>>{{4, 1, 66, 0, 0, 0}}));
    EXPECT_EQ(rows(data->getReconnectList()), (QList<QList<int>>{{3, 0, 1, 1, 0, 0}, {3, 1, 67, 0, 0, 0}}));

    data->addResumeMonitor(3, 0, 70, 0, false, false);
    data->addReconnectMonitor(sMonitorInfo{3, 0, 71, 1, false, false});
    // Matches device and channel whatever the window: 70 goes from one list, 1 and 71 from the
    // other. Channel 1 of the same device stays.
    data->removeWaitingMonitors(3, 0);
    EXPECT_EQ(rows(data->getResumeList()), (QList<QList<int>>{{4, 1, 66, 0, 0, 0}}));
    EXPECT_EQ(rows(data->getReconnectList()), (QList<QList<int>>{{3, 1, 67, 0, 0, 0}}));
    // Nothing of the window or channel left: nothing changes.
    data->removeWaitingMonitorsByWnd(65);
    data->removeWaitingMonitors(3, 0);
    EXPECT_EQ(data->getResumeList().size(), 1);
    EXPECT_EQ(data->getReconnectList().size(), 1);
}

TEST_F(GlobalDataTest, DeviceEntriesPagesAndTalk)
{
    // -1 means that no device is being talked to.
    EXPECT_EQ(data->getTalkDeviceID(), -1);
    data->addDeviceState(sDeviceState{2, 5, false});
    // The second number is the device id, so this is a duplicate of device 5 and is ignored:
    // neither its vendor 3 nor its talking flag replaces the first entry.
    data->addDeviceState(sDeviceState{3, 5, true});
    ASSERT_NE(data->findDeviceState(5), nullptr);
    EXPECT_EQ(data->findDeviceState(5)->vendor, 2) << "the first entry stays";
    // The returned pointer leads to the stored entry itself, not to a copy, so a change made
    // through it is seen by the next lookup.
    data->findDeviceState(5)->talking = true;
    EXPECT_TRUE(data->findDeviceState(5)->talking);
    data->removeDeviceState(5);
    // Removing an entry that is already gone is allowed and does nothing.
    data->removeDeviceState(5);
    EXPECT_EQ(data->findDeviceState(5), nullptr);

    data->setMonitorPageOpen(3, true);
    data->setMonitorPageWndMode(3, 16);
    // Indexes past the four pages change nothing and read as closed.
    data->setMonitorPageOpen(4, true);
    data->setMonitorPageWndMode(-1, 9);
    EXPECT_TRUE(data->isMonitorPageOpen(3));
    EXPECT_EQ(data->getMonitorPageWndMode(3), 16);
    EXPECT_FALSE(data->isMonitorPageOpen(4));
    EXPECT_EQ(data->getMonitorPageWndMode(-1), 0);
}

// Compared character for character with the saved file, so spacing and attribute order count.
// Window numbers run through the pages in blocks of 64, so window 130 lies on page 130 / 64 = 2.
// Device -1 written as an unsigned 32-bit number is 4294967295.
const char* const kSavedPreview = R"(<?xml version="1.0" encoding="UTF-8" ?>
<preview>
    <page PageNo="0" WndCount="4" Detach="0" Actived="0">
        <Monitor WndNo="0" DeviceID="7" Channel="0" Stream="0" Record="0" Audio="0" />
        <Monitor WndNo="5" DeviceID="4294967295" Channel="1" Stream="1" Record="0" Audio="0" />
    </page>
    <page PageNo="2" WndCount="9" Detach="0" Actived="0">
        <Monitor WndNo="130" DeviceID="8" Channel="3" Stream="0" Record="0" Audio="0" />
    </page>
</preview>
)";

// Records what reading the file asked of the main window and the page factory.
struct PageRecorder
{
    QStringList calls;
    // Ids of the pages the user may not open, in the numbering the callbacks use: page number plus
    // 2.
    QList<int> refused;
    // The callbacks capture this recorder, so it has to outlive the PreviewPages it returns.
    PreviewPages pages()
    {
        PreviewPages p;
        p.hasPower = [this](int id) { return !refused.contains(id); };
        p.selectPage = [this](int id) { calls << QStringLiteral("select %1").arg(id); };
        p.setWindowMode = [this](int id, int n) { calls << QStringLiteral("mode %1 %2").arg(id).arg(n); };
        p.startTour = [this](int id) { calls << QStringLiteral("tour %1").arg(id); };
        return p;
    }
};

// Gives an empty string when the file cannot be opened, so a missing file shows up as a failed
// comparison.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(GlobalDataTest, PreviewFileHoldsTheOpenPagesAndTheirWindows)
{
    data->setMonitorPageOpen(0, true);
    data->setMonitorPageWndMode(0, 4);
    data->setMonitorPageOpen(2, true);
    data->setMonitorPageWndMode(2, 9);
    data->addMonitor(7, 0, 0, 0, false, false);
    data->addMonitor(8, 3, 130, 0, false, false);
    // Window 70 belongs to page 70 / 64 = 1.
    data->addMonitor(9, 0, 70, 0, false, false); // page 1 is closed: not written
    data->addMonitor(-1, 1, 5, 1, false, false); // ids are written unsigned
    const QString dir = appDirectory() + QStringLiteral("/data/users/admin");
    QDir().mkpath(dir);
    savePreview(dir);
    EXPECT_EQ(readAll(dir + QStringLiteral("/preview.xml")), QString::fromLatin1(kSavedPreview));

    // Read back: the pages are selected with their modes, the windows wait for their devices.
    CGlobalData::releaseInstance();
    // Fetched anew because the old pointer died with the release. The fresh state also proves that
    // what follows comes from the file and not from memory.
    data = CGlobalData::instance();
    PageRecorder recorder;
    ASSERT_TRUE(loadPreview(dir, recorder.pages()));
    // The callbacks get the page number plus 2, so pages 0 and 2 appear as 2 and 4. Each page is
    // selected before its mode is set.
    EXPECT_EQ(recorder.calls, QStringList({"select 2", "mode 2 4", "select 4", "mode 4 9"}));
    // The entries follow the file, page by page, not the order of adding: device -1 on page 0 now
    // stands before device 8 on page 2. The unsigned id has turned back into -1.
    EXPECT_EQ(rows(data->getResumeList()),
              (QList<QList<int>>{{7, 0, 0, 0, 0, 0}, {-1, 1, 5, 1, 0, 0}, {8, 3, 130, 0, 0, 0}}));
    EXPECT_TRUE(data->getMonitorList().isEmpty()) << "nothing opens before the device is online";
}

TEST_F(GlobalDataTest, MalformedPreviewElementsAreLeftOut)
{
    // Four page elements are dropped whole: number 4 is past the last page, one has no number, one
    // is negative and one has a count that is no number. On page 3 the monitors without a channel
    // or with a worded device id go, leaving window 193.
    guitest::writeFile(QStringLiteral("u/preview.xml"), R"(<?xml version="1.0" encoding="UTF-8" ?>
<preview>
    <Other PageNo="1" />
    <page PageNo="4" WndCount="16" Detach="0" Actived="0">
        <Monitor WndNo="256" DeviceID="1" Channel="0" Stream="0" Record="0" Audio="0" />
    </page>
    <page WndCount="4" Detach="0" Actived="0">
        <Monitor WndNo="1" DeviceID="1" Channel="0" Stream="0" Record="0" Audio="0" />
    </page>
    <page PageNo="-1" WndCount="4" />
    <page PageNo="1" WndCount="x" />
    <page PageNo="3" WndCount="16" Detach="0" Actived="0">
        <Monitor WndNo="192" DeviceID="2" Stream="0" Record="0" Audio="0" />
        <Monitor WndNo="193" DeviceID="2" Channel="1" Stream="1" Record="1" Audio="1" />
        <Monitor WndNo="194" DeviceID="two" Channel="1" Stream="1" Record="0" Audio="0" />
    </page>
</preview>
)");
    PageRecorder recorder;
    ASSERT_TRUE(loadPreview(appDirectory() + QStringLiteral("/u"), recorder.pages()));
    EXPECT_EQ(recorder.calls, QStringList({"select 5", "mode 5 16"}));
    EXPECT_EQ(rows(data->getResumeList()), (QList<QList<int>>{{2, 1, 193, 1, 1, 1}}));

    // No file, an unreadable one or another root: nothing at all.
    guitest::writeFile(QStringLiteral("v/preview.xml"), "<views><page PageNo=\"0\" WndCount=\"4\"/></views>");
    // Cut off in the middle of a tag, so it does not parse, whereas the file before it is well
    // formed and only has the wrong root.
    guitest::writeFile(QStringLiteral("w/preview.xml"), "<preview><page");
    for (const char* folder : {"/none", "/v", "/w"}) {
        PageRecorder other;
        EXPECT_FALSE(loadPreview(appDirectory() + QLatin1String(folder), other.pages())) << folder;
        EXPECT_TRUE(other.calls.isEmpty()) << folder;
    }
    // The one entry is still that of the first file: failed loads neither add to the list nor
    // clear it.
    EXPECT_EQ(data->getResumeList().size(), 1);
}

TEST_F(GlobalDataTest, HostilePreviewFilesReopenNothing)
{
    // A valid file with one page and one window, from which the cases are built. Where a case is
    // accepted, exactly one resume entry has to come out.
    const QByteArray good = "<preview><page PageNo=\"1\" WndCount=\"4\"><Monitor WndNo=\"64\" DeviceID=\"1\" "
                            "Channel=\"0\" Stream=\"0\" Record=\"0\" Audio=\"0\"/></page></preview>";
    int n = 0;
    for (const auto& c : pelko::test::hostileXmlCases(good, pelko::xmlguard::kSmallFileBytes)) {
        SCOPED_TRACE(c.what);
        // A fresh state for each case, because entries left by an accepted one would upset the
        // next count.
        CGlobalData::releaseInstance();
        data = CGlobalData::instance();
        const QString dir = appDirectory() + QStringLiteral("/hostile%1").arg(n++);
        const QString file = dir + QStringLiteral("/preview.xml");
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_TRUE(c.make(file));
        guitest::DebugLogCapture log;
        PageRecorder recorder;
        EXPECT_EQ(loadPreview(dir, recorder.pages()), !c.refused);
        EXPECT_EQ(recorder.calls.isEmpty(), c.refused);
        EXPECT_EQ(data->getResumeList().size(), c.refused ? 0 : 1);
        // A refusal has to be logged exactly once with the file's path. The blank after the name
        // makes sure that the path ends there.
        EXPECT_EQ(log.countNaming(file + QLatin1Char(' ')), c.refused ? 1 : 0);
        if (c.notAFile) {
            // Saving at the end of the run neither waits on a pipe nor touches a directory.
            data->setMonitorPageOpen(0, true);
            savePreview(dir);
            struct stat info;
            // lstat() does not follow links, so it describes what stands at the path itself. It
            // must still be a directory or a pipe, not a regular file put in its place.
            ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode));
        }
    }
}

TEST_F(GlobalDataTest, PagesTheUserMayNotOpenAreNotReopened)
{
    guitest::writeFile(QStringLiteral("u/preview.xml"), R"(<preview>
    <page PageNo="0" WndCount="4" Detach="0" Actived="0">
        <Monitor WndNo="0" DeviceID="1" Channel="0" Stream="0" Record="0" Audio="0" />
    </page>
    <page PageNo="1" WndCount="1" Detach="0" Actived="0">
        <Monitor WndNo="64" DeviceID="1" Channel="1" Stream="0" Record="0" Audio="0" />
    </page>
</preview>)");
    PageRecorder recorder;
    // Callback id 2 is page 0, so of the two pages only page 1, id 3, may be reopened. Loading
    // still reports success.
    recorder.refused = {2};
    ASSERT_TRUE(loadPreview(appDirectory() + QStringLiteral("/u"), recorder.pages()));
    EXPECT_EQ(recorder.calls, QStringList({"select 3", "mode 3 1"}));
    EXPECT_EQ(rows(data->getResumeList()), (QList<QList<int>>{{1, 1, 64, 0, 0, 0}}));

    // The tour runs on page id 2, the refused one, so neither a selection nor a start is recorded.
    // Once the refusal is lifted, the same call selects the page first and then starts the tour.
    autoStartTour(recorder.pages());
    EXPECT_EQ(recorder.calls.size(), 2) << "no tour on a page the user may not open";
    recorder.refused.clear();
    autoStartTour(recorder.pages());
    // mid(2) skips the two calls recorded while loading.
    EXPECT_EQ(recorder.calls.mid(2), QStringList({"select 2", "tour 2"}));
}

} // namespace
