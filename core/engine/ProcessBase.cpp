/*
 * Runs a module as a thread that drains a bounded queue of bus messages and matches the answers it
 * gets to the requests it sent. post() puts a copy in the queue from the caller's thread; run()
 * takes the copies oldest first and handle() passes each to a virtual handler by its kind. A
 * request sent through sendMessage() waits in m_pending under its sequence number until handle()
 * meets the response with that number. Queue, pending and held messages each have a lock of their
 * own, and handlers run with none of them held.
 */
#include "core/engine/ProcessBase.h"

#include "core/base/ThreadSignalStack.h"
#include "core/base/WriteLogThread.h"
#include "core/engine/DeviceRuntime.h"

#include <QMutexLocker>

CProcessBase::CProcessBase(CProcessBase* parentModule, bool directMode)
    : m_parent(parentModule), m_devices(parentModule ? parentModule->m_devices : nullptr),
      m_direct(directMode)
{
    m_threadEnd.watch(this);
}

bool CProcessBase::copyDevice(int deviceId, Pelko_DeviceInfo* out) const
{
    return m_devices && m_devices->copyDevice(deviceId, out);
}

int CProcessBase::deviceOfLogin(int vendor, int32_t loginHandle) const
{
    return m_devices ? m_devices->deviceOfLogin(vendor, loginHandle) : 0;
}

CProcessBase::~CProcessBase()
{
    {
        std::unique_lock<std::mutex> lock(m_queueMutex);
        m_queue.clear();
    }
    {
        QMutexLocker lock(&m_pendingMutex);
        m_pending.clear();
    }
    {
        QMutexLocker lock(&m_heldMutex);
        m_held.clear();
    }
    // QThread must not be destroyed while running; a module that would not stop in time is
    // given its last chance here rather than aborting the process.
    if (isRunning()) {
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_stop.store(true);
            m_queueWake.notify_all();
        }
        wait();
    }
    m_threadEnd.take();
}

int CProcessBase::post(const BusMessage& message)
{
    size_t capacity = 0;
    {
        std::unique_lock<std::mutex> lock(m_queueMutex);
        if (m_queue.size() < m_capacity) {
            m_queue.push_back(message);
            m_queueWake.notify_one();
            return 0;
        }
        ++m_dropped;
        if (m_fullReported)
            return -1;
        // Set before the lock is released, so that of several threads posting at once just one
        // writes the line.
        m_fullReported = true;
        capacity = m_capacity;
    }
    // Written once per full spell, outside the queue's lock: a module that cannot keep up must
    // not also be flooded by its own report.
    CWriteLogThread::instance()->append(QStringLiteral("%1 queue full (%2 messages): type %3 kind %4 dropped")
                                            .arg(QLatin1String(m_name))
                                            .arg(capacity)
                                            .arg(message.msg.type)
                                            .arg(message.msg.kind));
    return -1;
}

void CProcessBase::setModuleName(const char* name)
{
    m_name = name;
    setObjectName(QString::fromLatin1(name));
}

void CProcessBase::setQueueCapacity(size_t capacity)
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    // A bound of 0 would refuse every message, so it becomes 1. After lowering the bound from 100
    // to 10 with 50 queued, posts fail until fewer than 10 are left.
    m_capacity = capacity > 0 ? capacity : 1;
}

size_t CProcessBase::queueCapacity() const
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    return m_capacity;
}

size_t CProcessBase::droppedCount() const
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    return m_dropped;
}

size_t CProcessBase::idleWaits() const
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    return m_idleWaits;
}

int CProcessBase::sendMessage(BusMessage* message, CProcessBase* target)
{
    if (!target)
        target = m_parent;
    if (!target || !message)
        return -1;
    if (message->msg.kind == kMessageRequest) {
        message->msg.sequence = ++m_sequence;
        QMutexLocker lock(&m_pendingMutex);
        // Remembered before it is posted: the target may run on another thread and answer before
        // post() returns, and handle() ignores a response it finds no request for.
        m_pending[message->msg.sequence] = *message;
    }
    if (target->post(*message) == 0)
        return 0;
    // Dropped by a full queue: no answer will come, so nothing waits for one.
    if (message->msg.kind == kMessageRequest)
        takePending(message->msg.sequence, nullptr);
    return -1;
}

void CProcessBase::makeReply(const BusMessage& request, BusMessage* out, int result)
{
    out->msg = request.msg;
    out->msg.kind = kMessageResponse;
    out->msg.result = result;
    out->route = request.replyRoute;
    out->replyRoute = request.route;
}

int CProcessBase::holdMessage(const BusMessage& message)
{
    const int id = ++m_heldCounter;
    QMutexLocker lock(&m_heldMutex);
    m_held[id] = message;
    return id;
}

int CProcessBase::takeHeld(int id, BusMessage* out)
{
    QMutexLocker lock(&m_heldMutex);
    auto it = m_held.find(id);
    if (it == m_held.end())
        return -1;
    if (out)
        *out = it->second;
    m_held.erase(it);
    return 0;
}

int CProcessBase::dropHeld(const std::function<bool(const BusMessage&)>& match)
{
    // match runs with this lock held, and the mutex is not recursive, so a match that calls
    // holdMessage(), takeHeld() or heldCount() on the same module would deadlock.
    QMutexLocker lock(&m_heldMutex);
    int dropped = 0;
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (match(it->second)) {
            it = m_held.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

int CProcessBase::takePending(uint32_t sequence, BusMessage* out)
{
    QMutexLocker lock(&m_pendingMutex);
    auto it = m_pending.find(sequence);
    if (it == m_pending.end())
        return -1;
    if (out)
        *out = it->second;
    m_pending.erase(it);
    return 0;
}

void CProcessBase::StartThread(int priority)
{
    // A flag left from an earlier StopThread() would end the run loop at its first test.
    m_stop.store(false);
    start(static_cast<QThread::Priority>(priority));
}

void CProcessBase::StopThread(int timeoutMs)
{
    {
        // Set under the queue's lock so that a thread between its test and its sleep still wakes.
        std::unique_lock<std::mutex> lock(m_queueMutex);
        m_stop.store(true);
        m_queueWake.notify_all();
    }
    if (!isRunning()) {
        m_threadEnd.take();
        return;
    }
    // QDeadlineTimer takes -1 as no limit at all, so it is turned into 5000 ms first; 0 just looks
    // whether the thread has ended.
    const int waitMs = timeoutMs == -1 ? kDefaultStopWaitMs : timeoutMs;
    if (wait(QDeadlineTimer(waitMs)))
        m_threadEnd.take();
    else
        exit(0);
}

size_t CProcessBase::queuedCount() const
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    return m_queue.size();
}

size_t CProcessBase::pendingCount() const
{
    QMutexLocker lock(&m_pendingMutex);
    return m_pending.size();
}

size_t CProcessBase::heldCount() const
{
    QMutexLocker lock(&m_heldMutex);
    return m_held.size();
}

void CProcessBase::run()
{
    pelko::armThreadSignalStack();
    BusMessage message;
    while (takeNext(&message))
        handle(message);
}

bool CProcessBase::takeNext(BusMessage* out)
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    while (m_queue.empty()) {
        if (m_stop.load())
            return false;
        // Counted before wait() gives up the mutex, so whoever reads the new value through
        // idleWaits() knows that the thread has already begun its wait.
        ++m_idleWaits;
        m_queueWake.wait(lock);
    }
    // A stop goes before waiting messages: they stay in the queue and are handled if the thread is
    // started again.
    if (m_stop.load())
        return false;
    *out = m_queue.front();
    m_queue.pop_front();
    endFullSpell();
    return true;
}

// With a bound of 8192 a spell ends at 4096 messages or fewer, so a queue swinging between 8191
// and 8192 is reported once.
void CProcessBase::endFullSpell()
{
    // Half empty again: the next full queue is a new spell and is reported again.
    if (m_fullReported && m_queue.size() <= m_capacity / 2)
        m_fullReported = false;
}

bool CProcessBase::handleOne()
{
    BusMessage message;
    {
        std::unique_lock<std::mutex> lock(m_queueMutex);
        if (m_queue.empty())
            return false;
        message = m_queue.front();
        m_queue.pop_front();
        endFullSpell();
    }
    handle(message);
    return true;
}

void CProcessBase::handle(BusMessage& message)
{
    // Direct modules get every message whatever its kind: no failure reply is made and no pending
    // request is taken here.
    if (m_direct) {
        HandleDirect(message);
        return;
    }
    switch (message.msg.kind) {
    case kMessageRequest: {
        const int result = HandleRequest(message);
        // A nonzero result is answered here, by way of the parent. After 0 nothing is sent, so a
        // handler that returns 0 has to see to the answer itself.
        if (result != 0 && m_parent) {
            BusMessage reply;
            makeReply(message, &reply, result);
            m_parent->post(reply);
        }
        break;
    }
    case kMessageResponse: {
        BusMessage request;
        // The lookup also removes the request, so a second response with the same number, or one
        // to an unknown request, is ignored.
        if (takePending(message.msg.sequence, &request) == 0)
            HandleResponse(message, request);
        break;
    }
    case kMessageNotify:
        HandleNotify(message);
        break;
    default:
        break;
    }
}

int CProcessBase::HandleDirect(BusMessage&)
{
    return 0;
}

int CProcessBase::HandleRequest(BusMessage&)
{
    return 0;
}

int CProcessBase::HandleNotify(BusMessage&)
{
    return 0;
}

int CProcessBase::HandleResponse(BusMessage&, BusMessage&)
{
    return 0;
}
