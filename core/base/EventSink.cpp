/*
 * Both targets live in the library's parts as atomics, and each sender holds a LibraryVisit from
 * reading its target until the call returns, so the runtime's end cannot delete the parts
 * meanwhile. The setters build parts only for a non-null value.
 */
#include "core/base/EventSink.h"

#include "core/base/LibraryParts.h"

namespace pelko {

void setEventSink(IEventSink* sink)
{
    if (LibraryParts* parts = sink ? &libraryParts() : existingLibraryParts())
        parts->eventSink.store(sink);
}

int raiseEvent(int kind, int code, int deviceId, int nParam1, int nParam2, void* pData1, void* pData2,
               int nParam3)
{
    const LibraryVisit visit;
    IEventSink* sink = visit.parts() ? visit.parts()->eventSink.load() : nullptr;
    return sink ? sink->notify(kind, code, deviceId, nParam1, nParam2, pData1, pData2, nParam3) : 0;
}

int queueEvent(const ModuleMessage& message)
{
    const LibraryVisit visit;
    IEventSink* sink = visit.parts() ? visit.parts()->eventSink.load() : nullptr;
    return sink ? sink->queueEvent(message) : 0;
}

void setBusPoster(BusPoster poster)
{
    if (LibraryParts* parts = poster ? &libraryParts() : existingLibraryParts())
        parts->busPoster.store(poster);
}

int postToBus(ModuleMessage* message)
{
    const LibraryVisit visit;
    BusPoster poster = visit.parts() ? visit.parts()->busPoster.load() : nullptr;
    // A null message is dropped here, so the poster can rely on getting a real one.
    return poster && message ? poster(message) : 0;
}

} // namespace pelko
