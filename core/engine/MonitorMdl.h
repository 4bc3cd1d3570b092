#pragma once
// The module for live view (route 1, message types 152-199). It owns every live stream of the
// library: one real-time session per device channel that is open, recorded or being captured.
// A session opens its stream through the connector of the device's vendor into the decode
// channel whose port is the window number; the stream's data goes from the SDK's thread straight
// into that channel. The module closes, moves, records, captures and adjusts the streams, answers
// the preview handle's requests, and reports open results, finished record files and picture
// size changes to the application.
//
// Lock order: the session mutex, then the decode-channel pool's lookup mutex, then a channel's
// recording mutex.
#include "core/base/MessageCodes.h"
#include "core/base/MyThread.h"
#include "core/engine/LiveStreamWatch.h"
#include "core/engine/ProcessBase.h"
#include "core/media/RecordingClose.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class CDecodeChannel;
class ISocketInterFace;

// One device channel that the module streams. The data callback reads only the atomics, on the
// SDK's thread and without the session mutex; every other field is touched under it.
struct RealTimeSession
{
    static constexpr int32_t kCapturePort = 490;

    RealTimeSession(int32_t device, int32_t channelNumber, int32_t windowNumber)
        : deviceId(device), channel(channelNumber)
    {
        window = windowNumber;
    }

    int32_t deviceId = 0;
    int32_t channel = 0;
    std::atomic<int32_t> window{0}; // the live window that shows it; 490 for a capture-only session
    int32_t streamHandle = 0;       // the connector's handle, 0 without a stream
    int32_t streamKind = 0;         // 0 main, 1 sub
    std::atomic<int32_t> decodePort{-1};
    std::atomic<CDecodeChannel*> decoder{nullptr}; // the channel of decodePort while the stream runs
    uint8_t playerRecording = 0;
    uint8_t soundOn = 0;
    int32_t playerRecordStart = 0; // seconds since 1970
    int32_t playerRecordEnd = 0;
    QString playerRecordFile;
    QString playerRecordRoot;
    int32_t playerRecordWindow = 0;
    uint8_t localRecording = 0;
    int32_t localRecordStart = 0;
    int32_t localRecordEnd = 0;
    QString localRecordFile;
    QString localRecordRoot;
    int32_t localRecordWindow = 0;
    // An AVI file of the local recording that the decode channel finished when the stream turned
    // out to be H.265; reported with the recording's own file.
    QString localRecordKeptFile;
    // The same of the player recording.
    QString playerRecordKeptFile;
    // The closes of the files the recordings last ended with (their last writes run apart from
    // the stop): a file is told and reported once its close ran. Null when nothing is closed.
    std::shared_ptr<pelko::media::RecordingClose> localRecordClose;
    std::shared_ptr<pelko::media::RecordingClose> localRecordKeptClose;
    std::shared_ptr<pelko::media::RecordingClose> playerRecordClose;
    std::shared_ptr<pelko::media::RecordingClose> playerRecordKeptClose;
    int32_t spare = 0;
    std::atomic<int32_t> lastWidth{0};
    std::atomic<int32_t> lastHeight{0};
    uint8_t streamFlag = 0;
    int32_t vendor = 0;    // of the device, which decides the local recording's file form
    LiveStreamWatch watch; // key-frame repeats and picture-size checks of the data path

    // What the stream was opened with, so that it is closed even when the device record has gone
    // meanwhile (a stream left running would feed a freed session).
    ISocketInterFace* connector = nullptr;
    int32_t loginHandle = 0;

    // Set on the stream's thread when the first picture of the stream has been decoded; a capture
    // of a channel that was not open waits on it without the session mutex.
    std::mutex pictureMutex;
    std::condition_variable pictureReady;
    bool pictureSeen = false;
    // True when the picture came within timeoutMs.
    bool waitForPicture(int timeoutMs);
    void notePicture();
};

class CMonitorMdl : public CProcessBase
{
public:
    // Picture size changes, record files and open results go to the application; these are the
    // types of the notifications the module sends there.
    static constexpr int kNotifyDeviceLost = pelko::kNotifyDeviceLost;
    static constexpr int kNotifyOpenResult = pelko::kNotifyOpenVideoResult;
    static constexpr int kNotifyRecordFile = pelko::kNotifyRecordFileDone;
    static constexpr int kNotifyVolume = pelko::kNotifyVolume;
    static constexpr int kNotifySound = pelko::kNotifySoundSwitched;
    static constexpr int kNotifyColour = pelko::kNotifyColourChanged;
    // A capture of a channel that is not open waits this long at most for its first picture.
    static constexpr int kCaptureWaitMs = 2000;
    static constexpr int kPackageSplitPeriodMs = 1000;
    // How long a local recording start waits for record settings that are still being loaded.
    static constexpr int kRecordSettingsWaitMs = 1000;
    // Player recordings are split after this many minutes when the client options give none.
    static constexpr int kDefaultPlayerRecordMinutes = 3;
    // The record type of every file the module reports finished (a manual recording).
    static constexpr uint8_t kRecordFileType = 4;
    // The clock of recording start and end times and of the package split (seconds since 1970);
    // null puts the system clock back. Tests move it on to reach a package time.
    using Clock = int32_t (*)();
    static void setRecordClock(Clock clock);
    // A decoded picture's size is reported as event (3,7).
    static constexpr int kEventWindow = pelko::kEventPictureSize.kind;
    static constexpr int kEventPictureSize = pelko::kEventPictureSize.code;

    explicit CMonitorMdl(CProcessBase* parentModule);
    ~CMonitorMdl() override;

    // Where the recordings left unfinished below a folder of recordings by hand are handed at the
    // first recording there, to be finished on another thread (the recording module's): this
    // module goes on at once. Set by the router before the module's thread starts; without it
    // they are not looked for.
    using CutRecordingsQueue = std::function<void(const QByteArray& root)>;
    void setCutRecordingsQueue(CutRecordingsQueue queue) { m_cutRecordingsQueue = std::move(queue); }

    // True while a local recording of the device channel runs (asks the decode channel).
    virtual bool isRecording(int deviceId, int channel);

    // Sessions now kept; for diagnostics and tests.
    size_t sessionCount() const;
    // Copies of a session's state by its "<device>:<channel>" key; false when there is none.
    struct SessionState
    {
        int32_t window = 0;
        int32_t streamHandle = 0;
        int32_t streamKind = 0;
        int32_t decodePort = -1;
        bool playerRecording = false;
        bool localRecording = false;
        int32_t localRecordWindow = 0;
        QString localRecordFile;
        bool soundOn = false;
    };
    bool findSession(const QString& key, SessionState* out) const;
    bool packageSplitRunning() const;

    // Stops every player recording and reports each file with the given split flag.
    void stopAllPlayerRecords(int splitFlag);
    // Stops every local recording and reports each file; 1.
    int stopAllLocalRecords();
    void startPackageSplit();
    void stopPackageSplit();
    // 0 when the capture directory has 21 MB free, -1 when it has less or cannot be read.
    int checkCaptureDiskSpace() const;

protected:
    int HandleRequest(BusMessage& message) override;
    int HandleNotify(BusMessage& message) override;
    int HandleResponse(BusMessage& reply, BusMessage& request) override;

private:
    using SessionMap = std::map<QString, std::unique_ptr<RealTimeSession>>;

    static QString sessionKey(int deviceId, int channel);
    // Sends a notification to the application (route 6).
    void notifyApplication(BusMessage& message);
    // Answers a request itself with the given result.
    void reply(const BusMessage& request, int result);
    void sendOpenResult(int result, int stream, int window, int channel, int deviceId);
    // Reports the recording's file (and an AVI part kept before it) as finished once its close
    // ran.
    void sendRecordFile(RealTimeSession& session, bool player, int splitFlag);
    // Runs then with the close's error once the close ran (at once without a close); the
    // module's end waits for every one.
    void afterClose(const std::shared_ptr<pelko::media::RecordingClose>& close,
                    std::function<void(int error)> then);
    void waitForCloses();
    // Asks the login module for the device's login and keeps the message until it answers.
    void holdForLogin(const BusMessage& message);

    // ---- Streams (MonitorOpen.cpp) ----
    void handleOpenVideo(const BusMessage& message, bool afterLogin);
    bool openSessionLocked(RealTimeSession* session, uintptr_t renderWindow, int port);
    // Closes the stream and the decode channel; -100 when the connector refused the close.
    int closeSessionLocked(RealTimeSession* session);
    // Closes and forgets every other session that decodes into the port.
    void releasePortLocked(int port, const RealTimeSession* keep);
    // Stops and reports both recordings of a session, closes and removes it.
    void closeAndRemoveLocked(SessionMap::iterator it, bool reportPlayer);
    int handleCapture(const BusMessage& message, bool afterLogin);
    // Writes the channel's picture to path, whole or not at all; why (when given) gets 0, or the
    // reason of a failure: a store code of the public header for a disk or folder that did not
    // take it, else kResultFailed.
    bool captureLocked(RealTimeSession* session, const char* path, int* why = nullptr);
    static void onStreamData(int32_t streamHandle, int32_t dataType, uint8_t* data, int32_t size, void* user);

    // ---- Requests and notifications (MonitorMdl.cpp) ----
    int closeByWindow(const BusMessage& message);
    // Calls off opens of the channel (in the window, or in any window for -1) that wait for a
    // login; how many.
    int dropHeldOpens(int deviceId, int channel, int window);
    int closeByCamera(const BusMessage& message);
    int closeByDevice(const BusMessage& message, bool answer);
    void setSound(const BusMessage& message, bool on);
    void setColour(const BusMessage& message);
    void setVolume(const BusMessage& message);
    void readVolume(const BusMessage& message);
    void setDisplayRegion(const BusMessage& message);
    void setRenderStatus(const BusMessage& message);
    CDecodeChannel* openChannelLocked(const QString& key);

    // ---- Recording (MonitorRecording.cpp) ----
    int startPlayerRecord(const BusMessage& message);
    int stopPlayerRecord(const BusMessage& message);
    int startLocalRecord(const BusMessage& message);
    int stopLocalRecord(const BusMessage& message);
    bool startPlayerRecordLocked(RealTimeSession* session, const QString& root);
    void stopPlayerRecordLocked(RealTimeSession* session);
    bool stopLocalRecordLocked(RealTimeSession* session);
    // The local recording's (with player, the player recording's) file could not be written and
    // the decode channel ended it: the session stops recording, the error log and the
    // application are told why, the file is reported as finished and, for a local recording, the
    // window's plan is held. False when nothing of that happened.
    bool endUnwritableRecordLocked(RealTimeSession* session, bool player);
    // A new local recording file of the session in the window's folder below root.
    bool startLocalFileLocked(RealTimeSession* session, const QString& root, int window);
    // Stops and reports a session's recordings before its stream goes.
    void stopRecordingsLocked(RealTimeSession* session, bool reportPlayer);
    // The first record disk with more free space than the settings keep free; false when none.
    bool recordDiskAvailable();
    static void packageSplitWorker(void* self);
    void runPackageSplit();
    // One pass over the sessions; true while a recording still runs afterwards.
    bool splitPass();

    // Recursive: events reach the application's callback on this module's thread with the mutex
    // held, and a callback may ask the module (isRecording) on that same thread.
    mutable std::recursive_mutex m_sessionMutex;
    SessionMap m_sessions;
    CutRecordingsQueue m_cutRecordingsQueue;
    // Windows the application asked not to draw into (their page hidden, beyond the split), under
    // m_sessionMutex. A stream opened in one later (a device back, a window reopened) is told so;
    // one opened in any other window draws, whatever its port was last told while it showed
    // another stream.
    std::set<int> m_renderOff;
    // The widest range of windows one render status remembers (the application asks for a page's
    // 64 windows at a time).
    static constexpr int kMaxRenderRange = 4096;

    CMyThread m_splitWorker;
    std::atomic<bool> m_splitStop{true};
    std::atomic<bool> m_splitRunning{false};
    // The worker sleeps on m_splitWake: without a recording until one starts (or it is asked to
    // stop), with recordings until the next pass is due.
    std::mutex m_splitMutex;
    std::condition_variable m_splitWake;
    bool m_splitWork = false;
    uint64_t m_splitStarts = 0; // recordings started, so that a pass does not miss one
    // The closes of recording files whose calls may still run (afterClose).
    std::mutex m_closesMutex;
    std::vector<std::shared_ptr<pelko::media::RecordingClose>> m_closes;
    // Streams closed by device, for the debug log.
    std::atomic<int> m_closedChannels{0};
};
