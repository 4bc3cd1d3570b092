#pragma once
// Small helpers shared by the core library: time conversions, path and text splitting, directory
// creation, and a few geometry and command-text helpers kept for completeness.
#include <QByteArray>
#include <QSemaphore>

struct ModuleMessage;
#include <QString>
#include <cstdint>
#include <ctime>

namespace pelko {

// Date and time as the API records carry it. The fourth word is neither read nor written.
struct DateTimeRecord
{
    int32_t year = 0; // four digits
    int32_t month = 0;
    int32_t day = 0;
    int32_t reserved = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};
static_assert(sizeof(DateTimeRecord) == 28, "date-time record is seven int32");

std::tm localTimeOf(int64_t t);
int64_t timeOfBreakdown(std::tm breakdown);
void timeToRecord(DateTimeRecord* record, int64_t t);
// The local date and time taken as standard time (no daylight-saving flag).
int64_t recordToTime(const DateTimeRecord& record);
// Writes the local date-time one day (86400 seconds) after in; 0.
int nextDay(const DateTimeRecord& in, DateTimeRecord* out);

QString prefixedText(const QByteArray& prefix, const QString& text);
// ".." followed by path with every occurrence of the application directory's parent removed.
QString pathRelativeToParent(const QString& path);

// 0 with the parts before and after the first ":"; -1 when text is empty or has no colon after its
// first character.
int splitAtColon(const QString& text, QString* left, QString* right);
// The part before the first ":", empty when there is none.
QString leftOfColon(const QString& text);
// Directory part up to and including the last "/", and the part after it.
void splitPath(const QString& path, QString* directory, QString* file);

// Whether text names a device's address: an IPv4 address in dotted form, an IPv6 address (with
// an optional zone after "%"), or a host name (labels of 1-63 letters, digits, '-' or '_', not
// beginning or ending with '-', 253 bytes at most, an optional final dot, a last label that is
// not all digits so that a mistyped IPv4 address is not taken for a name).
bool isDeviceAddress(const QByteArray& text);

// Creates every missing directory of path (slashes or backslashes; at most 498 bytes). False as
// soon as a creation fails.
bool makePath(const QByteArray& path);

// Takes every permit that is available, waiting at most 100 ms for them.
void drainSemaphore(QSemaphore& semaphore);

// The user tip for a failed playback or download message: "Tip.Playback or download error!" for
// type 7; for type 403 by result (2 channel opened, 3 open file failed, 4 no power, 5 device
// removed, else unknown error); empty for other types.
QString tipText(const ModuleMessage& message);

// "qprocess::start\n" ... "qprocess::restart\n" for codes 0-4; empty for others.
QByteArray commandText(int code);
// The reverse: 0-4 into *code for those texts; other texts leave *code unchanged. True on a match.
bool commandCode(const QByteArray& text, int* code);

// Eight points of a circle of radius r as 16 int32 (x, y pairs).
void eightPoints(int r, int32_t out[16]);
// Corner pairs of quadrant k (0-3) around (a, a): the centre and points 2k, 2k+1, 2k+2 moved by a.
void quadrant(int k, int a, int32_t out[8], const int32_t points[16]);

} // namespace pelko
