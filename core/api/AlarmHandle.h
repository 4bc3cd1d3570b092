#pragma once
// Moves device alarms off the event pump: each alarm notification is queued here and, on this
// handle's own thread, turned into the notification the pump delivers as event (8, alarm type).
// The library does not filter alarms; what is shown, logged or sounded is the program's choice.
#include "core/base/ModuleMessage.h"
#include "platform/threadend/QThreadEnd.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

class CXmlAlarmLinkAction;

class CAlarmHandle : public QThread
{
public:
    // The handle, created and started on first use.
    static CAlarmHandle* instance();
    // Stops and deletes the handle when it exists; queued alarms are dropped.
    static void destroyInstance();

    static constexpr int kInheritPriority = 7;
    // At most this many alarms wait; one more is dropped and reported in the error log.
    static constexpr size_t kQueueCapacity = 1024;

    // Queues an alarm and wakes the handle's thread; false when the queue was full.
    bool post(const ModuleMessage& message);
    int take(ModuleMessage* out);
    size_t droppedCount();

    // The linkage step: looks the alarm up in the linkage file and raises a ticket for an action
    // with policies; a starting alarm (state 1) is also reported as an event.
    void linkAlarm(int deviceId, int channel, int alarmType, int state, int alarmTime);
    // A copy of the linkage action for the device channel and alarm type, or null; the caller owns it.
    CXmlAlarmLinkAction* findLinkAction(int deviceId, int channel, int alarmType);

    virtual void StartThread(int priority);
    // Empties the queue, stops the thread and waits up to timeoutMs; true when it ended.
    virtual bool StopThread(int timeoutMs);
    size_t queuedCount();

protected:
    void run() override;

private:
    CAlarmHandle();
    ~CAlarmHandle() override;

    static void queueToPump(const ModuleMessage& message);

    // Sleeps until an alarm is queued; false once a stop was asked for.
    bool waitAlarm(ModuleMessage* out);
    void requestStop();

    // Standard types, not Qt's: QWaitCondition releases the lock inside Qt, out of ThreadSanitizer's
    // sight, which then reports the sleeping thread as still holding it.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<ModuleMessage> m_queue;
    pelko::QThreadEnd m_threadEnd;
    size_t m_dropped = 0;
    bool m_fullReported = false;
    std::atomic<bool> m_stop{false};
};
