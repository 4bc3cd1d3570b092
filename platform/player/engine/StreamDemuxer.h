#pragma once
// Splits the bytes fed to a stream port into media units. A private framed stream gives one
// unit per frame with the header stripped (I-frames marked as key units, carrying the frame
// rate and the clock of the header); a plain Annex-B stream is passed on as it comes and the
// decoder's parser finds the pictures in it.
#include "platform/player/engine/Bitstream.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/buffer.h>
}

namespace pelko::player {

// A unit's bytes, in a reference-counted FFmpeg buffer: the decoder takes a reference to them
// instead of copying them once more. Reused for later units while nobody else holds a reference.
class UnitBuffer
{
public:
    UnitBuffer() = default;
    ~UnitBuffer() { av_buffer_unref(&m_ref); }
    UnitBuffer(UnitBuffer&& other) noexcept { swap(other); }
    UnitBuffer& operator=(UnitBuffer&& other) noexcept
    {
        UnitBuffer gone(std::move(other));
        swap(gone);
        return *this;
    }
    UnitBuffer(const UnitBuffer&) = delete;
    UnitBuffer& operator=(const UnitBuffer&) = delete;

    // Room for size bytes, ours alone; what was in it is not kept. False when out of memory
    // (the buffer is then empty).
    bool resize(size_t size);
    uint8_t* data() { return m_ref ? m_ref->data : nullptr; }
    const uint8_t* data() const { return m_ref ? m_ref->data : nullptr; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_ref ? m_ref->size : 0; }
    // Worth keeping for a later unit: allocated and referenced by nobody else.
    bool reusable() const { return m_ref && av_buffer_is_writable(m_ref); }
    // The buffer itself, for a packet that references it.
    AVBufferRef* buffer() const { return m_ref; }

private:
    void swap(UnitBuffer& other) noexcept
    {
        std::swap(m_ref, other.m_ref);
        std::swap(m_size, other.m_size);
    }

    AVBufferRef* m_ref = nullptr;
    size_t m_size = 0;
};

struct MediaUnit
{
    enum class Kind
    {
        Video,
        Audio
    };
    Kind kind = Kind::Video;
    UnitBuffer data; // size bytes of payload, then zero padding for the decoder
    size_t size = 0;
    bool wholeFrame = false; // one complete picture (private framing)
    bool key = false;        // private I-frame
    int frameRate = 0;       // from the I-frame header, 0 unknown
    uint32_t clockWord = 0;  // time word of the I-frame header, 0 unknown
    int audioCodec = 0;      // header byte 4 of an audio frame
    int64_t fileFrame = -1;  // number of the video frame in a file, -1 for streams
};

// Sets the unit's payload and the zero padding FFmpeg's readers may look into; false when out of
// memory.
bool setUnitPayload(MediaUnit& unit, const uint8_t* data, size_t size);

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
    void useSpareBuffers(std::vector<UnitBuffer>* spares) { m_spares = spares; }
    Format format() const { return m_format; }
    uint64_t skippedBytes() const { return m_skipped; }

private:
    size_t parsePrivate(const uint8_t* data, size_t size, const std::function<void(MediaUnit&&)>& emit);
    bool setPayload(MediaUnit& unit, const uint8_t* data, size_t size);

    Format m_format = Format::Unknown;
    std::vector<uint8_t> m_carry; // bytes of a unit not yet complete
    uint64_t m_skipped = 0;
    std::vector<UnitBuffer>* m_spares = nullptr;
};

} // namespace pelko::player
