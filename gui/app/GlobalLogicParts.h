#pragma once
// Helpers that the area files of CGlobalLogic share (GlobalLogic*.cpp); nothing else includes this.
#include "PelkoClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace logicparts {

// The library keeps at most this many devices.
constexpr int kLibraryDeviceLimit = 1000;

// Longest download text the library sends: a whole path, as long as the file system takes one.
constexpr size_t kDownloadTextMax = 4096;

inline QByteArray local8(const QString& text)
{
    return text.toLocal8Bit();
}

// Copies text into a fixed record field, cut so that the terminator fits.
template <size_t N> void copyField(char (&field)[N], const QByteArray& text)
{
    const size_t n = std::min(size_t(text.size()), N - 1);
    std::memcpy(field, text.constData(), n);
    field[n] = '\0';
}

// Reads every record a library list call gives. The buffer starts at the library's own limit and
// grows while the call fills it completely, so nothing past a fixed count is lost.
template <typename Record, typename Fill, typename Init>
std::vector<Record> readAll(int startCapacity, Fill fill, Init init)
{
    int capacity = startCapacity;
    for (;;) {
        std::vector<Record> records(static_cast<size_t>(capacity));
        for (Record& r : records)
            init(&r);
        int count = capacity;
        const int result = fill(records.data(), &count);
        if (result < 0 || count <= 0)
            return {};
        if (count < capacity || capacity >= (1 << 20)) {
            records.resize(size_t(std::min(count, capacity)));
            return records;
        }
        capacity *= 2;
    }
}

// A folder path that a library getter (buffer, size) writes.
template <typename Get> QString libraryPath(Get get)
{
    char buffer[512] = {};
    get(buffer, int(sizeof buffer));
    return QString::fromLocal8Bit(buffer, int(strnlen(buffer, sizeof buffer)));
}

// Seconds since 1970 as the library takes them: the 32-bit value in a 64-bit word; 0 for a time
// that is not set.
inline int64_t timeValue(const QDateTime& time)
{
    return time.isValid() ? int64_t(uint32_t(time.toSecsSinceEpoch())) : 0;
}

// A NUL-terminated text of the library, at most max bytes of it; empty for none.
inline QByteArray boundedText(const void* text, size_t max)
{
    if (!text)
        return {};
    const char* chars = static_cast<const char*>(text);
    return QByteArray(chars, int(strnlen(chars, max)));
}

// The download reports' file names and paths, decoded with the local 8-bit codec the record rows
// use, so that a report finds its row.
inline QString downloadText(const void* text)
{
    return QString::fromLocal8Bit(boundedText(text, kDownloadTextMax));
}

// An event's pointer argument that carries a plain integer.
inline int asInt(const void* value)
{
    return int(reinterpret_cast<intptr_t>(value));
}

// Device id in the low 24 bits, channel in the high 8.
inline long windowTag(long dev, int channel)
{
    return long((uint32_t(dev) & 0x00FFFFFFu) | (uint32_t(channel) << 24));
}

} // namespace logicparts
