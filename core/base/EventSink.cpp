#include "core/base/EventSink.h"

#include <atomic>

namespace pelko {

namespace {
std::atomic<IEventSink*> g_sink{nullptr};
std::atomic<BusPoster> g_poster{nullptr};
} // namespace

void setEventSink(IEventSink* sink)
{
    g_sink.store(sink);
}

int raiseEvent(int kind, int code, int deviceId, int nParam1, int nParam2, void* pData1, void* pData2,
               int nParam3)
{
    IEventSink* sink = g_sink.load();
    return sink ? sink->notify(kind, code, deviceId, nParam1, nParam2, pData1, pData2, nParam3) : 0;
}

int queueEvent(const ModuleMessage& message)
{
    IEventSink* sink = g_sink.load();
    return sink ? sink->queueEvent(message) : 0;
}

void setBusPoster(BusPoster poster)
{
    g_poster.store(poster);
}

int postToBus(ModuleMessage* message)
{
    BusPoster poster = g_poster.load();
    return poster && message ? poster(message) : 0;
}

} // namespace pelko
