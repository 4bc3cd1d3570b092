#pragma once
// Test clips made at run time with FFmpeg's encoders: a picture of four coloured quadrants
// (see quadrantColour)
// with a moving grey bar, so every picture differs and the colours can be checked on screen.
#include <cstdint>
#include <string>
#include <vector>

namespace pelko::test {

struct EncodedPicture
{
    std::vector<uint8_t> data; // Annex-B access unit
    bool key = false;
};

enum class ClipCodec
{
    H264,
    H265
};

// Empty when no encoder for the codec is available.
std::vector<EncodedPicture> encodeClip(ClipCodec codec, int width, int height, int frames, int gop);
bool encoderAvailable(ClipCodec codec);

// Colour of the quadrant (0 top left, 1 top right, 2 bottom left, 3 bottom right) as RGB.
struct Rgb
{
    int r, g, b;
};
Rgb quadrantColour(int quadrant);

// Clock of the private I-frame header: the fields counted as the device counts them.
struct FrameClock
{
    int year = 24; // years since 2000
    int month = 5, day = 6, hour = 7, minute = 8, second = 9;
};
uint32_t packClock(const FrameClock& clock);

// The picture behind the private frame header: I-frame header for key pictures, P-frame
// header for the others.
std::vector<uint8_t> withPrivateHeader(const EncodedPicture& picture, int frameRate, int width, int height,
                                       const FrameClock& clock = {});
// An audio frame behind the private audio header (codec 14: G.711 A-law).
std::vector<uint8_t> privateAudioFrame(const std::vector<uint8_t>& alaw, uint8_t codec = 14);

// The whole clip as one private framed stream / one Annex-B stream.
std::vector<uint8_t> privateStream(const std::vector<EncodedPicture>& clip, int width, int height);
std::vector<uint8_t> annexBStream(const std::vector<EncodedPicture>& clip);

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);

} // namespace pelko::test
