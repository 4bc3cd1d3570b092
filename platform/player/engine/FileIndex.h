#pragma once
// The frame table of a recorded stream file, built once when the file is opened so that
// playing, seeking and stepping back can read any frame by its offset.
#include "platform/player/engine/Bitstream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelko::player {

struct FileEntry
{
    uint64_t offset = 0; // payload offset in the file
    uint32_t size = 0;   // payload bytes
    bool audio = false;
    bool key = false;
    bool wholeFrame = true; // false never happens for indexed files; kept for the unit
    int frameRate = 0;
    uint32_t clockWord = 0;
    int audioCodec = 0;
    int64_t videoNumber = -1; // 0.. for video entries
};

struct FileIndex
{
    bool privateFraming = false;
    Codec codec = Codec::Unknown;
    int frameRate = 0;                // first rate seen in an I-frame header, 0 unknown
    std::vector<FileEntry> entries;   // in file order
    std::vector<size_t> videoEntries; // entry number of each video frame
    uint64_t fileSize = 0;

    int64_t videoCount() const { return int64_t(videoEntries.size()); }
    // Entry number of the key frame at or before video frame n (the first key frame when none).
    size_t keyEntryAtOrBefore(int64_t n) const;
};

// Reads up to size bytes at offset across short reads; the count read, short at the end of the
// file or on an error.
size_t readAtMost(int fd, uint64_t offset, uint8_t* out, size_t size);
// True when all size bytes at offset could be read.
inline bool readAt(int fd, uint64_t offset, uint8_t* out, size_t size)
{
    return readAtMost(fd, offset, out, size) == size;
}

// Reads the file's frame table. Returns false when the file cannot be read; an index without
// video frames means the file is no stream the engine can play.
bool buildFileIndex(int fd, FileIndex& index);

// Splits Annex-B bytes into access units (pictures with their parameter sets), calling
// unit(offset, size, key) for each. The last access unit is reported too.
void splitAccessUnits(Codec codec, const uint8_t* data, size_t size,
                      const std::function<void(size_t, size_t, bool)>& unit);

} // namespace pelko::player
