/*
 * Supplies the shared base of the vendor connectors, the factory that keeps one connector per
 * vendor, and the translation of vendor SDK error codes into the library's own. Connectors are
 * built on first request and kept in the runtime's table under its connector lock until they are
 * released. Stream data takes a separate path: a handle is looked up in the connector's own table
 * and the data passed to the callback registered for it. Error translation keeps no state and
 * picks a mapping by the same vendor numbers, 0 to 3, that the factory uses.
 */
#include "core/connectors/SocketInterFace.h"

#include "core/base/LibraryParts.h"

#include "PelkoClient.h"
#include "core/connectors/ConnectorLog.h"
#include "core/connectors/DHConnect.h"
#include "core/connectors/HKConnect.h"
#include "core/connectors/OnvifConnect.h"
#include "core/connectors/QuorConnect.h"
#include "platform/brenix/Brenix.h"
#include "platform/onvif/OnvifClient.h"

#include <cstdio>

ISocketInterFace::ISocketInterFace() = default;

ISocketInterFace::~ISocketInterFace() = default;

// Fallback for connectors that don't override the operation: it ignores its arguments and reports
// failure with -1, whereas the speed and search fallbacks below report it with 0 or false.
int32_t ISocketInterFace::DownLoadByTime(int32_t, int32_t, int64_t, int64_t, char*, const char*,
                                         PositionCallback, int32_t, void*)
{
    return -1;
}

int32_t ISocketInterFace::FastPlayBack(int32_t, int32_t, int32_t)
{
    return false;
}

int32_t ISocketInterFace::SlowPlayBack(int32_t, int32_t, int32_t)
{
    return false;
}

bool ISocketInterFace::SearchDevice_V2(Pelko_LanDeviceInfo*, int32_t, int32_t*, int32_t, int32_t)
{
    return false;
}

// Registering a handle again replaces its earlier callback and user pointer, so a handle has at
// most one receiver. The result is 0 in both cases.
int ISocketInterFace::addStreamCallback(int32_t streamHandle, StreamDataCallback callback, void* user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streams[streamHandle] = StreamEntry(callback, user);
    return 0;
}

// Gives -1 when the handle has no entry, so a second removal is harmless. It doesn't wait for a
// callback already under way: routeStreamData works on a copy, so the user object may still be in
// use when this returns.
int ISocketInterFace::removeStreamCallback(int32_t streamHandle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streams.erase(streamHandle) ? 0 : -1;
}

int ISocketInterFace::findStreamCallback(int32_t streamHandle, StreamEntry* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_streams.find(streamHandle);
    if (it == m_streams.end())
        return -1;
    *out = it->second;
    return 0;
}

// The entry is copied out because the mutex isn't recursive: a callback that adds or removes a
// stream on this connector would otherwise deadlock. Data is dropped when the handle is unknown or
// when either the callback or the user pointer is null, so a receiver registered with a null user
// gets nothing.
void ISocketInterFace::routeStreamData(int32_t streamHandle, int32_t dataType, uint8_t* data, int32_t size)
{
    StreamEntry entry;
    // The caller's callback runs after the table's lock is released.
    if (findStreamCallback(streamHandle, &entry) != 0 || !entry.first || !entry.second)
        return;
    entry.first(streamHandle, dataType, data, size, entry.second);
}

// ---- Factory ----

namespace {

// Called under the runtime's connector lock.
ISocketInterFace* makeConnector(const pelko::LibraryParts& parts, int vendor)
{
    if (vendor == 0)
        return new CQuorConnect;
    // Indexing relies on getConnector having limited vendor to 0 to 3. A registered maker takes
    // precedence over the built-in connector of vendors 1 to 3. Since the lock is held here,
    // neither a maker nor a connector's constructor may call getConnector or
    // registerConnectorMaker on the same thread.
    if (const ConnectorMaker maker = parts.connectorMakers[vendor])
        return maker();
    switch (vendor) {
    case 1:
        return new COnvifConnect;
    case 2:
        return new CHKConnect;
    case 3:
        return new CDHConnect;
    default:
        return nullptr;
    }
}

} // namespace

// Vendor 0 can't be replaced. A null maker restores the built-in choice. A connector already in
// the table stays, so a new maker takes effect only once that connector has been released and is
// requested again.
void registerConnectorMaker(int vendor, ConnectorMaker maker)
{
    if (vendor < 1 || vendor > 3)
        return;
    // A maker belongs to the runtime it was put in; clearing one after UnInit builds nothing.
    pelko::LibraryParts* parts = maker ? &pelko::libraryParts() : pelko::existingLibraryParts();
    if (!parts)
        return;
    std::lock_guard<std::mutex> lock(parts->connectorMutex);
    parts->connectorMakers[vendor] = maker;
}

// The table keeps ownership: callers must not delete the result, nor use it after releaseConnector
// or endConnectors. If a maker returns null, the slot stays empty and the next call tries again.
ISocketInterFace* getConnector(int ignored, int vendor)
{
    (void)ignored;
    if (vendor < 0 || vendor > 3)
        return nullptr;
    // Module threads may ask for a connector for the first time at once; one of them makes it.
    pelko::LibraryParts& parts = pelko::libraryParts();
    std::lock_guard<std::mutex> lock(parts.connectorMutex);
    if (!parts.connectors[vendor])
        parts.connectors[vendor] = makeConnector(parts, vendor);
    return parts.connectors[vendor];
}

namespace {

// Takes a vendor's connector out of the runtime's table and deletes it outside the table's lock.
void endConnector(pelko::LibraryParts& parts, int vendor)
{
    ISocketInterFace* connector;
    {
        std::lock_guard<std::mutex> lock(parts.connectorMutex);
        connector = parts.connectors[vendor];
        parts.connectors[vendor] = nullptr;
    }
    // The slot is already empty, so a concurrent getConnector builds a new connector instead of
    // returning this one. Deleting outside the lock keeps a slow destructor from blocking other
    // vendors; an empty slot makes this a null delete, which does nothing.
    delete connector;
}

} // namespace

// Vendor 2 is ignored here and stays in the table until endConnectors.
void releaseConnector(int ignored, int vendor)
{
    (void)ignored;
    if (vendor != 0 && vendor != 1 && vendor != 3)
        return;
    if (pelko::LibraryParts* parts = pelko::existingLibraryParts())
        endConnector(*parts, vendor);
}

void endConnectors()
{
    // Uses the existing runtime only, so shutting down twice doesn't create a new one just to
    // empty it.
    pelko::LibraryParts* parts = pelko::existingLibraryParts();
    if (!parts)
        return;
    for (int vendor = 0; vendor < pelko::kConnectorVendors; ++vendor)
        endConnector(*parts, vendor);
}

// ---- SDK error translation ----

namespace {

int mapBrenix(int code)
{
    if (code >= 0)
        return PELKO_CLIENT_SUCCESS;
    switch (code) {
    case BRENIX_ERR_NOT_SUPPORTED:
        return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
    case BRENIX_ERR_NOT_INITIALISED:
        return PELKO_CLIENT_ERROR_NOT_INITIALISED;
    case BRENIX_ERR_INVALID_PARAM:
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    case BRENIX_ERR_TIMEOUT:
        return PELKO_CLIENT_ERROR_TIMEOUT;
    case BRENIX_ERR_NO_DEVICE:
        return PELKO_CLIENT_ERROR_DEVICE_NOTEXIST;
    case BRENIX_ERR_UNKNOWN_COMMAND:
    case BRENIX_ERR_BAD_REQUEST:
        return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
    case BRENIX_ERR_CONFIG_FAILED:
    case BRENIX_ERR_CONFIG_BAD_VALUE:
        return PELKO_CLIENT_ERROR_CONFIG_FAILED;
    case BRENIX_ERR_CONFIG_NOT_FOUND:
        return PELKO_CLIENT_ERROR_CONFIG_NOTEXIST;
    case BRENIX_ERR_NO_RIGHT:
        return PELKO_CLIENT_ERROR_NO_POWER;
    case BRENIX_ERR_WRONG_PASSWORD:
    case BRENIX_ERR_PASSWORD_FORMAT:
    case BRENIX_ERR_PASSWORD_REJECTED:
        return PELKO_CLIENT_ERROR_INVALID_PASSWORD;
    case BRENIX_ERR_NO_SUCH_USER:
        return PELKO_CLIENT_ERROR_USER_NOTEXIST;
    case BRENIX_ERR_USER_LOCKED:
        return PELKO_CLIENT_ERROR_USER_LOCKED;
    case BRENIX_ERR_BLACKLISTED:
        return PELKO_CLIENT_ERROR_IN_BLACKLIST;
    case BRENIX_ERR_NOT_LOGGED_IN:
        return PELKO_CLIENT_ERROR_OFFLINE;
    case BRENIX_ERR_SAVED_NEED_REBOOT:
    case BRENIX_ERR_SAVED_NEED_RESTART:
        return PELKO_CLIENT_ERROR_NEED_REBOOT;
    case BRENIX_ERR_VERIFY_FAILED:
        return PELKO_CLIENT_ERROR_VERIFY_FAILED;
    case BRENIX_ERR_VERIFY_LOCKED:
        return PELKO_CLIENT_ERROR_VERIFY_LOCKED;
    case BRENIX_ERR_NET_TIMEOUT:
        return PELKO_CLIENT_ERROR_TIMEOUT;
    case BRENIX_ERR_DEVICE_BUSY:
        return PELKO_CLIENT_ERROR_DEVICE_BUSY;
    default:
        break;
    }
    // Only negative codes without a case get here; the log keeps the raw number, which the caller
    // loses.
    qCWarning(lcPelkoConnector, "sdk untreased error = %d", code);
    return PELKO_CLIENT_ERROR_UNKNOWN;
}

// There is no success case: 0 becomes the unknown error, so call this only after a failed
// operation.
int mapHikvision(int code)
{
    switch (code) {
    case 1:
        return PELKO_CLIENT_ERROR_INVALID_PASSWORD;
    case 2:
        return PELKO_CLIENT_ERROR_NO_POWER;
    case 3:
        return PELKO_CLIENT_ERROR_NOT_INITIALISED;
    case 7:
        return PELKO_CLIENT_ERROR_CONNECT_SERVER;
    case 14:
        return PELKO_CLIENT_ERROR_TIMEOUT;
    case 17:
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    case 47:
        return PELKO_CLIENT_ERROR_USER_NOTEXIST;
    default:
        return PELKO_CLIENT_ERROR_UNKNOWN;
    }
}

int mapDahua(int code)
{
    if (code == 0)
        return PELKO_CLIENT_SUCCESS;
    const uint32_t raw = uint32_t(code);
    // Apart from 0, a code counts only with its top bit set; the lower 31 bits then select the
    // cause. For example 0x80000064 leaves 100, a wrong password, while a plain 100 is reported as
    // unknown.
    if (!(raw & 0x80000000u))
        return PELKO_CLIENT_ERROR_UNKNOWN;
    switch (raw & 0x7fffffffu) {
    case 1:
        return PELKO_CLIENT_SUCCESS;
    case 3:
    case 79:
        return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
    case 4:
    case 7:
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    case 5:
        return PELKO_CLIENT_ERROR_CONFIG_FAILED;
    case 8:
    case 29:
        return PELKO_CLIENT_ERROR_NOT_INITIALISED;
    case 25:
    case 148:
    case 379:
        return PELKO_CLIENT_ERROR_NO_POWER;
    case 100:
    case 150:
    case 151:
        return PELKO_CLIENT_ERROR_INVALID_PASSWORD;
    case 101:
    case 147:
        return PELKO_CLIENT_ERROR_USER_NOTEXIST;
    case 104:
        return PELKO_CLIENT_ERROR_USER_LOCKED;
    case 105:
        return PELKO_CLIENT_ERROR_IN_BLACKLIST;
    case 107:
    case 108:
        return PELKO_CLIENT_ERROR_OFFLINE;
    default:
        return PELKO_CLIENT_ERROR_UNKNOWN;
    }
}

// The device's refusals of a login carry a cause the operator can act on; every other ONVIF code
// has no API cause.
int mapOnvif(int code)
{
    switch (code) {
    case ONVIF_ERR_NOT_AUTHORISED:
        return PELKO_CLIENT_ERROR_INVALID_PASSWORD;
    case ONVIF_ERR_FORBIDDEN:
        return PELKO_CLIENT_ERROR_USER_LOCKED;
    default:
        return PELKO_CLIENT_ERROR_UNKNOWN;
    }
}

} // namespace

// The kind tells which SDK the code came from, since the same number means different things in
// each: 7 is a connection failure for kind 2 but success for kind 0. An unknown kind gives 0.
int mapSdkError(int code, int kind)
{
    switch (kind) {
    case 0:
        return mapBrenix(code);
    case 1:
        return mapOnvif(code);
    case 2:
        return mapHikvision(code);
    case 3:
        return mapDahua(code);
    default:
        return 0;
    }
}
