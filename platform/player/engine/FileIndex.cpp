/*
 * Builds a table of the frames in an open recording, so that a player can find any picture or the
 * key frame before it without parsing the stream again. The first start code picks one of two
 * paths: private framing is walked header by header through the frame lengths, while a raw Annex-B
 * stream is mapped and cut into access units. Both paths append to the same entry list and keep a
 * second list holding the positions of the video entries in it. Seeking walks that second list
 * backwards.
 */
#include "platform/player/engine/FileIndex.h"

#include <algorithm>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko::player {

namespace {

// Walks the private frame headers by their lengths; reads only the headers.
void indexPrivate(int fd, uint64_t fileSize, uint64_t start, FileIndex& index)
{
    uint64_t pos = start;
    std::vector<uint8_t> window(64 * 1024);
    while (pos + 8 <= fileSize) {
        uint8_t h[16];
        const size_t want = size_t(std::min<uint64_t>(16, fileSize - pos));
        if (!readAt(fd, pos, h, want))
            break;
        // The type is checked before its header size is asked for, and the test below stops at an
        // unframed header for the same reason.
        const bool framed =
            h[0] == 0 && h[1] == 0 && h[2] == 1 && isPrivateType(h[3]) && want >= privateHeaderSize(h[3]);
        const uint32_t payload = framed ? privatePayloadLength(h) : 0;
        // A last frame cut off by the end of the file also lands here, so it gets no entry.
        if (!framed || payload > kMaxPrivateFrame || pos + privateHeaderSize(h[3]) + payload > fileSize) {
            // Damaged or cut frame: look for the next header after this position.
            uint64_t scan = pos + 1;
            bool found = false;
            while (scan + 4 <= fileSize && !found) {
                const size_t n = size_t(std::min<uint64_t>(window.size(), fileSize - scan));
                if (!readAt(fd, scan, window.data(), n))
                    return;
                const ptrdiff_t at = findPrivateStart(window.data(), n);
                if (at >= 0) {
                    pos = scan + uint64_t(at);
                    found = true;
                } else {
                    // Windows overlap by three bytes so that a four-byte start split between two
                    // reads is still found. The loop condition keeps n at four or more, so the
                    // scan moves on each time.
                    scan += n > 3 ? n - 3 : n;
                }
            }
            if (!found)
                return;
            continue;
        }
        FileEntry entry;
        const size_t headerSize = privateHeaderSize(h[3]);
        // The entry points past the header: a 16-byte header at 40 with a payload of 1000 gives
        // offset 56, and the next header is expected at 1056.
        entry.offset = pos + headerSize;
        entry.size = payload;
        if (h[3] == kPrivateIFrame || h[3] == kPrivatePFrame) {
            entry.key = h[3] == kPrivateIFrame;
            if (entry.key) {
                entry.frameRate = h[5] & 0x1F;
                entry.clockWord = readLe32(h + 8);
                if (index.frameRate == 0)
                    index.frameRate = entry.frameRate;
            }
            // Taken before the push, so the number equals the entry's position in videoEntries.
            entry.videoNumber = index.videoCount();
            index.videoEntries.push_back(index.entries.size());
        } else {
            entry.audio = true;
            entry.audioCodec = h[4];
        }
        index.entries.push_back(entry);
        pos += headerSize + payload;
    }
}

bool isVcl(Codec codec, uint8_t b0)
{
    // The NAL type sits in the low five bits for H.264 and in bits 1 to 6 for H.265: 0x65 gives 5,
    // 0x26 gives 19, both picture slices.
    return codec == Codec::H264 ? ((b0 & 0x1F) >= 1 && (b0 & 0x1F) <= 5) : ((b0 >> 1) & 0x3F) < 32;
}
// Types that, once a picture has been seen, can only belong to the next one, such as parameter
// sets, delimiters and leading SEI.
bool startsAccessUnit(Codec codec, uint8_t b0)
{
    if (codec == Codec::H264) {
        const int t = b0 & 0x1F;
        return t == 6 || t == 7 || t == 8 || t == 9 || (t >= 14 && t <= 18);
    }
    const int t = (b0 >> 1) & 0x3F;
    return (t >= 32 && t <= 35) || t == 39 || (t >= 41 && t <= 44) || (t >= 48 && t <= 55);
}
bool isKey(Codec codec, uint8_t b0)
{
    if (codec == Codec::H264)
        return (b0 & 0x1F) == 5;
    const int t = (b0 >> 1) & 0x3F;
    return t >= 16 && t <= 23;
}

} // namespace

// One pread may return less than asked, so it repeats until the size is reached, or the file ends
// or a read fails. The caller tells a short result by the count.
size_t readAtMost(int fd, uint64_t offset, uint8_t* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, out + done, size - done, off_t(offset + done));
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done;
}

// Units are reported in stream order as offset, size and key flag. Parameter sets ahead of a
// picture go into its unit, and a run without any picture is not reported.
void splitAccessUnits(Codec codec, const uint8_t* data, size_t size,
                      const std::function<void(size_t, size_t, bool)>& unit)
{
    const size_t headerBytes = codec == Codec::H265 ? 2 : 1;
    ptrdiff_t auStart = -1;
    bool auHasPicture = false;
    bool auKey = false;
    for (ptrdiff_t at = findStartCode(data, size); at >= 0; at = findStartCode(data, size, size_t(at) + 3)) {
        const size_t h = size_t(at) + 3;
        // Also keeps the read of the first slice byte below within the data.
        if (h + headerBytes >= size)
            break;
        // A four-byte start code belongs to the unit that begins here.
        const size_t begin = (at > 0 && data[at - 1] == 0) ? size_t(at) - 1 : size_t(at);
        const uint8_t b0 = data[h];
        bool boundary = false;
        if (auStart < 0) {
            boundary = true;
        } else if (auHasPicture) {
            // The top bit after the NAL header is set on a picture's first slice: H.264 codes
            // first macroblock 0 as a single 1 bit, and H.265 has a flag there. Further slices of
            // the same picture therefore stay in the unit.
            if (startsAccessUnit(codec, b0))
                boundary = true;
            else if (isVcl(codec, b0))
                boundary = (data[h + headerBytes] & 0x80) != 0; // first slice of a picture
        }
        if (boundary) {
            if (auStart >= 0 && auHasPicture)
                unit(size_t(auStart), begin - size_t(auStart), auKey);
            if (auStart < 0 || auHasPicture) {
                auStart = ptrdiff_t(begin);
                auHasPicture = false;
                auKey = false;
            }
        }
        if (isVcl(codec, b0))
            auHasPicture = true;
        if (isKey(codec, b0))
            auKey = true;
    }
    if (auStart >= 0 && auHasPicture)
        unit(size_t(auStart), size - size_t(auStart), auKey);
}

// Returns a position in entries, not a picture number. With keys at pictures 0 and 25, asking for
// 30 gives the entry of picture 25. Without a key at or before n it is the first video entry; 0
// also stands for no video at all.
size_t FileIndex::keyEntryAtOrBefore(int64_t n) const
{
    if (videoEntries.empty())
        return 0;
    // The empty case has to be gone by now, as clamp needs an upper bound not below the lower.
    n = std::clamp<int64_t>(n, 0, videoCount() - 1);
    for (int64_t i = n; i >= 0; --i) {
        const size_t e = videoEntries[size_t(i)];
        if (entries[e].key)
            return e;
    }
    return videoEntries.front();
}

// False means the file could not be examined; a file without a recognised stream gives true and no
// entries. The descriptor stays open and belongs to the caller.
bool buildFileIndex(int fd, FileIndex& index)
{
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0)
        return false;
    index = FileIndex();
    index.fileSize = uint64_t(st.st_size);
    // The first start code tells the framing; a vendor's file header before it is skipped.
    std::vector<uint8_t> head(size_t(std::min<uint64_t>(index.fileSize, 256 * 1024)));
    if (!head.empty() && !readAt(fd, 0, head.data(), head.size()))
        return false;
    const ptrdiff_t first = findStartCode(head.data(), head.size());
    if (first < 0 || size_t(first) + 3 >= head.size())
        return true; // no stream in it
    if (isPrivateType(head[size_t(first) + 3])) {
        index.privateFraming = true;
        indexPrivate(fd, index.fileSize, uint64_t(first), index);
        // The codec is read off the first video frame.
        for (size_t v : index.videoEntries) {
            const FileEntry& e = index.entries[v];
            // The start of a frame is enough to try; a frame that doesn't reveal the codec passes
            // the question to the next.
            std::vector<uint8_t> frame(std::min<uint32_t>(e.size, 4096));
            if (readAt(fd, e.offset, frame.data(), frame.size())) {
                index.codec = detectCodec(frame.data(), frame.size());
                if (index.codec != Codec::Unknown)
                    break;
            }
        }
        return true;
    }
    // Annex-B: the whole file is looked through once (mapped, not read) to find the pictures.
    void* mapped = mmap(nullptr, size_t(index.fileSize), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED)
        return false;
    // Releases the mapping on every way out, including the early return for an unknown codec.
    struct Unmap
    {
        void* p;
        size_t n;
        ~Unmap() { munmap(p, n); }
    } unmap{mapped, size_t(index.fileSize)};
    const auto* all = static_cast<const uint8_t*>(mapped);
    index.codec = detectCodec(all, size_t(index.fileSize));
    if (index.codec == Codec::Unknown)
        return true;
    splitAccessUnits(index.codec, all, size_t(index.fileSize), [&](size_t offset, size_t size, bool key) {
        FileEntry entry;
        // Here the offset includes the start code, unlike the private entries, which begin after
        // their header.
        entry.offset = offset;
        entry.size = uint32_t(size);
        entry.key = key;
        entry.videoNumber = index.videoCount();
        index.videoEntries.push_back(index.entries.size());
        index.entries.push_back(entry);
    });
    return true;
}

} // namespace pelko::player
