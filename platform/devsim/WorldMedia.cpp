// The world's media: live streams on one sender thread per device (as a camera sends all its
// streams), playback and download, talk and upgrade each on a thread of its own so that a slow
// consumer holds up only itself.
#include "platform/devsim/WorldImpl.h"

#include <QFileInfo>

#include <cmath>
#include <thread>

namespace devsim::detail {

namespace {

// Passed to enter() by each media start as the longest wait for the device's answer; it equals the
// usual 5 s that answerAfter applies to a wait of 0.
constexpr int kStartWaitMs = 5000;
// A consumer that falls this far behind loses the backlog instead of getting a burst.
constexpr auto kMaxLag = std::chrono::seconds(1);

// At 25 fps this gives 40000 µs. An fps of 0 or below counts as 1, which avoids a division by zero
// and gives one frame a second.
std::chrono::microseconds frameInterval(int fps)
{
    return std::chrono::microseconds(1000000 / std::max(1, fps));
}

// The clip's frame at index, as a device sends it; time and sequence are the caller's.
Frame clipFrame(const Clip& clip, size_t index)
{
    // The bytes, size and key flag belong to the one frame, while codec, picture size and fps come
    // from the clip as a whole. Live streams and playback both build their frames here, so a new
    // field needs setting only once.
    Frame f;
    f.data = clip.frameData(index);
    f.size = clip.frames[index].size;
    f.key = clip.frames[index].key;
    f.codec = clip.info.codec;
    f.width = clip.info.width;
    f.height = clip.info.height;
    f.fps = clip.info.fps;
    return f;
}

// Moves next on by interval, dropping a backlog longer than kMaxLag; the current time.
Clock::time_point nextDue(Clock::time_point& next, std::chrono::microseconds interval)
{
    // The schedule moves from the previous due time, not from now, so small delays do not add up.
    // With a 40 ms interval, a sender 200 ms late sends at once until it has caught up; one 1.5 s
    // late has next set to now and goes on from there, without sending some 37 frames in a row.
    next += interval;
    const auto now = Clock::now();
    if (now - next > kMaxLag)
        next = now;
    return now;
}

// The key frame at or before index in a clip.
int64_t keyAtOrBefore(const std::vector<bool>& keys, int64_t frame)
{
    // The frame number counts through the whole playback, in which the clip repeats, so i % n
    // finds the frame in the clip. For a 50-frame clip with its only key frame at 0, frame 75 is
    // clip frame 25 and the search goes back to 50, which is clip frame 0. It stops at 0 in any
    // case, so the result is never negative for a frame of 0 or more.
    const int64_t n = int64_t(keys.size());
    int64_t i = frame;
    while (i > 0 && !keys[size_t(i % n)])
        --i;
    return i;
}

// The start of every media call: no id until there is one, then the usual entry with the start wait.
Outcome enterMedia(WorldState& world, int session, Op op, int* id, int* deviceId, std::string* user = nullptr)
{
    // Cleared before the entry, so a caller whose start fails is left with 0 and not with the id
    // of an earlier call.
    if (id)
        *id = 0;
    return world.enter(session, op, kStartWaitMs, deviceId, user);
}

// The steps of an upgrade for a device without a script of its own. Each holds a status, a total,
// an amount sent and the delay in milliseconds before it is reported. Status 2 means still running
// and 1 done; a total of -2 or -1 marks a phase whose third value is a percentage and not a byte
// count. At 50 ms a step, the 11 steps of a file upgrade take about 550 ms and the 14 of an online
// one about 700 ms.
std::vector<UpgradeStep> defaultUpgradeScript(int total, bool online)
{
    std::vector<UpgradeStep> steps;
    if (online)
        for (int p : {0, 50, 100})
            steps.push_back(UpgradeStep{2, -2, p, 50}); // fetching the firmware
    // Five steps from 0 to total: for 8388608 bytes the second one reports 2097152. The product is
    // taken in 64 bits because total * 4 no longer fits an int once total passes 536870911.
    for (int k = 0; k <= 4; ++k)
        steps.push_back(UpgradeStep{2, total, int(int64_t(total) * k / 4), 50}); // sending it
    for (int p : {25, 50, 75, 100})
        steps.push_back(UpgradeStep{2, -1, p, 50});    // the device writes it
    steps.push_back(UpgradeStep{2, total, -1, 50});    // transfer finished
    steps.push_back(UpgradeStep{1, total, total, 50}); // done
    return steps;
}

// Sends every live stream of one device from one thread, each frame when it is due.
class StreamSender : public std::enable_shared_from_this<StreamSender>
{
public:
    // One live stream as the sender's thread sees it. It shares the clip, the key frame flag and
    // the device's clock offset through pointers, so the thread can send without taking the
    // world's mutex.
    struct Stream
    {
        std::shared_ptr<const Clip> clip;
        std::shared_ptr<StreamControl> control;
        std::shared_ptr<std::atomic<int64_t>> clock;
        FrameSink sink;
        // The position in the clip, which wraps at its end, while sequence counts the frames sent
        // and keeps rising through wraps and key frame jumps.
        size_t index = 0;
        int64_t sequence = 0;
        Clock::time_point next;
        // Set by remove() when the stream's frame is out at that moment; loop() then erases the
        // entry after the sink returns.
        bool removed = false;
    };

    // The device's sender, made when its first stream starts.
    static std::shared_ptr<StreamSender> forDevice(int deviceId)
    {
        // The map holds weak pointers, so it does not keep a sender alive: the running thread and
        // the stop actions of the device's streams do. Once these are gone, lock() yields null and
        // the next stream gets a new sender.
        static std::mutex mutex;
        static std::map<int, std::weak_ptr<StreamSender>> senders;
        std::lock_guard<std::mutex> lock(mutex);
        std::shared_ptr<StreamSender> sender = senders[deviceId].lock();
        if (!sender) {
            sender = std::make_shared<StreamSender>();
            senders[deviceId] = sender;
        }
        return sender;
    }

    // The key must be one not in use, as an entry under the same key would be replaced; openStream
    // passes a fresh media id.
    void add(int key, Stream stream)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Due at once, so the first frame does not wait a frame interval.
        stream.next = Clock::now();
        m_streams[key] = std::move(stream);
        // The flag is read and changed under m_mutex, and loop() clears it under the same lock as
        // it finds no streams. A stream added around that moment is therefore either seen by the
        // old thread or starts a new one, and two threads never run for one sender.
        if (!m_running) {
            m_running = true;
            // The thread is detached, so it holds the sender through self until loop() returns.
            std::thread([self = shared_from_this()] { self->loop(); }).detach();
        }
        // Wakes a thread sleeping until another stream's later frame, so that it picks the new
        // stream first.
        m_cv.notify_all();
    }

    // Ends a stream; returns after its last frame went out (at once on the sender's own thread).
    void remove(int key)
    {
        // The world's mutex may be held while m_mutex is taken, as openStream does when it calls
        // add(). The sender's thread calls the sinks with m_mutex released, so a sink may come
        // back into the world without locking in the opposite order.
        std::unique_lock<std::mutex> lock(m_mutex);
        auto it = m_streams.find(key);
        if (it == m_streams.end())
            return;
        // The entry cannot be erased here, because loop() is using its sink without the lock. It
        // is only marked, and loop() erases it.
        if (m_sending == key) {
            it->second.removed = true;
            // A sink that closes its own stream runs on this thread; waiting for its own frame to
            // end would never finish.
            if (std::this_thread::get_id() == m_thread)
                return;
            m_cv.wait(lock, [&] { return m_sending != key; });
            return;
        }
        m_streams.erase(it);
        // Makes the thread choose again, or end if this was the last stream.
        m_cv.notify_all();
    }

private:
    // Runs with m_mutex held except while it waits or a sink is called. Each round takes the
    // stream that is due first, sends one frame of it and chooses again; it returns when no stream
    // is left.
    void loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_thread = std::this_thread::get_id();
        for (;;) {
            // The thread id is cleared with the flag: the system may give the same id to a later
            // thread, which remove() would then take for the sender's.
            if (m_streams.empty()) {
                m_running = false;
                m_thread = {};
                return;
            }
            auto due = m_streams.begin();
            // A plain search for the earliest due time; at equal times the stream with the lower
            // key goes first.
            for (auto it = m_streams.begin(); it != m_streams.end(); ++it)
                if (it->second.next < due->second.next)
                    due = it;
            // A copy: remove() may erase the entry while this thread waits on its time.
            const Clock::time_point next = due->second.next;
            if (next > Clock::now()) {
                // Ends on time or on a notification from add() or remove(). Either way the choice
                // starts over, since the streams may have changed and due may no longer be valid.
                m_cv.wait_until(lock, next);
                continue;
            }
            const int key = due->first;
            Stream& s = due->second;
            const size_t n = s.clip->frames.size();
            // The exchange takes the request, so several made before one frame count as one. If
            // the frame at index is a key frame already, it answers the request and nothing is
            // skipped.
            if (s.control->keyFrame.exchange(false) && !s.clip->frames[s.index].key) {
                // The next key frame of the clip, at once.
                size_t k = s.index;
                // The search wraps at the clip's end: with 50 frames, key frames at 0 and 25 and
                // index 30, it runs through 49 and stops at 0. It ends only at a key frame, so the
                // clip must have one.
                do
                    k = (k + 1) % n;
                while (!s.clip->frames[k].key);
                s.index = k;
            }
            Frame f = clipFrame(*s.clip, s.index);
            // The offset is read for each frame, so a change of the device's clock shows in
            // streams already running.
            f.time = nowUtc() + s.clock->load();
            f.sequence = s.sequence++;
            s.index = (s.index + 1) % n;
            nextDue(s.next, frameInterval(s.clip->info.fps));
            // Set before the lock is released, so that remove() sees the frame is out and waits. s
            // stays valid meanwhile, as adding to a map does not move its other entries.
            m_sending = key;
            lock.unlock();
            s.sink(f); // the stream stays while it is being sent: remove waits for it
            lock.lock();
            m_sending = kNone;
            // Looked up again because the sink may have had the stream removed; a marked entry
            // goes before the waiting remove() calls are notified.
            auto it = m_streams.find(key);
            if (it != m_streams.end() && it->second.removed)
                m_streams.erase(it);
            m_cv.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::map<int, Stream> m_streams;
    static constexpr int kNone = -1;
    int m_sending = kNone; // the stream whose frame is out now
    bool m_running = false;
    std::thread::id m_thread;
};

} // namespace

// Example: 8000 >> 3 is 1000, which lies in segment 5 (up to 0x3FF). The mantissa is (1000 >> 5) &
// 0x0F = 15, the value 0x5F, and with the mask 0xD5 the byte is 0x8A. Silence, sample 0, becomes
// 0xD5.
uint8_t linearToAlaw(int16_t sample)
{
    // G.711 A-law: sign, 3-bit segment, 4-bit mantissa, even bits inverted.
    int pcm = sample >> 3; // 13-bit magnitude range
    uint8_t mask;
    // The mask holds both the sign bit, set for positive samples, and the inversion of the even
    // bits.
    if (pcm >= 0) {
        mask = 0xD5;
    } else {
        mask = 0x55;
        // One's complement and not plain negation: -1 becomes 0 and -4096 becomes 4095, so the
        // lowest sample still fits the last segment.
        pcm = -pcm - 1;
    }
    static const int segmentEnd[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
    int segment = 0;
    while (segment < 8 && pcm > segmentEnd[segment])
        ++segment;
    if (segment >= 8)
        return uint8_t(0x7F ^ mask);
    uint8_t value = uint8_t(segment << 4);
    // Segments 0 and 1 have the same step size, so both shift by 1; from segment 2 on the step
    // doubles with each segment.
    value |= segment < 2 ? uint8_t((pcm >> 1) & 0x0F) : uint8_t((pcm >> segment) & 0x0F);
    return uint8_t(value ^ mask);
}

const std::vector<uint8_t>& toneBlock()
{
    // 40 ms of a 1 kHz tone at 8 kHz: a whole number of periods, so blocks join without a click.
    static const std::vector<uint8_t> block = [] {
        // 40 ms at 8000 samples a second is 320 bytes, one per sample. A period of the tone is 8
        // samples, so the block holds 40 periods.
        std::vector<uint8_t> b(320);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = linearToAlaw(int16_t(8000 * std::sin(2 * M_PI * 1000.0 * double(i) / 8000.0)));
        return b;
    }();
    // Built once, on first use, and then only read, so the talk threads of several sessions can
    // share the reference.
    return block;
}

} // namespace devsim::detail

namespace devsim {

using namespace detail;

Outcome World::openStream(int session, int channel, int stream, FrameSink sink, int* streamId)
{
    int deviceId = 0;
    Outcome o = enterMedia(*d, session, Op::Stream, streamId, &deviceId);
    if (!o.ok())
        return o;
    // enterMedia waited without the mutex, so the session may have been lost or the device gone
    // since; liveDeviceLocked checks both again under the lock.
    std::lock_guard<std::mutex> lock(d->mutex);
    DeviceState* s = d->liveDeviceLocked(session, deviceId);
    if (!s)
        return Outcome{Status::NotLoggedIn, 0};
    if (channel < 0 || size_t(channel) >= s->mainClips.size() || stream < 0 || stream > 1 || !sink)
        return Outcome{Status::InvalidArgument, 0};
    // Stream 0 is the main stream and 1 the sub stream.
    std::shared_ptr<const Clip> clip = (stream == 0 ? s->mainClips : s->subClips)[size_t(channel)];
    auto control = std::make_shared<StreamControl>();
    control->channel = channel;
    control->stream = stream;
    StreamSender::Stream sent;
    sent.clip = clip;
    sent.control = control;
    sent.clock = s->clockOffset;
    sent.sink = std::move(sink);
    auto job = std::make_shared<Job>();
    int key = 0;
    d->addMediaLocked(MediaState::Stream, session, deviceId, job, &key).stream = control;
    // Written before the stream is added, because the first frame can reach the sink before this
    // call returns.
    if (streamId)
        *streamId = key;
    std::shared_ptr<StreamSender> sender = StreamSender::forDevice(deviceId);
    // The stop action holds the sender as well, so the sender outlives its thread for as long as a
    // stream of it can still be closed.
    job->startShared([sender, key] { sender->remove(key); });
    sender->add(key, std::move(sent));
    return Outcome{};
}

bool World::closeStream(int streamId)
{
    // All media ids share one map, so the kind is passed along: the id of a playback or talk is
    // refused here.
    return d->closeMedia(streamId, MediaState::Stream);
}

Outcome World::requestKeyFrame(int session, int channel, int stream)
{
    return d->onDevice(session, Op::KeyFrame, 0, [&](DeviceState& s, const std::string&) {
        if (channel < 0 || channel >= s.dev.channelCount() || stream < 0 || stream > 1)
            return Outcome{Status::InvalidArgument, 0};
        // Counted even when no matching stream is open. The body runs under the world's mutex,
        // which also guards the walk over the media below; the flags it sets are atomic, as the
        // sender reads them without that mutex.
        ++s.stats.keyFrameRequests;
        // Every stream of that channel and kind on the device starts its next frame with a key frame.
        for (auto& [id, m] : d->media)
            if (m.kind == MediaState::Stream && m.deviceId == s.dev.id && m.stream &&
                m.stream->channel == channel && m.stream->stream == stream)
                m.stream->keyFrame = true;
        return Outcome{};
    });
}

Outcome World::openPlayback(int session, const PlaybackRequest& request, FrameSink frames,
                            PositionSink position, int* playbackId)
{
    int deviceId = 0;
    Outcome o =
        enterMedia(*d, session, request.download ? Op::Download : Op::Playback, playbackId, &deviceId);
    if (!o.ok())
        return o;
    std::lock_guard<std::mutex> lock(d->mutex);
    DeviceState* s = d->liveDeviceLocked(session, deviceId);
    if (!s)
        return Outcome{Status::NotLoggedIn, 0};
    const int channel = request.channel;
    if (channel < 0 || size_t(channel) >= s->mainClips.size() || !frames)
        return Outcome{Status::InvalidArgument, 0};
    int64_t begin = request.begin;
    int64_t end = request.end;
    int64_t sizeKb = 0;
    // A file name takes the whole recording and ignores the request's times. Otherwise the span is
    // played in full as long as one recording of the channel touches it, gaps included, since the
    // pictures come from the channel's clip.
    if (!request.fileName.empty()) {
        auto it = std::find_if(s->recordings.begin(), s->recordings.end(), [&](const Recording& r) {
            return r.channel == channel && r.fileName == request.fileName;
        });
        if (it == s->recordings.end())
            return Outcome{Status::NotFound, 0};
        begin = it->begin;
        end = it->end;
        sizeKb = it->sizeKb;
    } else {
        if (end <= begin)
            return Outcome{Status::InvalidArgument, 0};
        const bool any = std::any_of(s->recordings.begin(), s->recordings.end(), [&](const Recording& r) {
            return r.channel == channel && r.overlaps(begin, end);
        });
        if (!any)
            return Outcome{Status::NotFound, 0};
        Recording span;
        span.channel = channel;
        span.begin = begin;
        span.end = end;
        sizeKb = recordingSizeKb(*s, span);
    }
    std::shared_ptr<const Clip> clip = s->mainClips[size_t(channel)];
    auto control = std::make_shared<PlaybackControl>();
    // Times are in seconds: one minute at 25 fps is 1500 frames. The control is filled before the
    // thread starts, so no lock is needed here.
    control->totalFrames = (end - begin) * clip->info.fps;
    control->fps = clip->info.fps;
    control->clipFrames = int(clip->frames.size());
    for (const ClipFrame& f : clip->frames)
        control->clipKeys.push_back(f.key);
    const bool download = request.download;
    // Copied while the world's mutex is held, as the playback thread never takes it.
    const int downloadSpeed = d->settings.downloadSpeed;
    auto job = std::make_shared<Job>();
    job->start([clip, control, begin, sizeKb, download, downloadSpeed, frames = std::move(frames),
                position = std::move(position)](Job& self) {
        const auto base = frameInterval(clip->info.fps);
        const auto reportEvery = std::chrono::milliseconds(download ? 250 : 500);
        const int64_t total = control->totalFrames;
        const int64_t n = int64_t(clip->frames.size());
        int64_t frame = 0;
        auto next = Clock::now();
        // An hour back, so the first frame is followed by a report at once.
        auto lastReport = Clock::now() - std::chrono::hours(1);
        auto report = [&](bool finished) {
            // The position is the share of the size: 750 of 1500 frames of a 3000 KB recording
            // report 1500. A playback without frames reports the full size, which also avoids
            // dividing by zero.
            if (position)
                position(sizeKb, total > 0 ? sizeKb * std::min(frame, total) / total : sizeKb, finished);
            lastReport = Clock::now();
        };
        while (frame < total) {
            bool paused;
            int speed;
            {
                std::lock_guard<std::mutex> lock(self.mutex());
                // A seek is taken once and reset to -1. The schedule restarts at now, so the new
                // position is sent without delay.
                if (control->seekFrame >= 0) {
                    frame = control->seekFrame;
                    control->seekFrame = -1;
                    next = Clock::now();
                }
                paused = control->paused;
                speed = control->speed;
            }
            if (paused) {
                // A seek ends the wait too: the loop takes the new position and, still paused,
                // waits again without sending a frame. A false result means the job is stopping.
                if (!self.waitFor([&] { return !control->paused || control->seekFrame >= 0; }))
                    return;
                next = Clock::now();
                continue;
            }
            // The seek above may have moved frame to the end after the loop's own test; without
            // this check a frame past the end would go out.
            if (frame >= total)
                break;
            const size_t index = size_t(frame % n);
            Frame f = clipFrame(*clip, index);
            // Whole seconds: at 25 fps, frames 50 to 74 all carry begin + 2. The sequence is the
            // frame number, so it jumps with a seek, unlike that of a live stream.
            f.time = begin + frame / clip->info.fps;
            f.sequence = frame;
            frames(f);
            ++frame;
            std::chrono::microseconds interval = base;
            // A download ignores the playback speed. Otherwise each step doubles or halves the
            // pace: with a base of 40 ms, speed 2 gives 10 ms and speed -1 gives 80 ms.
            if (download)
                interval = base / downloadSpeed;
            else if (speed > 0)
                interval = base / (1 << std::min(speed, 3));
            else if (speed < 0)
                interval = base * (1 << std::min(-speed, 3));
            const auto now = nextDue(next, interval);
            if (now - lastReport >= reportEvery)
                report(false);
            if (next > now) {
                if (!self.sleepUntil(next))
                    return;
            } else if (self.stopping()) {
                return;
            }
        }
        report(true);
    });
    MediaState& m = d->addMediaLocked(MediaState::Playback, session, deviceId, job, playbackId);
    m.playback = control;
    m.download = download;
    return Outcome{};
}

bool World::closePlayback(int playbackId)
{
    return d->closeMedia(playbackId, MediaState::Playback);
}

Outcome World::controlPlayback(int playbackId, PlaybackAction action, int value)
{
    // What the control needs is copied out under the world's mutex, which is then released for the
    // wait. The shared pointers keep job and control valid if the playback is closed meanwhile.
    std::shared_ptr<Job> job;
    std::shared_ptr<PlaybackControl> control;
    int deviceId = 0;
    std::chrono::milliseconds delay{0};
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        const MediaState* m = d->mediaLocked(playbackId, MediaState::Playback);
        if (!m)
            return Outcome{Status::InvalidArgument, 0};
        if (!d->sessionLiveLocked(m->session))
            return Outcome{Status::NotLoggedIn, 0};
        deviceId = m->deviceId;
        if (auto code = d->takeFaultLocked(deviceId, Op::PlaybackControl))
            return Outcome{Status::Fault, *code};
        job = m->job;
        control = m->playback;
        if (const DeviceState* s = d->deviceLocked(deviceId))
            delay = s->delay;
    }
    // A slow device takes its time over a control too; the playback runs on meanwhile.
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    {
        std::lock_guard<std::mutex> lock(job->mutex());
        switch (action) {
        case PlaybackAction::Pause:
            control->paused = true;
            break;
        case PlaybackAction::Resume:
            control->paused = false;
            break;
        case PlaybackAction::Seek: {
            if (value < 0)
                return Outcome{Status::InvalidArgument, 0};
            // The value is in seconds from the playback's start, and one past the end is cut to
            // the last position: 100 s into a 60 s playback at 25 fps gives frame 1500, not 2500.
            const int64_t frame = std::min<int64_t>(int64_t(value) * control->fps, control->totalFrames);
            // Decoding can only start at a key frame.
            control->seekFrame = keyAtOrBefore(control->clipKeys, frame);
            break;
        }
        case PlaybackAction::Speed:
            if (value < -3 || value > 3)
                return Outcome{Status::InvalidArgument, 0};
            control->speed = value;
            break;
        }
    }
    // A paused thread sleeps on the job and would not notice a resume or seek without this.
    job->wake();
    return Outcome{};
}

Outcome World::startTalk(int session, AudioSink sink, int* talkId)
{
    int deviceId = 0;
    Outcome o = enterMedia(*d, session, Op::Talk, talkId, &deviceId);
    if (!o.ok())
        return o;
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->sessionLiveLocked(session))
        return Outcome{Status::NotLoggedIn, 0};
    if (!sink)
        return Outcome{Status::InvalidArgument, 0};
    auto job = std::make_shared<Job>();
    job->start([sink = std::move(sink)](Job& self) {
        const auto interval = std::chrono::milliseconds(40);
        auto next = Clock::now();
        // Sends a tone block every 40 ms, as long as each block lasts, whether or not the client
        // sends any audio itself.
        while (!self.stopping()) {
            const std::vector<uint8_t>& block = toneBlock();
            sink(block.data(), block.size());
            nextDue(next, interval);
            if (!self.sleepUntil(next))
                break;
        }
    });
    d->addMediaLocked(MediaState::Talk, session, deviceId, job, talkId);
    return Outcome{};
}

bool World::stopTalk(int talkId)
{
    return d->closeMedia(talkId, MediaState::Talk);
}

Outcome World::sendTalk(int talkId, const uint8_t* data, size_t size)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const MediaState* m = d->mediaLocked(talkId, MediaState::Talk);
    if (!m)
        return Outcome{Status::InvalidArgument, 0};
    if (!d->sessionLiveLocked(m->session))
        return Outcome{Status::NotLoggedIn, 0};
    // Null data is accepted with size 0: it counts as a block received and leaves the last block
    // empty.
    if (!data && size)
        return Outcome{Status::InvalidArgument, 0};
    if (DeviceState* s = d->deviceLocked(m->deviceId)) {
        s->stats.talkBytesReceived += int64_t(size);
        ++s->stats.talkBlocksReceived;
        s->stats.lastTalkBlock.assign(data, data + size);
    }
    return Outcome{};
}

Outcome World::startUpgrade(int session, const std::string& path, bool online, UpgradeSink sink,
                            int* upgradeId)
{
    int deviceId = 0;
    std::string user;
    Outcome o = enterMedia(*d, session, Op::Upgrade, upgradeId, &deviceId, &user);
    if (!o.ok())
        return o;
    // The size an online upgrade reports, as there is no file to measure.
    int total = 8 * 1024 * 1024;
    if (!online) {
        // An empty image is no firmware: the device turns it down at the start, as it does a
        // file that is not there, every time it is offered.
        const QFileInfo file(QString::fromStdString(path));
        if (path.empty() || !file.isFile() || file.size() == 0)
            return Outcome{Status::InvalidArgument, 0};
        // The steps carry their sizes as int, so a larger file is reported as INT32_MAX bytes.
        total = int(std::min<qint64>(file.size(), INT32_MAX));
    }
    std::lock_guard<std::mutex> lock(d->mutex);
    DeviceState* s = d->liveDeviceLocked(session, deviceId);
    if (!s)
        return Outcome{Status::NotLoggedIn, 0};
    // A script of the device's own replaces the default in full, so its steps bring their own
    // totals and the file's size is not used.
    std::vector<UpgradeStep> steps =
        s->upgradeScript.empty() ? defaultUpgradeScript(total, online) : s->upgradeScript;
    ++s->stats.upgrades;
    auto status = std::make_shared<std::atomic<int>>(2);
    auto job = std::make_shared<Job>();
    WorldImpl* impl = d.get();
    // The thread keeps a plain pointer to the world, so the job must have ended before the world
    // is destroyed.
    job->start([steps, status, sink = std::move(sink), impl, deviceId, user](Job& self) {
        for (const UpgradeStep& step : steps) {
            if (!self.sleepUntil(Clock::now() + std::chrono::milliseconds(std::max(0, step.delayMs))))
                return;
            // The device logs how its upgrade ended before it says so: whoever hears the last
            // step finds the entry in the log.
            if (step.status == 1 || step.status == 3) {
                // The upgrade thread needs the world's mutex here, so whoever stops and joins this
                // job must not hold it, or both would wait forever.
                std::lock_guard<std::mutex> lock(impl->mutex);
                if (DeviceState* dev = impl->deviceLocked(deviceId))
                    impl->addLogLocked(*dev, step.status == 1 ? "Upgrade" : "Update", user,
                                       step.status == 1 ? "Upgrade,Success" : "Upgrade,Failed");
            }
            // Stored before the sink is called, so a sink that asks for upgradeStatus gets the
            // step it is being told about.
            status->store(step.status);
            if (sink)
                sink(step.status, step.total, step.sent);
        }
    });
    // The thread does not remove this entry when its steps are done, so the final status can still
    // be read afterwards.
    d->addMediaLocked(MediaState::Upgrade, session, deviceId, job, upgradeId).upgradeStatus = status;
    return Outcome{};
}

int World::upgradeStatus(int upgradeId) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const MediaState* m = d->mediaLocked(upgradeId, MediaState::Upgrade);
    // 0 stands for an id that is no upgrade; a started one reads 2 until a step changes it.
    return m ? m->upgradeStatus->load() : 0;
}

bool World::closeUpgrade(int upgradeId)
{
    return d->closeMedia(upgradeId, MediaState::Upgrade);
}

} // namespace devsim
