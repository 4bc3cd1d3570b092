#pragma once
// Helpers around the record of one device found by a LAN search: the key under which a result is
// kept and matched against managed devices, the serial made from a MAC when a device reports
// none, and the split of a device key "serial_MAC".
#include "PelkoClient.h"

#include <QByteArray>

namespace pelko {

// Search key by vendor: 0 serial and MAC ("%s_%s"), 1 serial twice, 3 MAC twice, 5 serial twice;
// any other vendor gives an empty key.
QByteArray lanSearchKey(const Pelko_LanDeviceInfo& record);

// The serial given to a device that reports none: the MAC text (at most 32 characters) without
// its ':' read as a hexadecimal number, plus 5, printed with "%012llx", then md5Hex mode 0.
QByteArray serialFromMac(const QByteArray& mac);

// Splits a device key as the scan format "%[^_]_%s" does: serial = the text before the first
// underscore (at least one character), rest = the following word (leading white space skipped,
// up to the next white space, at least one character). False when the key does not give both.
bool splitDeviceKey(const QByteArray& key, QByteArray* serial, QByteArray* rest);

} // namespace pelko
