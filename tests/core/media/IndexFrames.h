#pragma once
// The pictures a test writes to fill a recording's index: a key picture of 9 bytes, then others of
// 10, each behind the camera's private header (352x288).
#include "ClipPackets.h"
#include "core/media/AviWriter.h"

#include <cstdint>
#include <vector>

namespace pelko::test {

struct IndexFrames
{
    media::AviFrameInfo key;
    media::AviFrameInfo other;
    std::vector<uint8_t> keyFrame;
    std::vector<uint8_t> frame;

    IndexFrames()
    {
        key.type = media::kAviFrameVideo;
        key.subType = 0;
        other = key;
        other.subType = 1;
        keyFrame = clips::withPrivateHeader({std::vector<uint8_t>(9, 0x11), true}, 352, 288);
        frame = clips::withPrivateHeader({std::vector<uint8_t>(10, 0x22), false}, 352, 288);
    }

    // Writes the key picture, or one of the others; what the writer returns.
    int writeKey(media::CAviWriter* writer) const
    {
        return media::CAviWriter::writeFrame(writer, keyFrame.data(), int(keyFrame.size()), key);
    }
    int writeOther(media::CAviWriter* writer) const
    {
        return media::CAviWriter::writeFrame(writer, frame.data(), int(frame.size()), other);
    }
};

} // namespace pelko::test
