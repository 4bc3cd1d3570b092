/*
 * Holds the sessions of live, auxiliary and playback windows and the queues that carry messages
 * between threads. Sessions are made up front or on binding, owned by one list and handed out as
 * raw pointers through lookup maps, so a pointer stays good until the registry is destroyed.
 * Events wait in a bounded queue, while requests and alarm tickets are parked under a number until
 * someone takes them back by it. Sessions, events, requests, tickets and the logic module have a
 * lock each. Calls to the application go straight to the process-wide runtime, which is also where
 * the registry itself is found.
 */
#include "core/api/SessionRegistry.h"

#include "core/api/ClientRuntime.h"
#include "core/base/EventSink.h"
#include "core/base/WriteLogThread.h"
#include "core/engine/LogicMdl.h"

#include <QByteArray>
#include <QMutexLocker>
#include <chrono>
#include <condition_variable>
#include <mutex>

CSessionRegistry* CSessionRegistry::instance()
{
    return ClientRuntime::get().registry();
}

CSessionRegistry* CSessionRegistry::existing()
{
    ClientRuntime* runtime = ClientRuntime::existing();
    // Null when there is no runtime; unlike instance(), this goes through the runtime's existing()
    // and existingRegistry().
    return runtime ? runtime->existingRegistry() : nullptr;
}

void CSessionRegistry::destroy()
{
    if (ClientRuntime* runtime = ClientRuntime::existing())
        runtime->dropRegistry();
}

CSessionRegistry::CSessionRegistry()
{
    ClientRuntime::get().installEventSink();
    // Room for the three families made below; sessions bound later for other numbers make the list
    // grow.
    m_ownedSessions.reserve(kLiveSessions + kAuxSessions + kWindowSessions);
    // Each family counts from 0, so the same number can name a live, an auxiliary and a playback
    // session, and only the container tells them apart.
    for (int i = 0; i < kLiveSessions; ++i)
        m_liveByIndex[i] = makeSession(i);
    for (unsigned i = 0; i < kAuxSessions; ++i)
        m_aux[i] = makeSession(static_cast<int>(i));
    for (int i = 0; i < kWindowSessions; ++i)
        m_windowSessions[i] = makeSession(i);
    // At the end, so that nextChannelSession() answers null until firstChannelSession() has begun
    // a walk.
    m_cursor = m_liveByIndex.end();
}

CSessionRegistry::~CSessionRegistry()
{
    // The module is deleted first, while the queues, tickets and sessions still exist, and before
    // any of the locks below is taken.
    releaseLogicModule();
    {
        std::unique_lock<std::mutex> lock(m_eventMutex);
        m_events.clear();
    }
    {
        QMutexLocker lock(&m_requestMutex);
        m_requests.clear();
    }
    clearAlarmLinks();
    // The maps hold plain pointers into m_ownedSessions, so they are emptied before the owner list
    // deletes the sessions, all under one lock.
    QMutexLocker lock(&m_sessionMutex);
    m_liveByIndex.clear();
    m_liveByWindow.clear();
    m_windowSessions.clear();
    m_ownedSessions.clear();
}

// Takes no lock of its own: the bind functions call it with m_sessionMutex held, the constructor
// before the object is in use. The list stores unique_ptr, so the returned address does not move
// when the list grows.
ChannelSession* CSessionRegistry::makeSession(int index)
{
    m_ownedSessions.push_back(std::make_unique<ChannelSession>(index));
    return m_ownedSessions.back().get();
}

// Makes the module on the first call, under the lock so that two first callers get the same one.
// Once releaseLogicModule() has run the answer is null for good, so callers must test it.
CLogicMdl* CSessionRegistry::logicModule()
{
    QMutexLocker lock(&m_logicMutex);
    if (!m_logic && !m_logicReleased)
        m_logic = new CLogicMdl(ClientRuntime::get().deviceRuntime());
    return m_logic;
}

void CSessionRegistry::releaseLogicModule()
{
    CLogicMdl* logic = nullptr;
    {
        QMutexLocker lock(&m_logicMutex);
        logic = m_logic;
        m_logic = nullptr;
        m_logicReleased = true;
    }
    // Deleted after the lock is let go: code that runs during the deletion and asks for
    // logicModule() gets null instead of waiting on a mutex its own thread holds.
    delete logic;
}

void CSessionRegistry::setEventCallback(Pelko_EventCallback callback, void* user)
{
    // The callback is the runtime's: it outlives any one registry.
    ClientRuntime::get().setEventCallback(callback, user);
}

void CSessionRegistry::detachEventCallback()
{
    // Clearing a callback is no reason to make a runtime, so nothing happens when none exists.
    if (ClientRuntime* runtime = ClientRuntime::existing())
        runtime->setEventCallback(nullptr, nullptr);
}

int CSessionRegistry::notify(int kind, int code, int deviceId, int nParam1, int nParam2, void* pData1,
                             void* pData2, int nParam3)
{
    // A writer on a thread the runtime does not own may call while the runtime ends: the visit keeps
    // it until the call has returned, and finds none once it is gone.
    const pelko::LibraryVisit visit;
    ClientRuntime* runtime = visit.parts() ? ClientRuntime::existing() : nullptr;
    return runtime ? runtime->callApplication(kind, code, deviceId, nParam1, nParam2, pData1, pData2, nParam3)
                   : 0;
}

int CSessionRegistry::notifyApp(int kind, int code, int deviceId, int nParam1, int nParam2, void* pData1,
                                void* pData2, int nParam3)
{
    return notify(kind, code, deviceId, nParam1, nParam2, pData1, pData2, nParam3);
}

void CSessionRegistry::notifyText(const QString& text)
{
    QByteArray bytes = text.toLocal8Bit();
    notifyApp(pelko::kEventStoreError, 0, 0, bytes.size(), bytes.data(), nullptr, 0);
}

// Answers the event's id, which takeEvent() accepts, or -1 when the queue is full. A full queue
// drops the new event and keeps the old ones; the dropped event's id is used up, so ids can have
// gaps.
int CSessionRegistry::queueEvent(const ModuleMessage& message)
{
    // The id is taken before the lock; the queue is ordered by id, so two writers that race for
    // the lock still come out in the order of their ids.
    const int id = ++m_eventCounter;
    {
        std::unique_lock<std::mutex> lock(m_eventMutex);
        if (m_events.size() < m_eventCapacity) {
            m_events.emplace(id, message);
            m_eventWake.notify_one();
            return id;
        }
        // Each drop is counted, but only the first of a full spell is logged; takeOldestEvent()
        // ends the spell.
        ++m_eventsDropped;
        if (m_eventsFullReported)
            return -1;
        m_eventsFullReported = true;
    }
    // Must stay outside the locked block: eventCapacity() takes m_eventMutex again, and a
    // std::mutex locked twice by one thread is undefined behaviour, in practice a deadlock.
    CWriteLogThread::instance()->append(
        QStringLiteral("event queue full (%1 events): type %2 kind %3 dropped")
            .arg(eventCapacity())
            .arg(message.type)
            .arg(message.kind));
    return -1;
}

int CSessionRegistry::popEvent(ModuleMessage* out)
{
    std::unique_lock<std::mutex> lock(m_eventMutex);
    return takeOldestEvent(out);
}

int CSessionRegistry::waitEvent(ModuleMessage* out, const std::atomic<bool>& stop)
{
    std::unique_lock<std::mutex> lock(m_eventMutex);
    // The loop covers wakes without cause and events that another taker removed first.
    while (m_events.empty() && !stop.load())
        m_eventWake.wait(lock);
    // A stop wins over waiting events: -1 is answered and whatever is queued stays there.
    if (stop.load())
        return -1;
    return takeOldestEvent(out);
}

void CSessionRegistry::wakeEventWaiter()
{
    // Taken so that a waiter between its stop test and its sleep does not miss the wake.
    std::unique_lock<std::mutex> lock(m_eventMutex);
    m_eventWake.notify_all();
}

// The caller must hold m_eventMutex. A null out discards the event, yet still answers 0.
int CSessionRegistry::takeOldestEvent(ModuleMessage* out)
{
    if (m_events.empty())
        return -1;
    auto it = m_events.begin();
    if (out)
        *out = it->second;
    m_events.erase(it);
    // The report is armed again only when the queue has drained to half, so one hovering at its
    // limit does not fill the log. With a capacity of 100, the next drop is logged once 50 or
    // fewer events were left.
    if (m_eventsFullReported && m_events.size() <= m_eventCapacity / 2)
        m_eventsFullReported = false;
    return 0;
}

void CSessionRegistry::setEventCapacity(size_t capacity)
{
    std::unique_lock<std::mutex> lock(m_eventMutex);
    // A capacity of 0 would refuse every event, so it becomes 1. Lowering it below the present
    // size removes nothing; new events are refused until enough old ones are taken.
    m_eventCapacity = capacity > 0 ? capacity : 1;
}

size_t CSessionRegistry::eventCapacity() const
{
    std::unique_lock<std::mutex> lock(m_eventMutex);
    return m_eventCapacity;
}

size_t CSessionRegistry::droppedEventCount() const
{
    std::unique_lock<std::mutex> lock(m_eventMutex);
    return m_eventsDropped;
}

// Takes one event out of turn by the id queueEvent() gave; -1 when it was already taken by either
// route.
int CSessionRegistry::takeEvent(int id, ModuleMessage* out)
{
    std::unique_lock<std::mutex> lock(m_eventMutex);
    auto it = m_events.find(id);
    if (it == m_events.end())
        return -1;
    if (out)
        *out = it->second;
    m_events.erase(it);
    return 0;
}

size_t CSessionRegistry::queuedEventCount() const
{
    std::unique_lock<std::mutex> lock(m_eventMutex);
    return m_events.size();
}

uint32_t CSessionRegistry::nextSequence()
{
    return ++m_sequenceCounter;
}

void CSessionRegistry::rememberRequest(ModuleMessage* request)
{
    if (!request)
        return;
    // The number is written into the caller's message before the copy is made, so the message to
    // be sent and the stored one agree and takeRequest() can match them.
    request->sequence = nextSequence();
    QMutexLocker lock(&m_requestMutex);
    m_requests[request->sequence] = *request;
}

int CSessionRegistry::takeRequest(uint32_t sequence, ModuleMessage* out)
{
    QMutexLocker lock(&m_requestMutex);
    auto it = m_requests.find(sequence);
    if (it == m_requests.end())
        return -1;
    if (out)
        *out = it->second;
    // Erased on the first match, so a second answer with the same sequence gets -1.
    m_requests.erase(it);
    return 0;
}

size_t CSessionRegistry::pendingRequestCount() const
{
    QMutexLocker lock(&m_requestMutex);
    return m_requests.size();
}

// The ticket is copied with its policy pointer. A ticket still stored when clearAlarmLinks() runs
// has its policy released there; takeAlarmLink() releases nothing and passes that duty on with the
// ticket.
int CSessionRegistry::storeAlarmLink(AlarmLinkTicket* ticket)
{
    if (!ticket)
        return -1;
    const int id = ++m_ticketCounter;
    ticket->id = id;
    QMutexLocker lock(&m_ticketMutex);
    m_tickets[id] = *ticket;
    return id;
}

int CSessionRegistry::takeAlarmLink(int id, AlarmLinkTicket* out)
{
    QMutexLocker lock(&m_ticketMutex);
    auto it = m_tickets.find(id);
    if (it == m_tickets.end())
        return -1;
    if (out)
        *out = it->second;
    m_tickets.erase(it);
    return 0;
}

void CSessionRegistry::clearAlarmLinks()
{
    std::map<int, AlarmLinkTicket> tickets;
    {
        QMutexLocker lock(&m_ticketMutex);
        // Swapped out so that the release functions run without the lock and may themselves use
        // the ticket functions.
        tickets.swap(m_tickets);
    }
    for (auto& [id, ticket] : tickets) {
        if (ticket.policy && ticket.releasePolicy)
            ticket.releasePolicy(ticket.policy);
    }
}

ChannelSession* CSessionRegistry::channelSession(int index)
{
    QMutexLocker lock(&m_sessionMutex);
    auto it = m_liveByIndex.find(index);
    return it == m_liveByIndex.end() ? nullptr : it->second;
}

ChannelSession* CSessionRegistry::waitChannelSession(int index, int timeoutMs)
{
    std::unique_lock<QMutex> lock(m_sessionMutex);
    ChannelSession* session = nullptr;
    // The test runs before any sleep, so an index already bound is answered at once. A wake for
    // another index fails the test and the wait goes on for the time left; null means the time ran
    // out.
    m_sessionBound.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        auto it = m_liveByIndex.find(index);
        session = it == m_liveByIndex.end() ? nullptr : it->second;
        return session != nullptr;
    });
    return session;
}

ChannelSession* CSessionRegistry::auxSession(unsigned index)
{
    // The index is unsigned, so a negative number passed in turns into a huge one and is refused
    // by this single test.
    return index < kAuxSessions ? m_aux[index] : nullptr;
}

void CSessionRegistry::setAuxRenderWindow(uintptr_t renderWindow, unsigned index)
{
    if (index < kAuxSessions)
        m_aux[index]->setRenderWindow(renderWindow);
}

void CSessionRegistry::bindLiveWindow(uintptr_t renderWindow, int index)
{
    QMutexLocker lock(&m_sessionMutex);
    auto it = m_liveByIndex.find(index);
    if (it != m_liveByIndex.end()) {
        // The session of a known index is kept and only its render window changes, so pointers
        // handed out earlier stay valid.
        it->second->setRenderWindow(renderWindow);
        return;
    }
    ChannelSession* session = makeSession(index);
    session->setRenderWindow(renderWindow);
    m_liveByIndex[index] = session;
    m_liveByWindow[renderWindow] = session;
    // Wakes every waiter, since each may be waiting for a different index.
    m_sessionBound.notify_all();
}

ChannelSession* CSessionRegistry::sessionByRenderWindow(uintptr_t renderWindow)
{
    QMutexLocker lock(&m_sessionMutex);
    auto it = m_liveByWindow.find(renderWindow);
    return it == m_liveByWindow.end() ? nullptr : it->second;
}

void CSessionRegistry::resetSessionByRenderWindow(uintptr_t renderWindow)
{
    if (ChannelSession* session = sessionByRenderWindow(renderWindow))
        session->reset();
}

ChannelSession* CSessionRegistry::playbackSession(int window)
{
    if (window < 0)
        return nullptr;
    QMutexLocker lock(&m_sessionMutex);
    auto it = m_windowSessions.find(window);
    return it == m_windowSessions.end() ? nullptr : it->second;
}

void CSessionRegistry::bindPlaybackWindow(uintptr_t renderWindow, int window)
{
    QMutexLocker lock(&m_sessionMutex);
    auto it = window < 0 ? m_windowSessions.end() : m_windowSessions.find(window);
    if (it != m_windowSessions.end()) {
        it->second->setRenderWindow(renderWindow);
        return;
    }
    ChannelSession* session = makeSession(window);
    session->setRenderWindow(renderWindow);
    m_windowSessions[window] = session;
}

void CSessionRegistry::setPlaybackRenderWindow(uintptr_t renderWindow, int window)
{
    if (ChannelSession* session = playbackSession(window))
        session->setRenderWindow(renderWindow);
}

// Starts a walk over the live sessions that nextChannelSession() continues. The registry has a
// single cursor, so a second walk begun before the first ends moves the first one too.
ChannelSession* CSessionRegistry::firstChannelSession()
{
    QMutexLocker lock(&m_sessionMutex);
    m_cursor = m_liveByIndex.begin();
    return m_cursor == m_liveByIndex.end() ? nullptr : m_cursor->second;
}

ChannelSession* CSessionRegistry::nextChannelSession()
{
    QMutexLocker lock(&m_sessionMutex);
    // A finished walk stays finished: stepping past the end would be undefined, so further calls
    // answer null until a new start.
    if (m_cursor == m_liveByIndex.end())
        return nullptr;
    ++m_cursor;
    return m_cursor == m_liveByIndex.end() ? nullptr : m_cursor->second;
}

// Several windows may show the same channel; the first match in the map's order is answered.
ChannelSession* CSessionRegistry::findLiveSession(int deviceId, int channel)
{
    QMutexLocker lock(&m_sessionMutex);
    for (auto& [index, session] : m_liveByIndex) {
        if (session->kind() == ChannelSession::KindLive && session->deviceId() == deviceId &&
            session->channel() == channel)
            return session;
    }
    return nullptr;
}

ChannelSession* CSessionRegistry::findPlaybackSession(int deviceId, int channel)
{
    QMutexLocker lock(&m_sessionMutex);
    // Goes by window number, so the lowest matching window wins; sessions bound to numbers from
    // kWindowSessions up are not searched.
    for (int window = 0; window < kWindowSessions; ++window) {
        auto it = m_windowSessions.find(window);
        if (it == m_windowSessions.end())
            continue;
        ChannelSession* session = it->second;
        // Accepts every kind in use other than live, not one particular playback kind.
        if (session->kind() != ChannelSession::KindNone && session->kind() != ChannelSession::KindLive &&
            session->deviceId() == deviceId && session->channel() == channel)
            return session;
    }
    return nullptr;
}
