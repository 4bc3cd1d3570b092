/*
 * Turns the raw fields of a search hit into what a view can show, and builds the record through
 * which a local file is played. localFileRecord cuts an overlong path instead of refusing it, so
 * localPathFits has to be asked first.
 */
#include "gui/playback/PlaybackRecords.h"

#include "gui/app/GlobalLogic.h"

#include <algorithm>
#include <cstring>

namespace playback {

QDateTime recordTime(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(qint64(seconds));
}

QString deviceName(long device)
{
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    CGlobalLogic::instance()->getDeviceInfo(device, &info);
    return QString::fromLocal8Bit(info.Name, int(strnlen(info.Name, sizeof info.Name)));
}

bool localPathFits(const QString& path)
{
    return path.size() <= kLocalPathChars &&
           path.toLocal8Bit().size() < int(sizeof(Pelko_RecordInfo::FileName));
}

Pelko_RecordInfo localFileRecord(const QString& path)
{
    Pelko_RecordInfo record;
    std::memset(&record, 0, sizeof record);
    record.Source = 0;
    const QByteArray name = path.toLocal8Bit();
    // The zeroed record supplies the NUL after the copied bytes.
    std::memcpy(record.FileName, name.constData(), std::min(size_t(name.size()), sizeof record.FileName - 1));
    record.FileSize = int32_t(path.size());
    record.Param3 = 0;
    return record;
}

} // namespace playback
