#include "platform/player/engine/XDisplay.h"

#include "platform/player/engine/PlaneHalving.h"
#include "platform/player/engine/YuvRows.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <xcb/shm.h>
#include <xcb/xcbext.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace pelko::player {

namespace {

int64_t nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How often a renderer asks the server for its window's size and visibility.
constexpr int64_t kGeometryPeriodMs = 200;
// Shared-memory segments kept for renderers to come: at most this many, this many bytes, this long.
constexpr size_t kMaxKeptSegments = 64;
constexpr size_t kMaxKeptBytes = size_t(64) << 20;
constexpr int64_t kKeptSegmentMs = 5000;

} // namespace

// ---- XDisplay and its connections ------------------------------------------------------------

namespace {
std::atomic<XDisplay*> g_display{nullptr};
} // namespace

XDisplay* XDisplay::instance()
{
    // Made once and kept for the life of the process: workers may still draw while it ends.
    static XDisplay* display = [] {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name)
            return static_cast<XDisplay*>(nullptr);
        auto* d = new XDisplay();
        d->m_name = name;
        if (!d->connectionFor(0)) {
            delete d;
            return static_cast<XDisplay*>(nullptr);
        }
        g_display = d;
        return d;
    }();
    return display;
}

XDisplay* XDisplay::existing()
{
    return g_display.load();
}

XConnection* XDisplay::connectionFor(int port)
{
    const int slot = (port < 0 ? -port : port) % kConnections;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Connections are made outside the lock: windows opening together on different connections
    // do not wait for each other's, only for their own.
    m_made.wait(lock, [&] { return !m_connecting[slot]; });
    if (!m_links[slot] && !m_failed[slot]) {
        m_connecting[slot] = true;
        lock.unlock();
        auto link = std::make_unique<XConnection>();
        link->m_owner = this;
        const bool connected = link->connect(m_name.c_str());
        lock.lock();
        m_connecting[slot] = false;
        if (connected) {
            m_links[slot] = std::move(link);
            m_madeLinks[slot] = m_links[slot].get();
        } else
            m_failed[slot] = true;
        m_made.notify_all();
    }
    return m_links[slot].get();
}

bool XDisplay::connected(int port)
{
    const int slot = (port < 0 ? -port : port) % kConnections;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_links[slot] != nullptr;
}

void XDisplay::dropSegments(bool all)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& link : m_links)
        if (link)
            link->dropSegments(all);
}

EngineCounters& EngineCounters::instance()
{
    static EngineCounters counters;
    return counters;
}

int XDisplay::unflushedPictures()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (auto& link : m_links) {
        if (link) {
            std::lock_guard<std::mutex> flushLock(link->m_flushMutex);
            count += link->m_unflushed;
        }
    }
    return count;
}

void XDisplay::flushLater()
{
    m_lastLeftUs.store(nowUs(), std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(m_flushMutex);
    if (!m_flusherRunning) {
        m_flusherRunning = true;
        std::thread([this] { flusherLoop(); }).detach();
    }
}

int64_t XDisplay::flushDue(int64_t nowUs)
{
    int64_t next = 0;
    for (auto& made : m_madeLinks) {
        XConnection* link = made.load(std::memory_order_acquire);
        if (!link)
            continue;
        const int64_t due = link->m_flushDueUs.load(std::memory_order_relaxed);
        if (!due)
            continue;
        const int64_t left = due > nowUs ? due : link->flushPending(true, nowUs);
        if (left && (!next || left < next))
            next = left;
    }
    return next;
}

void XDisplay::flusherLoop()
{
    // The threads drawing write their batches themselves, and the ones that fall due as they
    // draw: this one writes only what is left when pictures stop coming, so it looks a while
    // after each earliest time, and every so often while batches are left (nobody wakes it: a
    // wake-up would cost a system call and a switch each side for every batch left to it). Ends
    // a second after the last batch left, as the decode threads do; the next one starts it.
    constexpr int64_t kIdleExitUs = 1000000;
    constexpr int64_t kLookUs = 50000;
    std::unique_lock<std::mutex> lock(m_flushMutex);
    for (;;) {
        lock.unlock();
        const int64_t now = nowUs();
        const int64_t next = flushDue(now);
        lock.lock();
        if (!next && now - m_lastLeftUs.load(std::memory_order_relaxed) >= kIdleExitUs) {
            m_flusherRunning = false;
            return;
        }
        const int64_t sleepUs = next ? next - now + XConnection::kFlushDelayUs : kLookUs;
        m_flushWake.wait_for(lock, std::chrono::microseconds(sleepUs));
        EngineCounters::instance().flusherWakes.fetch_add(1, std::memory_order_relaxed);
    }
}

namespace {
// Whether request a was sent after request b (sequences wrap around).
bool sentAfter(unsigned int a, unsigned int b)
{
    return int32_t(a - b) > 0;
}
} // namespace

void XConnection::flush(bool fence)
{
    if (fence) {
        // The smallest request with an answer, which is let go unread: xcb frees it as it comes in.
        // What tells is its coming in at all (see done()).
        const unsigned int sequence = xcb_get_input_focus_unchecked(m_connection).sequence;
        xcb_discard_reply(m_connection, sequence);
        unsigned int last = m_lastFence.load(std::memory_order_relaxed);
        while ((last == 0 || sentAfter(sequence, last)) &&
               !m_lastFence.compare_exchange_weak(last, sequence, std::memory_order_release)) {
        }
        EngineCounters::instance().fences.fetch_add(1, std::memory_order_relaxed);
    }
    xcb_flush(m_connection);
    EngineCounters::instance().flushes.fetch_add(1, std::memory_order_relaxed);
}

bool XConnection::fenced(unsigned int sequence) const
{
    const unsigned int last = m_lastFence.load(std::memory_order_acquire);
    return last != 0 && sentAfter(last, sequence);
}

bool XConnection::done(unsigned int sequence, bool wait)
{
    if (sequence == 0) // never sent: the connection failed
        return true;
    // A request the server does not answer is done once anything of a later request has come in
    // (the server does its clients' requests in order): xcb says so without a round trip.
    void* answer = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(m_connection, sequence, &answer, &error)) {
        std::free(answer);
        std::free(error);
        return true;
    }
    if (!wait)
        return false;
    EngineCounters::instance().repliesWaited.fetch_add(1, std::memory_order_relaxed);
    if (!fenced(sequence)) {
        // Nothing after it is to be answered: a fence goes now, with whatever waits to be written.
        {
            std::lock_guard<std::mutex> lock(m_flushMutex);
            takeBatchLocked(nowUs());
        }
        flush(true);
    }
    answer = xcb_wait_for_reply(m_connection, sequence, &error);
    std::free(answer);
    std::free(error);
    return true;
}

bool XConnection::takeBatchLocked(int64_t nowUs)
{
    m_unflushed = 0;
    m_flushDueUs = 0;
    // Windows that have drawn nothing for a while are forgotten (without giving memory back).
    constexpr int64_t kForgetUs = 1000000;
    m_drawers.erase(std::remove_if(m_drawers.begin(), m_drawers.end(),
                                   [&](const Drawer& d) { return nowUs - d.lastUs >= kForgetUs; }),
                    m_drawers.end());
    for (Drawer& d : m_drawers)
        d.inBatch = false;
    return std::exchange(m_fenceWanted, false);
}

void XConnection::flushSoon(uint32_t window, bool fence)
{
    const bool picture = window != 0;
    if (picture)
        EngineCounters::instance().picturesPut.fetch_add(1, std::memory_order_relaxed);
    const int64_t now = nowUs();
    bool writeNow = false;
    bool first = false;
    bool fenceNow = false;
    {
        std::lock_guard<std::mutex> lock(m_flushMutex);
        if (fence)
            m_fenceWanted = true;
        // The batch is whole when every window that drew here within the last few pictures' time
        // has its picture in it: none of theirs is coming soon to share the write. A window alone
        // (or a few slow ones) is written at once.
        constexpr int64_t kLatelyUs = 100000;
        bool whole = picture;
        if (picture) {
            bool known = false;
            for (Drawer& d : m_drawers) {
                if (d.window == window) {
                    d.lastUs = now;
                    d.inBatch = true;
                    known = true;
                } else if (!d.inBatch && now - d.lastUs < kLatelyUs) {
                    whole = false;
                }
            }
            if (!known)
                m_drawers.push_back(Drawer{window, now, true});
        }
        if (m_unflushed == 0)
            m_flushDueUs = now + kFlushDelayUs;
        first = m_unflushed == 0;
        ++m_unflushed;
        writeNow = whole || m_unflushed >= kFlushBatch || now >= m_flushDueUs || !m_owner;
        if (writeNow)
            fenceNow = takeBatchLocked(now);
    }
    if (writeNow)
        flush(fenceNow);
    else if (first)
        m_owner->flushLater();
    // Batches of the other connections that fell due go with this thread, awake anyway.
    if (picture && m_owner)
        m_owner->flushDue(now);
}

int64_t XConnection::flushPending(bool dueOnly, int64_t nowUs)
{
    bool fence = false;
    {
        std::lock_guard<std::mutex> lock(m_flushMutex);
        if (m_unflushed == 0)
            return 0;
        if (dueOnly && nowUs < m_flushDueUs)
            return m_flushDueUs;
        fence = takeBatchLocked(nowUs);
    }
    flush(fence);
    return 0;
}

void* XConnection::reply(unsigned int sequence)
{
    void* answer = nullptr;
    xcb_generic_error_t* error = nullptr;
    // What was read already, or one read of the socket without a poll before it.
    if (xcb_poll_for_reply(m_connection, sequence, &answer, &error)) {
        std::free(error);
        return answer;
    }
    EngineCounters::instance().repliesWaited.fetch_add(1, std::memory_order_relaxed);
    answer = xcb_wait_for_reply(m_connection, sequence, &error);
    std::free(error);
    return answer;
}

void XConnection::keepSegment(const Segment& segment)
{
    std::vector<Segment> dropped;
    {
        std::lock_guard<std::mutex> lock(m_segmentsMutex);
        m_segments.push_back(KeptSegment{segment, nowMs()});
        size_t bytes = 0;
        for (const KeptSegment& k : m_segments)
            bytes += 2 * k.segment.half;
        // Bounded: a few views' worth of tiles, or a couple of full-screen windows.
        while (!m_segments.empty() && (m_segments.size() > kMaxKeptSegments || bytes > kMaxKeptBytes)) {
            bytes -= 2 * m_segments.front().segment.half;
            dropped.push_back(m_segments.front().segment);
            m_segments.erase(m_segments.begin());
        }
    }
    for (const Segment& d : dropped)
        detach(d);
}

XConnection::Segment XConnection::takeSegment(size_t bytes)
{
    // For tests: memory the server is to refuse must be new; a kept segment it took already.
    if (std::getenv("PELKO_PLAYER_TEST_SHM_REFUSED"))
        return Segment{};
    std::lock_guard<std::mutex> lock(m_segmentsMutex);
    size_t best = m_segments.size();
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const size_t half = m_segments[i].segment.half;
        if (half < bytes || half > 2 * bytes + 0xFFFF)
            continue;
        if (best == m_segments.size() || half < m_segments[best].segment.half)
            best = i;
    }
    if (best == m_segments.size())
        return Segment{};
    const Segment found = m_segments[best].segment;
    m_segments.erase(m_segments.begin() + std::ptrdiff_t(best));
    return found;
}

void XConnection::dropSegments(bool all)
{
    std::vector<Segment> dropped;
    {
        std::lock_guard<std::mutex> lock(m_segmentsMutex);
        const int64_t now = nowMs();
        for (auto it = m_segments.begin(); it != m_segments.end();) {
            if (all || now - it->since > kKeptSegmentMs) {
                dropped.push_back(it->segment);
                it = m_segments.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Segment& d : dropped)
        detach(d);
}

void XConnection::detach(const Segment& segment)
{
    if (usable()) {
        xcb_shm_detach(m_connection, segment.id);
        xcb_flush(m_connection);
    }
    unmap(segment);
}

void XConnection::unmap(const Segment& segment)
{
    if (segment.mapped)
        munmap(segment.address, 2 * segment.half);
    else
        shmdt(segment.address);
}

XConnection::Segment XConnection::makeSegment(size_t bytes, xcb_void_cookie_t* check)
{
    Segment made;
    made.half = (bytes + 0xFFFF) & ~size_t(0xFFFF);
    const size_t total = 2 * made.half;
    // For tests: the server is given memory it cannot map ("fd": memory files only), as a server
    // on another machine would refuse ours.
    const char* refuse = std::getenv("PELKO_PLAYER_TEST_SHM_REFUSED");
    if (m_shmFd.load(std::memory_order_relaxed)) {
        const int fd = memfd_create("pelko-window", MFD_CLOEXEC);
        void* address = MAP_FAILED;
        if (fd >= 0 && ftruncate(fd, off_t(total)) == 0)
            address = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (address != MAP_FAILED) {
            made.id = xcb_generate_id(m_connection);
            made.address = static_cast<uint8_t*>(address);
            made.mapped = true;
            int sent = fd;
            if (refuse) {
                const int empty = memfd_create("pelko-refused", MFD_CLOEXEC); // nothing to map
                if (empty >= 0) {
                    close(fd);
                    sent = empty;
                }
            }
            // xcb closes the descriptor once it is sent; the mapping keeps the memory.
            const xcb_void_cookie_t cookie = xcb_shm_attach_fd_checked(m_connection, made.id, sent, 0);
            if (check) {
                *check = cookie;
                return made;
            }
            if (attached(made, cookie))
                return made;
        } else if (fd >= 0) {
            close(fd);
            m_shmFd = false;
        }
    }
    made = Segment{};
    made.half = total / 2;
    const int shmId = shmget(IPC_PRIVATE, total, IPC_CREAT | 0600);
    if (shmId < 0)
        return Segment{};
    void* address = shmat(shmId, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shmId, IPC_RMID, nullptr);
        return Segment{};
    }
    made.id = xcb_generate_id(m_connection);
    made.address = static_cast<uint8_t*>(address);
    const uint32_t sent = refuse && std::strcmp(refuse, "fd") != 0 ? ~0u : uint32_t(shmId);
    const xcb_void_cookie_t cookie = xcb_shm_attach_checked(m_connection, made.id, sent, 0);
    // Marked for removal once the server has it: it goes away when both sides have detached,
    // even after a crash. (The request is on its way: the server attaches before it is removed.)
    xcb_flush(m_connection);
    if (check) {
        *check = cookie;
        made.removeId = shmId;
        return made;
    }
    const bool ok = attached(made, cookie);
    shmctl(shmId, IPC_RMID, nullptr);
    return ok ? made : Segment{};
}

bool XConnection::attached(const Segment& segment, xcb_void_cookie_t check)
{
    // Told already when anything the server sent after the request came in (the fence written
    // with the segment's first picture); asked and waited for only otherwise.
    void* answer = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(m_connection, check.sequence, &answer, &error))
        error = xcb_request_check(m_connection, check);
    std::free(answer);
    if (segment.removeId >= 0)
        shmctl(segment.removeId, IPC_RMID, nullptr);
    if (!error)
        return true;
    // Not taken: a server on another machine cannot share memory with us. A memory file it
    // cannot map, it may still take as a System V segment.
    std::free(error);
    if (segment.mapped)
        m_shmFd = false;
    unmap(segment);
    return false;
}

XConnection::~XConnection()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool XConnection::connect(const char* name)
{
    m_connection = xcb_connect(name, nullptr);
    if (!m_connection || xcb_connection_has_error(m_connection)) {
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
        return false;
    }
    m_maxRequestBytes = size_t(xcb_get_maximum_request_length(m_connection)) * 4;
    xcb_shm_query_version_reply_t* shm =
        xcb_shm_query_version_reply(m_connection, xcb_shm_query_version(m_connection), nullptr);
    m_shm = shm != nullptr;
    m_shmFd = m_shm && (shm->major_version > 1 || (shm->major_version == 1 && shm->minor_version >= 2)) &&
              std::getenv("PELKO_PLAYER_NO_SHM_FD") == nullptr;
    std::free(shm);
    return true;
}

bool XConnection::usable() const
{
    return m_connection && !xcb_connection_has_error(m_connection);
}

AVPixelFormat XConnection::pixelFormat(uint8_t depth, xcb_visualid_t visual, int* bytesPerPixel) const
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    int bpp = 0;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            bpp = it.data->bits_per_pixel;
    }
    const xcb_visualtype_t* type = nullptr;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem && !type; xcb_screen_next(&s)) {
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem && !type; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == visual) {
                    type = v.data;
                    break;
                }
            }
        }
    }
    if (!type || type->_class != XCB_VISUAL_CLASS_TRUE_COLOR)
        return AV_PIX_FMT_NONE;
    const bool lsb = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    if (bpp == 32 && type->red_mask == 0xff0000 && type->green_mask == 0xff00 && type->blue_mask == 0xff) {
        *bytesPerPixel = 4;
        return lsb ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_0RGB;
    }
    if (bpp == 32 && type->red_mask == 0xff && type->green_mask == 0xff00 && type->blue_mask == 0xff0000) {
        *bytesPerPixel = 4;
        return lsb ? AV_PIX_FMT_RGB0 : AV_PIX_FMT_0BGR;
    }
    if (bpp == 16 && type->red_mask == 0xf800 && type->green_mask == 0x07e0 && type->blue_mask == 0x001f) {
        *bytesPerPixel = 2;
        return lsb ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_RGB565BE;
    }
    return AV_PIX_FMT_NONE;
}

void XConnection::drainEvents(bool read)
{
    while (xcb_generic_event_t* event =
               read ? xcb_poll_for_event(m_connection) : xcb_poll_for_queued_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_VISIBILITY_NOTIFY) {
            const auto* v = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
            std::lock_guard<std::mutex> lock(m_visibilityMutex);
            auto it = m_covered.find(v->window);
            if (it != m_covered.end())
                it->second = v->state == XCB_VISIBILITY_FULLY_OBSCURED;
        }
        std::free(event);
    }
}

void XConnection::followVisibility(uint32_t window)
{
    {
        std::lock_guard<std::mutex> lock(m_visibilityMutex);
        m_covered[window] = false; // until the server says otherwise
    }
    // This connection's own interest in the window: the program's is left as it is.
    const uint32_t mask[] = {XCB_EVENT_MASK_VISIBILITY_CHANGE};
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, mask);
    // Written at once, not with the window's first picture: a picture may wait for others to be
    // written with them, and a window covered meanwhile would never be told it was.
    xcb_flush(m_connection);
}

void XConnection::forgetVisibility(uint32_t window)
{
    std::lock_guard<std::mutex> lock(m_visibilityMutex);
    m_covered.erase(window);
}

bool XConnection::fullyCovered(uint32_t window)
{
    std::lock_guard<std::mutex> lock(m_visibilityMutex);
    auto it = m_covered.find(window);
    return it != m_covered.end() && it->second;
}

// ---- FrameScaler -----------------------------------------------------------------------------

namespace {

// The sizes of a 4:2:x picture's three planes, and of the window's, for resampling one into the
// other.
struct PlaneSizes
{
    PlaneSizes(int width, int height, int chromaShiftW, int chromaShiftH, int dstWidth, int dstHeight)
    {
        for (int p = 0; p < 3; ++p) {
            const int shiftW = p ? chromaShiftW : 0, shiftH = p ? chromaShiftH : 0;
            fromW[p] = AV_CEIL_RSHIFT(width, shiftW);
            fromH[p] = AV_CEIL_RSHIFT(height, shiftH);
            toW[p] = AV_CEIL_RSHIFT(dstWidth, shiftW);
            toH[p] = AV_CEIL_RSHIFT(dstHeight, shiftH);
        }
    }
    int fromW[3], fromH[3], toW[3], toH[3];
};

// yuvj formats are the full-range twins of the plain ones; the scaler wants the plain ones.
AVPixelFormat plainFormat(AVPixelFormat f, bool* fullRange)
{
    switch (f) {
    case AV_PIX_FMT_YUVJ420P:
        *fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        *fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        *fullRange = true;
        return AV_PIX_FMT_YUV444P;
    default:
        return f;
    }
}

bool isYuv(AVPixelFormat f)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    return d && !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3;
}

// The colour space of the key's pictures: their own, else BT.709 for tall pictures and BT.601
// for the others (swscale's numbering).
int colourSpace(const FrameScaler::Key& key)
{
    int space = key.colorspace;
    if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RGB || space > AVCOL_SPC_BT2020_CL)
        space = key.tall ? SWS_CS_ITU709 : SWS_CS_ITU601;
    return space;
}

// The context that turns a picture of `fromW` x `fromH` in `fromFormat` into the key's window
// pixels, with the key's colour settings.
SwsContext* makeScaler(const FrameScaler::Key& key, int fromW, int fromH, AVPixelFormat fromFormat)
{
    // Same size: the cheapest filter is exact. Otherwise bilinear, fast enough for many ports.
    const int flags = (fromW == key.dstW && fromH == key.dstH) ? SWS_POINT : SWS_FAST_BILINEAR;
    const AVPixelFormat dstFormat = AVPixelFormat(key.dstFmt);
    SwsContext* sws = sws_getContext(fromW, fromH, fromFormat, key.dstW, key.dstH, dstFormat, flags, nullptr,
                                     nullptr, nullptr);
    if (!sws)
        return nullptr;
    const AVPixFmtDescriptor* dstDesc = av_pix_fmt_desc_get(dstFormat);
    const bool toRgb = dstDesc && (dstDesc->flags & AV_PIX_FMT_FLAG_RGB);
    if (isYuv(AVPixelFormat(key.srcFmt))) {
        const int* coefficients = sws_getCoefficients(colourSpace(key));
        // Brightness moves luma by up to 128 levels either way; contrast and saturation
        // scale by value / 64 (0 flat, 64 unchanged, 128 doubled).
        const ColourSettings& colour = key.colour;
        const int brightness = toRgb ? (colour.brightness - 64) * 2 * 256 : 0;
        const int contrast = toRgb ? (colour.contrast << 16) / 64 : 1 << 16;
        const int saturation = toRgb ? (colour.saturation << 16) / 64 : 1 << 16;
        const bool fullRange = key.range == 1;
        sws_setColorspaceDetails(sws, coefficients, fullRange ? 1 : 0, coefficients,
                                 toRgb ? 1 : (fullRange ? 1 : 0), brightness, contrast, saturation);
    }
    return sws;
}

// Takes out of a pool's entries (oldest first, each with its `since`) those idle longer than
// maxAge, or all of them; the caller frees them once its lock is released.
template <class Entry, class Duration>
std::vector<Entry> takeIdle(std::vector<Entry>& entries, bool all, Duration maxAge)
{
    const auto now = std::chrono::steady_clock::now();
    auto keep = std::stable_partition(entries.begin(), entries.end(),
                                      [&](const Entry& e) { return !all && now - e.since <= maxAge; });
    std::vector<Entry> taken(std::make_move_iterator(keep), std::make_move_iterator(entries.end()));
    entries.erase(keep, entries.end());
    return taken;
}

// Scaler contexts not in use, for any port's next picture of the same key.
class SharedScalers
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kMaxFree = 64;
    static constexpr auto kMaxIdle = std::chrono::seconds(5);

    static SharedScalers& instance()
    {
        // Kept for the life of the process: ports may draw while it exits.
        static SharedScalers* shared = new SharedScalers();
        return *shared;
    }

    // A free context of the key, the preferred one if it is free; null when none is.
    SwsContext* take(const FrameScaler::Key& key, const SwsContext* preferred)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t found = m_free.size();
        for (size_t i = m_free.size(); i-- > 0;) {
            if (!(m_free[i].key == key))
                continue;
            if (found == m_free.size())
                found = i;
            if (m_free[i].sws == preferred) {
                found = i;
                break;
            }
        }
        if (found == m_free.size())
            return nullptr;
        SwsContext* sws = m_free[found].sws;
        m_free.erase(m_free.begin() + std::ptrdiff_t(found));
        return sws;
    }

    void give(const FrameScaler::Key& key, SwsContext* sws)
    {
        SwsContext* dropped = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(Entry{key, sws, Clock::now()});
            if (m_free.size() > kMaxFree) {
                dropped = m_free.front().sws;
                m_free.erase(m_free.begin());
            }
        }
        sws_freeContext(dropped);
    }

    void drop(bool all)
    {
        std::vector<Entry> dropped;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            dropped = takeIdle(m_free, all, kMaxIdle);
        }
        for (const Entry& e : dropped)
            sws_freeContext(e.sws);
    }

private:
    struct Entry
    {
        FrameScaler::Key key;
        SwsContext* sws = nullptr;
        Clock::time_point since;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_free; // oldest first
};

// Planar formats of 8-bit samples whose three planes can each be halved on their own.
bool halvablePlanes(AVPixelFormat f)
{
    return f == AV_PIX_FMT_YUV420P || f == AV_PIX_FMT_YUV422P || f == AV_PIX_FMT_YUV444P;
}

// Window pixels whose bytes are each a channel of its own, which rows can be blended byte by byte.
bool blendablePixels(AVPixelFormat f)
{
    switch (f) {
    case AV_PIX_FMT_BGRA:
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_ARGB:
    case AV_PIX_FMT_ABGR:
    case AV_PIX_FMT_BGR0:
    case AV_PIX_FMT_RGB0:
    case AV_PIX_FMT_0RGB:
    case AV_PIX_FMT_0BGR:
    case AV_PIX_FMT_RGB24:
    case AV_PIX_FMT_BGR24:
        return true;
    default:
        return false;
    }
}

// Weights of the lower of two rows are in 1/64: finer than a row's share of any enlargement
// that fits a screen, and small enough that a byte times its weight, summed over both rows, fits
// a signed 16-bit lane.
constexpr int kWeightBits = 6;
constexpr unsigned kWeightOne = 1u << kWeightBits;

inline uint8_t blendByte(unsigned a, unsigned b, unsigned weight)
{
    return uint8_t((a * (kWeightOne - weight) + b * weight + kWeightOne / 2) >> kWeightBits);
}

// Widens a row of 4-byte pixels, 4 window pixels (a group) at a time: 16 source bytes loaded
// where the group's pixels start, each window pixel's left and right source pixels picked out of
// them, and blended with the window pixel's own weights. The table holds two groups a block:
// their left picks, their right picks, the weights of their first two pixels, of their last two
// (16 bytes each, the first group's before the second's), so AVX2 takes a block in one go.
constexpr size_t kWideningBlock = 128;

template <typename Byte> Byte* wideningEntry(Byte* table, size_t group, int part)
{
    return table + (group / 2) * kWideningBlock + size_t(part) * 32 + (group % 2) * 16;
}

// A resampling table's groups of 8 window samples go in blocks of two: their picks (16 bytes each,
// the first group's before the second's), then their weight pairs the same way.
constexpr size_t kResampleBlock = 64;

template <typename Byte> Byte* resampleEntry(Byte* table, size_t group, int part)
{
    return table + (group / 2) * kResampleBlock + size_t(part) * 32 + (group % 2) * 16;
}

#if defined(__x86_64__)
// Byte pairs (one of each of two sources, side by side) times their pairs of weights, summed,
// rounded and brought back to byte range: one blended value per 16-bit lane.
__attribute__((target("avx2"))) inline __m256i weighPairsAvx2(__m256i pairs, __m256i weights)
{
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_maddubs_epi16(pairs, weights), _mm256_set1_epi16(short(kWeightOne / 2))),
        kWeightBits);
}

__attribute__((target("avx2"))) inline __m256i loadAvx2(const uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("ssse3"))) inline __m128i weighPairsSsse3(__m128i pairs, __m128i weights)
{
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_maddubs_epi16(pairs, weights), _mm_set1_epi16(short(kWeightOne / 2))), kWeightBits);
}

// 32 bytes a step: each byte of a beside the same byte of b, times their weights, summed in one
// instruction. Every form gives the same bytes.
// 32 bytes of a blended with b.
__attribute__((target("avx2"))) inline __m256i blend32Avx2(const uint8_t* a, const uint8_t* b,
                                                           __m256i weights)
{
    const __m256i va = loadAvx2(a);
    const __m256i vb = loadAvx2(b);
    const __m256i lo = weighPairsAvx2(_mm256_unpacklo_epi8(va, vb), weights);
    const __m256i hi = weighPairsAvx2(_mm256_unpackhi_epi8(va, vb), weights);
    // Unpacking and packing both work within each 16-byte half: the order comes back.
    return _mm256_packus_epi16(lo, hi);
}

__attribute__((target("avx2"))) size_t blendRowAvx2(const uint8_t* a, const uint8_t* b, unsigned weight,
                                                    uint8_t* out, size_t n)
{
    const __m256i weights = _mm256_set1_epi16(short(weight << 8 | (kWeightOne - weight)));
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), blend32Avx2(a + i, b + i, weights));
    return i;
}

// As blendRowAvx2, or a copy without a weight, with stores that go to memory without reading the
// window's lines into the cache first: the window image is read next by the X server, not by us.
// The head, up to 32-byte alignment, is left to the caller.
__attribute__((target("avx2"))) size_t streamRowAvx2(const uint8_t* a, const uint8_t* b, unsigned weight,
                                                     uint8_t* out, size_t from, size_t n)
{
    size_t i = from;
    if (weight == 0) {
        for (; i + 32 <= n; i += 32)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i), loadAvx2(a + i));
        return i;
    }
    const __m256i weights = _mm256_set1_epi16(short(weight << 8 | (kWeightOne - weight)));
    for (; i + 32 <= n; i += 32)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i), blend32Avx2(a + i, b + i, weights));
    return i;
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

__attribute__((target("ssse3"))) void widenRowSsse3(const uint8_t* src, uint8_t* out, const int32_t* start,
                                                    const uint8_t* table, size_t from, size_t groups)
{
    const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (size_t g = from; g < groups; ++g) {
        const __m128i pixels = load(src + size_t(start[g]) * 4);
        const __m128i left = _mm_shuffle_epi8(pixels, load(wideningEntry(table, g, 0)));
        const __m128i right = _mm_shuffle_epi8(pixels, load(wideningEntry(table, g, 1)));
        const __m128i lo = weighPairsSsse3(_mm_unpacklo_epi8(left, right), load(wideningEntry(table, g, 2)));
        const __m128i hi = weighPairsSsse3(_mm_unpackhi_epi8(left, right), load(wideningEntry(table, g, 3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + g * 16), _mm_packus_epi16(lo, hi));
    }
}

// Two groups a step, one in each 16-byte half; returns the groups done.
__attribute__((target("avx2"))) size_t widenRowAvx2(const uint8_t* src, uint8_t* out, const int32_t* start,
                                                    const uint8_t* table, size_t groups)
{
    size_t g = 0;
    for (; g + 2 <= groups; g += 2) {
        const uint8_t* block = table + (g / 2) * kWideningBlock;
        const __m256i pixels = _mm256_inserti128_si256(
            _mm256_castsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(start[g]) * 4))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(start[g + 1]) * 4)), 1);
        const __m256i left = _mm256_shuffle_epi8(pixels, loadAvx2(block));
        const __m256i right = _mm256_shuffle_epi8(pixels, loadAvx2(block + 32));
        const __m256i lo = weighPairsAvx2(_mm256_unpacklo_epi8(left, right), loadAvx2(block + 64));
        const __m256i hi = weighPairsAvx2(_mm256_unpackhi_epi8(left, right), loadAvx2(block + 96));
        // Each half packs its own group's 4 pixels: the two groups come out in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + g * 16), _mm256_packus_epi16(lo, hi));
    }
    return g;
}

// Eight window samples a step: the 16 source bytes from the group's first source sample, each
// window sample's two picked out beside each other and weighed as a pair.
__attribute__((target("ssse3"))) size_t resampleRowSsse3(const uint8_t* src, const int32_t* start,
                                                         const uint8_t* table, uint8_t* out, size_t from,
                                                         size_t groups)
{
    const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (size_t g = from; g < groups; ++g) {
        const __m128i pairs = _mm_shuffle_epi8(load(src + start[g]), load(resampleEntry(table, g, 0)));
        const __m128i samples = weighPairsSsse3(pairs, load(resampleEntry(table, g, 1)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + g * 8), _mm_packus_epi16(samples, samples));
    }
    return groups * 8;
}

// Two groups a step, one in each 16-byte half; returns the groups done.
__attribute__((target("avx2"))) size_t resampleRowAvx2(const uint8_t* src, const int32_t* start,
                                                       const uint8_t* table, uint8_t* out, size_t groups)
{
    const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    size_t g = 0;
    for (; g + 2 <= groups; g += 2) {
        const uint8_t* block = table + (g / 2) * kResampleBlock;
        const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(load(src + start[g])),
                                                      load(src + start[g + 1]), 1);
        const __m256i pairs = _mm256_shuffle_epi8(bytes, loadAvx2(block));
        const __m256i samples = weighPairsAvx2(pairs, loadAvx2(block + 32));
        // Each half packs its own group's 8 samples into its low 8 bytes: those two, in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(samples, samples), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + g * 8), _mm256_castsi256_si128(packed));
    }
    return g;
}

#endif

bool haveSsse3()
{
#if defined(__x86_64__)
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
#else
    return false;
#endif
}

// Window samples from a source row whose samples are followed by at least 16 readable bytes,
// each from the source sample before its centre and the one after, by their weights; groups of
// eight through the table when it has them.
void resampleRow(const uint8_t* src, const ResampleTable& table, uint8_t* out)
{
    size_t i = 0;
#if defined(__x86_64__)
    if (haveSsse3() && !table.groupStart.empty()) {
        const size_t done = haveAvx2()
                                ? resampleRowAvx2(src, table.groupStart.data(), table.groupTable.data(), out,
                                                  table.groupStart.size())
                                : 0;
        i = resampleRowSsse3(src, table.groupStart.data(), table.groupTable.data(), out, done,
                             table.groupStart.size());
    }
#endif
    for (; i < table.before.size(); ++i) {
        const uint8_t* at = src + table.before[i];
        out[i] =
            uint8_t((at[0] * (kWeightOne - table.weight[i]) + at[1] * table.weight[i] + kWeightOne / 2) >>
                    kWeightBits);
    }
}

// Where the centre of pixel `i` of `to` falls among `from` pixels, in weight steps, rounded:
// the pixel before it and the weight of the one after (0 at the edges, which repeat).
void placeCentre(int i, int from, int to, int* before, unsigned* weight)
{
    const int64_t at = (int64_t(2 * i + 1) * from * kWeightOne + to) / (2 * int64_t(to)) - kWeightOne / 2;
    *before = 0;
    *weight = 0;
    if (at > 0) {
        *before = int(at >> kWeightBits);
        *weight = unsigned(at & (kWeightOne - 1));
    }
    if (*before >= from - 1) {
        *before = from - 1;
        *weight = 0;
    }
}

// The sources and weights of a row of `to` samples made from one of `from`: per sample, and per
// whole group of eight whose sources lie within 16 bytes (always so below 2:1), the shuffle that
// picks each sample's two beside each other, then their weights.
void makeResampleTable(ResampleTable* table, int from, int to)
{
    table->before.assign(size_t(to), 0);
    table->weight.assign(size_t(to), 0);
    for (int x = 0; x < to; ++x) {
        int before = 0;
        unsigned weight = 0;
        placeCentre(x, from, to, &before, &weight);
        table->before[size_t(x)] = before;
        table->weight[size_t(x)] = uint8_t(weight);
    }
    const size_t groups = size_t(to) / 8;
    table->groupStart.assign(groups, 0);
    table->groupTable.assign((groups + 1) / 2 * kResampleBlock, 0);
    for (size_t g = 0; g < groups; ++g) {
        const int first = table->before[g * 8];
        uint8_t* picks = resampleEntry(table->groupTable.data(), g, 0);
        uint8_t* weights = resampleEntry(table->groupTable.data(), g, 1);
        for (size_t k = 0; k < 8; ++k) {
            const int at = table->before[g * 8 + k] - first;
            if (at + 1 > 15) {
                table->groupStart.clear();
                table->groupTable.clear();
                return;
            }
            picks[k * 2] = uint8_t(at);
            picks[k * 2 + 1] = uint8_t(at + 1);
            weights[k * 2] = uint8_t(kWeightOne - table->weight[g * 8 + k]);
            weights[k * 2 + 1] = table->weight[g * 8 + k];
        }
        table->groupStart[g] = first;
    }
}

// The same bytes as the vector forms, a byte at a time.
void widenRowPlain(const uint8_t* src, uint8_t* out, const int32_t* start, const uint8_t* table, size_t from,
                   size_t groups)
{
    for (size_t g = from; g < groups; ++g) {
        const uint8_t* pixels = src + size_t(start[g]) * 4;
        const uint8_t* left = wideningEntry(table, g, 0);
        const uint8_t* right = wideningEntry(table, g, 1);
        for (int k = 0; k < 4; ++k) {
            const uint8_t* weights = wideningEntry(table, g, 2 + k / 2) + (k % 2) * 8;
            for (int c = 0; c < 4; ++c) {
                const int i = k * 4 + c;
                out[g * 16 + size_t(i)] = uint8_t((pixels[left[i]] * weights[c * 2] +
                                                   pixels[right[i]] * weights[c * 2 + 1] + kWeightOne / 2) >>
                                                  kWeightBits);
            }
        }
    }
}

void widenRow(const uint8_t* src, uint8_t* out, const int32_t* start, const uint8_t* table, size_t groups)
{
#if defined(__x86_64__)
    const size_t done = haveAvx2() ? widenRowAvx2(src, out, start, table, groups) : 0;
    if (haveSsse3()) {
        widenRowSsse3(src, out, start, table, done, groups);
        return;
    }
    widenRowPlain(src, out, start, table, done, groups);
#else
    widenRowPlain(src, out, start, table, 0, groups);
#endif
}

// out = (a * (64 - weight) + b * weight) / 64, rounded, byte by byte; weight in 1..63.
void blendRow(const uint8_t* a, const uint8_t* b, unsigned weight, uint8_t* out, size_t n)
{
    size_t i = 0;
#if defined(__x86_64__)
    if (haveAvx2())
        i = blendRowAvx2(a, b, weight, out, n);
#endif
#if defined(__SSE2__)
    const __m128i wa = _mm_set1_epi16(short(kWeightOne - weight));
    const __m128i wb = _mm_set1_epi16(short(weight));
    const __m128i half = _mm_set1_epi16(short(kWeightOne / 2));
    const __m128i zero = _mm_setzero_si128();
    const auto blend = [&](__m128i x, __m128i y) {
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, wa), _mm_mullo_epi16(y, wb)), half), kWeightBits);
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = blend(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
        const __m128i hi = blend(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i)
        out[i] = blendByte(a[i], b[i], weight);
}

// A window row blended from a and b (copied from a when `weight` is 0), written past the cache
// where the processor can: for window images larger than a core's cache, whose lines would
// otherwise be read in only to be overwritten. Stores fenced by fenceStreamedRows().
void streamRow(const uint8_t* a, const uint8_t* b, unsigned weight, uint8_t* out, size_t n)
{
    size_t i = 0;
#if defined(__x86_64__)
    if (haveAvx2()) {
        const size_t head = std::min(n, size_t((32 - (reinterpret_cast<uintptr_t>(out) & 31)) & 31));
        if (head) {
            if (weight == 0)
                std::memcpy(out, a, head);
            else
                blendRow(a, b, weight, out, head);
        }
        i = streamRowAvx2(a, b, weight, out, head, n);
    }
#endif
    if (i == n)
        return;
    if (weight == 0)
        std::memcpy(out + i, a + i, n - i);
    else
        blendRow(a + i, b + i, weight, out + i, n - i);
}

void fenceStreamedRows()
{
#if defined(__x86_64__)
    _mm_sfence();
#endif
}

// Window images of at least this many bytes are written past the cache.
constexpr size_t kStreamedImageBytes = size_t(2) << 20;

// Makes `dstRows` rows of `rowBytes` from `srcRows` rows of the same width, bilinear: each
// window row's centre is placed in the source, and it is blended from the two rows around it
// (the first and last rows repeat beyond the edges). Each window row is written once.
void enlargeRows(const uint8_t* src, size_t srcStride, int srcRows, uint8_t* dst, size_t dstStride,
                 int dstRows, size_t rowBytes)
{
    for (int y = 0; y < dstRows; ++y) {
        int row = 0;
        unsigned weight = 0;
        placeCentre(y, srcRows, dstRows, &row, &weight);
        const uint8_t* upper = src + size_t(row) * srcStride;
        uint8_t* out = dst + size_t(y) * dstStride;
        if (weight == 0)
            std::memcpy(out, upper, rowBytes);
        else
            blendRow(upper, upper + srcStride, weight, out, rowBytes);
    }
}

} // namespace

FrameScaler::Key FrameScaler::frameKey(const AVFrame* frame, AVPixelFormat srcFormat, bool fullRange,
                                       const ColourSettings& colour)
{
    Key key;
    key.srcFmt = srcFormat;
    key.colorspace = frame->colorspace;
    key.range = fullRange ? 1 : 0;
    key.colour = colour;
    key.colour.hue = 64; // hue is done on the chroma planes, not in the scaler
    key.tall = frame->height >= 720;
    return key;
}

void FrameScaler::buildHueTable(int hue)
{
    m_hueTable.resize(65536);
    const double angle = (hue - 64) / 64.0 * M_PI;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            const double du = u - 128, dv = v - 128;
            const int nu = int(std::lround(du * c - dv * s + 128));
            const int nv = int(std::lround(du * s + dv * c + 128));
            m_hueTable[size_t(u << 8 | v)] = uint16_t(std::clamp(nu, 0, 255) << 8 | std::clamp(nv, 0, 255));
        }
    }
    m_hueTableFor = hue;
}

bool FrameScaler::scale(const AVFrame* frame, const CropSettings& crop, const ColourSettings& colour,
                        int dstWidth, int dstHeight, AVPixelFormat dstFormat, uint8_t* dst, int dstStride)
{
    if (!frame || frame->width <= 0 || frame->height <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return false;
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat srcFormat = plainFormat(AVPixelFormat(frame->format), &fullRange);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(srcFormat);
    if (!desc)
        return false;

    // The shown part of the picture; chroma-aligned so the plane offsets stay exact.
    int x = 0, y = 0, w = frame->width, h = frame->height;
    if (crop.enabled) {
        const int alignX = 1 << desc->log2_chroma_w, alignY = 1 << desc->log2_chroma_h;
        // A rectangle in a frame space maps onto this picture's pixels.
        const auto px = [&](int v, int size) {
            return crop.space > 0 ? int(int64_t(v) * size / crop.space) : v;
        };
        const int left = std::clamp(px(crop.left, frame->width), 0, frame->width - 1) & ~(alignX - 1);
        const int top = std::clamp(px(crop.top, frame->height), 0, frame->height - 1) & ~(alignY - 1);
        const int right = std::clamp(px(crop.right, frame->width), left + 1, frame->width);
        const int bottom = std::clamp(px(crop.bottom, frame->height), top + 1, frame->height);
        x = left;
        y = top;
        w = right - left;
        h = bottom - top;
    }
    const uint8_t* planes[4] = {};
    int strides[4] = {};
    const int planeCount = av_pix_fmt_count_planes(srcFormat);
    for (int p = 0; p < planeCount && p < 4; ++p) {
        const bool chroma = p == 1 || p == 2;
        const int px = chroma ? (x >> desc->log2_chroma_w) : x;
        const int py = chroma ? (y >> desc->log2_chroma_h) : y;
        const int step = desc->comp[p < desc->nb_components ? p : 0].step;
        planes[p] = frame->data[p] + ptrdiff_t(py) * frame->linesize[p] + ptrdiff_t(px) * step;
        strides[p] = frame->linesize[p];
    }

    // Hue: turn every chroma pair of the shown part through the table (8-bit planar only).
    const bool turnHue = colour.hue != 64 && srcFormat == AV_PIX_FMT_YUV420P;
    if (turnHue) {
        if (m_hueTableFor != colour.hue || m_hueTable.empty())
            buildHueTable(colour.hue);
        const int cw = (w + 1) >> 1, ch = (h + 1) >> 1;
        for (auto& plane : m_chroma)
            plane.resize(size_t(cw) * size_t(ch));
        for (int row = 0; row < ch; ++row) {
            const uint8_t* u = planes[1] + ptrdiff_t(row) * strides[1];
            const uint8_t* v = planes[2] + ptrdiff_t(row) * strides[2];
            uint8_t* nu = m_chroma[0].data() + size_t(row) * size_t(cw);
            uint8_t* nv = m_chroma[1].data() + size_t(row) * size_t(cw);
            for (int i = 0; i < cw; ++i) {
                const uint16_t t = m_hueTable[size_t(u[i] << 8 | v[i])];
                nu[i] = uint8_t(t >> 8);
                nv[i] = uint8_t(t);
            }
        }
        planes[1] = m_chroma[0].data();
        planes[2] = m_chroma[1].data();
        strides[1] = strides[2] = cw;
    }

    // Shown at half its size or less in a direction, the picture is halved that way here, in its
    // planes, as often as that holds: each sample the average of those it stands for. swscale's
    // two-tap filter is left less than 2:1 (or the conversion alone), where it skips no source
    // pixel; beyond 2:1 it would, and fine detail would alias.
    if (dstHeight <= h && halvablePlanes(srcFormat) &&
        (int64_t(w) >= 2 * int64_t(dstWidth) || int64_t(h) >= 2 * int64_t(dstHeight))) {
        if (!halveToWindow(planes, strides, &w, &h, desc->log2_chroma_w, desc->log2_chroma_h, dstWidth,
                           dstHeight))
            return false;
    } else {
        for (HalvedPlanes& halved : m_halved) {
            halved.data.reset();
            halved.bytes = 0;
        }
    }

    // Shown at less than twice its size (or after halving), a picture not made taller is resampled
    // here in its planes to the window's size, and swscale only converts: its scaling paths for
    // window widths off its blocks cost several times the conversion, and it converts quickly only
    // an even number of rows (an odd window gets a last row repeated, not shown).
    const bool resampleHere = dstHeight <= h && halvablePlanes(srcFormat) &&
                              (w != dstWidth || h != dstHeight || dstHeight % 2 != 0);
    // Into 4-byte window pixels, each window row is resampled and converted here in one go and
    // written straight into the window's image: no window-sized planes or pixels in between.
    YuvToRgb conversion;
    if (resampleHere && makeYuvToRgb(&conversion, colourSpace(frameKey(frame, srcFormat, fullRange, colour)),
                                     fullRange, (colour.brightness - 64) * 2, colour.contrast / 64.0,
                                     colour.saturation / 64.0, dstFormat)) {
        m_resampled.data.reset();
        m_resampled.bytes = 0;
        m_across.reset();
        m_acrossBytes = 0;
        m_small.reset();
        m_widen.reset();
        m_widened.reset();
        resampleIntoWindow(planes, strides, w, h, desc->log2_chroma_w, desc->log2_chroma_h, dstWidth,
                           dstHeight, conversion, dst, dstStride);
        return true;
    }
    m_rows.clear();
    m_rows.shrink_to_fit();
    const int convertedRows = resampleHere ? dstHeight + dstHeight % 2 : dstHeight;
    if (resampleHere) {
        if (!resampleToWindow(planes, strides, w, h, desc->log2_chroma_w, desc->log2_chroma_h, dstWidth,
                              dstHeight, convertedRows))
            return false;
        w = dstWidth;
        h = convertedRows;
    } else {
        m_resampled.data.reset();
        m_resampled.bytes = 0;
    }

    Key key = frameKey(frame, srcFormat, fullRange, colour);
    key.srcW = w;
    key.srcH = h;
    key.dstW = dstWidth;
    key.dstH = dstHeight;
    key.dstFmt = dstFormat;
    uint8_t* dstPlanes[4] = {dst, nullptr, nullptr, nullptr};
    int dstStrides[4] = {dstStride, 0, 0, 0};
    // A picture made taller is made as wide as the window at its own height, in the window's
    // pixels, then each window row is blended here from the two rows around it: bilinear, at a
    // fraction of swscale's cost at the window's size, and written once into the window's image.
    // Made much wider, it is converted at its own size (swscale's fast path, without scaling) and
    // widened here; otherwise planar 4:2:0 is scaled across in its own planes first (cheaper than
    // scaling and converting at once) and then converted. Smaller pictures, and pictures only made
    // wider, go in one step.
    const bool enlarge = dstHeight > h && blendablePixels(dstFormat);
    const int bytesPerPixel = av_get_padded_bits_per_pixel(av_pix_fmt_desc_get(dstFormat)) / 8;
    // Made at least half as wide again, 4 window pixels never take more than 4 source pixels.
    const bool widenHere =
        enlarge && bytesPerPixel == 4 && int64_t(dstWidth) * 2 >= int64_t(w) * 3 && makeWidening(w, dstWidth);
    const bool widen = enlarge && !widenHere && srcFormat == AV_PIX_FMT_YUV420P && dstWidth != w;
    if (!widenHere)
        m_small.reset();
    // swscale writes its window pixels in blocks of 8 or 16, past the end of a row whose width
    // is no multiple of them, and past the image after its last row: such rows are made here
    // and copied.
    const bool throughRows = !enlarge && (dstWidth % 16 != 0 || convertedRows != dstHeight);
    if (!enlarge && !throughRows)
        m_across.reset();
    if (!widen) {
        m_widen.reset();
        m_widened.reset();
    }
    if (widen) {
        const int wideKey[3] = {w, h, dstWidth};
        if (!m_widen || !m_widened || !std::equal(wideKey, wideKey + 3, m_widenKey)) {
            m_widen.reset(sws_getContext(w, h, srcFormat, dstWidth, h, srcFormat, SWS_FAST_BILINEAR, nullptr,
                                         nullptr, nullptr));
            m_widened.reset(av_frame_alloc());
            if (!m_widen || !m_widened)
                return false;
            m_widened->width = dstWidth;
            m_widened->height = h;
            m_widened->format = srcFormat;
            if (av_frame_get_buffer(m_widened.get(), 0) < 0) {
                m_widened.reset();
                return false;
            }
            std::copy(wideKey, wideKey + 3, m_widenKey);
        }
        if (sws_scale(m_widen.get(), planes, strides, 0, h, m_widened->data, m_widened->linesize) <= 0)
            return false;
        for (int p = 0; p < 3; ++p) {
            planes[p] = m_widened->data[p];
            strides[p] = m_widened->linesize[p];
        }
        key.srcW = dstWidth;
    }
    if (enlarge || resampleHere)
        key.dstH = h;
    if (widenHere)
        key.dstW = w;
    SharedScalers& shared = SharedScalers::instance();
    SwsContext* sws = shared.take(key, m_lastShared);
    if (!sws)
        sws = makeScaler(key, key.srcW, h, srcFormat);
    if (!sws)
        return false;
    m_lastShared = sws;
    const size_t rowBytes = size_t(dstWidth) * size_t(bytesPerPixel);
    if (!enlarge && !throughRows) {
        const bool scaled = sws_scale(sws, planes, strides, 0, h, dstPlanes, dstStrides) > 0;
        shared.give(key, sws);
        return scaled;
    }
    if (throughRows) {
        const size_t room = size_t(std::max(64, 16 * bytesPerPixel));
        const int rowsStride = int((rowBytes + room + 63) & ~size_t(63));
        const size_t rowsBytes = size_t(rowsStride) * size_t(convertedRows);
        if (!m_across || m_acrossBytes < rowsBytes) {
            m_across.reset(static_cast<uint8_t*>(av_malloc(rowsBytes)));
            m_acrossBytes = m_across ? rowsBytes : 0;
        }
        uint8_t* rowsPlanes[4] = {m_across.get(), nullptr, nullptr, nullptr};
        const int rowsStrides[4] = {rowsStride, 0, 0, 0};
        const bool scaled = m_across && sws_scale(sws, planes, strides, 0, h, rowsPlanes, rowsStrides) > 0;
        shared.give(key, sws);
        for (int row = 0; scaled && row < dstHeight; ++row)
            std::memcpy(dst + ptrdiff_t(row) * dstStride, m_across.get() + size_t(row) * size_t(rowsStride),
                        rowBytes);
        return scaled;
    }
    const size_t groups = size_t(dstWidth + 3) / 4;
    // Widening here writes whole groups of 4 pixels.
    const int acrossStride = int((std::max(rowBytes, groups * 16) + 63) & ~size_t(63));
    // A row more: the converter may write whole blocks of pixels past a row's end. Widened here,
    // only the two rows a window row is blended from are kept.
    const size_t acrossBytes = size_t(acrossStride) * size_t(widenHere ? 2 : h + 1);
    if (!m_across || m_acrossBytes < acrossBytes) {
        m_across.reset(static_cast<uint8_t*>(av_malloc(acrossBytes)));
        m_acrossBytes = m_across ? acrossBytes : 0;
    }
    bool scaled = m_across != nullptr;
    if (scaled && widenHere) {
        // 16 bytes are read from a group's first source pixel: rows end with room for them.
        const int smallStride = int((size_t(w) * 4 + 16 + 63) & ~size_t(63));
        const size_t smallBytes = size_t(smallStride) * size_t(h + 1);
        if (!m_small || m_smallBytes < smallBytes) {
            m_small.reset(static_cast<uint8_t*>(av_malloc(smallBytes)));
            m_smallBytes = m_small ? smallBytes : 0;
        }
        uint8_t* smallPlanes[4] = {m_small.get(), nullptr, nullptr, nullptr};
        const int smallStrides[4] = {smallStride, 0, 0, 0};
        scaled = m_small && sws_scale(sws, planes, strides, 0, h, smallPlanes, smallStrides) > 0;
        shared.give(key, sws);
        if (!scaled)
            return false;
        // One pass over the window's image: each picture row is widened once, when the first
        // window row blended from it comes, into whichever of the two kept rows it does not need.
        int widened[2] = {-1, -1};
        const auto wideRow = [&](int row) {
            uint8_t* kept = m_across.get() + size_t(row & 1) * size_t(acrossStride);
            if (widened[row & 1] != row) {
                widenRow(m_small.get() + size_t(row) * size_t(smallStride), kept, m_widening.start.data(),
                         m_widening.table.data(), groups);
                widened[row & 1] = row;
            }
            return kept;
        };
        const bool stream = rowBytes * size_t(dstHeight) >= kStreamedImageBytes;
        for (int y = 0; y < dstHeight; ++y) {
            int row = 0;
            unsigned weight = 0;
            placeCentre(y, h, dstHeight, &row, &weight);
            uint8_t* out = dst + ptrdiff_t(y) * dstStride;
            const uint8_t* upper = wideRow(row);
            const uint8_t* lower = weight ? wideRow(row + 1) : upper;
            if (stream)
                streamRow(upper, lower, weight, out, rowBytes);
            else if (weight == 0)
                std::memcpy(out, upper, rowBytes);
            else
                blendRow(upper, lower, weight, out, rowBytes);
        }
        if (stream)
            fenceStreamedRows();
        return true;
    }
    if (scaled) {
        uint8_t* acrossPlanes[4] = {m_across.get(), nullptr, nullptr, nullptr};
        const int acrossStrides[4] = {acrossStride, 0, 0, 0};
        scaled = sws_scale(sws, planes, strides, 0, h, acrossPlanes, acrossStrides) > 0;
    }
    shared.give(key, sws);
    if (!scaled)
        return false;
    enlargeRows(m_across.get(), size_t(acrossStride), h, dst, size_t(dstStride), dstHeight, rowBytes);
    return true;
}

bool FrameScaler::halveToWindow(const uint8_t* planes[4], int strides[4], int* width, int* height,
                                int chromaShiftW, int chromaShiftH, int dstWidth, int dstHeight)
{
    const HalvingForm form = fastestHalvingForm();
    int w = *width, h = *height;
    for (int level = 0; int64_t(w) >= 2 * int64_t(dstWidth) || int64_t(h) >= 2 * int64_t(dstHeight);
         ++level) {
        const bool across = int64_t(w) >= 2 * int64_t(dstWidth);
        const bool down = int64_t(h) >= 2 * int64_t(dstHeight);
        const int halvedW = across ? (w + 1) / 2 : w, halvedH = down ? (h + 1) / 2 : h;
        // Each plane is halved on its own: a plane of ceil(w / 2^shift) samples halves to
        // ceil(halvedW / 2^shift), the chroma of the halved picture.
        int planeW[3], planeH[3], outStride[3];
        size_t offset[3], total = 0;
        for (int p = 0; p < 3; ++p) {
            const int shiftW = p ? chromaShiftW : 0, shiftH = p ? chromaShiftH : 0;
            planeW[p] = AV_CEIL_RSHIFT(w, shiftW);
            planeH[p] = AV_CEIL_RSHIFT(h, shiftH);
            outStride[p] = (AV_CEIL_RSHIFT(halvedW, shiftW) + 63) & ~63;
            offset[p] = total;
            total += size_t(outStride[p]) * size_t(AV_CEIL_RSHIFT(halvedH, shiftH));
        }
        // Room after the last plane: swscale's vector code may read a block past a row's end.
        total += size_t(outStride[0]) + 64;
        HalvedPlanes& out = m_halved[level % 2];
        if (!out.data || out.bytes < total) {
            // Zeroed once: the bytes between a row's end and the next row stay defined.
            out.data.reset(static_cast<uint8_t*>(av_mallocz(total)));
            out.bytes = out.data ? total : 0;
            if (!out.data)
                return false;
        }
        for (int p = 0; p < 3; ++p) {
            uint8_t* plane = out.data.get() + offset[p];
            halvePlane(planes[p], strides[p], planeW[p], planeH[p], across, down, plane, outStride[p], form);
            planes[p] = plane;
            strides[p] = outStride[p];
        }
        w = halvedW;
        h = halvedH;
    }
    *width = w;
    *height = h;
    return true;
}

bool FrameScaler::resampleToWindow(const uint8_t* planes[4], int strides[4], int width, int height,
                                   int chromaShiftW, int chromaShiftH, int dstWidth, int dstHeight, int rows)
{
    const PlaneSizes sizes(width, height, chromaShiftW, chromaShiftH, dstWidth, dstHeight);
    const auto& fromW = sizes.fromW;
    const auto& fromH = sizes.fromH;
    const auto& toW = sizes.toW;
    const auto& toH = sizes.toH;
    int toRows[3], outStride[3];
    size_t offset[3], total = 0;
    for (int p = 0; p < 3; ++p) {
        toRows[p] = AV_CEIL_RSHIFT(rows, p ? chromaShiftH : 0);
        outStride[p] = (toW[p] + 63) & ~63;
        offset[p] = total;
        total += size_t(outStride[p]) * size_t(toRows[p]);
    }
    // Room after the last plane: swscale's vector code may read a block past a row's end.
    total += size_t(outStride[0]) + 64;
    if (!m_resampled.data || m_resampled.bytes < total) {
        // Zeroed once: the bytes between a row's end and the next row stay defined.
        m_resampled.data.reset(static_cast<uint8_t*>(av_mallocz(total)));
        m_resampled.bytes = m_resampled.data ? total : 0;
        if (!m_resampled.data)
            return false;
    }
    for (int p = 0; p < 3; ++p) {
        Across& across = m_acrossTable[p ? 1 : 0];
        if (across.from != fromW[p] || across.to != toW[p]) {
            makeResampleTable(&across, fromW[p], toW[p]);
            across.from = fromW[p];
            across.to = toW[p];
        }
        // The row's last sample repeats after it: a group reads 16 bytes from its first sample.
        m_resampleRow.resize(std::max(m_resampleRow.size(), size_t(fromW[p]) + 16));
        uint8_t* line = m_resampleRow.data();
        uint8_t* plane = m_resampled.data.get() + offset[p];
        for (int y = 0; y < toH[p]; ++y) {
            int row = 0;
            unsigned weight = 0;
            placeCentre(y, fromH[p], toH[p], &row, &weight);
            const uint8_t* upper = planes[p] + ptrdiff_t(row) * strides[p];
            uint8_t* out = plane + size_t(y) * size_t(outStride[p]);
            if (fromW[p] == toW[p]) {
                if (weight != 0)
                    blendRow(upper, upper + strides[p], weight, out, size_t(toW[p]));
                else
                    std::memcpy(out, upper, size_t(toW[p]));
                continue;
            }
            if (weight != 0)
                blendRow(upper, upper + strides[p], weight, line, size_t(fromW[p]));
            else
                std::memcpy(line, upper, size_t(fromW[p]));
            std::memset(line + fromW[p], line[fromW[p] - 1], 16);
            resampleRow(line, across, out);
        }
        for (int y = toH[p]; y < toRows[p]; ++y)
            std::memcpy(plane + size_t(y) * size_t(outStride[p]),
                        plane + size_t(toH[p] - 1) * size_t(outStride[p]), size_t(toW[p]));
        planes[p] = plane;
        strides[p] = outStride[p];
    }
    return true;
}

void FrameScaler::resampleIntoWindow(const uint8_t* const planes[4], const int strides[4], int width,
                                     int height, int chromaShiftW, int chromaShiftH, int dstWidth,
                                     int dstHeight, const YuvToRgb& conversion, uint8_t* dst, int dstStride)
{
    const ConvertForm form = fastestConvertForm();
    const PlaneSizes sizes(width, height, chromaShiftW, chromaShiftH, dstWidth, dstHeight);
    const auto& fromW = sizes.fromW;
    const auto& fromH = sizes.fromH;
    const auto& toW = sizes.toW;
    const auto& toH = sizes.toH;
    for (int kind = 0; kind < 2; ++kind) {
        Across& across = m_acrossTable[kind];
        if (across.from != fromW[kind] || across.to != toW[kind]) {
            makeResampleTable(&across, fromW[kind], toW[kind]);
            across.from = fromW[kind];
            across.to = toW[kind];
        }
    }
    // One row per plane, and the blended source row (its last sample repeated after it: a group
    // reads 16 bytes from its first sample).
    const size_t rowRoom = size_t(std::max(fromW[0], toW[0])) + 16;
    m_rows.resize(4 * rowRoom);
    uint8_t* line = m_rows.data();
    // Window row `y` of plane `p`: straight from the picture when it has that row at that width.
    const auto planeRow = [&](int p, int y, uint8_t* out) -> const uint8_t* {
        int row = 0;
        unsigned weight = 0;
        placeCentre(y, fromH[p], toH[p], &row, &weight);
        const uint8_t* upper = planes[p] + ptrdiff_t(row) * strides[p];
        if (fromW[p] == toW[p]) {
            if (weight == 0)
                return upper;
            blendRow(upper, upper + strides[p], weight, out, size_t(toW[p]));
            return out;
        }
        if (weight != 0)
            blendRow(upper, upper + strides[p], weight, line, size_t(fromW[p]));
        else
            std::memcpy(line, upper, size_t(fromW[p]));
        std::memset(line + fromW[p], line[fromW[p] - 1], 16);
        resampleRow(line, m_acrossTable[p ? 1 : 0], out);
        return out;
    };
    uint8_t* lumaRow = m_rows.data() + rowRoom;
    uint8_t* chromaRows[2] = {m_rows.data() + 2 * rowRoom, m_rows.data() + 3 * rowRoom};
    const uint8_t* chroma[2] = {};
    int chromaRow = -1;
    for (int y = 0; y < dstHeight; ++y) {
        if (y >> chromaShiftH != chromaRow) {
            chromaRow = y >> chromaShiftH;
            for (int c = 0; c < 2; ++c)
                chroma[c] = planeRow(1 + c, chromaRow, chromaRows[c]);
        }
        convertRow(conversion, planeRow(0, y, lumaRow), chroma[0], chroma[1], dstWidth, chromaShiftW == 1,
                   dst + ptrdiff_t(y) * dstStride, form);
    }
}

bool FrameScaler::makeWidening(int srcWidth, int dstWidth)
{
    if (m_wideningFor[0] == srcWidth && m_wideningFor[1] == dstWidth)
        return !m_widening.start.empty();
    m_wideningFor[0] = srcWidth;
    m_wideningFor[1] = dstWidth;
    const size_t groups = size_t(dstWidth + 3) / 4;
    m_widening.start.assign(groups, 0);
    m_widening.table.assign((groups + 1) / 2 * kWideningBlock, 0);
    for (size_t g = 0; g < groups; ++g) {
        uint8_t* left = wideningEntry(m_widening.table.data(), g, 0);
        uint8_t* right = wideningEntry(m_widening.table.data(), g, 1);
        int first = 0;
        for (int k = 0; k < 4; ++k) {
            // Pixels past the row's end (in the last group) repeat its last pixel.
            const int x = std::min(int(g) * 4 + k, dstWidth - 1);
            int before = 0;
            unsigned weight = 0;
            placeCentre(x, srcWidth, dstWidth, &before, &weight);
            if (k == 0)
                first = before;
            const int after = std::min(before + 1, srcWidth - 1);
            if (after - first > 3) {
                m_widening.start.clear();
                return false;
            }
            // The weights of the first two pixels, then of the last two: each byte's beside its
            // right twin's.
            uint8_t* weights = wideningEntry(m_widening.table.data(), g, 2 + k / 2) + (k % 2) * 8;
            for (int c = 0; c < 4; ++c) {
                left[k * 4 + c] = uint8_t((before - first) * 4 + c);
                right[k * 4 + c] = uint8_t((after - first) * 4 + c);
                weights[c * 2] = uint8_t(kWeightOne - weight);
                weights[c * 2 + 1] = uint8_t(weight);
            }
        }
        m_widening.start[g] = first;
    }
    return true;
}

namespace {

class KeptScalers
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kMaxCount = 64;
    static constexpr auto kMaxAge = std::chrono::seconds(5);

    static KeptScalers& instance()
    {
        // Kept for the life of the process: ports may close while it exits.
        static KeptScalers* kept = new KeptScalers();
        return *kept;
    }

    std::unique_ptr<FrameScaler> take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_entries.empty())
            return nullptr;
        std::unique_ptr<FrameScaler> scaler = std::move(m_entries.back().scaler);
        m_entries.pop_back();
        return scaler;
    }

    void put(std::unique_ptr<FrameScaler> scaler)
    {
        std::vector<Entry> dropped; // freed outside the lock
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(Entry{std::move(scaler), Clock::now()});
        if (m_entries.size() > kMaxCount) {
            dropped.push_back(std::move(m_entries.front()));
            m_entries.erase(m_entries.begin());
        }
    }

    void drop(bool all)
    {
        std::vector<Entry> dropped;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            dropped = takeIdle(m_entries, all, kMaxAge);
        }
    }

    size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.size();
    }

private:
    struct Entry
    {
        std::unique_ptr<FrameScaler> scaler;
        Clock::time_point since;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries; // oldest first
};

} // namespace

void FrameScaler::pruneShared()
{
    SharedScalers::instance().drop(false);
    KeptScalers::instance().drop(false);
}

void FrameScaler::dropShared()
{
    SharedScalers::instance().drop(true);
    KeptScalers::instance().drop(true);
}

std::unique_ptr<FrameScaler> FrameScaler::takeKept()
{
    std::unique_ptr<FrameScaler> scaler = KeptScalers::instance().take();
    return scaler ? std::move(scaler) : std::make_unique<FrameScaler>();
}

void FrameScaler::keep(std::unique_ptr<FrameScaler> scaler)
{
    if (scaler)
        KeptScalers::instance().put(std::move(scaler));
}

size_t FrameScaler::keptCount()
{
    return KeptScalers::instance().count();
}

// ---- WindowRenderer --------------------------------------------------------------------------

WindowRenderer::WindowRenderer(int port) : m_scaler(FrameScaler::takeKept())
{
    if (XDisplay* display = XDisplay::instance())
        m_display = display->connectionFor(port);
    // Plain pixels only when asked: read for each window as it is made, so the switch holds for
    // every window opened after it is set, whichever connection draws it.
    m_shmBroken = std::getenv("PELKO_PLAYER_NO_SHM") != nullptr;
}

WindowRenderer::~WindowRenderer()
{
    forgetWindow();
    releaseSharedMemory();
    FrameScaler::keep(std::move(m_scaler));
}

void WindowRenderer::setWindow(uint32_t window, uint64_t generation)
{
    if (window == m_window && generation == m_windowGeneration)
        return;
    forgetWindow();
    m_window = window;
    m_windowGeneration = generation;
    m_windowGone = false;
    m_lookAgainAt = 0;
}

void WindowRenderer::dropPending()
{
    if (!m_display || !m_display->usable())
        return;
    xcb_connection_t* c = m_display->connection();
    // Answers nobody will read must be given up, or the connection keeps them.
    if (m_attributesPending)
        xcb_discard_reply(c, m_attributesCookie.sequence);
    m_attributesPending = false;
    for (PendingGeometry* q : {&m_checkGeometry, &m_stripQuery}) {
        if (q->pending)
            xcb_discard_reply(c, q->cookie.sequence);
        q->pending = false;
    }
}

void WindowRenderer::forgetWindow()
{
    dropPending();
    // Pictures still being read from shared memory belong to the old window: wait, ignore.
    if (m_shmSegment && m_display && m_display->usable()) {
        waitForHalf(0);
        waitForHalf(1);
    }
    if (m_gc && m_display && m_display->usable()) {
        xcb_free_gc(m_display->connection(), m_gc);
        xcb_flush(m_display->connection());
    }
    if (m_known && m_display)
        m_display->forgetVisibility(m_window);
    m_gc = 0;
    m_known = false;
    m_width = m_height = 0;
    m_viewable = false;
    m_format = AV_PIX_FMT_NONE;
}

void WindowRenderer::prepare()
{
    if (!m_display || !m_display->usable() || m_window == 0 || m_windowGone || m_known)
        return;
    if (m_attributesPending || m_checkGeometry.pending || nowMs() < m_lookAgainAt)
        return;
    xcb_connection_t* c = m_display->connection();
    m_checkGeometry.cookie = xcb_get_geometry(c, m_window);
    m_checkGeometry.pending = true;
    m_attributesCookie = xcb_get_window_attributes(c, m_window);
    m_attributesPending = true;
    xcb_flush(c);
}

bool WindowRenderer::queryNow()
{
    xcb_connection_t* c = m_display->connection();
    // Asked already while the picture was decoded, or now.
    const bool asked = m_attributesPending && m_checkGeometry.pending;
    const auto geometryCookie = asked ? m_checkGeometry.cookie : xcb_get_geometry(c, m_window);
    const auto attributesCookie = asked ? m_attributesCookie : xcb_get_window_attributes(c, m_window);
    if (!asked)
        dropPending();
    m_attributesPending = false;
    m_checkGeometry.pending = false;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr);
    const bool ok = geometry && attributes;
    if (ok) {
        m_width = geometry->width;
        m_height = geometry->height;
        m_depth = geometry->depth;
        m_viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        m_format = m_display->pixelFormat(m_depth, attributes->visual, &m_bytesPerPixel);
    }
    std::free(geometry);
    std::free(attributes);
    if (!ok) {
        // Not on the server (yet): the program that made it may not have sent it yet, on its own
        // connection. It is looked for again after a while; nothing is drawn meanwhile.
        forgetWindow();
        m_lookAgainAt = nowMs() + kGeometryPeriodMs;
        return false;
    }
    m_gc = xcb_generate_id(c);
    const uint32_t values[] = {0}; // no GraphicsExposure events
    xcb_create_gc(c, m_gc, m_window, XCB_GC_GRAPHICS_EXPOSURES, values);
    m_display->followVisibility(m_window);
    m_known = true;
    m_checkedAt = nowMs();
    return true;
}

void WindowRenderer::sendChecks()
{
    xcb_connection_t* c = m_display->connection();
    // Unchecked: an error (the window gone) comes in with the events, and the answer is null.
    m_attributesCookie = xcb_get_window_attributes_unchecked(c, m_window);
    m_attributesPending = true;
    if (!m_checkGeometry.pending) {
        m_checkGeometry.cookie = xcb_get_geometry_unchecked(c, m_window);
        m_checkGeometry.pending = true;
    }
    // Written with the picture that follows (its answers are read a picture later), or with the
    // connection's next write when none follows (draw).
    m_checkedAt = nowMs();
    // Errors of requests to windows that went away, read in with the answers.
    m_display->drainEvents(false);
}

void WindowRenderer::collectGeometry(PendingGeometry& query)
{
    if (!query.pending)
        return;
    query.pending = false;
    auto* geometry = static_cast<xcb_get_geometry_reply_t*>(m_display->reply(query.cookie.sequence));
    if (!geometry) {
        m_windowGone = true;
        return;
    }
    m_width = geometry->width;
    m_height = geometry->height;
    std::free(geometry);
}

void WindowRenderer::waitForHalf(int half)
{
    if (!m_put[half].pending)
        return;
    m_put[half].pending = false;
    m_display->done(m_put[half].sequence, true);
}

void WindowRenderer::collectChecks()
{
    if (m_attributesPending) {
        m_attributesPending = false;
        auto* attributes =
            static_cast<xcb_get_window_attributes_reply_t*>(m_display->reply(m_attributesCookie.sequence));
        if (attributes)
            m_viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        else
            m_windowGone = true;
        std::free(attributes);
    }
    collectGeometry(m_checkGeometry);
}

bool WindowRenderer::ensureSharedMemory(size_t bytes)
{
    if (m_shmBroken || !m_display->shmAvailable())
        return false;
    if (m_shmSegment && m_shmSize >= bytes)
        return true;
    releaseSharedMemory();
    const XConnection::Segment kept = m_display->takeSegment(bytes);
    if (kept.id) {
        m_shmSegment = kept.id;
        m_shmAddress = kept.address;
        m_shmSize = kept.half;
        m_shmMapped = kept.mapped;
        m_shmHalf = 0;
        return true;
    }
    const XConnection::Segment made = m_display->makeSegment(bytes, &m_attachCheck);
    if (!made.id) {
        m_shmBroken = true;
        return false;
    }
    m_attachPending = true;
    m_shmSegment = made.id;
    m_shmAddress = made.address;
    m_shmSize = made.half;
    m_shmMapped = made.mapped;
    m_shmRemoveId = made.removeId;
    m_shmHalf = 0;
    return true;
}

bool WindowRenderer::confirmAttach()
{
    if (!m_attachPending)
        return true;
    m_attachPending = false;
    XConnection::Segment segment{m_shmSegment, m_shmAddress, m_shmSize, m_shmMapped, m_shmRemoveId};
    m_shmRemoveId = -1;
    if (m_display->attached(segment, m_attachCheck))
        return true;
    // Its pictures were never shown: the next goes through a System V segment if the server takes
    // those instead, else through the plain pixels.
    m_put[0].pending = m_put[1].pending = false;
    if (!segment.mapped || !m_display->shmAvailable())
        m_shmBroken = true;
    m_shmSegment = 0;
    m_shmAddress = nullptr;
    m_shmSize = 0;
    return false;
}

void WindowRenderer::releaseSharedMemory()
{
    if (!m_shmSegment)
        return;
    if (m_display && m_display->usable()) {
        // The server may still read a picture from the segment: wait for it first.
        waitForHalf(0);
        waitForHalf(1);
        if (!confirmAttach())
            return;
        // Done with by the server: it serves the next renderer on this connection.
        m_display->keepSegment(XConnection::Segment{m_shmSegment, m_shmAddress, m_shmSize, m_shmMapped});
    } else {
        if (m_shmRemoveId >= 0)
            shmctl(m_shmRemoveId, IPC_RMID, nullptr);
        XConnection::unmap(XConnection::Segment{m_shmSegment, m_shmAddress, m_shmSize, m_shmMapped});
    }
    m_attachPending = false;
    m_shmRemoveId = -1;
    m_shmSegment = 0;
    m_shmAddress = nullptr;
    m_shmSize = 0;
}

WindowRenderer::Result WindowRenderer::draw(const AVFrame* frame, const CropSettings& crop,
                                            const ColourSettings& colour)
{
    if (!m_display || !m_display->usable() || m_window == 0 || m_windowGone)
        return Result::NoWindow;
    if (!m_known && (nowMs() < m_lookAgainAt || !queryNow()))
        return Result::NoWindow;
    collectChecks();
    const bool checked = !m_windowGone && nowMs() - m_checkedAt >= kGeometryPeriodMs;
    if (checked)
        sendChecks();
    const Result result = drawKnown(frame, crop, colour);
    // The checks go with the picture's write; without a picture, with the connection's next.
    if (checked && result != Result::Drawn)
        m_display->flushSoon(0);
    return result;
}

WindowRenderer::Result WindowRenderer::drawKnown(const AVFrame* frame, const CropSettings& crop,
                                                 const ColourSettings& colour)
{
    if (m_windowGone) {
        forgetWindow();
        return Result::NoWindow;
    }
    if (!m_viewable || m_width <= 0 || m_height <= 0)
        return Result::Hidden;
    // Nothing of a window covered whole can be seen: no picture until the server says that part
    // of it shows again (its word is read here, without a round trip). While the window shows,
    // the answers read for every picture bring the events in with them: no read of the socket
    // here; while it is covered, nothing else reads, so this does.
    m_display->drainEvents(m_display->fullyCovered(m_window));
    if (m_display->fullyCovered(m_window))
        return Result::Hidden;
    if (m_format == AV_PIX_FMT_NONE)
        return Result::Failed;

    xcb_connection_t* c = m_display->connection();
    // The segment made for the picture before: taken by the server? (Its answer came with the
    // window's size after that picture, so this does not wait.)
    confirmAttach();
    // The half about to be used: the server is done with its picture before (told by the fence
    // written with the picture after it, in by now).
    if (m_shmSegment)
        waitForHalf(m_shmHalf);
    const int stride = m_width * m_bytesPerPixel;
    const size_t bytes = size_t(stride) * size_t(m_height);
    if (ensureSharedMemory(bytes)) {
        const int half = m_shmHalf;
        m_shmHalf ^= 1;
        uint8_t* pixels = m_shmAddress + size_t(half) * m_shmSize;
        if (!m_scaler->scale(frame, crop, colour, m_width, m_height, m_format, pixels, stride))
            return Result::Failed;
        const xcb_void_cookie_t put =
            xcb_shm_put_image(c, m_window, m_gc, uint16_t(m_width), uint16_t(m_height), 0, 0,
                              uint16_t(m_width), uint16_t(m_height), 0, 0, m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              0, m_shmSegment, uint32_t(size_t(half) * m_shmSize));
        // The next picture goes into the other half: a fence goes with this write unless one went
        // after that half's picture already (one fence serves every picture written before it,
        // so a window asks for one every other picture, and windows written together share it).
        // A new segment's first picture takes one too: it tells whether the server took the segment.
        const PutInFlight& before = m_put[half ^ 1];
        const bool fence = m_attachPending || (before.pending && !m_display->fenced(before.sequence));
        m_put[half] = PutInFlight{true, put.sequence};
        m_display->flushSoon(m_window, fence);
        return Result::Drawn;
    }

    collectGeometry(m_stripQuery);
    if (m_windowGone) {
        forgetWindow();
        return Result::NoWindow;
    }
    const int rowBytes = m_width * m_bytesPerPixel;
    m_pixels.resize(size_t(rowBytes) * size_t(m_height));
    if (!m_scaler->scale(frame, crop, colour, m_width, m_height, m_format, m_pixels.data(), rowBytes))
        return Result::Failed;
    // Strips below the server's request size limit (the request header takes 24 bytes).
    const size_t limit = std::min<size_t>(m_display->maxRequestBytes(), 4u << 20);
    const int rowsPerStrip = std::max(1, int((limit - 64) / size_t(rowBytes)));
    for (int row = 0; row < m_height; row += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, m_height - row);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc, uint16_t(m_width), uint16_t(rows), 0,
                      int16_t(row), 0, m_depth, uint32_t(size_t(rows) * size_t(rowBytes)),
                      m_pixels.data() + size_t(row) * size_t(rowBytes));
    }
    m_stripQuery.cookie = xcb_get_geometry(c, m_window);
    m_stripQuery.pending = true;
    m_display->flushSoon(m_window);
    return Result::Drawn;
}

} // namespace pelko::player
