/*
 * Holds the state that record search, playback and download share by integer key: search requests
 * by device id, search results by number, and file and time sessions by id. The queries, the file
 * sessions, the time sessions and the window hooks each have their own lock, and no method takes
 * two of them, so no lock order has to be kept. Data mostly passes in and out as copies; the two
 * session finders instead hand out pointers into the maps.
 */
#include "core/engine/PlaybackRegistry.h"

#include "core/base/LibraryParts.h"

#include <QMutexLocker>

CPlaybackRegistry* CPlaybackRegistry::instance()
{
    return pelko::libraryParts().playbackRegistry.get([] { return new CPlaybackRegistry; });
}

CPlaybackRegistry* CPlaybackRegistry::existing()
{
    // The parts are looked up without being made, so null here means there is no registry either.
    pelko::LibraryParts* parts = pelko::existingLibraryParts();
    return parts ? parts->playbackRegistry.existing() : nullptr;
}

PlaybackWindowHooks CPlaybackRegistry::windowHooks()
{
    std::lock_guard<std::mutex> lock(m_hooksMutex);
    return m_windowHooks;
}

void CPlaybackRegistry::setWindowHooks(PlaybackWindowHooks hooks)
{
    // The old hooks go after the lock is left.
    std::lock_guard<std::mutex> lock(m_hooksMutex);
    // Destroying the old hooks can run the destructors of what they captured; if one of those
    // called back into windowHooks() with this non-recursive mutex held, it would deadlock.
    std::swap(m_windowHooks, hooks);
}

void CPlaybackRegistry::destroy()
{
    pelko::endLibraryPart(&pelko::LibraryParts::playbackRegistry,
                          [](CPlaybackRegistry* object) { delete object; });
}

int CPlaybackRegistry::getQueryRequest(int deviceId, RecordQuery* out)
{
    QMutexLocker lock(&m_queryMutex);
    auto it = m_queryRequests.find(deviceId);
    if (it == m_queryRequests.end())
        return -1;
    // A null out turns the call into a plain test of whether the device has a request.
    if (out)
        *out = it->second;
    return 0;
}

void CPlaybackRegistry::setQueryRequest(int deviceId, const RecordQuery& query)
{
    QMutexLocker lock(&m_queryMutex);
    m_queryRequests[deviceId] = query;
}

void CPlaybackRegistry::removeQueryRequest(int deviceId)
{
    QMutexLocker lock(&m_queryMutex);
    m_queryRequests.erase(deviceId);
}

int CPlaybackRegistry::setQueryResult(int number, const RecordQueryResult& result)
{
    QMutexLocker lock(&m_queryMutex);
    m_queryResults[number] = result;
    return 0;
}

int CPlaybackRegistry::getQueryResult(int number, RecordQueryResult* out)
{
    QMutexLocker lock(&m_queryMutex);
    auto it = m_queryResults.find(number);
    if (it == m_queryResults.end())
        return -1;
    if (out)
        *out = it->second;
    return 0;
}

int CPlaybackRegistry::removeQueryResult(int number)
{
    QMutexLocker lock(&m_queryMutex);
    return m_queryResults.erase(number) ? 0 : -1;
}

int CPlaybackRegistry::storeQueryResult(const RecordQueryResult& result)
{
    QMutexLocker lock(&m_queryMutex);
    int number = 0;
    // With 0, 1 and 3 in use this stops at 2, and the next store gets 4. Search and insertion
    // share one lock, so two threads cannot be given the same number.
    while (m_queryResults.count(number))
        ++number;
    m_queryResults[number] = result;
    return number;
}

void CPlaybackRegistry::clearQueryResults()
{
    QMutexLocker lock(&m_queryMutex);
    // erase returns 0 at the first gap, which ends the loop: with 0, 1 and 3 stored, 0 and 1 go
    // and 3 stays.
    for (int number = 0; m_queryResults.erase(number); ++number) {
    }
}

bool CPlaybackRegistry::copyFileSession(int id, FilePlaybackSession* out)
{
    QMutexLocker lock(&m_fileMutex);
    auto it = m_fileSessions.find(id);
    if (it == m_fileSessions.end())
        return false;
    if (out)
        *out = it->second;
    return true;
}

int CPlaybackRegistry::setFileSessionIndex(int id, int index)
{
    QMutexLocker lock(&m_fileMutex);
    auto it = m_fileSessions.find(id);
    if (it == m_fileSessions.end())
        return -1;
    // At index 2, passing -1 gives 3, while passing 0 goes back to the first file. The value is
    // not compared with the length of the file list, so the caller keeps it in range.
    it->second.currentIndex = index == -1 ? it->second.currentIndex + 1 : index;
    return it->second.currentIndex;
}

namespace {

// The mutex passed must be the one that guards the map passed with it.
template <typename Session>
bool setLocalPath(QMutex& mutex, std::map<int, Session>& sessions, int id, const QByteArray& path)
{
    QMutexLocker lock(&mutex);
    auto it = sessions.find(id);
    if (it == sessions.end())
        return false;
    it->second.localPath = path;
    return true;
}

} // namespace

bool CPlaybackRegistry::setFileSessionLocalPath(int id, const QByteArray& path)
{
    return setLocalPath(m_fileMutex, m_fileSessions, id, path);
}

bool CPlaybackRegistry::setTimeSessionLocalPath(int id, const QByteArray& path)
{
    return setLocalPath(m_timeMutex, m_timeSessions, id, path);
}

bool CPlaybackRegistry::copyTimeSession(int id, TimeSession* out)
{
    QMutexLocker lock(&m_timeMutex);
    auto it = m_timeSessions.find(id);
    if (it == m_timeSessions.end())
        return false;
    if (out)
        *out = it->second;
    return true;
}

int CPlaybackRegistry::addFileSession(int id, const FilePlaybackSession& session)
{
    QMutexLocker lock(&m_fileMutex);
    // An id already present is overwritten in place, so a pointer from findFileSession stays valid
    // but then shows the new session.
    m_fileSessions[id] = session;
    return 0;
}

// Map nodes do not move, so adding or removing other ids leaves the pointer valid. The lock covers
// only the lookup; copyFileSession suits a caller that needs a consistent snapshot.
FilePlaybackSession* CPlaybackRegistry::findFileSession(int id)
{
    QMutexLocker lock(&m_fileMutex);
    auto it = m_fileSessions.find(id);
    return it == m_fileSessions.end() ? nullptr : &it->second;
}

int CPlaybackRegistry::removeFileSession(int id)
{
    QMutexLocker lock(&m_fileMutex);
    return m_fileSessions.erase(id) ? 0 : -1;
}

int CPlaybackRegistry::addTimeSession(int id, const TimeSession& session)
{
    QMutexLocker lock(&m_timeMutex);
    m_timeSessions[id] = session;
    return 0;
}

TimeSession* CPlaybackRegistry::findTimeSession(int id)
{
    QMutexLocker lock(&m_timeMutex);
    auto it = m_timeSessions.find(id);
    return it == m_timeSessions.end() ? nullptr : &it->second;
}

int CPlaybackRegistry::removeTimeSession(int id)
{
    QMutexLocker lock(&m_timeMutex);
    // Erasing frees the session, ending pointers from findTimeSession; an absent id gives -1 and
    // changes nothing.
    return m_timeSessions.erase(id) ? 0 : -1;
}
