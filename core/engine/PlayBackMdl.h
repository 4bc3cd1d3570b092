#pragma once
// The module for record search, playback and download of device recordings (requests 402-411
// and 415, notifications 412-414). Each running playback or download is one PlaybackSession,
// found by "<device>:<channel>:<mode>"; a session drives one connector handle, feeds the decode
// channel of its window and reports progress through notification 7.
//
// Modes: 0 playback of device record files, 1 playback of a time span, 2 download of record
// files, 3 download of a time span.
#include "core/base/MessageCodes.h"
#include "core/connectors/ConnectorRecords.h"
#include "core/engine/PlaybackRegistry.h"
#include "core/engine/ProcessBase.h"
#include "core/engine/VendorRoute.h"

#include <QMutex>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class CMyThread;
class CDecodeChannel;
class ISocketInterFace;
class PlaybackSession;
struct FilePlaybackSession;
struct TimeSession;

class IPlaybackListener
{
public:
    virtual ~IPlaybackListener() = default;
    // subType: 3 playback progress, 4 download progress, 9 stalled download, value per mille;
    // kSubTypeFailed a download that failed, value its end for the application (PELKO_DOWNLOAD_*).
    static constexpr int kSubTypeFailed = 10;
    virtual void OnPlaybackNotify(int subType, PlaybackSession* session, int value) = 0;
};

// The callbacks of one connector handle enter through the gate; closing it waits until none is
// inside any more, so a stopped session is never touched by a late callback.
class CallbackGate
{
public:
    bool enter();
    void leave();
    void open();
    // Refuses new callbacks, then waits until the last one inside has left.
    void close();
    bool isClosed();

private:
    std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_active = 0;
    bool m_closed = true;
};

class PlaybackSession
{
public:
    enum Mode : int32_t
    {
        kPlayFile = 0,
        kPlayTime = 1,
        kDownloadFile = 2,
        kDownloadTime = 3
    };
    enum Speed : int32_t
    {
        kNormal = 0,
        kSlower = 1,
        kFaster = 2
    };
    static constexpr int kMaxSpeedLevel = 3;
    static constexpr int kStallSeconds = 30;

    explicit PlaybackSession(IPlaybackListener* listener);
    ~PlaybackSession();
    PlaybackSession(const PlaybackSession&) = delete;
    PlaybackSession& operator=(const PlaybackSession&) = delete;

    // The connector handle, or 0 on failure; -1 when the device is absent.
    int openByFile(bool download, const FilePlaybackSession& file, bool bySpan, int position,
                   const char* directory);
    int openByTime(bool download, const TimeSession& span, int position, const char* directory,
                   const char* fileName);
    bool stop();
    bool stopDownload();
    bool pause();
    // 0 normal, 1 slower, 2 faster; false when refused.
    bool setSpeed(int direction);
    bool nextFrame();
    bool prevFrame();
    bool seekByFile(int position, const FilePlaybackSession& file, bool reopen);
    bool seekByTime(int position, const TimeSession& span, bool reopen);
    bool setDisplayRegion(uintptr_t window, int x1, int y1, int x2, int y2, void* data, bool enable);
    bool openSound();
    bool closeSound();

    int32_t mode() const { return m_mode.load(); }
    int32_t requestId() const { return m_requestId.load(); }
    int32_t handle() const { return m_handle.load(); }
    int32_t deviceId() const { return m_deviceId.load(); }
    int32_t channel() const { return m_channel.load(); }
    int32_t window() const { return m_window.load(); }
    bool isDownload() const { return m_download.load(); }
    bool paused() const { return m_paused.load(); }
    int32_t downloadState() const { return m_downloadState.load(); }
    void setDownloadState(int32_t state) { m_downloadState.store(state); }
    int32_t speedDirection() const { return m_speedDirection.load(); }
    int32_t speedLevel() const { return m_speedLevel.load(); }
    QByteArray currentFileName() const;
    // Where a download's file is kept once whole (a time download: the file its connector names).
    QByteArray localPath() const;
    // The file a download of a record file writes until it is whole; empty once it was kept, and
    // for other sessions.
    QByteArray partPath() const;
    // A download whose data came whole but could not take its name keeps it where it was written:
    // that file (read-only), and why it could not be named (PELKO_CLIENT_ERROR_STORE_FULL, _READONLY,
    // _DENIED, or 0 when the system does not say). Empty and 0 for any other session. A time
    // download whose folder the disk did not take gives why too.
    QByteArray keptPath() const;
    int failWhy() const;

    // The file name a download of a device record is written under: the device name (path
    // separators, control characters and a leading '.' turned into '_'), the channel from 1 and
    // the local time, "<name>_<ch+1>_<yyyyMMddhhmmss>.h264".
    static QByteArray downloadFileName(const QByteArray& deviceName, int channel, const class QDateTime& now);
    // A path in directory for a download named name that no file has, neither whole nor being
    // written ("<base>_2.h264", "<base>_3.h264" ... after the name itself). Its part file
    // (path + kPartSuffix) is made, empty, so that no other download takes the name, and locked
    // (an exclusive flock on *lock, which the caller closes once the part file is gone or whole):
    // a program clearing the part files of downloads that ended with their process passes it by.
    // Empty when none could be made (*lock is then -1).
    static QByteArray claimDownloadPath(const QByteArray& directory, const QByteArray& name, int* lock);
    static constexpr char kPartSuffix[] = PELKO_DOWNLOAD_PART_SUFFIX;
    // A new folder of directory's, "<directory>/" PELKO_DOWNLOAD_SPAN_FOLDER_PREFIX "XXXXXX", that a
    // time download's connector writes its file into, under the name it chooses, so that it never
    // writes over a file of the download folder; the folder is locked (an exclusive flock on
    // *lock) while the download runs. Empty when none could be made (*lock is then -1).
    static QByteArray claimSpanFolder(const QByteArray& directory, int* lock);

private:
    static void onPosition(int32_t handle, int32_t total, int32_t current, void* user);
    static void onData(int32_t handle, int32_t dataType, uint8_t* data, int32_t size, void* user);
    static void workerMain(void* self);
    void workerPass();
    void startWorker();
    void stopWorker();
    // A download that ended whole: a file download's part file takes the final name, a time
    // download's file leaves its folder for the download folder under the name its connector gave
    // it; either takes the next free numbered name when that one is taken, whoever's file has it.
    // False when the file could take no name: it then stays where it was written (keptPath()).
    bool keepFile();
    // A download whose data came whole: its file is kept (true), or, when it could take no name,
    // the download is reported failed (false); no finish is reported then.
    bool finishDownload();
    // A download that ends without its file (stopped, failed, its device lost, the session ended
    // with the library): what it wrote goes, a file download's part file and a time download's
    // file alike. Called once its connector handle is stopped, so nothing writes the file any more.
    void dropPartFile();
    // All fields to their start values, window -1; a part file still there goes.
    void reset();
    CDecodeChannel* decoder() const;
    ISocketInterFace* connectorOf(int deviceId, int32_t* loginHandle) const;

    std::atomic<int32_t> m_mode{0};
    IPlaybackListener* const m_listener;
    std::atomic<int32_t> m_requestId{0};
    std::atomic<int32_t> m_handle{0};
    std::atomic<bool> m_download{false};
    std::atomic<int32_t> m_deviceId{0};
    std::atomic<int32_t> m_channel{0};
    std::atomic<int32_t> m_window{-1};
    std::atomic<bool> m_paused{false};
    std::atomic<int32_t> m_total{0};
    std::atomic<int32_t> m_current{0};
    std::atomic<bool> m_bySpan{false};
    std::atomic<bool> m_stalled{false};
    // A file played from a time within it: what the device sends before the seek to that time
    // has been made is the file's start, neither shown nor reported.
    std::atomic<bool> m_beforeSeek{false};
    mutable std::mutex m_textMutex; // the two texts below
    char m_currentFileName[256] = {};
    QByteArray m_localPath; // whole: a download folder may be as long as the file system takes
    QByteArray m_partPath;
    QByteArray m_spanFile;   // the file a time download writes until it is whole; empty after
    QByteArray m_spanFolder; // the folder it is written in, made for the download alone
    QByteArray m_spanTarget; // the download folder it goes to once whole
    QByteArray m_keptPath;   // a whole download's file that could not take its name
    int m_failWhy = 0;       // why it could not
    int m_partLock = -1;     // the part file or span folder, open and flock()ed while the download writes
    std::atomic<int32_t> m_downloadState{0};
    std::atomic<int32_t> m_speedDirection{0};
    std::atomic<int32_t> m_speedLevel{0};
    std::atomic<int32_t> m_lastReportSecond{0};
    std::atomic<int32_t> m_spanBegin{0};
    std::atomic<int32_t> m_spanEnd{0};
    std::atomic<int32_t> m_lastPositionSecond{0};
    int32_t m_watchPosition = -1;
    int32_t m_watchChangedAt = 0;
    bool m_stallReported = false;
    ISocketInterFace* m_connector = nullptr;

    CallbackGate m_gate;
    std::unique_ptr<CMyThread> m_worker;
    std::mutex m_workerMutex;
    std::condition_variable m_workerWake;
    bool m_workerStop = false;
};

class CPlayBackMdl : public CProcessBase, public IPlaybackListener
{
public:
    static constexpr int kMaxRecordEntries = 512;

    explicit CPlayBackMdl(CProcessBase* parentModule);
    ~CPlayBackMdl() override;

    void OnPlaybackNotify(int subType, PlaybackSession* session, int value) override;

    static QString sessionKey(int deviceId, int channel, int mode);

    // What a session shows, for diagnostics and tests; false when the key has no session.
    struct SessionView
    {
        int32_t handle = 0;
        int32_t window = -1;
        int32_t speedDirection = 0;
        int32_t speedLevel = 0;
        bool paused = false;
        int32_t downloadState = 0;
    };
    bool sessionView(const QString& key, SessionView* out);
    size_t sessionCount();

    // The playback windows are kept above the modules; the playback handle fills these so that
    // the module can end a window's local playback (request 405).
    // Kept by the playback registry of the runtime.
    using WindowHooks = PlaybackWindowHooks;
    static void setWindowHooks(WindowHooks hooks);

protected:
    int HandleRequest(BusMessage& message) override;
    int HandleNotify(BusMessage& message) override;

private:
    int searchRecords(BusMessage& message);
    static void onRecordList(int32_t loginHandle, const RecordFileEntry* entries, int32_t count, void* user);
    void postRecordList(int vendor, int32_t loginHandle, const RecordFileEntry* entries, int32_t count);

    int openSession(BusMessage& message);
    int openFileSession(BusMessage& message, int id, int mode);
    int openTimeSession(BusMessage& message, int id, int mode);
    int stopSession(BusMessage& message);
    // Ends the download of the key when it still runs that request: its file goes, the
    // application hears cause (PELKO_DOWNLOAD_*).
    void failDownload(const QString& key, int requestId, int cause);
    // The device went offline: its downloads fail, its playbacks stop.
    void endDeviceSessions(int deviceId);
    void endLocalWindow(int window);
    int pauseSession(BusMessage& message);
    int seekSession(BusMessage& message);
    int stepSession(BusMessage& message);
    void soundOrRegion(BusMessage& message);

    PlaybackSession* find(const QString& key);
    PlaybackSession* findOrCreate(const QString& key);
    void remove(const QString& key);
    void answer(const BusMessage& request, int result);
    void notifyApp(pelko::EventCode event, int deviceId, int p1, int p2, const char* text);

    int32_t m_lastUserValue = -1;
    // The user values of the record searches, one per connector.
    VendorRoutes<CPlayBackMdl> m_searchRoutes{this};
    QMutex m_sessionMutex;
    std::map<QString, std::unique_ptr<PlaybackSession>> m_sessions;
};
