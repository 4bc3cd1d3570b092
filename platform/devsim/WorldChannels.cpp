// A recorder's digital channels: the channel table fed by the cameras on its network, its
// remote-channel abilities, the local search and the search by protocol of that network, the
// state of every digital channel as its source answers, and the channel modes.
#include "platform/configrecords/Channels.h"
#include "platform/devsim/WorldImpl.h"
#include "platform/sendra/SendraWire.h"

#include <QHostAddress>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace devsim::detail {

using namespace configrecords;

namespace {

// Zeroing first and copying at most N - 1 bytes leaves the text terminated and the rest of the
// field zero. Longer text is cut: 20 characters going into a char[16] keep the first 15.
template <size_t N> void copyText(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

void putAddress(uint8_t* at, const std::string& text)
{
    const quint32 v = QHostAddress(QString::fromStdString(text)).toIPv4Address();
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}

std::string addressText(const uint8_t* at)
{
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", at[0], at[1], at[2], at[3]);
    return text;
}

// The scan is bounded by N, so a field filled to its last byte without a terminator is read whole
// and no further.
template <size_t N> std::string fieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// The cameras on a recorder's network that answer a search, in the order the world lists them.
std::vector<const Device*> networkCameras(const std::map<int, DeviceState>& devices, const Device& recorder)
{
    // The pointers lead into the caller's map and hold only while those entries stay in it. The
    // order matters to fillChannels, which gives camera 0 to digital channel 0 and so on; a camera
    // that drops out here moves the later ones down a channel.
    std::vector<const Device*> out;
    for (int id : recorder.networkCameras) {
        auto it = devices.find(id);
        // The reachable flag is not tested here, so an unreachable camera is still found and
        // listed; fillStates then reports its channel as NoConnect.
        if (it != devices.end() && id != recorder.id && it->second.dev.online && it->second.dev.lanVisible &&
            !it->second.dev.address.empty())
            out.push_back(&it->second.dev);
    }
    return out;
}

// Without an account named exactly "admin" the result is empty. fillChannels still writes the user
// "admin", which then matches no account, and the channel ends as LoginFailed.
std::string adminPassword(const Device& d)
{
    for (const UserAccount& u : d.users)
        if (u.name == "admin")
            return u.password;
    return "";
}

void fillNet(SDK_CONFIG_NET_COMMON& n, const Device& d)
{
    copyText(n.name, d.name);
    putAddress(n.address, d.address);
    putAddress(n.mask, d.mask.empty() ? "255.0.0.0" : d.mask);
    putAddress(n.gateway, d.gateway.empty() ? "127.0.0.1" : d.gateway);
    n.httpPort = 80;
    n.devicePort = d.port;
    n.sslPort = 8443;
    n.udpPort = 34562;
    n.maxLinks = 10;
    // Vendor 1 gives 1 whatever else is set; for other vendors the MAC decides, 2 with one and 0
    // without.
    n.kind = d.vendor == 1 ? 1 : (d.mac.empty() ? 0 : 2);
    copyText(n.mac, d.mac);
}

// With four digital channels and two cameras, channels 0 and 1 get a source; channels 2 and 3 get
// only the tour time and decode value, and their other fields keep what the buffer held.
void fillChannels(const std::map<int, DeviceState>& devices, const Device& recorder,
                  DIGIT_CHANNEL_CONFIG_INFO& r)
{
    const int n = std::min(recorder.digitalChannels, kDigitalChannels);
    r.decodeSupported = 1;
    r.channelCount = n;
    r.channelOffset = recorder.analogChannels;
    const uint32_t levels[7] = {1, 2, 3, 4, 5, 6, 7};
    std::memcpy(r.decodeLevels, levels, sizeof levels);
    const std::vector<const Device*> cameras = networkCameras(devices, recorder);
    for (int c = 0; c < n; ++c) {
        DigitalChannelRecord& ch = r.channels[c];
        ch.tourTime = 10;
        r.decodeValues[c] = 3;
        if (size_t(c) >= cameras.size())
            continue;
        const Device& cam = *cameras[size_t(c)];
        ch.enabled = 1;
        // Counted from one: 1 means sources[0], and fillStates subtracts one to get the index.
        ch.selectedSource = 1;
        RemoteSourceEntry& e = ch.sources[0];
        copyText(e.userName, "admin");
        copyText(e.password, adminPassword(cam));
        copyText(e.address, cam.address);
        e.protocol = cam.vendor == 1 ? 1 : 0;
        e.port = cam.port;
        copyText(e.configName, "chConfig1");
    }
}

void fillRemoteInfo(const Device& recorder, DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO& r)
{
    copyText(r.identification, "SIM-NVR-" + std::to_string(recorder.digitalChannels));
    r.protocolChoice = 1;
    r.macOffered = 1;
    r.natOffered = 0;
    r.searchByProtocol = 1;
    r.netConfigShown = 1;
    r.streamHidden = 0;
    putAddress(r.address, recorder.address);
    putAddress(r.mask, recorder.mask.empty() ? "255.0.0.0" : recorder.mask);
    putAddress(r.gateway, recorder.gateway.empty() ? "127.0.0.1" : recorder.gateway);
}

// What a search by protocol finds: the kind a camera answers with and whether the filter takes it.
bool filtered(const Device& cam, int32_t protocol, int32_t* kind)
{
    // A camera of vendor 0 answers 0 when reachable and 128 when not; vendor 1 answers 1 and other
    // vendors 2.
    const int32_t natural = cam.vendor == 0 ? (cam.reachable ? 0 : 128) : (cam.vendor == 1 ? 1 : 2);
    switch (protocol) {
    case SearchOwnProtocol:
        *kind = natural;
        return cam.vendor == 0;
    case SearchOnvif:
        *kind = 1;
        return cam.vendor == 1;
    // Takes cameras of every vendor as long as they have a MAC, and reports 2 in place of their
    // natural kind.
    case SearchMac:
        *kind = 2;
        return !cam.mac.empty();
    case SearchAll:
        *kind = natural;
        return true;
    default:
        return false;
    }
}

// The checks run from the channel's own settings to the camera and its accounts, and the first
// that fails names the state. Both resolutions stay "0x0" unless the channel reaches Connected.
void fillStates(const std::map<int, DeviceState>& devices, const DeviceState& s,
                const DIGIT_CHANNEL_CONFIG_INFO& channels, SDK_NetDecorderChnStatusAll& r)
{
    // The table may come from saved bytes, so its count is clamped before it is used as a loop
    // bound.
    const int n = std::clamp(channels.channelCount, 0, kDigitalChannels);
    for (int c = 0; c < n; ++c) {
        SDK_NetDecorderChnStatus& st = r.channels[c];
        char name[16];
        // Numbering continues after the analog channels: with 4 of them, the first digital channel
        // is D05.
        std::snprintf(name, sizeof name, "D%02d", s.dev.analogChannels + c + 1);
        copyText(st.name, name);
        copyText(st.maxResolution, "0x0");
        copyText(st.currentResolution, "0x0");
        const DigitalChannelRecord& ch = channels.channels[c];
        // In link mode 0 a valid selection wins even if its address is empty, which then gives
        // NoConfig. Otherwise the first source with an address is taken, and in other link modes
        // it must also be in use. With mode 0, selectedSource 0 and only sources[1] filled, slot
        // becomes 1.
        int slot = -1;
        if (ch.linkMode == 0 && ch.selectedSource > 0 && ch.selectedSource <= kRemoteSources)
            slot = ch.selectedSource - 1;
        for (int k = 0; slot < 0 && k < kRemoteSources; ++k)
            if (ch.sources[k].address[0] && (ch.linkMode == 0 || ch.sources[k].inUse))
                slot = k;
        if (!ch.enabled) {
            copyText(st.state, "None");
            continue;
        }
        if (slot < 0 || !ch.sources[slot].address[0]) {
            copyText(st.state, "NoConfig");
            continue;
        }
        const RemoteSourceEntry& e = ch.sources[slot];
        const std::string address = fieldText(e.address);
        const Device* cam = nullptr;
        // A port of 0 or less matches any port. The loop runs to the end, so if several devices
        // match, the one with the highest id is kept.
        for (const auto& [id, other] : devices)
            if (id != s.dev.id && other.dev.address == address && (e.port <= 0 || other.dev.port == e.port))
                cam = &other.dev;
        if (!cam || !cam->online || !cam->reachable) {
            copyText(st.state, "NoConnect");
            continue;
        }
        const std::string user = fieldText(e.userName);
        const std::string password = fieldText(e.password);
        // A locked account counts as unknown, so the right password on it still gives LoginFailed.
        const bool known = std::any_of(cam->users.begin(), cam->users.end(), [&](const UserAccount& u) {
            return u.name == user && u.password == password && !u.locked;
        });
        if (!known) {
            copyText(st.state, "LoginFailed");
            continue;
        }
        copyText(st.maxResolution, "1920x1080");
        copyText(st.currentResolution, e.stream == 1 ? "704x576" : "1920x1080");
        copyText(st.state, "Connected");
    }
}

void fillModes(const Device& recorder, CHANNEL_MODE_CONFIG& r)
{
    // Three modes: all network channels at 1080P; half of them at 4M; a mixed mode with 720P.
    const int n = std::max(1, recorder.digitalChannels);
    r.playbackValid = 1;
    r.modeCount = 3;
    r.modes[0].counts[3] = uint8_t(n); // 1080P
    r.modes[0].counts[6] = uint8_t(std::min(n, 8));
    // With 16 channels the first mode holds 16, 8 and 4.
    r.modes[0].counts[38] = uint8_t(std::min(n, 4));
    // The lower bound of 1 matters for a single channel, where n / 2 is 0.
    r.modes[1].counts[13] = uint8_t(std::max(1, n / 2)); // 4M
    r.modes[1].counts[6] = uint8_t(std::max(1, n / 2));
    r.modes[1].counts[38] = uint8_t(std::max(1, n / 2));
    r.modes[2].counts[3] = uint8_t(std::max(1, n / 2));
    r.modes[2].counts[2] = uint8_t(std::max(1, n / 2)); // 720P
    r.modes[2].counts[6] = uint8_t(std::min(n, 8));
    r.modes[2].counts[38] = 2;
    r.modeInForce = 0;
}

// Grows a short buffer with zeros but never shrinks it or clears bytes already there. The pointer
// is into the vector, so a later resize can invalidate it.
template <typename Record> Record* recordIn(std::vector<uint8_t>& r)
{
    if (r.size() < sizeof(Record))
        r.resize(sizeof(Record), 0);
    return reinterpret_cast<Record*>(r.data());
}

} // namespace

// Returns false for a command it does not handle and leaves the buffer as it was.
bool fillChannelRecord(const std::map<int, DeviceState>& devices, const DeviceState& s, int command,
                       int channel, std::vector<uint8_t>& r)
{
    const Device& d = s.dev;
    switch (command) {
    case SENDRA_CMD_DIGITAL_CHANNEL:
        fillChannels(devices, d, *recordIn<DIGIT_CHANNEL_CONFIG_INFO>(r));
        return true;
    case SENDRA_CMD_DIGITAL_REMOTE:
        fillRemoteInfo(d, *recordIn<DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO>(r));
        return true;
    case SENDRA_CMD_LOCAL_SEARCH: {
        // 500 records of 144 bytes; those no camera fills stay zero.
        if (r.size() < size_t(kLocalSearchBytes))
            r.resize(size_t(kLocalSearchBytes), 0);
        auto* list = reinterpret_cast<SDK_CONFIG_NET_COMMON*>(r.data());
        int i = 0;
        for (const Device* cam : networkCameras(devices, d))
            if (i < kLocalSearchRecords)
                fillNet(list[i++], *cam);
        return true;
    }
    case SENDRA_CMD_PROTOCOL_SEARCH: {
        auto* list = recordIn<SDK_NetDevList>(r);
        // The buffer may arrive with content, and count serves below as both the limit and the
        // next free index.
        list->count = 0;
        for (const Device* cam : networkCameras(devices, d)) {
            int32_t kind = 0;
            // For this command the channel argument carries the search protocol. A rejected camera
            // does not advance count, so the list has no gaps.
            if (list->count >= kFoundDevicesMax || !filtered(*cam, channel, &kind))
                continue;
            SDK_NetDevInfo& found = list->devices[list->count++];
            fillNet(found.net, *cam);
            found.devicePort = cam->port;
            // This can differ from the kind fillNet wrote: an unreachable vendor 0 camera with a
            // MAC has 2 in found.net and 128 here when searched by its own protocol.
            found.kind = kind;
            copyText(found.mac, cam->mac);
        }
        return true;
    }
    case SENDRA_CMD_DECODER_STATE: {
        // Works on a copy, so growing a short saved table leaves the stored one alone. A table
        // saved under channel -1 takes precedence; without one, the states follow the same default
        // table that the digital channel command builds.
        std::vector<uint8_t> channels;
        auto saved = s.configs.find({SENDRA_CMD_DIGITAL_CHANNEL, -1});
        if (saved != s.configs.end())
            channels = saved->second;
        else
            fillChannels(devices, d, *recordIn<DIGIT_CHANNEL_CONFIG_INFO>(channels));
        fillStates(devices, s, *recordIn<DIGIT_CHANNEL_CONFIG_INFO>(channels),
                   *recordIn<SDK_NetDecorderChnStatusAll>(r));
        return true;
    }
    case SENDRA_CMD_CHANNEL_MODE:
        fillModes(d, *recordIn<CHANNEL_MODE_CONFIG>(r));
        return true;
    default:
        return false;
    }
}

// Writes to out only when a camera matches. The search covers just the cameras networkCameras
// returns, so one that is offline or hidden cannot be addressed.
bool parseAddressChange(const std::map<int, DeviceState>& devices, const DeviceState& recorder,
                        const uint8_t* data, size_t size, AddressChange* out)
{
    if (!data || size < sizeof(SDK_IPSetCfg))
        return false;
    SDK_IPSetCfg request;
    std::memcpy(&request, data, sizeof request);
    const std::string mac = fieldText(request.net.mac);
    const std::string name = fieldText(request.net.name);
    for (const Device* cam : networkCameras(devices, recorder.dev)) {
        // A MAC in the request decides alone: if no camera has it, the name is not tried. With
        // both empty nothing matches.
        if ((!mac.empty() && cam->mac == mac) || (mac.empty() && !name.empty() && cam->name == name)) {
            // Taken from the camera, so a request matched by name also yields the MAC.
            out->mac = cam->mac;
            out->user = fieldText(request.userName);
            out->password = fieldText(request.password);
            out->address = addressText(request.net.address);
            out->mask = addressText(request.net.mask);
            out->gateway = addressText(request.net.gateway);
            std::memset(&request, 0, sizeof request);
            return true;
        }
    }
    std::memset(&request, 0, sizeof request);
    return false;
}

} // namespace devsim::detail
