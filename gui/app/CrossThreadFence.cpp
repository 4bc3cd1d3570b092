#include "gui/app/CrossThreadFence.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <thread>

// The application's filter: called by Qt for every event sent or posted to an object that lives in
// the GUI thread, before the object sees it.
class CrossThreadFenceFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject*, QEvent*) override
    {
        std::lock_guard<std::mutex> passed(CCrossThreadFence::mutex());
        return false;
    }
};

namespace {

// The thread that installed the filter; before that no thread counts as the GUI thread, so every
// guard locks (there is nobody to wait for it then).
std::atomic<std::thread::id> g_guiThread{};

// Guards of this thread that are open; only the outermost one locks.
thread_local int t_depth = 0;

// The filter, a child of the application it is installed on: it goes with that application.
QPointer<CrossThreadFenceFilter> g_filter;

} // namespace

std::mutex& CCrossThreadFence::mutex()
{
    static std::mutex fence;
    return fence;
}

void CCrossThreadFence::install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_filter)
        return;
    g_guiThread = std::this_thread::get_id();
    g_filter = new CrossThreadFenceFilter(app);
    app->installEventFilter(g_filter);
}

CCrossThreadFence::Guard::Guard()
{
    if (t_depth++ > 0 || std::this_thread::get_id() == g_guiThread.load())
        return;
    CCrossThreadFence::mutex().lock();
    m_locked = true;
}

CCrossThreadFence::Guard::~Guard()
{
    --t_depth;
    if (m_locked)
        CCrossThreadFence::mutex().unlock();
}
