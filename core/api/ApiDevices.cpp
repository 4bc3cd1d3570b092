// Exports for devices and groups: they check their arguments, build records and hand them to the
// client context.
#include "PelkoClient.h"
#include "core/api/ClientContext.h"
#include "core/api/CloudDevices.h"
#include "core/api/LibraryState.h"
#include "core/api/RecordCheck.h"
#include "core/base/CodePage.h"
#include "core/base/LanSearchRecords.h"
#include "core/base/Utils.h"
#include "core/base/WriteLogThread.h"

#include <QMutexLocker>
#include <cstring>

namespace {

CClientContext* context()
{
    return CClientContext::instance();
}

// Fills the fields every add export shares: name (or the fallback when name is null), user (or
// the default user when null) and password.
void fillCommon(Pelko_DeviceInfo* device, const char* name, const char* fallbackName, const char* user,
                const char* password)
{
    // Only a null name selects the fallback; an empty name is copied as it stands. nameToStore
    // makes the same choice for the checks, so the two must change together, or the name that was
    // checked would not be the one stored.
    if (name)
        pelko::copyToField(device->Name, name);
    else if (fallbackName)
        pelko::copyToField(device->Name, fallbackName);
    // Null alone becomes "admin"; an empty user name stays empty. The checks see a null user as
    // empty text, so the default itself does not pass through them.
    pelko::copyToField(device->UserName, user ? user : "admin");
    // With a null password the field keeps what initDeviceInfo put there.
    if (password)
        pelko::copyToField(device->Password, password);
}

using pelko::isKnownVendor;
using pelko::RecordCheck;

// Turns an optional argument into something the checks can take: null becomes an empty array. A
// caller for whom null is an error must ask for that separately, as the add exports do with
// given().
QByteArray textOf(const char* text)
{
    return text ? QByteArray(text) : QByteArray();
}

// The name an add export stores: the name given, or the fallback when it is null.
QByteArray nameToStore(const char* name, const QByteArray& fallback)
{
    // Must pick the same text as fillCommon. With a null name and the serial "A1" as fallback,
    // "A1" is both what gets checked and what ends up in the Name field.
    return name ? QByteArray(name) : fallback;
}

// The texts every add export takes from its caller.
RecordCheck& checkCommon(RecordCheck& check, const Pelko_DeviceInfo& device, const QByteArray& name,
                         const char* user, const char* password)
{
    // The record is const here: its fields only stand for the places the texts must fit, and
    // nothing is copied. The same check object is returned, so a caller can add these three tests
    // to its own and ask passed() once for all of them.
    return check.fitsNonEmpty(device.Name, name, "the name")
        .fits(device.UserName, textOf(user), "the user name")
        .fits(device.Password, textOf(password), "the password");
}

// True as soon as the count equals kMaxDevices, so the last free place can still be filled. The
// add exports ask this before they look at their arguments; a full list is therefore reported even
// when the arguments are bad too.
bool deviceLimitReached()
{
    return context()->deviceCount() >= CClientContext::kMaxDevices;
}

// The edit codes of the client context as export results: a name clash is reported as such and a
// store refusal as a failure, not as success, saying why where the data folder does.
int editResult(int contextResult)
{
    switch (contextResult) {
    case 0:
        return PELKO_CLIENT_SUCCESS;
    case -1:
        return PELKO_CLIENT_ERROR_DEVICE_NAMEHASEXIST;
    case -3:
        return context()->deviceStoreRefusal();
    // Takes every code other than 0, -1 and -3. A new code in the client context is reported as
    // unknown until it gets a case of its own here.
    default:
        return PELKO_CLIENT_ERROR_UNKNOWN;
    }
}

} // namespace

// ---- Groups ---------------------------------------------------------------------------------------

PELKO_CLIENT_API int Pelko_Client_GetGroupList(Pelko_DeviceGroupInfo* out, int* inOutCount)
{
    PELKO_REQUIRE_STARTED();
    // On entry the count is the room in out, on return the number of records written. Room for
    // less than one record is an error, not an empty answer.
    if (!out || !inOutCount || *inOutCount < 1)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    CClientContext* ctx = context();
    // Held until the function returns, because the loop walks the context's own group list and a
    // change under the same mutex must wait until the copying ends.
    QMutexLocker lock(&ctx->deviceListMutex());
    int copied = 0;
    for (const Pelko_DeviceGroupInfo& group : ctx->groups()) {
        // Groups beyond the caller's room are left out without a sign: with 5 groups and room for
        // 3, both the count and the result are 3, just as if there were 3 groups. A result equal
        // to the room given may mean that there are more.
        if (copied >= *inOutCount)
            break;
        out[copied++] = group;
    }
    *inOutCount = copied;
    return copied;
}

// A null out and a group that is not found give the same code, so a caller cannot tell them apart
// by the result.
PELKO_CLIENT_API int Pelko_Client_GetGroupInfo(long groupId, Pelko_DeviceGroupInfo* out)
{
    PELKO_REQUIRE_STARTED();
    if (!out)
        return PELKO_CLIENT_ERROR_UNKNOWN;
    return context()->getGroup(int(groupId), out) ? PELKO_CLIENT_SUCCESS : PELKO_CLIENT_ERROR_UNKNOWN;
}

PELKO_CLIENT_API int Pelko_Client_AddGroup(const char* name)
{
    PELKO_REQUIRE_STARTED();
    if (!name)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    // A name cut to its field would be another group than the one asked for (and could meet an
    // existing group's name only once cut): it is refused as device names are.
    Pelko_DeviceGroupInfo group{};
    // The empty group serves only to show the check the size of the Name field. It is not stored:
    // addGroup gets the caller's name and its result is returned as it is.
    RecordCheck check("Add group");
    if (!check.fits(group.Name, QByteArray(name), "the name").passed())
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    return context()->addGroup(QByteArray(name));
}

PELKO_CLIENT_API int Pelko_Client_EditGroup(intptr_t, intptr_t)
{
    return 0;
}

PELKO_CLIENT_API int Pelko_Client_RemoveGroup(long groupId)
{
    PELKO_REQUIRE_STARTED();
    // Plain 1 or 0 here, not one of the named result codes that the lookups return.
    return context()->removeGroup(int(groupId)) ? 1 : 0;
}

PELKO_CLIENT_API int Pelko_Client_RemoveGroupByName(const char*)
{
    return 0;
}

// ---- Device lists and lookups -------------------------------------------------------------------

PELKO_CLIENT_API int Pelko_Client_GetLocalDeviceList(long groupId, Pelko_DeviceInfo* out, int* inOutCount)
{
    PELKO_REQUIRE_STARTED();
    // Same contract as the group list: the count is the room on entry and the number written on
    // return, and it must be at least 1.
    if (!out || !inOutCount || *inOutCount <= 0) {
        CWriteLogThread::instance()->append(
            QStringLiteral("Pelko_Client_GetLocalDeviceList failed, invalid param"));
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    }
    CClientContext* ctx = context();
    // Keeps the device list still while it is walked, up to the return.
    QMutexLocker lock(&ctx->deviceListMutex());
    int copied = 0;
    for (const Pelko_DeviceInfo& device : ctx->devices()) {
        // Tested before the group, so the walk ends at the first device after out is full. With
        // room for 2 and devices in groups 1, 2, 1, 1, asking for group 1 copies the first and
        // third and stops at the fourth.
        if (copied >= *inOutCount)
            break;
        // An exact match: no group number stands for all groups here.
        if (device.GroupID == groupId)
            out[copied++] = device;
    }
    *inOutCount = copied;
    return copied;
}

PELKO_CLIENT_API int Pelko_Client_GetCloudDeviceList(intptr_t, intptr_t)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

PELKO_CLIENT_API int Pelko_Client_GetDeviceInfo(long deviceId, Pelko_DeviceInfo* out)
{
    PELKO_REQUIRE_STARTED();
    if (!out)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    // The id is narrowed to int, the type the context works with. A false answer is taken to mean
    // that no such device exists.
    return context()->copyDevice(int(deviceId), out) ? PELKO_CLIENT_SUCCESS
                                                     : PELKO_CLIENT_ERROR_DEVICE_NOTEXIST;
}

// Looks up by a text key, despite the name; the numeric id belongs to Pelko_Client_GetDeviceInfo.
// Null arguments and an unmatched key share one code.
PELKO_CLIENT_API int Pelko_Client_GetDeviceByID(const char* key, Pelko_DeviceInfo* out)
{
    PELKO_REQUIRE_STARTED();
    if (!key || !out)
        return PELKO_CLIENT_ERROR_UNKNOWN;
    return context()->getDeviceByKey(QByteArray(key), out) ? PELKO_CLIENT_SUCCESS
                                                           : PELKO_CLIENT_ERROR_UNKNOWN;
}

PELKO_CLIENT_API int Pelko_Client_GetDeviceByCloudID(const char* cloudId, Pelko_DeviceInfo* out)
{
    PELKO_REQUIRE_STARTED();
    if (!cloudId || !out)
        return PELKO_CLIENT_ERROR_UNKNOWN;
    return context()->getDeviceByCloudId(QByteArray(cloudId), out) ? PELKO_CLIENT_SUCCESS
                                                                   : PELKO_CLIENT_ERROR_UNKNOWN;
}

// Begins a walk over the devices that Pelko_Client_GetNextDevice carries on. Neither call takes or
// returns a position, so the place in the list is kept on the context's side, and this call has to
// come first. The int argument is ignored.
PELKO_CLIENT_API int Pelko_Client_GetFirstDevice(Pelko_DeviceInfo* out, int)
{
    PELKO_REQUIRE_STARTED();
    if (!out)
        return PELKO_CLIENT_ERROR_UNKNOWN;
    return context()->firstDevice(out) ? PELKO_CLIENT_SUCCESS : PELKO_CLIENT_ERROR_UNKNOWN;
}

PELKO_CLIENT_API int Pelko_Client_GetNextDevice(Pelko_DeviceInfo* out, int)
{
    PELKO_REQUIRE_STARTED();
    if (!out)
        return PELKO_CLIENT_ERROR_UNKNOWN;
    // When the context has no further device to give, the caller gets the unknown error; a loop
    // over the devices takes that as its end.
    return context()->nextDevice(out) ? PELKO_CLIENT_SUCCESS : PELKO_CLIENT_ERROR_UNKNOWN;
}

// ---- Adding devices -----------------------------------------------------------------------------

PELKO_CLIENT_API int Pelko_Client_AddDeviceByIP(const char* address, int port, const char* user,
                                                const char* password, int vendor, const char* name,
                                                long groupId)
{
    PELKO_REQUIRE_STARTED();
    if (deviceLimitReached())
        return PELKO_CLIENT_ERROR_NEED_REBOOT;
    Pelko_DeviceInfo device;
    // Sets the starting values of the record. Fields that are not assigned further down go to the
    // context as this call leaves them.
    initDeviceInfo(&device);
    RecordCheck check("Add device");
    // given() is asked about the pointer itself, since textOf makes a null address look like an
    // empty one. All tests are gathered in one check, and the record is not filled until they have
    // passed.
    check.given(address, "the address")
        .fits(device.Address, textOf(address), "the address")
        .address(textOf(address), true)
        .port(port)
        .vendor(vendor);
    // Without a name the address becomes the name, so it has to satisfy the rules for names as
    // well as those for addresses.
    if (!checkCommon(check, device, nameToStore(name, textOf(address)), user, password).passed())
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    fillCommon(&device, name, address, user, password);
    pelko::copyToField(device.Address, address);
    device.Port = port;
    device.Vendor = vendor;
    device.GroupID = int32_t(groupId);
    // Reads the field and not the argument, so the address must have been copied already. A colon,
    // as in an IPv6 literal, gives login type 5; a dotted IPv4 address or a host name has none and
    // gives 0.
    device.LoginType = std::strchr(device.Address, ':') ? 5 : 0;
    return context()->addDevice(&device);
}

PELKO_CLIENT_API int Pelko_Client_AddDeviceByUUID(const char* uuid, const char* user, const char* password,
                                                  int, const char* name, long groupId)
{
    PELKO_REQUIRE_STARTED();
    if (deviceLimitReached())
        return PELKO_CLIENT_ERROR_NEED_REBOOT;
    Pelko_DeviceInfo device;
    initDeviceInfo(&device);
    RecordCheck check("Add device");
    // The UUID shares the CloudID field with the cloud serials, so its length is checked against
    // that field.
    check.given(uuid, "the UUID").fitsNonEmpty(device.CloudID, textOf(uuid), "the UUID");
    if (!checkCommon(check, device, nameToStore(name, textOf(uuid)), user, password).passed())
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    fillCommon(&device, name, uuid, user, password);
    pelko::copyToField(device.CloudID, uuid);
    // Tells a UUID from a serial in the same CloudID field, which goes with type 2.
    // Pelko_Client_EditDevice relies on it to leave such devices out of the cloud account. The
    // vendor argument's place is unnamed and unused in this export, so Vendor stays as
    // initDeviceInfo set it.
    device.LoginType = 4;
    device.GroupID = int32_t(groupId);
    return context()->addDevice(&device);
}

PELKO_CLIENT_API int Pelko_Client_AddDeviceByID(const char* key, const char* user, const char* password,
                                                int vendor, const char* name, long groupId)
{
    PELKO_REQUIRE_STARTED();
    if (deviceLimitReached())
        return PELKO_CLIENT_ERROR_NEED_REBOOT;
    QByteArray serial, rest;
    // The null test must stay first, as the split reads the key. The split yields two parts: the
    // serial, which becomes the CloudID and the fallback name, and the rest, which is stored as
    // the MAC if the device is found on the local network.
    if (!key || !pelko::splitDeviceKey(QByteArray(key), &serial, &rest) || !isKnownVendor(vendor))
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    Pelko_DeviceInfo device;
    initDeviceInfo(&device);
    RecordCheck check("Add device");
    check.fits(device.CloudID, serial, "the serial number");
    if (!checkCommon(check, device, nameToStore(name, serial), user, password).passed())
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    fillCommon(&device, name, serial.constData(), user, password);
    pelko::copyToField(device.CloudID, serial);
    // Login by cloud serial is the starting assumption; the local network lookup below may replace
    // it with login by address.
    device.LoginType = 2;

    CClientContext* ctx = context();
    if (ctx->isCloudAccount()) {
        // The account learns of the device first; a refusal there stops everything.
        const std::shared_ptr<pelko::ICloudDeviceAccount> cloud = pelko::cloudDeviceAccount();
        if (!cloud)
            return PELKO_CLIENT_ERROR_CONNECT_SERVER;
        pelko::CloudAddDeviceRecord record;
        // Leaves every field that is not copied below as zero bytes, so the account does not
        // receive stray memory.
        std::memset(&record, 0, sizeof record);
        pelko::copyToField(record.serial, serial);
        pelko::copyToField(record.name, device.Name);
        // The account gets a fixed address, and the port is still the one from initDeviceInfo,
        // because the local network is searched only afterwards. An address or port found there
        // goes into the local record alone.
        pelko::copyToField(record.address, pelko::kCloudFixedAddress);
        pelko::copyToField(record.port, QByteArray::number(device.Port));
        pelko::copyToField(record.user, device.UserName);
        pelko::copyToField(record.password, device.Password);
        const Pelko_UserInfo account = ctx->loginUser();
        const int result = cloud->addDevice(record, account.Name, account.Password);
        // Success is a positive number. Zero and negative results are translated and returned, and
        // the device is then not added locally either.
        if (result < 1)
            return pelko::mapCloudError(result);
    }

    Pelko_LanDeviceInfo found;
    // Searches with the whole key, whereas the account was given the serial alone. Any answer but
    // 1 leaves the record on type 2, with no address or vendor filled in from here.
    if (ctx->findLanDevice(QByteArray(key), &found) == 1) {
        pelko::copyToField(device.Address, pelko::fieldBytes(found.Address));
        device.Port = found.Port;
        // The vendor comes from the caller, not from the device found, and it is stored only in
        // this branch; otherwise the value set by initDeviceInfo stays.
        device.Vendor = vendor;
        pelko::copyToField(device.MAC, rest);
        device.LoginType = -1; // login by address, as the connectors take it
    }
    device.GroupID = int32_t(groupId);
    return ctx->addDevice(&device);
}

// ---- Editing devices ----------------------------------------------------------------------------

PELKO_CLIENT_API int Pelko_Client_EditDevice(long deviceId, const Pelko_DeviceInfo* info)
{
    PELKO_REQUIRE_STARTED();
    if (!info)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    // A device reached by cloud serial (2) or UUID (4) may have no address; every other one needs it.
    const bool byAddress = info->LoginType != 2 && info->LoginType != 4;
    RecordCheck check("Edit device");
    // The caller's record is checked in full before the stored one is fetched, so a refused edit
    // has changed neither the account nor the list.
    check.port(info->Port)
        .fitsNonEmpty(info->Name, pelko::fieldBytes(info->Name), "the name")
        .fitsField(info->Address, "the address")
        .address(pelko::fieldBytes(info->Address), byAddress)
        .fitsField(info->UserName, "the user name")
        .fitsField(info->Password, "the password")
        .fitsField(info->CloudID, "the cloud id");
    if (!check.passed())
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    CClientContext* ctx = context();
    Pelko_DeviceInfo device;
    // Editing starts from a copy of the stored record, so fields that are not taken over below,
    // such as Vendor and MAC, keep their values whatever info holds in them.
    if (!ctx->copyDevice(int(deviceId), &device))
        return PELKO_CLIENT_ERROR_UNKNOWN;
    // Must be read before CloudID is overwritten: the account is told which device to change by
    // the serial it had until now.
    const QByteArray oldCloudId = pelko::fieldBytes(device.CloudID);
    pelko::copyToField(device.UserName, pelko::fieldBytes(info->UserName));
    pelko::copyToField(device.Password, pelko::fieldBytes(info->Password));
    pelko::copyToField(device.Name, pelko::fieldBytes(info->Name));
    pelko::copyToField(device.Address, pelko::fieldBytes(info->Address));
    device.LoginType = info->LoginType;
    pelko::copyToField(device.CloudID, pelko::fieldBytes(info->CloudID));
    device.GroupID = info->GroupID;
    device.Port = info->Port;

    // Looks at the new login type, already taken from info. A device that this edit turns into a
    // UUID device is therefore not reported to the account.
    if (ctx->isCloudAccount() && device.LoginType != 4) {
        const std::shared_ptr<pelko::ICloudDeviceAccount> cloud = pelko::cloudDeviceAccount();
        if (!cloud)
            return PELKO_CLIENT_ERROR_CONNECT_SERVER;
        pelko::CloudDeviceRecord record;
        std::memset(&record, 0, sizeof record);
        // The old serial identifies the device; name, user and password are the new values.
        pelko::copyToField(record.serial, oldCloudId);
        pelko::copyToField(record.name, device.Name);
        pelko::copyToField(record.user, device.UserName);
        pelko::copyToField(record.password, device.Password);
        const Pelko_UserInfo account = ctx->loginUser();
        const int result = cloud->changeDeviceInfo(record, account.Name, account.Password);
        // A refusal returns before editDevice, so the local record stays as it was whenever the
        // account does not accept the change.
        if (result <= 0)
            return pelko::mapCloudError(result);
        // Under a cloud account the group from info is not kept: an edit asking for group 3 is
        // stored with group 0. A UUID device does not enter this block and keeps the 3.
        device.GroupID = 0;
    }
    return editResult(ctx->editDevice(int(deviceId), device));
}

PELKO_CLIENT_API int Pelko_Client_EditDeviceByID(const char* key, const char* user, const char* password,
                                                 const char* name, intptr_t)
{
    PELKO_REQUIRE_STARTED();
    // All four texts are required; null is not read as "leave unchanged". To keep a value, the
    // caller has to pass the current one again.
    if (!key || !user || !password || !name)
        return PELKO_CLIENT_ERROR_UNKNOWN;
    CClientContext* ctx = context();
    Pelko_DeviceInfo device;
    // The stored record is both the base of the edit and the source of the field sizes for the
    // check that follows. Address, port, group and the rest stay as they are.
    if (!ctx->getDeviceByKey(QByteArray(key), &device))
        return PELKO_CLIENT_ERROR_UNKNOWN;
    RecordCheck check("Edit device");
    if (!checkCommon(check, device, QByteArray(name), user, password).passed())
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    pelko::copyToField(device.UserName, user);
    pelko::copyToField(device.Password, password);
    pelko::copyToField(device.Name, name);
    // The key has done its work in the lookup; the edit itself goes by the numeric id in the
    // record found.
    return editResult(ctx->editDevice(device.ID, device));
}

// ---- Removing devices ---------------------------------------------------------------------------

PELKO_CLIENT_API int Pelko_Client_RemoveDevice(long deviceId)
{
    PELKO_REQUIRE_STARTED();
    CClientContext* ctx = context();
    if (ctx->isCloudAccount()) {
        Pelko_DeviceInfo device;
        // The account knows the device by its CloudID, so the record has to be read while it is
        // still in the list.
        if (!ctx->copyDevice(int(deviceId), &device))
            return PELKO_CLIENT_ERROR_DEVICE_NOTEXIST;
        const std::shared_ptr<pelko::ICloudDeviceAccount> cloud = pelko::cloudDeviceAccount();
        if (!cloud)
            return PELKO_CLIENT_ERROR_CONNECT_SERVER;
        const Pelko_UserInfo account = ctx->loginUser();
        const int result = cloud->deleteDevice(device.CloudID, account.Name, account.Password);
        // Returning here keeps the local device as well. The account is asked first, so a refused
        // removal does not leave it holding a device that is gone from the list.
        if (result <= 0)
            return pelko::mapCloudError(result);
    }
    return ctx->removeDevice(int(deviceId));
}

PELKO_CLIENT_API int Pelko_Client_RemoveDeviceByID(const char* key)
{
    PELKO_REQUIRE_STARTED();
    // A missing key is answered with 0, not with an error code.
    if (!key)
        return 0;
    return context()->removeDeviceByKey(QByteArray(key));
}

PELKO_CLIENT_API int Pelko_Client_RemoveAllDevice(void)
{
    PELKO_REQUIRE_STARTED();
    return context()->removeAllDevices();
}
