#include "core/engine/ProcessBase.h"

#include <QMutexLocker>

CProcessBase::CProcessBase(CProcessBase* parentModule, bool directMode)
    : m_parent(parentModule), m_direct(directMode)
{
}

CProcessBase::~CProcessBase()
{
    {
        QMutexLocker lock(&m_queueMutex);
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
        m_stop.store(true);
        wait();
    }
}

int CProcessBase::post(const BusMessage& message)
{
    QMutexLocker lock(&m_queueMutex);
    m_queue.push_back(message);
    return 0;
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
        m_pending[message->msg.sequence] = *message;
    }
    target->post(*message);
    return 0;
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
    m_stop.store(false);
    start(static_cast<QThread::Priority>(priority));
}

void CProcessBase::StopThread(int timeoutMs)
{
    m_stop.store(true);
    if (!isRunning())
        return;
    const int waitMs = timeoutMs == -1 ? kDefaultStopWaitMs : timeoutMs;
    if (!wait(QDeadlineTimer(waitMs)))
        exit(0);
}

size_t CProcessBase::queuedCount() const
{
    QMutexLocker lock(&m_queueMutex);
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
    while (!m_stop.load()) {
        if (!handleOne())
            QThread::msleep(10);
    }
}

bool CProcessBase::handleOne()
{
    BusMessage message;
    {
        QMutexLocker lock(&m_queueMutex);
        if (m_queue.empty())
            return false;
        message = m_queue.front();
        m_queue.pop_front();
    }
    if (m_direct) {
        HandleDirect(message);
        return true;
    }
    switch (message.msg.kind) {
    case kMessageRequest: {
        const int result = HandleRequest(message);
        if (result != 0 && m_parent) {
            BusMessage reply;
            makeReply(message, &reply, result);
            m_parent->post(reply);
        }
        break;
    }
    case kMessageResponse: {
        BusMessage request;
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
    return true;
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
