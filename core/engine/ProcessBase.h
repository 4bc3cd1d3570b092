#pragma once
// A module of the bus: a thread with an inbound queue, the requests it sent and waits on, and the
// messages it parks while it waits for something else. The run loop is the same for every module:
// it sleeps on the queue's wait condition until a post or a stop request wakes it.
#include "PelkoClient.h"
#include "core/base/ModuleMessage.h"
#include "platform/threadend/QThreadEnd.h"

#include <QMutex>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class DeviceRuntime;

class CProcessBase : public QThread
{
public:
    static constexpr int kInheritPriority = 7;
    static constexpr int kDefaultStopWaitMs = 5000;
    // A queue holds at most this many messages; a post to a full queue is dropped and reported.
    static constexpr size_t kDefaultQueueCapacity = 8192;

    explicit CProcessBase(CProcessBase* parentModule = nullptr, bool directMode = false);
    ~CProcessBase() override;

    // Appends a copy to the inbound queue and wakes the module; any thread may call it. -1 when
    // the queue is full: the message is dropped and the first drop of a full spell goes to the
    // error log.
    int post(const BusMessage& message);
    // Sends to the target, or to the parent when none is given; -1 when there is neither.
    // A request first gets this module's next sequence number and is remembered until answered.
    int sendMessage(BusMessage* message, CProcessBase* target = nullptr);
    // The answer to a request: kind 1 with the result, routes swapped.
    static void makeReply(const BusMessage& request, BusMessage* out, int result);

    int holdMessage(const BusMessage& message);
    int takeHeld(int id, BusMessage* out);
    // Forgets every held message that match accepts; how many went.
    int dropHeld(const std::function<bool(const BusMessage&)>& match);
    int takePending(uint32_t sequence, BusMessage* out);

    virtual void StartThread(int priority);
    // Sets the stop flag, wakes the thread and waits; -1 waits 5000 ms. A module that does not stop
    // in time is asked to leave its event loop and left running.
    virtual void StopThread(int timeoutMs);

    CProcessBase* parentModule() const { return m_parent; }
    // The run-time device state of the bus this module belongs to (taken from the parent at
    // construction); null for a module made on its own.
    DeviceRuntime* deviceRuntime() const { return m_devices.get(); }
    // A copy of a stored device record; false when unknown or without device state.
    bool copyDevice(int deviceId, Pelko_DeviceInfo* out) const;
    // The device a connector's login handle belongs to, or 0.
    int deviceOfLogin(int vendor, int32_t loginHandle) const;
    // A short name for the error log and the thread's name; a literal.
    void setModuleName(const char* name);
    // Changes the queue's bound (at least 1); messages already queued stay.
    void setQueueCapacity(size_t capacity);
    size_t queueCapacity() const;
    // Messages dropped because the queue was full.
    size_t droppedCount() const;
    // How many times the run loop has gone to sleep on an empty queue; tests use it to know that
    // the thread waits before they post.
    size_t idleWaits() const;
    size_t queuedCount() const;
    size_t pendingCount() const;
    size_t heldCount() const;

protected:
    void run() override;
    // One message taken and handled without waiting; false when the queue was empty.
    bool handleOne();
    void handle(BusMessage& message);

    virtual int HandleDirect(BusMessage& message);
    virtual int HandleRequest(BusMessage& message);
    virtual int HandleNotify(BusMessage& message);
    virtual int HandleResponse(BusMessage& reply, BusMessage& request);

    bool stopRequested() const { return m_stop.load(); }
    void setParentModule(CProcessBase* parentModule) { m_parent = parentModule; }
    // The router sets it before it makes its modules, which take it over.
    void setDeviceRuntime(std::shared_ptr<DeviceRuntime> devices) { m_devices = std::move(devices); }

private:
    // Takes the oldest message, sleeping until one is posted; false when a stop was asked for.
    bool takeNext(BusMessage* out);
    // Called with the queue's lock held after a message was taken.
    void endFullSpell();

    std::atomic<bool> m_stop{false};
    pelko::QThreadEnd m_threadEnd; // taken after every wait that saw the thread end
    CProcessBase* m_parent;
    std::shared_ptr<DeviceRuntime> m_devices;
    bool m_direct;
    const char* m_name = "module";

    // Standard types, not Qt's: QWaitCondition releases the lock inside Qt, out of ThreadSanitizer's
    // sight, which then reports the sleeping thread as still holding it.
    mutable std::mutex m_queueMutex;
    std::condition_variable m_queueWake;
    std::deque<BusMessage> m_queue;
    size_t m_capacity = kDefaultQueueCapacity;
    size_t m_dropped = 0;
    bool m_fullReported = false;
    size_t m_idleWaits = 0;

    mutable QMutex m_pendingMutex;
    std::map<uint32_t, BusMessage> m_pending;
    std::atomic<uint32_t> m_sequence{0};

    mutable QMutex m_heldMutex;
    std::map<int, BusMessage> m_held;
    std::atomic<int32_t> m_heldCounter{0};
};
