// Brenix media handles: real-time streams, playback and download, talk and upgrade. Each handle's
// callbacks run on the world's thread of that handle (but for the frames a live stream sent before
// its data callback was set, which reach it from Brenix_SetRealDataCallback); stopping a handle
// waits for that thread.
#include "platform/brenix/BrenixInternal.h"

#include <QDir>
#include <QString>

#include <cstring>

using namespace brenix;

// Playback and Download share a branch because both are opened through world().openPlayback; a new
// kind needs its own branch here. The last callback may still need the delivery's mutex, so a
// caller must not hold that mutex while it waits here.
void brenix::endInWorld(int32_t handle, MediaKind kind)
{
    switch (kind) {
    case MediaKind::Stream:
        world().closeStream(handle);
        break;
    case MediaKind::Playback:
    case MediaKind::Download:
        world().closePlayback(handle);
        break;
    case MediaKind::Talk:
        world().stopTalk(handle);
        break;
    case MediaKind::Upgrade:
        world().closeUpgrade(handle);
        break;
    }
}

namespace {

// Opens a handle in the world through open(&id) with the delivery held, so that nothing reaches the
// callbacks before the handle is known; a handle opened is kept as a media handle of that kind.
template <typename Open>
int32_t openMedia(int32_t loginHandle, MediaKind kind, const std::shared_ptr<Delivery>& d, Open open)
{
    // Set before open() shares the delivery with the world and not changed afterwards, which is
    // why the upgrade callback can read it without the lock.
    d->login = loginHandle;
    // A callback arriving during open() blocks on this mutex until the handle is stored and
    // registered. The mutex is not recursive, so open() must not run a callback on the calling
    // thread itself.
    std::unique_lock<std::mutex> hold(d->mutex);
    int id = 0;
    const devsim::Outcome o = open(&id);
    // On failure nothing is registered, and a download's file is closed here so that the caller
    // can remove it. The 0 returned means "no handle" to the callers, which test for it.
    if (!o.ok()) {
        d->closeFile();
        return fail(codeOf(o), 0);
    }
    d->handle = id;
    {
        // The library's mutex is taken inside the delivery's mutex. Code that needs both must keep
        // this order, or two threads could wait for each other; Brenix_SetRealDataCallback drops
        // the library's lock before it touches the delivery.
        Sdk& sdk = Sdk::instance();
        std::lock_guard<std::mutex> lock(sdk.mutex);
        sdk.media[id] = Media{kind, loginHandle, d};
    }
    return succeed(id);
}

// A callback of a delivery with its user value and the handle, read under the delivery's lock.
template <typename Callback> struct Target
{
    Callback callback;
    void* user;
    int32_t handle;
};

// The member pointers let one function serve the position, talk and upgrade callbacks. The lock
// lasts only for the copy, so the user's code later runs without it; the callback may be null,
// which the caller must test.
template <typename Callback>
Target<Callback> targetOf(Delivery& d, Callback Delivery::*callback, void* Delivery::*user)
{
    std::lock_guard<std::mutex> lock(d.mutex);
    return Target<Callback>{d.*callback, d.*user, d.handle};
}

// Frames kept for a data callback still to come: those from the last key frame on.
constexpr size_t kMaxHeldFrames = 50;
// 4 << 20 is 4,194,304 bytes; the private headers count towards it, since held frames are stored
// with them.
constexpr size_t kMaxHeldBytes = size_t(4) << 20;

// One frame behind its private header, to the data callback and, for a download, to its file.
void deliverFrame(Delivery& d, const devsim::Frame& frame)
{
    // Taken before the delivery's mutex, as in Brenix_SetRealDataCallback, and kept through the
    // callback. A new callback therefore gets its held frames before this thread can hand it a
    // later one.
    std::lock_guard<std::mutex> sending(d.sending);
    BrenixDataCallback callback;
    void* user;
    int32_t handle;
    std::FILE* file;
    bool hold;
    {
        // Everything is copied in one locked step, so callback, user value and hold flag belong
        // together even if another thread is changing the callback.
        std::lock_guard<std::mutex> lock(d.mutex);
        callback = d.data;
        user = d.dataUser;
        handle = d.handle;
        file = d.file;
        hold = d.holdUntilData;
    }
    if (!hold && !d.held.empty()) {
        // The stream's callback was cleared before it was ever set: nothing waits for these.
        d.held.clear();
        d.heldBytes = 0;
    }
    // A download whose file has failed also leaves here: it has no data callback and its file
    // pointer is null, so its remaining frames cost nothing.
    if (!callback && !file && !hold)
        return;
    // Room is made for the longer header, then only the part used is counted. A 1000-byte frame
    // with an 8-byte header gets a 1016-byte buffer, but its length is 1008; buffer.size() would
    // add 8 stray bytes.
    d.buffer.resize(16 + frame.size);
    const size_t header = writeFrameHeader(d.buffer.data(), frame);
    std::memcpy(d.buffer.data() + header, frame.data, frame.size);
    const size_t length = header + frame.size;
    if (hold && !callback) {
        // A key frame can be decoded without the frames before it, so it replaces all that was
        // held.
        if (frame.key) {
            d.held.clear();
            d.heldBytes = 0;
        }
        // With nothing held, a frame that is not a key frame is dropped, since a decoder could not
        // start from it.
        if (!d.held.empty() || frame.key) {
            d.held.emplace_back(d.buffer.begin(), d.buffer.begin() + std::ptrdiff_t(length));
            d.heldBytes += length;
            // The oldest frames go first: a 51st frame pushes out the first. A single frame above
            // the byte limit empties the list; heldBytes is then 0, so the loop ends before
            // front() could meet an empty list.
            while (d.held.size() > kMaxHeldFrames || d.heldBytes > kMaxHeldBytes) {
                d.heldBytes -= d.held.front().size();
                d.held.erase(d.held.begin());
            }
        }
        return;
    }
    if (file) {
        // A write that fails (the disk is full) ends the download: nothing more is written, and
        // the next position report tells so.
        std::lock_guard<std::mutex> lock(d.mutex);
        // d.file is tested again because the copy above was read under an earlier lock and the
        // file may have been closed since. With an element size of 1, fwrite returns bytes, so a
        // partial write counts as a failure too.
        if (d.file && std::fwrite(d.buffer.data(), 1, length, d.file) != length) {
            // Must come before closeFile(), which resets errno; the cause of the failed write
            // would be lost. If closing fails as well, failFile() keeps the first error.
            d.failFile();
            d.closeFile();
        }
    }
    if (callback)
        callback(handle, BRENIX_DATA_MEDIA, d.buffer.data(), int32_t(length), user);
}

// Turns the world's progress into the position callback's values: the amount done while running,
// -1 at a good end, or a failure code once if the file could not be written.
void deliverPosition(Delivery& d, int64_t totalKb, int64_t doneKb, bool finished)
{
    // The callback takes 32-bit values, so larger amounts stay at 2,147,483,647 KB instead of
    // wrapping to a negative number that could be read as an end or an error.
    int32_t current = int32_t(std::min<int64_t>(doneKb, INT32_MAX));
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        // The file is whole before anyone hears that the download ended.
        if (finished)
            d.closeFile();
        if (d.failReported)
            return;
        // Tested before `finished`, because closing the file just above can itself fail when
        // buffered data does not fit on the disk. That end is then reported as a failure and not
        // as -1.
        if (d.fileFailed) {
            // Once, and nothing after it: the download has ended without its file.
            d.failReported = true;
            current = d.failedPosition();
        } else if (finished) {
            current = -1;
        }
    }
    // The block above has released the mutex by now; targetOf locks it again and would deadlock
    // inside that block.
    const auto to = targetOf(d, &Delivery::position, &Delivery::positionUser);
    if (to.callback)
        to.callback(to.handle, int32_t(std::min<int64_t>(totalKb, INT32_MAX)), current, to.user);
}

int32_t openPlayback(int32_t loginHandle, const devsim::PlaybackRequest& request, std::shared_ptr<Delivery> d,
                     MediaKind kind)
{
    // Both lambdas hold the delivery by shared pointer, so it lives as long as the world keeps
    // either of them, even after the handle has left the media map.
    return openMedia(loginHandle, kind, d, [&](int* id) {
        return world().openPlayback(
            loginHandle, request, [d](const devsim::Frame& f) { deliverFrame(*d, f); },
            [d](int64_t total, int64_t done, bool finished) { deliverPosition(*d, total, done, finished); },
            id);
    });
}

std::string fileNameOf(const BrenixFileRecord* file)
{
    return readText(file->fileName, sizeof file->fileName);
}

// Forgets a media handle of that kind, ends it in the world and closes a download's file.
int32_t closeMedia(int32_t handle, MediaKind kind)
{
    // Taking the handle out of the map first means that of two threads stopping it, one gets the
    // delivery and the other gets the invalid handle error.
    auto d = Sdk::instance().takeMedia(handle, kind);
    if (!d)
        return fail(BRENIX_ERR_INVALID_HANDLE, 0);
    // Called without the delivery's mutex, which the last callback may need to finish. Once it
    // returns no frame can be written any more, so the file can be closed.
    endInWorld(handle, kind);
    std::lock_guard<std::mutex> lock(d->mutex);
    d->closeFile();
    return succeed(1);
}

std::string twoDigits(int v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", v % 100);
    return text;
}

// Each field is cut to its width by the remainder, so odd input cannot overrun the 24 bytes; even
// with a minus sign on all six fields the text needs 20 characters and its terminator.
std::string compactTime(const int32_t f[6])
{
    char text[24];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", f[0] % 10000, f[1] % 100, f[2] % 100,
                  f[3] % 100, f[4] % 100, f[5] % 100);
    return text;
}

} // namespace

// ---- Real-time streams ----

BRENIX_API int32_t Brenix_StartRealPlay(int32_t loginHandle, const BrenixStreamRequest* request)
{
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    if (!request)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    auto d = std::make_shared<Delivery>();
    // Set before the stream opens, since the first frames may arrive before the caller has a
    // handle to set a callback on.
    d->holdUntilData = true;
    return openMedia(loginHandle, MediaKind::Stream, d, [&](int* id) {
        return world().openStream(
            loginHandle, request->channel, request->stream,
            [d](const devsim::Frame& f) { deliverFrame(*d, f); }, id);
    });
}

BRENIX_API int32_t Brenix_StopRealPlay(int32_t streamHandle, int32_t reserved)
{
    (void)reserved;
    return closeMedia(streamHandle, MediaKind::Stream);
}

BRENIX_API int32_t Brenix_SetRealDataCallback(int32_t streamHandle, BrenixDataCallback callback, void* user)
{
    std::shared_ptr<Delivery> d;
    {
        Sdk& sdk = Sdk::instance();
        // Held just for the lookup. The shared pointer keeps the delivery alive afterwards, and
        // the library is not locked while the held frames go through the user's callback.
        std::lock_guard<std::mutex> lock(sdk.mutex);
        auto it = sdk.media.find(streamHandle);
        if (it == sdk.media.end() || it->second.kind != MediaKind::Stream)
            return fail(BRENIX_ERR_INVALID_HANDLE, 0);
        d = it->second.delivery;
    }
    // The frames kept until now go first, before any the world sends meanwhile. Clearing the
    // callback does not wait for one in flight (the stop does).
    std::unique_lock<std::mutex> sending(d->sending, std::defer_lock);
    // A data callback already runs with `sending` held, so it may clear itself from inside, but
    // must not set a new callback there: the mutex would be locked twice by one thread.
    if (callback)
        sending.lock();
    std::vector<std::vector<uint8_t>> held;
    int32_t handle;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->data = callback;
        d->dataUser = user;
        // Holding ends for good with the first call, even one with a null callback; after a later
        // clearing, frames are dropped and not kept.
        d->holdUntilData = false;
        // With a null callback `sending` is not held, so the held frames may not be touched here;
        // the next deliverFrame discards them.
        if (callback) {
            held.swap(d->held);
            d->heldBytes = 0;
        }
        handle = d->handle;
    }
    // Runs with `sending` still held but the delivery's mutex free, so new frames wait their turn
    // while the callback can still clear itself.
    if (callback)
        for (std::vector<uint8_t>& frame : held)
            callback(handle, BRENIX_DATA_MEDIA, frame.data(), int32_t(frame.size()), user);
    return succeed(1);
}

BRENIX_API int32_t Brenix_MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t stream)
{
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    const devsim::Outcome o = world().requestKeyFrame(loginHandle, channel, stream);
    return o.ok() ? succeed(1) : fail(codeOf(o), 0);
}

// ---- Playback and download ----

BRENIX_API int32_t Brenix_PlayBackByFile(int32_t loginHandle, const BrenixFileRecord* file,
                                         BrenixPositionCallback position, BrenixDataCallback data, void* user)
{
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    if (!file)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    devsim::PlaybackRequest request;
    request.channel = file->channel;
    request.fileName = fileNameOf(file);
    auto d = std::make_shared<Delivery>();
    d->data = data;
    d->dataUser = user;
    d->position = position;
    d->positionUser = user;
    return openPlayback(loginHandle, request, d, MediaKind::Playback);
}

BRENIX_API int32_t Brenix_PlayBackByTime(int32_t loginHandle, const BrenixTimeCondition* condition,
                                         BrenixDataCallback data, void* dataUser,
                                         BrenixPositionCallback position, void* positionUser)
{
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    if (!condition)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    devsim::PlaybackRequest request;
    request.channel = condition->channel;
    request.begin = fromLocalFields(condition->begin);
    request.end = fromLocalFields(condition->end);
    auto d = std::make_shared<Delivery>();
    d->data = data;
    d->dataUser = dataUser;
    d->position = position;
    d->positionUser = positionUser;
    return openPlayback(loginHandle, request, d, MediaKind::Playback);
}

BRENIX_API int32_t Brenix_StopPlayBack(int32_t playbackHandle)
{
    return closeMedia(playbackHandle, MediaKind::Playback);
}

BRENIX_API int32_t Brenix_PlayBackControl(int32_t playbackHandle, int32_t action, int32_t value)
{
    MediaKind kind;
    {
        Sdk& sdk = Sdk::instance();
        std::lock_guard<std::mutex> lock(sdk.mutex);
        auto it = sdk.media.find(playbackHandle);
        if (it == sdk.media.end() ||
            (it->second.kind != MediaKind::Playback && it->second.kind != MediaKind::Download))
            return fail(BRENIX_ERR_INVALID_HANDLE, 0);
        // The kind is copied because the lock ends here; the world call below runs without it and
        // reports its own failure if the handle has ended meanwhile.
        kind = it->second.kind;
    }
    devsim::PlaybackAction a;
    int v = 0;
    switch (action) {
    case BRENIX_PLAY_PAUSE:
        a = devsim::PlaybackAction::Pause;
        break;
    case BRENIX_PLAY_RESUME:
        a = devsim::PlaybackAction::Resume;
        break;
    case BRENIX_PLAY_SEEK:
        a = devsim::PlaybackAction::Seek;
        v = value;
        break;
    case BRENIX_PLAY_FAST:
    case BRENIX_PLAY_SLOW:
        // Downloads can be paused, resumed and sought, but not change speed. Fast and slow share
        // one signed scale: fast 2 passes 2, slow 2 passes -2, and 0 is the same for both.
        if (value < 0 || value > 3 || kind == MediaKind::Download)
            return fail(BRENIX_ERR_INVALID_PARAM, 0);
        a = devsim::PlaybackAction::Speed;
        v = action == BRENIX_PLAY_FAST ? value : -value;
        break;
    default:
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    }
    const devsim::Outcome o = world().controlPlayback(playbackHandle, a, v);
    return o.ok() ? succeed(1) : fail(codeOf(o), 0);
}

BRENIX_API int32_t Brenix_DownloadByFile(int32_t loginHandle, const BrenixFileRecord* file, const char* path,
                                         BrenixPositionCallback position, void* user, int32_t reserved)
{
    (void)reserved;
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    if (!file || !path || !*path)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    auto d = std::make_shared<Delivery>();
    d->position = position;
    d->positionUser = user;
    // Opened before the world starts sending, so that the first frame finds its file. An existing
    // file at this path is emptied at this point.
    d->file = std::fopen(path, "wb");
    if (!d->file)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    devsim::PlaybackRequest request;
    request.channel = file->channel;
    request.fileName = fileNameOf(file);
    request.download = true;
    const int32_t handle = openPlayback(loginHandle, request, d, MediaKind::Download);
    // openMedia has already closed the file, so it can be deleted; the error code it set stays as
    // the thread's last error.
    if (!handle)
        std::remove(path);
    return handle;
}

BRENIX_API int32_t Brenix_DownloadByTime(int32_t loginHandle, BrenixTimeCondition* condition,
                                         const char* directory, int32_t reserved1,
                                         BrenixPositionCallback position, void* user, int32_t reserved2)
{
    (void)reserved1;
    (void)reserved2;
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    if (!condition || !directory || !*directory)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    const int deviceId = world().sessionDevice(loginHandle);
    // The clip's codec decides the file's extension. A channel without a clip is refused here,
    // before any file is created.
    const auto clip = world().channelClip(deviceId, condition->channel, 0);
    if (!clip)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    // "ch01_20240102030405_20240102033000.h264": fits the condition's 40-byte name field.
    const std::string name = "ch" + twoDigits(condition->channel + 1) + "_" + compactTime(condition->begin) +
                             "_" + compactTime(condition->end) +
                             (clip->codec == devsim::Codec::H265 ? ".h265" : ".h264");
    const std::string path =
        QDir(QString::fromUtf8(directory)).filePath(QString::fromStdString(name)).toStdString();
    auto d = std::make_shared<Delivery>();
    d->position = position;
    d->positionUser = user;
    d->file = std::fopen(path.c_str(), "wb");
    if (!d->file)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    // The caller learns the chosen name through its own condition. The name has 39 characters,
    // which with the terminator fill the 40 bytes; the field is zeroed again if the download does
    // not open.
    copyText(condition->fileName, sizeof condition->fileName, name);
    devsim::PlaybackRequest request;
    request.channel = condition->channel;
    request.begin = fromLocalFields(condition->begin);
    request.end = fromLocalFields(condition->end);
    request.download = true;
    const int32_t handle = openPlayback(loginHandle, request, d, MediaKind::Download);
    if (!handle) {
        std::remove(path.c_str());
        std::memset(condition->fileName, 0, sizeof condition->fileName);
    }
    return handle;
}

BRENIX_API int32_t Brenix_StopDownload(int32_t downloadHandle)
{
    return closeMedia(downloadHandle, MediaKind::Download);
}

// ---- Talk ----

BRENIX_API int32_t Brenix_StartTalk(int32_t loginHandle, BrenixTalkCallback callback, void* user)
{
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    auto d = std::make_shared<Delivery>();
    d->talk = callback;
    d->talkUser = user;
    return openMedia(loginHandle, MediaKind::Talk, d, [&](int* id) {
        return world().startTalk(
            loginHandle,
            [d](const uint8_t* alaw, size_t size) {
                const auto to = targetOf(*d, &Delivery::talk, &Delivery::talkUser);
                if (!to.callback)
                    return;
                // The buffer is used without the lock because only the talk's delivering thread
                // touches it. It is reused for the next block, so its contents change after the
                // callback returns.
                d->buffer.resize(8 + size);
                writeAudioHeader(d->buffer.data(), size);
                std::memcpy(d->buffer.data() + 8, alaw, size);
                to.callback(to.handle, reinterpret_cast<char*>(d->buffer.data()), int32_t(d->buffer.size()),
                            BRENIX_DATA_MEDIA, to.user);
            },
            id);
    });
}

BRENIX_API int32_t Brenix_SendTalkData(int32_t talkHandle, const char* data, int32_t length)
{
    // The sign is checked before the cast to size_t, where a negative length would become a huge
    // one.
    if (!data || length <= 0)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    const devsim::Outcome o =
        world().sendTalk(talkHandle, reinterpret_cast<const uint8_t*>(data), size_t(length));
    // Data and length were checked above, so an invalid argument reported by the world is passed
    // on as a bad talk handle.
    return o.ok()
               ? succeed(1)
               : fail(o.status == devsim::Status::InvalidArgument ? BRENIX_ERR_INVALID_HANDLE : codeOf(o), 0);
}

BRENIX_API int32_t Brenix_StopTalk(int32_t talkHandle)
{
    return closeMedia(talkHandle, MediaKind::Talk);
}

// ---- Upgrade ----

static int32_t startUpgrade(int32_t loginHandle, const char* path, bool online,
                            BrenixUpgradeCallback callback, void* user)
{
    if (const int32_t code = loginError(loginHandle))
        return fail(code, 0);
    // Only a null path is refused here; an empty one goes on to the world, unlike in the
    // downloads.
    if (!path)
        return fail(BRENIX_ERR_INVALID_PARAM, 0);
    auto d = std::make_shared<Delivery>();
    d->upgrade = callback;
    d->upgradeUser = user;
    return openMedia(loginHandle, MediaKind::Upgrade, d, [&](int* id) {
        return world().startUpgrade(
            loginHandle, path, online,
            [d](int status, int total, int sent) {
                (void)status; // read back with Brenix_GetUpgradeState
                const auto to = targetOf(*d, &Delivery::upgrade, &Delivery::upgradeUser);
                if (to.callback)
                    to.callback(d->login, to.handle, total, sent, to.user);
            },
            id);
    });
}

BRENIX_API int32_t Brenix_StartUpgrade(int32_t loginHandle, const char* path, int32_t reserved,
                                       BrenixUpgradeCallback callback, void* user)
{
    (void)reserved;
    return startUpgrade(loginHandle, path, false, callback, user);
}

BRENIX_API int32_t Brenix_StartOnlineUpgrade(int32_t loginHandle, const char* path, int32_t reserved,
                                             BrenixUpgradeCallback callback, void* user)
{
    (void)reserved;
    return startUpgrade(loginHandle, path, true, callback, user);
}

BRENIX_API int32_t Brenix_GetUpgradeState(int32_t upgradeHandle)
{
    // Status 0 stands for an unknown handle, so it becomes an error. Reading the state leaves the
    // handle open; Brenix_CloseUpgrade is still needed to release it.
    const int status = world().upgradeStatus(upgradeHandle);
    return status ? succeed(status) : fail(BRENIX_ERR_INVALID_HANDLE, 0);
}

BRENIX_API int32_t Brenix_CloseUpgrade(int32_t upgradeHandle)
{
    return closeMedia(upgradeHandle, MediaKind::Upgrade);
}
