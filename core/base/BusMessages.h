#pragma once
// Typed views of the module messages: one record per message type, with the fields named, and
// pack/unpack between the record and the ModuleMessage that travels on the bus. Each record
// states once, in its bind function, which slot of the message carries which field, so the poster
// and the handler of a type cannot disagree about it and neither reads param7 by hand.
//
// The values on the bus are the ones the message types always carried: a record's integer field
// goes into its slot unchanged, a uint8_t field keeps only the low byte (the flags that ride in
// the low byte of a slot), a pointer or window handle as its address, a text is cut at 255 bytes
// and terminated.
#include "core/base/MessageCodes.h"
#include "core/base/ModuleMessage.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace pelko::bus {

namespace detail {

template <class Field> void toSlot(intptr_t& slot, const Field& value)
{
    if constexpr (std::is_pointer_v<Field>)
        slot = reinterpret_cast<intptr_t>(value);
    else
        slot = static_cast<intptr_t>(value);
}

template <class Field> void toSlot(int32_t& slot, const Field& value)
{
    slot = static_cast<int32_t>(value);
}

inline void toSlot(char (&slot)[256], const std::string& value)
{
    ModuleMessage::setText(slot, value.c_str());
}

template <class Field> void fromSlot(Field& value, intptr_t slot)
{
    if constexpr (std::is_pointer_v<Field>)
        value = reinterpret_cast<Field>(slot);
    else
        value = static_cast<Field>(slot);
}

inline void fromSlot(std::string& value, const char (&slot)[256])
{
    value.assign(slot, strnlen(slot, sizeof slot));
}

} // namespace detail

// The message of a record: its type and kind, every field in its slot, the rest zero.
template <class Record> ModuleMessage pack(const Record& record)
{
    ModuleMessage message;
    message.type = Record::kType;
    message.kind = Record::kKind;
    Record::bind(record, [&message](const auto& field, auto slot) { detail::toSlot(message.*slot, field); });
    return message;
}

// The record of a message of the record's type.
template <class Record> Record unpack(const ModuleMessage& message)
{
    Record record;
    Record::bind(record, [&message](auto& field, auto slot) { detail::fromSlot(field, message.*slot); });
    return record;
}

// A bus message that carries the record; the routes are the sender's to set.
template <class Record> BusMessage packBus(const Record& record)
{
    BusMessage message;
    message.msg = pack(record);
    return message;
}

using M = ModuleMessage;

// ---- To the application side -----------------------------------------------------------------------

// 1: a device's connection was lost; loginHandle 0 when no login was under way. The live-view
// module sends it with only loginAnswered set (the device whose login it waited for), which the
// preview handle passes over.
struct DeviceLost
{
    static constexpr int32_t kType = kNotifyDeviceLost;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int32_t loginHandle = 0;
    int loginAnswered = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.loginHandle, &M::param8);
        f(r.loginAnswered, &M::param1);
    }
};

// 2: an SDK alarm of a device, for the alarm handle: channel, alarm type, the state the device
// reported and the device's time of the alarm.
struct DeviceAlarm
{
    static constexpr int32_t kType = kNotifyDeviceAlarm;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int channel = 0;
    int alarmType = 0;
    int state = 0;
    int64_t time = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.alarmType, &M::param2);
        f(r.state, &M::param3);
        f(r.time, &M::param8);
    }
};

// 4: an alarm waits for its linkage actions; the ticket id of the session registry.
struct AlarmLinkTicket
{
    static constexpr int32_t kType = kNotifyAlarmLinkTicket;
    static constexpr int32_t kKind = kMessageNotify;
    int ticket = 0;
    int state = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.ticket, &M::param1);
        f(r.state, &M::param3);
    }
};

// 5: becomes event (8, alarm type): device, channel, time and the state as the device reported it.
struct AlarmEvent
{
    static constexpr int32_t kType = kNotifyAlarmEvent;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int channel = 0;
    int alarmType = 0;
    int64_t time = 0;
    intptr_t state = 0; // handed to the application as its pointer argument

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.alarmType, &M::param2);
        f(r.time, &M::param8);
        f(r.state, &M::param9);
    }
};

// 3: the live-view module's answer to an open (result 0 or negative) for a live window
// (auxiliary 0) or an auxiliary session (auxiliary 1); index is the window or the session.
struct OpenVideoResult
{
    static constexpr int32_t kType = kNotifyOpenVideoResult;
    static constexpr int32_t kKind = kMessageNotify;
    int result = 0;
    int stream = 0;
    int index = 0;
    int channel = 0;
    int deviceId = 0;
    int auxiliary = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.result, &M::param1);
        f(r.stream, &M::param2);
        f(r.index, &M::param3);
        f(r.channel, &M::param4);
        f(r.deviceId, &M::param10);
        f(r.auxiliary, &M::lDeviceID);
    }
};

// 10: a local or manual record file is finished: its file name under root/<window>, the split
// flag (0 ended, 1 cut for the package time, 2 ended by a stop of everything), the record type,
// and its begin and end times.
struct RecordFileDone
{
    static constexpr int32_t kType = kNotifyRecordFileDone;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int channel = 0;
    int split = 0;
    int window = 0;
    uint8_t recordType = 0;
    int32_t start = 0;
    int32_t end = 0;
    std::string fileName;
    std::string root;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.split, &M::param2);
        f(r.window, &M::param3);
        f(r.recordType, &M::param4);
        f(r.start, &M::param8);
        f(r.end, &M::param9);
        f(r.fileName, &M::text);
        f(r.root, &M::text2);
    }
};

// Notifications that name only a device: 8 its record was saved after its login, 30 it logged in
// or out (its configuration session goes).
template <int32_t Type> struct DeviceNotice
{
    static constexpr int32_t kType = Type;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f) { f(r.deviceId, &M::lDeviceID); }
};
using DeviceRecordSaved = DeviceNotice<kNotifyDeviceRecordSaved>;
using DeviceLoggedIn = DeviceNotice<kNotifyDeviceLoggedIn>;

// 25 the start of a PTZ movement was sent (result 0 or -1), 26 the sound of a channel was switched
// (value 1 on, 0 off; result -1), 27 the picture colour changed. The event's pointer argument
// comes from `pointer`, which the posters leave 0.
template <int32_t Type> struct ChannelNotice
{
    static constexpr int32_t kType = Type;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int channel = 0;
    int value = 0;
    int result = 0;
    intptr_t pointer = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.value, &M::param2);
        f(r.result, &M::param3);
        f(r.pointer, &M::param9);
    }
};
using PtzStarted = ChannelNotice<kNotifyPtzStarted>;
using SoundSwitched = ChannelNotice<kNotifySoundSwitched>;
using ColourChanged = ChannelNotice<kNotifyColourChanged>;

// 28: upgrade progress of a device (-1: none): kind (2 a batch upgrade), progress, state (0 done,
// 1 failed), error and the upgrade handle.
struct UpgradeProgress
{
    static constexpr int32_t kType = kNotifyUpgradeProgress;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int kind = 0;
    int progress = 0;
    int state = 0;
    int error = 0;
    int handle = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.kind, &M::param1);
        f(r.progress, &M::param2);
        f(r.state, &M::param3);
        f(r.error, &M::param4);
        f(r.handle, &M::param8);
    }
};

// ---- Live view -------------------------------------------------------------------------------------

// 152: close one live window.
struct CloseByWindow
{
    static constexpr int32_t kType = kRequestCloseByWindow;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    int channel = 0;
    int window = 0;
    uint8_t recording = 0; // the window records: its recording is reported as it ends
    uintptr_t renderWindow = 0;
    int32_t streamHandle = 0;
    int flag = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.window, &M::param2);
        f(r.recording, &M::param3);
        f(r.renderWindow, &M::param5);
        f(r.streamHandle, &M::param9);
        f(r.flag, &M::param10);
    }
};

// 153: close a device channel wherever it plays.
struct CloseByCamera
{
    static constexpr int32_t kType = kRequestCloseByCamera;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    int channel = 0;
    int32_t streamHandle = 0;
    // The preview handle's count of opens when the stop was asked: windows opened later keep
    // their open when the answer comes.
    uint32_t openOrder = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.openOrder, &M::param8);
        f(r.streamHandle, &M::param9);
    }
};

// 166: open a device channel in a window; with capture set, a picture is also taken to the path.
struct OpenVideo
{
    static constexpr int32_t kType = kNotifyOpenVideo;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int channel = 0;
    int stream = 0;
    int assigned = 0;
    uint8_t extra = 0;
    uintptr_t renderWindow = 0;
    int capture = 0;
    int window = 0;
    std::string capturePath;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.stream, &M::param2);
        f(r.assigned, &M::param3);
        f(r.extra, &M::param4);
        f(r.renderWindow, &M::param5);
        f(r.capture, &M::param8);
        f(r.window, &M::param9);
        f(r.capturePath, &M::text);
    }
};

// 157 / 158: start / stop the player's own recording of a live window's channel, into files under
// root (start only); the window rides in `context`.
template <int32_t Type> struct PlayerRecord
{
    static constexpr int32_t kType = Type;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    int channel = 0;
    int window = 0;
    std::string root;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.window, &M::context);
        f(r.root, &M::text);
    }
};
using StartPlayerRecord = PlayerRecord<kRequestStartPlayerRecord>;
using StopPlayerRecord = PlayerRecord<kRequestStopPlayerRecord>;

// 159 / 160: start / stop the local recording of a channel shown in a window, into files under
// root (start only).
template <int32_t Type> struct LocalRecord
{
    static constexpr int32_t kType = Type;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    int channel = 0;
    int window = 0;
    std::string root;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.window, &M::param2);
        f(r.root, &M::text);
    }
};
using StartLocalRecord = LocalRecord<kRequestStartLocalRecord>;
using StopLocalRecord = LocalRecord<kRequestStopLocalRecord>;

// 168: a picture of a channel to the path; window -1 for a picture by channel. With unanswered set
// (a caller that named the file) no answer comes.
struct Capture
{
    static constexpr int32_t kType = kRequestCapture;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    int channel = 0;
    int window = 0;
    int assigned = 0;
    uint8_t unanswered = 0;
    std::string path;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.window, &M::param2);
        f(r.assigned, &M::param3);
        f(r.unanswered, &M::param4);
        f(r.path, &M::text);
    }
};

// ---- Login -----------------------------------------------------------------------------------------

// 204: log a device out (loginHandle non-zero: the answer to a lost connection) and complete a
// pending removal.
struct LogoutForRemoval
{
    static constexpr int32_t kType = kNotifyLogoutForRemoval;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int32_t loginHandle = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.loginHandle, &M::param8);
    }
};

// 205: disconnect a login handle of a vendor's connector and complete a pending removal.
struct DisconnectForRemoval
{
    static constexpr int32_t kType = kNotifyDisconnectForRemoval;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int vendor = 0;
    int32_t loginHandle = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.vendor, &M::param2);
        f(r.loginHandle, &M::param8);
    }
};

} // namespace pelko::bus
