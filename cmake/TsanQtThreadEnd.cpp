// Thread-checker builds only (added to every program by cmake/Pelko.cmake): the end of every
// QThread that is started and waited for outside Qt Core, told on standard primitives.
//
// QThread::wait() learns that the thread ended through Qt's futex-based QMutex, out of the
// checker's sight, so a QThread deleted after wait() reads as racing the thread's last wake of its
// internal wait condition and everything else the thread did at its end. This tree's own threads
// take a pelko::QThreadEnd mark (platform/threadend/QThreadEnd.h); Qt's threads cannot: Qt Test's
// watchdog (one per test class) and the xcb platform's event reader, deleted when the program
// ends (reproducer: tests/support/tsan/repro_thread_end.cpp). These definitions, found before Qt
// Core's, do the same for every thread that Qt's other libraries start and wait for through Qt
// Core's exports: the thread marks its exit from a thread-local object armed when it starts, whose
// destructor runs after QThread's end code, and wait() takes that mark once the thread has
// finished. Threads of this tree keep their own marks (and their own timing); threads that Qt Core
// starts and waits for within itself are not seen here.
// A normal build does not have this file.
#include "platform/threadend/QThreadEnd.h"

#include <QThread>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>

namespace {

std::mutex g_marksMutex;
std::map<const QThread*, std::shared_ptr<pelko::QThreadEnd>>& marksByThread()
{
    static auto* marks = new std::map<const QThread*, std::shared_ptr<pelko::QThreadEnd>>; // outlives exit
    return *marks;
}

template <typename Function> Function qtCore(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Whether the code at that address belongs to one of Qt's libraries (not to this tree, whose threads
// take their own marks where they need them, nor to the C++ library).
bool inQt(const void* address)
{
    Dl_info info;
    return dladdr(address, &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, "/libQt6") != nullptr;
}

} // namespace

void QThread::start(Priority priority)
{
    static const auto qtStart = qtCore<void (*)(QThread*, Priority)>("_ZN7QThread5startENS_8PriorityE");
    if (inQt(__builtin_return_address(0)) && !isRunning()) {
        auto mark = std::make_shared<pelko::QThreadEnd>();
        mark->watch(this);
        std::lock_guard<std::mutex> lock(g_marksMutex);
        marksByThread()[this] = mark;
    }
    qtStart(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static const auto qtWait =
        qtCore<bool (*)(QThread*, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = qtWait(this, deadline);
    if (ended) {
        std::shared_ptr<pelko::QThreadEnd> mark;
        {
            std::lock_guard<std::mutex> lock(g_marksMutex);
            auto found = marksByThread().find(this);
            if (found != marksByThread().end()) {
                mark = found->second;
                marksByThread().erase(found);
            }
        }
        if (mark)
            mark->take();
    }
    return ended;
}
