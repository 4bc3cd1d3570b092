#include "core/engine/LiveStreamWatch.h"

#include "core/connectors/SocketInterFace.h"

#include <chrono>

namespace {

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Own-protocol framing: 00 00 01 and a type byte; FC an I-frame, FD a P-frame, FA/F0 audio.
constexpr uint8_t kIFrame = 0xFC;
bool privateFrame(const uint8_t* data, int32_t size)
{
    return size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1 &&
           (data[3] == 0xFC || data[3] == 0xFD || data[3] == 0xFA || data[3] == 0xF0);
}

} // namespace

void LiveStreamWatch::start(ISocketInterFace* connector, int32_t loginHandle, int32_t channel, int32_t stream)
{
    start(connector, loginHandle, channel, stream, nowMs());
}

void LiveStreamWatch::start(ISocketInterFace* connector, int32_t loginHandle, int32_t channel, int32_t stream,
                            int64_t now)
{
    m_waiting.store(false);
    m_connector = connector;
    m_loginHandle = loginHandle;
    m_channel = channel;
    m_stream = stream;
    // A key frame already here needs no request: asking would only make the device send another
    // one, which costs more to decode than any picture, while many windows open at once. The
    // repeats still come if no picture follows it.
    const bool ask = !m_keySeen.load();
    m_asked.store(ask ? 1 : 0);
    m_lastAskMs.store(now);
    m_waiting.store(connector != nullptr, std::memory_order_release);
    if (connector && ask)
        connector->MakeKeyFrame(loginHandle, channel, stream);
}

void LiveStreamWatch::stop()
{
    m_waiting.store(false);
    m_keySeen.store(false);
}

bool LiveStreamWatch::onPacket(const uint8_t* data, int32_t size, bool pictureShown)
{
    return onPacket(data, size, pictureShown, nowMs());
}

bool LiveStreamWatch::onPacket(const uint8_t* data, int32_t size, bool pictureShown, int64_t now)
{
    if (m_waiting.load(std::memory_order_acquire)) {
        if (pictureShown) {
            m_waiting.store(false);
        } else if (m_asked.load() < kMaxKeyFrameRequests) {
            if (now - m_lastAskMs.load() >= kKeyFrameRetryMs) {
                m_lastAskMs.store(now);
                m_asked.fetch_add(1);
                m_connector->MakeKeyFrame(m_loginHandle, m_channel, m_stream);
            }
        }
    }
    if (!data || !privateFrame(data, size))
        return true; // a framing we cannot read: the size may change with any packet
    if (data[3] == kIFrame) {
        m_sizeChecks = kSizeChecksAfterKey;
        m_keySeen.store(true);
    }
    if (!pictureShown)
        return true;
    if (m_sizeChecks > 0) {
        --m_sizeChecks;
        return true;
    }
    return false;
}
