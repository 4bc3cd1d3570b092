#pragma once
// One recording of the stream a decode channel is fed: the window's local recording and the
// player recording of a live window each have one. A file whose name ends in ".avi" is an AVI
// file of the own-protocol stream (split into frames by the stream reader, written by CAviWriter,
// so that it plays whole even when the recording never ends as it should); any other file, or
// any stream the reader cannot split, is written raw, one packet behind, as it comes. A write
// that fails ends the recording there: the file keeps what the disk took and the error stays for
// the owner to tell.
//
// A file's last writes run apart from the recording (RecordingClose.h): stopLater() hands them
// over and answers at once, and so do the ends the recording comes to by itself (a failed write,
// an H.265 stream going on raw), which run on the data thread. stop() waits for them. An AVI file
// keeps its note after the close until its row is in the recorded-files index (dropAviNote).
//
// Not serialised: the decode channel calls it under its recording mutex (the data thread writes
// while the live-view module starts and stops).
#include "core/media/RecordingClose.h"
#include "platform/rilva/Rilva.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace pelko::media {

class CAviWriter;

class CStreamRecording
{
public:
    // The one-packet-behind raw writer keeps the last packet here until the next one comes.
    static constexpr size_t kPendingBufferSize = 1048576;
    // The stream reader's buffer, for the AVI files.
    static constexpr int32_t kReaderBufferSize = 1024000;
    static constexpr size_t kPathSize = 256;
    // Codecs of the recorded stream, as the stream reader reports them.
    static constexpr int32_t kCodecUnknown = -1;
    static constexpr int32_t kCodecH264 = 2;
    static constexpr int32_t kCodecH265 = 5;

    CStreamRecording() = default;
    ~CStreamRecording();
    CStreamRecording(const CStreamRecording&) = delete;
    CStreamRecording& operator=(const CStreamRecording&) = delete;

    // Starts a recording into a new file at path (its directory made when missing, its parent must
    // exist; a file or link that is at path already is left alone and the start fails), with the
    // note an AVI file carries while it runs. The file is not handed to programs the process
    // starts (close-on-exec). A recording that runs already ends here and
    // nothing new starts (false). False, with writeError() set, when the file cannot be made.
    bool start(const char* path, const std::string& note);
    // Ends the recording: the raw file's pending packet written, the AVI file's header and index.
    // *wasH265 tells whether the stream was H.265. Whether a file was open. A last write that
    // fails is kept as writeError(), as one while the recording ran.
    bool stop(int* wasH265);
    // Ends the recording as stop() does, its file's last writes handed to a close of their own:
    // the close of the file (also of one the recording ended by itself on a failed write, whose
    // close may still run), null when there is none. *wasH265 as with stop(). writeError() does
    // not get the close's error: the close tells it.
    std::shared_ptr<RecordingClose> stopLater(int* wasH265);
    bool active() const { return m_rawFile != nullptr || m_aviWriter != nullptr; }

    // The stream's next packet. ownStream: an own-protocol stream, which an AVI recording splits
    // into frames; any other stream is only ever written raw.
    void feed(const uint8_t* data, size_t length, bool ownStream);

    // The system's error (errno) of a file that could not be made or written, 0 when none; kept
    // until the next start.
    int writeError() const { return m_writeError; }
    // The running recording's path, empty when none.
    std::string path() const { return m_path; }
    // The path of the file the recording writes or last wrote (the raw H.265 file when the
    // recording went on as one), kept after it ended until the next start.
    std::string lastPath() const { return m_lastPath; }
    // An AVI file the recording finished by itself when the stream turned out to be H.265, once.
    std::string takeFinishedPath();
    // The close of that file, null when none.
    std::shared_ptr<RecordingClose> takeFinishedClose();

private:
    bool openRaw(const char* path);
    // Hands the open file (raw or AVI) to a close of its own and forgets it; null when none.
    std::shared_ptr<RecordingClose> closeFileLater();
    void writeRaw(const uint8_t* data, size_t length);
    void endOnWriteError(int error);
    // The stream is H.265, which the AVI file cannot hold: the recording goes on raw under the
    // same name with the extension "h265".
    void restartAsH265();

    CAviWriter* m_aviWriter = nullptr;
    RilvaHandle m_reader = 0; // made at the first AVI recording
    std::FILE* m_rawFile = nullptr;
    std::unique_ptr<uint8_t[]> m_pending; // kPendingBufferSize bytes, made at the first raw file
    size_t m_pendingLength = 0;
    std::string m_path;
    std::string m_lastPath;
    std::string m_finishedPath;
    std::shared_ptr<RecordingClose> m_finishedClose;
    std::shared_ptr<RecordingClose> m_endedClose; // of a file the recording ended on a failed write
    int32_t m_keyFrameSeen = 0;
    int32_t m_videoCodec = kCodecUnknown;
    bool m_h265RestartDone = false;
    bool m_aviMode = false;
    int m_writeError = 0;
};

} // namespace pelko::media
