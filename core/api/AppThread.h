#pragma once
// The event pump: the one library thread that hands module answers to the request handle that
// asked and turns notifications into calls of the application's event callback. It is also the
// door the other way: every request handle posts its messages through post().
#include "core/base/ModuleMessage.h"
#include "platform/threadend/QThreadEnd.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

struct BusMessage;

// One entry of the sink table. Handles are made and ended on any thread while the pump runs, so an
// entry is read and written under a lock of its own; the pump calls a copy, outside that lock.
template <typename Signature> class PumpSink
{
public:
    using Function = std::function<Signature>;

    PumpSink() = default;
    PumpSink(const PumpSink& other) : m_function(other.get()) {}
    PumpSink& operator=(const PumpSink& other)
    {
        if (this != &other)
            set(other.get());
        return *this;
    }
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, PumpSink>>>
    PumpSink& operator=(F&& function)
    {
        set(Function(std::forward<F>(function)));
        return *this;
    }

    explicit operator bool() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return bool(m_function);
    }
    Function get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_function;
    }
    // Fills an empty entry; a stand-in already there stays.
    template <typename Fn> void take(Fn function)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_function)
            m_function = function;
    }
    // Empties the entry when it still holds this function; a stand-in put there since stays.
    template <typename Fn> void release(Fn function)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (const Fn* held = m_function.template target<Fn>(); held && *held == function)
            m_function = nullptr;
    }
    // Calls the entry; an empty one drops the call.
    template <typename... Args> void operator()(Args&&... args) const
    {
        if (const Function function = get())
            function(std::forward<Args>(args)...);
    }

private:
    void set(Function function)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_function.swap(function);
    }

    mutable std::mutex m_mutex;
    Function m_function;
};

// Where the pump hands what belongs to a request handle. Each handle fills its own entries when it
// is created; an entry left empty drops what would have gone there, as for a type without a case.
struct PumpSinks
{
    using ResponseSink = PumpSink<void(const ModuleMessage& request, const ModuleMessage& response)>;
    using NotifySink = PumpSink<void(const ModuleMessage& notification)>;
    using ReleaseSink = PumpSink<void()>;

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
    ReleaseSink releasePreviewHandle;
    ReleaseSink releasePlaybackHandle;
    ReleaseSink releaseClientContext;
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
    pelko::QThreadEnd m_threadEnd;
};
