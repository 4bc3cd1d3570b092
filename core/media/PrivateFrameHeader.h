#pragma once
// The private frame header of the maker's own-protocol streams: 00 00 01 and a type byte, FC for
// a key picture (16 bytes: frame rate, size in units of 8 pixels, packed clock, length), FD for
// any other picture and FA for G.711 A-law audio (8 bytes each). The frame-header exports write
// it in front of a caller's frame; the AVI writer reads the key-picture fields back.
#include "PelkoClient.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace pelko::media {

enum PrivateFrameType : int
{
    kPrivateKeyFrame = 0,
    kPrivateFrame = 1,
    kPrivateAudioFrame = 2,
};

constexpr size_t kPrivateKeyHeaderSize = 16;
constexpr size_t kPrivateHeaderSize = 8;
constexpr uint8_t kPrivateKeyTag = 0xFC;
constexpr uint8_t kPrivateFrameTag = 0xFD;
constexpr uint8_t kPrivateAudioTag = 0xFA;
constexpr uint8_t kPrivateAlawCodec = 14;

// The clock word of a key picture: bits 0-5 second, 6-11 minute, 12-16 hour, 17-21 day, 22-25
// month, 26-31 year - 16, built by shifting, so a field out of its range spills into the next.
uint32_t packPrivateClock(int year, int month, int day, int hour, int minute, int second);

// Writes the header of a frame of `type` and `length` data bytes into out (room for 16 bytes);
// returns its size: 16, 8, or 0 for a type without a header.
size_t writePrivateHeader(const Pelko_FrameInfo& frame, int type, int length, uint8_t* out);

// AddPrivateHead and AddPrivateHead1: the header, then `length` bytes of frame->Data. -2 for a
// null file or buffer, -1 for a null frame description, a negative length or missing data.
int addPrivateHead(const Pelko_FrameInfo* frame, int type, int length, std::FILE* file);
int addPrivateHead1(const Pelko_FrameInfo* frame, void* out, int type, int length);

} // namespace pelko::media
