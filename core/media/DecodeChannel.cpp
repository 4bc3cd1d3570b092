/*
 * Holds the part of a decode channel that needs no player library: the window handle and port, the
 * volume scale, the frame clock in seconds and the questions asked about the two recordings. The
 * recording methods pick the player or the local recording by their flag and share m_recordMutex
 * with the thread that feeds packets. What does need a player goes through virtual methods that
 * the derived class supplies.
 */
#include "core/media/DecodeChannel.h"

#include "platform/calendar/LocalCalendar.h"

#include <algorithm>

namespace pelko::media {

int volumeFromLevel(int level)
{
    level = std::clamp(level, 0, kVolumeLevels);
    // Multiplied before dividing to keep the fraction: level 5 gives 327675 / 10 = 32767. The
    // largest product, 655350, fits an int.
    return level * kVolumeMax / kVolumeLevels;
}

int levelFromVolume(int volume)
{
    volume = std::clamp(volume, 0, kVolumeMax);
    // The set side rounds toward zero, so a plain division would read most levels one lower;
    // one is added below the top level, which also reads level 0 back as 1.
    const int level = volume * kVolumeLevels / kVolumeMax;
    // Raw 32767 gives 327670 / 65535 = 4, and the added one restores level 5. Raw 65535 gives 10
    // and gets nothing added, so the result stays on the scale.
    return level < kVolumeLevels ? level + 1 : level;
}

} // namespace pelko::media

CDecodeChannel::CDecodeChannel(int32_t port) : m_port(port) {}

// Reads the frame clock as local time fields through the virtual GetFrameTime and turns them back
// into seconds. With a null pointer the call only tells whether a plausible time is there.
bool CDecodeChannel::frameSeconds(int64_t* seconds)
{
    if (!isOpen())
        return false;
    int32_t fields[6] = {};
    int written = 0;
    if (!GetFrameTime(0, 1, reinterpret_cast<char*>(fields), int(sizeof fields), &written))
        return false;
    // A player that has shown nothing yet answers the epoch or zeros.
    if (fields[0] < 1971 || fields[1] == 0 || fields[2] == 0)
        return false;
    if (seconds)
        *seconds =
            pelko::calendar::localToSeconds(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
    return true;
}

CDecodeChannel::~CDecodeChannel()
{
    if (m_playerRecordFile)
        std::fclose(m_playerRecordFile);
}

void CDecodeChannel::SetWnd(uintptr_t window)
{
    if (window)
        m_window.store(window);
}

uintptr_t CDecodeChannel::GetWnd() const
{
    return m_window.load();
}

void CDecodeChannel::ReservedQuery(int*, int*, int, int, int) {}

bool CDecodeChannel::ReservedCheck()
{
    return false;
}

void CDecodeChannel::SetPort(int32_t port)
{
    // Only the number changes. The derived class reads the port anew on each call, so later player
    // calls go to the new one.
    m_port.store(port);
}

int32_t CDecodeChannel::GetPort() const
{
    return m_port.load();
}

int CDecodeChannel::ReservedValue()
{
    return 0;
}

std::string CDecodeChannel::takeFinishedRecordPath(bool player)
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    return (player ? m_playerRecording : m_localRecording).takeFinishedPath();
}

// A start swaps the note out, so it serves one recording: whichever of the two starts first.
void CDecodeChannel::setRecordNote(std::string note)
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    m_recordNote = std::move(note);
}

int CDecodeChannel::recordWriteError(bool player) const
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    return (player ? m_playerRecording : m_localRecording).writeError();
}

bool CDecodeChannel::isPlayerRecording() const
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    return m_playerRecording.active();
}

bool CDecodeChannel::stopRecordLater(bool player, int* wasH265,
                                     std::shared_ptr<pelko::media::RecordingClose>* close)
{
    // Both outputs are cleared first, so the plain file return below leaves no stale close or
    // H.265 flag with the caller.
    if (close)
        close->reset();
    if (wasH265)
        *wasH265 = 0;
    // The plain file of that kind's player recording is the player's, closed as it always was.
    if (player && playerKind() == kPlayerPlainFile)
        return StopPlayerRecord();
    // Locked only after the plain file branch, because StopPlayerRecord does its own locking and
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(m_recordMutex);
    pelko::media::CStreamRecording& recording = player ? m_playerRecording : m_localRecording;
    // Read before stopLater, which ends the recording that active() asks about.
    const bool hadFile = recording.active();
    std::shared_ptr<pelko::media::RecordingClose> closing = recording.stopLater(wasH265);
    if (close)
        *close = std::move(closing);
    return hadFile;
}

std::shared_ptr<pelko::media::RecordingClose> CDecodeChannel::takeFinishedRecordClose(bool player)
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    return (player ? m_playerRecording : m_localRecording).takeFinishedClose();
}

std::string CDecodeChannel::recordPath(bool player) const
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    return (player ? m_playerRecording : m_localRecording).path();
}

std::string CDecodeChannel::lastRecordPath(bool player) const
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    return (player ? m_playerRecording : m_localRecording).lastPath();
}
