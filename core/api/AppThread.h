#pragma once
// The event pump: the one library thread that hands module answers to the request handle that
// asked and turns notifications into calls of the application's event callback. It is also the
// door the other way: every request handle posts its messages through post().
#include "core/base/ModuleMessage.h"

#include <QThread>
#include <atomic>
#include <functional>

struct BusMessage;

// Where the pump hands what belongs to a request handle. Each handle fills its own entries when it
// is created; an entry left empty drops what would have gone there, as for a type without a case.
struct PumpSinks
{
    using ResponseSink = std::function<void(const ModuleMessage& request, const ModuleMessage& response)>;
    using NotifySink = std::function<void(const ModuleMessage& notification)>;

    ResponseSink previewResponse;       // 152-154, 157, 158, 164, 168, 202, 281, 352, 353
    ResponseSink configureResponse;     // 274-280
    ResponseSink playbackResponse;      // 402-404, 406, 407, 415
    NotifySink previewNotify;           // 1, 3, 4, 6, 10, 11, 12
    NotifySink playbackNotify;          // 7
    NotifySink clientContextNotify;     // 8: a device's record was saved after its login
    NotifySink configureNotify;         // 16-21
    NotifySink devControlNotify;        // 22-24
    NotifySink configureDeviceLoggedIn; // 30
    NotifySink upgradeBatchStep;        // 28 with param1 2 and param3 0 or 1: next device of a batch

    // Released by the pump's destructor, in this order, around the registry and client context.
    std::function<void()> releasePreviewHandle;
    std::function<void()> releasePlaybackHandle;
    std::function<void()> releaseClientContext;
};

// The process-wide sink table.
PumpSinks& pumpSinks();

class CAppThread : public QThread
{
public:
    // The parts that live from the library's start to its end, made by the constructor before the
    // module bus starts: the own-protocol connector, the sized decode-channel pool and the preview
    // handle (so the first lost device is already answered).
    static void startLibraryParts();
    // Releases the connectors of vendors 0 and 5, last of all at the end of the pump.
    static void releaseConnectors();

    static constexpr int kInheritPriority = 7;

    CAppThread();
    ~CAppThread() override;

    // Remembers a request (writing its sequence into the caller's record) and routes it. Any thread.
    static int post(ModuleMessage* message);
    // Sets the stop flag, wakes the loop and waits for it to end, without limit.
    void stop();

    // Handles one message as the loop does; exposed for tests that drive the pump by hand.
    static int dispatch(const ModuleMessage& message);

protected:
    void run() override;

private:
    static int onModuleMessage(const BusMessage& message, void* user);

    std::atomic<bool> m_stop{false};
};
