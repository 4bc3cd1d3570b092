#pragma once
// Small media helpers of the engine: G.711 expansion, BMP and RGB pictures of a frame.
#include "platform/player/engine/FfmpegPtr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pelko::player {

int16_t alawToLinear(uint8_t a);
int16_t mulawToLinear(uint8_t u);

// The picture as packed 24-bit pixels of the given format (AV_PIX_FMT_RGB24 or BGR24), full
// size, top row first, rows of width x 3 bytes.
bool frameToPacked24(const AVFrame* frame, AVPixelFormat format, std::vector<uint8_t>& out);

// Writes a 24-bit BMP: "BM" file header, 40-byte info header, rows bottom-up padded to 4 bytes.
bool writeBmp24(const std::string& path, int width, int height, const std::vector<uint8_t>& bgrTopDown);

} // namespace pelko::player
