// The manager's construction, the LAN search list and its thread, the alarm list with its counter
// and the saved views, fed through the facade as the library would feed it.
#include "models_fixture.h"

#include "gui/app/CrossThreadFence.h"
#include "gui/app/SearchDeviceThread.h"

#include <QDateTime>
#include <QSet>
#include <cstring>
#include <thread>

namespace {

using guitest::dumpModel;
using namespace ModelRole;

// With no device in the world, nothing answers on its own: the rows in the tests on it come from
// what they add, emit and feed themselves.
const QByteArray kEmptyWorld = R"({ "settings": { "failDelayMs": 5 }, "devices": [] })";

class ListModels : public guitest::ModelsOnWorld
{
protected:
    void SetUp() override { start(kEmptyWorld); }
};

// Zeroing the record first leaves the IPv6 fields and whatever else is not set here empty, and
// copying at most one byte less than each field holds keeps the closing zero. Port, mask and
// gateway are the same for every record, which is why 34567 turns up in each expected row.
Pelko_LanDeviceInfo lanRecord(const char* address, const char* serial, int vendor, const char* mac)
{
    Pelko_LanDeviceInfo info;
    std::memset(&info, 0, sizeof info);
    std::strncpy(info.Address, address, sizeof info.Address - 1);
    std::strncpy(info.Serial, serial, sizeof info.Serial - 1);
    std::strncpy(info.MAC, mac, sizeof info.MAC - 1);
    std::strcpy(info.Mask, "255.0.0.0");
    std::strcpy(info.Gateway, "127.0.0.1");
    info.Port = 34567;
    info.Vendor = vendor;
    return info;
}

TEST_F(ListModels, ModelsAndHeadersAtConstruction)
{
    const struct
    {
        int type;
        int columns;
        const char* headers;
    } cases[] = {
        {MODEL_LAN_SEARCH, 6, " | Name | CloudID | IP/Port | Vendor | Group"},
        {MODEL_DEVICE_LIST, 7, " | Name | CloudID | IP/Port | Group | Status | Operation"},
        {MODEL_ALARM_LIST, 6, "No. | Processing Status | Alarm Type | Time | Device | Channel"},
        {MODEL_PLAN_LIST, 3, "Plan Name | Plan Description | Operation"},
        {MODEL_BATCH_UPGRADE, 7,
         " | Device Name | Device Status | Device Type | Group | Upgrade Progress | Result"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(model(c.type), nullptr) << c.type;
        EXPECT_EQ(model(c.type)->columnCount(), c.columns) << c.type;
        EXPECT_ROWS(guitest::dumpHeaders(model(c.type)), QString::fromLatin1(c.headers)) << c.type;
    }
    EXPECT_EQ(manager->getModel(12), nullptr);
    EXPECT_EQ(manager->getModel(-1), nullptr);
    // Every model is its own, the alarm configuration tree included.
    QSet<QStandardItemModel*> models;
    // A set drops repeats, so twelve entries for the types 0 to 11 mean that no two types share a
    // model.
    for (int type = 0; type <= 11; ++type)
        models.insert(model(type));
    EXPECT_EQ(models.size(), 12);
    EXPECT_ROWS(manager->findGroupItem(MODEL_ALARM_CONFIG_TREE, group)->text(), QStringLiteral("Site"));
    // The group just made shows in every tree, and nowhere else.
    for (int type = MODEL_DEVICE_TREE; type <= MODEL_ALARM_CONFIG_TREE; ++type)
        EXPECT_NE(manager->findGroupItem(type, group), nullptr) << type;
    EXPECT_EQ(manager->findGroupItem(MODEL_DEVICE_LIST, group), nullptr);
}

TEST_F(ListModels, LanResultsHideOnlyDevicesThatAreReallyManaged)
{
    ASSERT_GT(addByAddress(QStringLiteral("127.0.0.51"), QStringLiteral("Porch")), 0);
    // This device has no address, only a cloud id made of serial, underscore and MAC. The second
    // result below has to match on the serial part alone, since its MAC ends in 77 and not in 99.
    ASSERT_GT(logic->addDevice(group, 2, QString(), 34567,
                               QStringLiteral("a3f1c0de11220099_00:12:31:a0:00:99"), QStringLiteral("admin"),
                               QString(), QStringLiteral("Cloud cam"), 0),
              0);
    ASSERT_EQ(model(MODEL_DEVICE_LIST)->rowCount(), 2);

    // The first two results belong to managed devices and must be hidden; the next two have an
    // empty serial or address, which must not match the empty one of a managed device. Five of the
    // seven are left.
    const Pelko_LanDeviceInfo results[] = {
        lanRecord("127.0.0.51", "f00dcafe00000051", 0, "00:12:31:b0:00:51"), // address of a managed device
        lanRecord("127.0.0.77", "a3f1c0de11220099", 0, "00:12:31:b0:00:77"), // serial of a managed cloud id
        lanRecord("127.0.0.78", "", 0, "00:12:31:b0:00:78"),       // no serial, as "Porch" has no cloud id
        lanRecord("", "f00dcafe00000002", 0, "00:12:31:b0:00:02"), // no address, as "Cloud cam" has none
        lanRecord("127.0.0.79", "SN", 1, "00:12:31:b0:00:79"),
        lanRecord("127.0.0.80", "JC80", 5, "00:12:31:b0:00:80"),
        lanRecord("127.0.0.81", "DH81", 3, "00:12:31:b0:00:81"),
    };
    manager->onStartSearchDevice();
    for (const auto& r : results)
        emit logic->searchedOneDevice(r, 0);
    // The vendor decides how the name role (+2) is built: vendor 0 joins serial and MAC, so an
    // empty serial leaves a leading underscore; vendors 1 and 5 repeat the serial, as in SN_SN;
    // vendor 3 leaves it empty. The CloudID column shows the serial for vendors 0 and 5 and "Not
    // Available" for 1 and 3.
    EXPECT_ROWS(
        dump(MODEL_LAN_SEARCH, {Name, Vendor}),
        QStringList({
            "[ ] {+2=_00:12:31:b0:00:78 +14=0} | 127.0.0.78 |  | 127.0.0.78:34567 | Quor {+14=0} | Default "
            "Group",
            "[ ] {+2=f00dcafe00000002_00:12:31:b0:00:02 +14=0} |  | f00dcafe00000002 | :34567 | Quor {+14=0} "
            "| "
            "Default Group",
            "[ ] {+2=SN_SN +14=1} | 127.0.0.79 | Not Available | 127.0.0.79:34567 | Onvif {+14=1} | Default "
            "Group",
            "[ ] {+2=JC80_JC80 +14=5} | 127.0.0.80 | JC80 | 127.0.0.80:34567 | JC {+14=5} | Default Group",
            "[ ] {+2= +14=3} | 127.0.0.81 | Not Available | 127.0.0.81:34567 | DH {+14=3} | Default Group",
        }));
    // The whole record of a row, as the device manager page and the wizard read it to add it.
    EXPECT_ROWS(
        dumpModel(model(MODEL_LAN_SEARCH), {DeviceName, Address, Port, CloudId, Mac, ListDeviceType, Status,
                                            LanReserved, UserName, Password, GroupId, Playing, Mask, Gateway})
            .value(2),
        QStringLiteral("[ ] {+9=127.0.0.79 +10=127.0.0.79 +11=34567 +12=SN +13=00:12:31:b0:00:79 +15=0 +16=0 "
                       "+17=-1 +18=admin +19= +20=0 +21=0 +33=255.0.0.0 +34=127.0.0.1} | 127.0.0.79 | Not "
                       "Available | 127.0.0.79:34567 {+10=127.0.0.79 +11=34567 +12=SN +13=00:12:31:b0:00:79 "
                       "+33=255.0.0.0 +34=127.0.0.1} | Onvif | Default Group {+20=0}"));
    // Only the own protocol's address may be typed over.
    EXPECT_TRUE(model(MODEL_LAN_SEARCH)->item(0, 3)->isEditable());
    EXPECT_FALSE(model(MODEL_LAN_SEARCH)->item(2, 3)->isEditable());
    EXPECT_EQ(manager->findDeviceItem(MODEL_LAN_SEARCH, 0), nullptr);
}

TEST_F(ListModels, Ipv6ResultShowsItsIpv6TextsButIsMatchedByItsIpv4Address)
{
    ASSERT_GT(addByAddress(QStringLiteral("127.0.0.51"), QStringLiteral("Porch")), 0);
    Pelko_LanDeviceInfo v6 = lanRecord("127.0.0.52", "f00dcafe00000052", 0, "00:12:31:b0:00:52");
    std::strcpy(v6.IPv6Address, "::1");
    std::strcpy(v6.IPv6Prefix, "64");
    std::strcpy(v6.IPv6Gateway, "::1");
    // The copy differs only in its IPv4 address, which is that of the managed "Porch"; its IPv6
    // texts are the same as those of the listed record, so they cannot be what hides it.
    Pelko_LanDeviceInfo managed = v6;
    std::strcpy(managed.Address, "127.0.0.51");
    emit logic->searchedOneDevice(v6, 1);
    emit logic->searchedOneDevice(managed, 1);
    EXPECT_ROWS(
        dump(MODEL_LAN_SEARCH, {Address, Mask, Gateway}),
        QStringList(
            {"[ ] {+10=::1 +33=64 +34=::1} | ::1 | f00dcafe00000052 | ::1:34567 {+10=::1 +33=64 +34=::1} "
             "| Quor | Default Group"}));
}

const QByteArray kLanWorld = R"({
  "settings": { "failDelayMs": 5, "lanSearchDelayMs": 20 },
  "devices": [
    { "id": 1, "name": "Porch", "address": "127.0.0.61", "mac": "00:12:31:a0:00:61",
      "cloudSerial": "a3f1c0de11220061" },
    { "id": 2, "name": "Shed", "address": "127.0.0.62", "mac": "00:12:31:a0:00:62",
      "cloudSerial": "a3f1c0de11220062" }
  ]
})";

class LanSearchOnWorld : public guitest::ModelsOnWorld
{
protected:
    void SetUp() override { start(kLanWorld); }
};

TEST_F(LanSearchOnWorld, SearchListsTheDevicesThatAreNotManagedYet)
{
    ASSERT_GT(addByAddress(QStringLiteral("127.0.0.61"), QStringLiteral("Porch")), 0);
    // A row from an earlier search has to be there, or emptying the list would remove nothing and
    // rowsRemoved would not be emitted.
    emit logic->searchedOneDevice(lanRecord("127.0.0.90", "old", 0, "00:12:31:b0:00:90"), 0);
    ASSERT_EQ(model(MODEL_LAN_SEARCH)->rowCount(), 1);
    QStringList order;
    auto* thread = new CSearchDeviceThread(manager);
    EXPECT_EQ(thread->timeout(), 5000);
    EXPECT_EQ(thread->ipv6(), 0);
    EXPECT_FALSE(thread->includeAdded());
    // With the manager as context the lambdas run in the manager's thread: what the search thread
    // emits is queued to it, so "order" is touched by one thread only and needs no lock.
    QObject::connect(thread, &CSearchDeviceThread::searchStateChanged, manager,
                     [&](bool on) { order << QStringLiteral("state %1").arg(int(on)); });
    QObject::connect(thread, &CSearchDeviceThread::searchStarted, manager,
                     [&] { order << QStringLiteral("started"); });
    QObject::connect(thread, &CSearchDeviceThread::searchEnded, manager,
                     [&] { order << QStringLiteral("ended"); });
    QObject::connect(model(MODEL_LAN_SEARCH), &QAbstractItemModel::rowsRemoved, manager,
                     [&] { order << QStringLiteral("emptied"); });
    QObject::connect(
        model(MODEL_LAN_SEARCH), &QAbstractItemModel::rowsInserted, manager,
        [&](const QModelIndex&, int row) { order << model(MODEL_LAN_SEARCH)->item(row, 1)->text(); });
    thread->setTimeout(600);
    thread->start();
    // Queued signals arrive only while this thread handles events, so the test waits for "ended"
    // here first; going straight to wait() would block the thread and hold them back.
    ASSERT_TRUE(guitest::waitFor([&] { return order.contains(QStringLiteral("ended")); }, 10000));
    // A QThread must not be destroyed while it runs, and "ended" may arrive before run() has
    // returned.
    ASSERT_TRUE(thread->wait(5000));
    // The manager, connected first, empties the list before the other receivers hear of the start;
    // the managed "Porch" is not listed.
    EXPECT_ROWS(order, QStringList({"state 1", "emptied", "started", "127.0.0.62", "state 0", "ended"}));
    EXPECT_GE(thread->lastResult(), 0);
    EXPECT_ROWS(model(MODEL_LAN_SEARCH)->item(0, 2)->text(), QStringLiteral("a3f1c0de11220062"));
    delete thread;
}

TEST_F(ListModels, ResultsFromTheSearchThreadArriveAfterTheListWasEmptied)
{
    emit logic->searchedOneDevice(lanRecord("127.0.0.90", "old", 0, "00:12:31:b0:00:90"), 0);
    QStringList order;
    QObject::connect(model(MODEL_LAN_SEARCH), &QAbstractItemModel::rowsRemoved, manager,
                     [&] { order << QStringLiteral("emptied"); });
    QObject::connect(
        model(MODEL_LAN_SEARCH), &QAbstractItemModel::rowsInserted, manager,
        [&](const QModelIndex&, int row) { order << model(MODEL_LAN_SEARCH)->item(row, 1)->text(); });
    // What the search thread does around a search that finds two devices, from a thread.
    CSearchDeviceThread thread;
    // join() keeps this thread from handling events until all five signals are out, so what they
    // cause is delivered afterwards and must still come in the order of the emits.
    std::thread([&] {
        // As the search thread does: its emits are made under the fence.
        CCrossThreadFence::Guard fence;
        emit thread.searchStarted();
        emit logic->searchDeviceStarted();
        emit logic->searchedOneDevice(lanRecord("127.0.0.91", "a1", 0, "00:12:31:b0:00:91"), 0);
        emit logic->searchedOneDevice(lanRecord("127.0.0.92", "a2", 0, "00:12:31:b0:00:92"), 0);
        emit logic->searchDeviceEnded();
    }).join();
    ASSERT_TRUE(guitest::waitFor([&] { return order.size() == 3; }));
    EXPECT_ROWS(order, QStringList({"emptied", "127.0.0.91", "127.0.0.92"}));
}

// ---- alarms ----------------------------------------------------------------------------------

class AlarmList : public ListModels
{
protected:
    // The base has to run first, since it brings up the manager that the connection needs. A kind
    // that is switched off does not reach the list, so all three are switched on here.
    void SetUp() override
    {
        ListModels::SetUp();
        setMotionDetect(true);
        setVideoLoss(true);
        setIOAlarm(true);
        // The signal passes the total first, while the text puts the unprocessed count first: 1/3
        // is one unprocessed alarm out of three.
        QObject::connect(manager, &CModelManager::updateUnprocessedAlarmNum, manager,
                         [this](int total, int unprocessed) {
                             counts << QStringLiteral("%1/%2").arg(unprocessed).arg(total);
                         });
    }
    // An alarm event as the library sends it: kind, device, channel, time, state.
    void alarm(int kind, long device, int channel, int status)
    {
        // The state travels as the value of the pointer argument, not as an address to read from.
        // The time fits an int: 1765713600 is below 2147483647.
        rec->feed(PELKO_EVENT_KIND_ALARM, kind, device, channel, int(kAlarmTime),
                  reinterpret_cast<void*>(intptr_t(status)));
        rec->settle();
    }
    QStringList rows() const { return dump(MODEL_ALARM_LIST); }
    QString colours(int row) const
    {
        const QStandardItem* item = model(MODEL_ALARM_LIST)->item(row, 1);
        return QStringLiteral("%1 %2 on %3")
            .arg(item->text(), item->foreground().color().name(), item->background().color().name());
    }

    static constexpr qint64 kAlarmTime = 1765713600; // 2025-12-14 12:00:00 UTC
    QStringList counts;
};

TEST_F(AlarmList, ThreeAlarmsThenProcessAll)
{
    const long id = addByAddress(QStringLiteral("127.0.0.51"), QStringLiteral("Porch"));
    // Formatted in local time, as the list shows it, so the expected text holds in any time zone.
    const QString time =
        QDateTime::fromSecsSinceEpoch(kAlarmTime).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Channels count from 0 and are shown from 1, so 3 becomes 4. The state reads the other way
    // round for kind 1: 0 is a start for the kinds 0 and 2, but a stop for kind 1.
    alarm(2, id, 0, 0);
    alarm(2, id, 0, 1);
    alarm(1, id, 3, 0);
    EXPECT_ROWS(counts, QStringList({"1/1", "2/2", "3/3"}));
    EXPECT_ROWS(
        rows(),
        QStringList({QStringLiteral("1 | Unprocess | Motion Detect Happen  | %1 | Porch | 1").arg(time),
                     QStringLiteral("2 | Unprocess | Motion Detect Stop | %1 | Porch | 1").arg(time),
                     QStringLiteral("3 | Unprocess | Exteranl Stop | %1 | Porch | 4").arg(time)}));
    EXPECT_ROWS(colours(0), QStringLiteral("Unprocess #ffffff on #ff0000"));

    // Row -1 stands for all rows and reports once, not once for each row.
    manager->onProcessSatusChanged(-1, true);
    EXPECT_ROWS(counts.last(), QStringLiteral("0/3"));
    for (int row = 0; row < 3; ++row) {
        EXPECT_ROWS(colours(row), QStringLiteral("Processed #000000 on #dbdde1")) << row;
        EXPECT_TRUE(model(MODEL_ALARM_LIST)->item(row, 1)->data(ViewIdOrProcessed).toBool());
    }
    // Processing a processed row again, or a row that is not there, changes nothing but still reports.
    manager->onProcessSatusChanged(1, true);
    manager->onProcessSatusChanged(7, false);
    // Entries 0 to 2 are from the alarms and 3 from processing all, so the two calls above left 4
    // and 5.
    EXPECT_ROWS(counts.mid(4), QStringList({"0/3", "0/3"}));
    // Double-clicking a row takes it back.
    manager->onProcessSatusChanged(1, false);
    EXPECT_ROWS(counts.last(), QStringLiteral("1/3"));
    EXPECT_ROWS(colours(1), QStringLiteral("Unprocess #ffffff on #ff0000"));
}

TEST_F(AlarmList, AlarmWithoutDeviceOrChannelLeavesThoseCellsEmpty)
{
    // Device 0 and channel -1 mean that there is none, and their cells show a dash. Checking the
    // two ends of the row leaves out the time cell.
    alarm(0, 0, -1, 0);
    alarm(1, 0, -1, 1);
    const QStringList got = rows();
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(got[0].startsWith(QStringLiteral("1 | Unprocess | Video Loss Happen  | ")))
        << got[0].toStdString();
    EXPECT_TRUE(got[0].endsWith(QStringLiteral(" | - | -"))) << got[0].toStdString();
    EXPECT_TRUE(got[1].startsWith(QStringLiteral("2 | Unprocess | Exteranl Happen | ")))
        << got[1].toStdString();

    // Switched-off kinds never reach the list.
    setMotionDetect(false);
    alarm(2, 0, 0, 0);
    EXPECT_EQ(model(MODEL_ALARM_LIST)->rowCount(), 2);
}

TEST_F(AlarmList, ClearingStartsTheNumbersAgain)
{
    alarm(0, 0, 0, 0);
    alarm(0, 0, 0, 1);
    // Clearing reports 0/0 itself and starts the row numbers again, so the next alarm is number 1
    // and not 3.
    manager->onClearList();
    EXPECT_ROWS(counts.last(), QStringLiteral("0/0"));
    alarm(0, 0, 1, 0);
    EXPECT_ROWS(rows().value(0).section(QStringLiteral(" | "), 0, 1), QStringLiteral("1 | Unprocess"));
    EXPECT_ROWS(counts.last(), QStringLiteral("1/1"));
}

TEST_F(AlarmList, NewAlarmKeepsItsRowWhenThePageClearsTheListOnItsCount)
{
    // The alarm list page empties the list when the total passes its maximum (here 2).
    QObject::connect(manager, &CModelManager::updateUnprocessedAlarmNum, manager, [this](int total, int) {
        // This runs inside the manager's emit, so the list is emptied while the manager is still
        // busy with the new alarm.
        if (total > 2)
            manager->onClearList();
    });
    alarm(0, 0, 0, 0);
    alarm(0, 0, 1, 0);
    alarm(0, 0, 2, 0);
    // The third alarm reports 3/3, which makes the page clear the list (0/0); the alarm still ends
    // up as the only row and is reported as 1/1, and a total of 1 clears nothing more. The
    // recording connection from SetUp() was made first, so 3/3 is noted before the nested 0/0.
    EXPECT_ROWS(counts, QStringList({"1/1", "2/2", "3/3", "0/0", "1/1"}));
    const QStringList got = rows();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].startsWith(QStringLiteral("1 | Unprocess | Video Loss Happen  | ")));
    // Channel 2 is shown as 3: the row that is left is the third alarm's, numbered 1 again.
    EXPECT_TRUE(got[0].endsWith(QStringLiteral(" | 3")));
    // The counter still equals the unprocessed rows.
    manager->onProcessSatusChanged(0, true);
    EXPECT_ROWS(counts.last(), QStringLiteral("0/1"));
}

// ---- saved views -----------------------------------------------------------------------------

TEST_F(ListModels, SavedViewRowCarriesItsIdAndIcon)
{
    emit logic->viewProjectAdded(7, QStringLiteral("Lobby"));
    emit logic->viewProjectAdded(9, QStringLiteral("Yard"));
    // The role +1 holds the view's id here, while the alarm list keeps its processed flag under
    // the same role.
    EXPECT_ROWS(dump(MODEL_VIEW_LIST, {ViewIdOrProcessed}),
                QStringList({"Lobby <View.png> {+1=7}", "Yard <View.png> {+1=9}"}));
    const QStandardItem* item = model(MODEL_VIEW_LIST)->item(0);
    EXPECT_ROWS(item->toolTip(), QStringLiteral("Lobby"));
    EXPECT_FALSE(item->isEditable());
}

} // namespace
