// The device-based record plan store: its tables, slots, schedules and the hand-over value.
#include "SqliteShell.h"
#include "StoreFixture.h"
#include "core/stores/RecordPlanManager.h"
#include "tests/support/Wait.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlRecord>
#include <cstdio>
#include <mutex>

using pelko::test::DeviceStoreFixture;

namespace {

// Exercises CRecordPlanManager against a real recordplan.db and config.ini. Each test starts with
// no manager instance, an idle hand-over value of 0 and links that write their calls into a list
// instead of touching windows. Slots and schedules go in by direct saves or through the queues,
// and come back through the getters or plain SQL, so memory and database can be checked apart. The
// hand-over value in config.ini is the state shared with the other side: setHandOver plays that
// side, getRecordPlanType shows what the manager left there. The side is picked through m_side,
// which the manager asks for through a link.
class RecordPlanTest : public DeviceStoreFixture
{
protected:
    void SetUp() override
    {
        DeviceStoreFixture::SetUp();
        // Drops an instance left by an earlier test; the next plan() call creates a new one.
        CRecordPlanManager::destroyInstance();
        setHandOver(0);
        m_side = CRecordPlanManager::WriterSide;
        calls().clear();
        CRecordPlanManager::Links links;
        // Reads m_side at the time of the call, so a test can change sides after set-up. The
        // captured fixture must outlive the link, which is why TearDown replaces the links.
        links.side = [this] { return m_side; };
        links.stopWindow = [](int window) { record("stop " + std::to_string(window)); };
        links.openWindow = [](int device, int channel, int window) {
            record("open " + std::to_string(device) + ":" + std::to_string(channel) + " in " +
                   std::to_string(window));
        };
        links.reloadDevices = [] { record("reload devices"); };
        CRecordPlanManager::setLinks(links);
    }
    void TearDown() override
    {
        // The manager goes before its links, because the side link points into this fixture.
        CRecordPlanManager::destroyInstance();
        CRecordPlanManager::setLinks({});
        setHandOver(0);
        DeviceStoreFixture::TearDown();
    }

    static CRecordPlanManager* plan() { return CRecordPlanManager::instance(); }

    // The other side writes the file as another process would: a new file put in its place, so
    // this thread shares no settings object with the stores thread.
    static void setHandOver(int value)
    {
        // The new file begins as a copy of the present one, so the other settings in config.ini
        // survive and only the hand-over value changes. An ASSERT failing here leaves this helper
        // only, not the calling test.
        const QString path = pelko::appDirectory() + "/config.ini";
        const QString next = path + ".next";
        // QFile::copy refuses to overwrite, so a leftover from an interrupted run would make the
        // copy fail.
        QFile::remove(next);
        if (QFile::exists(path)) {
            ASSERT_TRUE(QFile::copy(path, next));
        }
        {
            // The inner scope ends the settings object before the rename, so nothing is written to
            // the file after it has taken its place.
            QSettings settings(next, QSettings::IniFormat);
            settings.setValue("RecordPlan/RecordPlanType", value);
            settings.sync();
        }
        // std::rename replaces an existing target in one step, where QFile::rename would refuse; a
        // reader finds the old file or the new one, not a half-written one.
        ASSERT_EQ(std::rename(next.toLocal8Bit().constData(), path.toLocal8Bit().constData()), 0);
    }

    static std::vector<std::string>& calls()
    {
        static std::vector<std::string> list;
        return list;
    }
    static void record(const std::string& call)
    {
        // The lock covers appending only. Reading or clearing the list through calls() takes no
        // lock, so do that when no other thread can be recording.
        static std::mutex mutex;
        std::lock_guard<std::mutex> lock(mutex);
        calls().push_back(call);
    }

    // Channels count from 0 but their names from 1: channel 1 is named "CH2". A device and channel
    // of -1 make an unassigned slot.
    static RecordPlanDeviceInfo slot(int id, int device, int channel, const char* password = "pw")
    {
        RecordPlanDeviceInfo s{};
        s.ID = id;
        s.DeviceID = device;
        s.RecordChannel = channel;
        std::snprintf(s.Name, sizeof s.Name, "Cam %d", device);
        std::strcpy(s.Address, "127.0.0.9");
        std::strcpy(s.UserName, "admin");
        std::snprintf(s.Password, sizeof s.Password, "%s", password);
        std::snprintf(s.ChannelName, sizeof s.ChannelName, "CH%d", channel + 1);
        s.Port = 34567;
        s.RecordLen = 10;
        s.AlarmRecordLen = 60;
        return s;
    }

    // Gives every period its own numbers so that swapped days or columns show up. With mark 500,
    // day 3 period 5 starts at 500 + 300 + 5 = 805 and ends at 855.
    static RecordPlanTimeInfo schedule(int device, int channel, int mark)
    {
        RecordPlanTimeInfo t{};
        t.DeviceID = device;
        t.Channel = channel;
        for (int d = 0; d < 7; ++d) {
            // Runs 1, 2, 3, 4, 5, 6, 1 over the week. All six periods are filled whatever the
            // count, so a round trip also covers those beyond it.
            t.Days[d].PeriodNum = 1 + d % 6;
            for (int p = 0; p < 6; ++p)
                t.Days[d].Periods[p] = {4, mark + d * 100 + p, mark + d * 100 + p + 50};
        }
        return t;
    }

    // Returns the first column of the first row, or -1 when the statement fails or finds nothing.
    // A count of 0 thus differs from a failure, but a column that may itself hold -1 cannot be
    // told from a missing row.
    int scalar(const QString& sql)
    {
        QSqlQuery query;
        if (!plan()->store().exec(sql, {}, &query) || !query.next())
            return -1;
        return query.value(0).toInt();
    }

    std::vector<int> slotIds()
    {
        // Larger than the 36 slots the tests number, so a surplus entry would appear in the result
        // rather than be cut off.
        RecordPlanDeviceInfo all[40];
        const int n = plan()->getAllDevices(all, 40);
        std::vector<int> ids;
        for (int i = 0; i < n; ++i)
            ids.push_back(all[i].ID);
        return ids;
    }

    int m_side = CRecordPlanManager::WriterSide;
};

TEST_F(RecordPlanTest, TablesAreCreatedWithTheirExactStatements)
{
    // Called for its effect: creating the instance creates the database file and its tables.
    plan();
    ASSERT_TRUE(QFile::exists(m_userDir + "/recordplan.db"));
    QSqlQuery query;
    // SQLite keeps the text of each CREATE statement in sqlite_master, so this compares the
    // wording itself. It makes sqlite_sequence on its own for AUTOINCREMENT tables, hence the
    // exclusion.
    ASSERT_TRUE(plan()->store().exec(
        "SELECT name, sql FROM sqlite_master WHERE type='table' AND name<>'sqlite_sequence' "
        "ORDER BY name",
        {}, &query));
    std::map<QString, QString> schema;
    while (query.next())
        schema[query.value(0).toString()] = query.value(1).toString();
    EXPECT_EQ(schema, (std::map<QString, QString>{{"Devices", CRecordPlanManager::kCreateDevices},
                                                  {"Time", CRecordPlanManager::kCreateTime}}));
    EXPECT_FALSE(plan()->createTables(0)) << "the table exists";
    const QString shown = pelko::test::shellSchema(m_userDir + "/recordplan.db");
    EXPECT_TRUE(shown.contains(QString(CRecordPlanManager::kCreateDevices) + ";\n")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString(CRecordPlanManager::kCreateTime) + ";\n")) << shown.toStdString();
}

TEST_F(RecordPlanTest, SlotsKeepTheirPasswordThroughSavesAndLoads)
{
    // The quotes in the password and the name would break a statement that pasted values into its
    // text.
    RecordPlanDeviceInfo s = slot(5, 7, 1, "it's secret");
    std::strcpy(s.Name, "O'Brien");
    ASSERT_EQ(plan()->saveDevice(&s), 1);
    EXPECT_EQ(s.ID, 5);
    QSqlQuery query;
    ASSERT_TRUE(plan()->store().exec("SELECT Password, Name FROM Devices WHERE ID=5", {}, &query));
    ASSERT_TRUE(query.next());
    const QString stored = query.value(0).toString();
    EXPECT_NE(stored, "it's secret") << "enciphered at rest";
    EXPECT_EQ(query.value(1).toString(), "O'Brien");
    // Ends the open SELECT before the loop destroys the manager and with it the database
    // connection.
    query.finish();

    // Loaded and saved again: the same cipher text, not the cipher of the cipher.
    for (int round = 0; round < 2; ++round) {
        // A new instance has to take the slot from the file, so the password compared below has
        // really been deciphered.
        CRecordPlanManager::destroyInstance();
        ASSERT_TRUE(plan()->loadDevices());
        RecordPlanDeviceInfo loaded[36];
        ASSERT_EQ(plan()->getAllDevices(loaded, 36), 1);
        EXPECT_STREQ(loaded[0].Password, "it's secret");
        EXPECT_STREQ(loaded[0].ChannelName, "CH2");
        EXPECT_EQ(loaded[0].AlarmRecordLen, 60);
        ASSERT_EQ(plan()->saveDevice(&loaded[0]), 1);
        ASSERT_TRUE(plan()->store().exec("SELECT Password FROM Devices WHERE ID=5", {}, &query));
        ASSERT_TRUE(query.next());
        // This holds only while enciphering the same password gives the same text each time; a
        // random salt would break it.
        EXPECT_EQ(query.value(0).toString(), stored);
        query.finish();
    }
}

TEST_F(RecordPlanTest, ASlotKeepsItsNumberAndLosesItsOldSchedule)
{
    // Slot 36 goes in first so that a row id handed out by the database would be 37, not the 1
    // expected for the next slot.
    RecordPlanDeviceInfo last = slot(36, 9, 0);
    ASSERT_EQ(plan()->saveDevice(&last), 1);
    RecordPlanDeviceInfo first = slot(1, 7, 1);
    ASSERT_EQ(plan()->saveDevice(&first), 1);
    EXPECT_EQ(first.ID, 1) << "the slot number, not the next free row id";
    EXPECT_EQ(slotIds(), (std::vector<int>{1, 36}));

    ASSERT_TRUE(plan()->saveTime(schedule(7, 1, 1000)));
    ASSERT_TRUE(plan()->saveTime(schedule(9, 0, 2000)));
    // A schedule takes one row per weekday, so two schedules make 14.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Time"), 14);
    // Slot 1 now records device 8: the schedule of device 7 channel 1 goes, the other stays.
    RecordPlanDeviceInfo moved = slot(1, 8, 0);
    ASSERT_EQ(plan()->saveDevice(&moved), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Time WHERE DeviceID=7"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Time WHERE DeviceID=9"), 7);
    EXPECT_EQ(scalar("SELECT DeviceID FROM Devices WHERE ID=1"), 8);

    // Lookups from the database and from memory.
    EXPECT_TRUE(plan()->hasDevice(8, CRecordPlanManager::FromDatabase));
    EXPECT_TRUE(plan()->hasDevice(8, CRecordPlanManager::FromMemory));
    EXPECT_FALSE(plan()->hasDevice(7, CRecordPlanManager::FromMemory));
    // 2 is neither the database nor the memory source, and the answer is false although device 8
    // has a slot.
    EXPECT_FALSE(plan()->hasDevice(8, 2));
    EXPECT_EQ(plan()->getRecordDeviceId(9, 0, CRecordPlanManager::FromDatabase), 36);
    EXPECT_EQ(plan()->getRecordDeviceId(9, 0, CRecordPlanManager::FromMemory), 36);
    // Device 9 is planned on channel 0 only. Slot numbers start at 1, which leaves 0 free to mean
    // none.
    EXPECT_EQ(plan()->getRecordDeviceId(9, 1, CRecordPlanManager::FromMemory), 0);

    // Unassigned slots are not listed; the caller's capacity is kept.
    RecordPlanDeviceInfo unassigned = slot(2, -1, -1);
    ASSERT_EQ(plan()->saveDevice(&unassigned), 1);
    EXPECT_EQ(slotIds(), (std::vector<int>{1, 36}));
    // Two slots are assigned, but an array of one must receive one entry and the count must say
    // so.
    RecordPlanDeviceInfo one[1];
    EXPECT_EQ(plan()->getAllDevices(one, 1), 1);

    ASSERT_TRUE(plan()->removeDevice(slot(36, 9, 0)));
    EXPECT_EQ(slotIds(), (std::vector<int>{1}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Devices WHERE DeviceID=9"), 0);
}

TEST_F(RecordPlanTest, SchedulesRoundTripAndWeekDaySevenIsIgnored)
{
    const RecordPlanTimeInfo saved = schedule(7, 1, 500);
    ASSERT_TRUE(plan()->saveTime(saved));
    RecordPlanTimeInfo changed = saved;
    changed.Days[3].Periods[5].EndTime = 86399;
    ASSERT_TRUE(plan()->saveTime(changed)); // updates the seven rows
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Time"), 7);

    RecordPlanTimeInfo read{};
    ASSERT_TRUE(plan()->getTime(7, 1, &read, CRecordPlanManager::FromDatabase));
    EXPECT_EQ(std::memcmp(&read, &changed, sizeof read), 0);

    // A row of weekday 7 (and one of device 9 holding only such a row) is not taken.
    QVariantList row{9, 0, 7, 1};
    // Six periods of three columns, which with the four values above fill the 22 placeholders.
    for (int n = 0; n < 18; ++n)
        row << 1;
    for (int device : {7, 9}) {
        row[0] = device;
        ASSERT_TRUE(plan()->store().exec(
            "INSERT INTO Time "
            "(DeviceID,Channel,WeekDay,PeriodNum,RecordType_0,StartTime_0,EndTime_0,RecordType_1,"
            "StartTime_1,EndTime_1,RecordType_2,StartTime_2,EndTime_2,RecordType_3,StartTime_3,EndTime_3,"
            "RecordType_4,"
            "StartTime_4,EndTime_4,RecordType_5,StartTime_5,EndTime_5) "
            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            row));
        row[1] = 1;
    }
    // The rows above went in by plain SQL behind the manager's back, so its memory has to be
    // loaded again to meet them.
    ASSERT_TRUE(plan()->loadTimes());
    ASSERT_TRUE(plan()->getTime(7, 1, &read, CRecordPlanManager::FromMemory));
    EXPECT_EQ(std::memcmp(&read, &changed, sizeof read), 0);
    // The only row of device 9 was the one of weekday 7, so no schedule may come into being for
    // it.
    EXPECT_FALSE(plan()->getTime(9, 1, &read, CRecordPlanManager::FromMemory));
    EXPECT_FALSE(plan()->getTime(7, 1, &read, 3));

    ASSERT_TRUE(plan()->deleteTime(7, 1));
    EXPECT_FALSE(plan()->getTime(7, 1, &read, CRecordPlanManager::FromDatabase));
}

TEST_F(RecordPlanTest, TheWriterSavesOnlyWhileTheHandOverValueIsIdle)
{
    // Each saveQueuedOnce call saves one entry, so 35 slots take 35 calls, and each needs the
    // value still idle after the one before.
    for (int id = 1; id <= 35; ++id)
        plan()->queueDevice(slot(id, 100 + id, 0));
    for (int id = 1; id <= 35; ++id)
        ASSERT_TRUE(plan()->saveQueuedOnce());
    EXPECT_EQ(plan()->getRecordPlanType(), 0) << "slots 1-35 leave it idle";
    // Queued ahead of slot 36 on purpose, to show that the kind of entry decides the order and not
    // the time of queueing.
    plan()->queueTime(schedule(101, 0, 0));
    plan()->queueDevice(slot(36, 136, 0));
    ASSERT_TRUE(plan()->saveQueuedOnce()); // slots go before schedules
    EXPECT_EQ(plan()->getRecordPlanType(), 1) << "slot 36 hands the slots over";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Devices"), 36);

    // Anything but 0 blocks the writer, negative values included. The refused schedule stays
    // queued and is saved below once the value is 0 again.
    for (int value : {1, 3, 4, -1}) {
        setHandOver(value);
        EXPECT_FALSE(plan()->saveQueuedOnce()) << value;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Time"), 0)
        << "nothing saved while the reader side has not reloaded";
    setHandOver(0);
    ASSERT_TRUE(plan()->saveQueuedOnce());
    EXPECT_EQ(plan()->getRecordPlanType(), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Time"), 7);
    // Saving the schedule left a 3 behind; without this reset the refusal would come from the
    // value and not from the empty queues.
    setHandOver(0);
    EXPECT_FALSE(plan()->saveQueuedOnce()) << "both queues are empty";
}

TEST_F(RecordPlanTest, TheStoresThreadSavesQueuedSlots)
{
    plan()->startThread();
    // Slot 36 is the one whose save sets the hand-over value, which the last check relies on.
    plan()->queueDevice(slot(36, 7, 2));
    // Waits on the row, not on config.ini, which the thread reads at every pass.
    EXPECT_TRUE(
        pelko::test::waitUntil([&] { return scalar("SELECT RecordChannel FROM Devices WHERE ID=36") == 2; }));
    // The hand-over value is written before the thread looks at its stop flag again.
    EXPECT_TRUE(plan()->stopThread());
    EXPECT_EQ(plan()->getRecordPlanType(), 1);
}

// While the other side holds the hand-over value the thread keeps the change; it saves it once the
// value is idle again, which only the settings file tells.
TEST_F(RecordPlanTest, TheStoresThreadWaitsOutTheOtherSidesHandOver)
{
    // Set before the thread starts, so that its first pass already finds the value taken.
    setHandOver(1);
    plan()->startThread();
    // Neither slot is number 36, so saving the first leaves the value idle and the second can
    // follow without another hand-over.
    plan()->queueDevice(slot(5, 7, 3));
    plan()->queueDevice(slot(6, 8, 1));
    setHandOver(0);
    EXPECT_TRUE(pelko::test::waitUntil([&] {
        return scalar("SELECT RecordChannel FROM Devices WHERE ID=5") == 3 &&
               scalar("SELECT RecordChannel FROM Devices WHERE ID=6") == 1;
    }));
    EXPECT_TRUE(plan()->stopThread());
}

// The other side may rewrite the value to one of the same length within one tick of the file
// system's clock, so that the file keeps its size and time; the change is seen all the same.
TEST_F(RecordPlanTest, AHandOverRewrittenWithinOneClockTickIsSeen)
{
    const QString path = pelko::appDirectory() + "/config.ini";
    setHandOver(1);
    const QDateTime written = QFileInfo(path).lastModified();
    // Makes the manager read the old value first, so that anything it remembers about the file is
    // in place before the rewrite.
    EXPECT_EQ(plan()->getRecordPlanType(), 1);
    setHandOver(0);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Puts the earlier time back on the new file. The values 1 and 0 are equally long, so size
        // and time both match the file read before.
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    // Without equal times the checks below would pass for the wrong reason.
    ASSERT_EQ(QFileInfo(path).lastModified(), written);
    EXPECT_EQ(plan()->getRecordPlanType(), 0);
    plan()->queueDevice(slot(5, 7, 3));
    EXPECT_TRUE(plan()->saveQueuedOnce());
    EXPECT_EQ(scalar("SELECT RecordChannel FROM Devices WHERE ID=5"), 3);
}

// The writer clears 4 and values out of range, but leaves 1 and 3 for the reader. The reader
// answers 1 or 3 with 4. A full round for slots is 0, then 1 from the writer's save, 4 from the
// reader, and 0 from the writer again. A side that is neither changes nothing.
TEST_F(RecordPlanTest, SyncStepsOfBothSides)
{
    const struct
    {
        int side;
        int before;
        int after;
    } cases[] = {
        {CRecordPlanManager::WriterSide, 4, 0},
        {CRecordPlanManager::WriterSide, -3, 0},
        {CRecordPlanManager::WriterSide, 9, 0},
        {CRecordPlanManager::WriterSide, 1, 1},
        {CRecordPlanManager::WriterSide, 3, 3},
        {CRecordPlanManager::ReaderSide, 1, 4},
        {CRecordPlanManager::ReaderSide, 3, 4},
        {CRecordPlanManager::ReaderSide, 4, 0},
        {CRecordPlanManager::ReaderSide, 0, 0},
        {CRecordPlanManager::ReaderSide, -3, -3},
        {2, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " value " << c.before);
        // Side and value must both be set before the worker starts, since it asks for them while
        // running.
        m_side = c.side;
        setHandOver(c.before);
        plan()->startSyncWorker();
        ASSERT_TRUE(plan()->waitSyncWorker());
        EXPECT_EQ(plan()->getRecordPlanType(), c.after);
    }
}

TEST_F(RecordPlanTest, TheReaderMergesSlotsAndStopsWindowsOfDevicesThatLeft)
{
    RecordPlanDeviceInfo a = slot(1, 7, 0);
    RecordPlanDeviceInfo b = slot(2, 8, 0);
    RecordPlanDeviceInfo c = slot(3, 9, 1);
    for (RecordPlanDeviceInfo* s : {&a, &b, &c})
        ASSERT_EQ(plan()->saveDevice(s), 1);
    // The other process removed slot 2 (device 8) from the plan.
    ASSERT_TRUE(plan()->store().exec("DELETE FROM Devices WHERE ID=2"));
    // Drops whatever the saves recorded, so the list below holds the calls of the sync step alone.
    calls().clear();

    // The DELETE bypassed the manager, which still holds slot 2 in memory. The reader's step finds
    // the difference and stops window 1, as windows count from 0 and slots from 1. The unchanged
    // slots 1 and 3 cause no calls.
    m_side = CRecordPlanManager::ReaderSide;
    setHandOver(1);
    plan()->syncStep();
    EXPECT_EQ(calls(), (std::vector<std::string>{"stop 1", "reload devices"}));
    EXPECT_EQ(slotIds(), (std::vector<int>{1, 3}));
    EXPECT_EQ(plan()->getRecordPlanType(), 4);
}

// A null pointer stands for no slot on that side of the change. Only the same device on another
// channel is opened again; a different device just stops the old window.
TEST_F(RecordPlanTest, ASlotChangeMovesTheLiveView)
{
    const RecordPlanDeviceInfo old = slot(3, 7, 0);
    const RecordPlanDeviceInfo otherDevice = slot(3, 8, 0);
    // Equal to the old slot but a separate object, so the comparison has to go by content and not
    // by address.
    const RecordPlanDeviceInfo sameChannel = slot(3, 7, 0);
    // Its other slot number shows which slot names which window: the old slot 3 gives the stop of
    // window 2, the new slot 4 the opening in window 3.
    const RecordPlanDeviceInfo otherChannel = slot(4, 7, 2);
    const struct
    {
        const RecordPlanDeviceInfo* oldSlot;
        const RecordPlanDeviceInfo* newSlot;
        std::vector<std::string> calls;
    } cases[] = {
        {nullptr, &old, {}},
        {&old, nullptr, {"stop 2"}},
        {&old, &otherDevice, {"stop 2"}},
        {&old, &sameChannel, {}},
        {&old, &otherChannel, {"stop 2", "open 7:2 in 3"}},
    };
    for (const auto& c : cases) {
        calls().clear();
        plan()->applyDeviceChange(c.oldSlot, c.newSlot);
        EXPECT_EQ(calls(), c.calls);
    }
}

TEST_F(RecordPlanTest, ACloudAccountKeepsNoPlan)
{
    // Has to come before the first plan() call, since creating the manager under a device account
    // would already create the database file.
    pelko::setAccountKind(pelko::AccountCloud);
    RecordPlanDeviceInfo s = slot(1, 7, 0);
    // 0 means nothing was saved, where the device account tests get 1.
    EXPECT_EQ(plan()->saveDevice(&s), 0);
    EXPECT_FALSE(plan()->createTables(1));
    EXPECT_FALSE(plan()->loadDevices());
    EXPECT_FALSE(plan()->loadTimes());
    EXPECT_FALSE(QFile::exists(m_userDir + "/recordplan.db"));
}

} // namespace
