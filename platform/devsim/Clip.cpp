/*
 * Turns the raw bytes of an H.264 or H.265 stream into clips and keeps them for the life of the
 * process. A lookup resolves a name to a resource or file path and returns the cached clip for it,
 * or reads the file, cuts it at start codes, groups the pieces into one frame per picture and has
 * FFmpeg's parser read the size from the first frame. Finished clips are shared as const pointers
 * through a map behind a mutex.
 */
#include "platform/devsim/Clip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace devsim::detail {
namespace {

struct Nal
{
    size_t start = 0;   // first byte of its start code (a leading zero of a 4-byte code included)
    size_t payload = 0; // first byte after the start code
};

std::vector<Nal> findNals(const uint8_t* data, size_t size)
{
    std::vector<Nal> nals;
    size_t i = 0;
    while (i + 3 <= size) {
        // The bytes 00 00 00 01 67 fail at i = 0 and match at i = 1, giving start 0 and payload 4.
        // Had the leading zero not been claimed here, it would trail the previous unit.
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            Nal nal;
            nal.start = (i > 0 && data[i - 1] == 0) ? i - 1 : i;
            nal.payload = i + 3;
            nals.push_back(nal);
            i += 3;
        } else {
            ++i;
        }
    }
    return nals;
}

struct NalKind
{
    bool vcl = false;
    bool firstSlice = false; // the first slice of a picture
    bool key = false;
    bool opensUnit = false; // a non-picture unit that can only stand at the front of an access unit
};

NalKind classify(const uint8_t* data, size_t payload, size_t end, Codec codec)
{
    NalKind kind;
    // A start code with nothing after it keeps every flag false, so it never ends a unit that
    // already holds a picture.
    if (payload >= end)
        return kind;
    if (codec == Codec::H264) {
        // The type is the low five bits of a one-byte header: 0x67 gives 7 (a parameter set), 0x65
        // gives 5 (a key picture).
        const int type = data[payload] & 0x1f;
        kind.vcl = type >= 1 && type <= 5;
        kind.key = type == 5;
        // first_mb_in_slice is ue(v); it is 0 exactly when its first bit is 1.
        kind.firstSlice = kind.vcl && payload + 1 < end && (data[payload + 1] & 0x80);
        kind.opensUnit = type == 6 || type == 7 || type == 8 || type == 9 || (type >= 13 && type <= 18);
    } else {
        // H.265 keeps the type in bits 1 to 6 of the first byte: 0x40 gives 32 (a parameter set),
        // 0x26 gives 19 (a key picture).
        const int type = (data[payload] >> 1) & 0x3f;
        kind.vcl = type < 32;
        kind.key = type >= 16 && type <= 23;
        // first_slice_segment_in_pic_flag is the first bit after the two-byte header.
        kind.firstSlice = kind.vcl && payload + 2 < end && (data[payload + 2] & 0x80);
        kind.opensUnit = (type >= 32 && type <= 35) || type == 39 || (type >= 41 && type <= 44) ||
                         (type >= 48 && type <= 55);
    }
    return kind;
}

struct CodecContextDeleter
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct ParserDeleter
{
    void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};

// The picture size, read by FFmpeg's parser from the parameter sets of the key frame.
bool readPictureSize(const uint8_t* data, size_t size, Codec codec, int* width, int* height)
{
    const AVCodecID id = codec == Codec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC;
    std::unique_ptr<AVCodecParserContext, ParserDeleter> parser(av_parser_init(id));
    std::unique_ptr<AVCodecContext, CodecContextDeleter> context(avcodec_alloc_context3(nullptr));
    if (!parser || !context)
        return false;
    // Tells the parser that the buffer is one whole frame. Without it the parser would look for
    // the start of a following frame before treating this one as complete.
    parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    uint8_t* out = nullptr;
    int outSize = 0;
    av_parser_parse2(parser.get(), context.get(), &out, &outSize, data, int(size), AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    // The parser may report the size on itself or on the context, so the context is the fallback.
    int w = parser->width > 0 ? parser->width : context->width;
    int h = parser->height > 0 ? parser->height : context->height;
    if (w <= 0 || h <= 0)
        return false;
    *width = w;
    *height = h;
    return true;
}

// Only the last extension counts, in any case: "a.b.HEVC" is H.265. An unknown or absent extension
// means H.264.
Codec codecOfName(const std::string& name)
{
    const QString suffix = QFileInfo(QString::fromStdString(name)).suffix().toLower();
    return (suffix == "h265" || suffix == "hevc" || suffix == "265") ? Codec::H265 : Codec::H264;
}

std::mutex g_cacheMutex;
// Keyed by resolved path, not by the name asked for. Entries are never removed, so a file changed
// on disk is not read again.
std::map<std::string, std::shared_ptr<const Clip>> g_cache;

} // namespace

std::vector<ClipFrame> splitAccessUnits(const uint8_t* data, size_t size, Codec codec)
{
    std::vector<ClipFrame> frames;
    const std::vector<Nal> nals = findNals(data, size);
    bool open = false;   // an access unit has begun
    bool hasVcl = false; // and holds a picture already
    bool key = false;
    size_t begin = 0;
    auto close = [&](size_t end) {
        // Parameter sets at the end of the stream with no picture after them are dropped here.
        if (open && hasVcl)
            frames.push_back(ClipFrame{begin, end - begin, key});
    };
    for (size_t n = 0; n < nals.size(); ++n) {
        const size_t end = n + 1 < nals.size() ? nals[n + 1].start : size;
        const NalKind kind = classify(data, nals[n].payload, end, codec);
        // For SPS, PPS, key slice, second slice, P slice: the SPS opens a unit, the PPS joins it
        // because no picture is there yet, and the second slice joins because it is not a first
        // one. The P slice starts the next unit, so the result is one key frame and one plain
        // frame.
        const bool startsNew = !open || (hasVcl && (kind.opensUnit || kind.firstSlice));
        if (startsNew) {
            close(nals[n].start);
            open = true;
            hasVcl = false;
            key = false;
            begin = nals[n].start;
        }
        if (kind.vcl) {
            hasVcl = true;
            key = key || kind.key;
        }
    }
    close(size);
    return frames;
}

std::shared_ptr<const Clip> makeClip(const std::string& name, std::vector<uint8_t> bytes, Codec codec,
                                     std::string* error)
{
    auto clip = std::make_shared<Clip>();
    // Moved in before the split, because frames hold offsets into clip->data.
    clip->data = std::move(bytes);
    clip->frames = splitAccessUnits(clip->data.data(), clip->data.size(), codec);
    if (clip->frames.empty()) {
        if (error)
            *error = "clip " + name + " holds no frame";
        return nullptr;
    }
    // The clip is looped, so frame 0 must decode without earlier pictures; the size is also read
    // from it.
    if (!clip->frames.front().key) {
        if (error)
            *error = "clip " + name + " does not begin with a key frame";
        return nullptr;
    }
    ClipInfo& info = clip->info;
    info.name = name;
    info.codec = codec;
    info.fps = 25;
    info.frameCount = int(clip->frames.size());
    for (const ClipFrame& f : clip->frames)
        info.keyFrameCount += f.key ? 1 : 0;
    info.bytes = clip->data.size();
    // The cast widens the product to 64 bits, and the empty check above rules out a zero divisor.
    // 100000 bytes in 50 frames at 25 fps give 400000 bits per second.
    info.bitRate = int64_t(info.bytes) * 8 * info.fps / info.frameCount;
    const ClipFrame& first = clip->frames.front();
    if (!readPictureSize(clip->frameData(0), first.size, codec, &info.width, &info.height)) {
        if (error)
            *error = "clip " + name + ": picture size unreadable";
        return nullptr;
    }
    return clip;
}

std::shared_ptr<const Clip> cachedClip(const std::string& key)
{
    // The mutex is not recursive, so a caller must not hold it already.
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = g_cache.find(key);
    return it == g_cache.end() ? nullptr : it->second;
}

std::shared_ptr<const Clip> findClip(const std::string& name, const std::string& baseDir, std::string* error)
{
    const QString qname = QString::fromStdString(name);
    QString path = ":/devsim/clips/" + qname;
    if (name.find('/') != std::string::npos || !QFile::exists(path)) {
        // Not a built-in clip: a file of the world, in the world file's folder or below it. A
        // world cannot have the stand-ins read any other file (through "..", an absolute path or
        // a link that leads out).
        const QString base =
            baseDir.empty() ? QString() : QFileInfo(QString::fromStdString(baseDir)).canonicalFilePath();
        // canonicalFilePath is empty for a path that does not exist, so a missing folder ends here
        // just like an absent baseDir.
        if (base.isEmpty()) {
            if (error)
                *error = "clip " + name + " not found: not a built-in clip, and the world has no folder";
            return nullptr;
        }
        // Resolves ".." and links first, so that the prefix test below compares real locations. It
        // also gives one cache key to different spellings of the same file.
        path = QFileInfo(QDir(base).filePath(qname)).canonicalFilePath();
        if (path.isEmpty()) {
            if (error)
                *error = "clip " + name + " not found";
            return nullptr;
        }
        // The slash matters: with base "/w/demo", a bare prefix test would also accept
        // "/w/demo2/a.h264".
        if (!path.startsWith(base + '/')) {
            if (error)
                *error = "clip " + name + " lies outside the world file's folder";
            return nullptr;
        }
    }
    // Looked up only after the folder test, so a clip cached for one world is still refused to
    // another whose folder does not contain it. The hit keeps the info.name of whoever loaded it
    // first.
    if (auto cached = cachedClip(path.toStdString()))
        return cached;
    const std::string key = path.toStdString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = "clip " + name + " not found";
        return nullptr;
    }
    const QByteArray raw = file.readAll();
    std::vector<uint8_t> bytes(raw.begin(), raw.end());
    // A failure is not cached, so the next call reads the file again.
    auto clip = makeClip(name, std::move(bytes), codecOfName(name), error);
    if (!clip)
        return nullptr;
    // Locked only now, so reading and parsing do not hold up other lookups. If two threads load
    // the same path, emplace keeps the first clip and both callers get that one.
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    return g_cache.emplace(key, clip).first->second;
}

} // namespace devsim::detail

namespace devsim {

std::vector<std::string> builtInClips()
{
    std::vector<std::string> names;
    // Lists names in sorted order without opening the files.
    for (const QString& entry : QDir(":/devsim/clips").entryList(QDir::Files, QDir::Name))
        names.push_back(entry.toStdString());
    return names;
}

std::optional<ClipInfo> clipInfo(const std::string& name)
{
    // A clip a world loaded from a file is known by its full path.
    auto clip = detail::cachedClip(name);
    if (!clip)
        clip = detail::findClip(name, {}, nullptr);
    // With no base folder and no error string, findClip can only reach built-in clips, and any
    // failure there becomes nullopt.
    if (!clip)
        return std::nullopt;
    return clip->info;
}

} // namespace devsim
