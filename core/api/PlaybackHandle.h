#pragma once
// The request handle of playback and download. Device playbacks and downloads become requests of
// the playback module; their sessions are kept in the playback registry; the module's progress
// notifications become application events. Local recordings are played by the handle itself in
// the window's decode channel, file after file.
//
// One handle per process, made on first use by any thread. Its own worker thread moves a local
// playback on to its next file, whichever thread made the handle, and reports the positions of
// playing files. The event pump releases it when it ends.
#include "PelkoClient.h"
#include "core/base/BusMessages.h"
#include "core/base/ModuleMessage.h"
#include "core/engine/PlaybackRegistry.h"

#include <QMutex>
#include <QSemaphore>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class CMyThread;
class ChannelSession;
class CDecodeChannel;

class CPlaybackHandle
{
public:
    static constexpr int kFirstWindow = 256;
    static constexpr int kLastWindow = 319;
    static constexpr int kFileEndPassMs = 1000;

    static CPlaybackHandle* instance();
    static CPlaybackHandle* existing();
    static void destroyInstance();

    // Builds the file session of a playback and starts it; -1 null files, -37 no window, else 1.
    int playbackByFile(int window, const Pelko_RecordInfo* files, int count, int64_t start,
                       Pelko_PlayPositionCallback callback, void* user);
    bool playbackByFileDevice(const FilePlaybackSession& file);
    bool openLocalFile(FilePlaybackSession file, bool replace);
    void stopPlayback(int window);
    void stopAllPlayback();
    // Stops every window that plays a recording of the device (its link is gone), as a stop of
    // the window would.
    void stopDevicePlaybacks(int deviceId);
    void pausePlayback(int window);
    bool fastPlayback(int window);
    bool slowPlayback(int window);
    void seekPlayback(int window, int position);
    void nextFrame(int window);
    void prevFrame(int window);

    // The id of the download, 0 when nothing was started. Download ids come from the request
    // sequence and are never a playback window number: a device file playback is kept under
    // its window number in the same table of file sessions.
    int startFileDownload(const Pelko_RecordInfo* record, Pelko_PlayPositionCallback callback, void* user);
    int startTimeDownload(const Pelko_DownloadByTimeInfo* request, Pelko_PlayPositionCallback callback,
                          void* user);
    void stopFileDownload(int id);
    void stopTimeDownload(int id);

    // Converts a recorded H.264 stream file into an AVI file through the maker's player.
    // PELKO_CLIENT_SUCCESS when the target was written; PELKO_CLIENT_ERROR_INVALID_PARAM for an
    // empty path or a target that is the source itself (writing it would destroy the source);
    // PELKO_CLIENT_ERROR_UNKNOWN when the player could not convert the file, with an error-log
    // line. Progress goes to the debug output only.
    int convertToAvi(const QString& source, const QString& target);
    void stopTimePlayback(int id);
    bool advanceFilePlayback(int id, bool last, int index = -1);

    bool openSound(int window);
    bool closeSound(int window);
    bool videoSize(int window, int* width, int* height);
    bool displayRegion(int window, int r1, int r2, int r3, int r4, int r5, void* data, int flag);

    // The handle's worker receives a window whose local file played to its end.
    void Slot_FileEnd(int window);

    // The pump's sinks.
    void onResponse(const ModuleMessage& request, const ModuleMessage& response);
    void onNotify(const ModuleMessage& message);

    // The window of a decode port that plays a file session, -1 when none.
    int windowOfPort(int port);

private:
    void stepFrame(int window, int requestType, bool (CDecodeChannel::*localStep)());
    CPlaybackHandle();
    ~CPlaybackHandle();
    CPlaybackHandle(const CPlaybackHandle&) = delete;
    CPlaybackHandle& operator=(const CPlaybackHandle&) = delete;

    static void responseSink(const ModuleMessage& request, const ModuleMessage& response);
    static void notifySink(const ModuleMessage& message);
    static void releaseSink();
    static void onPlayerFileEnd(int32_t port, void* user);
    static void fileEndWorker(void* self);
    // Reports the position of every window that plays; false when none does.
    bool fileEndPass();
    // Puts a channel's port in the port map and wakes a file-end worker that waits for one.
    void watchPort(int port, int window);
    void setPort(int port, int window);
    void removePort(int port);
    std::vector<std::pair<int, int>> portSnapshot();
    void onProgress(const pelko::bus::PlaybackProgress& progress);
    static void post(ModuleMessage& message);
    template <class Record> static void postRecord(const Record& record)
    {
        ModuleMessage message = pelko::bus::pack(record);
        post(message);
    }
    static ChannelSession* windowSession(int window);

    QSemaphore m_semaphore{0};
    std::unique_ptr<CMyThread> m_worker;
    std::mutex m_workerMutex;
    std::condition_variable m_workerWake;
    bool m_workerStop = false;
    // Ports whose file played to its end, in the order the player told them; guarded by m_workerMutex.
    std::deque<int> m_fileEnds;
    bool m_portWatched = false; // a port was added since the last pass; guarded by m_workerMutex
    QMutex m_mutex;
    std::list<int> m_activeLocalWindows;
    // Port of a decode channel to the playback window of the file session it plays.
    QMutex m_portMutex;
    std::map<int32_t, int32_t> m_portMap;
};

// Posts the device record search.
class CNetManager
{
public:
    // Made on first use, ended with the library's runtime.
    static CNetManager* instance();
    static void destroy();
    void setEventCallback(Pelko_EventCallback callback, void* user);
    int queryDeviceRecord(long deviceId, int channel, int64_t begin, int64_t end, int recordType,
                          int userValue);

private:
    CNetManager() = default;
    std::atomic<int> m_registered{0};
    std::atomic<Pelko_EventCallback> m_callback{nullptr};
    std::atomic<void*> m_user{nullptr};
};

// The local record search: converts rows of the recorded-files store into records.
int queryLocalRecords(long deviceId, int channel, int64_t begin, int64_t end, int recordType,
                      Pelko_RecordInfo* out, int* inOutCount);

// Ties the recorded-files store to the library: finished local recordings are entered into it, its
// record disks are the record settings' disks, and the window record plans are written through to
// it. Done at every client login.
void wireRecordedFilesStore();
// Done by each runtime's start, before its event pump: the recorded-files store is wired at each
// client login.
void registerPlaybackParts();
