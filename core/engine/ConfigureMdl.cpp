/*
 * Serves requests that read or change a device's settings, arriving as bus messages that
 * HandleRequest dispatches by type. The record handlers first make sure the device has a library
 * session, then run the library call, and send the outcome as a notification that points at the
 * filled buffer or table. The library does its device I/O through the session's two static
 * callbacks, which look up the login handle and pass the call to the vendor's connector.
 * holdForLogin parks a request behind a login, and HandleResponse resumes it. Sessions, value
 * tables and started upgrades each have their own mutex.
 */
#include "core/engine/ConfigureMdl.h"

#include "core/base/BusMessages.h"
#include "core/base/DebugLog.h"
#include "core/base/MessageCodes.h"
#include "core/connectors/SocketInterFace.h"
#include "core/engine/DeviceRuntime.h"
#include "core/stores/DeviceInfoManager.h"
#include "platform/brenix/Brenix.h"
#include "platform/sendra/Sendra.h"

#include <QMutexLocker>
#include <algorithm>
#include <cstring>

using namespace pelko;

namespace {

// The vendor whose devices the configuration library never serves.
constexpr int kVendorWithoutConfig = 7;

} // namespace

// ---- Configuration sessions ----

CConfigSession::CConfigSession(int deviceId) : m_key(QString::number(deviceId)), m_deviceId(deviceId)
{
    // The library keeps this object's address as its user pointer, so a session must stay where it
    // was built: copying is deleted and the module holds it through a unique_ptr. Only a result
    // above 0 counts as open.
    m_open = Sendra_init(&CConfigSession::getCallback, &CConfigSession::saveCallback, this, deviceId) > 0;
}

CConfigSession::~CConfigSession()
{
    // A session that failed to open is destroyed without being closed in the library.
    if (m_open)
        Sendra_UnInit(m_deviceId);
}

// Looks the device up again on each call instead of caching it in the session, so the login handle
// is the one currently on record. Each refusal made here returns 0 and leaves outLength unwritten.
int32_t CConfigSession::getCallback(int32_t command, int32_t channel, void* buffer, int32_t length,
                                    void* user, int32_t* outLength)
{
    auto* session = static_cast<CConfigSession*>(user);
    if (!session)
        return 0;
    Pelko_DeviceInfo device;
    if (!CDeviceInfoManager::instance()->copyDevice(session->m_deviceId, &device) ||
        device.LoginHandle <= 0 || device.Vendor == kVendorWithoutConfig)
        return 0;
    ISocketInterFace* connector = getConnector(0, device.Vendor);
    if (!connector)
        return 0;
    int32_t got = 0;
    const int32_t result = connector->GetDevConfig(device.LoginHandle, session->m_deviceId, command, channel,
                                                   buffer, length, &got, 1);
    if (outLength)
        *outLength = got;
    return result;
}

// Unlike the read callback, this one tells its refusals apart: -1 for no session, -2 for an
// unknown device, -3 for a device that is not logged in. A vendor with no connector gives 0.
int32_t CConfigSession::saveCallback(int32_t command, int32_t channel, void* buffer, int32_t length,
                                     void* user)
{
    auto* session = static_cast<CConfigSession*>(user);
    if (!session)
        return -1;
    Pelko_DeviceInfo device;
    if (!CDeviceInfoManager::instance()->copyDevice(session->m_deviceId, &device))
        return -2;
    if (device.LoginHandle < 1)
        return -3;
    ISocketInterFace* connector = getConnector(0, device.Vendor);
    if (!connector)
        return 0;
    // The device's long-running control (disk formatting) gets five minutes.
    if (command == 29)
        return Brenix_SetConfig(device.LoginHandle, 29, channel, buffer, length, 300000);
    return connector->SetDevConfig(device.LoginHandle, session->m_deviceId, command, channel, buffer, length,
                                   1);
}

// ---- The module ----

CConfigureMdl::CConfigureMdl(CProcessBase* parentModule) : CProcessBase(parentModule)
{
    setModuleName("configure");
}

CConfigureMdl::~CConfigureMdl()
{
    // The handles are swapped into a local list so that m_upgradeMutex is not held while Brenix
    // closes them.
    std::vector<int32_t> upgrades;
    {
        QMutexLocker lock(&m_upgradeMutex);
        upgrades.swap(m_startedUpgrades);
    }
    for (int32_t handle : upgrades)
        Brenix_CloseUpgrade(handle);
    {
        QMutexLocker lock(&m_sessionMutex);
        m_sessions.clear();
    }
    m_pages.clear();
}

size_t CConfigureMdl::sessionCount()
{
    QMutexLocker lock(&m_sessionMutex);
    return m_sessions.size();
}

// The lock stays held from the lookup through the insert, so two requests for the same device
// cannot open two sessions. The map keeps ownership, and the returned pointer is good only until
// dropSession or the destructor removes the entry.
CConfigSession* CConfigureMdl::sessionFor(int deviceId)
{
    const QString key = QString::number(deviceId);
    QMutexLocker lock(&m_sessionMutex);
    if (auto it = m_sessions.find(key); it != m_sessions.end())
        return it->second.get();
    auto session = std::make_unique<CConfigSession>(deviceId);
    // A failed open is not stored, so the next request for the device tries again.
    if (!session->isOpen())
        return nullptr;
    CConfigSession* raw = session.get();
    m_sessions[key] = std::move(session);
    return raw;
}

void CConfigureMdl::dropSession(int deviceId)
{
    // Declared outside the locked block so that the session is destroyed, and closed in the
    // library, only after m_sessionMutex is released.
    std::unique_ptr<CConfigSession> dropped;
    {
        QMutexLocker lock(&m_sessionMutex);
        auto it = m_sessions.find(QString::number(deviceId));
        if (it == m_sessions.end())
            return;
        dropped = std::move(it->second);
        m_sessions.erase(it);
    }
}

int CConfigureMdl::HandleRequest(BusMessage& message)
{
    const int type = message.msg.type;
    switch (type) {
    case 253:
    case 254:
    case 255:
    case 257:
    case 258:
    case 259:
    case 260:
    case 261:
    case 262:
        return ptz(message, false);
    case kRequestGetConfig:
        return readConfig(message);
    case kRequestSetConfig:
        return saveConfig(message);
    case kRequestEncodeBitRate:
        return readBitRate(message, false);
    case kRequestBitRateAfterFrameRate:
        return readBitRate(message, true);
    case kRequestChannelNames:
        return channelNames(message);
    case kRequestUpgrade:
        return upgrade(message);
    case kRequestFishEye:
        return fishEye(message);
    case kRequestDropConfigSession:
        dropSession(bus::unpack<bus::DropConfigSession>(message.msg).deviceId);
        return 1;
    case kRequestDeviceLog:
        return deviceLog(message);
    case kRequestDeviceInfoBlock:
        return infoBlock(message);
    case 275:
    case 278:
    case 280: {
        Pelko_DeviceInfo device;
        copyDevice(int(message.msg.lDeviceID), &device);
        return -1;
    }
    case kRequestGetTourSettings:
        return tourSettings(message, false);
    case kRequestSetTourSettings:
        return tourSettings(message, true);
    case kRequestDecoderState:
        return decoderState(message);
    case kRequestParameterBlock:
        return parameterBlock(message, false);
    default:
        return kResultNoCase;
    }
}

int CConfigureMdl::HandleNotify(BusMessage& message)
{
    if (message.msg.type == kNotifyLanSearch) {
        lanSearch();
        return 0;
    }
    return -1;
}

// Picks up a request that holdForLogin parked. The login request carries the token from
// holdMessage in its context, and that token finds the held message again.
int CConfigureMdl::HandleResponse(BusMessage& reply, BusMessage& request)
{
    BusMessage held;
    if (takeHeld(request.msg.context, &held) != 0)
        return -1;
    if (request.msg.type != kRequestLogin)
        return 0;
    const int loginResult = reply.msg.result;
    // Login results 0 and 1 both let the held request go on; any other value answers it with -1.
    if (loginResult != 0 && loginResult != 1) {
        this->reply(held, -1);
        return 0;
    }
    // The afterLogin flag tells the handler that this is the second pass. Whatever is held and is
    // not a parameter block goes to ptz, so a new kind of held request needs its own branch here.
    const int result = held.msg.type == kRequestParameterBlock ? parameterBlock(held, true) : ptz(held, true);
    // A result of 0 sends no answer from here; only other values are replied to the original
    // sender.
    if (result != 0)
        this->reply(held, result);
    return 0;
}

void CConfigureMdl::holdForLogin(const BusMessage& message)
{
    // The login starts as a copy of the request, so it keeps the request's other fields, such as
    // the device id. Only the type, kind, context and routes change.
    BusMessage login = message;
    login.msg.type = kRequestLogin;
    login.msg.kind = kMessageRequest;
    login.msg.context = holdMessage(message);
    // The login's answer must come back to this module, or HandleResponse would never resume the
    // held request.
    login.replyRoute = kRouteConfigure;
    login.route = kRouteLogin;
    sendMessage(&login);
}

void CConfigureMdl::reply(const BusMessage& request, int result)
{
    BusMessage answer;
    makeReply(request, &answer, result);
    sendMessage(&answer);
}

void CConfigureMdl::notify(BusMessage& message)
{
    message.msg.kind = kMessageNotify;
    message.replyRoute = kRouteApp;
    message.route = kRouteApp;
    sendMessage(&message);
}

// ---- Configuration records ----

int32_t* CConfigureMdl::valueTable(int kind, int deviceId, int channel, int stream)
{
    // The lock covers only the lookup and the clearing; the caller fills the table after it is
    // released. The array sits behind a unique_ptr, so its address stays the same as the map
    // grows. Asking again for the same key clears and reuses the same table, which replaces the
    // values handed out before.
    QMutexLocker lock(&m_tableMutex);
    auto& slot = m_tables[{kind, deviceId, channel, stream}];
    if (!slot)
        slot = std::make_unique<std::array<int32_t, kValueTableWords>>();
    slot->fill(0);
    return slot->data();
}

int CConfigureMdl::readConfig(BusMessage& message)
{
    const auto read = bus::unpack<bus::GetConfig>(message.msg);
    auto* buffer = static_cast<uint8_t*>(read.buffer);
    if (!buffer)
        return -1;
    const int deviceId = read.deviceId;
    const int channel = read.channel;
    const int code = read.code;
    const int length = read.length;
    const int flag = read.flag;
    // Without a session the request is still answered, but no notification goes out.
    if (!sessionFor(deviceId)) {
        reply(message, 0);
        return 0;
    }
    // A record that is answered only whole does not fit a shorter buffer: the read is refused
    // before anything is written, and its event says so.
    const size_t whole = fixedReadSize(code);
    // The negative test must come before the cast: a length of -1 turned into size_t would be the
    // largest possible value and would pass as long enough.
    const bool tooShort = whole > 0 && (length < 0 || size_t(length) < whole);
    const int result =
        tooShort ? PELKO_CLIENT_ERROR_INVALID_PARAM : runRead(deviceId, channel, code, length, flag, buffer);
    // For code 63 the length field of the notification carries the request's flag instead.
    BusMessage n =
        bus::packBus(bus::ConfigRead{deviceId, channel, code, code == 63 ? flag : length, result, buffer});
    notify(n);
    // The code-stream values are read from the encode record just filled.
    if (code == 39 && !tooShort) {
        for (int stream = 0; stream < 2; ++stream) {
            int32_t* table = valueTable(39, deviceId, channel, stream);
            // Word 7 is set before the library call, so the call already sees it in the table.
            table[7] = 1;
            Sendra_GetCodeStreamValue(buffer, channel, stream, table, deviceId);
            BusMessage values = bus::packBus(bus::EncodeValues{deviceId, channel, 39, stream, table});
            notify(values);
        }
    }
    // The reply carries 0 even when the read failed; the real result travels in the notification
    // and the return value.
    reply(message, 0);
    return result;
}

int CConfigureMdl::saveConfig(BusMessage& message)
{
    const auto save = bus::unpack<bus::SetConfig>(message.msg);
    auto* buffer = static_cast<uint8_t*>(save.buffer);
    if (!buffer)
        return -1;
    const int deviceId = save.deviceId;
    // A save with no session is also answered with 0, and only the return value tells that it was
    // not supported.
    if (!sessionFor(deviceId)) {
        reply(message, 0);
        return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
    }
    const int result = runSave(deviceId, save.channel, save.code, save.length, buffer);
    BusMessage n = bus::packBus(bus::ConfigSaved{deviceId, save.channel, save.code, result});
    notify(n);
    reply(message, 0);
    return result;
}

int CConfigureMdl::readBitRate(BusMessage& message, bool frameChange)
{
    // Both requests share one layout.
    const auto asked = bus::unpack<bus::EncodeBitRate>(message.msg);
    const int deviceId = asked.deviceId;
    const int channel = asked.channel;
    const int stream = asked.stream;
    void* encode = asked.encode;
    const auto* format = static_cast<const uint8_t*>(asked.format);
    if (!encode)
        return -1;
    if (!sessionFor(deviceId)) {
        reply(message, 0);
        return 0;
    }
    // The two requests use separate kinds, 50 and 51, so for one stream neither overwrites the
    // other's table, nor the one readConfig fills under 39.
    int32_t* table = valueTable(frameChange ? 51 : 50, deviceId, channel, stream);
    // The video format is 28 bytes, seven int32: nothing past its end is read, so the extra
    // stream's re-query flag it would carry at byte 28 reads as 0.
    int result;
    if (frameChange) {
        // The format is required only for a frame-rate change. When it is missing the result is
        // -1, yet both notifications and the reply still go out, with a table that is zero except
        // for word 6.
        if (!format) {
            result = -1;
        } else {
            SendraVideoFormat f;
            std::memcpy(&f, format, sizeof f);
            result = Sendra_FrameChange(encode, channel, f, stream, table, deviceId);
        }
    } else {
        result = Sendra_GetCodeStreamValue(encode, channel, stream, table, deviceId);
    }
    // Set after the library call, so the word is 1 whatever the call wrote there.
    table[6] = 1;
    BusMessage n = bus::packBus(bus::EncodeBitRateValues{deviceId, channel, stream, result, table});
    notify(n);
    if (frameChange) {
        // A frame-rate change is also announced as a read of record 51, with the stream number in
        // the field where readConfig puts the length.
        BusMessage read = bus::packBus(bus::ConfigRead{deviceId, channel, 51, stream, result, encode});
        notify(read);
    }
    reply(message, 0);
    return result;
}

// Sends no reply of its own; the outcome is the return value, plus a notification once the library
// has been asked. A missing buffer, an unknown device or the excluded vendor gives 0, and a
// session that cannot be opened gives -1.
int CConfigureMdl::channelNames(BusMessage& message)
{
    const auto asked = bus::unpack<bus::ChannelNamesRequest>(message.msg);
    auto* names = static_cast<uint8_t*>(asked.names);
    if (!names)
        return 0;
    const int deviceId = asked.deviceId;
    if (!sessionFor(deviceId))
        return -1;
    Pelko_DeviceInfo device;
    if (!copyDevice(deviceId, &device) || device.Vendor == kVendorWithoutConfig)
        return 0;
    // The caller's buffer must hold at least PELKO_CHANNEL_NAMES_SIZE bytes, as the request's
    // length is not consulted here. Clearing comes after the checks, so a refused request leaves
    // the buffer as it was.
    std::memset(names, 0, PELKO_CHANNEL_NAMES_SIZE);
    const int result = mapSdkError(Sendra_GetChannelName(names, deviceId), 0);
    BusMessage n = bus::packBus(bus::ChannelNames{deviceId, result, names});
    notify(n);
    return result;
}
