/*
 * Builds and splits the text keys that identify devices, and fills device records with their
 * defaults. Keys join two fields with an underscore, and splitDeviceKey cuts at the first one, so
 * an underscore in the second field survives while one in the serial shifts the cut.
 */
#include "core/base/LanSearchRecords.h"

#include "core/base/Cipher.h"
#include "core/base/CodePage.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace pelko {

QByteArray lanSearchKey(const Pelko_LanDeviceInfo& record)
{
    const QByteArray serial = fieldBytes(record.Serial);
    const QByteArray mac = fieldBytes(record.MAC);
    switch (record.Vendor) {
    case 0:
        return serial + '_' + mac;
    case 1:
    case 5:
        // An empty serial leaves just "_", which splitDeviceKey refuses.
        return serial + '_' + serial;
    case 3:
        return mac + '_' + mac;
    default:
        return {};
    }
}

QByteArray serialFromMac(const QByteArray& macText)
{
    QByteArray hex = macText.left(32);
    const int nul = hex.indexOf('\0');
    if (nul >= 0)
        hex.truncate(nul);
    hex.replace(":", "");
    // Read as strtoull would: leading digits only, base 16, wrapping as 64-bit arithmetic does.
    unsigned long long value = std::strtoull(hex.constData(), nullptr, 16);
    // The sum carries across bytes: "00:12:34:56:78:fe" becomes "001234567903" before hashing.
    // Text without leading hex digits counts as 0 and hashes "000000000005".
    value += 5;
    char text[32];
    std::snprintf(text, sizeof text, "%012llx", value);
    return md5Hex(QByteArray(text), 0);
}

bool splitDeviceKey(const QByteArray& key, QByteArray* serial, QByteArray* rest)
{
    const int underscore = key.indexOf('_');
    if (underscore <= 0)
        return false;
    const QByteArray left = key.left(underscore);
    if (left.contains('\0'))
        return false;
    int begin = underscore + 1;
    while (begin < key.size() && std::isspace(static_cast<unsigned char>(key[begin])))
        ++begin;
    int end = begin;
    while (end < key.size() && key[end] != '\0' && !std::isspace(static_cast<unsigned char>(key[end])))
        ++end;
    if (end == begin)
        return false;
    // Outputs are written only once both halves are found, so a false return leaves the caller's
    // values untouched.
    if (serial)
        *serial = left;
    if (rest)
        *rest = key.mid(begin, end - begin);
    return true;
}

} // namespace pelko

PELKO_CLIENT_API void initLanDeviceInfo(Pelko_LanDeviceInfo* info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    info->Port = 34567;
}

PELKO_CLIENT_API Pelko_DeviceInfo* initDeviceInfo(Pelko_DeviceInfo* info)
{
    if (!info)
        return info;
    std::memset(info, 0, sizeof *info);
    // Six bytes take in the terminating zero.
    std::memcpy(info->UserName, "admin", 6);
    info->Port = 34567;
    info->DeviceType = 2;
    info->RefCount = 1;
    return info;
}
