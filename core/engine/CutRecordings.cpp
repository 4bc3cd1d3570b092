/*
 * Turns the note kept inside a recording into a row for the recorded-files index, and clears up
 * files whose writer never closed them. recordNote and parseRecordNote are a matched pair: the
 * words, their order and their ranges have to change together. finishCutRecordings walks root,
 * window folders and files, has the media helpers finish each AVI, parses the note they return,
 * completes the row with end time, path and size, and hands it to index. The note is dropped only
 * after index has answered true, so an interrupted walk can be repeated.
 */
#include "core/engine/CutRecordings.h"

#include "core/base/CodePage.h"
#include "core/base/DebugLog.h"
#include "core/base/WriteLogThread.h"
#include "core/media/AviLayout.h"
#include "core/media/AviRepair.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <algorithm>

namespace pelko {

namespace {

// The first word of a note. parseRecordNote compares it exactly, so a changed word makes the notes
// already stored in recordings unreadable.
constexpr char kNoteKind[] = "PelkoLocalRecord";
constexpr int kHighestWindowFolder = 256; // windows 0-255 record into folders 1-256

void logLine(const QString& line)
{
    qCWarning(lcPelkoEngine).noquote() << line;
    CWriteLogThread::instance()->append(line);
}

} // namespace

std::string recordNote(const RecordFileInfo& file)
{
    // Device 7, channel 0, window 3, type 1, vendor 0 and start 1700000000 give "PelkoLocalRecord
    // dev=7 ch=0 wnd=3 type=1 vendor=0 start=1700000000": seven words with no space inside a
    // value, which the split in parseRecordNote counts on.
    return QStringLiteral("%1 dev=%2 ch=%3 wnd=%4 type=%5 vendor=%6 start=%7")
        .arg(QLatin1String(kNoteKind))
        .arg(file.DevID)
        .arg(file.Channel)
        .arg(file.Wnd)
        .arg(file.Type)
        .arg(file.Provider)
        .arg(file.StartTime)
        .toStdString();
}

// The record is written only after the whole note has passed, so a false answer leaves the
// caller's file as it was.
bool parseRecordNote(const std::string& note, RecordFileInfo* file)
{
    const QStringList words = QString::fromStdString(note).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 7 || words[0] != QLatin1String(kNoteKind))
        return false;
    // The order is the one recordNote writes, and it fixes what each index of values means: 0 is
    // the device, 4 the vendor, 5 the start.
    static const char* const keys[] = {"dev", "ch", "wnd", "type", "vendor", "start"};
    // 64-bit values let a number that is out of range be seen before it is narrowed: ch=256 is
    // refused below, where a plain cast to uint8_t would make it channel 0.
    qlonglong values[6] = {};
    for (int n = 0; n < 6; ++n) {
        const QString prefix = QLatin1String(keys[n]) + QLatin1Char('=');
        bool ok = false;
        if (!words[n + 1].startsWith(prefix))
            return false;
        values[n] = words[n + 1].mid(prefix.size()).toLongLong(&ok);
        if (!ok)
            return false;
    }
    if (values[0] < 0 || values[0] > qlonglong(UINT32_MAX) || values[1] < 0 || values[1] > 255 ||
        values[2] < 0 || values[2] > 255 || values[3] < 0 || values[3] > 255 || values[5] < 0 ||
        values[5] > INT32_MAX || values[4] < INT32_MIN || values[4] > INT32_MAX)
        return false;
    file->DevID = uint32_t(values[0]);
    file->Channel = uint8_t(values[1]);
    file->Wnd = uint8_t(values[2]);
    file->Type = uint8_t(values[3]);
    file->Provider = int32_t(values[4]);
    file->StartTime = int32_t(values[5]);
    return true;
}

CutRecordingsPass finishCutRecordings(const QByteArray& recordRoot,
                                      const std::function<bool(const RecordFileInfo&)>& index,
                                      const std::function<bool()>& goOn)
{
    CutRecordingsPass pass;
    const QDir root(QString::fromLocal8Bit(recordRoot));
    // The empty name is tested on its own because QDir takes an empty path as the current
    // directory, which exists and would be walked.
    if (recordRoot.isEmpty() || !root.exists())
        return pass;
    // The pattern admits 1 to 999 without leading zeros, and the comparison with
    // kHighestWindowFolder then drops 257 and up: "12" is walked, "012" and "300" are not.
    static const QRegularExpression windowFolder(QStringLiteral("^[1-9][0-9]{0,2}$"));
    static const QRegularExpression recordingName(QStringLiteral("^[0-9]{17}\\.avi$"));
    const QFileInfoList folders = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& folder : folders) {
        if (!windowFolder.match(folder.fileName()).hasMatch() ||
            folder.fileName().toInt() > kHighestWindowFolder)
            continue;
        // Names are time stamps of fixed width, so sorting by name takes the oldest recording of a
        // window first.
        const QFileInfoList files =
            QDir(folder.filePath()).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo& entry : files) {
            if (!recordingName.match(entry.fileName()).hasMatch())
                continue;
            // Asked before the file is touched, so a stop falls between two recordings and the
            // counts reached so far are still returned.
            if (goOn && !goOn()) {
                pass.broken = true;
                return pass;
            }
            const QString path = entry.filePath();
            const QByteArray localPath = path.toLocal8Bit();
            // A recording that never got a picture (its writer's 2048 zero bytes, left by an
            // earlier run) records nothing: it goes.
            if (entry.size() == qint64(media::kAviHeaderSize)) {
                // Removed, Busy and Refused each end the work on this file; another result lets it
                // go on to finishCutRecording like a file of a different size. Busy is passed over
                // without a count or a log line.
                const media::EmptyRecordingOutcome empty =
                    media::removeEmptyRecording(localPath.toStdString());
                if (empty.result == media::EmptyRecording::Removed) {
                    ++pass.removedEmpty;
                    logLine(QStringLiteral("Recording without a picture removed: %1").arg(path));
                    continue;
                }
                if (empty.result == media::EmptyRecording::Busy)
                    continue;
                if (empty.result == media::EmptyRecording::Refused) {
                    ++pass.left;
                    logLine(QStringLiteral("Recording without a picture not removed: %1: %2")
                                .arg(path, QString::fromStdString(empty.reason)));
                    continue;
                }
            }
            const media::AviRepairOutcome outcome = media::finishCutRecording(localPath.toStdString());
            if (outcome.result == media::AviRepairResult::Failed) {
                ++pass.left;
                logLine(QStringLiteral("Recording left unfinished: %1: %2")
                            .arg(path, QString::fromStdString(outcome.reason)));
                continue;
            }
            // Whole files go on as well as repaired ones, because a finished recording can still
            // carry a note whose row is owed.
            if (outcome.result != media::AviRepairResult::Repaired &&
                outcome.result != media::AviRepairResult::Whole)
                continue;
            if (outcome.result == media::AviRepairResult::Repaired)
                ++pass.repaired;
            // Only a file that carries a note is one of this program's recordings whose row
            // may be missing; a file closed as usual got its row at its stop.
            RecordFileInfo file;
            const bool noted = !outcome.note.empty() && parseRecordNote(outcome.note, &file);
            if (!noted) {
                // A repaired file without a readable note counts in both repaired and left. A
                // whole file without one is the ordinary case and stays silent.
                if (outcome.result == media::AviRepairResult::Repaired) {
                    ++pass.left;
                    logLine(QStringLiteral(
                                "Recording finished but not indexed, what it recorded is not known: %1")
                                .arg(path));
                }
                continue;
            }
            // Tested before the copy, so a path that does not fit the field is logged and never
            // reaches copyToField.
            if (!fitsRecordFilePath(localPath)) {
                ++pass.left;
                logLine(QStringLiteral("Record file not indexed: %1").arg(path));
                continue;
            }
            // Fills in what the note leaves out. A cutAt before the start is raised to it: start
            // 1000 and cutAt 990 give an end of 1000, so a row never ends before it begins.
            file.Local = 1;
            // The recording ended with its last write.
            file.EndTime = int32_t(std::max<int64_t>(outcome.cutAt, file.StartTime));
            copyToField(file.FilePath, localPath);
            // The size is kept in units of 1024 bytes, rounded down: 5000000 bytes become 4882.
            // Dividing before the cast lets files beyond 2 GiB fit int32_t.
            file.FileSize = int32_t(outcome.fileSize / 1024);
            if (outcome.result == media::AviRepairResult::Repaired)
                logLine(QStringLiteral("Recording that had not ended was finished: %1").arg(path));
            // A missing index function counts like a refused row: the note stays in the file, so a
            // later walk can offer the row again.
            if (index && index(file)) {
                ++pass.indexed;
                // The row is in: the note goes, and later starts pass the file by.
                std::string why;
                if (!media::dropAviNote(localPath.toStdString(), &why))
                    qCDebug(lcPelkoEngine).noquote()
                        << "The note stays in the indexed recording" << path << QString::fromStdString(why);
            } else {
                ++pass.left;
                logLine(QStringLiteral("Record file not indexed: %1").arg(path));
            }
        }
    }
    return pass;
}

} // namespace pelko
