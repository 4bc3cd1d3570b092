#pragma once
// Client users described outside the users database: CXmlUserInfo holds one user's profile with
// the devices assigned to that user, CXmlUserList a numbered list of user names. Each reads and
// writes one XML document whole.
//
// The user's password is written to the document as the hex cipher text of the client key, in
// the attribute that names it, never in clear; a document from before that, holding the password
// in clear, still loads.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace pelko::xmluser {
constexpr int kOk = 0;
constexpr int kNoPath = -101;
constexpr int kUnreadable = -102; // not read, or not written (the file then stays as it was; the
                                  // write is told as a fault of its store, core/stores/XmlFile.h)
constexpr int kNoRoot = -201;
constexpr int kMissingInteger = -401;
constexpr int kMissingText = -402;
} // namespace pelko::xmluser

// One device assigned to a user; entries are told apart by DeviceIP.
struct CXmlUserDevice
{
    char DeviceName[256] = {};
    char DeviceIP[256] = {};
    int32_t DevicePort = 0;
    int32_t DeviceType = 0;
};

class CXmlUserInfo
{
public:
    CXmlUserInfo() = default;
    CXmlUserInfo(const CXmlUserInfo&) = delete;
    CXmlUserInfo& operator=(const CXmlUserInfo&) = delete;

    int save(const char* path) const;
    // A failed read leaves the object as it was; a missing attribute stops the load, keeping the
    // devices read before it.
    int load(const char* path);

    // -1 when an entry with that DeviceIP exists.
    int addDevice(const CXmlUserDevice& device);
    // Replaces the entry with the same DeviceIP; -1 when none.
    int updateDevice(const CXmlUserDevice& device);
    int removeDevice(const CXmlUserDevice& device);
    bool hasDevice(const char* ip) const;
    // 0 and a copy of the first / next entry; -1 when there is none.
    int firstDevice(CXmlUserDevice* out);
    int nextDevice(CXmlUserDevice* out);
    int clearDevices();
    size_t deviceCount() const { return m_devices.size(); }
    int copyFrom(const CXmlUserInfo* other);
    std::unique_ptr<CXmlUserInfo> clone() const;

    uint32_t UserID = 0;
    char UserName[256] = {};
    char UserPassword[256] = {}; // plain in memory only
    char PicturePath[256] = {};
    char UserPhone[128] = {};
    int32_t UserType = 0;
    int32_t UserPower = 0;

private:
    int findDevice(const char* ip) const;

    std::vector<CXmlUserDevice> m_devices;
    size_t m_cursor = 0; // position of the entry the last first/next gave
};

struct CXmlUserEntry
{
    char UserName[256] = {};
    int32_t UserID = 0;
};

class CXmlUserList
{
public:
    CXmlUserList() = default;
    CXmlUserList(const CXmlUserList&) = delete;
    CXmlUserList& operator=(const CXmlUserList&) = delete;

    int save(const char* path) const;
    int load(const char* path);

    // -1 when the name is listed already (letter case ignored); otherwise the entry is stored
    // under the next id, which is returned.
    int addUser(const CXmlUserEntry& user);
    int removeUser(const char* name);
    int removeUser(int32_t id);
    int getUser(int32_t id, CXmlUserEntry* out) const;
    // first: a copy of the first entry, the cursor on it. next: with removeCurrent the entry under
    // the cursor is removed first; then the cursor advances and the entry under it is copied.
    // -1 when there is none.
    int first(CXmlUserEntry* out);
    int next(CXmlUserEntry* out, bool removeCurrent = false);
    int clear();
    size_t userCount() const { return m_users.size(); }
    uint32_t globalId() const { return m_globalId; }
    int copyFrom(const CXmlUserList* other);
    std::unique_ptr<CXmlUserList> clone() const;

private:
    std::map<uint32_t, CXmlUserEntry> m_users;
    std::map<uint32_t, CXmlUserEntry>::iterator m_cursor = m_users.end();
    uint32_t m_globalId = 1; // the next id to give out
};
