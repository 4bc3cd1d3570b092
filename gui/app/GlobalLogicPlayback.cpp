// The facade's record search, playback and downloads: the wrappers, the playback and download
// events, the position callback and the playback state that the operation log follows.
#include "gui/app/ClientSettings.h"
#include "gui/app/CrossThreadFence.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/GlobalLogicParts.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace logicparts;

namespace {

// Buffer size of one local search, in records. The count that comes back is held to it, so a
// search reports at most 1024 records through recordSearched.
constexpr int kLocalRecordCount = 1024;

} // namespace

// ---- record search, playback and download ------------------------------------------------------

int CGlobalLogic::queryLocalRecordByChannel(long device, int channel, const QDateTime& begin,
                                            const QDateTime& end, int type)
{
    std::vector<Pelko_RecordInfo> records(kLocalRecordCount);
    // Cleared as one block of bytes, so the front record that goes out with a search that found
    // nothing holds zeros wherever the library wrote nothing.
    std::memset(records.data(), 0, records.size() * sizeof(Pelko_RecordInfo));
    int count = kLocalRecordCount;
    const int result = Pelko_Client_QureyLocalRecordByChannel(device, channel, timeValue(begin),
                                                              timeValue(end), type, records.data(), &count);
    // A result of 0 or below still emits once, with -1 in the last argument where found records
    // carry 0, so that a listener learns the search gave nothing. records.front() is valid here
    // because the vector always has its full size.
    if (result <= 0) {
        emit recordSearched(device, channel, records.front(), -1);
        return result;
    }
    // count goes in as the capacity and is changed by the call. It is held between 0 and 1024 so
    // that the loop stays inside the vector: 1500 would become 1024, and -3 would become 0.
    count = std::max(0, std::min(count, kLocalRecordCount));
    for (int i = 0; i < count; ++i)
        emit recordSearched(device, channel, records[size_t(i)], 0);
    return result;
}

// Unlike the search by channel, this one emits nothing when the result is 0 or below; the caller
// has only the return value to go by.
int CGlobalLogic::queryLocalRecordByWnd(int window, const QDateTime& begin, const QDateTime& end, int type)
{
    std::vector<Pelko_RecordInfo> records(kLocalRecordCount);
    std::memset(records.data(), 0, records.size() * sizeof(Pelko_RecordInfo));
    int count = kLocalRecordCount;
    const int result = Pelko_Client_QureyLocalRecordByWnd(window, timeValue(begin), timeValue(end), type,
                                                          records.data(), &count);
    if (result <= 0)
        return result;
    count = std::max(0, std::min(count, kLocalRecordCount));
    for (int i = 0; i < count; ++i) {
        // The caller names just a window, so the device and channel of the signal come from each
        // record.
        const Pelko_RecordInfo& r = records[size_t(i)];
        emit recordSearched(r.DeviceID, r.Channel, r, 0);
    }
    return result;
}

// Emits nothing itself: the records of a device reach listeners through playbackEvent, which turns
// each PELKO_EVENT_DEVICE_RECORD_FOUND into recordSearched.
int CGlobalLogic::queryDeviceRecord(long device, int channel, const QDateTime& begin, const QDateTime& end,
                                    int type, int userValue)
{
    return Pelko_Client_QueryDeviceRecord(device, channel, timeValue(begin), timeValue(end), type, userValue);
}

int CGlobalLogic::playbackByFile(int window, const QList<Pelko_RecordInfo>& files, const QDateTime& start)
{
    // The library takes a plain array, so the list is copied into contiguous memory; an empty list
    // goes over as null with a count of 0. onPlayPosition gets this object back as its user
    // pointer, so the object must outlive the callbacks.
    const std::vector<Pelko_RecordInfo> records(files.begin(), files.end());
    return Pelko_Client_PlaybackByFile(window, records.empty() ? nullptr : records.data(),
                                       int(records.size()), timeValue(start), &CGlobalLogic::onPlayPosition,
                                       this);
}

int CGlobalLogic::stopPlayback(int window)
{
    const int result = Pelko_Client_StopPlayback(window);
    // A stop asked for here carries zeros where the state event in playbackEvent gives the device,
    // the channel and the number from d2.
    if (result > 0)
        emit playbackStoped(true, 0, 0, 0);
    return result;
}

int CGlobalLogic::pausePlayback(int window)
{
    const int result = Pelko_Client_PasuePlayback(window);
    // The status is read back instead of assuming that the call paused: 2 shows the paused style,
    // another value takes it away. A refused call shows the stopped style.
    if (result > 0)
        emit emitChangedPausedStyle(Pelko_Client_GetPlaybackStatus(window) == 2);
    else
        emit emitChangedStopedStyle(true);
    return result;
}

int CGlobalLogic::fastPlayback(int window)
{
    return Pelko_Client_FastPlayback(window);
}

int CGlobalLogic::slowPlayback(int window)
{
    return Pelko_Client_SlowPlayback(window);
}

int CGlobalLogic::seekPlayback(int window, int position)
{
    return Pelko_Client_SeekPlayback(window, position);
}

int CGlobalLogic::getPlaybackStatus(int window)
{
    return Pelko_Client_GetPlaybackStatus(window);
}

int CGlobalLogic::playbackNextFrame(int window)
{
    return Pelko_Client_PlaybackNextFrame(window);
}

int CGlobalLogic::playbackPreFrame(int window)
{
    return Pelko_Client_PlaybackPreFrame(window);
}

int CGlobalLogic::getPlayStatus(int window, int* kind)
{
    return Pelko_Client_GetPlayStatus(window, kind);
}

int CGlobalLogic::getPlaySpeed(int window)
{
    return Pelko_Client_GetPlaySpeed(window);
}

int CGlobalLogic::startDownloadRecordFile(const Pelko_RecordInfo& file)
{
    // Downloads share onPlayPosition with playback, so their positions also come out through
    // playbackTimePos. The log gets the file just when the result is at least 1.
    const int result = Pelko_Client_StartDownloadRecordFile(&file, &CGlobalLogic::onPlayPosition, this);
    if (result >= 1)
        m_log.download(file);
    return result;
}

int CGlobalLogic::stopDownloadRecordFile(int downloadId)
{
    return Pelko_Client_StopDownloadRecordFile(downloadId);
}

int CGlobalLogic::downloadByTime(const Pelko_DownloadByTimeInfo& request)
{
    return Pelko_Client_DownloadByTime(&request, &CGlobalLogic::onPlayPosition, this);
}

int CGlobalLogic::convertH264ToAvi(const QString& source, const QString& target)
{
    return Pelko_Client_ChangedRecordFormatFromH264ToAVI(source, target);
}

int CGlobalLogic::setDownloadPath(const QString& path)
{
    return Pelko_Client_SetDownloadPath(path.toLocal8Bit().constData());
}

QString CGlobalLogic::getDownloadPath()
{
    return libraryPath([](char* buffer, int size) { return Pelko_Client_GetDownloadPath(buffer, size); });
}

// ---- playback events (library threads) ---------------------------------------------------------

bool CGlobalLogic::playbackEvent(const LibraryEvent& e)
{
    // The return value tells whether the event was handled here. This is the one event of the
    // device kind that is taken; the rest must be of the window kind.
    if (e.kind == PELKO_EVENT_KIND_DEVICE && e.code == PELKO_EVENT_DEVICE_RECORD_FOUND) {
        Pelko_RecordInfo record;
        std::memset(&record, 0, sizeof record);
        // The record is copied out of the event's memory; without a pointer the zeroed record goes
        // out.
        if (e.d1)
            std::memcpy(&record, e.d1, sizeof record);
        emit recordSearched(e.dev, e.p1, record, e.p2);
        return true;
    }
    if (e.kind != PELKO_EVENT_KIND_WINDOW)
        return false;
    switch (e.code) {
    case PELKO_EVENT_PLAYBACK_OPENED:
        // The tag packs both numbers into one value: device 5 with channel 2 gives 0x02000005.
        emit openPlaybackRsp(e.p2, windowTag(e.dev, e.p1));
        return true;
    case PELKO_EVENT_PLAYBACK_CLOSED:
        emit closePlayBackRsp(e.p2);
        return true;
    case PELKO_EVENT_FILE_DOWNLOAD_PROGRESS:
        notifyDownloadFilesPos(e.dev, e.p1, e.p2, static_cast<const char*>(e.d1),
                               static_cast<const char*>(e.d2), e.p3);
        return true;
    case PELKO_EVENT_TIME_DOWNLOAD_PROGRESS:
        // d2 comes before d1 here, the reverse of the file download above, so the two cases can't
        // simply be merged.
        notifyDownloadByTimePos(e.dev, e.p1, e.p2, static_cast<const char*>(e.d2),
                                static_cast<const char*>(e.d1), e.p3);
        return true;
    case PELKO_EVENT_FILE_DOWNLOAD_ENDED:
        emit updateDownloadFileState(e.dev, e.p1, downloadText(e.d1), e.p2, e.p3, downloadText(e.d2));
        return true;
    case PELKO_EVENT_TIME_DOWNLOAD_ENDED:
        emit downloadByTimeState(e.dev, e.p1, downloadText(e.d1), e.p2, e.p3, downloadText(e.d2));
        return true;
    case PELKO_EVENT_PLAYBACK_PAUSED:
        playbackStateStep(e.p3);
        return true;
    case PELKO_EVENT_PLAYBACK_STATE:
        // p2 drives both signals: nonzero means stopped and not paused, 0 the opposite.
        // logPlayback also remembers the device and channel, which onPlayPosition needs when the
        // end comes.
        emit playbackStoped(e.p2 != 0, e.dev, e.p1, asInt(e.d2));
        emit emitChangedPausedStyle(e.p2 == 0);
        logPlayback(e.dev, e.p1, e.p2, e.p3);
        playbackStateStep(e.p3);
        return true;
    case PELKO_EVENT_PLAYBACK_SPEED:
        emit playbackFastedSpeed(e.p2);
        emit playbackSlowedSpeed(e.p2);
        return true;
    default:
        return false;
    }
}

// Moves the state that picks the closing log record: 0 is none, the first event makes it 1, and a
// p3 of 0 makes it 2. It never goes back here: p3 values of 1, 0, 1 give 1, 2, 2. Only the end
// position in onPlayPosition returns it to 0.
void CGlobalLogic::playbackStateStep(int p3)
{
    if (m_playbackState.load() == 0)
        m_playbackState = 1;
    if (p3 == 0)
        m_playbackState = 2;
}

void CGlobalLogic::onPlayPosition(int window, int position, int64_t playedTime, void* user)
{
    auto* logic = static_cast<CGlobalLogic*>(user);
    if (!logic)
        return;
    CCrossThreadFence::Guard fence;
    emit logic->playbackTimePos(window, position, long(playedTime));
    // -1 marks the end; other positions are just passed on.
    if (position != -1)
        return;
    // The end record of either kind closes the playback, so the next one starts from "none".
    const int state = logic->m_playbackState.load();
    // Both states log kind 1 and differ in the text index, 0 for state 2 and 1 for state 1. With
    // state 0 nothing is logged, so a repeated end adds no second record.
    if (state == 2)
        logic->logPlayback(logic->m_lastPlaybackDevice.load(), logic->m_lastPlaybackChannel.load(), 1, 0);
    else if (state == 1)
        logic->logPlayback(logic->m_lastPlaybackDevice.load(), logic->m_lastPlaybackChannel.load(), 1, 1);
    if (state == 1 || state == 2)
        logic->m_playbackState = 0;
}

void CGlobalLogic::notifyDownloadFilesPos(long dev, int p1, int p2, const char* text1, const char* text2,
                                          long p3)
{
    emit updateDownloadFilesPos(dev, p1, p2, downloadText(text1), downloadText(text2), p3);
}

void CGlobalLogic::notifyDownloadByTimePos(long dev, int p1, int p2, const char* text1, const char* text2,
                                           long p3)
{
    emit downloadByTimePosChanged(dev, p1, p2, downloadText(text1), downloadText(text2), p3);
}

// Passes a position on under the same fence as onPlayPosition, but leaves the playback state and
// the log alone.
void CGlobalLogic::notifyPlaybackTimePos(long a, long b, long c)
{
    CCrossThreadFence::Guard fence;
    emit playbackTimePos(a, b, c);
}
