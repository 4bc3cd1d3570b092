#include "core/api/AlarmHandle.h"

#include "core/api/SessionRegistry.h"
#include "core/stores/DeviceInfoManager.h"
#include "core/stores/XmlAlarmLink.h"

#include <QMutexLocker>

namespace {
QMutex g_instanceMutex;
CAlarmHandle* g_instance = nullptr;

void releaseAction(void* action)
{
    delete static_cast<CXmlAlarmLinkAction*>(action);
}
} // namespace

CAlarmHandle* CAlarmHandle::instance()
{
    QMutexLocker lock(&g_instanceMutex);
    if (!g_instance) {
        g_instance = new CAlarmHandle;
        g_instance->StartThread(7);
    }
    return g_instance;
}

void CAlarmHandle::destroyInstance()
{
    QMutexLocker lock(&g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
}

CAlarmHandle::~CAlarmHandle()
{
    {
        QMutexLocker lock(&m_mutex);
        m_queue.clear();
    }
    m_stop.store(true);
    wait();
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
}

void CAlarmHandle::post(const ModuleMessage& message)
{
    QMutexLocker lock(&m_mutex);
    m_queue.push_back(message);
}

int CAlarmHandle::take(ModuleMessage* out)
{
    QMutexLocker lock(&m_mutex);
    if (m_queue.empty())
        return -1;
    if (out)
        *out = m_queue.front();
    m_queue.pop_front();
    return 0;
}

size_t CAlarmHandle::queuedCount()
{
    QMutexLocker lock(&m_mutex);
    return m_queue.size();
}

void CAlarmHandle::StartThread(int priority)
{
    m_stop.store(false);
    start(static_cast<QThread::Priority>(priority));
}

bool CAlarmHandle::StopThread(int timeoutMs)
{
    {
        QMutexLocker lock(&m_mutex);
        m_queue.clear();
    }
    m_stop.store(true);
    return wait(QDeadlineTimer(timeoutMs));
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
    while (!m_stop.load()) {
        ModuleMessage alarm;
        if (take(&alarm) != 0) {
            QThread::msleep(10);
            continue;
        }
        if (alarm.type != 2)
            continue;
        ModuleMessage event;
        event.kind = kMessageNotify;
        event.type = 5;
        event.param1 = alarm.param1;
        event.param2 = alarm.param2;
        event.lDeviceID = alarm.lDeviceID;
        event.param8 = alarm.param8;
        event.param9 = alarm.param3;
        queueToPump(event);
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
    return action ? action->clone() : nullptr;
}

void CAlarmHandle::linkAlarm(int deviceId, int channel, int alarmType, int state, int alarmTime)
{
    Pelko_DeviceInfo device;
    if (!CDeviceInfoManager::instance()->copyDevice(deviceId, &device))
        return;
    CXmlAlarmLinkAction* action = findLinkAction(deviceId, channel, alarmType);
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
        ModuleMessage link;
        link.kind = kMessageNotify;
        link.type = 4;
        link.param1 = id;
        link.param3 = state;
        queueToPump(link);
    }
    if (state == 1) {
        ModuleMessage event;
        event.kind = kMessageNotify;
        event.type = 5;
        event.lDeviceID = deviceId;
        event.param1 = channel;
        event.param2 = alarmType;
        event.param8 = alarmTime;
        event.param9 = 1;
        queueToPump(event);
    }
}
