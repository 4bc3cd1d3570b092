#pragma once
// A device's own user database as the configuration library exchanges it: the right list, the
// groups and the users (read with the user-manager codes), and the requests that change one user,
// one password or delete one group. Texts are 32-byte fields, NUL-terminated, in the local 8-bit
// code page, at most 31 bytes of text. Little-endian.
#include <cstddef>
#include <cstdint>

namespace configrecords {

constexpr int kUserTextSize = 32;
constexpr int kMaxRights = 200;
constexpr int kMaxGroups = 50;
constexpr int kMaxUsers = 60;

struct USER_GROUP_INFO
{
    int32_t rightNum;
    char memo[kUserTextSize];
    char name[kUserTextSize];
    char rights[kMaxRights][kUserTextSize];
};

struct USER_INFO
{
    int32_t rightNum;
    char rights[kMaxRights][kUserTextSize];
    char groupName[kUserTextSize];
    char memo[kUserTextSize];
    char name[kUserTextSize];
    char password[kUserTextSize];
    uint8_t reserved;
    uint8_t sharable; // 1: the account may be logged in from several places at once
    uint8_t padding[2];
};

// The answer of the user-manager reads.
struct USER_MANAGE_INFO
{
    int32_t rightNum;
    char rights[kMaxRights][kUserTextSize];
    int32_t groupNum;
    USER_GROUP_INFO groups[kMaxGroups];
    int32_t userNum;
    USER_INFO users[kMaxUsers];
};

// Changes the user listed now as oldName into user.
struct CONF_MODIFYUSER
{
    char oldName[kUserTextSize];
    USER_INFO user;
};

// Changes the group listed now as groupName into group (its name may differ).
struct CONF_MODIFYGROUP
{
    char groupName[kUserTextSize];
    USER_GROUP_INFO group;
};

struct CONF_MODIFY_PSW
{
    char userName[kUserTextSize];
    char oldPassword[kUserTextSize];
    char newPassword[kUserTextSize];
};

static_assert(sizeof(USER_GROUP_INFO) == 6468, "USER_GROUP_INFO is 6468 bytes");
static_assert(offsetof(USER_GROUP_INFO, name) == 36, "group name at 36");
static_assert(offsetof(USER_GROUP_INFO, rights) == 68, "group rights at 68");
static_assert(sizeof(USER_INFO) == 6536, "USER_INFO is 6536 bytes");
static_assert(offsetof(USER_INFO, groupName) == 6404, "user group at 6404");
static_assert(offsetof(USER_INFO, memo) == 6436, "user memo at 6436");
static_assert(offsetof(USER_INFO, name) == 6468, "user name at 6468");
static_assert(offsetof(USER_INFO, password) == 6500, "user password at 6500");
static_assert(offsetof(USER_INFO, reserved) == 6532, "reserved flag at 6532");
static_assert(offsetof(USER_INFO, sharable) == 6533, "sharable flag at 6533");
static_assert(sizeof(USER_MANAGE_INFO) == 721972, "USER_MANAGE_INFO is 721972 bytes");
static_assert(offsetof(USER_MANAGE_INFO, groupNum) == 6404, "group count at 6404");
static_assert(offsetof(USER_MANAGE_INFO, groups) == 6408, "groups at 6408");
static_assert(offsetof(USER_MANAGE_INFO, userNum) == 329808, "user count at 329808");
static_assert(offsetof(USER_MANAGE_INFO, users) == 329812, "users at 329812");
static_assert(sizeof(CONF_MODIFYUSER) == 6568, "CONF_MODIFYUSER is 6568 bytes");
static_assert(offsetof(CONF_MODIFYUSER, user) + offsetof(USER_INFO, reserved) == 6564, "reserved at 6564");
static_assert(sizeof(CONF_MODIFYGROUP) == 6500, "CONF_MODIFYGROUP is 6500 bytes");
static_assert(offsetof(CONF_MODIFYGROUP, group) + offsetof(USER_GROUP_INFO, name) == 68,
              "new group name at 68");
static_assert(sizeof(CONF_MODIFY_PSW) == 96, "CONF_MODIFY_PSW is 96 bytes");

} // namespace configrecords
