#pragma once
// Finishes a recording AVI file whose writer never closed it (the program killed, the power gone,
// the disk full): the chunks it holds get their header and "idx1" index, as the writer's close()
// would have written them. Chunks are read with or without the pad byte that follows odd data
// (earlier writers wrote none); a chunk whose head is damaged is gone past, and the chunks go on
// with the next whole one behind it. A picture cut short by the end of the file keeps what of it
// made it where players show it (without a header, or counted whole by the header on disk), else
// it goes, as does an audio chunk cut short. The finished file holds every picture that a player read in it
// before: where a cut would take one (a whole picture behind bytes that cannot be read as
// chunks), the file is left as it is.
//
// Only a file that this program wrote is touched: a regular file of the program's user, under one
// name only (no link followed, no second hard link), that begins with either the writer's header
// holding the writer's note or the 2048 zero bytes that older writers left there, followed by a
// key picture chunk. A file the writer still has open (locked) is left alone.
#include <cstdint>
#include <string>

namespace pelko::media {

enum class AviRepairResult
{
    Whole,    // the file was already finished; nothing written
    Repaired, // header and index written
    NotOurs,  // not a recording this program wrote, or a file it may not write; left as it is
    Busy,     // a writer still has the file
    Failed,   // a recording of the writer's, but it could not be finished whole; left as it is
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

// Takes the writer's note out of a finished recording whose row is in the recorded-files index:
// the file becomes the one a stop without a note leaves, and the next start no longer looks for
// its row. Only a finished recording of the writer's that holds a note and is the program's own
// (as above) is written; a file its writer still has is left alone. False, with why in *reason,
// when the note could not be taken out (it then stays, and the next start finds the row there).
bool dropAviNote(const std::string& path, std::string* reason = nullptr);

// What the writer leaves of a recording that never got a picture: the 2048 zero bytes it keeps for
// the header, and nothing more (no header, no note, no chunk). Such a file records nothing and no
// row lists it.
enum class EmptyRecording
{
    Removed,  // it was one, and it went
    NotEmpty, // the file holds more (or less) than the writer's empty start: left as it is
    Busy,     // a writer still has the file
    NotOwn,   // not a plain file of this user with one name: left as it is
    Refused,  // the file could not be looked at, or its removal was refused (reason)
};

struct EmptyRecordingOutcome
{
    EmptyRecording result = EmptyRecording::Refused;
    std::string reason;
};

// Removes path when it is such an empty recording: a regular file of the program's user under one
// name, that no writer has open (its lock), holding exactly the 2048 zero bytes. The removal goes
// through the sweep (platform/sweep) and takes only the file that was looked at.
EmptyRecordingOutcome removeEmptyRecording(const std::string& path);

} // namespace pelko::media
