#pragma once
// The device calls the client context makes to the cloud account when the logged-in client user
// is a cloud account: register a device, change its details, delete it. The cloud client library
// sits behind ICloudDeviceAccount, installed by the client login's cloud support; without one, the
// cloud variants of the device exports answer "cannot connect to the server" (-5).
#include <cstdint>
#include <memory>

namespace pelko {

// One device of a cloud account's list, and the record of a device change (180 bytes).
struct CloudDeviceRecord
{
    char serial[20];
    char name[128];
    char user[16];
    char password[16];
};
static_assert(sizeof(CloudDeviceRecord) == 180, "cloud device record is 180 bytes");

// The record of a device registration (256 bytes, passed by value).
struct CloudAddDeviceRecord
{
    char serial[32];
    char name[64];
    char reserved[64];
    char address[32]; // a fixed address text; the loopback address here
    char port[32];    // decimal text
    char user[16];
    char password[16];
};
static_assert(sizeof(CloudAddDeviceRecord) == 256, "cloud add-device record is 256 bytes");

// The address text written into every registration record.
constexpr const char* kCloudFixedAddress = "127.0.0.1";

class ICloudDeviceAccount
{
public:
    virtual ~ICloudDeviceAccount() = default;
    // Results as the cloud client gives them: 1 or more success, else an error code.
    virtual int addDevice(const CloudAddDeviceRecord& record, const char* account, const char* password) = 0;
    virtual int changeDeviceInfo(const CloudDeviceRecord& record, const char* account,
                                 const char* password) = 0;
    virtual int deleteDevice(const char* cloudId, const char* account, const char* password) = 0;
};

void setCloudDeviceAccount(std::shared_ptr<ICloudDeviceAccount> account);
std::shared_ptr<ICloudDeviceAccount> cloudDeviceAccount();

// The cloud client's result codes as API codes: -30, -11, -10, -9, -6 .. -2 give -5; -22 gives -7;
// -21 gives -8; -12 gives -4; -1 gives 0; any other value -1.
int mapCloudError(int cloudResult);

} // namespace pelko
