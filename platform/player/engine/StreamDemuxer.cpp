#include "platform/player/engine/StreamDemuxer.h"

#include <algorithm>
#include <cstring>

namespace pelko::player {

namespace {
// While the format is not known yet, at most this much is held back looking for a start code.
constexpr size_t kMaxSniff = 256 * 1024;
constexpr size_t kUnitPadding = 64; // AV_INPUT_BUFFER_PADDING_SIZE
} // namespace

bool UnitBuffer::resize(size_t size)
{
    if (!reusable() || capacity() < size) {
        // Grown with some room, so that a stream's larger pictures do not each need a new one;
        // never shrunk while the buffer is reused.
        const size_t room = std::max(size + size / 4, capacity() + capacity() / 2);
        av_buffer_unref(&m_ref);
        m_size = 0;
        m_ref = av_buffer_alloc(room);
        if (!m_ref)
            return false;
    }
    m_size = size;
    return true;
}

bool setUnitPayload(MediaUnit& unit, const uint8_t* data, size_t size)
{
    if (!unit.data.resize(size + kUnitPadding)) {
        unit.size = 0;
        return false;
    }
    if (size)
        std::memcpy(unit.data.data(), data, size);
    std::memset(unit.data.data() + size, 0, kUnitPadding);
    unit.size = size;
    return true;
}

bool StreamDemuxer::setPayload(MediaUnit& unit, const uint8_t* data, size_t size)
{
    if (m_spares && !m_spares->empty()) {
        unit.data = std::move(m_spares->back());
        m_spares->pop_back();
    }
    return setUnitPayload(unit, data, size);
}

void StreamDemuxer::reset()
{
    m_format = Format::Unknown;
    m_carry.clear();
}

void StreamDemuxer::feed(const uint8_t* data, size_t size, const std::function<void(MediaUnit&&)>& emit)
{
    if (size == 0)
        return;
    if (m_format == Format::AnnexB) {
        MediaUnit unit;
        if (setPayload(unit, data, size))
            emit(std::move(unit));
        else
            m_skipped += size;
        return;
    }

    // Work on the carried bytes plus the new ones; without carry, straight on the input.
    const uint8_t* buf = data;
    size_t len = size;
    if (!m_carry.empty()) {
        m_carry.insert(m_carry.end(), data, data + size);
        buf = m_carry.data();
        len = m_carry.size();
    }

    size_t used = 0;
    if (m_format == Format::Unknown) {
        const ptrdiff_t at = findStartCode(buf, len);
        if (at < 0 || size_t(at) + 3 >= len) {
            // Keep looking, but only within a bound: hold the tail that may begin a start code.
            const size_t keep = std::min<size_t>(len, len > kMaxSniff ? 3 : len);
            m_skipped += len - keep;
            std::vector<uint8_t> tail(buf + len - keep, buf + len);
            m_carry.swap(tail);
            return;
        }
        // Whatever comes before the first start code (a vendor's stream header) is not media.
        m_skipped += size_t(at);
        used = size_t(at);
        if (isPrivateType(buf[at + 3])) {
            m_format = Format::Private;
        } else {
            m_format = Format::AnnexB;
            MediaUnit unit;
            const bool stored = setPayload(unit, buf + used, len - used);
            if (!stored)
                m_skipped += len - used;
            m_carry.clear();
            if (stored)
                emit(std::move(unit));
            return;
        }
    }

    used += parsePrivate(buf + used, len - used, emit);
    std::vector<uint8_t> rest(buf + used, buf + len);
    m_carry.swap(rest);
}

size_t StreamDemuxer::parsePrivate(const uint8_t* buf, size_t len,
                                   const std::function<void(MediaUnit&&)>& emit)
{
    size_t pos = 0;
    while (len - pos >= 4) {
        const uint8_t* h = buf + pos;
        if (!(h[0] == 0 && h[1] == 0 && h[2] == 1 && isPrivateType(h[3]))) {
            // Lost framing: skip to the next private header.
            const ptrdiff_t next = findPrivateStart(buf, len, pos + 1);
            if (next < 0) {
                const size_t keep = std::min<size_t>(3, len - pos);
                m_skipped += len - pos - keep;
                return len - keep;
            }
            m_skipped += size_t(next) - pos;
            pos = size_t(next);
            continue;
        }
        const size_t headerSize = privateHeaderSize(h[3]);
        if (len - pos < headerSize)
            break;
        const uint32_t payload = privatePayloadLength(h);
        if (payload > kMaxPrivateFrame) {
            // A length no frame has: the header is damaged; look for the next one.
            m_skipped += 1;
            pos += 1;
            continue;
        }
        if (len - pos < headerSize + payload)
            break;
        MediaUnit unit;
        const uint8_t* body = h + headerSize;
        if (!setPayload(unit, body, payload)) {
            // Out of memory: the frame is lost like one the network dropped.
            m_skipped += headerSize + payload;
            pos += headerSize + payload;
            continue;
        }
        if (h[3] == kPrivateIFrame || h[3] == kPrivatePFrame) {
            unit.kind = MediaUnit::Kind::Video;
            unit.wholeFrame = true;
            if (h[3] == kPrivateIFrame) {
                unit.key = true;
                unit.frameRate = h[5] & 0x1F;
                unit.clockWord = readLe32(h + 8);
            }
        } else {
            unit.kind = MediaUnit::Kind::Audio;
            unit.audioCodec = h[4];
        }
        pos += headerSize + payload;
        emit(std::move(unit));
    }
    return pos;
}

} // namespace pelko::player
