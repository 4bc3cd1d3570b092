#pragma once
// The names of what travels inside the library: the module message types, the (kind, code) pairs
// of the application's events, and the library's own result codes beside the public
// PELKO_CLIENT_* codes. The numbers are fixed: the application and other builds of the library
// rely on them.
#include <cstdint>

namespace pelko {

// Module message types (ModuleMessage::type). A type's range decides the module that handles it
// (CLogicMdl::routeFor): 152-199 live view, 202-249 login, 252-349 configuration, 352-399 device
// control, 402-499 playback, anything else the router. Below 100 are the notifications that go to
// the application side, where the event pump hands them on.
enum MessageType : int32_t
{
    // To the application side (kind 2, route 6).
    kNotifyDeviceLost = 1,         // a device's connection was lost; param8 the login handle
    kNotifyDeviceAlarm = 2,        // an SDK alarm, for the alarm handle
    kNotifyOpenVideoResult = 3,    // the live-view module's answer to an open
    kNotifyAlarmLinkTicket = 4,    // an alarm that waits for its linkage actions
    kNotifyAlarmEvent = 5,         // becomes event (8, alarm type)
    kNotifyPreviewNoEffect = 6,    // handed to the preview handle, which shows nothing for it
    kNotifyPlaybackProgress = 7,   // the playback module's listener, for the playback handle
    kNotifyDeviceRecordSaved = 8,  // a device's record was saved after its login
    kNotifyConfigureDropped = 9,   // sent by the configuration module; nothing reads it
    kNotifyRecordFileDone = 10,    // a local record file is finished
    kNotifyPreviewIgnored = 11,    // handed to the preview handle, which ignores it
    kNotifyRecordModule = 12,      // from the recording module; the preview handle ignores it
    kNotifyVolume = 13,            // the live-view module's volume read-back
    kNotifyDecodeChannel = 14,     // queued by the decode-channel pool; dropped
    kNotifyConfigRead = 16,        // a configuration record was read
    kNotifyConfigSaved = 17,       // a configuration record was saved
    kNotifyEncodeValues = 18,      // code-stream values of an encode read
    kNotifyChannelNames = 19,      // channel names
    kNotifyFishEye = 20,           // fish-eye state
    kNotifyEncodeBitRate = 21,     // encode bit-rate value
    kNotifyRebootResult = 22,      // the device control module's reboot outcome
    kNotifyTimeSyncResult = 23,    // its clock synchronisation outcome
    kNotifyDevControlUnsent = 24,  // the device control handle answers it; nothing sends it
    kNotifyPtzStarted = 25,        // the start of a PTZ movement was sent
    kNotifySoundSwitched = 26,     // sound of a channel switched on or off
    kNotifyColourChanged = 27,     // picture colour changed
    kNotifyUpgradeProgress = 28,   // LOT_Notify_UpdateDeviceUpgradeProgress
    kNotifyConfigureDropped2 = 29, // sent by the configuration module; nothing reads it
    kNotifyDeviceLoggedIn = 30,    // a device logged in or out: its configuration session goes

    // To the router.
    kNotifyDeviceOffline = 101,       // fanned out to the live-view, device control and playback modules
    kNotifyConnectorDisconnect = 701, // a JCSDK login ended; param8 the login handle

    // Live view.
    kRequestCloseByWindow = 152,
    kRequestCloseByCamera = 153,
    kRequestCloseByDevice = 154,
    kRequestStartPlayerRecord = 157,
    kRequestStopPlayerRecord = 158,
    kRequestStartLocalRecord = 159,
    kRequestStopLocalRecord = 160,
    kRequestStopAllRecord = 161,
    kRequestAlarmRecord = 162,
    kRequestMonitorUnused = 164, // always answered -1
    kNotifyOpenVideo = 166,
    kRequestCapture = 168,
    kNotifySoundOn = 169,
    kNotifySoundOff = 170,
    kNotifyColour = 171, // the fourth value rides in `sequence`
    kNotifySetVolume = 172,
    kNotifyGetVolume = 173,
    kNotifyReservedQuery = 174,
    kNotifyDisplayRegion = 175,
    kNotifyRenderStatus = 176,
    kNotifyMonitorDeviceOffline = 177,

    // Login.
    kRequestLogin = 202,
    kRequestPurgeDevice = 203,
    kNotifyLogoutForRemoval = 204, // param8 non-zero: the answer to a lost connection instead
    kNotifyDisconnectForRemoval = 205,

    // Configuration.
    kRequestPtzFirst = 253,        // PTZ commands 253-255 and 257-262
    kRequestPtzPresetFirst = 253,  // PTZ commands 17-19, in order
    kRequestPtzCruiseFirst = 257,  // PTZ command 26
    kRequestPtzCruiseSecond = 258, // PTZ command 27
    kRequestPtzByteValue = 259,    // PTZ command 30
    kRequestPtzDirection = 260,    // PTZ commands 0-7
    kRequestPtzLens = 261,         // PTZ commands 8-13
    kRequestPtzLast = 262,         // PTZ commands 28 and 29
    kRequestGetConfig = 263,
    kRequestSetConfig = 264,
    kRequestEncodeBitRate = 265,
    kRequestBitRateAfterFrameRate = 266,
    kRequestChannelNames = 267,
    kRequestUpgrade = 268,
    kRequestFishEye = 269,
    kRequestDropConfigSession = 270,
    kNotifyLanSearch = 271,
    kRequestDeviceLog = 272, // answered by notifications 272 (one entry) and 273 (the page)
    kNotifyDeviceLogEntry = 272,
    kNotifyDeviceLogPage = 273,
    kRequestDeviceInfoBlock = 274,
    kRequestConfigureFirst = 274, // 274-280 answer to the configure handle
    kRequestGetTourSettings = 276,
    kRequestSetTourSettings = 277,
    kRequestDecoderState = 279,
    kRequestConfigureLast = 280,
    kRequestParameterBlock = 281,

    // Device control.
    kRequestStartTalk = 352,
    kRequestStopTalk = 353,
    kNotifyDevControlDeviceOffline = 354,
    kRequestReboot = 355,
    kRequestSyncTime = 356,

    // Playback.
    kRequestRecordSearch = 402, // answered by notifications 402, one per record found
    kNotifyRecordFound = 402,
    kRequestPlaybackOpen = 403,
    kRequestPlaybackStop = 404,
    kRequestEndLocalPlayback = 405,
    kRequestPlaybackPause = 406,
    kRequestPlaybackSeek = 407,
    kRequestPlaybackFast = 408,
    kRequestPlaybackSlow = 409,
    kRequestPlaybackNextFrame = 410,
    kRequestPlaybackPreviousFrame = 411,
    kNotifyPlaybackRegion = 412,
    kNotifyPlaybackSoundOn = 413,
    kNotifyPlaybackSoundOff = 414,
    kRequestPlaybackUnused = 415,       // always answered 0
    kNotifyPlaybackDeviceOffline = 416, // from the router: a device's sessions end
    kNotifyPlaybackSessionFailed = 417, // from a session's own thread: its download failed
};

// The type range of each module's messages.
struct TypeRange
{
    int32_t first;
    int32_t last;
    constexpr bool contains(int32_t type) const { return type >= first && type <= last; }
};
inline constexpr TypeRange kMonitorTypes{152, 199};
inline constexpr TypeRange kLoginTypes{202, 249};
inline constexpr TypeRange kConfigureTypes{252, 349};
inline constexpr TypeRange kDevControlTypes{352, 399};
inline constexpr TypeRange kPlaybackTypes{402, 499};

// One event of the application's callback: its kind and code.
struct EventCode
{
    int kind;
    int code;
};

constexpr bool operator==(EventCode a, EventCode b)
{
    return a.kind == b.kind && a.code == b.code;
}

// Devices and their logins.
inline constexpr EventCode kEventDeviceEdited{1, 1};
inline constexpr EventCode kEventDeviceLogin{1, 3};
inline constexpr EventCode kEventDeviceLost{1, 4};
inline constexpr EventCode kEventTalkStarted{1, 5};
inline constexpr EventCode kEventTalkStopped{1, 6};
inline constexpr EventCode kEventRebootResult{1, 7};
inline constexpr EventCode kEventDevControlAnswer{1, 8};
inline constexpr EventCode kEventTimeSyncResult{1, 9};
inline constexpr EventCode kEventDeviceLogEntry{1, 10};
inline constexpr EventCode kEventDeviceLogPage{1, 11};
inline constexpr EventCode kEventRecordFound{1, 12};
inline constexpr EventCode kEventChannelRecordStarted{1, 13};
inline constexpr EventCode kEventChannelRecordStopped{1, 14};
inline constexpr EventCode kEventDeviceAddressMoved{1, 15};
// A talk cannot start; nParam2 why (PELKO_EVENT_DEVICE_TALK_FAILED).
inline constexpr EventCode kEventTalkFailed{1, 16};
enum TalkFailure
{
    kTalkFailedDevice = 1,
    kTalkFailedNoSoundInput = 2,
    kTalkFailedRefused = 3
};
// Live streams.
inline constexpr EventCode kEventOpenVideoAnswer{2, 0};
inline constexpr EventCode kEventLiveStopped{2, 1};
inline constexpr EventCode kEventLiveLost{2, 3};
// Windows, playback and tours.
inline constexpr EventCode kEventWindowShown{3, 0};
inline constexpr EventCode kEventWindowClosed{3, 1};
inline constexpr EventCode kEventCapture{3, 2};
inline constexpr EventCode kEventWindowRecordOn{3, 3};
inline constexpr EventCode kEventWindowRecordOff{3, 4};
inline constexpr EventCode kEventPictureSize{3, 7};
inline constexpr EventCode kEventPlaybackOpened{3, 8};
inline constexpr EventCode kEventPlaybackClosed{3, 9};
inline constexpr EventCode kEventFileDownloadProgress{3, 10};
inline constexpr EventCode kEventTimeDownloadProgress{3, 11};
inline constexpr EventCode kEventFileDownloadEnded{3, 12};
inline constexpr EventCode kEventTimeDownloadEnded{3, 13};
inline constexpr EventCode kEventPlaybackPaused{3, 14};
inline constexpr EventCode kEventPlaybackState{3, 15};
inline constexpr EventCode kEventPlaybackSpeed{3, 16};
inline constexpr EventCode kEventTourNext{3, 17};
inline constexpr EventCode kEventPtzStarted{3, 18};
inline constexpr EventCode kEventSoundSwitched{3, 19};
inline constexpr EventCode kEventColourChanged{3, 20};
inline constexpr EventCode kEventUserDataReloaded{3, 21};
inline constexpr EventCode kEventViewRemoved{3, 22};
// Windows that want to record find no record disk with room (PELKO_EVENT_RECORD_NO_ROOM).
inline constexpr EventCode kEventRecordNoRoom{3, 24};
// A recording of a record disk cannot be recycled (PELKO_EVENT_RECORD_NOT_RECYCLED).
inline constexpr EventCode kEventRecordNotRecycled{3, 25};
// Device configuration.
inline constexpr EventCode kEventConfigRead{4, 0};
inline constexpr EventCode kEventConfigSaved{4, 1};
inline constexpr EventCode kEventEncodeValues{4, 2};
inline constexpr EventCode kEventEncodeBitRate{4, 3};
inline constexpr EventCode kEventChannelNames{4, 4};
inline constexpr EventCode kEventFishEye{4, 5};
inline constexpr EventCode kEventUpgradeProgress{4, 6};
// A store could not open its database or run a statement; also a text of the library.
inline constexpr EventCode kEventStoreError{7, 0};
// A text for the operator: a store found damaged was set aside (the program shows it as a toast).
inline constexpr EventCode kEventOperatorText{7, 1};
// A store's write was not kept (the first failure until it writes again): p1 why, as a result
// code below; d1 the store's name, d2 the driver's text.
inline constexpr EventCode kEventStoreNotSaved{7, 2};
// That store kept a write again: d1 its name.
inline constexpr EventCode kEventStoreSavesAgain{7, 3};
// Device alarms: kind 8, the code is the alarm type.
inline constexpr int kEventKindAlarm = 8;
inline constexpr EventCode alarmEvent(int alarmType)
{
    return {kEventKindAlarm, alarmType};
}

// What a playback session plays; the mode travels in param2 of the playback messages and of the
// progress notifications.
enum PlaybackMode : int
{
    kPlayFile = 0,
    kPlayTime = 1,
    kDownloadFile = 2,
    kDownloadTime = 3,
};

// Login states of a device, kept by the client context.
enum DeviceLoginState : int
{
    kLoginStateLoggedOut = 0,
    kLoginStateLoggingIn = 1,
    kLoginStateOnline = 2,
    kLoginStateDisconnected = 3,
};

// Results of the library's inner calls that are not API codes (those are PELKO_CLIENT_* in the
// public header).
enum LibraryResult : int
{
    kResultFailed = -1,     // a failure without a code of its own
    kResultNoCase = -1,     // a module's answer to a request type it has no case for
    kLoginDone = 100,       // the login module logged a device in
    kXmlMissingPath = -101, // an XML loader or saver was given no path
    kXmlUnreadable = -102,  // the document could not be read or written
    // Why a store's write was not kept (PELKO_CLIENT_ERROR_STORE_* of the public header).
    kStoreFull = -43,
    kStoreReadOnly = -44,
    kStoreDenied = -45,
    // A recording's file could not be written and the system gives no reason above
    // (PELKO_RECORD_WRITE_FAILED).
    kRecordWriteFailed = -1,
};

} // namespace pelko
