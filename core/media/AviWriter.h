#pragma once
// The library's own AVI writer for local recordings of own-protocol streams. Frames come in as
// the stream reader splits them, still behind their private headers; pictures go into "00dc"
// chunks (a key picture's chunk keeps its clock word in front), A-law audio is expanded to 16-bit
// PCM into "01wb" chunks. The file is written front to back: 2048 bytes are kept for the header,
// which close() fills in before it appends the "idx1" index. The index is kept in memory and,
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
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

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

    // A writer on a new file at path (truncated); null when the file cannot be made or the path
    // and its ".idx" suffix do not fit.
    static CAviWriter* open(const char* path);
    // Appends one frame's chunk. 0, or -1 when the writer or the data is missing, the frame is
    // 16 bytes or less, or no key picture has been written yet (nothing is written then).
    static int writeFrame(CAviWriter* writer, const uint8_t* data, int length, const AviFrameInfo& frame);
    // Writes the header and the index, closes the file and frees the writer. -1 without a writer
    // and when no key picture ever came (the file is then closed as it is, without a header).
    static int close(CAviWriter* writer);

    int32_t videoFrames() const { return m_videoFrames; }
    bool hasVideo() const { return m_videoSeen != 0; }
    // The system's error (errno) of the first chunk or index write that failed, 0 while every
    // write was taken. Nothing more is appended after it; close() still writes the header.
    int writeError() const { return m_writeError; }

    // The note kept in the header while the recording runs; cut to kNoteSize bytes.
    static constexpr size_t kNoteSize = 512;
    void setNote(const std::string& note);
    // How often the header is brought up to date while recording; zero: after every chunk.
    static constexpr std::chrono::milliseconds kDefaultHeaderRefresh{2000};
    void setHeaderRefresh(std::chrono::milliseconds every) { m_headerRefresh = every; }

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
    // Writes the header of the chunks so far (with the note) at the front and pushes the data to
    // the disk; the file's write position stays at its end.
    void refreshHeader();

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
    std::chrono::milliseconds m_headerRefresh = kDefaultHeaderRefresh;
    std::chrono::steady_clock::time_point m_lastRefresh{};
    bool m_headerWritten = false;
    int m_writeError = 0;
};

} // namespace pelko::media
