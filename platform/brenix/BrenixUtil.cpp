/*
 * Helpers that turn simulator data into the byte layouts, time structs and result codes of the
 * Brenix interface, and back. Results go through fail and succeed, which share one error code per
 * thread, so lastError must be read on the thread that made the call and before its next result
 * replaces the code. Frame and audio headers are written into buffers the caller provides, while
 * times pass through the local calendar in both directions.
 */
#include "platform/brenix/BrenixInternal.h"
#include "platform/calendar/LocalCalendar.h"

#include <cstring>

namespace brenix {

namespace {
thread_local int32_t t_lastError = 0;

// Writes the least significant byte first whatever the host's byte order; p needs no alignment.
void put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
} // namespace

// Hands value back unchanged, so a caller can record the code and return in one statement.
int32_t fail(int32_t code, int32_t value)
{
    t_lastError = code;
    return value;
}

int32_t succeed(int32_t value)
{
    t_lastError = 0;
    return value;
}

int32_t lastError()
{
    return t_lastError;
}

// The fields take 6+4+5+5+6+6 = 32 bits, so years run from 2016 to 2079. 2024-03-15 10:20:30 gives
// 8, 131, 4207, 134634, 8616596 and finally 551462174.
uint32_t packFrameTime(int year, int month, int day, int hour, int minute, int second)
{
    // Six bits of years from 2016, then month, day, hour, minute, second.
    uint32_t t = uint32_t(year - 2016);
    t = t * 16 + uint32_t(month);
    t = t * 32 + uint32_t(day);
    t = t * 32 + uint32_t(hour);
    t = t * 64 + uint32_t(minute);
    t = t * 64 + uint32_t(second);
    return t;
}

// Returns the bytes written, 8 or 16 for a key frame, so out needs room for 16.
size_t writeFrameHeader(uint8_t* out, const devsim::Frame& frame)
{
    out[0] = 0;
    out[1] = 0;
    out[2] = 1;
    if (!frame.key) {
        out[3] = 0xFD;
        put32(out + 4, uint32_t(frame.size));
        return 8;
    }
    std::tm local{};
    const std::time_t t = std::time_t(frame.time);
    localtime_r(&t, &local);
    out[3] = 0xFC;
    out[4] = 2;
    out[5] = uint8_t(frame.fps);
    // Width and height are stored in units of 8 pixels: 1920 becomes 240.
    out[6] = uint8_t(frame.width / 8);
    out[7] = uint8_t(frame.height / 8);
    put32(out + 8, packFrameTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                 local.tm_min, local.tm_sec));
    put32(out + 12, uint32_t(frame.size));
    return 16;
}

void writeAudioHeader(uint8_t* out, size_t length)
{
    out[0] = 0;
    out[1] = 0;
    out[2] = 1;
    out[3] = 0xFA;
    out[4] = 14; // G.711 A-law
    out[5] = 2;
    out[6] = uint8_t(length);
    out[7] = uint8_t(length >> 8);
}

BrenixTime toLocalTime(int64_t utc)
{
    const std::tm local = pelko::calendar::localBreakdown(utc);
    BrenixTime b{};
    b.year = local.tm_year + 1900;
    b.month = local.tm_mon + 1;
    b.day = local.tm_mday;
    b.weekday = local.tm_wday;
    b.hour = local.tm_hour;
    b.minute = local.tm_min;
    b.second = local.tm_sec;
    // A negative tm_isdst means unknown and counts as no summer time.
    b.isDst = local.tm_isdst > 0 ? 1 : 0;
    return b;
}

int64_t fromLocalFields(const int32_t f[6])
{
    return pelko::calendar::localToSeconds(f[0], f[1], f[2], f[3], f[4], f[5]);
}

int64_t fromLocalTime(const BrenixTime& time)
{
    const int32_t f[6] = {time.year, time.month, time.day, time.hour, time.minute, time.second};
    return fromLocalFields(f);
}

void copyText(char* field, size_t size, const std::string& text)
{
    if (size == 0)
        return;
    // Keeps one byte for the terminator: "abcde" in a field of 4 becomes "abc".
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

std::string readText(const char* field, size_t size)
{
    // A field filled to its last byte has no terminator, so the scan stops at size.
    return std::string(field, strnlen(field, size));
}

int32_t codeOf(const devsim::Outcome& outcome)
{
    using devsim::Status;
    switch (outcome.status) {
    case Status::Ok:
        return BRENIX_OK;
    case Status::TimedOut:
        return BRENIX_ERR_TIMEOUT;
    case Status::WrongPassword:
        return BRENIX_ERR_WRONG_PASSWORD;
    case Status::NoSuchUser:
        return BRENIX_ERR_NO_SUCH_USER;
    case Status::UserLocked:
        return BRENIX_ERR_USER_LOCKED;
    case Status::NotLoggedIn:
        return BRENIX_ERR_NOT_LOGGED_IN;
    case Status::InvalidArgument:
        return BRENIX_ERR_INVALID_PARAM;
    case Status::NotFound:
        return BRENIX_ERR_NOT_FOUND;
    case Status::NotSupported:
        return BRENIX_ERR_NOT_SUPPORTED;
    case Status::SavedNeedsReboot:
        return BRENIX_ERR_SAVED_NEED_REBOOT;
    // A fault carries its own code, passed on untranslated.
    case Status::Fault:
        return outcome.faultCode;
    }
    return BRENIX_ERR_INVALID_PARAM;
}

} // namespace brenix
