#pragma once
// The end of a recording file whose stop has been asked: its last writes (a raw file's last
// packet, an AVI file's index and header, their pushes to the disk, the close) run on a thread of
// their own, so that a disk slow to take them holds up neither the stop's locks (the channel's
// recording lock, which its data thread needs for every packet; the live-view module's session
// lock) nor the data thread itself. What comes after the close (telling how it went, entering the
// file in the recorded-files index) is given to then() and runs once the file is closed.
//
// A close whose thread cannot be started runs where it was asked, as before: slower, never lost.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pelko::media {

class RecordingClose
{
public:
    // The close: the system's error (errno) of its last write that failed, 0 when all went.
    using Work = std::function<int()>;
    using Done = std::function<void(int error)>;

    // Starts work on a thread of its own.
    static std::shared_ptr<RecordingClose> start(Work work);
    // A close that is done already, with error.
    static std::shared_ptr<RecordingClose> done(int error);
    // Waits for every close started so far (the library's end, a test).
    static void waitForAll();

    // Calls done with the close's error once it ran: on the close's thread, or here at once when
    // it has run already. Calls given earlier run first.
    void then(Done done);
    bool finished() const;
    // Waits until the close and the calls given to then() so far have run; its error.
    int wait();

    RecordingClose() = default;
    RecordingClose(const RecordingClose&) = delete;
    RecordingClose& operator=(const RecordingClose&) = delete;

private:
    void run(const Work& work);

    mutable std::mutex m_mutex;
    std::condition_variable m_finished;
    std::vector<Done> m_then;
    bool m_closed = false; // the work ran
    bool m_done = false;   // and every call given to then() before
    int m_error = 0;
};

} // namespace pelko::media
