#pragma once
// The engine's own connection to the X server, shared by every port's worker (xcb is thread
// safe), and the per-port renderer that puts pictures into a foreign window: the window of a
// video widget, given to the engine as its X window id.
#include "platform/player/engine/FfmpegPtr.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include <xcb/xcb.h>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
}

namespace pelko::player {

class XDisplay;
struct YuvToRgb;

// One connection to the X server. xcb serialises the threads that share a connection, so the
// ports are spread over a few of them (XDisplay::connectionFor).
class XConnection
{
public:
    ~XConnection();
    xcb_connection_t* connection() const { return m_connection; }
    bool usable() const;
    bool shmAvailable() const { return m_shm; }
    size_t maxRequestBytes() const { return m_maxRequestBytes; }
    // Pixel layout of windows of the given depth and visual; AV_PIX_FMT_NONE when unsupported.
    AVPixelFormat pixelFormat(uint8_t depth, xcb_visualid_t visual, int* bytesPerPixel) const;
    // Reads what the server sent unasked: errors of unchecked requests are dropped, visibility
    // changes of the windows followed are kept. Without `read`, only what was read already.
    void drainEvents(bool read = true);
    // Follows whether a window is covered whole by others (asks the server to tell its changes).
    void followVisibility(uint32_t window);
    void forgetVisibility(uint32_t window);
    bool fullyCovered(uint32_t window);

    // Shared-memory segments of renderers that ended, attached to the server and no longer read
    // by it, for the next renderer on this connection whose pictures fit: a window opened after
    // another closed (a view replaced by another) draws without a new segment of fresh pages.
    struct Segment
    {
        uint32_t id = 0;
        uint8_t* address = nullptr;
        size_t half = 0;     // bytes of one of its two halves
        bool mapped = false; // a memory file mapped here (else a System V segment)
        int removeId = -1;   // System V segment to mark for removal once the server has it
    };
    // A new segment of two halves of at least `bytes` each, sent to the server to attach; id 0
    // when it cannot be made. With `check`, the server's answer is not waited for: it is checked
    // later with attached() (by then usually read with the answer of a later request); without,
    // it is checked here and id 0 means the server could not take it either.
    Segment makeSegment(size_t bytes, xcb_void_cookie_t* check = nullptr);
    // Whether the server took the segment; if not, this side's mapping is let go too.
    bool attached(const Segment& segment, xcb_void_cookie_t check);
    // Lets go of this side's mapping (the server's goes with a detach, or with the connection).
    static void unmap(const Segment& segment);
    void keepSegment(const Segment& segment);
    // A kept segment whose halves hold `bytes` without wasting more than as much again; id 0 none.
    Segment takeSegment(size_t bytes);
    // Kept segments unused for a few seconds go (all of them with `all`).
    void dropSegments(bool all);

    // After the requests of a picture of `window`: written by the thread that drew it once every
    // window drawing through this connection lately has its picture in the batch (at once for a
    // window alone), else left for their pictures, which follow soon, and written with the last
    // of them. A batch is written at the latest kFlushDelayUs after its first picture, by whichever
    // thread draws then, or by the display's flusher when none does. Every write wakes the
    // server, which takes the writing thread's core from it, and reads what the server answered
    // meanwhile: fewer writes mean fewer switches and reads. Requests that are no picture
    // (`window` 0) join the next write without starting one. With `fence`, the write ends with a
    // fence: one request the server answers, which tells that it has done every request sent
    // before it (one per write however many pictures asked for it).
    void flushSoon(uint32_t window, bool fence = false);
    // Writes what is left now; a `due` flush only when its time has come. Returns the time the
    // connection's flush falls due (steady clock, us), 0 when nothing is left.
    int64_t flushPending(bool dueOnly, int64_t nowUs);
    // An answer to an earlier request, taken from what was read already or from what the socket
    // holds now without waiting; waits for it only when the server has not answered yet. Null
    // when the request failed (the error is dropped).
    void* reply(unsigned int sequence);
    // Whether a fence went out after the request of this sequence.
    bool fenced(unsigned int sequence) const;
    // Whether the server has done the request of this sequence (one it does not answer), told by
    // anything it sent after it: from what was read already or what the socket holds now. With
    // `wait`, waits until it is, sending a fence first when none went after the request.
    bool done(unsigned int sequence, bool wait);

    static constexpr int64_t kFlushDelayUs = 10000;
    static constexpr int kFlushBatch = 16;

private:
    friend class XDisplay;
    bool connect(const char* name);
    void detach(const Segment& segment);
    // Writes what xcb holds, with a fence before it when one is asked for.
    void flush(bool fence);

    xcb_connection_t* m_connection = nullptr;
    bool m_shm = false;
    // The server takes memory files (MIT-SHM 1.2): their pages are faulted in without the
    // process-wide lock that System V segments need, which stalls while other threads map memory.
    std::atomic<bool> m_shmFd{false};
    size_t m_maxRequestBytes = 0;
    std::mutex m_visibilityMutex;
    std::unordered_map<uint32_t, bool> m_covered; // followed windows: covered whole by others
    struct KeptSegment
    {
        Segment segment;
        int64_t since = 0; // steady clock, ms
    };
    std::mutex m_segmentsMutex;
    std::vector<KeptSegment> m_segments; // oldest first
    XDisplay* m_owner = nullptr;
    std::mutex m_flushMutex;
    int m_unflushed = 0;        // pictures whose requests wait in xcb's buffer
    bool m_fenceWanted = false; // the next write is to carry a fence
    // The last fence sent (its sequence), 0 none yet: read without the lock by the renderers,
    // which ask for a fence only when none went after their picture before.
    std::atomic<unsigned int> m_lastFence{0};
    // When they are written at the latest (steady clock, us), 0 none: read without the lock by
    // the threads drawing through the other connections, which write them when due.
    std::atomic<int64_t> m_flushDueUs{0};
    // The windows drawn through this connection lately: when each last had a picture, and whether
    // it has one in the batch. Entries stay a while after their window stops (no allocation per
    // picture).
    struct Drawer
    {
        uint32_t window = 0;
        int64_t lastUs = 0;
        bool inBatch = false;
    };
    std::vector<Drawer> m_drawers;
    // Takes the batch to write (under m_flushMutex): whether it is to carry a fence.
    bool takeBatchLocked(int64_t nowUs);
};

// What the engine's X connections and decode turns did, for tests and measurements.
struct EngineCounters
{
    std::atomic<uint64_t> picturesPut{0};
    std::atomic<uint64_t> flushes{0};
    std::atomic<uint64_t> repliesWaited{0};
    std::atomic<uint64_t> fences{0};
    std::atomic<uint64_t> flusherWakes{0};
    std::atomic<uint64_t> turnsOnWorkers{0};
    std::atomic<uint64_t> turnsInline{0};
    static EngineCounters& instance();
};

// The engine's connections to the display named by DISPLAY, made on first use.
class XDisplay
{
public:
    // Null when there is no display (DISPLAY unset, or the server does not answer).
    static XDisplay* instance();
    // The display if it was opened already; never connects.
    static XDisplay* existing();

    // The connection a port draws through; null when it cannot be made.
    XConnection* connectionFor(int port);
    // Whether that connection is made already (asking never waits for it).
    bool connected(int port);
    // Every connection's kept segments unused for a few seconds go, or all of them.
    void dropSegments(bool all);
    // Pictures left for a later write on some connection.
    int unflushedPictures();

private:
    friend class XConnection;
    static constexpr int kConnections = 8;
    XDisplay() = default;
    // A connection has pictures left: the flusher writes them when they fall due, unless a thread
    // drawing does first. Started when it is not running; never woken: it looks by itself.
    void flushLater();
    void flusherLoop();
    // Writes the batches of every connection whose time has come; the earliest time still to
    // come, 0 none.
    int64_t flushDue(int64_t nowUs);
    std::atomic<XConnection*> m_madeLinks[kConnections] = {}; // the connections made, read without the lock

    std::mutex m_flushMutex;
    std::condition_variable m_flushWake;
    bool m_flusherRunning = false;
    std::atomic<int64_t> m_lastLeftUs{0}; // steady clock, us: the flusher stays while batches are left

    std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_made;
    std::unique_ptr<XConnection> m_links[kConnections];
    bool m_failed[kConnections] = {};
    bool m_connecting[kConnections] = {};
};

struct ColourSettings
{
    int brightness = 64;
    int contrast = 64;
    int saturation = 64;
    int hue = 64;
    bool operator==(const ColourSettings& o) const
    {
        return brightness == o.brightness && contrast == o.contrast && saturation == o.saturation &&
               hue == o.hue;
    }
    bool operator!=(const ColourSettings& o) const { return !(*this == o); }
    bool neutral() const { return *this == ColourSettings(); }
};

struct CropSettings
{
    bool enabled = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    // 0: the rectangle is in picture pixels; otherwise it is in a square frame space of this side,
    // whatever the picture's size.
    int space = 0;
    bool operator==(const CropSettings& o) const
    {
        return enabled == o.enabled && left == o.left && top == o.top && right == o.right &&
               bottom == o.bottom && space == o.space;
    }
};

// How the samples of a row are made from those of a row of another length: per window sample the
// source sample before its centre and the weight (in 1/64) of the one after it; per whole group of
// eight, where their sources lie within 16 bytes, the first source sample and 16 bytes of picks
// and 16 of weight pairs (two groups' picks, then their weights, in blocks of 64 bytes).
struct ResampleTable
{
    std::vector<int32_t> before;
    std::vector<uint8_t> weight;
    std::vector<int32_t> groupStart;
    std::vector<uint8_t> groupTable;
};

// Scales a decoded picture (or the cropped part of it) to a target size and pixel format,
// applying the colour settings on the way: brightness, contrast and saturation in the YUV to
// RGB conversion, hue by turning the chroma planes.
class FrameScaler
{
public:
    bool scale(const AVFrame* frame, const CropSettings& crop, const ColourSettings& colour, int dstWidth,
               int dstHeight, AVPixelFormat dstFormat, uint8_t* dst, int dstStride);

    // What a scaler context is made for.
    struct Key
    {
        int srcW = 0, srcH = 0, srcFmt = -1, dstW = 0, dstH = 0, dstFmt = -1, colorspace = -1, range = -1;
        bool tall = false; // 720 lines or more: BT.709 when the picture does not say
        ColourSettings colour;
        bool operator==(const Key& o) const
        {
            return srcW == o.srcW && srcH == o.srcH && srcFmt == o.srcFmt && dstW == o.dstW &&
                   dstH == o.dstH && dstFmt == o.dstFmt && colorspace == o.colorspace && range == o.range &&
                   tall == o.tall && colour == o.colour;
        }
    };

    // Pictures that are not enlarged are scaled by contexts the scalers of every port share (one
    // scale at a time each): windows of one size need about as many as there are threads drawing,
    // not one each. Contexts unused for a few seconds go; all go once no port is left.
    static void pruneShared();
    static void dropShared();

    // The scalers of windows that closed, kept with their buffers and tables for the windows
    // that open next (a view reopening after its devices came back): the next window takes one
    // over instead of making its buffers again on whichever decode thread draws it first. Kept
    // a few seconds, at most 64; all go once no port is left (dropShared).
    static std::unique_ptr<FrameScaler> takeKept();
    static void keep(std::unique_ptr<FrameScaler> scaler);
    static size_t keptCount();

private:
    void buildHueTable(int hue);
    // Fills m_widening for rows of srcWidth pixels widened to dstWidth; false when it cannot.
    bool makeWidening(int srcWidth, int dstWidth);
    // Halves the three planes (chroma subsampled by the shifts) across and down while the
    // picture is at least twice the window's size that way, into m_halved; the planes, strides
    // and size then describe the result. False when memory runs out.
    bool halveToWindow(const uint8_t* planes[4], int strides[4], int* width, int* height, int chromaShiftW,
                       int chromaShiftH, int dstWidth, int dstHeight);
    // Resamples the three planes to the window's size, bilinear (each window sample blended from
    // the two rows and the two samples around its centre), into m_resampled: `rows` rows, the
    // window's and one more repeating its last when that makes the count even, since swscale
    // converts only an even number of rows on its fast path. The planes and strides then
    // describe the result. False when memory runs out.
    bool resampleToWindow(const uint8_t* planes[4], int strides[4], int width, int height, int chromaShiftW,
                          int chromaShiftH, int dstWidth, int dstHeight, int rows);

    // Resamples the three planes as resampleToWindow does, a window row at a time, and converts
    // each row straight into the window's 4-byte pixels.
    void resampleIntoWindow(const uint8_t* const planes[4], const int strides[4], int width, int height,
                            int chromaShiftW, int chromaShiftH, int dstWidth, int dstHeight,
                            const YuvToRgb& conversion, uint8_t* dst, int dstStride);
    // The key's source format, colour space, range and colour settings for this picture.
    static Key frameKey(const AVFrame* frame, AVPixelFormat srcFormat, bool fullRange,
                        const ColourSettings& colour);

    struct AvFreeDeleter
    {
        void operator()(uint8_t* p) const { av_free(p); }
    };
    const SwsContext* m_lastShared = nullptr; // the shared context used last, preferred next time
    // Enlarging: the picture scaled across to the window's width at its own height, in the
    // window's pixels, from which the window's rows are blended. Otherwise, for a window whose
    // width is no multiple of swscale's blocks, its rows with room after each, then copied.
    std::unique_ptr<uint8_t, AvFreeDeleter> m_across;
    size_t m_acrossBytes = 0;
    // Or, with 4-byte window pixels, converted at its own size (m_small) and widened here, by
    // the groups of m_widening, made for the sizes in m_wideningFor: then m_across holds only
    // the two widened rows the window row being made is blended from.
    std::unique_ptr<uint8_t, AvFreeDeleter> m_small;
    size_t m_smallBytes = 0;
    struct Widening
    {
        std::vector<int32_t> start; // per 4 window pixels: the first source pixel of their 16 bytes
        std::vector<uint8_t> table; // per 8 window pixels: their picks of left and right bytes, weights
    } m_widening;
    int m_wideningFor[2] = {};
    // Otherwise planar 4:2:0 is scaled across in its planes first (m_widen into m_widened), for
    // the width and height in m_widenKey with the window's width.
    SwsPtr m_widen;
    FramePtr m_widened;
    int m_widenKey[3] = {};
    // Shrinking: the planes halved once and again, by turns (a halving reads the other buffer).
    struct HalvedPlanes
    {
        std::unique_ptr<uint8_t, AvFreeDeleter> data;
        size_t bytes = 0;
    } m_halved[2];
    // The window-sized planes of resampleToWindow, the blended source row, and per plane kind
    // (luma, chroma) each window sample's source samples and weight, made for m_acrossFor's sizes.
    HalvedPlanes m_resampled;
    std::vector<uint8_t> m_resampleRow;
    // resampleIntoWindow's rows: the blended source row, then the window row of each plane.
    std::vector<uint8_t> m_rows;
    struct Across : ResampleTable
    {
        int from = 0, to = 0;
    } m_acrossTable[2];
    int m_hueTableFor = 64;
    std::vector<uint16_t> m_hueTable; // (u << 8 | v) -> (u' << 8 | v')
    std::vector<uint8_t> m_chroma[2]; // turned chroma planes
};

// Puts pictures into one foreign window. The window's size and visibility are followed
// without waiting on the server: they are asked a few times a second, and the answers read with
// a later picture.
class WindowRenderer
{
public:
    enum class Result
    {
        Drawn,
        NoWindow,
        Hidden,
        Failed
    };

    explicit WindowRenderer(int port);
    ~WindowRenderer();
    WindowRenderer(const WindowRenderer&) = delete;
    WindowRenderer& operator=(const WindowRenderer&) = delete;

    // generation: changes whenever the window is given anew (a window that went away is tried
    // again only then).
    void setWindow(uint32_t window, uint64_t generation);
    // Asks the server about a window not drawn into yet, without waiting: the first picture,
    // decoded meanwhile, finds the answer there.
    void prepare();
    uint32_t window() const { return m_window; }
    Result draw(const AVFrame* frame, const CropSettings& crop, const ColourSettings& colour);
    int drawnWidth() const { return m_width; }
    int drawnHeight() const { return m_height; }
    bool usedSharedMemory() const { return m_shmSegment != 0; }

private:
    struct PendingGeometry
    {
        bool pending = false;
        xcb_get_geometry_cookie_t cookie{};
    };
    bool queryNow(); // first look at a window: asks and waits
    // draw() once the window is known and its checks asked.
    Result drawKnown(const AVFrame* frame, const CropSettings& crop, const ColourSettings& colour);
    void sendChecks(); // visibility and size, answered later
    void collectChecks();
    void collectGeometry(PendingGeometry& query);
    void forgetWindow(); // the window is gone or replaced
    void dropPending();
    bool ensureSharedMemory(size_t bytes);
    // False when the server did not take the segment: it is let go.
    bool confirmAttach();
    void releaseSharedMemory();

    XConnection* m_display = nullptr;
    uint32_t m_window = 0;
    uint64_t m_windowGeneration = 0;
    uint32_t m_gc = 0;
    bool m_known = false;
    bool m_windowGone = false;
    int64_t m_lookAgainAt = 0; // a window not found at the first look is looked for again then
    int m_width = 0, m_height = 0;
    uint8_t m_depth = 0;
    bool m_viewable = false;
    AVPixelFormat m_format = AV_PIX_FMT_NONE;
    int m_bytesPerPixel = 0;

    int64_t m_checkedAt = 0;
    bool m_attributesPending = false;
    xcb_get_window_attributes_cookie_t m_attributesCookie{};
    PendingGeometry m_checkGeometry;

    // MIT-SHM segment of two halves used in turn: the server reads one picture while the next
    // is scaled into the other. Anything the server sends after a half's picture (a fence of the
    // connection's, sent with the next picture's write at the latest) tells that it is done with
    // that half. Without MIT-SHM, a local buffer is sent in strips.
    uint32_t m_shmSegment = 0;
    uint8_t* m_shmAddress = nullptr;
    size_t m_shmSize = 0; // bytes of one half
    bool m_shmMapped = false;
    int m_shmRemoveId = -1;
    // The segment's attachment, not yet confirmed: the first picture goes out without waiting
    // for the server's answer, which is read at the next picture.
    bool m_attachPending = false;
    xcb_void_cookie_t m_attachCheck{};
    bool m_shmBroken = false;
    int m_shmHalf = 0;
    // Each half's last picture put: its request's sequence, while the server may still read it.
    struct PutInFlight
    {
        bool pending = false;
        unsigned int sequence = 0;
    } m_put[2];
    // Waits until the server is done with the half's picture.
    void waitForHalf(int half);
    PendingGeometry m_stripQuery;
    std::vector<uint8_t> m_pixels;
    std::unique_ptr<FrameScaler> m_scaler;
};

} // namespace pelko::player
