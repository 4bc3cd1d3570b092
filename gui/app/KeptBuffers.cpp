/*
 * Parks buffers in one list, guarded by a mutex together with the flag that tells whether the
 * library runs.
 */
#include "gui/app/KeptBuffers.h"

#include <mutex>
#include <vector>

namespace {

std::mutex g_keptMutex;
bool g_libraryRuns = false;
std::vector<std::unique_ptr<char[]>> g_kept;

} // namespace

void CKeptBuffers::keep(std::unique_ptr<char[]> buffer)
{
    std::lock_guard<std::mutex> lock(g_keptMutex);
    // Otherwise the parameter still owns the buffer and frees it.
    if (g_libraryRuns)
        g_kept.push_back(std::move(buffer));
}

int CKeptBuffers::count()
{
    std::lock_guard<std::mutex> lock(g_keptMutex);
    return int(g_kept.size());
}

void CKeptBuffers::libraryStarted()
{
    std::lock_guard<std::mutex> lock(g_keptMutex);
    g_libraryRuns = true;
}

void CKeptBuffers::libraryEnded()
{
    // Declared outside the lock's scope, so the buffers are freed after the mutex is released.
    std::vector<std::unique_ptr<char[]>> ended;
    {
        std::lock_guard<std::mutex> lock(g_keptMutex);
        g_libraryRuns = false;
        ended.swap(g_kept);
    }
}
