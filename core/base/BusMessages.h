#pragma once
// Typed views of the module messages: one record per message type, with the fields named, and
// pack/unpack between the record and the ModuleMessage that travels on the bus. Each record
// states once, in its bind function, which slot of the message carries which field, so the poster
// and the handler of a type cannot disagree about it and neither reads param7 by hand.
//
// The values on the bus are the ones the message types always carried: a record's integer field
// goes into its slot unchanged, a uint8_t field keeps only the low byte (the flags that ride in
// the low byte of a slot), a pointer or window handle as its address, a text is cut at 255 bytes
// and terminated, and an InArea record keeps its bytes in the 512-byte area of text and text2.
#include "core/base/MessageCodes.h"
#include "core/base/ModuleMessage.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

// The public header's records of a found recording and of a device log entry; only the users of
// RecordFound and DeviceLogEntry need them whole.
struct Pelko_RecordInfo;
struct Pelko_LogInfo;

namespace pelko::bus {

// A field of raw record bytes carried in the message's 512-byte area (text and text2), bound to
// `text`: a record the application gets as the event's data pointer.
template <class T> struct InArea
{
    static_assert(std::is_trivially_copyable_v<T>, "the area carries plain bytes");
    static_assert(sizeof(T) <= ModuleMessage::kAreaSize, "the record fits the area");
    T value{};
};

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

template <class Field> void toSlot(uint32_t& slot, const Field& value)
{
    slot = static_cast<uint32_t>(value);
}

inline void toSlot(char (&slot)[256], const std::string& value)
{
    ModuleMessage::setText(slot, value.c_str());
}

// `slot` is the area's start: text, which text2 follows directly.
template <class T> void toSlot(char (&slot)[256], const InArea<T>& value)
{
    std::memcpy(slot, &value.value, sizeof(T));
}

template <class Field> void fromSlot(Field& value, intptr_t slot)
{
    if constexpr (std::is_pointer_v<Field>)
        value = reinterpret_cast<Field>(slot);
    else
        value = static_cast<Field>(slot);
}

template <class Field> void fromSlot(Field& value, int32_t slot)
{
    value = static_cast<Field>(slot);
}

template <class Field> void fromSlot(Field& value, uint32_t slot)
{
    value = static_cast<Field>(slot);
}

inline void fromSlot(std::string& value, const char (&slot)[256])
{
    value.assign(slot, strnlen(slot, sizeof slot));
}

template <class T> void fromSlot(InArea<T>& value, const char (&slot)[256])
{
    std::memcpy(&value.value, slot, sizeof(T));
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

// Writes the record's fields into their slots of a message that already has its type, kind and
// routes (an answer made from its request); the other slots keep what they hold.
template <class Record> void packInto(const Record& record, ModuleMessage& message)
{
    Record::bind(record, [&message](const auto& field, auto slot) { detail::toSlot(message.*slot, field); });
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
// 12: the recording module found no room on the record disks (it names no device).
using RecordModuleNoRoom = DeviceNotice<kNotifyRecordModule>;

// 9: the configuration module's LAN search ended (result 0, or -1 without a connector); the
// outcome rides in the message's result.
struct LanSearchDone
{
    static constexpr int32_t kType = kNotifyConfigureDropped;
    static constexpr int32_t kKind = kMessageNotify;
    int32_t result = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f) { f(r.result, &M::result); }
};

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
    // The order of the window's open that this stop ends: an answer that comes after the window
    // was opened again leaves the newer open alone.
    uint32_t openOrder = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.window, &M::param2);
        f(r.recording, &M::param3);
        f(r.renderWindow, &M::param5);
        f(r.openOrder, &M::param8);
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

// ---- Playback ------------------------------------------------------------------------------------

// 7: the playback module's report on a session for the playback handle: sub type (3 a position,
// 4 a download's progress), the session's mode and request id, and the value. A download's
// report also names the device, channel, current file and the local path (cut at 255 bytes: the
// registry keeps the whole path).
struct PlaybackProgress
{
    static constexpr int32_t kType = kNotifyPlaybackProgress;
    static constexpr int32_t kKind = kMessageNotify;
    int subType = 0;
    int mode = 0;
    int requestId = 0;
    int value = 0;
    int channel = 0;
    int deviceId = 0;
    std::string fileName;
    std::string localPath;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.subType, &M::param1);
        f(r.mode, &M::param2);
        f(r.requestId, &M::lDeviceID);
        f(r.value, &M::param8);
        f(r.channel, &M::param3);
        f(r.deviceId, &M::param9);
        f(r.fileName, &M::text);
        f(r.localPath, &M::text2);
    }
};

// 402 (request): search a device's records of a channel and type between two times (seconds);
// the caller's value is handed back with the results, a new value drops the kept ones.
struct RecordSearch
{
    static constexpr int32_t kType = kRequestRecordSearch;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    uint8_t channel = 0;
    uint8_t recordType = 0;
    int32_t userValue = 0;
    int32_t begin = 0;
    int32_t end = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.recordType, &M::param3);
        f(r.userValue, &M::param4);
        f(r.begin, &M::param9);
        f(r.end, &M::param10);
    }
};

// 402 (notification): one record found (result 0, the record in the area), or the search's end
// without records (result negative, channel the first entry's channel or 0). A template only so
// that this header need not include the public one.
template <class Info> struct RecordFoundOf
{
    static constexpr int32_t kType = kNotifyRecordFound;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int32_t result = 0;
    int channel = 0;
    int value = 0; // the event's second value with a record; the module leaves it 0
    InArea<Info> record;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.result, &M::result);
        f(r.channel, &M::param8);
        f(r.value, &M::param1);
        f(r.record, &M::text);
    }
};
using RecordFound = RecordFoundOf<Pelko_RecordInfo>;

// 403 open, 404 stop, 406 pause and 407 seek of the playback session `id` in its mode (0 a file,
// 1 a time span, 2 a file download, 3 a time download). flag: the stop of a file's last part, a
// pause (1) or resume (0), a seek's reopen; position: a seek's target, or 1 when a resume leaves a
// frame step. An open of a download carries its folder and, by time, the file's name.
template <int32_t Type> struct PlaybackControl
{
    static constexpr int32_t kType = Type;
    static constexpr int32_t kKind = kMessageRequest;
    int id = 0;
    int mode = 0;
    int channel = 0;
    int position = 0;
    int window = 0;
    int deviceId = 0;
    int flag = 0;
    std::string directory;
    std::string fileName;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.id, &M::param1);
        f(r.mode, &M::param2);
        f(r.channel, &M::param4);
        f(r.position, &M::param8);
        f(r.window, &M::param9);
        f(r.deviceId, &M::param10);
        f(r.flag, &M::lDeviceID);
        f(r.directory, &M::text);
        f(r.fileName, &M::text2);
    }
};
using PlaybackOpen = PlaybackControl<kRequestPlaybackOpen>;
using PlaybackStop = PlaybackControl<kRequestPlaybackStop>;
using PlaybackPause = PlaybackControl<kRequestPlaybackPause>;
using PlaybackSeek = PlaybackControl<kRequestPlaybackSeek>;

// 405: a local playback window's file has ended.
struct EndLocalPlayback
{
    static constexpr int32_t kType = kRequestEndLocalPlayback;
    static constexpr int32_t kKind = kMessageRequest;
    int window = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f) { f(r.window, &M::param1); }
};

// 408 faster, 409 slower, 410 next frame, 411 previous frame of the file session `id`.
template <int32_t Type> struct PlaybackStep
{
    static constexpr int32_t kType = Type;
    static constexpr int32_t kKind = kMessageRequest;
    int id = 0;
    int mode = 0;
    int speed = 0;
    int32_t streamHandle = 0;
    int window = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.id, &M::lDeviceID);
        f(r.mode, &M::param2);
        f(r.speed, &M::param1);
        f(r.streamHandle, &M::param8);
        f(r.window, &M::param9);
    }
};
using PlaybackFast = PlaybackStep<kRequestPlaybackFast>;
using PlaybackSlow = PlaybackStep<kRequestPlaybackSlow>;
using PlaybackNextFrame = PlaybackStep<kRequestPlaybackNextFrame>;
using PlaybackPreviousFrame = PlaybackStep<kRequestPlaybackPreviousFrame>;

// 412 the display region of a playback, 413 / 414 its sound on / off; the session is found by
// device, channel and mode (1 by time). The region: four values, the caller's data and the
// render window, and whether to enable it.
template <int32_t Type> struct PlaybackView
{
    static constexpr int32_t kType = Type;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int channel = 0;
    int mode = 0;
    int region[4] = {0, 0, 0, 0};
    void* data = nullptr;
    uintptr_t renderWindow = 0;
    int enable = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.mode, &M::param8);
        f(r.region[0], &M::param2);
        f(r.region[1], &M::param3);
        f(r.region[2], &M::param4);
        f(r.region[3], &M::param5);
        f(r.data, &M::param6);
        f(r.renderWindow, &M::param9);
        f(r.enable, &M::param10);
    }
};
using PlaybackRegion = PlaybackView<kNotifyPlaybackRegion>;
using PlaybackSoundOn = PlaybackView<kNotifyPlaybackSoundOn>;
using PlaybackSoundOff = PlaybackView<kNotifyPlaybackSoundOff>;

// 416: a device went offline (from the router): its playbacks and downloads end.
using PlaybackDeviceOffline = DeviceNotice<kNotifyPlaybackDeviceOffline>;

// 417: a download failed on its connector's thread; the module ends the session of the key
// (device, channel, mode) when it still runs that request. cause: the end value for the
// application (PELKO_DOWNLOAD_*).
struct PlaybackSessionFailed
{
    static constexpr int32_t kType = kNotifyPlaybackSessionFailed;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int channel = 0;
    int mode = 0;
    int requestId = 0;
    int cause = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.mode, &M::param2);
        f(r.requestId, &M::param3);
        f(r.cause, &M::param8);
    }
};

// ---- Sound, colour, volume, region and render of live windows ----------------------------------------

// 169 sound on, 170 sound off, 172 set the volume (level), 173 read it back; 13 the read-back
// (level) for the application. The channel is found by device and channel.
template <int32_t Type> struct LiveChannel
{
    static constexpr int32_t kType = Type;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int channel = 0;
    int level = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.level, &M::param2);
    }
};
using LiveSoundOn = LiveChannel<kNotifySoundOn>;
using LiveSoundOff = LiveChannel<kNotifySoundOff>;
using LiveSetVolume = LiveChannel<kNotifySetVolume>;
using LiveGetVolume = LiveChannel<kNotifyGetVolume>;
using LiveVolume = LiveChannel<kNotifyVolume>;

// 171: the picture colour of a channel; the fourth value rides in `sequence`, since notifications
// carry no sequence number.
struct LiveColour
{
    static constexpr int32_t kType = kNotifyColour;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int channel = 0;
    int values[4] = {0, 0, 0, 0};

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.values[0], &M::param2);
        f(r.values[1], &M::param3);
        f(r.values[2], &M::context);
        f(r.values[3], &M::sequence);
    }
};

// 174: the player's reserved query of a channel, three values.
struct LiveReservedQuery
{
    static constexpr int32_t kType = kNotifyReservedQuery;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int channel = 0;
    int values[3] = {0, 0, 0};

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.values[0], &M::param2);
        f(r.values[1], &M::param3);
        f(r.values[2], &M::param4);
    }
};

// Two 32-bit words of a display region as they lie at the start of a text slot.
struct RegionWords
{
    int32_t words[2] = {0, 0};
};

// 175: the display region of a channel: the region's first two words at the start of text, the
// last two at the start of text2, the fifth value, the caller's data, whether to enable it and
// the render window.
struct LiveDisplayRegion
{
    static constexpr int32_t kType = kNotifyDisplayRegion;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int channel = 0;
    int fifth = 0;
    void* data = nullptr;
    uint8_t enable = 0;
    uintptr_t renderWindow = 0;
    InArea<RegionWords> first;
    InArea<RegionWords> second;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.fifth, &M::param2);
        f(r.data, &M::param3);
        f(r.enable, &M::param4);
        f(r.renderWindow, &M::param5);
        f(r.first, &M::text);
        f(r.second, &M::text2);
    }
};

// 176: switch drawing on or off for the decode ports from `first` below `end` (-1: `first` only).
struct LiveRenderStatus
{
    static constexpr int32_t kType = kNotifyRenderStatus;
    static constexpr int32_t kKind = kMessageNotify;
    int first = 0;
    int end = 0;
    int render = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.first, &M::param1);
        f(r.end, &M::param2);
        f(r.render, &M::param3);
    }
};

// ---- Device control ----------------------------------------------------------------------------------

// 352 start a talk (value: the audio kind), 353 stop it, 355 reboot, 356 synchronise the clock.
template <int32_t Type> struct DeviceControl
{
    static constexpr int32_t kType = Type;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    int value = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.value, &M::param1);
    }
};
using StartTalk = DeviceControl<kRequestStartTalk>;
using StopTalk = DeviceControl<kRequestStopTalk>;
using Reboot = DeviceControl<kRequestReboot>;
using SyncTime = DeviceControl<kRequestSyncTime>;

// 22 reboot, 23 clock synchronisation: the device control module's outcome for a device.
template <int32_t Type> struct DeviceControlResult
{
    static constexpr int32_t kType = Type;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int32_t result = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.result, &M::result);
    }
};
using RebootResult = DeviceControlResult<kNotifyRebootResult>;
using TimeSyncResult = DeviceControlResult<kNotifyTimeSyncResult>;

// ---- Router ------------------------------------------------------------------------------------------

// 101 a device went offline, fanned out by the router as 177 to the live-view module, 354 to
// device control (which also takes a talk's stop, 353, as a notification) and 416 to playback.
using DeviceOffline = DeviceNotice<kNotifyDeviceOffline>;
using MonitorDeviceOffline = DeviceNotice<kNotifyMonitorDeviceOffline>;
using DevControlDeviceOffline = DeviceNotice<kNotifyDevControlDeviceOffline>;

// 701: a JCSDK login ended; key the connector's link key, loginHandle its handle.
struct ConnectorDisconnect
{
    static constexpr int32_t kType = kNotifyConnectorDisconnect;
    static constexpr int32_t kKind = kMessageNotify;
    int key = 0;
    int32_t loginHandle = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.key, &M::lDeviceID);
        f(r.loginHandle, &M::param8);
    }
};

// ---- Configuration -------------------------------------------------------------------------------

// 263 read, 264 save a configuration record of a device channel: the record's code, the
// caller's buffer and its length, and a flag of the read (code 63 reports it back).
template <int32_t Type> struct ConfigRequest
{
    static constexpr int32_t kType = Type;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    int channel = 0;
    int code = 0;
    int length = 0;
    int flag = 0;
    void* buffer = nullptr;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.code, &M::param2);
        f(r.length, &M::param3);
        f(r.flag, &M::param4);
        f(r.buffer, &M::param5);
    }
};
using GetConfig = ConfigRequest<kRequestGetConfig>;
using SetConfig = ConfigRequest<kRequestSetConfig>;

// 265 the bit-rate values of a stream from its encode record (code 50), 266 the same after a
// change of the frame rate, with the video format (code 51).
template <int32_t Type> struct BitRateRequest
{
    static constexpr int32_t kType = Type;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    int channel = 0;
    int code = 0;
    int stream = 0;
    void* encode = nullptr;
    void* format = nullptr;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.code, &M::param2);
        f(r.stream, &M::param3);
        f(r.encode, &M::param5);
        f(r.format, &M::param6);
    }
};
using EncodeBitRate = BitRateRequest<kRequestEncodeBitRate>;
using BitRateAfterFrameRate = BitRateRequest<kRequestBitRateAfterFrameRate>;

// 267: the channel names of a device into the caller's buffer.
struct ChannelNamesRequest
{
    static constexpr int32_t kType = kRequestChannelNames;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    void* names = nullptr;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.names, &M::param5);
    }
};

// 270: drop a device's configuration session (it logged in anew).
struct DropConfigSession
{
    static constexpr int32_t kType = kRequestDropConfigSession;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f) { f(r.deviceId, &M::lDeviceID); }
};

// 16: a configuration record was read into the caller's buffer (result 0 or an API error); the
// third value is the read's length, or its flag for code 63.
struct ConfigRead
{
    static constexpr int32_t kType = kNotifyConfigRead;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int channel = 0;
    int code = 0;
    int lengthOrFlag = 0;
    int result = 0;
    void* buffer = nullptr;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.code, &M::param2);
        f(r.lengthOrFlag, &M::param3);
        f(r.result, &M::param4);
        f(r.buffer, &M::param5);
    }
};

// 17: a configuration record was saved (result).
struct ConfigSaved
{
    static constexpr int32_t kType = kNotifyConfigSaved;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int channel = 0;
    int code = 0;
    int result = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.code, &M::param2);
        f(r.result, &M::param3);
    }
};

// 18: the code-stream values of a stream read with an encode record (code 39), in the module's
// value table.
struct EncodeValues
{
    static constexpr int32_t kType = kNotifyEncodeValues;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int channel = 0;
    int code = 0;
    int stream = 0;
    int32_t* table = nullptr;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.code, &M::param2);
        f(r.stream, &M::param3);
        f(r.table, &M::param5);
    }
};

// 21: the bit-rate values of a stream (result), in the module's value table.
struct EncodeBitRateValues
{
    static constexpr int32_t kType = kNotifyEncodeBitRate;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int channel = 0;
    int stream = 0;
    int result = 0;
    int32_t* table = nullptr;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.stream, &M::param2);
        f(r.result, &M::param3);
        f(r.table, &M::param5);
    }
};

// 19: the channel names were read into the caller's buffer (result).
struct ChannelNames
{
    static constexpr int32_t kType = kNotifyChannelNames;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int result = 0;
    void* names = nullptr;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.result, &M::param1);
        f(r.names, &M::param5);
    }
};

// ---- Live view: device-wide requests and answers ----------------------------------------------------

// 154: close every channel of a device; with logout set, the device is logged out once the
// windows are closed (its removal goes on).
struct CloseByDevice
{
    static constexpr int32_t kType = kRequestCloseByDevice;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    uint8_t logout = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.logout, &M::param1);
    }
};

// 161: stop every local recording; it names no device.
struct StopAllRecord
{
    static constexpr int32_t kType = kRequestStopAllRecord;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f) { f(r.deviceId, &M::lDeviceID); }
};

// 162: an alarm recording of a channel with the caller's three values.
struct AlarmRecord
{
    static constexpr int32_t kType = kRequestAlarmRecord;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    int channel = 0;
    int values[3] = {0, 0, 0};

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.values[0], &M::param2);
        f(r.values[1], &M::param8);
        f(r.values[2], &M::param9);
    }
};

// 164: the live-view module's unused window request (always answered -1): a window, and whether
// a first and a second session (in otherWindow) were touched.
struct MonitorUnused
{
    static constexpr int32_t kType = kRequestMonitorUnused;
    static constexpr int32_t kKind = kMessageRequest;
    int window = 0;
    intptr_t first = 0;
    intptr_t second = 0;
    int otherWindow = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.window, &M::param3);
        f(r.first, &M::param5);
        f(r.second, &M::param6);
        f(r.otherWindow, &M::param10);
    }
};

// 6: an open that had no effect on a window (result 0).
struct PreviewNoEffect
{
    static constexpr int32_t kType = kNotifyPreviewNoEffect;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int result = 0;
    int window = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.result, &M::param1);
        f(r.window, &M::param3);
    }
};

// 14: the state of a decode port changed (queued by the decode-channel pool).
struct DecodeChannelStatus
{
    static constexpr int32_t kType = kNotifyDecodeChannel;
    static constexpr int32_t kKind = kMessageNotify;
    int port = 0;
    int status = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.port, &M::param1);
        f(r.status, &M::lDeviceID);
    }
};

// ---- PTZ ---------------------------------------------------------------------------------------------

// 253-255 presets, 257 / 258 cruise points, 259 clear a cruise, 260 direction, 261 lens, 262
// cruise run of a live channel: the PTZ command and its values. value: the speed (260, 261), the
// cruise (257, 258), the cruise number (259, 262); preset: the cruise point's preset (257, 258);
// number: the preset number (253-255) or a cruise point's stay (257); stop: a continuous move ends
// (260, 261; a start of a direction is answered with event 25).
template <int32_t Type> struct PtzCommand
{
    static constexpr int32_t kType = Type;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    int channel = 0;
    int command = 0;
    int value = 0;
    int preset = 0;
    int number = 0;
    int stop = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.command, &M::param2);
        f(r.value, &M::param3);
        f(r.preset, &M::param4);
        f(r.number, &M::param8);
        f(r.stop, &M::param9);
    }
};
// Every PTZ type shares the layout: the handler reads any of them as this one.
using PtzRequest = PtzCommand<kRequestPtzDirection>;

// ---- Configuration: upgrade, fish-eye, device log, device blocks --------------------------------

// 268: upgrade a device's firmware from the file at path (kind 0 a file, 1 online, 2 a batch).
struct UpgradeRequest
{
    static constexpr int32_t kType = kRequestUpgrade;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    int value = 0;
    int kind = 0;
    std::string path;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.value, &M::param1);
        f(r.kind, &M::param2);
        f(r.path, &M::text);
    }
};

// 269: set the fish-eye mode of a device.
struct FishEyeMode
{
    static constexpr int32_t kType = kRequestFishEye;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    int value = 0;
    int mode = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.value, &M::param1);
        f(r.mode, &M::param2);
    }
};

// 20: the fish-eye state of a device for the application: its three values.
struct FishEyeState
{
    static constexpr int32_t kType = kNotifyFishEye;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int value = 0;
    int mode = 0;
    int state = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.value, &M::param1);
        f(r.mode, &M::param2);
        f(r.state, &M::param3);
    }
};

// 272 (request): a page of a device's log: queryKind 0 a new query of a log type between two
// times (seconds), otherwise a move between the pages already read.
struct DeviceLogRequest
{
    static constexpr int32_t kType = kRequestDeviceLog;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    int reserved = 0;
    int logType = 0;
    int queryKind = 0;
    int64_t begin = 0;
    int64_t end = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.reserved, &M::param1);
        f(r.logType, &M::param2);
        f(r.queryKind, &M::param3);
        f(r.begin, &M::param8);
        f(r.end, &M::param9);
    }
};

// 272 (notification): one entry of a log page with the page's count of entries (0 with an empty
// entry: the page has none). A template only so that this header need not include the public one.
template <class Info> struct DeviceLogEntryOf
{
    static constexpr int32_t kType = kNotifyDeviceLogEntry;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int count = 0;
    InArea<Info> entry;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.count, &M::param1);
        f(r.entry, &M::text);
    }
};
using DeviceLogEntry = DeviceLogEntryOf<Pelko_LogInfo>;

// 273: whether a previous and a next page of the log can be read.
struct DeviceLogPage
{
    static constexpr int32_t kType = kNotifyDeviceLogPage;
    static constexpr int32_t kKind = kMessageNotify;
    int deviceId = 0;
    int previous = 0;
    int next = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.previous, &M::param1);
        f(r.next, &M::param2);
    }
};

// 276 read, 277 save the tour settings of a device channel in the caller's buffer.
template <int32_t Type> struct TourSettingsRequest
{
    static constexpr int32_t kType = Type;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    void* buffer = nullptr;
    int channel = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.buffer, &M::param5);
        f(r.channel, &M::param8);
    }
};
using GetTourSettings = TourSettingsRequest<kRequestGetTourSettings>;
using SetTourSettings = TourSettingsRequest<kRequestSetTourSettings>;

// 278 / 279 (answer): whether the device divides its screen.
struct DivisionAnswer
{
    static constexpr int32_t kType = kRequestDecoderState;
    static constexpr int32_t kKind = kMessageResponse;
    int division = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f) { f(r.division, &M::param2); }
};

// 281: read a channel's parameter block (after the device's login).
struct ParameterBlock
{
    static constexpr int32_t kType = kRequestParameterBlock;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    int channel = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
    }
};

// A live open held by the preview handle until a parameter block is read: the open's device,
// channel, window, stream and assigned window.
struct HeldPreview
{
    static constexpr int32_t kType = kRequestParameterBlock;
    static constexpr int32_t kKind = kMessageRequest;
    int deviceId = 0;
    int channel = 0;
    int window = 0;
    int assigned = 0;
    int stream = 0;

    template <class Self, class Bind> static void bind(Self& r, Bind&& f)
    {
        f(r.deviceId, &M::lDeviceID);
        f(r.channel, &M::param1);
        f(r.window, &M::param2);
        f(r.assigned, &M::param3);
        f(r.stream, &M::param9);
    }
};

} // namespace pelko::bus
