/*
 * Turns operator actions into Pelko_LogInfo records. The public methods choose a sub-type number
 * and sometimes a short local 8-bit text, then call write, which stamps the record, copies the
 * text in and calls the sink directly, on the caller's thread. The numbers are indexes into the
 * operation table that logKindText reads in ProgramLog.cpp, so the two must change together. A
 * device, channel or count of -1 means the action has none to give.
 */
#include "gui/app/OperationLog.h"

#include "gui/app/ProgramLog.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

namespace {

// strnlen bounds the read, so a name that fills the whole array without a terminator is still
// taken in full.
QString viewName(const Pelko_ViewProjectInfo& view)
{
    return QString::fromLocal8Bit(view.Name, int(strnlen(view.Name, sizeof view.Name)));
}

} // namespace

COperationLog::COperationLog(Sink sink) : m_sink(std::move(sink)) {}

void COperationLog::write(int subType, long device, int channel, int count, const QByteArray& info,
                          size_t max) const
{
    if (!m_sink)
        return;
    Pelko_LogInfo record = operationLogRecord(subType);
    record.DeviceID = int32_t(device);
    record.ChannelID = channel;
    record.Count = count;
    // operationLogRecord cleared the record and at least the last byte of Info is left alone, so
    // the text stays terminated. With max 64, a 100-byte text is cut to 64 bytes, or shorter if
    // Info is smaller.
    const size_t n = std::min({size_t(info.size()), max, sizeof record.Info - 1});
    std::memcpy(record.Info, info.constData(), n);
    record.Status = 0;
    m_sink(record);
}

void COperationLog::login()
{
    write(1, -1, -1, -1, {}, 0);
}

void COperationLog::preview(long device, int channel, int status)
{
    if (status == 2) {
        write(4, device, channel, -1, {}, 0);
        return;
    }
    const QString info = tr("Stream Type:") + (status == 0 ? tr("Main Stream") : tr("Sub Stream"));
    write(3, device, channel, -1, info.toLocal8Bit(), 64);
}

void COperationLog::record(long device, int channel, int kind)
{
    write(kind, device, channel, -1, {}, 0);
}

// Count carries the device number here, as in sound, ptz and color. A kind other than 0 or 1 is
// still logged, under sub-type 0, whose table text is empty.
void COperationLog::playback(long device, int channel, int kind, int textIndex)
{
    if (device <= 0)
        return;
    const int subType = kind == 0 ? 7 : kind == 1 ? 8 : 0;
    const QString info = textIndex == 0   ? tr("Local Playback")
                         : textIndex == 1 ? tr("Device Playback")
                                          : tr("Unknow");
    write(subType, device, channel, int(device), info.toLocal8Bit(), 64);
}

// The numbers run against the states: 1 gives 10 (Open Sound) and 0 gives 11 (Close Sound).
void COperationLog::sound(long device, int channel, int state)
{
    const int subType = state == 0 ? 11 : state == 1 ? 10 : 0;
    write(subType, device, channel, int(device), {}, 0);
}

void COperationLog::talk(long device, int status)
{
    if (status != 0 && status != 1)
        return;
    write(status == 1 ? 12 : 13, device, 0, -1, {}, 0);
}

void COperationLog::ptz(long device, int channel)
{
    write(14, device, channel, int(device), {}, 0);
}

void COperationLog::color(long device, int channel)
{
    write(15, device, channel, int(device), {}, 0);
}

void COperationLog::removeView(const Pelko_ViewProjectInfo& view)
{
    const QString info = QStringLiteral("%1 : %2").arg(tr("View Name"), viewName(view));
    write(17, -1, -1, -1, info.toLocal8Bit(), 64);
}

void COperationLog::saveView(const QString& name)
{
    // The name is plain text: a per-cent sign in it stays as it is.
    const QString info = QStringLiteral("%1 : %2").arg(tr("View Name"), name);
    write(16, -1, -1, -1, info.toLocal8Bit(), 256);
}

void COperationLog::callView(const Pelko_ViewProjectInfo& view)
{
    const QString info = QStringLiteral("%1 : %2").arg(tr("View Name"), viewName(view));
    write(18, -1, -1, -1, info.toLocal8Bit(), 64);
}

// Both times are local and the end drops its date, as in "2024-05-01 10:00:00-10:15:00".
void COperationLog::download(const Pelko_RecordInfo& file)
{
    const QDateTime begin = QDateTime::fromSecsSinceEpoch(file.BeginTime);
    const QDateTime end = QDateTime::fromSecsSinceEpoch(file.EndTime);
    const QString info = begin.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("-") +
                         end.toString(QStringLiteral("hh:mm:ss"));
    write(9, file.DeviceID, file.Channel, -1, info.toLocal8Bit(), 256);
}

// The three-string arg fills all places in one pass, so a "%2" inside the device name is not
// replaced.
void COperationLog::addressMoved(long device, const QString& name, const QString& from, const QString& to)
{
    // The name goes into the text too: the row still says which device it was after a rename or
    // a removal.
    const QString info = QStringLiteral("%1: %2 -> %3").arg(name, from, to);
    write(kOperationModifyIp, device, -1, -1, info.toLocal8Bit(), 256);
}
