// Device events of the facade (login, lost, edited, reboot, and what else comes under the device
// kind) and its LAN search.
#include "event_script.h"
#include "gui/app/GlobalLogic.h"
#include <cstring>

namespace {

using guitest::EventScript;
using guitest::lines;

// Feeds device events for device 41, which the library does not know, and checks the emitted
// lines, the toasts and the log records. Each kind of output is collected separately and emptied
// when taken, so a check covers what was fed since the last take of that kind. The second test
// calls the LAN search directly and looks only at the order of its signals.
TEST_F(EventScript, DeviceEventsWithoutTheDevice)
{
    // The device is unknown to the library: the status goes out, the record update does not.
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, 41, 0, 7);
    // The sign of a login status decides the outcome: 7 is reported as connected with status 1,
    // while -3 takes the same path as a lost device and keeps its value.
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, 41, 0, -3);
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOST, 41, 0, 0);
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_EDITED, 41, 0, 0);
    EXPECT_EQ(
        rec->take(),
        lines({"deviceConnected 41", "updateDeviceDisconnectStatus 41 1", "updateDeviceStatus 41 1",
               "deviceDisconected 41", "updateDeviceDisconnectStatus 41 -3", "updateDeviceStatus 41 -3",
               "deviceDisconected 41", "updateDeviceDisconnectStatus 41 0", "updateDeviceStatus 41 0"}));

    // A reboot answer gives both a line and a toast, and -4 has its own timeout text.
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_REBOOTED, 41, 0, -4);
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_REBOOTED, 41, 0, 1);
    EXPECT_EQ(rec->take(), lines({"notifyRebootResult 41 -4", "notifyRebootResult 41 1"}));
    EXPECT_EQ(rec->takeToasts(), lines({"Reboot error,Timeout", "Reboot device success"}));

    Pelko_RecordInfo found;
    std::memset(&found, 0, sizeof found);
    found.DeviceID = 41;
    std::strcpy(found.FileName, "ch01/09.00.00-09.10.00[R].h264");
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND, 41, 0, 1, &found);
    // A null record still gives a line, with device 0 and an empty file name, hence the two spaces
    // before -4.
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND, 41, 0, -4, nullptr);
    EXPECT_EQ(rec->take(), lines({"recordSearched 41 0 41 ch01/09.00.00-09.10.00[R].h264 1",
                                  "recordSearched 41 0 0  -4"}));

    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_TALK_STARTED, 41, 0, 0);
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_TALK_STOPPED, 41, 0, 0);
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOCAL_RECORD_STARTED, 41, 3, 0);
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOCAL_RECORD_STOPPED, 41, 3, 0);
    // Log records were not taken earlier in this test, so a count of four also shows that the
    // login, lost, edited, reboot and record search events wrote none.
    const auto logs = rec->takeLogs();
    // Must stop the test on a mismatch, because the loop indexes kinds, which has four entries.
    ASSERT_EQ(logs.size(), 4u);
    const int kinds[] = {12, 13, 5, 6};
    for (size_t i = 0; i < logs.size(); ++i) {
        EXPECT_EQ(logs[i].SubLogType, kinds[i]) << i;
        EXPECT_EQ(logs[i].LogType, 0);
        EXPECT_EQ(logs[i].DeviceID, 41);
    }
    EXPECT_EQ(logs[0].ChannelID, 0);
    EXPECT_EQ(logs[2].ChannelID, 3);
}

TEST_F(EventScript, ASearchThatFindsNothingStillStartsAndEnds)
{
    // One list shared by the three receivers, so it records their order as well as their arrival.
    QStringList order;
    QObject::connect(logic, &CGlobalLogic::searchDeviceStarted, logic,
                     [&] { order << QStringLiteral("started"); });
    QObject::connect(logic, &CGlobalLogic::searchedOneDevice, logic,
                     [&](Pelko_LanDeviceInfo, int) { order << QStringLiteral("device"); });
    QObject::connect(logic, &CGlobalLogic::searchDeviceEnded, logic,
                     [&] { order << QStringLiteral("ended"); });
    logic->searchDevice(50, 0, 0);
    // Checked without settling first, so both signals must have been delivered by the time
    // searchDevice returns.
    EXPECT_EQ(order, QStringList({QStringLiteral("started"), QStringLiteral("ended")}));
}

} // namespace
