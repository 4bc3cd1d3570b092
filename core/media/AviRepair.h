#pragma once
// Finishes a recording AVI file whose writer never closed it (the program killed, the power gone,
// the disk full): the chunks it holds get their header and "idx1" index, as the writer's close()
// would have written them, and a chunk cut short at the end is dropped. Only a file of the
// writer's own form is touched: a regular file (no link followed) that begins with either the
// writer's header or the 2048 zero bytes that older writers left there, followed by a key picture
// chunk. A file the writer still has open (locked) is left alone.
#include <cstdint>
#include <string>

namespace pelko::media {

enum class AviRepairResult
{
    Whole,    // the file was already finished; nothing written
    Repaired, // header and index written
    NotOurs,  // not a recording of the writer's form (or nothing to keep); left as it is
    Busy,     // a writer still has the file
    Failed,   // a recording of the writer's, but it could not be finished; left as it is
};

struct AviRepairOutcome
{
    AviRepairResult result = AviRepairResult::NotOurs;
    std::string note;  // the writer's note, when the header holds one (see CAviWriter::setNote)
    int64_t cutAt = 0; // when the recording was found cut: its last write, seconds since 1970
    int32_t videoFrames = 0;
    uint64_t fileSize = 0; // of the finished file
    std::string reason;    // why it failed
};

// The chunks read are bounded: a file of more entries than this is left as it is.
constexpr uint32_t kAviRepairMaxChunks = 4000000;

AviRepairOutcome finishCutRecording(const std::string& path);

} // namespace pelko::media
