/*
 * Carries out each channel operation by calling one of three player libraries on the channel's
 * port, chosen by the kind that open or OpenFile set last. An operation that a kind has no branch
 * for answers false or zero. The usual path is open or OpenFile, then StartPreview, then InputData
 * for a stream, and at the end Stop followed by the matching close. InputData hands a packet first
 * to the player and then, under m_recordMutex, to the local and the player recording, so recording
 * does not depend on decoding. Stopping or closing the player leaves the recordings running; they
 * have stops of their own.
 */
#include "core/media/DecodeSoftChannel.h"

#include "core/base/CodePage.h"
#include "core/base/DebugLog.h"
#include "platform/player/dhplay/DhPlay.h"
#include "platform/player/dunmo/Dunmo.h"
#include "platform/player/playm4/PlayM4.h"

#include <algorithm>
#include <cstring>
#include <ctime>

// open hands these bytes to PlayM4 for every stream of that kind, since its own caller passes no
// header.
const uint8_t CDecodeSoftChannel::kPlayM4Header[kPlayM4HeaderSize] = {
    0x34, 0x48, 0x4B, 0x48, 0xFE, 0xB3, 0xD0, 0xD6, 0x08, 0x03, 0x04, 0x20, 0x00, 0x00,
    0x00, 0x00, 0x03, 0x10, 0x01, 0x10, 0x01, 0x10, 0x10, 0x00, 0x80, 0x3E, 0x00, 0x00,
    0x60, 0x01, 0x20, 0x01, 0x11, 0x10, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
};

namespace {

// Dunmo option values the channel and the talk port set before playing.
constexpr int32_t kDunmoPlayOption = 8;

// A byte the own-protocol stream is opened with as its header.
const uint8_t kDunmoStreamHeader[1] = {0};

// Six int32 of the frame clock: year, month, day, hour, minute, second.
constexpr int kFrameTimeBytes = 6 * int(sizeof(int32_t));

// Does nothing on purpose: OpenFile gives it to dhplay as the file-end notification, separate from
// the callback that SetPlayCallback registers.
void ignoreFileEnd(int32_t, void*) {}

void ignoreDecodedPicture(int32_t, const uint8_t*, int32_t, const DunmoFrameInfo*, void*) {}

} // namespace

CDecodeSoftChannel::CDecodeSoftChannel(int32_t port) : CDecodeChannel(port) {}

// Neither this nor the base destructor stops or closes the player, so Stop and the matching close
// belong before the delete.
CDecodeSoftChannel::~CDecodeSoftChannel() = default;

// The narrower of the two Dunmo tests: it guards sound, colour, speed, seeking and feeding, and
// decides whether the channel writes the player recording itself.
bool CDecodeSoftChannel::isDunmoKind() const
{
    const int32_t kind = playerKind();
    return kind == kPlayerOwnProtocol || kind == kPlayerOnvif;
}

// The wider test, which adds the plain-file and file-only kinds. It guards what those share with
// the rest: play, stop, closing a file and render status. Swapping one test for the other changes
// which kinds an operation accepts.
bool CDecodeSoftChannel::isDunmoPlayerKind() const
{
    const int32_t kind = playerKind();
    return isDunmoKind() || kind == kPlayerPlainFile || kind == kPlayerFileOnly;
}

bool CDecodeSoftChannel::SetStreamFlag(int flag)
{
    return Dunmo_SetStreamFlag(GetPort(), flag) != 0;
}

bool CDecodeSoftChannel::SetDisplayRegion(uintptr_t, int x1, int y1, int x2, int y2, void*, bool enable)
{
    if (playerKind() != kPlayerOwnProtocol)
        return false;
    const DunmoRect rect{x1, y1, x2, y2};
    // When disabling, a null rectangle goes along with flag 0, and the coordinates are ignored.
    return Dunmo_SetDisplayRegion(GetPort(), 0, enable ? &rect : nullptr, 0, enable ? 1 : 0) != 0;
}

bool CDecodeSoftChannel::open(int32_t kind, int mode)
{
    // Set before the check for an open channel, so a second open changes the kind that later calls
    // go by, while the stream and its mode stay as they are.
    setPlayerKind(kind);
    if (isOpen())
        return true;
    const int32_t port = GetPort();
    const bool fileLike = mode == kStreamModeFile;
    bool opened = false;
    switch (kind) {
    case kPlayerOwnProtocol:
    case kPlayerOnvif:
    case kPlayerPlainFile:
        // Opened needs both calls here: Dunmo takes the mode only once the stream exists, and a
        // refused mode counts as a failed open.
        if (Dunmo_OpenStream(port, kDunmoStreamHeader, sizeof kDunmoStreamHeader, kStreamBufferSize))
            opened = Dunmo_SetStreamOpenMode(port, fileLike ? DUNMO_STREAM_FILE : DUNMO_STREAM_REALTIME) != 0;
        break;
    case kPlayerHikvision:
        opened = PlayM4_OpenStream(port, kPlayM4Header, kPlayM4HeaderSize, kStreamBufferSize) != 0;
        // For PlayM4 the open alone decides; the answer to the mode call is not looked at.
        if (opened)
            PlayM4_SetStreamOpenMode(port, fileLike ? PLAYM4_STREAM_FILE : PLAYM4_STREAM_REALTIME);
        break;
    case kPlayerDahua:
        // The mode goes to dhplay before the stream is opened, the reverse of the two players
        // above.
        DhPlay_SetStreamOpenMode(port, fileLike ? DHPLAY_STREAM_FILE : DHPLAY_STREAM_REALTIME);
        opened = DhPlay_OpenStream(port, nullptr, 0, kStreamBufferSize) != 0;
        break;
    case kPlayerRecordOnly:
        // No player is involved, so there is nothing that could fail; the open flag alone makes
        // the channel count as open.
        opened = true;
        break;
    default:
        break;
    }
    if (opened)
        setOpen(true);
    return opened;
}

bool CDecodeSoftChannel::CloseStream()
{
    if (!isOpen())
        return true;
    const int32_t port = GetPort();
    bool closed = false;
    switch (playerKind()) {
    case kPlayerOwnProtocol:
    case kPlayerOnvif:
    case kPlayerPlainFile:
        closed = Dunmo_CloseStream(port) != 0;
        break;
    case kPlayerHikvision:
        closed = PlayM4_CloseStream(port) != 0;
        break;
    case kPlayerDahua:
        closed = DhPlay_CloseStream(port) != 0;
        break;
    default:
        break;
    }
    // Cleared even when the player refuses to close. Were it left set, the next open would return
    // early without opening anything.
    setOpen(false);
    return closed;
}

bool CDecodeSoftChannel::OpenFile(int32_t kind, const char* path)
{
    setPlayerKind(kind);
    // The path passes through this buffer, so one longer than it holds does not reach the player
    // whole.
    char file[256] = {};
    pelko::copyBounded(path, file, sizeof file);
    const int32_t port = GetPort();
    bool opened = false;
    switch (kind) {
    case kPlayerOwnProtocol:
    case kPlayerOnvif:
    case kPlayerPlainFile:
    case kPlayerFileOnly:
        // The notification is set before the file is opened, here to none and for dhplay to a
        // function that does nothing.
        Dunmo_SetFileEndNotify(port, nullptr, this);
        opened = Dunmo_OpenFile(port, file) != 0;
        break;
    case kPlayerHikvision:
        opened = PlayM4_OpenFile(port, file) != 0;
        break;
    case kPlayerDahua:
        DhPlay_SetFileEndNotify(port, ignoreFileEnd, this);
        opened = DhPlay_OpenFile(port, file) != 0;
        break;
    default:
        break;
    }
    setOpen(opened);
    return opened;
}

// Goes by the kind and not by the open flag, so the player is asked to close even when the channel
// is already marked closed.
bool CDecodeSoftChannel::CloseFile()
{
    const int32_t port = GetPort();
    bool closed = false;
    if (isDunmoPlayerKind())
        closed = Dunmo_CloseFile(port) != 0;
    else if (playerKind() == kPlayerHikvision)
        closed = PlayM4_CloseFile(port) != 0;
    else if (playerKind() == kPlayerDahua)
        closed = DhPlay_CloseFile(port) != 0;
    setOpen(false);
    return closed;
}

bool CDecodeSoftChannel::StartPreview()
{
    m_previewCount = 0;
    const int32_t port = GetPort();
    const uintptr_t window = GetWnd();
    if (isDunmoPlayerKind()) {
        // Set ahead of every Play; its result is not checked, so only Play decides the answer.
        Dunmo_SetOption(port, kDunmoPlayOption);
        if (Dunmo_Play(port, window))
            return true;
        qCDebug(lcPelkoEngine).noquote() << QStringLiteral("DUNMO_Play:%1").arg(Dunmo_GetLastError(port));
        return false;
    }
    switch (playerKind()) {
    case kPlayerHikvision:
        return PlayM4_Play(port, window) != 0;
    case kPlayerDahua:
        return DhPlay_Play(port, window) != 0;
    // There is no picture to show, but a true answer lets a caller start this kind by the same
    // steps as the others.
    case kPlayerRecordOnly:
        return true;
    default:
        return false;
    }
}

// Ends playing only. The stream or file stays open and the open flag stays set until CloseStream
// or CloseFile.
bool CDecodeSoftChannel::Stop()
{
    const int32_t port = GetPort();
    if (isDunmoPlayerKind())
        return Dunmo_Stop(port) != 0;
    if (playerKind() == kPlayerHikvision)
        return PlayM4_Stop(port) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_Stop(port) != 0;
    return false;
}

bool CDecodeSoftChannel::InputData(intptr_t, const uint8_t* data, int32_t length, int32_t, int32_t value1,
                                   int32_t value2, int32_t alternate)
{
    // Returns before the recordings as well, so while this is set a packet reaches neither player
    // nor file.
    if (m_inputSuppressed)
        return false;
    // The length is cast to unsigned below, where -1 would become 4294967295 bytes.
    if (length < 0)
        return false;
    const int32_t port = GetPort();
    bool decoded = false;
    switch (playerKind()) {
    case kPlayerOwnProtocol:
    case kPlayerOnvif:
        // In the alternate form the player reads value1 bytes, while the recordings below still go
        // by length.
        decoded = alternate == 0 ? Dunmo_InputData(port, data, uint32_t(length)) != 0
                                 : Dunmo_InputDataEx(port, data, value1, value2) != 0;
        break;
    case kPlayerHikvision:
        decoded = PlayM4_InputData(port, data, uint32_t(length)) != 0;
        break;
    case kPlayerDahua:
        decoded = DhPlay_InputData(port, data, uint32_t(length)) != 0;
        break;
    case kPlayerRecordOnly:
        decoded = true;
        break;
    default:
        break;
    }
    // The recordings follow the packet whatever the player made of it.
    if (data && length > 0) {
        // Taken only now, after the player has had the packet, so a start or stop on another
        // thread waits for the file work at most and not for the decoder.
        std::lock_guard<std::mutex> lock(m_recordMutex);
        m_localRecording.feed(data, size_t(length), isDunmoKind());
        m_playerRecording.feed(data, size_t(length), isDunmoKind());
    }
    return decoded;
}

// PlayM4 has no branch here, nor in the colour, speed, position and stepping calls below, so that
// kind gets false from them.
bool CDecodeSoftChannel::OpenSound()
{
    if (isDunmoKind())
        return Dunmo_PlaySound(GetPort()) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_PlaySound(GetPort()) != 0;
    return false;
}

bool CDecodeSoftChannel::CloseSound()
{
    if (isDunmoKind())
        return Dunmo_StopSound(GetPort()) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_StopSound(GetPort()) != 0;
    return false;
}

bool CDecodeSoftChannel::CapturePicture(const char* path)
{
    // Takes in the plain-file kind, which isDunmoKind leaves out. Only Dunmo is told the picture
    // format; the other two get just the path.
    if (isDunmoKind() || playerKind() == kPlayerPlainFile)
        return Dunmo_CapturePicture(GetPort(), path, DUNMO_CAPTURE_BMP) != 0;
    if (playerKind() == kPlayerHikvision)
        return PlayM4_CapturePicture(GetPort(), path) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_CatchPic(GetPort(), path) != 0;
    return false;
}

bool CDecodeSoftChannel::SetColor(int brightness, int contrast, int saturation, int hue)
{
    // The values go to the player as given; unlike SetVolume, nothing is clamped to the range
    // here.
    if (isDunmoKind())
        return Dunmo_SetColor(GetPort(), 0, brightness, contrast, saturation, hue) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_SetColor(GetPort(), 0, brightness, contrast, saturation, hue) != 0;
    return false;
}

// For a kind without a branch the four outputs are left untouched, so look at the answer before
// using them.
bool CDecodeSoftChannel::GetColor(int* brightness, int* contrast, int* saturation, int* hue)
{
    if (isDunmoKind())
        return Dunmo_GetColor(GetPort(), 0, brightness, contrast, saturation, hue) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_GetColor(GetPort(), 0, brightness, contrast, saturation, hue) != 0;
    return false;
}

bool CDecodeSoftChannel::Fast()
{
    if (isDunmoKind())
        return Dunmo_Fast(GetPort()) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_Fast(GetPort()) != 0;
    return false;
}

bool CDecodeSoftChannel::Slow()
{
    if (isDunmoKind())
        return Dunmo_Slow(GetPort()) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_Slow(GetPort()) != 0;
    return false;
}

bool CDecodeSoftChannel::Pause(bool pause)
{
    const int32_t port = GetPort();
    if (isDunmoKind()) {
        const bool paused = Dunmo_Pause(port, pause ? 1 : 0) != 0;
        // Resuming plays again in the window the player already has.
        if (!pause)
            Dunmo_Play(port, 0);
        // The answer is that of the pause call alone; a Play that fails on resuming does not show
        // in it.
        return paused;
    }
    if (playerKind() == kPlayerDahua)
        return DhPlay_Pause(port, pause ? 1 : 0) != 0;
    return false;
}

bool CDecodeSoftChannel::SetPlayPos(float position)
{
    if (isDunmoKind())
        return Dunmo_SetPlayPos(GetPort(), position) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_SetPlayPos(GetPort(), position) != 0;
    return false;
}

float CDecodeSoftChannel::GetPlayPos()
{
    if (isDunmoKind())
        return Dunmo_GetPlayPos(GetPort());
    if (playerKind() == kPlayerDahua)
        return DhPlay_GetPlayPos(GetPort());
    // Zero is also the start of a file, so the value alone does not tell an unsupported kind from
    // one that has not moved.
    return 0.0f;
}

int64_t CDecodeSoftChannel::GetPlayedTime()
{
    if (isDunmoKind())
        return int64_t(Dunmo_GetPlayedTime(GetPort()));
    // dhplay gets zero here although it has a frame clock; for that kind ask GetFrameTime.
    return 0;
}

bool CDecodeSoftChannel::NextFrame()
{
    if (isDunmoKind())
        return Dunmo_NextFrame(GetPort()) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_NextFrame(GetPort()) != 0;
    return false;
}

bool CDecodeSoftChannel::PrevFrame()
{
    if (isDunmoKind())
        return Dunmo_PrevFrame(GetPort()) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_PrevFrame(GetPort()) != 0;
    return false;
}

// The option number is not used: both players take only the value.
bool CDecodeSoftChannel::SetPlayerOption(int, int value)
{
    if (isDunmoKind())
        return Dunmo_SetPlayerOption(GetPort(), value) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_SetPlayerOption(GetPort(), value) != 0;
    return false;
}

int CDecodeSoftChannel::GetPlayerOption()
{
    if (isDunmoKind())
        return Dunmo_GetPlayerOption(GetPort());
    if (playerKind() == kPlayerDahua)
        return DhPlay_GetPlayerOption(GetPort());
    return 0;
}

bool CDecodeSoftChannel::PrepareSeek()
{
    if (isDunmoKind())
        return Dunmo_PrepareSeek(GetPort()) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_PrepareSeek(GetPort()) != 0;
    return false;
}

bool CDecodeSoftChannel::ResetBuffer()
{
    const int32_t port = GetPort();
    if (isDunmoKind()) {
        // Each buffer is reset and its result kept before the two are joined, so a failure on the
        // render side does not leave old source data behind.
        const bool render = Dunmo_ResetBuffer(port, DUNMO_BUF_VIDEO_RENDER) != 0;
        const bool source = Dunmo_ResetBuffer(port, DUNMO_BUF_VIDEO_SOURCE) != 0;
        return render && source;
    }
    if (playerKind() == kPlayerDahua) {
        const bool render = DhPlay_ResetBuffer(port, DHPLAY_BUF_VIDEO_RENDER) != 0;
        const bool source = DhPlay_ResetBuffer(port, DHPLAY_BUF_VIDEO_SOURCE) != 0;
        return render && source;
    }
    return false;
}

bool CDecodeSoftChannel::RefreshPlayer()
{
    if (isDunmoKind())
        return Dunmo_RefreshPlay(GetPort()) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_RefreshPlay(GetPort()) != 0;
    return false;
}

bool CDecodeSoftChannel::GetFrameTime(int, int timeKind, char* buffer, int size, int* written)
{
    // Time kinds are numbered as dhplay numbers its queries, and the Dunmo branch answers to the
    // same number.
    if (timeKind != DHPLAY_QUERY_FRAME_TIME)
        return false;
    if (isDunmoKind()) {
        // Written before the buffer is checked, so a call with a null or short buffer fails but
        // still learns the size needed, 6 x 4 = 24 bytes.
        if (written)
            *written = kFrameTimeBytes;
        if (!buffer || size < kFrameTimeBytes)
            return false;
        // The played time is taken as seconds since 1970. A clock still at zero becomes a date
        // around the start of 1970, which frameSeconds rejects by its year.
        const std::time_t played = std::time_t(Dunmo_GetPlayedTime(GetPort()));
        std::tm local{};
        if (!localtime_r(&played, &local))
            return false;
        // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
        const int32_t fields[6] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                   local.tm_hour,        local.tm_min,     local.tm_sec};
        // Copied as bytes, since a char buffer need not be aligned for int32.
        std::memcpy(buffer, fields, sizeof fields);
        return true;
    }
    if (playerKind() == kPlayerDahua)
        return DhPlay_QueryInfo(GetPort(), DHPLAY_QUERY_FRAME_TIME, buffer, size, written) != 0;
    return false;
}

bool CDecodeSoftChannel::StartPlayerRecord(const char* path, int)
{
    if (!isOpen() || !path)
        return false;
    const int32_t kind = playerKind();
    if (isDunmoKind() || kind == kPlayerDahua) {
        // Written here, as the local recording is, rather than by the player's data record: the
        // file is then a playable AVI from its first key picture however the recording ends, and
        // a write that fails is told.
        std::lock_guard<std::mutex> lock(m_recordMutex);
        std::string note;
        // The swap empties the stored note under the lock that setRecordNote uses, so the next
        // recording does not inherit it. The note is used up even if the start fails.
        note.swap(m_recordNote);
        return m_playerRecording.start(path, note);
    }
    if (kind == kPlayerPlainFile) {
        // A second start replaces the first file rather than leaking it.
        if (m_playerRecordFile)
            std::fclose(m_playerRecordFile);
        // Append mode keeps what a file of that name already holds and adds after it. With glibc,
        // "e" closes the descriptor on exec, so child programs do not inherit it.
        m_playerRecordFile = std::fopen(path, "ab+e");
        return m_playerRecordFile != nullptr;
    }
    return false;
}

// Goes by the present kind, so a recording must be stopped before the channel takes a kind from
// another branch. It locks m_recordMutex itself, so a caller must not hold it.
bool CDecodeSoftChannel::StopPlayerRecord()
{
    const int32_t kind = playerKind();
    if (isDunmoKind() || kind == kPlayerDahua) {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        return m_playerRecording.stop(nullptr);
    }
    if (kind == kPlayerPlainFile) {
        if (m_playerRecordFile) {
            std::fclose(m_playerRecordFile);
            m_playerRecordFile = nullptr;
        }
        // True even when no file was open, so stopping twice does no harm.
        return true;
    }
    return false;
}

// Unlike StartPlayerRecord, this neither needs an open channel nor looks at the kind, and it turns
// away an empty path. The note is taken in the same way.
bool CDecodeSoftChannel::StartRecord(const char* path)
{
    if (!path || !*path)
        return false;
    std::lock_guard<std::mutex> lock(m_recordMutex);
    std::string note;
    note.swap(m_recordNote);
    return m_localRecording.start(path, note);
}

bool CDecodeSoftChannel::StopRecord(int* wasH265)
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    return m_localRecording.stop(wasH265);
}

bool CDecodeSoftChannel::IsRecording()
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    return m_localRecording.active();
}

bool CDecodeSoftChannel::SetVolume(int volume)
{
    // Needed before the 16-bit cast below: 65536 would wrap to 0 and turn the loudest request into
    // silence.
    volume = std::clamp(volume, 0, pelko::media::kVolumeMax);
    if (isDunmoKind())
        return Dunmo_SetVolume(GetPort(), uint16_t(volume)) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_SetVolume(GetPort(), uint32_t(volume)) != 0;
    return false;
}

int CDecodeSoftChannel::GetVolume()
{
    // The mask keeps the result within 0..65535, the range that levelFromVolume reads.
    if (isDunmoKind())
        return int(Dunmo_GetVolume(GetPort()) & 0xFFFFu);
    if (playerKind() == kPlayerDahua)
        return int(DhPlay_GetVolume(GetPort()) & 0xFFFFu);
    return 0;
}

bool CDecodeSoftChannel::GetPictureSize(int* width, int* height)
{
    if (!width || !height)
        return false;
    // The player writes into locals, so a failed call cannot leave the caller with half a size. Of
    // the Dunmo kinds, only the own-protocol one is asked.
    int32_t w = 0, h = 0;
    bool ok = false;
    if (playerKind() == kPlayerOwnProtocol)
        ok = Dunmo_GetPictureSize(GetPort(), &w, &h) != 0;
    else if (playerKind() == kPlayerDahua)
        ok = DhPlay_GetPictureSize(GetPort(), &w, &h) != 0;
    if (ok) {
        *width = w;
        *height = h;
    }
    return ok;
}

// Goes to Dunmo whatever the kind, as SetStreamFlag does.
bool CDecodeSoftChannel::SetPlayerMode(int mode)
{
    const bool ok = Dunmo_SetPlayMode(GetPort(), mode) != 0;
    Dunmo_GetLastError(GetPort());
    return ok;
}

// The player gets the callback and user pointer directly and the channel keeps no copy, so user
// must stay valid for as long as the player may call.
bool CDecodeSoftChannel::SetPlayCallback(int, DecodePlayCallback callback, void* user)
{
    if (isDunmoKind())
        return Dunmo_SetFileEndCallBack(GetPort(), callback, user) != 0;
    if (playerKind() == kPlayerDahua)
        return DhPlay_SetFileEndCallBack(GetPort(), callback, user) != 0;
    return false;
}

bool CDecodeSoftChannel::SetStatusCallback(int, DecodeStatusCallback, void*)
{
    return true;
}

int CDecodeSoftChannel::SetDecodeCallback(int kind, int value1, int value2)
{
    m_decodeCallbackState = -1;
    if (kind == 1) {
        Dunmo_SetDecodeCallBack(GetPort(), ignoreDecodedPicture, this);
    } else if (kind == 2) {
        m_decodeValue1 = value1;
        m_decodeValue2 = value2;
        Dunmo_SetDecodeCallBackEx(GetPort(), ignoreDecodedPicture, this);
    }
    return 0;
}

int CDecodeSoftChannel::ResizeRgbBuffer(int, int, int, int width, int height, int, int)
{
    if (width <= 0 || height <= 0)
        return 0;
    // A call with an unchanged size keeps the buffer and its contents.
    if (!m_rgbBuffer || width != m_rgbWidth || height != m_rgbHeight) {
        // The old buffer is freed first, so the two never take up memory together. If the
        // allocation then throws, the pointer is null and the next call allocates again, whatever
        // the stored size.
        m_rgbBuffer.reset();
        // Three bytes a pixel: 352 x 288 takes 304128. The sides are widened to size_t first so
        // that the product is not computed in int.
        m_rgbBuffer = std::make_unique<uint8_t[]>(size_t(width) * size_t(height) * 3);
    }
    m_rgbWidth = width;
    m_rgbHeight = height;
    return 0;
}

int CDecodeSoftChannel::SetRenderStatus(bool render)
{
    // The wider test applies, so plain-file and file-only channels can switch drawing too.
    if (!isDunmoPlayerKind())
        return 0;
    // The player takes the setting by address, so it needs a variable that lives through the call.
    const int32_t enable = render ? 1 : 0;
    return Dunmo_SetRenderOption(GetPort(), DUNMO_RENDER_ENABLE, &enable) != 0 ? 1 : 0;
}
