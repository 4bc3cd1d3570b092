#pragma once
// The one record that travels inside the library between the exports, the module threads and the
// event pump. Always copied whole by value: queues and tables hold copies, never the poster's record.
#include <cstddef>
#include <cstdint>
#include <cstring>

enum ModuleMessageKind : int32_t
{
    kMessageRequest = 0,
    kMessageResponse = 1,
    kMessageNotify = 2,
};

// The parameters are pointer-sized so that any of them can carry an address (the caller's
// configuration buffer, a display-region data pointer, a user value); on a 32-bit build the record
// keeps its historical 572 bytes. Integer parameters are read back with a plain int conversion.
struct ModuleMessage
{
    int32_t type = 0;      // message type; ranges decide the module (see CLogicMdl::routeFor)
    int32_t kind = 0;      // ModuleMessageKind
    uint32_t sequence = 0; // given to a request when posted, copied into its response
    int32_t result = 0;    // a response's outcome
    intptr_t param1 = 0;
    intptr_t param2 = 0;
    intptr_t param3 = 0;
    intptr_t param4 = 0;
    intptr_t param5 = 0;
    intptr_t param6 = 0;
    intptr_t lDeviceID = 0; // -1 where a type concerns no device
    intptr_t param8 = 0;
    intptr_t param9 = 0;
    intptr_t param10 = 0;
    char text[256] = {}; // text2 follows directly: a record of up to 512 bytes may span both
    char text2[256] = {};
    int32_t context = 0; // window index of record requests, or the id of a held message

    // The 512-byte area made of text and text2, for records longer than one text.
    char* area() { return text; }
    const char* area() const { return text; }
    static constexpr size_t kAreaSize = sizeof(text) + sizeof(text2);

    // Copies a text into `text` (or `text2`), cut at the field size and always terminated.
    static void setText(char (&field)[256], const char* value)
    {
        if (!value) {
            field[0] = '\0';
            return;
        }
        std::strncpy(field, value, sizeof(field) - 1);
        field[sizeof(field) - 1] = '\0';
    }
};

static_assert(offsetof(ModuleMessage, text2) == offsetof(ModuleMessage, text) + 256,
              "text and text2 form one 512-byte area");
static_assert(sizeof(void*) != 4 || sizeof(ModuleMessage) == 572, "32-bit layout is 572 bytes");

// Inside the module bus a message carries where its answer goes and which module handles it.
enum Route : int32_t
{
    kRouteRouter = 0,
    kRouteMonitor = 1,
    kRouteDevControl = 2,
    kRoutePlayback = 3,
    kRouteConfigure = 4,
    kRouteNone = 5,
    kRouteApp = 6,
    kRouteLogin = 7,
};

struct BusMessage
{
    ModuleMessage msg;
    int32_t replyRoute = 0;
    int32_t route = 0;
};
