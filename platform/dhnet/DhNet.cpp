// DhNet over the simulated world: vendor-3 devices. Logins are numbered by the library from 1;
// streams, playbacks and downloads keep the world's numbers.
#include "DhNetSdk.h"

#include "platform/calendar/LocalCalendar.h"
#include "platform/devsim/loader/WorldLoader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kVendor = 3;

// One value per thread, so a failing call on one thread does not overwrite the error another is
// about to read. The error must be fetched on the thread that made the call.
thread_local int32_t t_lastError = 0;

// Records a library error number and returns the caller's failure value, so a function can fail in
// one return statement. The number is wrapped with DHNET_ERROR here and must not be wrapped
// before.
int32_t fail(int32_t n, int32_t value = 0)
{
    t_lastError = DHNET_ERROR(n);
    return value;
}

// For codes that are already complete, such as those from codeOf; wrapping them again would change
// them.
int32_t failWithCode(int32_t code, int32_t value = 0)
{
    t_lastError = code;
    return value;
}

// Resets the thread's error, so an earlier failure is not mistaken for this call's. The default 1
// means plain success; calls that open something pass their handle.
int32_t succeed(int32_t value = 1)
{
    t_lastError = DHNET_NOERROR;
    return value;
}

// Translates a world outcome into this library's error codes. Leaving out a default label lets a
// compiler warn when a new status is not handled.
int32_t codeOf(const devsim::Outcome& o)
{
    using devsim::Status;
    switch (o.status) {
    case Status::Ok:
        return DHNET_NOERROR;
    case Status::TimedOut:
        return DHNET_ERROR(DHNET_ERR_NETWORK);
    case Status::WrongPassword:
        return DHNET_ERROR(DHNET_ERR_PASSWORD);
    case Status::NoSuchUser:
        return DHNET_ERROR(DHNET_ERR_NO_SUCH_USER);
    case Status::UserLocked:
        return DHNET_ERROR(DHNET_ERR_USER_LOCKED);
    case Status::NotLoggedIn:
        return DHNET_ERROR(DHNET_ERR_NOT_LOGGED_IN);
    case Status::InvalidArgument:
        return DHNET_ERROR(DHNET_ERR_PARAMETER);
    case Status::NotFound:
        return DHNET_ERROR(DHNET_ERR_NO_RECORD);
    case Status::NotSupported:
    case Status::SavedNeedsReboot:
        return DHNET_ERROR(DHNET_ERR_NOT_SUPPORTED);
    case Status::Fault:
        // An injected fault carries its final code, so it is passed on without being wrapped.
        return o.faultCode;
    }
    return DHNET_ERROR(DHNET_ERR_PARAMETER);
}

// The size must be at least 1, since one byte is reserved for the terminator: a field of 16 bytes
// takes 15 characters. Bytes behind the terminator are not cleared, so the callers zero their
// records first.
void copyText(char* field, size_t size, const std::string& text)
{
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// std::tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become January
// 2024.
DhTime toDhTime(int64_t utc)
{
    const std::tm t = pelko::calendar::localBreakdown(utc);
    return DhTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

int64_t fromDhTime(const DhTime& t)
{
    return pelko::calendar::localToSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// A null pointer counts as invalid, so callers can dereference after this one test. Second 60 is
// accepted, which leaves room for a leap second.
bool validTime(const DhTime* t)
{
    return t && t->month >= 1 && t->month <= 12 && t->day >= 1 && t->day <= 31 && t->hour >= 0 &&
           t->hour < 24 && t->minute >= 0 && t->minute < 60 && t->second >= 0 && t->second < 61;
}

devsim::StandInWorld& world()
{
    return devsim::standInWorld();
}

uint8_t recordTypeByte(devsim::RecordType type)
{
    switch (type) {
    case devsim::RecordType::Alarm:
        return 1;
    case devsim::RecordType::Motion:
        return 2;
    case devsim::RecordType::Manual:
        return 3;
    default:
        return 0;
    }
}

// A handle's callbacks, read by the world's thread of that handle; held by the opener until the
// handle is known.
struct Delivery
{
    // Guards the fields below. openMedia holds it while the world opens the medium, so a frame
    // that arrives early waits until the handle is filled in.
    std::mutex mutex;
    int32_t handle = 0;
    DhDataCallback data = nullptr;
    void* dataUser = nullptr;
    DhPositionCallback position = nullptr;
    void* positionUser = nullptr;
    std::FILE* file = nullptr;
    bool fileFailed = false;   // a write of the file failed (disk full): the download has ended
    int fileError = 0;         // the system's error of that write, when it gave one
    bool failReported = false; // the position callback has heard of it

    // False when what was still buffered could not be written.
    bool closeFile()
    {
        // A second close does nothing and reports success. That lets the end of a download, a stop
        // call and a logout each close the file without knowing whether another did so first.
        if (!file)
            return true;
        // errno is cleared so that a value left by some earlier call is not taken as the reason if
        // fclose fails without setting one.
        errno = 0;
        const bool written = std::fclose(file) == 0;
        // fclose ends the stream even when it fails, so the pointer must be dropped in both cases
        // and not used again.
        file = nullptr;
        if (!written)
            failFile();
        return written;
    }
    // A write of the file failed: the download ends, the first error kept to say why.
    void failFile()
    {
        // Only the first error is kept, because closing the file after a failed write may fail
        // again with a less useful reason.
        if (!fileFailed)
            fileError = errno;
        fileFailed = true;
    }
    // What the position callback reports for the failed file: the disk full, or another fault.
    int32_t failedPosition() const
    {
        // No space left, an exhausted quota and a file over the size limit all count as disk full;
        // an input/output error such as EIO gives the general write failure.
        return fileError == ENOSPC || fileError == EDQUOT || fileError == EFBIG ? DHNET_POS_DISK_FULL
                                                                                : DHNET_POS_WRITE_FAILED;
    }
};

// The world closes playbacks and downloads in the same way. The library keeps them apart so that a
// stop, pause or seek call refuses a handle of the wrong kind.
enum class Kind
{
    Stream,
    Playback,
    Download
};

// The login is this library's handle, which lets a logout find what it has to end. The delivery is
// shared with the callbacks given to the world, so it outlives its removal from the map while they
// still exist.
struct Media
{
    Kind kind = Kind::Stream;
    int32_t login = 0;
    std::shared_ptr<Delivery> delivery;
};

// Address and port are kept because the disconnect callback reports them. The lost flag records
// that the loss was already noticed; the entry itself stays until logout or cleanup.
struct Login
{
    int session = 0;
    std::string address;
    int32_t port = 0;
    bool lost = false;
};

// Holds the library's state for the whole process and hears of lost sessions from the world. Its
// mutex guards the members and is released before calls into the world or the application. When
// both locks are needed, the delivery's mutex is taken first and this one second, as in openMedia;
// the opposite order could deadlock.
class Sdk : public devsim::SessionListener
{
public:
    static Sdk& instance()
    {
        // Never destroyed: the world's threads may still call in while the process ends.
        static Sdk* sdk = new Sdk;
        return *sdk;
    }

    std::mutex mutex;
    // Counts nested initialisations: the library counts as initialised while this is above zero,
    // and only the cleanup that brings it to zero ends the logins and media.
    int initCount = 0;
    DhDisconnectCallback disconnect = nullptr;
    void* disconnectUser = nullptr;
    int32_t connectWaitMs = 5000;
    int32_t connectTries = 1;
    DhNetParam netParam{};
    std::map<int32_t, Login> logins; // login handle from 1 -> world session
    std::map<int32_t, Media> media;  // world ids

    // The world session of a login handle; 0 with the last error set when there is none.
    int sessionOf(int32_t handle)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // fail returns 0 here, which no valid session uses. A caller that receives 0 returns at
        // once, with the last error already set.
        if (initCount <= 0)
            return fail(DHNET_ERR_NOT_INITIALISED);
        auto it = logins.find(handle);
        return it == logins.end() ? fail(DHNET_ERR_INVALID_HANDLE) : it->second.session;
    }

    bool initialised()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return initCount > 0;
    }

    // Lookup and removal happen under one lock, so when two threads close the same handle only one
    // gets the delivery and the other is told that the handle is invalid. A handle of another kind
    // is left in place.
    std::shared_ptr<Delivery> take(int32_t handle, Kind kind)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = media.find(handle);
        if (it == media.end() || it->second.kind != kind)
            return nullptr;
        auto d = it->second.delivery;
        media.erase(it);
        return d;
    }

    // Runs on a call from the world. What the callback needs is copied under the lock and the
    // callback is made after its release, so the application can call back into the library, for
    // example to log out.
    void onLinkLost(int session, int) override
    {
        DhDisconnectCallback callback;
        void* user;
        int32_t handle = 0;
        std::string address;
        int32_t port = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto& [h, login] : logins) {
                // Each login is reported once: a second notice for the same session finds the flag
                // set, leaves the handle at 0 and makes no callback.
                if (login.session == session && !login.lost) {
                    login.lost = true;
                    handle = h;
                    address = login.address;
                    port = login.port;
                }
            }
            callback = disconnect;
            user = disconnectUser;
        }
        if (handle && callback)
            callback(handle, address.c_str(), port, user);
    }
    void onAlarm(int, const devsim::Alarm&) override {}
};

// The data callback runs while the delivery's mutex is held, so DhNet_SetRealDataCallBack cannot
// swap the function and its user pointer in the middle of a call. Once that function has returned,
// the old callback is no longer running.
void deliverFrame(Delivery& d, const devsim::Frame& frame)
{
    std::lock_guard<std::mutex> lock(d.mutex);
    // A write that fails ends the download: nothing more is written, the next report tells so.
    if (d.file && std::fwrite(frame.data, 1, frame.size, d.file) != frame.size) {
        // failFile must come first: it stores the errno of the failed write, which closeFile would
        // reset. Closing also clears the file pointer, so later frames skip the write.
        d.failFile();
        d.closeFile();
    }
    if (d.data)
        d.data(d.handle, DHNET_DATA_VIDEO, const_cast<uint8_t*>(frame.data), int32_t(frame.size), d.dataUser);
}

// Reports progress in kilobytes, or a final value: -1 for the end and a negative-result code from
// failedPosition for a failed file. The callback is made after the mutex is released, so it can
// call functions that take the same mutex.
void deliverPosition(Delivery& d, int64_t totalKb, int64_t doneKb, bool finished)
{
    DhPositionCallback callback;
    void* user;
    int32_t handle;
    // The callback takes 32-bit numbers, so larger values stop at INT32_MAX and do not wrap round.
    int32_t current = int32_t(std::min<int64_t>(doneKb, INT32_MAX));
    {
        // The file is whole before anyone hears that the download ended.
        std::lock_guard<std::mutex> lock(d.mutex);
        // Closing flushes the last buffered bytes and can itself fail. It therefore precedes the
        // check of fileFailed, so a disk that fills at the very end is reported as an error and
        // not as a completed download.
        if (finished)
            d.closeFile();
        // After a failure was reported, later progress and the normal end are dropped; the
        // application hears one final result.
        if (d.failReported)
            return;
        if (d.fileFailed) {
            d.failReported = true;
            current = d.failedPosition();
        } else if (finished) {
            current = -1;
        }
        // Copied under the mutex so that the function, its user pointer and the handle belong
        // together when they are used below.
        callback = d.position;
        user = d.positionUser;
        handle = d.handle;
    }
    if (callback)
        callback(handle, int32_t(std::min<int64_t>(totalKb, INT32_MAX)), current, user);
}

// Common path for streams, playbacks and downloads: it opens the medium through the given
// function, stores the world's number as the handle and enters it in the map. The return value is
// the handle, or 0 with the last error set.
template <typename Open>
int32_t openMedia(int32_t login, Kind kind, const std::shared_ptr<Delivery>& d, Open open)
{
    // The world may send frames before open returns. They wait at this mutex until the handle is
    // known and registered, so no callback sees handle 0 or one that the library does not know
    // yet.
    std::unique_lock<std::mutex> hold(d->mutex);
    int id = 0;
    const devsim::Outcome o = open(&id);
    if (!o.ok()) {
        // Closes the target file of a download that did not start; for streams and playbacks there
        // is no file and this does nothing.
        d->closeFile();
        return failWithCode(codeOf(o));
    }
    d->handle = id;
    {
        Sdk& sdk = Sdk::instance();
        // Taken while the delivery's mutex is held, which fixes the order of the two locks for the
        // rest of the code.
        std::lock_guard<std::mutex> lock(sdk.mutex);
        sdk.media[id] = Media{kind, login, d};
    }
    return succeed(id);
}

// The world knows a download only as a playback, so both kinds end through closePlayback.
void endInWorld(int32_t handle, Kind kind)
{
    if (kind == Kind::Stream)
        world().closeStream(handle);
    else
        world().closePlayback(handle);
}

int32_t closeMedia(int32_t handle, Kind kind)
{
    // Taking the entry out first makes the handle invalid for other calls before the world is
    // asked to end it.
    auto d = Sdk::instance().take(handle, kind);
    if (!d)
        return fail(DHNET_ERR_INVALID_HANDLE);
    // Called without the delivery's mutex, since the world's thread may need that mutex to finish
    // a frame it is delivering.
    endInWorld(handle, kind);
    std::lock_guard<std::mutex> lock(d->mutex);
    d->closeFile();
    return succeed();
}

// Both callbacks hold the delivery by shared pointer, not by reference, so it stays alive as long
// as the world keeps them, even after the handle was closed.
int32_t playback(int32_t login, int session, const devsim::PlaybackRequest& request,
                 std::shared_ptr<Delivery> d, Kind kind)
{
    return openMedia(login, kind, d, [&](int* id) {
        return world().openPlayback(
            session, request, [d](const devsim::Frame& f) { deliverFrame(*d, f); },
            [d](int64_t total, int64_t done, bool finished) { deliverPosition(*d, total, done, finished); },
            id);
    });
}

int32_t result(const devsim::Outcome& o)
{
    return o.ok() ? succeed() : failWithCode(codeOf(o));
}

} // namespace

// ---- Session ----

DHNET_API int32_t DhNet_Init(DhDisconnectCallback disconnect, void* user)
{
    Sdk& sdk = Sdk::instance();
    bool first;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        // The old value is tested before the increment, so only the call that raises the count
        // from 0 to 1 registers the listener. A later call still replaces the disconnect callback
        // for the whole process.
        first = sdk.initCount++ == 0;
        sdk.disconnect = disconnect;
        sdk.disconnectUser = user;
    }
    if (first)
        world().addListener(&sdk);
    return succeed();
}

DHNET_API void DhNet_Cleanup(void)
{
    Sdk& sdk = Sdk::instance();
    std::map<int32_t, Media> media;
    std::map<int32_t, Login> logins;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        // A cleanup without an initialisation stops at the first test, so the count cannot go
        // below zero. After two initialisations, the first cleanup lowers 2 to 1 and returns; the
        // second does the work.
        if (sdk.initCount <= 0 || --sdk.initCount > 0)
            return;
        // Swapping the maps out makes all handles invalid at once and lets the calls below run
        // without the lock.
        media.swap(sdk.media);
        logins.swap(sdk.logins);
        sdk.disconnect = nullptr;
        sdk.disconnectUser = nullptr;
    }
    world().removeListener(&sdk);
    // Media are ended before their sessions, and each file is closed only after the world was told
    // to stop that medium.
    for (auto& [handle, m] : media) {
        endInWorld(handle, m.kind);
        std::lock_guard<std::mutex> lock(m.delivery->mutex);
        m.delivery->closeFile();
    }
    for (auto& [handle, login] : logins)
        world().logout(login.session);
}

DHNET_API void DhNet_SetConnectTime(int32_t waitMs, int32_t tries)
{
    Sdk& sdk = Sdk::instance();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    // Zero or a negative value leaves the current setting alone, so a caller can change one of the
    // two and keep the other.
    if (waitMs > 0)
        sdk.connectWaitMs = waitMs;
    if (tries > 0)
        sdk.connectTries = tries;
}

DHNET_API int32_t DhNet_SetInitOption(int32_t, int32_t)
{
    return succeed();
}

DHNET_API void DhNet_SetNetworkParam(const DhNetParam* param)
{
    if (!param)
        return;
    Sdk& sdk = Sdk::instance();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    sdk.netParam = *param;
}

DHNET_API int32_t DhNet_GetLastError(void)
{
    // Reading does not reset the value, so it can be read repeatedly until another call on this
    // thread sets it.
    return t_lastError;
}

// ---- Logins ----

DHNET_API int32_t DhNet_Login(const char* address, uint16_t port, const char* user, const char* password,
                              DhDeviceInfo* info, int32_t* error)
{
    // A refusal is reported in two places, the optional error argument and the thread's last
    // error, and both get the same code.
    auto refuse = [&](int32_t code) {
        if (error)
            *error = code;
        return failWithCode(code);
    };
    Sdk& sdk = Sdk::instance();
    int32_t waitMs;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (sdk.initCount <= 0)
            return refuse(DHNET_ERROR(DHNET_ERR_NOT_INITIALISED));
        // The world makes one login attempt with one time limit, so the tries are folded into the
        // wait: 3000 ms with 3 tries becomes 9000 ms.
        waitMs = sdk.connectWaitMs * std::max(1, sdk.connectTries);
    }
    if (!address || !user || !password)
        return refuse(DHNET_ERROR(DHNET_ERR_PARAMETER));
    devsim::LoginTarget target;
    target.text = address;
    target.port = port;
    int session = 0;
    devsim::Device device;
    // May block for the whole wait, so it runs without the library's lock and other threads can
    // keep using their logins.
    const devsim::Outcome o = world().login(target, kVendor, user, password, waitMs, &sdk, &session, &device);
    if (!o.ok())
        return refuse(codeOf(o));
    int32_t handle = 1;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        // Picks the lowest free number: with logins 1 and 3 the new one becomes 2. A number is
        // thus used again after its logout, and callers must not keep old handles.
        while (sdk.logins.count(handle))
            ++handle;
        sdk.logins[handle] = Login{session, address, port, false};
    }
    if (info) {
        std::memset(info, 0, sizeof *info);
        copyText(info->serialNumber, sizeof info->serialNumber, device.cloudSerial);
        // The field holds one byte. Limiting the count first shows 300 inputs as 255, where a bare
        // conversion would show 44.
        info->alarmInputs = uint8_t(std::min(device.alarmInputs, 255));
        info->alarmOutputs = uint8_t(std::min(device.alarmOutputs, 255));
        info->diskCount = 1;
        info->deviceKind = uint8_t(device.deviceType);
        info->channelCount = uint8_t(std::min(device.channelCount(), 255));
    }
    if (error)
        *error = DHNET_NOERROR;
    return succeed(handle);
}

DHNET_API int32_t DhNet_Logout(int32_t loginHandle)
{
    Sdk& sdk = Sdk::instance();
    const int session = sdk.sessionOf(loginHandle);
    if (!session)
        return 0;
    std::vector<std::pair<int32_t, Media>> ended;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        sdk.logins.erase(loginHandle);
        // The login's media are moved out under the lock and ended after it. erase returns the
        // next element, so the iterator is advanced by hand only when nothing was removed.
        for (auto it = sdk.media.begin(); it != sdk.media.end();) {
            if (it->second.login == loginHandle) {
                ended.emplace_back(*it);
                it = sdk.media.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Each medium stops before its session is logged out, so a download's file is closed in order
    // while the session still exists.
    for (auto& [handle, m] : ended) {
        endInWorld(handle, m.kind);
        std::lock_guard<std::mutex> lock(m.delivery->mutex);
        m.delivery->closeFile();
    }
    const devsim::Outcome o = world().logout(session);
    // A session that the world has already dropped counts as logged out; the handle is gone in
    // either case.
    if (!o.ok() && o.status != devsim::Status::NotLoggedIn)
        return failWithCode(codeOf(o));
    return succeed();
}

static int32_t listen(int32_t loginHandle, bool on)
{
    const int session = Sdk::instance().sessionOf(loginHandle);
    // For an unknown login the result is 0 with the error that sessionOf has set, so nothing more
    // is recorded here.
    return session ? result(world().subscribeAlarms(session, on)) : 0;
}

DHNET_API int32_t DhNet_StartListen(int32_t loginHandle)
{
    return listen(loginHandle, true);
}

DHNET_API int32_t DhNet_StopListen(int32_t loginHandle)
{
    return listen(loginHandle, false);
}

// ---- Real-time streams ----

DHNET_API int32_t DhNet_RealPlayEx(int32_t loginHandle, int32_t channel, uintptr_t, int32_t streamKind)
{
    const int session = Sdk::instance().sessionOf(loginHandle);
    if (!session)
        return 0;
    int stream;
    // The application's stream kinds are mapped to the world's two numbers: 0 and
    // DHNET_STREAM_MAIN give 0, DHNET_STREAM_SUB gives 1, and other kinds are refused before
    // anything is opened.
    switch (streamKind) {
    case 0:
    case DHNET_STREAM_MAIN:
        stream = 0;
        break;
    case DHNET_STREAM_SUB:
        stream = 1;
        break;
    default:
        return fail(DHNET_ERR_PARAMETER);
    }
    // The delivery starts without a data callback, so frames that arrive before
    // DhNet_SetRealDataCallBack are dropped.
    auto d = std::make_shared<Delivery>();
    return openMedia(loginHandle, Kind::Stream, d, [&](int* id) {
        return world().openStream(
            session, channel, stream, [d](const devsim::Frame& f) { deliverFrame(*d, f); }, id);
    });
}

DHNET_API int32_t DhNet_SetRealDataCallBack(int32_t streamHandle, DhDataCallback callback, void* user)
{
    std::shared_ptr<Delivery> d;
    {
        Sdk& sdk = Sdk::instance();
        std::lock_guard<std::mutex> lock(sdk.mutex);
        auto it = sdk.media.find(streamHandle);
        if (it == sdk.media.end() || it->second.kind != Kind::Stream)
            return fail(DHNET_ERR_INVALID_HANDLE);
        d = it->second.delivery;
    }
    // The library's mutex was released at the end of the block above. Taking this one inside it
    // would reverse the lock order of openMedia and could block both threads for good.
    std::lock_guard<std::mutex> lock(d->mutex);
    // A null callback is allowed: the stream keeps running and its frames are dropped.
    d->data = callback;
    d->dataUser = user;
    return succeed();
}

DHNET_API int32_t DhNet_StopRealPlay(int32_t streamHandle)
{
    return closeMedia(streamHandle, Kind::Stream);
}

DHNET_API int32_t DhNet_MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t stream)
{
    const int session = Sdk::instance().sessionOf(loginHandle);
    return session ? result(world().requestKeyFrame(session, channel, stream)) : 0;
}

// ---- Record files ----

DHNET_API int32_t DhNet_QueryRecordFile(int32_t loginHandle, int32_t channel, int32_t recordType,
                                        const DhTime* begin, const DhTime* end, const char*,
                                        DhRecordFile* files, int32_t bufferSize, int32_t* count,
                                        int32_t waitMs, int32_t)
{
    // Set before the checks, so a failed call does not leave an old count that the caller might
    // read as found files.
    if (count)
        *count = 0;
    const int session = Sdk::instance().sessionOf(loginHandle);
    if (!session)
        return 0;
    if (!validTime(begin) || !validTime(end) || !files || !count || bufferSize < 0 || recordType < 0 ||
        recordType > 4)
        return fail(DHNET_ERR_PARAMETER);
    // Counts whole records only: a buffer of three and a half records has room for 3. The loop
    // below writes each recording found, so passing this as the limit is what keeps it inside the
    // buffer.
    const size_t room = size_t(bufferSize) / sizeof(DhRecordFile);
    std::vector<devsim::Recording> found;
    const devsim::Outcome o =
        world().findRecordings(session, channel, devsim::RecordType(recordType), fromDhTime(*begin),
                               fromDhTime(*end), room, &found, waitMs);
    if (!o.ok())
        return failWithCode(codeOf(o));
    // The start cluster is the file's place among the channel's recordings.
    const std::vector<devsim::Recording> all = world().recordings(world().sessionDevice(session), channel);
    for (size_t i = 0; i < found.size(); ++i) {
        DhRecordFile r{};
        r.channel = uint32_t(found[i].channel);
        // A negative size would become a huge unsigned number, so it is shown as 0.
        r.size = uint32_t(std::max(found[i].sizeKb, 0));
        r.begin = toDhTime(found[i].begin);
        r.end = toDhTime(found[i].end);
        r.driveNo = 1;
        const auto at = std::find_if(all.begin(), all.end(), [&](const devsim::Recording& rec) {
            return rec.begin == found[i].begin && rec.fileName == found[i].fileName;
        });
        // The third recording of the channel gets 2. One that is not found gets the list's size,
        // which DhNet_DownloadByRecordFile rejects as out of range while the list keeps that
        // length.
        r.startCluster = uint32_t(at - all.begin());
        r.recordType = recordTypeByte(found[i].type);
        files[i] = r;
    }
    *count = int32_t(found.size());
    return succeed();
}

DHNET_API int32_t DhNet_DownloadByRecordFile(int32_t loginHandle, const DhRecordFile* file, const char* path,
                                             DhPositionCallback position, void* user)
{
    // The file is opened only after the login, the arguments and the recording have been checked,
    // since opening it for writing empties a file that already exists at that path.
    const int session = Sdk::instance().sessionOf(loginHandle);
    if (!session)
        return 0;
    if (!file || !path || !*path || !validTime(&file->begin) || !validTime(&file->end))
        return fail(DHNET_ERR_PARAMETER);
    // The device finds the file by its channel, start cluster and times.
    const std::vector<devsim::Recording> all =
        world().recordings(world().sessionDevice(session), int(file->channel));
    if (file->startCluster >= all.size())
        return fail(DHNET_ERR_NO_RECORD);
    const devsim::Recording& rec = all[file->startCluster];
    // The start cluster is only a position, and the list may have changed since the query.
    // Comparing the times as well keeps a different recording from being downloaded under the old
    // description.
    if (rec.begin != fromDhTime(file->begin) || rec.end != fromDhTime(file->end))
        return fail(DHNET_ERR_NO_RECORD);
    auto d = std::make_shared<Delivery>();
    d->position = position;
    d->positionUser = user;
    // Opened before the world starts sending, because the first frames can arrive while the
    // playback is still being opened.
    d->file = std::fopen(path, "wb");
    if (!d->file)
        return fail(DHNET_ERR_OPEN_FILE);
    devsim::PlaybackRequest request;
    request.channel = int(file->channel);
    request.fileName = rec.fileName;
    request.download = true;
    const int32_t handle = playback(loginHandle, session, request, d, Kind::Download);
    // When the world refuses, openMedia has already closed the file, so the empty file can be
    // removed. The last error still gives the world's reason.
    if (!handle)
        std::remove(path);
    return handle;
}

DHNET_API int32_t DhNet_StopDownload(int32_t downloadHandle)
{
    return closeMedia(downloadHandle, Kind::Download);
}

DHNET_API int32_t DhNet_PlayBackByTime(int32_t loginHandle, int32_t channel, const DhTime* begin,
                                       const DhTime* end, uintptr_t, DhPositionCallback position,
                                       void* positionUser, DhDataCallback data, void* dataUser)
{
    const int session = Sdk::instance().sessionOf(loginHandle);
    if (!session)
        return 0;
    if (!validTime(begin) || !validTime(end))
        return fail(DHNET_ERR_PARAMETER);
    devsim::PlaybackRequest request;
    request.channel = channel;
    request.begin = fromDhTime(*begin);
    request.end = fromDhTime(*end);
    // Both callbacks are set before the playback opens, so the first frame and the first position
    // already reach them. Either may be null and is then skipped.
    auto d = std::make_shared<Delivery>();
    d->data = data;
    d->dataUser = dataUser;
    d->position = position;
    d->positionUser = positionUser;
    return playback(loginHandle, session, request, d, Kind::Playback);
}

// A download handle is refused too, although the world counts it as a playback, so pause and seek
// cannot disturb a file being written.
static bool knownPlayback(int32_t handle)
{
    Sdk& sdk = Sdk::instance();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    auto it = sdk.media.find(handle);
    return it != sdk.media.end() && it->second.kind == Kind::Playback;
}

DHNET_API int32_t DhNet_PausePlayBack(int32_t playbackHandle, uint8_t pause)
{
    if (!knownPlayback(playbackHandle))
        return fail(DHNET_ERR_INVALID_HANDLE);
    return result(world().controlPlayback(
        playbackHandle, pause ? devsim::PlaybackAction::Pause : devsim::PlaybackAction::Resume, 0));
}

DHNET_API int32_t DhNet_SeekPlayBack(int32_t playbackHandle, uint32_t offsetSeconds, uint32_t offsetBytes)
{
    if (!knownPlayback(playbackHandle))
        return fail(DHNET_ERR_INVALID_HANDLE);
    (void)offsetBytes; // the world seeks by time only
    // The offset is passed on as a signed int, so values above 2147483647 are refused and cannot
    // turn negative.
    if (offsetSeconds == 0xffffffffu || offsetSeconds > uint32_t(INT32_MAX))
        return fail(DHNET_ERR_NOT_SUPPORTED);
    return result(world().controlPlayback(playbackHandle, devsim::PlaybackAction::Seek, int(offsetSeconds)));
}

DHNET_API int32_t DhNet_StopPlayBack(int32_t playbackHandle)
{
    return closeMedia(playbackHandle, Kind::Playback);
}

// ---- PTZ, control, time ----

DHNET_API int32_t DhNet_PTZControl(int32_t loginHandle, int32_t channel, int32_t command, uint8_t speed,
                                   int32_t stop)
{
    const int session = Sdk::instance().sessionOf(loginHandle);
    if (!session)
        return 0;
    // Commands outside 0 to 13 are refused here and do not reach the world.
    if (command < 0 || command > 13)
        return fail(DHNET_ERR_NOT_SUPPORTED);
    return result(world().ptz(session, channel, command, speed, 0, 0, stop != 0));
}

DHNET_API int32_t DhNet_SetDeviceTime(int32_t loginHandle, const DhTime* time)
{
    const int session = Sdk::instance().sessionOf(loginHandle);
    if (!session)
        return 0;
    if (!validTime(time))
        return fail(DHNET_ERR_PARAMETER);
    // The fields are read as local calendar time and passed to the world as seconds.
    return result(world().setTime(session, fromDhTime(*time)));
}

DHNET_API int32_t DhNet_RebootDev(int32_t loginHandle)
{
    const int session = Sdk::instance().sessionOf(loginHandle);
    return session ? result(world().reboot(session, 5000)) : 0;
}

// ---- LAN search ----

DHNET_API int32_t DhNet_SearchDevices(char* buffer, int32_t size, int32_t* bytes, int32_t waitMs, const char*)
{
    // Cleared first, so a caller that ignores the return value finds no devices after a failure.
    if (bytes)
        *bytes = 0;
    if (!Sdk::instance().initialised())
        return fail(DHNET_ERR_NOT_INITIALISED);
    if (!buffer || !bytes || size < 0)
        return fail(DHNET_ERR_PARAMETER);
    std::vector<devsim::Device> found;
    const devsim::Outcome o = world().lanSearch(kVendor, waitMs, &found);
    if (!o.ok())
        return failWithCode(codeOf(o));
    // Only whole records are written: with room for two and a half and five devices found, two are
    // returned and the rest are left out without an error.
    const size_t n = std::min(size_t(size) / sizeof(DhLanDevice), found.size());
    for (size_t i = 0; i < n; ++i) {
        DhLanDevice r{};
        copyText(r.address, sizeof r.address, found[i].address);
        r.port = found[i].port;
        copyText(r.mask, sizeof r.mask, found[i].mask);
        copyText(r.gateway, sizeof r.gateway, found[i].gateway);
        copyText(r.mac, sizeof r.mac, found[i].mac);
        // The caller's buffer is plain char and may not be aligned for the record, so each one is
        // built in a local and copied in as bytes.
        std::memcpy(buffer + i * sizeof r, &r, sizeof r);
    }
    *bytes = int32_t(n * sizeof(DhLanDevice));
    return succeed();
}
