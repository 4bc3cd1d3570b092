#pragma once
// Records of playback and download that outlive a single window: the file list of a playback, the
// span of a time download, and stored record-search results.
#include "PelkoClient.h"
#include "core/connectors/ConnectorRecords.h"
#include "core/stores/RecordingRecords.h"

#include <QByteArray>
#include <QMutex>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

// The session of a playback or download by file.
struct FilePlaybackSession
{
    int32_t id = 0;
    int32_t deviceId = 0;
    int32_t channel = 0;
    int32_t window = -1;        // -1 for a download
    uintptr_t renderWindow = 0; // null for a download
    int64_t startTime = 0;      // where the first file starts; 0 = from its beginning
    int32_t currentIndex = 0;   // position in the file list
    int32_t playerKind = 0;     // vendor the local files were recorded from; 0 for downloads
    RecordFileList files;
    uint8_t spare[2] = {0, 0};
    Pelko_PlayPositionCallback positionCallback = nullptr;
    void* positionUser = nullptr;
    // A download: the folder it goes to and the file it writes, whole (a request's text field
    // holds only 255 bytes).
    QByteArray directory;
    QByteArray localPath;
};

// The session of a download by time.
struct TimeSession
{
    int32_t id = 0;
    int32_t spare1 = 0;
    int32_t begin = 0;
    int32_t end = 0;
    int32_t spare2 = 0;
    int32_t deviceId = 0;
    int32_t channel = 0;
    int32_t window = -1;
    uintptr_t renderWindow = 0;
    Pelko_PlayPositionCallback positionCallback = nullptr;
    void* positionUser = nullptr;
    // As for a file download.
    QByteArray directory;
    QByteArray localPath;
};

// The stored answer of one record search: its entries are owned by the header.
struct RecordQueryResult
{
    int32_t count = 0;
    int32_t deviceId = 0;
    std::vector<RecordFileEntry> entries;
};

// What the playback module asks of the playback windows it does not own: the playback id of a
// window that plays (-1 when it is idle or unknown), and the reset of a window's session.
struct PlaybackWindowHooks
{
    std::function<int(int window)> playbackIdOf;
    std::function<void(int window)> resetWindow;
};

class CPlaybackRegistry
{
public:
    static CPlaybackRegistry* instance();
    // The registry when one exists, else null; never makes one.
    static CPlaybackRegistry* existing();
    static void destroy();

    // Set by the playback handle while it lives; copied out under the lock, called outside it.
    PlaybackWindowHooks windowHooks();
    void setWindowHooks(PlaybackWindowHooks hooks);

    int getQueryRequest(int deviceId, RecordQuery* out);
    void setQueryRequest(int deviceId, const RecordQuery& query);
    void removeQueryRequest(int deviceId);

    int setQueryResult(int number, const RecordQueryResult& result);
    int getQueryResult(int number, RecordQueryResult* out);
    int removeQueryResult(int number);
    // Stores under the lowest free result number (0, 1, 2 ...) and returns that number.
    int storeQueryResult(const RecordQueryResult& result);
    // Removes results 0, 1, 2 ... up to the first absent one.
    void clearQueryResults();

    int addFileSession(int id, const FilePlaybackSession& session);
    // The stored session; the pointer stays valid until the session is removed.
    FilePlaybackSession* findFileSession(int id);
    int removeFileSession(int id);
    // A copy taken under the lock; false when the id has no session.
    bool copyFileSession(int id, FilePlaybackSession* out);
    // Sets the session's current index (index -1: raises it by one); the new index, -1 when absent.
    int setFileSessionIndex(int id, int index);
    // Keeps the file a download writes; false when the id has no session.
    bool setFileSessionLocalPath(int id, const QByteArray& path);

    int addTimeSession(int id, const TimeSession& session);
    TimeSession* findTimeSession(int id);
    int removeTimeSession(int id);
    bool copyTimeSession(int id, TimeSession* out);
    bool setTimeSessionLocalPath(int id, const QByteArray& path);

private:
    QMutex m_queryMutex;
    std::map<int, RecordQuery> m_queryRequests;
    std::map<int, RecordQueryResult> m_queryResults;
    QMutex m_fileMutex;
    std::map<int, FilePlaybackSession> m_fileSessions;
    QMutex m_timeMutex;
    std::map<int, TimeSession> m_timeSessions;
    std::mutex m_hooksMutex;
    PlaybackWindowHooks m_windowHooks;
};
