#include "gui/app/BackgroundTask.h"

#include "gui/app/CrossThreadFence.h"

#include <QList>
#include <QMetaObject>

namespace {

// Tasks with work running; touched on the GUI thread only.
QList<BackgroundTask*>& runningTasks()
{
    static QList<BackgroundTask*> tasks;
    return tasks;
}

BackgroundTask::WorkHook& workHook()
{
    static BackgroundTask::WorkHook hook;
    return hook;
}

} // namespace

BackgroundTask::BackgroundTask(QObject* parent) : QObject(parent) {}

BackgroundTask::~BackgroundTask()
{
    // The work may still post its end to this object: it is awaited while the object is whole.
    if (m_thread) {
        m_thread->join();
        m_thread.reset();
        runningTasks().removeAll(this);
    }
}

bool BackgroundTask::start(std::function<void()> work, std::function<void()> done)
{
    if (m_thread)
        return false;
    m_done = std::move(done);
    const WorkHook hook = workHook();
    // The thread's own pointer names the run whose end is posted: a run finished early (finish)
    // ignores the end it posted.
    auto thread = std::make_unique<std::thread>();
    const std::thread* self = thread.get();
    *thread = std::thread([this, self, hook, work = std::move(work)] {
        if (hook)
            hook();
        work();
        // Posted under the fence, so the thread checker sees the hand-over to the GUI thread.
        CCrossThreadFence::Guard fence;
        QMetaObject::invokeMethod(
            this, [this, self] { onWorkEnded(self); }, Qt::QueuedConnection);
    });
    m_thread = std::move(thread);
    runningTasks().append(this);
    emit runningChanged(true);
    return true;
}

void BackgroundTask::onWorkEnded(const std::thread* thread)
{
    if (m_thread.get() == thread)
        finish();
}

void BackgroundTask::finish()
{
    if (!m_thread)
        return;
    m_thread->join();
    m_thread.reset();
    runningTasks().removeAll(this);
    const std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done();
    // done may have started the next work.
    if (!m_thread)
        emit runningChanged(false);
}

void BackgroundTask::finishAll()
{
    // A done that starts more work puts its task at the end again: that work is finished too.
    while (!runningTasks().isEmpty())
        runningTasks().first()->finish();
}

int BackgroundTask::runningCount()
{
    return int(runningTasks().size());
}

void BackgroundTask::setWorkHook(WorkHook hook)
{
    workHook() = std::move(hook);
}
