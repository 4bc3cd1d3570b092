#pragma once
// The process-wide hub between the exports, the module bus and the event pump: the event queue,
// the table of requests that wait for their answer, the application's event callback, the module
// bus router, the window sessions and the alarm-link tickets.
#include "PelkoClient.h"
#include "core/api/ChannelSession.h"
#include "core/base/MessageCodes.h"
#include "core/base/ModuleMessage.h"

#include <QMutex>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CLogicMdl;

// One alarm that waits for its linkage actions: the policy is the alarm handle's own copy, freed
// with the ticket's release function when the ticket is cleared.
struct AlarmLinkTicket
{
    int32_t id = 0;
    int32_t deviceId = 0;
    int32_t channel = 0;
    int32_t alarmType = 0;
    void* policy = nullptr;
    void (*releasePolicy)(void*) = nullptr;
};

class CSessionRegistry
{
public:
    static constexpr int kLiveSessions = 256;
    static constexpr int kWindowSessions = 64;
    static constexpr unsigned kAuxSessions = 9;
    // The event queue holds at most this many events; one more is dropped and reported.
    static constexpr size_t kEventCapacity = 16384;

    // The registry of the library's runtime (ClientRuntime), built on first call.
    static CSessionRegistry* instance();
    // The registry when it exists, else null; never builds one.
    static CSessionRegistry* existing();
    // Deletes the registry: the module bus first (which stops every module thread), then the tables.
    static void destroy();

    // The module bus router, built and started on first call; null once it has been released (a
    // module thread that is being stopped must not build a second one that nobody stops).
    CLogicMdl* logicModule();
    // Deletes the router and clears the pointer; the registry builds no other.
    void releaseLogicModule();

    // The application's callback. Stored by Pelko_Client_Init, cleared before teardown.
    void setEventCallback(Pelko_EventCallback callback, void* user);
    // Clears the callback and returns once no call of it is in flight on another thread, so no
    // event reaches the application afterwards.
    static void detachEventCallback();
    // Calls the registered callback on the calling thread, holding no lock while it runs; 0 when
    // none is registered.
    int notifyApp(int kind, int code, int deviceId, int nParam1, int nParam2, void* pData1, void* pData2,
                  int nParam3);
    int notifyApp(pelko::EventCode event, int deviceId, int nParam1, int nParam2, void* pData1 = nullptr,
                  void* pData2 = nullptr, int nParam3 = 0)
    {
        return notify(event.kind, event.code, deviceId, nParam1, nParam2, pData1, pData2, nParam3);
    }
    // Same, without building a registry: writers on threads that may outlive the library's
    // session (SDK callbacks, stores) use it.
    static int notify(int kind, int code, int deviceId, int nParam1, int nParam2, void* pData1 = nullptr,
                      void* pData2 = nullptr, int nParam3 = 0);
    static int notify(pelko::EventCode event, int deviceId, int nParam1, int nParam2, void* pData1 = nullptr,
                      void* pData2 = nullptr, int nParam3 = 0)
    {
        return notify(event.kind, event.code, deviceId, nParam1, nParam2, pData1, pData2, nParam3);
    }
    // Raises (7,0) with a text in the local code page: length in nParam2, bytes in pData1.
    void notifyText(const QString& text);

    // Event queue between the module bus and the pump, delivered in the order queued. A queued
    // event wakes the pump; -1 when the queue is full (the first drop of a full spell goes to the
    // error log).
    int queueEvent(const ModuleMessage& message);
    int popEvent(ModuleMessage* out);
    // Takes the oldest event, sleeping until one is queued; -1 once stop is set and the sleeper
    // woken with wakeEventWaiter().
    int waitEvent(ModuleMessage* out, const std::atomic<bool>& stop);
    void wakeEventWaiter();
    void setEventCapacity(size_t capacity);
    size_t eventCapacity() const;
    size_t droppedEventCount() const;
    int takeEvent(int id, ModuleMessage* out);
    size_t queuedEventCount() const;

    // Requests waiting for their answer, by sequence number.
    void rememberRequest(ModuleMessage* request);
    int takeRequest(uint32_t sequence, ModuleMessage* out);
    size_t pendingRequestCount() const;
    // The request-sequence counter, also the source of download and query ids.
    uint32_t nextSequence();

    int storeAlarmLink(AlarmLinkTicket* ticket);
    int takeAlarmLink(int id, AlarmLinkTicket* out);
    void clearAlarmLinks();

    ChannelSession* channelSession(int index);
    // The session of a live window, waiting up to timeoutMs for the window to be bound when it
    // has none yet (a window past the fixed ones gets its session from the play-window export).
    ChannelSession* waitChannelSession(int index, int timeoutMs);
    ChannelSession* auxSession(unsigned index);
    void setAuxRenderWindow(uintptr_t renderWindow, unsigned index);
    void bindLiveWindow(uintptr_t renderWindow, int index);
    ChannelSession* sessionByRenderWindow(uintptr_t renderWindow);
    void resetSessionByRenderWindow(uintptr_t renderWindow);
    ChannelSession* playbackSession(int window);
    void bindPlaybackWindow(uintptr_t renderWindow, int window);
    void setPlaybackRenderWindow(uintptr_t renderWindow, int window);
    ChannelSession* firstChannelSession();
    ChannelSession* nextChannelSession();
    ChannelSession* findLiveSession(int deviceId, int channel);
    ChannelSession* findPlaybackSession(int deviceId, int channel);

    int touring() const { return m_touring.load(); }
    void setTouring(int on) { m_touring.store(on); }
    int talkDevice() const { return m_talkDevice.load(); }
    void setTalkDevice(int deviceId) { m_talkDevice.store(deviceId); }

private:
    friend class ClientRuntime;
    CSessionRegistry();
    ~CSessionRegistry();
    CSessionRegistry(const CSessionRegistry&) = delete;
    CSessionRegistry& operator=(const CSessionRegistry&) = delete;

    ChannelSession* makeSession(int index);

    // With the event lock held.
    int takeOldestEvent(ModuleMessage* out);

    // Standard types, not Qt's: QWaitCondition releases the lock inside Qt, out of ThreadSanitizer's
    // sight, which then reports the sleeping pump as still holding it.
    mutable std::mutex m_eventMutex;
    std::condition_variable m_eventWake;
    std::map<int, ModuleMessage> m_events;
    std::atomic<int32_t> m_eventCounter{0};
    size_t m_eventCapacity = kEventCapacity;
    size_t m_eventsDropped = 0;
    bool m_eventsFullReported = false;

    mutable QMutex m_requestMutex;
    std::map<uint32_t, ModuleMessage> m_requests;
    std::atomic<uint32_t> m_sequenceCounter{0};

    QMutex m_logicMutex;
    CLogicMdl* m_logic = nullptr;
    bool m_logicReleased = false;

    // The session maps are filled at construction and by the play-window export; a lock keeps a
    // late insertion from racing a lookup on another thread.
    mutable QMutex m_sessionMutex;
    std::condition_variable_any m_sessionBound;
    std::vector<std::unique_ptr<ChannelSession>> m_ownedSessions;
    std::map<int, ChannelSession*> m_liveByIndex;
    std::map<uintptr_t, ChannelSession*> m_liveByWindow;
    ChannelSession* m_aux[kAuxSessions] = {};
    std::map<int, ChannelSession*> m_windowSessions;
    std::map<int, ChannelSession*>::iterator m_cursor;

    QMutex m_ticketMutex;
    std::map<int, AlarmLinkTicket> m_tickets;
    std::atomic<int32_t> m_ticketCounter{0};

    std::atomic<int> m_touring{0};
    std::atomic<int> m_talkDevice{0};
};
