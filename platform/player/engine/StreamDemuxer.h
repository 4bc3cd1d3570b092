#pragma once
// Splits the bytes fed to a stream port into media units. A private framed stream gives one
// unit per frame with the header stripped (I-frames marked as key units, carrying the frame
// rate and the clock of the header); a plain Annex-B stream is passed on as it comes and the
// decoder's parser finds the pictures in it.
#include "platform/player/engine/Bitstream.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace pelko::player {

struct MediaUnit
{
    enum class Kind
    {
        Video,
        Audio
    };
    Kind kind = Kind::Video;
    std::vector<uint8_t> data; // size bytes of payload, then zero padding for the decoder
    size_t size = 0;
    bool wholeFrame = false; // one complete picture (private framing)
    bool key = false;        // private I-frame
    int frameRate = 0;       // from the I-frame header, 0 unknown
    uint32_t clockWord = 0;  // time word of the I-frame header, 0 unknown
    int audioCodec = 0;      // header byte 4 of an audio frame
    int64_t fileFrame = -1;  // number of the video frame in a file, -1 for streams
};

// Sets the unit's payload and the zero padding FFmpeg's readers may look into.
void setUnitPayload(MediaUnit& unit, const uint8_t* data, size_t size);

class StreamDemuxer
{
public:
    enum class Format
    {
        Unknown,
        Private,
        AnnexB
    };

    // Feeds bytes; every complete unit is handed to emit in stream order.
    void feed(const uint8_t* data, size_t size, const std::function<void(MediaUnit&&)>& emit);
    void reset();
    // Buffers that new units take their payload storage from, instead of allocating it (the
    // owner's, guarded as the demuxer is).
    void useSpareBuffers(std::vector<std::vector<uint8_t>>* spares) { m_spares = spares; }
    Format format() const { return m_format; }
    uint64_t skippedBytes() const { return m_skipped; }

private:
    size_t parsePrivate(const uint8_t* data, size_t size, const std::function<void(MediaUnit&&)>& emit);
    void setPayload(MediaUnit& unit, const uint8_t* data, size_t size);

    Format m_format = Format::Unknown;
    std::vector<uint8_t> m_carry; // bytes of a unit not yet complete
    uint64_t m_skipped = 0;
    std::vector<std::vector<uint8_t>>* m_spares = nullptr;
};

} // namespace pelko::player
