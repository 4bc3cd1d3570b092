#pragma once
// IPv6 addresses in their text form, as the network pages take them from the user: the parser,
// its 32-digit hexadecimal form, and the number of leading bits two such forms share.
#include <QString>

// 1 on success with the 16 bytes (network order) in out; 0 on a refusal, with the reason in why
// when it is given ("Invalid ipv6 addr[...]!" and its kin).
int parseIpv6Address(const char* text, unsigned char out[16], QString* why = nullptr);

// The parsed address as 32 lower-case hexadecimal digits ("%02x" per byte) into out (33 bytes);
// out on success, null on a refusal (nothing is written then).
void* ipv6AddressToHex(char* out, const char* text, QString* why = nullptr);

// The number of equal leading bits of two such 32-digit texts, over the shorter one's length.
int ipv6HexPrefixLength(const char* hexA, const char* hexB);
