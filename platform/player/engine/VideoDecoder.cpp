#include "platform/player/engine/VideoDecoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace pelko::player {

namespace {

// A decoder set up cold touches about 2 MB of memory no one used before (its context, tables and
// first pictures), and on a virtual machine each fresh page faulted in one by one costs 10-25 us:
// most of a window's opening, and with a view of 64 windows opening at once, most of the wait for
// their first pictures. So, before a cold decoder is set up, the heap of the thread setting it up
// gets that much memory faulted in by one call (an order of magnitude cheaper per page), for the
// decoder's allocations to land in. Two allocator settings make that work: blocks up to 8 MB come
// from the threads' heaps rather than each from a fresh mapping of its own, and while decoders are
// being set up a heap's free top is not handed back to the system at once. Setting the first one
// ends the C library's own moving thresholds, so the free tops are handled here in their place:
// kept while decoders are set up, and handed back beyond the library's default of 128 KB from a
// second after the last setting-up. Not more while pictures flow: a port's turns run on any decode
// thread and on the threads feeding it, each with a heap of its own, so every heap's top would grow
// to what the decoders once freed there, and each reconnect of a view added to them (twice 8 MB,
// the library's own rule once such blocks were freed, left 32 windows 8-12 MB larger after ten
// reconnects). What the steady view then hands back and faults in again is the decoders' picture
// parameter tables, made afresh at every key picture: 150-300 pages a second for 64 windows.
class HeapPreparation
{
public:
    static HeapPreparation& instance()
    {
        static HeapPreparation* preparation = new HeapPreparation();
        return *preparation;
    }

    void beforeSettingUp()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_mmapThresholdSet) {
                mallopt(M_MMAP_THRESHOLD, kFromHeapUpTo);
                m_mmapThresholdSet = true;
            }
            setLocked(Tops::Kept);
            m_lastAt = std::chrono::steady_clock::now();
        }
        void* block = std::malloc(kPrepared);
        if (!block)
            return;
        const uintptr_t page = 4096;
        const uintptr_t first = (uintptr_t(block) + page - 1) & ~(page - 1);
        const uintptr_t last = (uintptr_t(block) + kPrepared) & ~(page - 1);
        // Kernels before 5.14 refuse the call: the pages then come one by one as before.
        if (last > first)
            madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
        std::free(block);
    }

    // A second after the last setting-up: heaps' free tops go back to the system again, each at
    // its next large free. Cheap when nothing is kept: called after every decode turn.
    void settle()
    {
        if (!m_kept.load(std::memory_order_relaxed))
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_tops == Tops::Kept && std::chrono::steady_clock::now() - m_lastAt >= std::chrono::seconds(1))
            setLocked(Tops::Default);
    }

    // No port is left: free tops go back beyond the C library's default again, each heap's at
    // its next large free (the decoders freed next, this thread's heap with trimOwnHeap()).
    void idle()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        setLocked(Tops::Default);
    }

    // The calling thread's heap hands back its free top: a large block freed there is what makes
    // the C library look at it (trimming the heaps leaves the threads' tops alone).
    static void trimOwnHeap() { std::free(std::malloc(kNudge)); }

    // A decode thread ends while others may go on: its own heap's free top goes back now.
    void threadEnding()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Tops was = m_tops;
        setLocked(Tops::Default);
        trimOwnHeap();
        setLocked(was);
    }

private:
    enum class Tops
    {
        Default, // the C library's default: free tops go back beyond 128 KB
        Kept,    // decoders being set up: kept for their allocations to land in
    };

    void setLocked(Tops tops)
    {
        if (tops == m_tops)
            return;
        m_tops = tops;
        m_kept.store(tops == Tops::Kept, std::memory_order_relaxed);
        mallopt(M_TRIM_THRESHOLD, tops == Tops::Kept ? kKeptTop : kDefaultTop);
    }

    static constexpr int kFromHeapUpTo = 8 << 20;
    static constexpr int kKeptTop = 256 << 20;
    static constexpr int kDefaultTop = 128 << 10;
    static constexpr size_t kPrepared = 2 << 20;
    static constexpr size_t kNudge = 256 << 10;
    std::mutex m_mutex;
    bool m_mmapThresholdSet = false;
    Tops m_tops = Tops::Default;
    std::atomic<bool> m_kept{false}; // m_tops is Kept, read without the lock
    std::chrono::steady_clock::time_point m_lastAt;
};

AVCodecID codecId(Codec codec)
{
    return codec == Codec::H265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
}

// Decoders of ports that closed, flushed and kept for the next port that opens one of the same
// codec. Setting up a decoder touches a few MB of fresh memory (its context, tables and picture
// pool), which costs far more than decoding the first picture; a window switched to another
// camera, or a view replaced by another, takes over one that is warm. Kept for a few seconds and
// within a bound, and all dropped once no port has been left for a moment.
class WarmDecoders
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kMaxCount = 64;
    static constexpr size_t kMaxBytes = size_t(192) << 20;
    static constexpr auto kMaxAge = std::chrono::seconds(5);

    static WarmDecoders& instance()
    {
        // Kept for the life of the process: ports may close while it exits.
        static WarmDecoders* warm = new WarmDecoders();
        return *warm;
    }

    CodecContextPtr take(Codec codec)
    {
        std::deque<Entry> expired;
        CodecContextPtr found;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            expired = dropExpiredLocked(Clock::now());
            for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
                if (it->codec == codec) {
                    found = std::move(it->context);
                    m_bytes -= it->bytes;
                    m_entries.erase(std::next(it).base());
                    break;
                }
            }
        }
        return found; // the expired ones are freed here, outside the lock
    }

    void put(Codec codec, CodecContextPtr context)
    {
        // What the decoder holds of the old stream goes; its pools and tables stay.
        avcodec_flush_buffers(context.get());
        const size_t bytes = estimatedBytes(*context);
        std::deque<Entry> dropped;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto now = Clock::now();
            dropped = dropExpiredLocked(now);
            m_entries.push_back(Entry{codec, std::move(context), now, bytes});
            m_bytes += bytes;
            while (!m_entries.empty() && (m_entries.size() > kMaxCount || m_bytes > kMaxBytes)) {
                m_bytes -= m_entries.front().bytes;
                dropped.push_back(std::move(m_entries.front()));
                m_entries.pop_front();
            }
        }
    }

    void prune()
    {
        std::deque<Entry> expired;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            expired = dropExpiredLocked(Clock::now());
        }
    }

    void clear()
    {
        std::deque<Entry> all;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            all.swap(m_entries);
            m_bytes = 0;
        }
    }

private:
    struct Entry
    {
        Codec codec = Codec::Unknown;
        CodecContextPtr context;
        Clock::time_point since;
        size_t bytes = 0;
    };

    // The context and tables, and a picture pool of a few pictures of the last size decoded.
    static size_t estimatedBytes(const AVCodecContext& c)
    {
        const size_t picture =
            size_t(std::max(c.coded_width, 0)) * size_t(std::max(c.coded_height, 0)) * 3 / 2;
        return (size_t(1) << 20) + 8 * picture;
    }

    std::deque<Entry> dropExpiredLocked(Clock::time_point now)
    {
        std::deque<Entry> expired;
        while (!m_entries.empty() && now - m_entries.front().since > kMaxAge) {
            m_bytes -= m_entries.front().bytes;
            expired.push_back(std::move(m_entries.front()));
            m_entries.pop_front();
        }
        return expired;
    }

    std::mutex m_mutex;
    std::deque<Entry> m_entries; // oldest first
    size_t m_bytes = 0;
};

} // namespace

VideoDecoder::~VideoDecoder()
{
    close();
}

void VideoDecoder::dropWarmDecoders()
{
    HeapPreparation::instance().idle();
    WarmDecoders::instance().clear();
    HeapPreparation::trimOwnHeap();
}

void VideoDecoder::threadEnding()
{
    HeapPreparation::instance().threadEnding();
}

void VideoDecoder::settleHeaps()
{
    HeapPreparation::instance().settle();
}

void VideoDecoder::pruneWarmDecoders()
{
    HeapPreparation::instance().settle();
    WarmDecoders::instance().prune();
}

bool VideoDecoder::open(Codec codec)
{
    close();
    if (codec == Codec::Unknown)
        return false;
    CodecContextPtr context = WarmDecoders::instance().take(codec);
    if (context) {
        // Nothing of the stream it decoded before may show in this one: what the stream declares
        // comes from its own parameter sets, and the picture delay starts from none again.
        context->framerate = AVRational{0, 1};
        context->has_b_frames = 0;
    } else {
        const AVCodec* decoder = avcodec_find_decoder(codecId(codec));
        if (!decoder)
            return false;
        HeapPreparation::instance().beforeSettingUp();
        context.reset(avcodec_alloc_context3(decoder));
        if (!context)
            return false;
        // One thread per port: the ports themselves run in parallel, and frame threading would
        // hold pictures back by a frame per thread, which live video cannot afford.
        context->thread_count = 1;
        context->flags2 |= AV_CODEC_FLAG2_FAST;
        if (avcodec_open2(context.get(), decoder, nullptr) < 0)
            return false;
    }
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return false;
    m_codec = codec;
    m_context = std::move(context);
    m_parser.reset(); // made when the first bytes that are not whole pictures come
    m_packet = std::move(packet);
    m_frame = std::move(frame);
    m_waitKey = true;
    return true;
}

void VideoDecoder::close()
{
    m_parser.reset();
    if (m_context)
        WarmDecoders::instance().put(m_codec, std::move(m_context));
    m_context.reset();
    m_packet.reset();
    m_frame.reset();
    m_codec = Codec::Unknown;
}

void VideoDecoder::reset()
{
    if (!m_context)
        return;
    avcodec_flush_buffers(m_context.get());
    // A parser keeps partial pictures and has no flush of its own: the next bytes get a new one.
    m_parser.reset();
    m_waitKey = true;
}

double VideoDecoder::declaredFrameRate() const
{
    if (!m_context || m_context->framerate.num <= 0 || m_context->framerate.den <= 0)
        return 0.0;
    return av_q2d(m_context->framerate);
}

void VideoDecoder::decode(const uint8_t* data, size_t size, bool wholeFrame, bool key, int64_t pts,
                          const std::function<void(AVFrame*)>& onFrame, AVBufferRef* owner)
{
    if (!m_context || size == 0)
        return;
    if (wholeFrame) {
        // One picture as the source framed it goes to the decoder as it is: the parser would
        // only pass it through, at the cost of reading its headers and a buffer per picture.
        const int length = int(std::min<size_t>(size, size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE));
        const bool isKey = m_waitKey && (key || containsKeyPicture(m_codec, data, size_t(length)));
        sendPacket(data, length, isKey, pts, onFrame, owner);
        return;
    }
    if (!m_parser)
        m_parser.reset(av_parser_init(codecId(m_codec)));
    AVCodecParserContext* parser = m_parser.get();
    if (!parser)
        return;
    while (size > 0) {
        uint8_t* out = nullptr;
        int outSize = 0;
        const int chunk = int(std::min<size_t>(size, size_t(1) << 30));
        const int used =
            av_parser_parse2(parser, m_context.get(), &out, &outSize, data, chunk, pts, AV_NOPTS_VALUE, 0);
        if (used < 0)
            break;
        data += used;
        size -= size_t(used);
        if (outSize > 0) {
            // Whether it is a key picture only matters while waiting for one.
            const bool isKey =
                m_waitKey && (parser->key_frame == 1 || containsKeyPicture(m_codec, out, size_t(outSize)));
            sendPacket(out, outSize, isKey, parser->pts, onFrame);
        }
        if (used == 0 && outSize == 0)
            break;
    }
}

void VideoDecoder::flush(const std::function<void(AVFrame*)>& onFrame)
{
    if (!m_context)
        return;
    if (m_parser) {
        uint8_t* out = nullptr;
        int outSize = 0;
        av_parser_parse2(m_parser.get(), m_context.get(), &out, &outSize, nullptr, 0, AV_NOPTS_VALUE,
                         AV_NOPTS_VALUE, 0);
        if (outSize > 0)
            sendPacket(out, outSize, m_parser->key_frame == 1, m_parser->pts, onFrame);
    }
    if (avcodec_send_packet(m_context.get(), nullptr) >= 0)
        receiveFrames(onFrame);
    // The decoder is at its end now; make it usable again for what comes after a seek.
    avcodec_flush_buffers(m_context.get());
}

void VideoDecoder::sendPacket(const uint8_t* data, int size, bool key, int64_t pts,
                              const std::function<void(AVFrame*)>& onFrame, AVBufferRef* owner)
{
    if (m_waitKey) {
        if (!key) {
            ++m_stats.gated;
            return;
        }
        m_waitKey = false;
    }
    av_packet_unref(m_packet.get());
    // Bytes in a buffer of their own are referenced; others FFmpeg copies into one.
    if (owner && data >= owner->data &&
        size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE <= size_t(owner->data + owner->size - data))
        m_packet->buf = av_buffer_ref(owner);
    m_packet->data = const_cast<uint8_t*>(data);
    m_packet->size = size;
    m_packet->pts = pts;
    if (key)
        m_packet->flags |= AV_PKT_FLAG_KEY;
    int rc = avcodec_send_packet(m_context.get(), m_packet.get());
    if (rc == AVERROR(EAGAIN)) {
        receiveFrames(onFrame);
        rc = avcodec_send_packet(m_context.get(), m_packet.get());
    }
    av_packet_unref(m_packet.get());
    if (rc < 0 && rc != AVERROR(EAGAIN))
        ++m_stats.errors;
    receiveFrames(onFrame);
}

void VideoDecoder::receiveFrames(const std::function<void(AVFrame*)>& onFrame)
{
    for (;;) {
        const int rc = avcodec_receive_frame(m_context.get(), m_frame.get());
        if (rc < 0)
            return;
        onFrame(m_frame.get());
        av_frame_unref(m_frame.get());
    }
}

} // namespace pelko::player
