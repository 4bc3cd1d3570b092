/*
 * Runs two-way talk with devices and passes on reboot and time-sync orders. A start request takes
 * the device's session, opens the player's capture, the talk output and then the connector's talk.
 * From there captured blocks go through onCapturedAudio and buildTalkBlock to the device, and the
 * device's audio through onTalkAudio to the player. Both callbacks get the TalkSession as a raw
 * pointer and take its talkHandle as the sign that the talk is on, so it is set last and cleared
 * before the session's device record is wiped. m_talkMutex guards the session map, not a running
 * talk.
 */
#include "core/engine/DevControlMdl.h"

#include "core/base/BusMessages.h"
#include "core/base/EventSink.h"
#include "core/connectors/SocketInterFace.h"
#include "core/engine/DeviceRuntime.h"
#include "core/engine/G711.h"
#include "core/media/DecodeChannelPool.h"

#include <QMutexLocker>
#include <cstring>

namespace {

// The login state startTalk requires; with another one the talk is refused.
constexpr int kLoginOnline = 2;

// Private audio header: 00 00 01, the form byte, the codec, 2, the payload length (16-bit LE).
void writeAudioHeader(uint8_t* out, uint8_t form, uint8_t codec, uint16_t payload)
{
    // Eight bytes are written in all. A payload of 320 (0x0140) ends the header with 40 01.
    out[0] = 0x00;
    out[1] = 0x00;
    out[2] = 0x01;
    out[3] = form;
    out[4] = codec;
    out[5] = 0x02;
    out[6] = uint8_t(payload & 0xFF);
    out[7] = uint8_t(payload >> 8);
}

} // namespace

CDevControlMdl::~CDevControlMdl()
{
    // stopTalk does not take m_talkMutex, so it can run while the lock is held. The talks end
    // before the map is cleared because the audio callbacks work on raw pointers to the sessions.
    QMutexLocker lock(&m_talkMutex);
    for (auto& entry : m_talks)
        stopTalk(entry.second.get());
    m_talks.clear();
}

// Returns the bytes used in out, header included, or 0 when no block was built. The payload is
// written first, behind the space kept for the header, because the header needs the final payload
// length.
size_t CDevControlMdl::buildTalkBlock(int audioKind, int sampleBits, uint8_t* block, uint32_t length,
                                      uint8_t* out, size_t outSize)
{
    if (outSize < TalkSession::kHeaderSize)
        return 0;
    uint8_t* payload = out + TalkSession::kHeaderSize;
    const size_t room = outSize - TalkSession::kHeaderSize;
    switch (audioKind) {
    case 0:
    case 1: {
        // The header's length field has 16 bits, so a block above 65535 bytes is refused even
        // where out has room for it.
        if (length > room || length > 0xFFFF)
            return 0;
        // Moves unsigned samples, with silence at 128, to signed ones with silence at 0: 128
        // becomes 0, 255 becomes 127, and 0 wraps to 0x80, which is -128.
        for (uint32_t i = 0; i < length; ++i)
            block[i] = uint8_t(block[i] - 128);
        std::memcpy(payload, block, length);
        writeAudioHeader(out, 0xF0, sampleBits == 16 ? 12 : 7, uint16_t(length));
        return TalkSession::kHeaderSize + length;
    }
    case 2:
    case 4: {
        // G.711 makes one byte of each 16-bit sample: 640 captured bytes are 320 samples and need
        // 320 bytes of room. The division drops an odd last byte.
        if (length / 2 > room)
            return 0;
        // The capture delivers 16-bit samples in the machine's order; copy them out aligned.
        std::vector<int16_t> samples(length / 2);
        std::memcpy(samples.data(), block, samples.size() * sizeof(int16_t));
        int encoded = 0;
        // The input size is given in bytes, hence the doubling; the encoder reports its output
        // size through encoded.
        if (audioKind == 2)
            pelko::encodeAlaw(samples.data(), payload, int(samples.size() * 2), &encoded);
        else
            pelko::encodeUlaw(samples.data(), payload, int(samples.size() * 2), &encoded);
        writeAudioHeader(out, audioKind == 2 ? 0xFA : 0xF0, audioKind == 2 ? 14 : 10, uint16_t(encoded));
        return TalkSession::kHeaderSize + size_t(encoded);
    }
    default:
        return 0; // nothing encoded: an empty block
    }
}

// The pointer is used after the lock is gone. That works because the map holds sessions through
// unique_ptr, so adding others does not move them, and stopTalk leaves the entry in place.
TalkSession* CDevControlMdl::findTalkSession(int deviceId)
{
    QMutexLocker lock(&m_talkMutex);
    for (auto& entry : m_talks) {
        if (entry.second->deviceId == deviceId)
            return entry.second.get();
    }
    return nullptr;
}

// With an empty key the device decides, and a new session is filed under its number, so device 12
// gets the key "12"; otherwise only the key is compared. Search and insertion share one lock, so
// two callers cannot both create the session.
TalkSession* CDevControlMdl::getOrCreateSession(const QString& key, int deviceId)
{
    QMutexLocker lock(&m_talkMutex);
    if (key.isEmpty()) {
        for (auto& entry : m_talks) {
            if (entry.second->deviceId == deviceId)
                return entry.second.get();
        }
    } else if (auto it = m_talks.find(key); it != m_talks.end()) {
        return it->second.get();
    }
    const QString newKey = key.isEmpty() ? QString::number(deviceId) : key;
    auto& slot = m_talks[newKey];
    slot = std::make_unique<TalkSession>(newKey, deviceId);
    return slot.get();
}

int CDevControlMdl::HandleRequest(BusMessage& message)
{
    switch (message.msg.type) {
    case kStartTalk:
        return startTalk(message);
    case kStopTalk: {
        const int deviceId = pelko::bus::unpack<pelko::bus::StopTalk>(message.msg).deviceId;
        TalkSession* session = findTalkSession(deviceId);
        // A stopped talk is answered by the event and the return value 1. With no session, an idle
        // one or a stop that failed, a reply of 0 goes out instead.
        if (session && stopTalk(session)) {
            pelko::raiseEvent(pelko::kEventTalkStopped, deviceId, 0, 0);
            return 1;
        }
        reply(message, 0);
        return 0;
    }
    case kReboot:
        return reboot(message);
    case kSyncTime:
        return syncTime(message);
    default:
        return -1;
    }
}

int CDevControlMdl::HandleNotify(BusMessage& message)
{
    // A talk's stop and a device's logout both name only the device.
    const int deviceId = pelko::bus::unpack<pelko::bus::DevControlDeviceOffline>(message.msg).deviceId;
    switch (message.msg.type) {
    case kStopTalk:
        if (TalkSession* session = findTalkSession(deviceId); session && stopTalk(session))
            pelko::raiseEvent(pelko::kEventTalkStopped, deviceId, 0, 0);
        break;
    case kDeviceLoggedOut:
        // A logout ends the talk without raising kEventTalkStopped, unlike the stop notice above.
        if (TalkSession* session = findTalkSession(deviceId))
            stopTalk(session);
        break;
    default:
        break;
    }
    return 0;
}

// Returns 0 once the talk runs, -1 when the device's record cannot be copied and -3 for the other
// refusals. A later step that fails closes what the earlier ones opened.
int CDevControlMdl::startTalk(BusMessage& message)
{
    const auto talk = pelko::bus::unpack<pelko::bus::StartTalk>(message.msg);
    const int deviceId = talk.deviceId;
    Pelko_DeviceInfo device;
    // A talk that cannot start is told with why, so that the program does not show it as going on.
    const auto fail = [deviceId](int result, pelko::TalkFailure why) {
        pelko::raiseEvent(pelko::kEventTalkFailed, deviceId, 0, why);
        return result;
    };
    if (!copyDevice(deviceId, &device))
        return fail(-1, pelko::kTalkFailedDevice);
    TalkSession* session = getOrCreateSession(QString(), deviceId);
    // A session that talks already keeps its talk, and its audio kind with it: the capture thread
    // reads the kind for every block it sends. The player captures for one talk at a time.
    if (session->talkHandle.load() != 0)
        return -3;
    // Set before the capture opens, because the callbacks read kind and vendor from the session.
    // stopTalk also falls back on this device record when the device itself is gone.
    session->audioKind = int32_t(talk.value);
    session->device = device;

    DeviceRuntime* tables = deviceRuntime();
    ISocketInterFace* connector = getConnector(0, device.Vendor);
    // Nothing is open yet, so this refusal has nothing to close; talkHandle is still 0 and the
    // session counts as idle.
    if (!connector || !tables || tables->getDeviceLoginState(deviceId) != kLoginOnline)
        return fail(-3, pelko::kTalkFailedDevice);

    session->captureValue = 0;
    session->sampleBits = 0;
    // Blocks may arrive as soon as the capture is open; onCapturedAudio drops them until
    // talkHandle is stored below.
    CDecodeChannelPool* pool = CDecodeChannelPool::instance();
    if (!pool->openAudioCapture(&CDevControlMdl::onCapturedAudio, kCaptureBits, kCaptureRate,
                                kCaptureBlockBytes, 0, session, device.Vendor))
        return fail(-3, device.Vendor == 0 ? pelko::kTalkFailedNoSoundInput : pelko::kTalkFailedDevice);

    int32_t handle = 0;
    // The handle stays 0 both when the output cannot be opened and when the connector starts no
    // talk. Only the second case has an output to close; the capture is closed for both further
    // down.
    if (pool->openTalkAudio(session->talkAudioPort, device.Vendor)) {
        uint8_t record[16] = {};
        handle = connector->StartTalk(device.LoginHandle, record, &CDevControlMdl::onTalkAudio, session);
        if (handle == 0)
            pool->closeTalkAudio(session->talkAudioPort, device.Vendor);
    }
    if (handle == 0) {
        pool->closeAudioCapture(device.Vendor);
        std::memset(&session->device, 0, sizeof session->device);
        return fail(-3, pelko::kTalkFailedRefused);
    }
    // This store lets both callbacks through. Device audio that came earlier failed the handle
    // comparison in onTalkAudio and was dropped.
    session->talkHandle.store(handle);
    pelko::raiseEvent(pelko::kEventTalkStarted, deviceId, 0, 0);
    reply(message, 0);
    return 0;
}

// True means the talk was ended by this call. A false answer after the idle check leaves
// talkHandle set, so the session still counts as talking and startTalk answers -3 for it.
bool CDevControlMdl::stopTalk(TalkSession* session)
{
    // An idle session has nothing to stop; the player's capture may belong to another device's talk.
    const int32_t handle = session->talkHandle.load();
    if (handle == 0)
        return false;
    Pelko_DeviceInfo device;
    if (copyDevice(session->deviceId, &device)) {
        CDecodeChannelPool* pool = CDecodeChannelPool::instance();
        if (!pool->closeAudioCapture(device.Vendor))
            return false;
        pool->closeTalkAudio(session->talkAudioPort, device.Vendor);
        if (ISocketInterFace* connector = getConnector(0, device.Vendor)) {
            if (!connector->StopTalk(handle, 0))
                return false;
        }
    } else {
        // A device removed while talking: its talk is ended all the same.
        CDecodeChannelPool::instance()->closeAudioCapture(session->device.Vendor);
        // The answers of player and connector are not tested on this path, so the session is reset
        // below whatever they are.
        CDecodeChannelPool::instance()->closeTalkAudio(session->talkAudioPort, session->device.Vendor);
        if (ISocketInterFace* connector = getConnector(0, session->device.Vendor))
            connector->StopTalk(handle, 0);
    }
    // The handle goes first: a callback that starts after this returns before it would read the
    // vendor from the wiped record.
    session->talkHandle.store(0);
    std::memset(&session->device, 0, sizeof session->device);
    return true;
}

// The outcome stays 0 for an unknown device, a login handle that is not positive, a missing
// connector or a refused order, and the application is notified in each case. Only a 0 is also
// sent as a reply; success returns 1 without one.
int CDevControlMdl::reboot(const BusMessage& message)
{
    const int deviceId = pelko::bus::unpack<pelko::bus::Reboot>(message.msg).deviceId;
    int outcome = 0;
    Pelko_DeviceInfo device;
    if (copyDevice(deviceId, &device) && device.LoginHandle > 0) {
        if (ISocketInterFace* connector = getConnector(0, device.Vendor))
            outcome = connector->RebootDevice(device.LoginHandle) ? 1 : 0;
    }
    notifyApplication(kNotifyRebootResult, deviceId, outcome);
    if (outcome != 0)
        return outcome;
    reply(message, 0);
    return 0;
}

// Follows the same steps and answers as reboot, with its own notice type.
int CDevControlMdl::syncTime(const BusMessage& message)
{
    const int deviceId = pelko::bus::unpack<pelko::bus::SyncTime>(message.msg).deviceId;
    int outcome = 0;
    Pelko_DeviceInfo device;
    if (copyDevice(deviceId, &device) && device.LoginHandle > 0) {
        if (ISocketInterFace* connector = getConnector(0, device.Vendor))
            outcome = connector->SyncDeviceTime(device.LoginHandle) ? 1 : 0;
    }
    notifyApplication(kNotifySyncTimeResult, deviceId, outcome);
    if (outcome != 0)
        return outcome;
    reply(message, 0);
    return 0;
}

void CDevControlMdl::notifyApplication(int type, int deviceId, int result)
{
    // Both outcomes share one layout.
    BusMessage message = pelko::bus::packBus(pelko::bus::RebootResult{deviceId, result});
    // Set after packing, so the caller's notice type is the one sent, whatever packBus put there.
    message.msg.type = type;
    message.replyRoute = kRouteDevControl;
    message.route = kRouteApp;
    sendMessage(&message);
}

void CDevControlMdl::reply(const BusMessage& request, int result)
{
    BusMessage answer;
    makeReply(request, &answer, result);
    sendMessage(&answer);
}

void CDevControlMdl::onCapturedAudio(const uint8_t* data, uint32_t length, void* user)
{
    auto* session = static_cast<TalkSession*>(user);
    // The handle is read once, so the value tested is also the one used for sending, even if
    // stopTalk clears it meanwhile.
    const int32_t handle = session ? session->talkHandle.load() : 0;
    if (!session || handle == 0 || !data)
        return;
    ISocketInterFace* connector = getConnector(0, session->device.Vendor);
    if (!connector)
        return;
    // The buffer is made for the first block and kept for later talks too, since a device's
    // session is reused.
    if (session->sendBuffer.empty())
        session->sendBuffer.resize(TalkSession::kSendBufferSize);
    std::fill(session->sendBuffer.begin(), session->sendBuffer.end(), 0);
    // Raw PCM is changed in place: work on a copy of the player's block.
    std::vector<uint8_t> block(data, data + length);
    // When no block could be built, size is 0 and the connector is called with an empty one.
    const size_t size = buildTalkBlock(session->audioKind, session->sampleBits, block.data(), length,
                                       session->sendBuffer.data(), session->sendBuffer.size());
    connector->SendTalkData(handle, reinterpret_cast<const char*>(session->sendBuffer.data()), int32_t(size));
}

void CDevControlMdl::onTalkAudio(int32_t talkHandle, char* data, int32_t length, int32_t, void* user)
{
    auto* session = static_cast<TalkSession*>(user);
    // A handle other than the session's belongs to an earlier talk or to one whose start has not
    // finished. The length is tested before the cast to unsigned below, which would turn -1 into
    // 4294967295.
    if (!session || talkHandle == 0 || talkHandle != session->talkHandle.load() || !data || length <= 0)
        return;
    CDecodeChannelPool::instance()->inputTalkAudio(session->talkAudioPort, session->device.Vendor,
                                                   reinterpret_cast<const uint8_t*>(data), uint32_t(length));
}
