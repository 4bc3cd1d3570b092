#pragma once
// Where the lower layers of the library hand what must reach the application: an event for its
// callback, or a module message for the event pump's queue. Both go to the sink of the library's
// runtime, which core/api puts in place when the session registry is made; until then, and once
// the runtime ends, both calls drop what they are given and answer 0.
#include "core/base/MessageCodes.h"
#include "core/base/ModuleMessage.h"

namespace pelko {

class IEventSink
{
public:
    virtual ~IEventSink() = default;
    // Calls the application's event callback on the calling thread; 0 when none is registered.
    virtual int notify(int kind, int code, int deviceId, int nParam1, int nParam2, void* pData1, void* pData2,
                       int nParam3) = 0;
    // Queues a module message for the event pump.
    virtual int queueEvent(const ModuleMessage& message) = 0;
};

// Installs the runtime's sink in the library's parts (made on first use); null removes it from
// parts that exist. The sink must live as long as the parts.
void setEventSink(IEventSink* sink);

int raiseEvent(int kind, int code, int deviceId, int nParam1, int nParam2, void* pData1 = nullptr,
               void* pData2 = nullptr, int nParam3 = 0);
inline int raiseEvent(EventCode event, int deviceId, int nParam1, int nParam2, void* pData1 = nullptr,
                      void* pData2 = nullptr, int nParam3 = 0)
{
    return raiseEvent(event.kind, event.code, deviceId, nParam1, nParam2, pData1, pData2, nParam3);
}
int queueEvent(const ModuleMessage& message);

// The module bus's door for the layers below it (a connector whose SDK reports on its own
// threads): the event pump puts its post function in the parts while the library runs. Without
// one, postToBus drops the message and answers 0.
using BusPoster = int (*)(ModuleMessage* message);
void setBusPoster(BusPoster poster);
int postToBus(ModuleMessage* message);

} // namespace pelko
