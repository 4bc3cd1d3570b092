// Thread-checker builds only (added to every program by cmake/Pelko.cmake): Qt paints on the
// calling thread.
//
// Qt Gui splits the work on a large image (image scaling and format conversion, the raster
// engine's fills and transformed blends: a video cell's idle picture, a message box's backdrop)
// across QThreadPool::globalInstance() and waits for the parts on a QSemaphore. The tasks go to
// the pool's threads through Qt's futex-based QMutex and come back through the futex-based
// QSemaphore, neither of which the checker sees when Qt is not built for it, so every such paint
// reads as races between Qt's own allocations on the GUI thread and the pool's threads (frames
// without names inside libQt6Gui and libQt6Core, which no suppression can name; reproducer:
// tests/support/tsan/repro_painting.cpp). Qt does the same work on the calling thread when that
// thread belongs to the pool, which it asks QThreadPool::contains(); this definition, found before
// Qt Core's, counts the asking thread in, so Qt takes its own one-thread path and the pool's
// threads never start. Only Qt Gui asks (nothing of this tree uses the pool), and the pixels are
// the same. A normal build does not have this file.
#include <QThread>
#include <QThreadPool>
#include <dlfcn.h>

bool QThreadPool::contains(const QThread* thread) const
{
    using Contains = bool (*)(const QThreadPool*, const QThread*);
    static const auto qtContains =
        reinterpret_cast<Contains>(dlsym(RTLD_NEXT, "_ZNK11QThreadPool8containsEPK7QThread"));
    return thread == QThread::currentThread() || (qtContains && qtContains(this, thread));
}
