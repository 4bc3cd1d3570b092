#pragma once
// Clips: Annex-B elementary streams cut into access units, looped by the world's streams.
#include "platform/devsim/DevSim.h"

#include <memory>
#include <string>
#include <vector>

namespace devsim::detail {

struct ClipFrame
{
    size_t offset = 0; // from the first byte of the access unit's first start code
    size_t size = 0;
    bool key = false;
};

struct Clip
{
    ClipInfo info;
    std::vector<uint8_t> data;
    std::vector<ClipFrame> frames;

    const uint8_t* frameData(size_t index) const { return data.data() + frames[index].offset; }
};

// Cuts an Annex-B stream into access units (one frame each); key frames are IDR (H.264) or
// IRAP (H.265) pictures together with the parameter sets in front of them.
std::vector<ClipFrame> splitAccessUnits(const uint8_t* data, size_t size, Codec codec);

// Builds a clip from the bytes of a stream; the picture size comes from its first key frame.
// Null when the bytes hold no frame or the size cannot be read.
std::shared_ptr<const Clip> makeClip(const std::string& name, std::vector<uint8_t> bytes, Codec codec,
                                     std::string* error);

// A clip by name: a clip built into the library ("sub-352x288.h264"), else a file in baseDir or
// below it, relative paths against baseDir (without a baseDir there are only the built-in clips).
// Clips are read once and shared. The codec follows the file name's extension (.h265 or .hevc:
// H.265, else H.264).
std::shared_ptr<const Clip> findClip(const std::string& name, const std::string& baseDir, std::string* error);
// A clip already read, by its key: the built-in clip's resource path or the file's canonical path.
std::shared_ptr<const Clip> cachedClip(const std::string& key);

} // namespace devsim::detail
