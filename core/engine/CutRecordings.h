#pragma once
// Local recordings that ended without their stop (the program killed, the power gone): each AVI
// recording carries a note of what it records while it runs (device, channel, window, type,
// vendor, start), and at start the recordings left unfinished in a record directory are finished
// (core/media/AviRepair.h) and entered in the recorded-files index from that note, as a stop
// would have entered them, so that they play and the local record search lists them.
#include "core/stores/RecordingRecords.h"

#include <QByteArray>
#include <functional>
#include <string>

namespace pelko {

// The note of a recording: the row it is to get in the recorded-files index, less its end, size
// and path.
std::string recordNote(const RecordFileInfo& file);
// Reads a note back into file (its DevID, Channel, Wnd, Type, Provider and StartTime); false when
// it is not one.
bool parseRecordNote(const std::string& note, RecordFileInfo* file);

struct CutRecordingsPass
{
    int repaired = 0;     // files finished here
    int indexed = 0;      // rows handed to the index
    int left = 0;         // recordings that could not be finished, indexed or removed (each logged)
    int removedEmpty = 0; // files of recordings that never got a picture, removed
    bool broken = false;  // goOn ended the walk before its last file
};

// Looks through the window folders ("<root>/<1..256>") of a record directory for AVI recordings
// ("yyyyMMddhhmmsszzz.avi", regular files, no link followed) that were left unfinished, finishes
// them, and hands index a row for each one that carries a note (also for a file finished on an
// earlier start, so that a row that could not be written then is written now). index answers
// whether the row is in the index; once it is, the note is taken out of the file
// (media::dropAviNote) and later walks pass the file by. A recording stopped as usual keeps its
// note until its row is in, so a row the index did not take then is written by the next walk.
// A file of that name that holds only the writer's empty start (a recording that never got a
// picture, media::removeEmptyRecording) is removed. goOn, when given, is asked before each file
// whether the walk goes on.
CutRecordingsPass finishCutRecordings(const QByteArray& recordRoot,
                                      const std::function<bool(const RecordFileInfo&)>& index,
                                      const std::function<bool()>& goOn = {});

} // namespace pelko
