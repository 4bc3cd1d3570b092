#pragma once
// A module of the bus: a thread with an inbound queue, the requests it sent and waits on, and the
// messages it parks while it waits for something else. The run loop is the same for every module.
#include "core/base/ModuleMessage.h"

#include <QMutex>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>

class CProcessBase : public QThread
{
public:
    static constexpr int kInheritPriority = 7;
    static constexpr int kDefaultStopWaitMs = 5000;

    explicit CProcessBase(CProcessBase* parentModule = nullptr, bool directMode = false);
    ~CProcessBase() override;

    // Appends a copy to the inbound queue; any thread may call it.
    int post(const BusMessage& message);
    // Sends to the target, or to the parent when none is given; -1 when there is neither.
    // A request first gets this module's next sequence number and is remembered until answered.
    int sendMessage(BusMessage* message, CProcessBase* target = nullptr);
    // The answer to a request: kind 1 with the result, routes swapped.
    static void makeReply(const BusMessage& request, BusMessage* out, int result);

    int holdMessage(const BusMessage& message);
    int takeHeld(int id, BusMessage* out);
    int takePending(uint32_t sequence, BusMessage* out);

    virtual void StartThread(int priority);
    // Sets the stop flag and waits; -1 waits 5000 ms. A module that does not stop in time is asked
    // to leave its event loop and left running.
    virtual void StopThread(int timeoutMs);

    CProcessBase* parentModule() const { return m_parent; }
    size_t queuedCount() const;
    size_t pendingCount() const;
    size_t heldCount() const;

protected:
    void run() override;
    // One message taken and handled; false when the queue was empty.
    bool handleOne();

    virtual int HandleDirect(BusMessage& message);
    virtual int HandleRequest(BusMessage& message);
    virtual int HandleNotify(BusMessage& message);
    virtual int HandleResponse(BusMessage& reply, BusMessage& request);

    bool stopRequested() const { return m_stop.load(); }
    void setParentModule(CProcessBase* parentModule) { m_parent = parentModule; }

private:
    std::atomic<bool> m_stop{false};
    CProcessBase* m_parent;
    bool m_direct;

    mutable QMutex m_queueMutex;
    std::deque<BusMessage> m_queue;

    mutable QMutex m_pendingMutex;
    std::map<uint32_t, BusMessage> m_pending;
    std::atomic<uint32_t> m_sequence{0};

    mutable QMutex m_heldMutex;
    std::map<int, BusMessage> m_held;
    std::atomic<int32_t> m_heldCounter{0};
};
