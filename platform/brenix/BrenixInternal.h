#pragma once
// Brenix's inside: the state of its logins and media handles, kept over the simulated world.
#include "platform/brenix/Brenix.h"
#include "platform/devsim/loader/WorldLoader.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brenix {

// ---- Helpers ----

// The private frame header in front of one frame; returns its length (16 or 8).
size_t writeFrameHeader(uint8_t* out, const devsim::Frame& frame);
// The header of one talk audio block (8 bytes).
void writeAudioHeader(uint8_t* out, size_t length);
// The packed time of a key frame header, from local calendar fields.
uint32_t packFrameTime(int year, int month, int day, int hour, int minute, int second);

BrenixTime toLocalTime(int64_t utc);
int64_t fromLocalFields(const int32_t fields[6]); // year, month, day, hour, minute, second
int64_t fromLocalTime(const BrenixTime& time);

// Copies text into a fixed field: at most size - 1 bytes, always terminated.
void copyText(char* field, size_t size, const std::string& text);
// Reads a fixed field that may lack its terminator.
std::string readText(const char* field, size_t size);

int32_t codeOf(const devsim::Outcome& outcome);

// ---- State ----

// One handle's callback and its user value, read by the world's thread that delivers to it.
struct Delivery
{
    std::mutex mutex; // held by the opener until the handle is known, then around reads
    int32_t handle = 0;
    BrenixDataCallback data = nullptr;
    void* dataUser = nullptr;
    BrenixPositionCallback position = nullptr;
    void* positionUser = nullptr;
    BrenixTalkCallback talk = nullptr;
    void* talkUser = nullptr;
    BrenixUpgradeCallback upgrade = nullptr;
    void* upgradeUser = nullptr;
    int32_t login = 0;
    std::FILE* file = nullptr;   // a download's target
    bool fileFailed = false;     // a write of the target failed (disk full): the download has ended
    int fileError = 0;           // the system's error of that write, when it gave one
    bool failReported = false;   // the position callback has heard of it
    std::vector<uint8_t> buffer; // used on the delivering thread only

    // A live stream runs from its start, before its data callback can be set: the frames of that
    // moment (from the last key frame on, within a bound) are kept and handed to the callback
    // when it is set, so that the stream's first key frame is not lost. Guarded by `sending`.
    bool holdUntilData = false;
    std::vector<std::vector<uint8_t>> held;
    size_t heldBytes = 0;
    // Held by whoever calls the data callback: a stream's frames reach it one at a time, in order.
    std::mutex sending;

    // Closes a download's file; the caller holds mutex once others can see the delivery. False
    // when what was still buffered could not be written.
    bool closeFile()
    {
        if (!file)
            return true;
        errno = 0;
        const bool written = std::fclose(file) == 0;
        file = nullptr;
        if (!written)
            failFile();
        return written;
    }
    // A write of the file failed: the download ends, the first error kept to say why.
    void failFile()
    {
        if (!fileFailed)
            fileError = errno;
        fileFailed = true;
    }
    // What the position callback reports for the failed file: the disk full, or another fault.
    int32_t failedPosition() const
    {
        return fileError == ENOSPC || fileError == EDQUOT || fileError == EFBIG ? BRENIX_POS_DISK_FULL
                                                                                : BRENIX_POS_WRITE_FAILED;
    }
};

struct Login
{
    int deviceId = 0;
    std::string address;
    int32_t port = 0;
    bool lost = false;
    bool backReported = false;
};

enum class MediaKind
{
    Stream,
    Playback,
    Download,
    Talk,
    Upgrade
};

struct Media
{
    MediaKind kind = MediaKind::Stream;
    int32_t login = 0;
    std::shared_ptr<Delivery> delivery;
};

class Sdk : public devsim::SessionListener
{
public:
    static Sdk& instance();

    std::mutex mutex;
    int initCount = 0;
    BrenixDisconnectCallback disconnect = nullptr;
    void* disconnectUser = nullptr;
    BrenixMessageCallback message = nullptr;
    void* messageUser = nullptr;
    BrenixReconnectCallback reconnect = nullptr;
    void* reconnectUser = nullptr;
    int32_t connectWaitMs = 5000;
    int32_t connectTries = 3;
    std::map<int32_t, Login> logins;
    std::map<int32_t, Media> media;

    bool initialised();
    bool knownLogin(int32_t handle);
    // Forgets a media handle; its delivery is returned so its file can be closed.
    std::shared_ptr<Delivery> takeMedia(int32_t handle, MediaKind kind);

    void onLinkLost(int session, int deviceId) override;
    void onAlarm(int session, const devsim::Alarm& alarm) override;
    void onDeviceBack(int deviceId) override;
};

devsim::StandInWorld& world();
// Ends a media handle in the world; returns after the handle's last callback.
void endInWorld(int32_t handle, MediaKind kind);
// 0 for a known login handle of an initialised library, else the failure code.
int32_t loginError(int32_t handle);

// Sets the calling thread's last error and returns value.
int32_t fail(int32_t code, int32_t value = 0);
int32_t succeed(int32_t value = 1);
int32_t lastError();

} // namespace brenix
