#include "gui/app/ProgramLog.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

namespace {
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

int queueProgramLog(const Pelko_LogInfo& record)
{
    return sink() ? sink()(record) : 0;
}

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
