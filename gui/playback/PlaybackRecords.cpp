#include "gui/playback/PlaybackRecords.h"

#include "gui/app/GlobalLogic.h"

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

} // namespace playback
