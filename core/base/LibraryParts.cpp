#include "core/base/LibraryParts.h"

#include <condition_variable>

namespace pelko {

namespace {

// The parts in place: the one set of the process. Visits are counted before the place is read:
// parts taken out of place are deleted once the visits of other threads have left (the count is of
// the place, not of one set). visitsWatched tells a leaving visit that the runtime's end waits on
// visitsLeft.
std::atomic<LibraryParts*> partsInPlace{nullptr};
std::mutex placeMutex;
std::atomic<int> visits{0};
std::atomic<bool> visitsWatched{false};
std::condition_variable visitsLeft;
thread_local int t_visits = 0;

} // namespace

LibraryParts& libraryParts()
{
    if (LibraryParts* parts = partsInPlace.load(std::memory_order_acquire))
        return *parts;
    std::lock_guard<std::mutex> lock(placeMutex);
    if (LibraryParts* parts = partsInPlace.load(std::memory_order_acquire))
        return *parts;
    auto* parts = new LibraryParts;
    partsInPlace.store(parts, std::memory_order_release);
    return *parts;
}

LibraryParts* existingLibraryParts()
{
    return partsInPlace.load(std::memory_order_acquire);
}

void takeLibraryPartsOut(LibraryParts& parts)
{
    std::lock_guard<std::mutex> lock(placeMutex);
    LibraryParts* expected = &parts;
    partsInPlace.compare_exchange_strong(expected, nullptr);
}

bool waitForLibraryVisits()
{
    std::unique_lock<std::mutex> lock(placeMutex);
    visitsWatched.store(true);
    visitsLeft.wait(lock, [] { return visits.load() <= t_visits; });
    visitsWatched.store(false);
    return t_visits == 0;
}

LibraryVisit::LibraryVisit()
{
    // Counted first, read second: the runtime's end takes the parts out of place first and reads
    // the count second, so either this visit finds nothing or the end sees this visit.
    visits.fetch_add(1);
    ++t_visits;
    m_parts = partsInPlace.load();
}

LibraryVisit::~LibraryVisit()
{
    --t_visits;
    visits.fetch_sub(1);
    if (visitsWatched.load()) {
        std::lock_guard<std::mutex> lock(placeMutex);
        visitsLeft.notify_all();
    }
}

} // namespace pelko
