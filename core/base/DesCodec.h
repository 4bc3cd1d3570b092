#pragma once
// DES and two-key triple DES over 8-byte blocks, as the password helpers of old kept them. The 64
// bits of a block and of a key are taken least significant bit first within each byte. A key of up
// to 8 bytes gives single DES; 9 to 16 bytes (zero padded to 16) give E(K1) D(K2) E(K1) per block.
// Nothing in the library relies on it. Each call keeps its key schedule on its own stack, so calls
// from several threads do not disturb one another.
#include <cstddef>
#include <cstdint>

namespace pelko {

// Processes ceil(length / 8) blocks; a last partial block is read zero padded. out must hold
// outCapacity >= ceil(length / 8) * 8 bytes. False for null buffers or key, a zero length or key
// length, or a too small output.
bool desEncrypt(const uint8_t* in, uint8_t* out, size_t length, size_t outCapacity, const uint8_t* key,
                size_t keyLength);
bool desDecrypt(const uint8_t* in, uint8_t* out, size_t length, size_t outCapacity, const uint8_t* key,
                size_t keyLength);

} // namespace pelko
