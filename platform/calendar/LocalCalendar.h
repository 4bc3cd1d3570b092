#pragma once
// Local date and time to calendar seconds and back, safe on many threads at once.
//
// mktime is not: it rereads the time zone (tzset) on every call and writes the C library's shared
// zone state, which races with every other thread that converts a time. Here the fields are read
// as UTC by timegm and moved by the zone's offset, which localtime_r gives without touching that
// state. Header only, because both the core and the SDK stand-ins (which do not see the core)
// convert device times.
#include <cstdint>
#include <ctime>

namespace pelko::calendar {

// The C library's local-time breakdown of t (seconds since 1970, UTC).
inline std::tm localBreakdown(int64_t t)
{
    const std::time_t value = std::time_t(t);
    std::tm local{};
    localtime_r(&value, &local);
    return local;
}

// How a local date and time that is ambiguous about daylight saving is read.
enum class Reading
{
    // As the local calendar has it on that day: summer time in summer (mktime with tm_isdst -1).
    Calendar,
    // Always as the zone's standard time, also in summer (mktime with tm_isdst 0).
    StandardTime,
    // Always as summer time, also in winter (mktime with tm_isdst 1); standard time in a zone
    // that has no summer time.
    SummerTime,
};

// Calendar seconds of a local date and time. Fields out of range carry over as with mktime
// (month 13 is January of the next year, second 60 the next minute).
inline int64_t localToSeconds(int year, int month, int day, int hour, int minute, int second,
                              Reading reading = Reading::Calendar)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    const std::time_t asUtc = timegm(&fields);
    std::tm local = localBreakdown(int64_t(asUtc));
    const long guess = local.tm_gmtoff;
    std::time_t t = asUtc - guess;
    local = localBreakdown(int64_t(t));
    if (local.tm_gmtoff != guess) // the offset changes in between (the day the clocks change)
        t = asUtc - local.tm_gmtoff;
    if (reading == Reading::Calendar)
        return int64_t(t);

    // Standard or summer time: the offset of the nearest moment of that kind, up to a year back
    // and then ahead. Standard time in a zone without daylight saving is found at once.
    const bool summer = reading == Reading::SummerTime;
    local = localBreakdown(int64_t(t));
    constexpr int64_t week = 7 * 86400;
    for (int64_t step = 1; step <= 53 && (local.tm_isdst > 0) != summer; ++step) {
        local = localBreakdown(int64_t(t) - step * week);
        if ((local.tm_isdst > 0) != summer)
            local = localBreakdown(int64_t(t) + step * week);
    }
    if ((local.tm_isdst > 0) != summer) // no such time in this zone
        return int64_t(t);
    return int64_t(asUtc) - local.tm_gmtoff;
}

} // namespace pelko::calendar
