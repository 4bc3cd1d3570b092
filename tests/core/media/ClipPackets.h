#pragma once
// The simulated cameras' stored clips (raw Annex-B) cut into one packet per picture, as a
// camera sends them, and wrapped in the own protocol's private frame headers when asked.
// Header-only: the decode benchmark feeds the same packets.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pelko::clips {

struct Packet
{
    std::vector<uint8_t> data;
    bool key = false;
};

struct Clip
{
    int width = 0;
    int height = 0;
    bool h265 = false;
    std::vector<uint8_t> bytes;  // the whole file
    std::vector<Packet> packets; // one access unit each
};

inline std::vector<uint8_t> readWholeFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

// Access units of an Annex-B stream: a new unit starts with a parameter set, delimiter or SEI
// after a picture, or with the first slice of the next picture.
inline std::vector<Packet> splitAccessUnits(const std::vector<uint8_t>& s, bool h265)
{
    std::vector<size_t> starts;  // first byte of each start code (the 4-byte form included)
    std::vector<size_t> headers; // first byte after each start code
    for (size_t i = 0; i + 3 <= s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            starts.push_back(i > 0 && s[i - 1] == 0 ? i - 1 : i);
            headers.push_back(i + 3);
            i += 2;
        }
    }
    std::vector<Packet> units;
    size_t unitStart = 0;
    bool seenPicture = false;
    bool key = false;
    for (size_t n = 0; n < headers.size(); ++n) {
        const size_t h = headers[n];
        if (h + 2 >= s.size())
            break;
        bool vcl, firstSlice, opensUnit, isKey;
        if (h265) {
            const int type = (s[h] >> 1) & 0x3F;
            vcl = type < 32;
            firstSlice = (s[h + 2] & 0x80) != 0;
            opensUnit = (type >= 32 && type <= 35) || type == 39 || (type >= 41 && type <= 44) ||
                        (type >= 48 && type <= 55);
            isKey = type >= 16 && type <= 21;
        } else {
            const int type = s[h] & 0x1F;
            vcl = type == 1 || type == 5;
            firstSlice = (s[h + 1] & 0x80) != 0;
            opensUnit = type == 6 || type == 7 || type == 8 || type == 9 || (type >= 14 && type <= 18);
            isKey = type == 5;
        }
        if (seenPicture && (opensUnit || (vcl && firstSlice))) {
            units.push_back(
                Packet{std::vector<uint8_t>(s.begin() + long(unitStart), s.begin() + long(starts[n])), key});
            unitStart = starts[n];
            seenPicture = false;
            key = false;
        }
        if (vcl)
            seenPicture = true;
        if (isKey)
            key = true;
    }
    if (seenPicture)
        units.push_back(Packet{std::vector<uint8_t>(s.begin() + long(unitStart), s.end()), key});
    return units;
}

// A stored clip, e.g. "sub-352x288.h264", from the clips directory of the source tree.
inline Clip loadClip(const std::string& clipsDir, const std::string& name, int width, int height)
{
    Clip clip;
    clip.width = width;
    clip.height = height;
    clip.h265 = name.size() > 5 && name.compare(name.size() - 5, 5, ".h265") == 0;
    clip.bytes = readWholeFile(clipsDir + "/" + name);
    clip.packets = splitAccessUnits(clip.bytes, clip.h265);
    return clip;
}

// Clock of the private I-frame header, in local time: bits 0-5 second, 6-11 minute, 12-16 hour,
// 17-21 day, 22-25 month, 26-31 the year counted from 2016.
struct FrameClock
{
    int year = 2024, month = 5, day = 6, hour = 7, minute = 8, second = 9;
};

inline uint32_t packClock(const FrameClock& c)
{
    uint32_t word = uint32_t(c.year - 2016);
    word = word * 16 + uint32_t(c.month);
    word = word * 32 + uint32_t(c.day);
    word = word * 32 + uint32_t(c.hour);
    word = word * 64 + uint32_t(c.minute);
    word = word * 64 + uint32_t(c.second);
    return word;
}

inline void putLe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// One picture behind the own protocol's frame header: 16 bytes for a key picture (frame rate,
// size in units of 8 pixels, clock, length), 8 bytes for the others.
inline std::vector<uint8_t> withPrivateHeader(const Packet& packet, int width, int height, int frameRate = 25,
                                              const FrameClock& clock = {})
{
    std::vector<uint8_t> out{0x00, 0x00, 0x01, uint8_t(packet.key ? 0xFC : 0xFD)};
    if (packet.key) {
        out.push_back(2);
        out.push_back(uint8_t(frameRate));
        out.push_back(uint8_t(width / 8));
        out.push_back(uint8_t(height / 8));
        putLe32(out, packClock(clock));
    }
    putLe32(out, uint32_t(packet.data.size()));
    out.insert(out.end(), packet.data.begin(), packet.data.end());
    return out;
}

// An A-law audio frame behind the private audio header (codec 14).
inline std::vector<uint8_t> privateAudioFrame(const std::vector<uint8_t>& alaw)
{
    std::vector<uint8_t> out{
        0x00, 0x00, 0x01, 0xFA, 0x0E, 0x02, uint8_t(alaw.size()), uint8_t(alaw.size() >> 8)};
    out.insert(out.end(), alaw.begin(), alaw.end());
    return out;
}

} // namespace pelko::clips
