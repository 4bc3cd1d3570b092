/*
 * Hands out decode channels by port and makes each one the first time its port is asked for. init
 * sets how many ports count as valid and must come before channel, which until then answers null.
 * The channel table, the free flags and the status memory each have a mutex of their own, so a
 * status report does not wait for a lookup. The talk, capture and conversion calls go straight to
 * Dunmo and touch none of that state.
 */
#include "core/media/DecodeChannelPool.h"

#include "core/base/BusMessages.h"
#include "core/base/EventSink.h"
#include "core/base/LibraryParts.h"
#include "core/base/ModuleMessage.h"
#include "core/media/DecodeSoftChannel.h"
#include "platform/player/dunmo/Dunmo.h"

#include <cstring>
#include <new>

namespace {

// Dunmo option value of the talk port before it plays.
constexpr int32_t kTalkPlayOption = 6;

// The same two kinds that the channel's isDunmoKind accepts; the talk calls refuse any other
// before they reach the player.
bool isTalkKind(int kind)
{
    return kind == 0 || kind == 1;
}

} // namespace

CDecodeChannelPool* CDecodeChannelPool::instance()
{
    // The constructor is private; the lambda may call it because it stands inside a member
    // function.
    return pelko::libraryParts().decodePool.get([] { return new CDecodeChannelPool; });
}

void CDecodeChannelPool::destroy()
{
    pelko::endLibraryPart(&pelko::LibraryParts::decodePool,
                          [](CDecodeChannelPool* object) { delete object; });
}

CDecodeChannelPool::CDecodeChannelPool()
{
    // Every flag starts out free. The array has no initializer in the class, so without this
    // firstFreeFlag would read undefined bytes.
    std::memset(m_free, 1, sizeof m_free);
}

CDecodeChannelPool::~CDecodeChannelPool()
{
    for (CDecodeChannel*& channel : m_channels) {
        delete channel;
        channel = nullptr;
    }
    delete m_special;
    m_special = nullptr;
}

bool CDecodeChannelPool::init(int count)
{
    if (count > kMaxChannels)
        return false;
    std::lock_guard<std::mutex> lock(m_lookupMutex);
    // A smaller count on a later init deletes nothing: channels beyond it stay in the table but
    // are no longer handed out.
    m_count = count;
    // A second init (a new event pump after UnInit) keeps the special channel it made before.
    if (!m_special) {
        // If this allocation fails, init still answers true, channel(490) answers null, and the
        // next init tries again.
        m_special = new (std::nothrow) CDecodeSoftChannel(kSpecialPort);
        if (m_special)
            m_special->SetStatusCallback(0, &CDecodeChannelPool::onChannelStatus, this);
    }
    return true;
}

int CDecodeChannelPool::count() const
{
    std::lock_guard<std::mutex> lock(m_lookupMutex);
    return m_count;
}

// The pool keeps ownership: the pointer is good until releaseChannel or destroy deletes the
// channel. The lock covers the lookup and the creation, so two threads asking for a new port get
// the same object, but not the use of the channel afterwards.
CDecodeChannel* CDecodeChannelPool::channel(int port)
{
    std::lock_guard<std::mutex> lock(m_lookupMutex);
    if (port == kSpecialPort)
        return m_special;
    if (port < 0 || port >= m_count)
        return nullptr;
    CDecodeChannel*& slot = m_channels[port];
    if (!slot) {
        slot = new (std::nothrow) CDecodeSoftChannel(port);
        if (slot)
            slot->SetStatusCallback(0, &CDecodeChannelPool::onChannelStatus, this);
    }
    return slot;
}

bool CDecodeChannelPool::openTalkAudio(int port, int kind)
{
    if (!isTalkKind(kind))
        return false;
    if (!Dunmo_OpenStream(port, nullptr, 0, kTalkBufferSize))
        return false;
    bool played = false;
    // The chain stops at the first failure, and played records whether it got as far as playing.
    // The rollback then stops only a port that plays, but closes the stream in each case, since it
    // was opened above.
    const bool ok = Dunmo_SetStreamOpenMode(port, DUNMO_STREAM_REALTIME) &&
                    Dunmo_SetOption(port, kTalkPlayOption) && (played = Dunmo_Play(port, 0) != 0) &&
                    Dunmo_PlaySound(port);
    if (!ok) {
        if (played)
            Dunmo_Stop(port);
        Dunmo_CloseStream(port);
    }
    return ok;
}

bool CDecodeChannelPool::closeTalkAudio(int port, int kind)
{
    if (!isTalkKind(kind))
        return false;
    // Each step runs and keeps its own result. Joined with && in one expression, a failed sound
    // stop would leave the port playing and open.
    const bool soundStopped = Dunmo_StopAllSound() != 0;
    const bool stopped = Dunmo_Stop(port) != 0;
    const bool closed = Dunmo_CloseStream(port) != 0;
    return soundStopped && stopped && closed;
}

bool CDecodeChannelPool::inputTalkAudio(int port, int kind, const uint8_t* data, uint32_t length)
{
    if (!isTalkKind(kind))
        return false;
    return Dunmo_InputData(port, data, length) != 0;
}

bool CDecodeChannelPool::openAudioCapture(TalkCaptureCallback callback, int bits, int sampleRate,
                                          int blockBytes, int, void* user, int flag)
{
    if (flag != 0)
        return false;
    return Dunmo_OpenAudioCapture(callback, bits, sampleRate, blockBytes, user) != 0;
}

bool CDecodeChannelPool::closeAudioCapture(int flag)
{
    if (flag != 0)
        return false;
    return Dunmo_CloseAudioCapture() != 0;
}

bool CDecodeChannelPool::convertH264ToAvi(const char* source, const char* target, int,
                                          ConvertProgressCallback progress, void* user)
{
    return Dunmo_ConvertFile(source, target, DUNMO_CONVERT_H264_TO_AVI, progress, user) != 0;
}

void CDecodeChannelPool::onChannelStatus(int32_t port, int32_t status, void* user)
{
    if (user)
        static_cast<CDecodeChannelPool*>(user)->reportStatus(port, status);
}

void CDecodeChannelPool::reportStatus(int port, int status, int64_t now)
{
    // Only the window ports have a status memory.
    if (port < 0 || port >= kMaxChannels)
        return;
    if (now == 0)
        now = int64_t(std::time(nullptr));
    {
        std::lock_guard<std::mutex> lock(m_statusMutex);
        StatusMemory& memory = m_status[port];
        // A status 3 reported at second 1000 is dropped at 1005 and 1010 and passes at 1011. A
        // dropped repeat does not renew reportedAt, so a status that keeps repeating still gets
        // through; a changed status passes at once.
        if (memory.status == status && now - int64_t(memory.reportedAt) <= kStatusRepeatSeconds)
            return;
        memory.status = status;
        memory.reportedAt = uint32_t(now);
    }
    static_assert(kStatusNotification == pelko::bus::DecodeChannelStatus::kType);
    // Queued after the block above has released m_statusMutex, so other reports do not wait for
    // the queue.
    pelko::queueEvent(pelko::bus::pack(pelko::bus::DecodeChannelStatus{port, status}));
}

// The slot becomes null, so the next channel(port) makes a fresh channel. The special port lies
// outside the count and is refused with -1.
int CDecodeChannelPool::releaseChannel(int port)
{
    std::lock_guard<std::mutex> lock(m_lookupMutex);
    if (port < 0 || port >= m_count)
        return -1;
    delete m_channels[port];
    m_channels[port] = nullptr;
    return 0;
}

int CDecodeChannelPool::swapChannels(int first, int second)
{
    std::lock_guard<std::mutex> lock(m_lookupMutex);
    if (first < 0 || first >= m_count || second < 0 || second >= m_count)
        return 0;
    // Both ports stop before the table changes. Either slot may be empty, as only pointers are
    // swapped; the answer is 1 whether or not the previews start again.
    Dunmo_Stop(first);
    Dunmo_Stop(second);
    std::swap(m_channels[first], m_channels[second]);
    for (CDecodeChannel* channel : {m_channels[first], m_channels[second]}) {
        if (channel)
            channel->StartPreview();
    }
    return 1;
}

// Only looks: the flag stays free, and is found again, until setFreeFlag clears it.
int CDecodeChannelPool::firstFreeFlag()
{
    std::lock_guard<std::mutex> lock(m_freeMutex);
    for (int i = 0; i < kFreeFlags; ++i) {
        if (m_free[i])
            return i;
    }
    return -1;
}

void CDecodeChannelPool::setFreeFlag(int index, bool free)
{
    std::lock_guard<std::mutex> lock(m_freeMutex);
    if (index >= 0 && index < kFreeFlags)
        m_free[index] = free ? 1 : 0;
}

void CDecodeChannelPool::setTalkPort(int port)
{
    m_talkPort = port;
}
