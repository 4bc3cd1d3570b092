#pragma once
// Little-endian words and four-character codes, as RIFF files (AVI, WAV) and the private frame
// headers store them.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pelko::media {

inline void putLe16(uint8_t* out, uint16_t v)
{
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
}

inline void putLe32(uint8_t* out, uint32_t v)
{
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
    out[2] = uint8_t(v >> 16);
    out[3] = uint8_t(v >> 24);
}

inline uint32_t getLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// RIFF keeps every chunk at an even offset: a chunk whose data has an odd size is followed by one
// zero pad byte, which its size field (and an AVI index entry's size) does not count.
constexpr uint8_t kRiffPad = 0;
// The pad bytes that follow a chunk of size bytes of data: 0 or 1.
inline constexpr uint64_t riffPadBytes(uint64_t size)
{
    return size & 1;
}
// The room a chunk of size bytes of data takes in the file, header and pad included.
inline constexpr uint64_t riffChunkSpan(uint64_t size)
{
    return 8 + size + riffPadBytes(size);
}

// Writes into a fixed byte block front to back; what does not fit is left out.
class RiffBlock
{
public:
    RiffBlock(uint8_t* block, size_t size) : m_block(block), m_size(size) {}

    void fourcc(const char* code) { bytes(code, 4); }
    void u32(uint32_t v)
    {
        uint8_t b[4];
        putLe32(b, v);
        bytes(b, 4);
    }
    void u16(uint16_t v)
    {
        uint8_t b[2];
        putLe16(b, v);
        bytes(b, 2);
    }
    void bytes(const void* data, size_t n)
    {
        if (n > m_size - m_at)
            n = m_size - m_at;
        std::memcpy(m_block + m_at, data, n);
        m_at += n;
    }
    void seek(size_t at) { m_at = at < m_size ? at : m_size; }
    size_t position() const { return m_at; }

private:
    uint8_t* m_block;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace pelko::media
