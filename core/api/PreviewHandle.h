#pragma once
// The request handle of live view. The live-view exports build module messages here and post
// them through the event pump to the live-view module (and, for PTZ, talk and logins, to the
// configuration, device control and login modules). The handle keeps the live window sessions in
// step with what it asked for, and it is the pump's sink for the answers of its requests and for
// the live-view notifications, which it turns into application events.
//
// One handle per process. The event pump makes it when it starts (so that a lost device is
// always answered) and releases it when it ends; exports called outside that time make one on
// first use. A pump sink that is already taken when the handle is made (a test standing in for
// the application side) is left in place.
#include "core/base/ModuleMessage.h"
#include "core/stores/RecordingRecords.h"

#include <QMutex>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class ChannelSession;
class CMonitorProcess;

class CPreviewHandle
{
public:
    static constexpr int kLiveWindows = 256;
    // How long a start waits for a window that has no session yet to be bound.
    static constexpr int kSessionGraceMs = 20;
    static constexpr int kPlaybackWindowBase = 256;
    // Record files of this size or less hold nothing worth keeping and are deleted.
    static constexpr qint64 kSmallestRecordFile = 2048;

    static CPreviewHandle* instance();
    static CPreviewHandle* existing();
    static void destroyInstance();

    // The one way a finished recording file (notification 10) enters the recorded-files index:
    // the index registers its add operation here, which answers whether the file was entered.
    // Until one is registered, files are kept on disk and named in the error log; files of
    // kSmallestRecordFile bytes or less are deleted either way.
    using RecordFileSink = std::function<bool(const RecordFileInfo& file)>;
    static void setRecordFileSink(RecordFileSink sink);

    // ---- Live windows --------------------------------------------------------------------------
    // Posts the open of a device channel in a live window (notification 166). A window without a
    // session is looked up four more times, 5 ms apart, then left alone.
    void startPreview(int deviceId, int channel, int window, int stream, int assigned, int extra,
                      bool stopFirst);
    // Posts the close of a live window (152) and resets its session; only for a live window.
    void stopPreviewByWindow(int window, int flag);
    // Posts the close of a device channel wherever it plays (153); sessions reset on the answer.
    void stopPreview(int deviceId, int channel);
    void stopAllPreview();
    // Tours: every live window is stopped, then the tour runner shows the tour projects in the 64
    // windows from firstWindow on. The registry's touring flag follows.
    void startTour(int firstWindow);
    void stopTour();
    // The tour store changed: a running tour looks at it again.
    void tourProjectsChanged();
    void stopDevicePreview(int deviceId, int logoutFlag);
    // Device removal: closes the device's streams, whose answer has the login module log it out
    // (notification 204), and stops its talk. False when the device has no login, so no logout
    // will follow.
    bool removeDeviceStreams(int deviceId);
    void startTalk(int deviceId, int value);
    void stopTalk(int deviceId);
    void notifyDeviceOffline(int deviceId);

    // ---- Pictures, recording, sound, colour, PTZ -------------------------------------------------
    // False when the window does not play.
    bool captureByWindow(int window, const char* path);
    void captureByChannel(int deviceId, int channel, const char* path);
    void startManualRecord(ChannelSession* session, const char* path);
    void stopManualRecord(ChannelSession* session);
    void startPlanRecord(int window, const char* path);
    void stopPlanRecord(int window);
    void stopAllRecord();
    void startAlarmRecord(int deviceId, int channel, int a, int b, int c);
    bool openSound(int window);
    bool closeSound(int window);
    bool setColor(int window, int c1, int c2, int c3, int c4);
    // Leaves out unchanged when the window has no open decode channel.
    void getColor(int window, int out[4]);
    void setVolume(ChannelSession* session, int level);
    void readVolume(ChannelSession* session);
    // 1 posted, 0 no session.
    int displayRegion(int window, int r1, int r2, int r3, int r4, int r5, void* data, int flag);
    void setRenderStatus(int window, int value, int flag);
    void sendPtzCommand(int window, int command, int value1, int value2);
    void setFishEyeMode(int deviceId, int a, int b);

    // ---- Stored messages -------------------------------------------------------------------------
    int storeMessage(const ModuleMessage& message);
    int takeStoredMessage(int id, ModuleMessage* out);

    // ---- The pump's sinks ------------------------------------------------------------------------
    void onResponse(const ModuleMessage& request, const ModuleMessage& response);
    void onNotify(const ModuleMessage& message);

private:
    CPreviewHandle();
    ~CPreviewHandle();
    CPreviewHandle(const CPreviewHandle&) = delete;
    CPreviewHandle& operator=(const CPreviewHandle&) = delete;

    static void responseSink(const ModuleMessage& request, const ModuleMessage& response);
    static void notifySink(const ModuleMessage& message);
    static void releaseSink();

    // A live session by window number (0-255), or null.
    static ChannelSession* liveSession(int window);
    static void post(ModuleMessage& message);
    template <class Record> static void postRecord(const Record& record);
    void postCapture(int deviceId, int channel, int window, int assigned, const char* path, bool byWindow);

    void onDeviceLost(const ModuleMessage& message);
    void onOpenResult(const ModuleMessage& message);
    void onRecordFileFinished(const ModuleMessage& message);

    QMutex m_tourMutex; // one tour start or stop at a time
    CMonitorProcess* m_tourRunner = nullptr;

    QMutex m_storedMutex;
    std::map<int32_t, ModuleMessage> m_stored;
    std::atomic<int32_t> m_storedCounter{0};
    // Counts the opens of live windows; a stop of a channel carries the count it was asked at.
    std::atomic<uint32_t> m_opens{0};
    // Every change this handle makes to a window's session is made whole under this lock: opens
    // and stops on the program's thread (one window, every window, a device's windows), the
    // event pump's answers to opens and stops, a lost device, and the recording flag. A look
    // followed by a change is one step under it. Never held while an event goes to the
    // application or a message is posted.
    QMutex m_sessionsMutex;
};
