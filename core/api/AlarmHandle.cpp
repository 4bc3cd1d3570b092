/*
 * Queues alarm messages under one mutex and turns them, on the object's own thread, into events
 * for the session registry. post() fills the queue and wakes run(), which sleeps in waitAlarm()
 * and hands each repacked alarm to queueToPump(). A stop goes through requestStop(), which empties
 * the queue and sets the flag waitAlarm() checks; StartThread() must clear that flag before the
 * thread runs again. linkAlarm() does not use the queue: on its caller's thread it looks up a
 * linkage action and passes it on as a ticket.
 */
#include "core/api/AlarmHandle.h"
#include "core/api/ClientRuntime.h"

#include "core/api/SessionRegistry.h"
#include "core/base/BusMessages.h"
#include "core/base/MessageCodes.h"
#include "core/base/WriteLogThread.h"
#include "core/stores/DeviceInfoManager.h"
#include "core/stores/XmlAlarmLink.h"

#include <QMutexLocker>

namespace {
// A ticket holds its policy as a plain void pointer, so it also carries this function, which
// restores the real type and lets delete run the right destructor.
void releaseAction(void* action)
{
    delete static_cast<CXmlAlarmLinkAction*>(action);
}
} // namespace

CAlarmHandle* CAlarmHandle::instance()
{
    return ClientRuntime::get().alarmHandle.get([] {
        auto* handle = new CAlarmHandle;
        handle->setObjectName(QStringLiteral("alarm-handle"));
        handle->StartThread(kInheritPriority);
        return handle;
    });
}

void CAlarmHandle::destroyInstance()
{
    // Asks for an existing runtime only, so that shutting down does not create one just to find it
    // has no handle.
    if (ClientRuntime* runtime = ClientRuntime::existing())
        runtime->alarmHandle.drop([](CAlarmHandle* handle) { delete handle; });
}

CAlarmHandle::CAlarmHandle()
{
    m_threadEnd.watch(this);
}

CAlarmHandle::~CAlarmHandle()
{
    // The thread must have ended before the members go, since run() uses the mutex, the queue and
    // the condition until it returns.
    requestStop();
    wait();
    m_threadEnd.take();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_queue.clear();
}

void CAlarmHandle::requestStop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_queue.clear();
    // Set while the mutex is held, so that it cannot fall between waitAlarm()'s test and its
    // sleep, where the wake would be lost.
    m_stop.store(true);
    m_wake.notify_all();
}

bool CAlarmHandle::post(const ModuleMessage& message)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_queue.size() < kQueueCapacity) {
            m_queue.push_back(message);
            m_wake.notify_one();
            return true;
        }
        ++m_dropped;
        if (m_fullReported)
            return false;
        // Limits the log to one line for each spell of a full queue; later drops are only counted
        // until waitAlarm() clears the flag.
        m_fullReported = true;
    }
    // Logged after the lock's scope has closed, so that writing the line does not hold up the
    // thread taking alarms.
    CWriteLogThread::instance()->append(
        QStringLiteral("alarm queue full (%1 alarms): alarm of device %2 dropped")
            .arg(kQueueCapacity)
            .arg(qlonglong(message.lDeviceID)));
    return false;
}

size_t CAlarmHandle::droppedCount()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_dropped;
}

bool CAlarmHandle::waitAlarm(ModuleMessage* out)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The loop tests again after each wake, because a condition variable may also wake without a
    // notification.
    while (m_queue.empty() && !m_stop.load())
        m_wake.wait(lock);
    if (m_stop.load())
        return false;
    *out = m_queue.front();
    m_queue.pop_front();
    // The report is armed again only at half capacity: after a drop at 1024 waiting alarms, the
    // queue must shrink to 512. A queue hovering near full therefore does not log again and again.
    if (m_fullReported && m_queue.size() <= kQueueCapacity / 2)
        m_fullReported = false;
    return true;
}

// Does not wait: returns 0 when an alarm was taken and -1 when none is queued. A null out discards
// the front alarm.
int CAlarmHandle::take(ModuleMessage* out)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_queue.empty())
        return -1;
    if (out)
        *out = m_queue.front();
    m_queue.pop_front();
    return 0;
}

size_t CAlarmHandle::queuedCount()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void CAlarmHandle::StartThread(int priority)
{
    m_stop.store(false);
    start(static_cast<QThread::Priority>(priority));
}

bool CAlarmHandle::StopThread(int timeoutMs)
{
    requestStop();
    // On a timeout the stop flag stays set and the end mark is not taken, as the thread may still
    // be running.
    if (!wait(QDeadlineTimer(timeoutMs)))
        return false;
    m_threadEnd.take();
    return true;
}

void CAlarmHandle::queueToPump(const ModuleMessage& message)
{
    // After the library has ended there is no pump to deliver to: the alarm is dropped rather than
    // building a new registry behind the application's back.
    if (CSessionRegistry* registry = CSessionRegistry::existing())
        registry->queueEvent(message);
}

void CAlarmHandle::run()
{
    ModuleMessage alarm;
    while (waitAlarm(&alarm)) {
        if (alarm.type != pelko::kNotifyDeviceAlarm)
            continue;
        const auto reported = pelko::bus::unpack<pelko::bus::DeviceAlarm>(alarm);
        pelko::bus::AlarmEvent event;
        event.deviceId = reported.deviceId;
        event.channel = reported.channel;
        event.alarmType = reported.alarmType;
        event.time = reported.time;
        event.state = reported.state;
        queueToPump(pelko::bus::pack(event));
    }
}

CXmlAlarmLinkAction* CAlarmHandle::findLinkAction(int deviceId, int channel, int alarmType)
{
    AlarmLinkStore& store = alarmLinkStore();
    QMutexLocker lock(&store.mutex);
    CXmlAlarmLinkDevice* device = store.links.findDevice(deviceId, static_cast<int16_t>(channel), 0);
    if (!device)
        return nullptr;
    CXmlAlarmLinkAction* action = device->findAction(static_cast<int16_t>(alarmType));
    // Cloned while the store's mutex is held, so the caller's copy does not depend on the store
    // after the lock is gone.
    return action ? action->clone() : nullptr;
}

void CAlarmHandle::linkAlarm(int deviceId, int channel, int alarmType, int state, int alarmTime)
{
    Pelko_DeviceInfo device;
    if (!CDeviceInfoManager::instance()->copyDevice(deviceId, &device))
        return;
    CXmlAlarmLinkAction* action = findLinkAction(deviceId, channel, alarmType);
    // An action without policies raises no ticket, just as if none had been found; the start event
    // below is still sent.
    if (action && action->hasNoPolicy()) {
        delete action;
        action = nullptr;
    }
    if (action) {
        AlarmLinkTicket ticket;
        ticket.deviceId = deviceId;
        ticket.channel = channel;
        ticket.alarmType = alarmType;
        ticket.policy = action;
        ticket.releasePolicy = &releaseAction;
        const int id = CSessionRegistry::instance()->storeAlarmLink(&ticket);
        pelko::bus::AlarmLinkTicket link;
        link.ticket = id;
        link.state = state;
        queueToPump(pelko::bus::pack(link));
    }
    // Sent for a start whether or not a linkage action was found. Any other state produces a
    // ticket at most.
    if (state == 1) {
        pelko::bus::AlarmEvent event;
        event.deviceId = deviceId;
        event.channel = channel;
        event.alarmType = alarmType;
        event.time = alarmTime;
        event.state = 1;
        queueToPump(pelko::bus::pack(event));
    }
}
