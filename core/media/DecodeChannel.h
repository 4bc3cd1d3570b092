#pragma once
// A decode channel: the one object between a stream of media data and a video window. It owns
// one player port, opens a stream or a recorded file on it, plays into the window's native
// handle and answers the window's play, sound, picture, capture and speed operations. The
// channel also writes the local recording of the data that passes through it.
//
// The virtual operations keep the order they have always had; the live-view and playback modules
// and the preview and playback handles call them.
#include "core/media/StreamRecording.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

// Called by the player when a file has played to its end, with the channel's port: the local
// playback moves on to its next file.
using DecodePlayCallback = void (*)(int32_t port, void* user);
// A channel's status report to its owner (the pool).
using DecodeStatusCallback = void (*)(int32_t port, int32_t status, void* user);

// Player kinds: a channel's kind is the vendor id of the device it shows.
enum DecodePlayerKind : int32_t
{
    kPlayerOwnProtocol = 0, // Dunmo, private framed stream; display region and picture size
    kPlayerOnvif = 1,       // Dunmo
    kPlayerHikvision = 2,   // PlayM4
    kPlayerDahua = 3,       // dhplay
    kPlayerNone = 4,        // refuses everything
    kPlayerPlainFile = 5,   // Dunmo; its player recording is a plain file
    kPlayerFileOnly = 6,    // Dunmo, recorded files only
    kPlayerRecordOnly = 7,  // no player: the channel only records what it is fed
};

// Stream modes of open().
enum DecodeStreamMode : int32_t
{
    kStreamModeFile = 0,     // playback: paced by the player, the feeder is held back
    kStreamModeRealTime = 1, // live view: shown as soon as decoded
};

namespace pelko::media {

// Volume of the window's sound: callers think in levels 0..10, the players in 0..0xffff.
constexpr int kVolumeLevels = 10;
constexpr int kVolumeMax = 0xFFFF;
// A level as the raw player volume: level x 65535 / 10, rounded toward zero; levels outside
// 0..10 are clamped.
int volumeFromLevel(int level);
// A raw player volume read back as a level: raw x 10 / 65535, plus 1 below 10 (so level 0
// reads back as 1, 5 as 5 and 10 as 10).
int levelFromVolume(int volume);

} // namespace pelko::media

class CDecodeChannel
{
public:
    static constexpr size_t kRecordPathSize = 256;

    explicit CDecodeChannel(int32_t port);
    // Virtual so that the pool can delete any channel through this class.
    virtual ~CDecodeChannel();
    CDecodeChannel(const CDecodeChannel&) = delete;
    CDecodeChannel& operator=(const CDecodeChannel&) = delete;

    // Keeps the window handle (an X11 window id); a null handle is ignored.
    virtual void SetWnd(uintptr_t window);
    virtual uintptr_t GetWnd() const;
    // The stream flag of the live session (1 or 0), for every kind.
    virtual bool SetStreamFlag(int flag) = 0;
    // Does nothing.
    virtual void ReservedQuery(int* first, int* second, int a, int b, int c);
    // Shows only the rectangle (x1, y1)-(x2, y2) of the picture; kind 0 only. window and
    // data are not used.
    virtual bool SetDisplayRegion(uintptr_t window, int x1, int y1, int x2, int y2, void* data,
                                  bool enable) = 0;
    // Opens a stream for the player kind; mode: DecodeStreamMode. An open channel only
    // takes the new kind.
    virtual bool open(int32_t kind, int mode) = 0;
    // True when not open; clears the open flag in every case.
    virtual bool CloseStream() = 0;
    // Opens a recorded file for the player kind; the open flag becomes the result.
    virtual bool OpenFile(int32_t kind, const char* path) = 0;
    // Clears the open flag.
    virtual bool CloseFile() = 0;
    // Plays into the window handle.
    virtual bool StartPreview() = 0;
    virtual bool Stop() = 0;
    // One packet of the stream, on the SDK's data thread; returns the player's answer.
    // With `alternate` non-zero the own-protocol kinds feed value1 bytes tagged with value2.
    // handle and dataType are not used.
    virtual bool InputData(intptr_t handle, const uint8_t* data, int32_t length, int32_t dataType = 0,
                           int32_t value1 = 0, int32_t value2 = 0, int32_t alternate = 0) = 0;
    virtual bool OpenSound() = 0;
    virtual bool CloseSound() = 0;
    // The last picture as a 24-bit BMP.
    virtual bool CapturePicture(const char* path) = 0;
    // Brightness, contrast, saturation, hue; 0..128, 64 neutral.
    virtual bool SetColor(int brightness, int contrast, int saturation, int hue) = 0;
    virtual bool GetColor(int* brightness, int* contrast, int* saturation, int* hue) = 0;
    virtual bool Fast() = 0;
    virtual bool Slow() = 0;
    // Pause, or resume (play again in the window kept by the player).
    virtual bool Pause(bool pause) = 0;
    // Position 0..1 of a file.
    virtual bool SetPlayPos(float position) = 0;
    virtual float GetPlayPos() = 0;
    // Stream clock of the picture on screen (or seconds played), kinds 0 and 1.
    virtual int64_t GetPlayedTime() = 0;
    virtual bool NextFrame() = 0;
    virtual bool PrevFrame() = 0;
    // Pass-throughs to the player.
    virtual bool SetPlayerOption(int option, int value) = 0;
    virtual int GetPlayerOption() = 0;
    virtual bool PrepareSeek() = 0;
    // Drops the player's buffered data.
    virtual bool ResetBuffer() = 0;
    // Draws the last picture again.
    virtual bool RefreshPlayer() = 0;
    // Time kind 1: the frame clock as six int32 (year, month 1-12, day, hour, minute,
    // second) in buffer; *written gets the bytes that takes (24).
    virtual bool GetFrameTime(int reserved, int timeKind, char* buffer, int size, int* written) = 0;
    // The player recording of the stream; requires the channel open. The own-protocol kinds and
    // dhplay's are written by the channel itself (the player's data record cannot say that a write
    // failed), as the local recording is: an AVI file, or raw for a stream the reader cannot split.
    virtual bool StartPlayerRecord(const char* path, int value) = 0;
    virtual bool StopPlayerRecord() = 0;
    // Local recording of the fed data.
    virtual bool StartRecord(const char* path) = 0;
    virtual bool StopRecord(int* wasH265) = 0;
    virtual bool IsRecording() = 0;
    // Raw volume 0..0xffff (see pelko::media::volumeFromLevel).
    virtual bool SetVolume(int volume) = 0;
    virtual int GetVolume() = 0;
    // Kind 0 and 3 only; the outputs are written only on success.
    virtual bool GetPictureSize(int* width, int* height) = 0;
    virtual bool SetPlayerMode(int mode) = 0;
    // False.
    virtual bool ReservedCheck();
    // The player's file-end callback.
    virtual bool SetPlayCallback(int reserved, DecodePlayCallback callback, void* user) = 0;
    virtual bool SetStatusCallback(int reserved, DecodeStatusCallback callback, void* user) = 0;
    virtual void SetPort(int32_t port);
    virtual int32_t GetPort() const;
    virtual int SetDecodeCallback(int kind, int value1, int value2) = 0;
    virtual int ResizeRgbBuffer(int a, int b, int c, int width, int height, int d, int e) = 0;
    virtual int ReservedValue();
    // Drawing on or off; decoding goes on. 1 on success, else 0.
    virtual int SetRenderStatus(bool render) = 0;

    // True while a stream or file is open on the port.
    bool isOpen() const { return m_open.load(); }
    // The clock of the frame on screen (GetFrameTime kind 1, local time) as seconds since 1970;
    // false while the channel is closed or no frame has given a plausible time yet.
    bool frameSeconds(int64_t* seconds);
    int32_t playerKind() const { return m_playerKind.load(); }
    // The path of the running local recording (with player, of the player recording the channel
    // writes), empty when none.
    std::string recordPath(bool player = false) const;
    // The path of the file the recording writes or last wrote (StreamRecording::lastPath).
    std::string lastRecordPath(bool player = false) const;
    // A recording file that the channel finished by itself while the recording went on (an AVI
    // file closed when the stream turned out to be H.265), once; empty when none. The player
    // recording's own with player.
    std::string takeFinishedRecordPath(bool player = false);
    // What the next recording is of, kept in its AVI file while it runs so that a file left
    // unfinished can be finished and indexed later (CAviWriter::setNote). Taken by the next
    // StartRecord or StartPlayerRecord.
    void setRecordNote(std::string note);
    // The system's error (errno) of a local recording (or, with player, of the player recording)
    // whose file could not be written, 0 when none. A recording whose write fails is ended by the
    // channel itself (the file closed as a stop closes it, as far as the disk takes it;
    // IsRecording or isPlayerRecording false from then on); a file that could not be made fails
    // its start. The error stays until the next start.
    int recordWriteError(bool player = false) const;
    // Whether the player recording that the channel writes itself still runs.
    bool isPlayerRecording() const;
    // Ends the local recording (with player, the player recording) as StopRecord and
    // StopPlayerRecord do, but hands the file's last writes to a close of their own, which *close
    // gets (null when no file is to be closed): a disk slow to take them holds up neither this
    // call nor the data thread. Whether a file was open; *wasH265 as with StopRecord.
    bool stopRecordLater(bool player, int* wasH265, std::shared_ptr<pelko::media::RecordingClose>* close);
    // The close of the file takeFinishedRecordPath names, null when none.
    std::shared_ptr<pelko::media::RecordingClose> takeFinishedRecordClose(bool player = false);

protected:
    void setOpen(bool open) { m_open.store(open); }
    void setPlayerKind(int32_t kind) { m_playerKind.store(kind); }

    uint8_t m_spareFlag = 0;
    std::atomic<bool> m_open{false};
    std::atomic<int32_t> m_playerKind{0};
    std::atomic<int32_t> m_port;
    std::atomic<uintptr_t> m_window{0};
    std::FILE* m_playerRecordFile = nullptr; // kind 5

    // The recordings of the fed data, guarded by m_recordMutex (the data thread writes while the
    // live-view thread starts and stops): the local recording, and the player recording of the
    // kinds whose player recording the channel writes itself (StartPlayerRecord).
    mutable std::mutex m_recordMutex;
    pelko::media::CStreamRecording m_localRecording;
    pelko::media::CStreamRecording m_playerRecording;
    std::string m_recordNote;
};
