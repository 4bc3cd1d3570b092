// Typed module messages: each record packs its fields into the slots its type has always used on
// the bus, and unpacks them again; flags keep their low byte, texts are cut and terminated.
#include "PelkoClient.h"
#include "core/base/BusMessages.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace pelko;
using M = ModuleMessage;

// One expected slot of a packed message, tied to the ModuleMessage member it must appear in. The
// members that carry numbers are all intptr_t, so a single pointer-to-member type can address any
// of them, and the checks can loop over slots instead of spelling out each field.
struct Slot
{
    // Compared for equality with the entries of kAllSlots, and usable as m.*slot on any message.
    intptr_t M::*slot;
    const char* name;
    // The number as it must stand in the slot after packing. Pointers are given as
    // reinterpret_cast to intptr_t, and negative values must arrive sign-extended, so -4 is
    // expected as -4 and not as a large positive number.
    intptr_t value;
};

// One row of the layout table with the record's type erased: the two std::function members hide
// which bus record is behind them, so records of unrelated types can sit in one vector and go
// through the same checks. layout() fills it by position, so the order of the members matters.
struct LayoutCase
{
    const char* record;
    // Packs a copy of the record on demand, so the packing happens inside the test body, under the
    // trace that names the record.
    std::function<M()> pack;
    int32_t type;
    int32_t kind;
    std::vector<Slot> named; // every slot not named here stays 0
    // Takes the message that pack gave and tells whether unpacking and packing it again gives an
    // equal one.
    std::function<bool(const M&)> roundTrip;
    int32_t context = 0;
    // Points at a string literal in the rows below, so nothing has to own it. The default empty
    // string means the message's first text must be empty.
    const char* text = "";
};

// The slots that both sameMessage and the layout test walk. A slot added to ModuleMessage has to
// be added here too, otherwise a record writing to it by mistake would go unnoticed. Context,
// sequence and result are not listed because they are checked one by one.
const std::vector<std::pair<intptr_t M::*, const char*>> kAllSlots = {
    {&M::param1, "param1"}, {&M::param2, "param2"},   {&M::param3, "param3"},       {&M::param4, "param4"},
    {&M::param5, "param5"}, {&M::param6, "param6"},   {&M::lDeviceID, "lDeviceID"}, {&M::param8, "param8"},
    {&M::param9, "param9"}, {&M::param10, "param10"},
};

// Compares two messages member by member instead of with one memcmp over the struct, since padding
// between members has no defined content.
bool sameMessage(const M& a, const M& b)
{
    for (const auto& [slot, name] : kAllSlots) {
        if (a.*slot != b.*slot)
            return false;
    }
    // The text buffers are compared over their full size, not as strings, so bytes behind the
    // terminator count as well. Two packs of the same record must therefore leave the same bytes
    // there, and a record stored as raw bytes in the text fields is compared past its first zero.
    return a.type == b.type && a.kind == b.kind && a.sequence == b.sequence && a.result == b.result &&
           a.context == b.context && std::memcmp(a.text, b.text, sizeof a.text) == 0 &&
           std::memcmp(a.text2, b.text2, sizeof a.text2) == 0;
}

// The record's message, and whether unpacking and packing it again gives the same message.
template <class Record>
LayoutCase layout(const char* name, const Record& record, std::vector<Slot> named, int32_t context = 0,
                  const char* text = "")
{
    // The record is captured by copy, because the caller's object is gone by the time the test
    // calls pack. The second lambda captures nothing: it knows the type from the template
    // parameter. Packing again catches a field that unpack drops, since its slot would come back
    // as 0. A field that pack itself leaves out passes this check, and is found only by the named
    // slots.
    return {name,
            [record] { return bus::pack(record); },
            Record::kType,
            Record::kKind,
            std::move(named),
            [](const M& m) { return sameMessage(bus::pack(bus::unpack<Record>(m)), m); },
            context,
            text};
}

// Builds the table of records with the slots they must use. Larger records are filled by field
// name first, small ones are written inline in the list. Within a record the values differ where
// they can, so two swapped slots show up: CloseByWindow uses 7, 3, 42, 1, 0x1234, 99, 2 and 6.
std::vector<LayoutCase> layoutCases()
{
    bus::OpenVideo open;
    open.deviceId = 7;
    open.channel = 3;
    open.stream = 1;
    open.assigned = 1;
    // Fits in one byte on purpose: this field is read back from the low byte of param4, so a value
    // above 0xFF would not survive the round trip.
    open.extra = 0x5A;
    open.renderWindow = 0x1234;
    open.capture = 1;
    open.window = 42;
    open.capturePath = "/tmp/shot.bmp";

    bus::CloseByWindow closeWindow;
    closeWindow.deviceId = 7;
    closeWindow.channel = 3;
    closeWindow.window = 42;
    closeWindow.recording = 1;
    closeWindow.renderWindow = 0x1234;
    closeWindow.streamHandle = 99;
    closeWindow.flag = 2;
    // Travels in param8, next to the stream handle in param9 and the flag in param10.
    // CloseByCamera keeps its order and handle in the same two slots.
    closeWindow.openOrder = 6;

    bus::CloseByCamera closeCamera;
    closeCamera.deviceId = 7;
    closeCamera.channel = 3;
    closeCamera.streamHandle = 99;
    closeCamera.openOrder = 5;

    // Here lDeviceID does not hold the device: it carries auxiliary, 1 in this case, while the
    // device id 7 rides in param10. Code that reads lDeviceID as a device from every message would
    // take this one for device 1.
    bus::OpenVideoResult result;
    result.result = -4;
    result.stream = 1;
    result.index = 42;
    result.channel = 3;
    result.deviceId = 7;
    result.auxiliary = 1;

    bus::RecordFileDone done;
    done.deviceId = 7;
    done.channel = 3;
    done.split = 1;
    done.window = 42;
    done.recordType = 4;
    done.start = 1000;
    done.end = 2000;
    done.fileName = "a.avi";
    // Goes to the second text field, which the table has no column for. The round trip compares
    // that field, and the test of the texts checks its content.
    done.root = "/rec";

    bus::DeviceLost lost;
    lost.deviceId = 7;
    lost.loginHandle = 55;
    lost.loginAnswered = 8;

    // Uses the same values as the AlarmEvent below but not the same slots: the state is in param3
    // here and in param9 there, while the time is in param8 for both. The two messages can't be
    // read as each other.
    bus::DeviceAlarm alarm;
    alarm.deviceId = 7;
    alarm.channel = 3;
    alarm.alarmType = 2;
    alarm.state = 1;
    alarm.time = 1700000000;

    bus::AlarmEvent event;
    event.deviceId = 7;
    event.channel = 3;
    event.alarmType = 2;
    event.time = 1700000000;
    event.state = 1;

    bus::AlarmLinkTicket ticket;
    ticket.ticket = 12;
    ticket.state = 1;

    bus::SoundSwitched sound;
    sound.deviceId = 7;
    sound.channel = 3;
    sound.value = 1;
    sound.result = -1;

    bus::UpgradeProgress upgrade;
    // A negative id has to keep its sign in lDeviceID, and the error -3 in param4 likewise.
    upgrade.deviceId = -1;
    upgrade.kind = 2;
    upgrade.progress = 50;
    upgrade.state = 1;
    upgrade.error = -3;
    upgrade.handle = 77;

    bus::Capture capture;
    capture.deviceId = 7;
    capture.channel = 3;
    // Expected as -1 in param2, so a negative window stays distinct from window 0.
    capture.window = -1;
    capture.assigned = 1;
    capture.unanswered = 1;
    capture.path = "/pictures/a.bmp";

    // Has the same device, channel, window and root as the local recording after it. Only the
    // window's place differs: the context field here, param2 there.
    bus::StartPlayerRecord player;
    player.deviceId = 7;
    player.channel = 3;
    player.window = 42;
    player.root = "/rec";

    bus::StartLocalRecord local;
    local.deviceId = 7;
    local.channel = 3;
    local.window = 42;
    local.root = "/rec";

    bus::DisconnectForRemoval disconnect;
    disconnect.deviceId = 7;
    disconnect.vendor = 3;
    disconnect.loginHandle = 55;

    // The request id 21 occupies lDeviceID, and the device id 7 moves to param9. The channel is in
    // param3, not in param1 where the live records have it.
    bus::PlaybackProgress progress;
    progress.subType = 4;
    progress.mode = 3;
    progress.requestId = 21;
    progress.value = 1000;
    progress.channel = 3;
    progress.deviceId = 7;
    progress.fileName = "a.dav";

    bus::RecordSearch search;
    search.deviceId = 7;
    search.channel = 3;
    search.recordType = 4;
    search.userValue = -9;
    search.begin = 1000;
    search.end = 2000;

    // The id 21 is in param1, the device 7 in param10, and lDeviceID carries the flag.
    // PlaybackSlow below differs again and puts its id in lDeviceID.
    bus::PlaybackStop stop;
    stop.id = 21;
    stop.mode = 1;
    stop.channel = -1;
    stop.position = 500;
    stop.window = 42;
    stop.deviceId = 7;
    stop.flag = 1;
    stop.directory = "/downloads";

    bus::PlaybackSlow slow;
    slow.id = 21;
    slow.speed = 256;
    slow.streamHandle = 99;
    slow.window = 42;

    // Static because their addresses go into the records and the expected slots, and both are used
    // after this function has returned. The tests compare only the addresses, so the content
    // doesn't matter.
    static int regionData = 0;
    static int32_t configBuffer = 0;
    bus::PlaybackRegion region;
    region.deviceId = 7;
    region.channel = 3;
    region.mode = 1;
    // The four words spread over param2 to param5 in order, 10 to 40. That pushes the mode to
    // param8, the data pointer to param6, the render window to param9 and the enable flag to
    // param10.
    region.region[0] = 10;
    region.region[1] = 20;
    region.region[2] = 30;
    region.region[3] = 40;
    region.data = &regionData;
    region.renderWindow = 0x1234;
    region.enable = 1;

    return {
        layout("OpenVideo", open,
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", 1},
                {&M::param3, "param3", 1},
                {&M::param4, "param4", 0x5A},
                {&M::param5, "param5", 0x1234},
                {&M::param8, "param8", 1},
                {&M::param9, "param9", 42}},
               0, "/tmp/shot.bmp"),
        layout("CloseByWindow", closeWindow,
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", 42},
                {&M::param3, "param3", 1},
                {&M::param5, "param5", 0x1234},
                {&M::param8, "param8", 6},
                {&M::param9, "param9", 99},
                {&M::param10, "param10", 2}}),
        layout("CloseByCamera", closeCamera,
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param8, "param8", 5},
                {&M::param9, "param9", 99}}),
        layout("OpenVideoResult", result,
               {{&M::param1, "param1", -4},
                {&M::param2, "param2", 1},
                {&M::param3, "param3", 42},
                {&M::param4, "param4", 3},
                {&M::param10, "param10", 7},
                {&M::lDeviceID, "lDeviceID", 1}}),
        layout("RecordFileDone", done,
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", 1},
                {&M::param3, "param3", 42},
                {&M::param4, "param4", 4},
                {&M::param8, "param8", 1000},
                {&M::param9, "param9", 2000}},
               0, "a.avi"),
        layout("DeviceLost", lost,
               {{&M::lDeviceID, "lDeviceID", 7}, {&M::param8, "param8", 55}, {&M::param1, "param1", 8}}),
        layout("DeviceAlarm", alarm,
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", 2},
                {&M::param3, "param3", 1},
                {&M::param8, "param8", 1700000000}}),
        layout("AlarmEvent", event,
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", 2},
                {&M::param8, "param8", 1700000000},
                {&M::param9, "param9", 1}}),
        layout("AlarmLinkTicket", ticket, {{&M::param1, "param1", 12}, {&M::param3, "param3", 1}}),
        layout("SoundSwitched", sound,
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", 1},
                {&M::param3, "param3", -1}}),
        layout("UpgradeProgress", upgrade,
               {{&M::lDeviceID, "lDeviceID", -1},
                {&M::param1, "param1", 2},
                {&M::param2, "param2", 50},
                {&M::param3, "param3", 1},
                {&M::param4, "param4", -3},
                {&M::param8, "param8", 77}}),
        layout("DisconnectForRemoval", disconnect,
               {{&M::lDeviceID, "lDeviceID", 7}, {&M::param2, "param2", 3}, {&M::param8, "param8", 55}}),
        layout("DeviceRecordSaved", bus::DeviceRecordSaved{7}, {{&M::lDeviceID, "lDeviceID", 7}}),
        layout("Capture", capture,
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", -1},
                {&M::param3, "param3", 1},
                {&M::param4, "param4", 1}},
               0, "/pictures/a.bmp"),
        // The player's recording names its window in the context field.
        layout("StartPlayerRecord", player, {{&M::lDeviceID, "lDeviceID", 7}, {&M::param1, "param1", 3}}, 42,
               "/rec"),
        layout("StartLocalRecord", local,
               {{&M::lDeviceID, "lDeviceID", 7}, {&M::param1, "param1", 3}, {&M::param2, "param2", 42}}, 0,
               "/rec"),
        layout("DeviceLoggedIn", bus::DeviceLoggedIn{7}, {{&M::lDeviceID, "lDeviceID", 7}}),
        layout("PlaybackProgress", progress,
               {{&M::param1, "param1", 4},
                {&M::param2, "param2", 3},
                {&M::lDeviceID, "lDeviceID", 21},
                {&M::param8, "param8", 1000},
                {&M::param3, "param3", 3},
                {&M::param9, "param9", 7}},
               0, "a.dav"),
        layout("RecordSearch", search,
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param3, "param3", 4},
                {&M::param4, "param4", -9},
                {&M::param9, "param9", 1000},
                {&M::param10, "param10", 2000}}),
        layout("PlaybackStop", stop,
               {{&M::param1, "param1", 21},
                {&M::param2, "param2", 1},
                {&M::param4, "param4", -1},
                {&M::param8, "param8", 500},
                {&M::param9, "param9", 42},
                {&M::param10, "param10", 7},
                {&M::lDeviceID, "lDeviceID", 1}},
               0, "/downloads"),
        layout("PlaybackSlow", slow,
               {{&M::lDeviceID, "lDeviceID", 21},
                {&M::param1, "param1", 256},
                {&M::param8, "param8", 99},
                {&M::param9, "param9", 42}}),
        layout("EndLocalPlayback", bus::EndLocalPlayback{42}, {{&M::param1, "param1", 42}}),
        layout("PlaybackRegion", region,
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param8, "param8", 1},
                {&M::param2, "param2", 10},
                {&M::param3, "param3", 20},
                {&M::param4, "param4", 30},
                {&M::param5, "param5", 40},
                {&M::param6, "param6", reinterpret_cast<intptr_t>(&regionData)},
                {&M::param9, "param9", 0x1234},
                {&M::param10, "param10", 1}}),
        layout("LiveSetVolume", bus::LiveSetVolume{7, 3, 80},
               {{&M::lDeviceID, "lDeviceID", 7}, {&M::param1, "param1", 3}, {&M::param2, "param2", 80}}),
        layout("LiveReservedQuery", bus::LiveReservedQuery{7, 3, {1, 2, 3}},
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", 1},
                {&M::param3, "param3", 2},
                {&M::param4, "param4", 3}}),
        layout("LiveRenderStatus", bus::LiveRenderStatus{16, -1, 1},
               {{&M::param1, "param1", 16}, {&M::param2, "param2", -1}, {&M::param3, "param3", 1}}),
        layout("StartTalk", bus::StartTalk{7, 2},
               {{&M::lDeviceID, "lDeviceID", 7}, {&M::param1, "param1", 2}}),
        layout("DeviceOffline", bus::DeviceOffline{7}, {{&M::lDeviceID, "lDeviceID", 7}}),
        layout("ConnectorDisconnect", bus::ConnectorDisconnect{500, 12},
               {{&M::lDeviceID, "lDeviceID", 500}, {&M::param8, "param8", 12}}),
        layout("GetConfig", bus::GetConfig{7, 3, 63, 512, 2, &configBuffer},
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", 63},
                {&M::param3, "param3", 512},
                {&M::param4, "param4", 2},
                {&M::param5, "param5", reinterpret_cast<intptr_t>(&configBuffer)}}),
        layout("ConfigRead", bus::ConfigRead{7, 3, 63, 2, -6, &configBuffer},
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", 63},
                {&M::param3, "param3", 2},
                {&M::param4, "param4", -6},
                {&M::param5, "param5", reinterpret_cast<intptr_t>(&configBuffer)}}),
        layout("BitRateAfterFrameRate", bus::BitRateAfterFrameRate{7, 3, 51, 1, &configBuffer, &regionData},
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", 51},
                {&M::param3, "param3", 1},
                {&M::param5, "param5", reinterpret_cast<intptr_t>(&configBuffer)},
                {&M::param6, "param6", reinterpret_cast<intptr_t>(&regionData)}}),
        layout("EncodeBitRateValues", bus::EncodeBitRateValues{7, 3, 1, 0, &configBuffer},
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", 1},
                {&M::param5, "param5", reinterpret_cast<intptr_t>(&configBuffer)}}),
        layout("ConfigSaved", bus::ConfigSaved{7, 3, 39, -1},
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", 39},
                {&M::param3, "param3", -1}}),
        layout("CloseByDevice", bus::CloseByDevice{7, 1},
               {{&M::lDeviceID, "lDeviceID", 7}, {&M::param1, "param1", 1}}),
        layout("AlarmRecord", bus::AlarmRecord{7, 3, {1, 2, 3}},
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", 1},
                {&M::param8, "param8", 2},
                {&M::param9, "param9", 3}}),
        // A cruise point: its cruise, preset and stay, as the preview handle splits the caller's word.
        layout("PtzCruisePoint", bus::PtzCommand<kRequestPtzCruiseFirst>{7, 3, 26, 2, 5, 30, 0},
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", 26},
                {&M::param3, "param3", 2},
                {&M::param4, "param4", 5},
                {&M::param8, "param8", 30}}),
        layout("PtzDirection", bus::PtzRequest{7, 3, 4, 6, 0, 0, 1},
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 3},
                {&M::param2, "param2", 4},
                {&M::param3, "param3", 6},
                {&M::param9, "param9", 1}}),
        layout("UpgradeRequest", bus::UpgradeRequest{7, 1, 2, "/fw/image.bin"},
               {{&M::lDeviceID, "lDeviceID", 7}, {&M::param1, "param1", 1}, {&M::param2, "param2", 2}}, 0,
               "/fw/image.bin"),
        layout("FishEyeState", bus::FishEyeState{7, 1, 2, 3},
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param1, "param1", 1},
                {&M::param2, "param2", 2},
                {&M::param3, "param3", 3}}),
        layout("DeviceLogRequest", bus::DeviceLogRequest{7, 0, 2, 0, 1767225600, 1767229200},
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param2, "param2", 2},
                {&M::param8, "param8", 1767225600},
                {&M::param9, "param9", 1767229200}}),
        layout("DeviceLogPage", bus::DeviceLogPage{7, 1, 0},
               {{&M::lDeviceID, "lDeviceID", 7}, {&M::param1, "param1", 1}}),
        layout("SetTourSettings", bus::SetTourSettings{7, &configBuffer, 3},
               {{&M::lDeviceID, "lDeviceID", 7},
                {&M::param5, "param5", reinterpret_cast<intptr_t>(&configBuffer)},
                {&M::param8, "param8", 3}}),
        layout("ParameterBlock", bus::ParameterBlock{7, 3},
               {{&M::lDeviceID, "lDeviceID", 7}, {&M::param1, "param1", 3}}),
        layout("DecodeChannelStatus", bus::DecodeChannelStatus{16, 2},
               {{&M::param1, "param1", 16}, {&M::lDeviceID, "lDeviceID", 2}}),
    };
}

// Runs every row of the table through the same checks: type and kind, the fields outside the
// slots, each slot, then the round trip. The checks don't stop at the first failure, so one run
// shows all records that moved.
TEST(BusMessages, EachRecordUsesTheSlotsOfItsTypeAndNoOthers)
{
    for (const LayoutCase& c : layoutCases()) {
        // Puts the record's name into each failure below, which would otherwise not tell which row
        // it came from.
        SCOPED_TRACE(c.record);
        const M m = c.pack();
        EXPECT_EQ(m.type, c.type);
        EXPECT_EQ(m.kind, c.kind);
        // Packing alone must leave the sequence and the result at 0. Records that do use these
        // fields, such as LiveColour or RebootResult, are therefore tested separately and can't be
        // rows of this table.
        EXPECT_EQ(m.sequence, 0u);
        EXPECT_EQ(m.result, 0);
        EXPECT_EQ(m.context, c.context);
        EXPECT_STREQ(m.text, c.text);
        for (const auto& [slot, name] : kAllSlots) {
            // A slot the row doesn't name is expected to be 0, which is what proves that a record
            // writes nowhere else. DeviceLost names lDeviceID, param8 and param1, so the other
            // seven must be 0.
            intptr_t expected = 0;
            for (const Slot& s : c.named) {
                if (s.slot == slot)
                    expected = s.value;
            }
            EXPECT_EQ(m.*slot, expected) << name;
        }
        EXPECT_TRUE(c.roundTrip(m)) << "unpack and pack again give another message";
    }
}

// Covers the second text, which the layout table doesn't name, and texts longer than their field.
TEST(BusMessages, TextsTravelInTheirOwnFields)
{
    bus::RecordFileDone done;
    done.fileName = "20260101.avi";
    done.root = "/var/records";
    // The file name goes to text and the root to text2. Swapping them in both pack and unpack
    // would still pass a round trip, so the fields are looked at directly.
    const M m = bus::pack(done);
    EXPECT_STREQ(m.text, "20260101.avi");
    EXPECT_STREQ(m.text2, "/var/records");
    const auto back = bus::unpack<bus::RecordFileDone>(m);
    EXPECT_EQ(back.fileName, done.fileName);
    EXPECT_EQ(back.root, done.root);

    // Too long for the field: cut to 255 bytes and terminated, never running into the next field.
    bus::OpenVideo open;
    open.capturePath = std::string(400, 'x');
    const M longText = bus::pack(open);
    // Building a string from the char array stops at the first zero byte, so this one comparison
    // checks both the length of the cut and the terminator.
    EXPECT_EQ(std::string(longText.text), std::string(255, 'x'));
    EXPECT_EQ(longText.text2[0], '\0');
    EXPECT_EQ(bus::unpack<bus::OpenVideo>(longText).capturePath.size(), 255u);
}

TEST(BusMessages, LowByteFlagsAndWideValues)
{
    // A flag that rides in the low byte reads back as that byte, whatever the poster left above it.
    M m = bus::pack(bus::OpenVideo{});
    // Sets a bit above the low byte: 0x1FF has 0xFF in its low byte and must read as 255. The next
    // value, 0x100, has only the higher bit and must read as 0, not as a set flag.
    m.param4 = 0x1FF;
    EXPECT_EQ(bus::unpack<bus::OpenVideo>(m).extra, 0xFF);
    m.param4 = 0x100;
    EXPECT_EQ(bus::unpack<bus::OpenVideo>(m).extra, 0);

    // Negative values and window handles keep their value.
    bus::OpenVideoResult failed;
    failed.result = -1;
    EXPECT_EQ(bus::pack(failed).param1, -1);
    bus::CloseByWindow close;
    // Wider than 16 bits, so a handle squeezed through a short type on the way in or out would
    // come back changed.
    close.renderWindow = uintptr_t(0x7FFF1234);
    EXPECT_EQ(bus::unpack<bus::CloseByWindow>(bus::pack(close)).renderWindow, uintptr_t(0x7FFF1234));
}

TEST(BusMessages, RecordsInTheAreaTravelByteForByte)
{
    // A found record fills the area from the start of text on into text2; the outcome rides in the
    // message's result.
    bus::RecordFound found;
    found.deviceId = 7;
    // A reference into the record to be packed, so the fields set through it are in place when
    // pack copies the bytes. Setting them after the pack would not reach the message.
    Pelko_RecordInfo& record = found.record.value;
    // The device id exists twice: this one travels inside the copied bytes, while found.deviceId
    // goes to lDeviceID. Both are set so that each can be checked.
    record.DeviceID = 7;
    record.Channel = 3;
    record.FileSize = 4096;
    std::strcpy(record.FileName, "ch03_20260101.dav");
    record.BeginTime = 1767225600;
    record.EndTime = 1767229200;
    const M m = bus::pack(found);
    EXPECT_EQ(m.type, kNotifyRecordFound);
    EXPECT_EQ(m.kind, kMessageNotify);
    EXPECT_EQ(m.lDeviceID, 7);
    // Compares the whole struct, including the unused end of the file name and any padding, which
    // holds because the record is carried as raw bytes and not field by field.
    EXPECT_EQ(std::memcmp(m.area(), &record, sizeof record), 0);
    const auto back = bus::unpack<bus::RecordFound>(m);
    EXPECT_EQ(std::memcmp(&back.record.value, &record, sizeof record), 0);

    // The case without a found record: the outcome -2 goes to the message's result and the channel
    // 3 to param8.
    bus::RecordFound none;
    none.result = -2;
    none.channel = 3;
    const M end = bus::pack(none);
    EXPECT_EQ(end.result, -2);
    EXPECT_EQ(end.param8, 3);
    EXPECT_EQ(bus::unpack<bus::RecordFound>(end).result, -2);

    // A display region's words lie at the start of text and of text2.
    bus::LiveDisplayRegion region;
    // The outer braces are for the struct, the inner ones for its array of words.
    region.first.value = {{10, 20}};
    region.second.value = {{30, 40}};
    const M regionMessage = bus::pack(region);
    int32_t words[4];
    // Copied out with memcpy because the text fields are char arrays, and reading them through an
    // int32_t pointer would break the aliasing rules. Two words come from each field, so words
    // ends up as 10, 20, 30, 40.
    std::memcpy(&words[0], regionMessage.text, 2 * sizeof(int32_t));
    std::memcpy(&words[2], regionMessage.text2, 2 * sizeof(int32_t));
    EXPECT_EQ(words[0], 10);
    EXPECT_EQ(words[1], 20);
    EXPECT_EQ(words[2], 30);
    EXPECT_EQ(words[3], 40);
    const auto regionBack = bus::unpack<bus::LiveDisplayRegion>(regionMessage);
    EXPECT_EQ(regionBack.second.value.words[1], 40);
}

TEST(BusMessages, AnAnswerGetsItsFieldsAndKeepsWhatItsRequestGaveIt)
{
    // An answer is made from its request: writing the answer's record changes only its own slots.
    M answer = bus::pack(bus::GetTourSettings{7, nullptr, 3});
    answer.type = kRequestDecoderState;
    answer.kind = kMessageResponse;
    answer.sequence = 41;
    answer.result = 1;
    // A leftover in the very slot the answer uses. It must be replaced by the division, 1, and not
    // survive or be combined with it.
    answer.param2 = 99;
    // Unlike pack, which makes a new message, packInto writes into an existing one. If it reset
    // the message or set the type and kind from the record, the sequence that ties an answer to
    // its request, or the request's type, would be lost.
    bus::packInto(bus::DivisionAnswer{1}, answer);
    EXPECT_EQ(answer.param2, 1);
    EXPECT_EQ(answer.type, kRequestDecoderState);
    EXPECT_EQ(answer.kind, kMessageResponse);
    EXPECT_EQ(answer.sequence, 41u);
    EXPECT_EQ(answer.result, 1);
    EXPECT_EQ(answer.lDeviceID, 7);
    EXPECT_EQ(answer.param8, 3);
    EXPECT_EQ(bus::unpack<bus::DivisionAnswer>(answer).division, 1);
}

// Checks a record with both a plain slot and raw bytes: the count 12 goes to param1, the entry
// itself to the area, and neither may disturb the other.
TEST(BusMessages, ALogEntryTravelsInTheAreaWithItsPageCount)
{
    bus::DeviceLogEntry entry;
    entry.deviceId = 7;
    entry.count = 12;
    Pelko_LogInfo& info = entry.entry.value;
    info.DeviceID = 7;
    info.SubLogType = 3;
    info.Year = 2026;
    std::strcpy(info.Info, "disk full");
    const M m = bus::pack(entry);
    EXPECT_EQ(m.type, kNotifyDeviceLogEntry);
    EXPECT_EQ(m.kind, kMessageNotify);
    EXPECT_EQ(m.param1, 12);
    EXPECT_EQ(std::memcmp(m.area(), &info, sizeof info), 0);
    const auto back = bus::unpack<bus::DeviceLogEntry>(m);
    EXPECT_EQ(back.count, 12);
    EXPECT_EQ(std::memcmp(&back.entry.value, &info, sizeof info), 0);
}

TEST(BusMessages, OutcomesAndTheFourthColourUseTheirOwnFields)
{
    // The fourth colour value rides in the sequence number, the third in the context.
    const M colour = bus::pack(bus::LiveColour{7, 3, {1, 2, -3, 200}});
    EXPECT_EQ(colour.param2, 1);
    EXPECT_EQ(colour.param3, 2);
    EXPECT_EQ(colour.context, -3);
    EXPECT_EQ(colour.sequence, 200u);
    const auto back = bus::unpack<bus::LiveColour>(colour);
    EXPECT_EQ(back.values[2], -3);
    EXPECT_EQ(back.values[3], 200);

    // The end of a LAN search carries its outcome in the result alone.
    const M lan = bus::pack(bus::LanSearchDone{-1});
    EXPECT_EQ(lan.type, kNotifyConfigureDropped);
    EXPECT_EQ(lan.result, -1);
    // No device belongs to the end of a search, so the slot must stay 0.
    EXPECT_EQ(lan.lDeviceID, 0);
    EXPECT_EQ(bus::unpack<bus::LanSearchDone>(lan).result, -1);

    const M reboot = bus::pack(bus::RebootResult{7, 1});
    EXPECT_EQ(reboot.type, kNotifyRebootResult);
    EXPECT_EQ(reboot.result, 1);
    EXPECT_EQ(reboot.lDeviceID, 7);
    // Reads a reboot message as another record type: TimeSyncResult takes its outcome from the
    // same result field, so it gives 1 as well. Moving that field for one of the two records would
    // break this check.
    EXPECT_EQ(bus::unpack<bus::TimeSyncResult>(reboot).result, 1);
}

} // namespace
