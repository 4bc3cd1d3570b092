#pragma once
// G.711 encoders of talk audio: one byte per signed 16-bit sample.
#include <cstdint>

namespace pelko {

uint8_t encodeAlawSample(int16_t sample);
uint8_t encodeUlawSample(int16_t sample);

// Encode byteLength bytes of 16-bit samples into byteLength / 2 bytes of output; *outLength gets
// that count. Return 1.
int encodeAlaw(const int16_t* samples, uint8_t* out, int byteLength, int* outLength);
int encodeUlaw(const int16_t* samples, uint8_t* out, int byteLength, int* outLength);

} // namespace pelko
