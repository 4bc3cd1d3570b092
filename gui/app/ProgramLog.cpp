/*
 * Builds log records, passes them to one process-wide sink and turns their type codes into
 * translated text. setProgramLogSink installs the sink that queueProgramLog calls.
 * operationLogRecord is the common base, also used by COperationLog, and programWarningRecord adds
 * a text to it. The position of an entry in a table is its code, so entries may not be reordered
 * without changing the numbers the writers use.
 */
#include "gui/app/ProgramLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Display texts of the type codes, by log kind; a code beyond a table has none.
const char* const kOperationTypes[] = {
    "",
    QT_TRANSLATE_NOOP("CLogInfoClient", "Login"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Logout"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Start Preview"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Stop Preview"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Start Record"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Stop Record"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Start Playback"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Stop Playback"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Download Record"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Open Sound"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Close Sound"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Start Talk"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Stop Talk"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "PTZ Control"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Change Video Color"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Save View"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Remove View"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Call View"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Save Tour Node"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Remove Tour Node"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Call Tour"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Modify IP"), // kOperationModifyIp
    // The program's own: a fault of the installation (kProgramWarningLog).
    QT_TRANSLATE_NOOP("CLogInfoClient", "Warning"),
};
// Ties the table's length to the last code: an entry added or dropped without moving
// kProgramWarningLog stops the build.
static_assert(std::size(kOperationTypes) == kProgramWarningLog + 1, "a text for every operation kind");
const char* const kAlarmTypes[] = {
    QT_TRANSLATE_NOOP("CLogInfoClient", "Video Loss"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "External"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Motion Detect"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Video Analyse"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Camera Masking"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Disk Full"),
    QT_TRANSLATE_NOOP("CLogInfoClient", "Disk Error"),
};

// A local static is built on first use, so the sink can be set or called even while other files'
// static objects are being constructed.
std::function<int(const Pelko_LogInfo&)>& sink()
{
    static std::function<int(const Pelko_LogInfo&)> s;
    return s;
}
} // namespace

void setProgramLogSink(std::function<int(const Pelko_LogInfo&)> s)
{
    sink() = std::move(s);
}

// Returns the sink's own result, or 0 when none is set, in which case the record is dropped.
int queueProgramLog(const Pelko_LogInfo& record)
{
    return sink() ? sink()(record) : 0;
}

// Clearing the whole record first leaves Info empty and terminated, which callers rely on when
// they copy in at most its size less one. The clock is read once, so date and time agree across
// midnight.
Pelko_LogInfo operationLogRecord(int subType)
{
    Pelko_LogInfo record;
    std::memset(&record, 0, sizeof record);
    const QDateTime now = QDateTime::currentDateTime();
    record.LogType = 0;
    record.SubLogType = subType;
    record.Year = now.date().year();
    record.Month = now.date().month();
    record.Day = now.date().day();
    record.Hour = now.time().hour();
    record.Minute = now.time().minute();
    record.Second = now.time().second();
    record.DeviceID = -1;
    record.ChannelID = -1;
    record.Count = -1;
    return record;
}

// A text that is too long is cut at a whole UTF-8 character. With a limit of 10 and a three-byte
// character starting at byte 9, bytes[10] is a continuation byte, so n steps back to 9 and the
// character is left out. A text that fits skips the loop.
Pelko_LogInfo programWarningRecord(const QString& text)
{
    Pelko_LogInfo record = operationLogRecord(kProgramWarningLog);
    const QByteArray bytes = text.toLocal8Bit();
    qsizetype n = std::min<qsizetype>(bytes.size(), qsizetype(sizeof record.Info) - 1);
    // Not inside a character: back to the first byte of the one that does not fit.
    while (n > 0 && n < bytes.size() && (uchar(bytes[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(record.Info, bytes.constData(), size_t(n));
    return record;
}

// logType 0 selects the operation table and 1 the alarm table; another type, a negative code or
// one past the end gives an empty string.
QString logKindText(int logType, int code)
{
    if (logType == 0 && code >= 0 && code < int(std::size(kOperationTypes)))
        return QCoreApplication::translate("CLogInfoClient", kOperationTypes[code]);
    if (logType == 1 && code >= 0 && code < int(std::size(kAlarmTypes)))
        return QCoreApplication::translate("CLogInfoClient", kAlarmTypes[code]);
    return QString();
}

// Valid codes run from 0 to one below this count, the same bound logKindText checks. An unknown
// type gives 0, so a loop over its codes does nothing.
int logKindCount(int logType)
{
    return logType == 0 ? int(std::size(kOperationTypes)) : logType == 1 ? int(std::size(kAlarmTypes)) : 0;
}
