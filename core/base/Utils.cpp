/*
 * Converts between seconds and local calendar fields, splits paths and colon-separated texts,
 * creates directories and checks device addresses. The time functions all go through the calendar
 * module; around it they only shift the year by 1900 and the month by one. No function here keeps
 * state between calls, and results go back by value or through the caller's pointers and arrays.
 */
#include "core/base/Utils.h"

#include "core/base/AppPaths.h"
#include "core/base/MessageCodes.h"
#include "core/base/ModuleMessage.h"

#include "platform/calendar/LocalCalendar.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <arpa/inet.h>
#include <cmath>

namespace pelko {

std::tm localTimeOf(int64_t t)
{
    return calendar::localBreakdown(t);
}

int64_t timeOfBreakdown(std::tm breakdown)
{
    // The breakdown's daylight-saving flag chooses the reading, as it does for mktime.
    const calendar::Reading reading = breakdown.tm_isdst < 0    ? calendar::Reading::Calendar
                                      : breakdown.tm_isdst == 0 ? calendar::Reading::StandardTime
                                                                : calendar::Reading::SummerTime;
    // tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2 and goes on
    // as 2024 and 3.
    return calendar::localToSeconds(breakdown.tm_year + 1900, breakdown.tm_mon + 1, breakdown.tm_mday,
                                    breakdown.tm_hour, breakdown.tm_min, breakdown.tm_sec, reading);
}

void timeToRecord(DateTimeRecord* record, int64_t t)
{
    if (!record)
        return;
    const std::tm local = localTimeOf(t);
    record->year = local.tm_year + 1900;
    record->month = local.tm_mon + 1;
    record->day = local.tm_mday;
    record->hour = local.tm_hour;
    record->minute = local.tm_min;
    record->second = local.tm_sec;
}

// Does not undo timeToRecord in summer: where summer time adds an hour, a July noon converted here
// and back reads 13:00.
int64_t recordToTime(const DateTimeRecord& record)
{
    std::tm breakdown{};
    breakdown.tm_year = record.year - 1900;
    breakdown.tm_mon = record.month - 1;
    breakdown.tm_mday = record.day;
    breakdown.tm_hour = record.hour;
    breakdown.tm_min = record.minute;
    breakdown.tm_sec = record.second;
    breakdown.tm_isdst = 0;
    return timeOfBreakdown(breakdown);
}

// Adding seconds instead of raising the day needs no case for month ends: 31 January 10:00 becomes
// 1 February 10:00. Across a clock change the hour shifts with it. The input is read before the
// output is written, so both may be the same record.
int nextDay(const DateTimeRecord& in, DateTimeRecord* out)
{
    // Read through the local calendar, as timeToRecord writes: read as standard time, a summer
    // date would come back an hour later on the next day.
    if (out)
        timeToRecord(out, calendar::localToSeconds(in.year, in.month, in.day, in.hour, in.minute, in.second) +
                              86400);
    return 0;
}

QString prefixedText(const QByteArray& prefix, const QString& text)
{
    return QString::fromLocal8Bit(prefix) + text;
}

// With the application in /opt/app, /opt/app/x.ini becomes ../app/x.ini.
QString pathRelativeToParent(const QString& path)
{
    QDir parent(appDirectory());
    parent.cdUp();
    QString rest = path;
    rest.remove(parent.absolutePath());
    return QStringLiteral("..") + rest;
}

int splitAtColon(const QString& text, QString* left, QString* right)
{
    if (text.isEmpty())
        return -1;
    const int colon = text.indexOf(QLatin1Char(':'));
    // Below 1 covers no colon (-1) and a leading colon (0); both outputs then stay untouched.
    // Later colons stay in the right part: a:b:c gives a and b:c.
    if (colon < 1)
        return -1;
    if (left)
        *left = text.left(colon);
    if (right)
        *right = text.mid(colon + 1);
    return 0;
}

QString leftOfColon(const QString& text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : text.left(colon);
}

void splitPath(const QString& path, QString* directory, QString* file)
{
    // Without a slash this is -1, so the directory is empty and the file is the whole path.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (directory)
        *directory = path.left(slash + 1);
    if (file)
        *file = path.mid(slash + 1);
}

bool makePath(const QByteArray& pathBytes)
{
    QByteArray path = pathBytes.left(498);
    if (path.isEmpty())
        return true;
    if (!path.endsWith('/') && !path.endsWith('\\'))
        path.append('/');
    // Each separator ends one prefix to check, parents first: a/b/ tries a, then a/b. The
    // separator appended above makes the last component count too. Directories made before a
    // failure remain.
    for (int i = 0; i < path.size(); ++i) {
        if (path[i] != '/' && path[i] != '\\')
            continue;
        path[i] = '/';
        if (i == 0)
            continue; // the root of an absolute path
        const QString directory = QString::fromLocal8Bit(path.left(i));
        if (QFileInfo(directory).isDir())
            continue;
        if (!QDir().mkdir(directory))
            return false;
    }
    return true;
}

void drainSemaphore(QSemaphore& semaphore)
{
    // One deadline covers the whole loop, not each pass. tryAcquire takes the full count or
    // nothing, so if another thread takes permits after available() is read, it waits for the rest
    // until the deadline; after that it no longer waits.
    const QDeadlineTimer deadline(100);
    for (;;) {
        const int available = semaphore.available();
        if (available <= 0 || !semaphore.tryAcquire(available, int(deadline.remainingTime())))
            break;
    }
}

QString tipText(const ModuleMessage& message)
{
    if (message.type == kNotifyPlaybackProgress)
        return QStringLiteral("Tip.Playback or download error!");
    if (message.type != kRequestPlaybackOpen)
        return {};
    switch (message.result) {
    case 2:
        return QStringLiteral("Tip.The channel is opened!");
    case 3:
        return QStringLiteral("Tip.Open file failed!");
    case 4:
        return QStringLiteral("Tip.No power!");
    case 5:
        return QStringLiteral("Tip.The device is removed!");
    default:
        return QStringLiteral("Tip.Unknown error!");
    }
}

QByteArray commandText(int code)
{
    switch (code) {
    case 0:
        return QByteArrayLiteral("qprocess::start\n");
    case 1:
        return QByteArrayLiteral("qprocess::pause\n");
    case 2:
        return QByteArrayLiteral("qprocess::resum\n");
    case 3:
        return QByteArrayLiteral("qprocess::quite\n");
    case 4:
        return QByteArrayLiteral("qprocess::restart\n");
    default:
        return {};
    }
}

// Compares with commandText's own output, so the two directions cannot drift apart. The match is
// exact, including spelling and the final newline.
bool commandCode(const QByteArray& text, int* code)
{
    for (int c = 0; c <= 4; ++c) {
        if (text == commandText(c)) {
            if (code)
                *code = c;
            return true;
        }
    }
    return false;
}

// The points go round in order, starting at (-b, -c). For r = 30, b is 20 and c is 22 (the root of
// 500, cut), giving (-20,-22), (0,-30), (20,-22), (30,0) and their mirror images. Squaring as
// double avoids integer overflow.
void eightPoints(int r, int32_t out[16])
{
    const int32_t b = int32_t(r / 1.5);
    const int32_t c = int32_t(std::sqrt(double(r) * r - double(b) * b));
    const int32_t points[16] = {-b, -c, 0, -r, b, -c, r, 0, b, c, 0, r, -b, c, -r, 0};
    for (int i = 0; i < 16; ++i)
        out[i] = points[i];
}

void quadrant(int k, int a, int32_t out[8], const int32_t points[16])
{
    out[0] = a;
    out[1] = a;
    for (int j = 0; j < 3; ++j) {
        // The wrap closes the circle: quadrant 3 uses points 6, 7 and 0. Neighbouring quadrants
        // share a point. With the radius 30 points and a = 30, quadrant 0 gives (10,8), (30,0) and
        // (50,8) after the centre.
        const int p = (2 * k + j) % 8;
        out[2 + 2 * j] = points[2 * p] + a;
        out[3 + 2 * j] = points[2 * p + 1] + a;
    }
}

namespace {

bool isHostName(const QByteArray& name)
{
    QByteArray text = name;
    // The final dot goes before the split, which would otherwise yield an empty last label, and
    // does not count towards the 253 bytes.
    if (text.endsWith('.'))
        text.chop(1);
    if (text.isEmpty() || text.size() > 253)
        return false;
    const QList<QByteArray> labels = text.split('.');
    for (const QByteArray& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith('-') || label.endsWith('-'))
            return false;
        for (const char c : label) {
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                 c == '-' || c == '_';
            if (!allowed)
                return false;
        }
    }
    const QByteArray& last = labels.last();
    return !std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isIpv6Address(const QByteArray& text)
{
    // inet_pton takes no zone, so fe80::1%eth0 is checked as fe80::1 and eth0 apart. A bare % at
    // the end is refused.
    const qsizetype percent = text.indexOf('%');
    const QByteArray address = percent < 0 ? text : text.left(percent);
    if (percent >= 0) {
        const QByteArray zone = text.mid(percent + 1);
        if (zone.isEmpty() || !std::all_of(zone.begin(), zone.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
            }))
            return false;
    }
    in6_addr parsed;
    return ::inet_pton(AF_INET6, address.constData(), &parsed) == 1;
}

} // namespace

bool isDeviceAddress(const QByteArray& text)
{
    // inet_pton stops at a zero byte and would accept an address with other bytes after it.
    if (text.isEmpty() || text.contains('\0'))
        return false;
    in_addr v4;
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1)
        return true;
    // A host name cannot hold a colon, so such a text is decided as IPv6 alone.
    if (text.contains(':'))
        return isIpv6Address(text);
    return isHostName(text);
}

} // namespace pelko
