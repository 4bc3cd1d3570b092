#pragma once
// The library's own AVI writer for local recordings of own-protocol streams. Frames come in as
// the stream reader splits them, still behind their private headers; pictures go into "00dc"
// chunks (a key picture's chunk keeps its clock word in front), A-law audio is expanded to 16-bit
// PCM into "01wb" chunks; a chunk of odd size is followed by a zero pad byte, so that every
// chunk starts at an even offset as RIFF requires. The file is written front to back: 2048 bytes are kept for
// the header, which close() fills in before it appends the "idx1" index. The index is kept in memory and,
// every 30,000 entries, spilled to "<path>.idx", which close() copies in and deletes.
//
// A recording may end without close(): the program killed, the power gone, the disk full. So the
// header is written as soon as the first key picture is, and brought up to date every few
// seconds (sizes and frame counts, the data flushed to the disk), and a file cut anywhere after
// its first key picture still opens in a player, which reads the chunks without the index. While
// the recording runs, the header's filler also holds the writer's note (what the recording is of,
// so that a file left unfinished can be finished and indexed later, see AviRepair.h); close()
// writes the header of a finished file, whose filler is all zeros as always. The file is locked
// (flock) while the writer has it, so the repair leaves a recording that still runs alone.
//
// The file is made new (never through a link, never over a file that is there) and close-on-exec,
// so that no program the library starts holds it or its lock. The refresh's push to the disk runs
// on a thread of the writer's own: a slow disk then holds up neither the stream that is recorded
// nor the other streams its data thread delivers. Every write is checked to its end: a write, a
// push or the close that fails is kept as writeError(), and close() answers -1 with its error.
// close() writes the index before the header that counts it, and the note leaves the header
// only once both are on the disk: a recording killed while it stops is finished by the repair
// like any other. A recording whose row in the recorded-files index is still to be written keeps
// its note after close() (keepNoteAfterClose) until the row is in (dropAviNote, AviRepair.h): the
// next start lists a file that has a note and no row.
//
// The index's side file is made new as the recording is (never through a link, never over a file
// at its name) and goes with close(), also with one that fails.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace pelko::media {

// What the writer needs to know about a frame besides its bytes.
struct AviFrameInfo
{
    int32_t type = 0;    // 1 video, 2 audio, anything else written whole as a picture chunk
    int32_t subType = 0; // video: 0 key picture, else another picture
    int32_t audioBits = 0;
    int32_t audioRate = 0;
};

constexpr int32_t kAviFrameVideo = 1;
constexpr int32_t kAviFrameAudio = 2;

// Expands count G.711 A-law bytes to 16-bit samples (ITU-T G.711 table); *outLength gets the
// byte count, count x 2. Returns 1.
int alawToPcm16(const uint8_t* in, int16_t* out, int count, int* outLength);

class CAviWriter
{
public:
    static constexpr size_t kHeaderSize = 2048;
    static constexpr size_t kIndexEntries = 30000;
    static constexpr size_t kIndexEntrySize = 16;
    static constexpr size_t kIndexPathSize = 1024;
    static constexpr size_t kAudioSamples = 1024; // one audio chunk at most; longer frames are cut
    static constexpr size_t kIndexCopyBlock = 51200;
    static constexpr uint32_t kKeyFrameFlag = 0x10;

    // A writer on a new file at path; null, with errno set, when the file cannot be made (one is
    // there already, or a link) or the path and its ".idx" suffix do not fit.
    static CAviWriter* open(const char* path);
    // Appends one frame's chunk. 0, or -1 when the writer or the data is missing, the frame is
    // 16 bytes or less, or no key picture has been written yet (nothing is written then).
    static int writeFrame(CAviWriter* writer, const uint8_t* data, int length, const AviFrameInfo& frame);
    // Writes the index and the header, closes the file and frees the writer. -1 without a writer,
    // when no key picture ever came (the file is then closed as it is, without a header), and when
    // a write of the recording failed, now or before; *error then gets the system's error (errno),
    // 0 when none was written.
    static int close(CAviWriter* writer, int* error = nullptr);

    int32_t videoFrames() const { return m_videoFrames; }
    bool hasVideo() const { return m_videoSeen != 0; }
    // The system's error (errno) of the first write of the recording that failed (a chunk, the
    // index, the header or its push to the disk), 0 while every write was taken. Nothing more is
    // appended after it; close() still writes the header.
    int writeError() const { return m_writeError; }

    // The note kept in the header while the recording runs; cut to kNoteSize bytes.
    static constexpr size_t kNoteSize = 512;
    void setNote(const std::string& note);
    // The note stays in the header close() writes, until dropAviNote takes it out.
    void keepNoteAfterClose() { m_keepNote = true; }
    // How often the header is brought up to date while recording; zero: after every chunk.
    static constexpr std::chrono::milliseconds kDefaultHeaderRefresh{2000};
    void setHeaderRefresh(std::chrono::milliseconds every) { m_headerRefresh = every; }

    // Test seams. sync pushes a file's data to the disk (fdatasync when none is set). The close
    // step is called at each step of close() that leaves the file as a kill would find it.
    enum class CloseStep
    {
        IndexWritten,      // the index behind the data, the header as the last refresh wrote it
        HeaderWithNote,    // the final header, still with the note, on the disk
        HeaderWithoutNote, // the file as it stays (without a note kept after the close)
    };
    using SyncCall = int (*)(int fd);
    using CloseStepCall = void (*)(const char* path, CloseStep step);
    static void setSyncForTests(SyncCall sync);
    static void setCloseStepForTests(CloseStepCall step);

    ~CAviWriter();

private:
    CAviWriter() = default;
    CAviWriter(const CAviWriter&) = delete;
    CAviWriter& operator=(const CAviWriter&) = delete;

    // Writes size bytes at the end of the file; false, with the error kept, when not all went.
    bool put(const void* data, size_t size);
    void appendChunk(const char* id, uint32_t flags, const uint8_t* prefix, size_t prefixSize,
                     const uint8_t* payload, size_t payloadSize);
    void spillIndex();
    void buildHeader(uint8_t* header, uint32_t fileSize, uint32_t indexBytes) const;
    // Writes the header of the chunks so far (with the note) at the front and has the data
    // pushed to the disk; the file's write position stays at its end.
    void refreshHeader();
    // The header of the whole chunks so far, with the note, as the refresh writes it.
    bool putRunningHeader();
    // Writes the whole block at offset; false, with the error kept, when not all went.
    bool putAt(const void* data, size_t size, off_t offset);
    // Pushes the file's data to the disk now; false, with the error kept, when it failed.
    bool syncNow();
    // The push to the disk that the refresh asks for runs on the writer's own thread.
    void askSync();
    void syncLoop();
    void endSyncThread();
    void keepError(int error);
    // The file's path, from the index path.
    std::string filePath() const;

    std::FILE* m_file = nullptr;
    int32_t m_frameRate = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_audioRate = 0;
    int32_t m_audioBits = 0;
    uint8_t m_videoSeen = 0;
    uint8_t m_audioSeen = 0;
    int32_t m_videoFrames = 0;
    char m_indexPath[kIndexPathSize] = {};
    int16_t m_audio[kAudioSamples] = {};
    std::unique_ptr<uint8_t[]> m_index; // kIndexEntries x kIndexEntrySize
    int32_t m_entries = 0;
    uint32_t m_offset = 4; // of the next chunk, counted from the "movi" code
    std::string m_note;
    bool m_keepNote = false;
    int m_sideFd = -1; // the index's side file, once the index spilled into it
    std::chrono::milliseconds m_headerRefresh = kDefaultHeaderRefresh;
    std::chrono::steady_clock::time_point m_lastRefresh{};
    bool m_headerWritten = false;
    int m_writeError = 0;

    std::thread m_syncThread;
    std::mutex m_syncMutex;
    std::condition_variable m_syncWake;
    bool m_syncDue = false;
    bool m_syncEnd = false;
    std::atomic<int> m_syncError{0};
};

} // namespace pelko::media
