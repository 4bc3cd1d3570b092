#pragma once
// A world for the own-protocol connector, a device record for it, and a connector that does
// nothing for the factory tests.
#include "core/base/AppPaths.h"
#include "core/connectors/DHConnect.h"
#include "core/connectors/HKConnect.h"
#include "core/connectors/OnvifConnect.h"
#include "core/connectors/QuorConnect.h"
#include "platform/devsim/DevSim.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace connectors::test {

// 1 an NVR (serial, UUID, two channels: 130 one-minute files on channel 0 and files of every
// type on channel 1); 2 a camera without serial on 127.0.0.1 and ::1, so "localhost" reaches it;
// 3 a camera of another vendor.
inline std::string worldJson()
{
    return R"({
  "settings": { "failDelayMs": 20, "lanSearchDelayMs": 20, "downloadSpeed": 50, "rebootMs": 200 },
  "devices": [
    { "id": 1, "name": "NVR", "address": "127.0.0.11", "port": 34567, "cloudSerial": "sim-nvr-0001",
      "uuid": "uuid-nvr-0001", "mac": "00:12:34:56:78:91", "deviceType": 1,
      "analogChannels": 2, "digitalChannels": 1, "alarmInputs": 4, "alarmOutputs": 1,
      "users": [ { "name": "admin", "password": "s3cret-pw" } ],
      "recordingSchedule": [ { "channels": [0], "type": "R", "start": "2024-03-01T10:00:00", "fileSeconds": 60, "count": 130 } ],
      "recordings": [
        { "channel": 1, "type": "M", "begin": "2024-03-01T11:00:00", "end": "2024-03-01T11:00:02", "fileName": "ch02/a[M][R].h264" },
        { "channel": 1, "type": "M", "begin": "2024-03-01T11:10:00", "end": "2024-03-01T11:10:10" },
        { "channel": 1, "type": "A", "begin": "2024-03-01T11:20:00", "end": "2024-03-01T11:20:10" },
        { "channel": 1, "type": "H", "begin": "2024-03-01T11:30:00", "end": "2024-03-01T11:30:10", "fileName": "ch02/b[H].h264" },
        { "channel": 1, "type": "R", "begin": "2024-03-01T11:40:00", "end": "2024-03-01T11:40:10", "fileName": "ch02/plain.h264" } ],
      "logs": [ { "time": "2024-03-01T09:00:00", "type": "Reboot", "user": "admin", "content": "admin,Reboot" } ] },
    { "id": 2, "name": "Local", "address": "127.0.0.1", "ipv6": "::1", "mac": "00:12:34:56:78:9a", "analogChannels": 1,
      "users": [ { "name": "admin", "password": "" } ] },
    { "id": 3, "name": "Other", "vendor": 2, "address": "127.0.0.13", "port": 8000 }
  ]
})";
}

inline void loadWorld(const std::string& json = worldJson())
{
    std::string error;
    ASSERT_TRUE(devsim::World::instance().loadJson(json, {}, &error)) << error;
}

inline Pelko_DeviceInfo deviceRecord(const char* address, const char* user, const char* password,
                                     int loginType = 0)
{
    Pelko_DeviceInfo d;
    std::memset(&d, 0, sizeof d);
    std::strncpy(d.Address, address, sizeof d.Address - 1);
    std::strncpy(d.UserName, user, sizeof d.UserName - 1);
    std::strncpy(d.Password, password, sizeof d.Password - 1);
    d.Port = 34567;
    d.DeviceType = 2;
    d.LoginType = loginType;
    return d;
}

// The connector's text log, or empty when there is none.
inline QByteArray connectorLog()
{
    QFile f(pelko::appDirectory() + "/QuorConnectDeviceLog.txt");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The texts of a connector log's lines without their time stamps. Every line must carry its stamp
// ("yyyy-MM-dd hh:mm:ss.zzz ") and end with CR LF; a line that does not is kept whole, marked "!".
inline QStringList logTexts(const QByteArray& log)
{
    static const QRegularExpression stamped(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} (.*)$"));
    QStringList texts;
    QString rest = QString::fromLocal8Bit(log);
    while (!rest.isEmpty()) {
        const int end = rest.indexOf(QStringLiteral("\r\n"));
        const QString line = end < 0 ? rest : rest.left(end);
        rest = end < 0 ? QString() : rest.mid(end + 2);
        const QRegularExpressionMatch m = stamped.match(line);
        texts << (m.hasMatch() && end >= 0 ? m.captured(1) : QStringLiteral("!") + line);
    }
    return texts;
}
inline QStringList connectorLogTexts()
{
    return logTexts(connectorLog());
}

} // namespace connectors::test
