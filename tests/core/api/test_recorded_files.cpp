// A client login ties the user's recorded-files store to the library: finished local recordings
// reported by the preview handle are indexed and found by the local search, and the window record
// plans are written through and come back at the next login.
#include "test_login_fixture.h"

#include "core/api/PlaybackHandle.h"
#include "core/api/PreviewHandle.h"
#include "core/base/CodePage.h"
#include "core/stores/StorageManager.h"
#include "core/stores/UserSettings.h"
#include "tests/support/FaultyFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace pelko::test {
namespace {

class RecordedFilesLoginTest : public LoginFixture
{
protected:
    void SetUp() override
    {
        LoginFixture::SetUp();
        CStorageManager::destroyInstance();
        CRecordSettingsCache::destroyInstance();
        registerPlaybackParts();
    }
    void TearDown() override
    {
        CPreviewHandle::setRecordFileSink({});
        CRecordSettingsCache::instance()->setPlanStore(nullptr);
        LoginFixture::TearDown();
        CStorageManager::destroyInstance();
        CRecordSettingsCache::destroyInstance();
    }

    void loginAdmin()
    {
        const int reloads = reloadsSinceSetUp(); // the reload may end before the login returns
        ASSERT_EQ(Pelko_Client_UserLogin("admin", "plume", 0, nullptr), 1);
        ASSERT_TRUE(waitForReloads(reloads + 1));
    }
    // Adds a device of the logged-in user; its id, or 0.
    static int addDevice(const char* name, const char* address)
    {
        Pelko_DeviceInfo d;
        initDeviceInfo(&d);
        pelko::copyToField(d.Name, name);
        pelko::copyToField(d.Address, address);
        EXPECT_EQ(CClientContext::instance()->addDevice(&d), 1);
        return d.ID;
    }
};

// The preview handle's report of a recording of live window 3 that ended: "<root>/4/<name>".
void reportFinished(int deviceId, const QString& root, const char* name)
{
    ModuleMessage m;
    m.type = 10;
    m.kind = kMessageNotify;
    m.lDeviceID = deviceId;
    m.param1 = 1;
    m.param3 = 3;
    m.param4 = 4;
    m.param8 = 1709287200;
    m.param9 = 1709287260;
    ModuleMessage::setText(m.text, name);
    ModuleMessage::setText(m.text2, root.toLocal8Bit().constData());
    CPreviewHandle::instance()->onNotify(m);
}

TEST_F(RecordedFilesLoginTest, FinishedRecordingsAreIndexedAndFound)
{
    loginAdmin();
    const int deviceId = addDevice("Porch", "127.0.0.77");
    ASSERT_GT(deviceId, 0);

    const QString root = pelko::dataDirectory() + QStringLiteral("/rec");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/4")));
    QFile file(root + QStringLiteral("/4/20240301100000.h264"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'v'));
    file.close();

    reportFinished(deviceId, root, "20240301100000.h264");

    Pelko_RecordInfo out[2] = {};
    int count = 2;
    ASSERT_EQ(Pelko_Client_QureyLocalRecordByChannel(deviceId, 1, 1709287000, 1709288000, 0, out, &count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(out[0].DeviceID, deviceId);
    EXPECT_EQ(out[0].Channel, 1);
    EXPECT_EQ(out[0].Param1, 3);
    EXPECT_EQ(out[0].Source, 0);
    EXPECT_EQ(out[0].RecordType, 4);
    EXPECT_EQ(out[0].FileSize, 8);
    EXPECT_EQ(out[0].BeginTime, 1709287200);
    EXPECT_EQ(out[0].EndTime, 1709287260);
    EXPECT_EQ(QString::fromLocal8Bit(out[0].FileName), file.fileName());
    EXPECT_TRUE(QFile::exists(pelko::dataDirectory() + QStringLiteral("/storage.db")));
}

TEST_F(RecordedFilesLoginTest, ARecordingPathIsIndexedWholeOrNotAtAll)
{
    loginAdmin();
    const int deviceId = addDevice("Gate", "127.0.0.78");
    ASSERT_GT(deviceId, 0);
    QTemporaryDir base(QStringLiteral("/tmp/pelko-rec-XXXXXX"));
    ASSERT_TRUE(base.isValid());
    const char* const name = "20240301100000.h264";
    const int tail = int(std::strlen("/4/")) + int(std::strlen(name));

    // A path of the longest length the record keeps is indexed and found whole; one a byte
    // longer is not indexed at all (a cut path would name another file).
    QString indexed;
    for (const int bytes : {int(kRecordFilePathSize) - 1, int(kRecordFilePathSize)}) {
        SCOPED_TRACE(bytes);
        const QString root = base.path() + QLatin1Char('/') +
                             QString(bytes - tail - int(base.path().size()) - 1, QLatin1Char('d'));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/4")));
        QFile file(root + QStringLiteral("/4/") + QLatin1String(name));
        ASSERT_EQ(file.fileName().toLocal8Bit().size(), bytes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'v'));
        file.close();
        if (indexed.isEmpty())
            indexed = file.fileName();
        reportFinished(deviceId, root, name);

        Pelko_RecordInfo out[2] = {};
        int count = 2;
        ASSERT_EQ(Pelko_Client_QureyLocalRecordByChannel(deviceId, 1, 1709287000, 1709288000, 0, out, &count),
                  1);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(QString::fromLocal8Bit(out[0].FileName), indexed);
        RecordFileList rows;
        CStorageManager::instance()->selectOldestRecordFiles(&rows, {});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(QString::fromLocal8Bit(rows.at(0).FilePath), indexed);
        // A file left out of the index stays where it is.
        EXPECT_TRUE(file.exists());
    }
}

TEST_F(RecordedFilesLoginTest, WindowPlansAreWrittenThroughAndComeBackAtTheNextLogin)
{
    loginAdmin();
    RecordPlanEntry plan = defaultRecordPlanEntry(4);
    plan.Enable = 1;
    plan.Begin = 60;
    plan.End = 120;
    plan.bWedn = 1;
    ASSERT_EQ(Pelko_Client_SetRecordPlan(&plan), 1);
    plan.End = 180;
    ASSERT_EQ(Pelko_Client_SetRecordPlan(&plan), 1);

    // A fresh cache, as after a restart. Another user's store holds no plan of this user.
    CRecordSettingsCache::destroyInstance();
    CStorageManager::destroyInstance();
    RecordPlanEntry out{};
    ASSERT_GT(Pelko_Client_AddUser("operator", "op", 0x3), 0);
    const int reloads = reloadsSinceSetUp(); // the reload may end before the login returns
    ASSERT_EQ(Pelko_Client_UserLogin("operator", "op", 0, nullptr), 1);
    ASSERT_TRUE(waitForReloads(reloads + 1));
    EXPECT_EQ(Pelko_Client_GetRecordPlan(4, &out), -1);
    // The user's next login brings the plan back.
    loginAdmin();
    ASSERT_EQ(Pelko_Client_GetRecordPlan(4, &out), 1);
    EXPECT_EQ(out.Enable, 1);
    EXPECT_EQ(out.Begin, 60);
    EXPECT_EQ(out.End, 180);
    EXPECT_EQ(out.bWedn, 1);
    EXPECT_EQ(out.DaysOfWeek, 1);
}

// A window's plan on a data folder that stops taking writes while the library works: read-only (a
// read-only bind mount over the user's folder) or full (a filled 1 MB tmpfs over it). The plan
// takes effect, but the caller learns that the store did not keep it, and why; the application
// hears of it once; once the folder takes writes the next plan is kept and that is told too.
class WindowPlanFaults : public RecordedFilesLoginTest,
                         public ::testing::WithParamInterface<FaultyFolder::Kind>
{
};

TEST_P(WindowPlanFaults, APlanTheStoreDidNotKeepAnswersWhy)
{
    loginAdmin();
    takeEvents();
    auto folder = std::make_unique<FaultyFolder>(pelko::dataDirectory(), GetParam());
    ASSERT_TRUE(folder->failing());
    const int expected = folder->expectedResult();
    RecordPlanEntry plan = defaultRecordPlanEntry(4);
    plan.Enable = 1;
    plan.Begin = 60;
    EXPECT_EQ(Pelko_Client_SetRecordPlan(&plan), expected);
    plan.Begin = 90;
    EXPECT_EQ(Pelko_Client_SetRecordPlan(&plan), expected);
    std::vector<RecordPlanEntry> plans{defaultRecordPlanEntry(5), defaultRecordPlanEntry(4)};
    EXPECT_EQ(Pelko_Client_SetRecordPlans(plans.data(), int(plans.size())), expected);
    const auto textEvents = [] {
        std::vector<RecordedEvent> out;
        for (RecordedEvent& e : takeEvents()) {
            if (e.kind == PELKO_EVENT_KIND_TEXT)
                out.push_back(std::move(e));
        }
        return out;
    };
    std::vector<RecordedEvent> events = textEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, PELKO_EVENT_TEXT_STORE_NOT_SAVED);
    EXPECT_EQ(events[0].p1, expected);
    EXPECT_EQ(events[0].text, "storage");

    folder->restore();
    plan.Begin = 120;
    EXPECT_EQ(Pelko_Client_SetRecordPlan(&plan), 1);
    EXPECT_EQ(Pelko_Client_SetRecordPlans(plans.data(), int(plans.size())), 1);
    events = textEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, PELKO_EVENT_TEXT_STORE_SAVES_AGAIN);
    EXPECT_EQ(events[0].text, "storage");
    // What the answers said is kept is in the file, the windows whose first plan was lost too.
    std::map<int, RecordPlanEntry> stored;
    ASSERT_TRUE(CStorageManager::instance()->loadRecordPlans(
        [&stored](const RecordPlanEntry& e) { stored[e.Wnd] = e; }));
    EXPECT_EQ(stored.count(4), 1u);
    EXPECT_EQ(stored.count(5), 1u);
}

INSTANTIATE_TEST_SUITE_P(Folders, WindowPlanFaults,
                         ::testing::Values(FaultyFolder::Kind::ReadOnly, FaultyFolder::Kind::Full),
                         [](const ::testing::TestParamInfo<FaultyFolder::Kind>& info) {
                             return std::string(info.param == FaultyFolder::Kind::Full ? "Full" : "ReadOnly");
                         });

// The file change counter of an SQLite database (header bytes 24-27): one step per write
// transaction committed to the file; 0 when it cannot be read.
quint32 changeCounter(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(28);
    return header.size() == 28 ? qFromBigEndian<quint32>(header.constData() + 24) : 0;
}

TEST_F(RecordedFilesLoginTest, ManyWindowPlansAreOneWriteOfTheStoreAndOnePlanStillStoresAlone)
{
    loginAdmin();
    RecordPlanEntry first = defaultRecordPlanEntry(0);
    ASSERT_EQ(Pelko_Client_SetRecordPlan(&first), 1);
    const QString file = CStorageManager::instance()->store().filePath();
    const quint32 before = changeCounter(file);
    ASSERT_GT(before, 0u);

    // Sixty-four windows, the first already stored: one commit for the lot.
    std::vector<RecordPlanEntry> plans;
    for (int window = 0; window < 64; ++window) {
        RecordPlanEntry plan = defaultRecordPlanEntry(window);
        plan.Enable = 1;
        plan.Begin = window * 60;
        plan.End = window * 60 + 30;
        plans.push_back(plan);
    }
    ASSERT_EQ(Pelko_Client_SetRecordPlans(plans.data(), int(plans.size())), 1);
    EXPECT_EQ(changeCounter(file), before + 1);
    EXPECT_EQ(Pelko_Client_SetRecordPlans(nullptr, 4), -1);
    EXPECT_EQ(Pelko_Client_SetRecordPlans(plans.data(), 0), -1);

    // One window alone, as before.
    RecordPlanEntry alone = defaultRecordPlanEntry(70);
    alone.Begin = 5;
    ASSERT_EQ(Pelko_Client_SetRecordPlan(&alone), 1);
    EXPECT_GT(changeCounter(file), before + 1);

    RecordPlanEntry out{};
    ASSERT_EQ(Pelko_Client_GetRecordPlan(63, &out), 1);
    EXPECT_EQ(out.End, 63 * 60 + 30);
    // What the file keeps: every window with its values.
    CStorageManager::destroyInstance();
    std::map<int, RecordPlanEntry> stored;
    ASSERT_TRUE(CStorageManager::instance()->loadRecordPlans(
        [&stored](const RecordPlanEntry& e) { stored[e.Wnd] = e; }));
    ASSERT_EQ(stored.size(), 65u);
    for (int window = 0; window < 64; ++window) {
        EXPECT_EQ(stored[window].Enable, 1) << window;
        EXPECT_EQ(stored[window].Begin, window * 60) << window;
        EXPECT_EQ(stored[window].End, window * 60 + 30) << window;
    }
    EXPECT_EQ(stored[70].Begin, 5);
}

} // namespace
} // namespace pelko::test
