#pragma once
// The header block of the recording AVI files, shared by the writer and by the repair of a file
// whose recording ended without its close.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pelko::media {

// What the header says of a recording.
struct AviHeaderFacts
{
    int32_t frameRate = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t videoFrames = 0;
    bool audio = false;
    int32_t audioRate = 0;
};

constexpr size_t kAviHeaderSize = 2048;
constexpr uint32_t kAviMoviList = 2036; // "LIST" of the data; its "movi" code ends the header block
constexpr uint32_t kAviFirstChunk = 2048;

// Fills the 2048-byte block: fileSize is the length of the file up to the index (its data part),
// indexBytes the size of the "idx1" entries that follow it.
void buildAviHeader(const AviHeaderFacts& facts, uint32_t fileSize, uint32_t indexBytes, uint8_t* header);

// A note in the header's filler ("JUNK"): a tag, the note's length, the time the recording was
// found cut (0 while it runs) and the note. Written only while a recording runs and into a file
// the repair finished; a file closed as usual has zeros there.
void putAviNote(uint8_t* header, const std::string& note, int64_t cutAt);
// The note of a header that holds one.
bool readAviNote(const uint8_t* header, std::string* note, int64_t* cutAt);

} // namespace pelko::media
