// A device's own user database: its right list, groups and users, read whole with the
// user-manager command and changed one user, password or group at a time. Logins use the same
// accounts, so a changed password is what the next login needs.
#include "platform/configrecords/DeviceUsers.h"
#include "platform/devsim/WorldImpl.h"
#include "platform/sendra/SendraWire.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace devsim::detail {

namespace {

using namespace configrecords;

// Stores text in a fixed field so that textOf reads it back. Text longer than the field allows is
// cut to kUserTextSize - 1 bytes.
void putText(char (&field)[kUserTextSize], const std::string& text)
{
    // Clearing the whole field first supplies the terminator and leaves no old bytes behind a
    // shorter text.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

// The read stops at the first zero byte or at the end of the field, so a field filled to its last
// byte without a terminator is still read within its bounds.
std::string textOf(const char (&field)[kUserTextSize])
{
    return std::string(field, strnlen(field, sizeof field));
}

// What a user of the group "user" may do when the world names no groups: watch, play back and
// look things up.
bool isViewerRight(const std::string& right)
{
    // rfind with start position 0 can match only at the beginning, so this is a prefix test:
    // "Monitor_07" and "Replay_12" pass for any channel number.
    return right.rfind("Monitor", 0) == 0 || right.rfind("Replay", 0) == 0 || right == "QueryLog" ||
           right == "SysInfo" || right == "Backup";
}

// Builds the right list for a device whose world names none: 25 fixed names, then a Monitor and a
// Replay right for each channel. Four channels give 25 + 8 = 33 names.
std::vector<std::string> defaultRights(int channels)
{
    std::vector<std::string> rights = {
        "ShutDown",     "ChannelTitle",  "RecordConfig", "Backup",       "StorageManager",
        "Account",      "SysInfo",       "QueryLog",     "DelLog",       "SysUpgrade",
        "AutoMaintain", "GeneralConfig", "EncodeConfig", "CommConfig",   "NetConfig",
        "AlarmConfig",  "VideoConfig",   "PtzConfig",    "OutputConfig", "DefaultConfig",
        "PTZControl",   "Record",        "CtrlPanel",    "AlarmIO",      "Talk_01"};
    char name[16];
    // The channel count is held between 1 and 32: a device with 0 channels still gets Monitor_01
    // and Replay_01, and one with 40 stops at Monitor_32 and Replay_32.
    for (int c = 1; c <= std::min(std::max(channels, 1), 32); ++c) {
        std::snprintf(name, sizeof name, "Monitor_%02d", c);
        rights.push_back(name);
        std::snprintf(name, sizeof name, "Replay_%02d", c);
        rights.push_back(name);
    }
    return rights;
}

// Matches the exact name, case included, and returns null when there is none. The pointer goes
// into dev.users, so it must not be kept across an add or erase of users.
UserAccount* userNamed(Device& dev, const std::string& name)
{
    for (UserAccount& u : dev.users)
        if (u.name == name)
            return &u;
    return nullptr;
}

// The pointer goes into dev.groups and is valid only until that list changes. takeGroup also
// compares it by address to tell a group from another one of the same name.
const UserGroup* groupNamed(const Device& dev, const std::string& name)
{
    for (const UserGroup& g : dev.groups)
        if (g.name == name)
            return &g;
    return nullptr;
}

// Zeroes a request copy that may hold passwords when it goes out of scope, whatever the answer.
template <typename Record> struct Scrubbed
{
    Record record;
    // explicit_bzero is used because a plain memset of an object about to die may be optimised
    // away. As a destructor it runs on each return path of the request handlers.
    ~Scrubbed() { explicit_bzero(static_cast<void*>(&record), sizeof record); }
};

// Copies a request into a full record whatever its length. A short request leaves the remaining
// fields zero, which read as empty texts and zero counts; a longer one is cut at the record's
// size. Null data returns false with the record zeroed.
template <typename Record> bool readRecord(const uint8_t* data, size_t size, Record* out)
{
    std::memset(out, 0, sizeof *out);
    if (!data)
        return false;
    std::memcpy(out, data, std::min(size, sizeof *out));
    return true;
}

// The checks all come before the first write to the account, so a refused request leaves the user
// as it was. The account is found by its old name, and the record then supplies the new values.
Outcome modifyUser(Device& dev, const uint8_t* data, size_t size)
{
    Scrubbed<CONF_MODIFYUSER> copy;
    CONF_MODIFYUSER& request = copy.record;
    if (!readRecord(data, size, &request))
        return Outcome{Status::InvalidArgument, 0};
    UserAccount* user = userNamed(dev, textOf(request.oldName));
    if (!user)
        return Outcome{Status::NoSuchUser, 0};
    const USER_INFO& changed = request.user;
    const std::string name = textOf(changed.name);
    const std::string group = textOf(changed.groupName);
    // The named group must already exist; otherwise the account would belong to a group that the
    // database does not list.
    if (name.empty() || !groupNamed(dev, group))
        return Outcome{Status::InvalidArgument, 0};
    // A match is acceptable when it is the account being changed, which is the case when the name
    // stays the same. Any other match would give two accounts one name, and userNamed would find
    // only the first.
    const UserAccount* other = userNamed(dev, name);
    if (other && other != user)
        return Outcome{Status::InvalidArgument, 0};
    user->name = name;
    user->group = group;
    user->memo = textOf(changed.memo);
    // An empty password field keeps the password.
    if (changed.password[0] != 0)
        user->password = textOf(changed.password);
    // The rights are replaced as a whole, not merged, so a right missing from the request is taken
    // away.
    user->rights.clear();
    // The count comes from the request and is held between 0 and kMaxRights: -5 copies nothing,
    // and a count above the limit copies kMaxRights names.
    for (int k = 0; k < std::min<int>(std::max(changed.rightNum, 0), kMaxRights); ++k)
        user->rights.push_back(textOf(changed.rights[k]));
    user->reserved = changed.reserved;
    user->sharable = changed.sharable != 0;
    return Outcome{};
}

// Changes a password only for a caller who sends the current one. An unknown name and a wrong old
// password give different statuses, which a library above can turn into different error codes.
Outcome modifyPassword(Device& dev, const uint8_t* data, size_t size)
{
    Scrubbed<CONF_MODIFY_PSW> copy;
    CONF_MODIFY_PSW& request = copy.record;
    if (!readRecord(data, size, &request))
        return Outcome{Status::InvalidArgument, 0};
    UserAccount* user = userNamed(dev, textOf(request.userName));
    if (!user)
        return Outcome{Status::NoSuchUser, 0};
    // Both sides are compared as whole strings, so the old password must match in length and case.
    if (user->password != textOf(request.oldPassword))
        return Outcome{Status::WrongPassword, 0};
    user->password = textOf(request.newPassword);
    return Outcome{};
}

// A group's name and rights from a request: the name must be new (or the group's own), the rights
// are names of the device's right list, at most the list's size.
Outcome takeGroup(Device& dev, const USER_GROUP_INFO& in, const UserGroup* self, UserGroup* out)
{
    // The result is built in *out and may be half filled when a check fails. Callers therefore
    // pass a local group and put it into the device only after an Ok outcome.
    out->name = textOf(in.name);
    out->memo = textOf(in.memo);
    if (out->name.empty())
        return Outcome{Status::InvalidArgument, 0};
    // addGroup passes a null self, so any group of that name refuses the request. modifyGroup
    // passes the group being edited, so keeping its own name is accepted.
    const UserGroup* same = groupNamed(dev, out->name);
    if (same && same != self)
        return Outcome{Status::InvalidArgument, 0};
    out->rights.clear();
    for (int k = 0; k < std::min<int>(std::max(in.rightNum, 0), kMaxRights); ++k)
        out->rights.push_back(textOf(in.rights[k]));
    return Outcome{};
}

// The new account is built in a local and appended as the last step, so a refusal adds nothing.
// The rules are a non-empty unused name, an existing group and fewer than kMaxUsers accounts.
Outcome addUser(Device& dev, const uint8_t* data, size_t size)
{
    Scrubbed<USER_INFO> copy;
    USER_INFO& request = copy.record;
    if (!readRecord(data, size, &request))
        return Outcome{Status::InvalidArgument, 0};
    UserAccount user;
    user.name = textOf(request.name);
    user.group = textOf(request.groupName);
    if (user.name.empty() || userNamed(dev, user.name) || !groupNamed(dev, user.group) ||
        dev.users.size() >= size_t(kMaxUsers))
        return Outcome{Status::InvalidArgument, 0};
    user.password = textOf(request.password);
    user.memo = textOf(request.memo);
    for (int k = 0; k < std::min<int>(std::max(request.rightNum, 0), kMaxRights); ++k)
        user.rights.push_back(textOf(request.rights[k]));
    // Any non-zero value counts as true; userDatabaseRecord gives it back as 1.
    user.sharable = request.sharable != 0;
    user.reserved = request.reserved;
    // Appending may move the whole list, so pointers taken earlier from userNamed must not be used
    // after this.
    dev.users.push_back(std::move(user));
    return Outcome{};
}

Outcome addGroup(Device& dev, const uint8_t* data, size_t size)
{
    USER_GROUP_INFO request;
    if (!readRecord(data, size, &request))
        return Outcome{Status::InvalidArgument, 0};
    // A full list is refused before the request's name is looked at, so the answer does not depend
    // on the rest of the request.
    if (dev.groups.size() >= size_t(kMaxGroups))
        return Outcome{Status::InvalidArgument, 0};
    UserGroup group;
    const Outcome taken = takeGroup(dev, request, nullptr, &group);
    if (!taken.ok())
        return taken;
    dev.groups.push_back(std::move(group));
    return Outcome{};
}

// Found by its current name; a rename carries the group's members along.
Outcome modifyGroup(Device& dev, const uint8_t* data, size_t size)
{
    CONF_MODIFYGROUP request;
    if (!readRecord(data, size, &request))
        return Outcome{Status::InvalidArgument, 0};
    // The old name is kept as a separate copy because it is needed to find the members when the
    // new name is already known.
    const std::string oldName = textOf(request.groupName);
    auto it = std::find_if(dev.groups.begin(), dev.groups.end(),
                           [&](const UserGroup& g) { return g.name == oldName; });
    if (it == dev.groups.end())
        return Outcome{Status::NotFound, 0};
    UserGroup group;
    // The new contents go into a local first. If the name is empty or belongs to another group,
    // the existing group and its members stay unchanged.
    const Outcome taken = takeGroup(dev, request.group, &*it, &group);
    if (!taken.ok())
        return taken;
    // Accounts refer to their group by name, so each member must follow a rename or it would point
    // at a group that no longer exists. Only the name is carried over: members keep their own
    // rights lists even when the group's rights change.
    for (UserAccount& u : dev.users)
        if (u.group == oldName)
            u.group = group.name;
    *it = std::move(group);
    return Outcome{};
}

// The configuration library hands on only the user's name field.
Outcome deleteUser(Device& dev, const uint8_t* data, size_t size)
{
    char field[kUserTextSize] = {};
    if (!data)
        return Outcome{Status::InvalidArgument, 0};
    // At most one name field is read, even if more bytes arrive. A shorter request leaves zeros
    // behind the name, which end it.
    std::memcpy(field, data, std::min(size, sizeof field));
    const std::string name = textOf(field);
    auto it = std::find_if(dev.users.begin(), dev.users.end(),
                           [&](const UserAccount& u) { return u.name == name; });
    if (it == dev.users.end())
        return Outcome{Status::NoSuchUser, 0};
    // Erasing shifts the later accounts down, so iterators and pointers to them are invalid
    // afterwards.
    dev.users.erase(it);
    return Outcome{};
}

// The configuration library hands on only the group's name field.
Outcome deleteGroup(Device& dev, const uint8_t* data, size_t size)
{
    char field[kUserTextSize] = {};
    if (!data)
        return Outcome{Status::InvalidArgument, 0};
    // Read like the user name in deleteUser: no more than one field, with zeros behind a short
    // name.
    std::memcpy(field, data, std::min(size, sizeof field));
    const std::string name = textOf(field);
    auto it = std::find_if(dev.groups.begin(), dev.groups.end(),
                           [&](const UserGroup& g) { return g.name == name; });
    if (it == dev.groups.end())
        return Outcome{Status::NotFound, 0};
    // A group that still has members stays.
    for (const UserAccount& u : dev.users)
        if (u.group == name)
            return Outcome{Status::InvalidArgument, 0};
    // Reached only when no account names this group, so a deletion cannot leave a user in a
    // missing group.
    dev.groups.erase(it);
    return Outcome{};
}

} // namespace

// Fills in what a world description left out. The order matters: groups draw their rights from the
// device's list, and users then copy theirs from the groups. Parts that are already present are
// kept, so a second call on a completed database finds little or nothing to add.
void completeUserDatabase(Device& dev)
{
    if (dev.rights.empty())
        dev.rights = defaultRights(dev.channelCount());
    // Groups are derived only when the world names none at all; a world that lists some groups
    // keeps exactly those.
    if (dev.groups.empty()) {
        for (const UserAccount& u : dev.users) {
            // One group is made for each distinct name, so three users in "user" produce a single
            // group.
            if (groupNamed(dev, u.group))
                continue;
            UserGroup g;
            g.name = u.group;
            g.memo = u.group == "admin" ? "administrator group" : "user group";
            // The group "admin" receives the complete right list; any other group receives only
            // the rights that isViewerRight accepts.
            for (const std::string& r : dev.rights)
                if (u.group == "admin" || isViewerRight(r))
                    g.rights.push_back(r);
            dev.groups.push_back(g);
        }
    }
    // A user without rights inherits a copy of the group's list. If the group is not found, the
    // list stays empty.
    for (UserAccount& u : dev.users)
        if (u.rights.empty())
            if (const UserGroup* g = groupNamed(dev, u.group))
                u.rights = g->rights;
}

// Covers the seven changes that changeUserDatabase handles and the one command that reads the
// database. A new change command has to be added both here and in that switch.
bool isUserDatabaseCommand(int command)
{
    return command == SENDRA_CMD_USER_MANAGER || command == SENDRA_CMD_USER_MODIFY ||
           command == SENDRA_CMD_PASSWORD_MODIFY || command == SENDRA_CMD_GROUP_DELETE ||
           command == SENDRA_CMD_USER_ADD || command == SENDRA_CMD_GROUP_ADD ||
           command == SENDRA_CMD_GROUP_MODIFY || command == SENDRA_CMD_USER_DELETE;
}

// Builds the complete database as one fixed-size record, whatever the number of entries. Lists
// longer than the record's limits are cut, and the counts tell how many entries were written.
std::vector<uint8_t> userDatabaseRecord(const Device& dev)
{
    // The zero fill matters beyond the unused entries: the password fields are not written below,
    // so they stay empty in the answer.
    std::vector<uint8_t> bytes(sizeof(USER_MANAGE_INFO), 0);
    auto* info = reinterpret_cast<USER_MANAGE_INFO*>(bytes.data());
    // The count is limited first and the loop then runs to that same count, so the number reported
    // and the entries filled cannot differ. Groups, users and their rights follow the same
    // pattern.
    info->rightNum = int32_t(std::min<size_t>(dev.rights.size(), kMaxRights));
    for (int k = 0; k < info->rightNum; ++k)
        putText(info->rights[k], dev.rights[size_t(k)]);
    info->groupNum = int32_t(std::min<size_t>(dev.groups.size(), kMaxGroups));
    for (int k = 0; k < info->groupNum; ++k) {
        const UserGroup& g = dev.groups[size_t(k)];
        USER_GROUP_INFO& out = info->groups[k];
        putText(out.name, g.name);
        putText(out.memo, g.memo);
        out.rightNum = int32_t(std::min<size_t>(g.rights.size(), kMaxRights));
        for (int r = 0; r < out.rightNum; ++r)
            putText(out.rights[r], g.rights[size_t(r)]);
    }
    info->userNum = int32_t(std::min<size_t>(dev.users.size(), kMaxUsers));
    for (int k = 0; k < info->userNum; ++k) {
        const UserAccount& u = dev.users[size_t(k)];
        USER_INFO& out = info->users[k];
        putText(out.name, u.name);
        putText(out.groupName, u.group);
        putText(out.memo, u.memo);
        // Passwords never leave the device.
        out.reserved = u.reserved;
        out.sharable = u.sharable ? 1 : 0;
        out.rightNum = int32_t(std::min<size_t>(u.rights.size(), kMaxRights));
        for (int r = 0; r < out.rightNum; ++r)
            putText(out.rights[r], u.rights[size_t(r)]);
    }
    return bytes;
}

// Returns a copy of the same length with the password fields zeroed; the caller's request is not
// touched. Commands other than the three below are copied unchanged.
std::vector<uint8_t> requestWithoutPasswords(int command, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    // Clears only the part of a field that the request really has. With a request of 40 bytes and
    // a field of 32 bytes starting at 24, bytes 24 to 39 are cleared; a field starting at 40 or
    // later is skipped.
    auto blank = [&copy](size_t at, size_t length) {
        if (at < copy.size())
            std::fill(copy.begin() + long(at), copy.begin() + long(std::min(copy.size(), at + length)), 0);
    };
    // The offsets must follow the record each command carries: a user change holds its USER_INFO
    // inside a larger record, so two offsets are added. The password change clears two fields in
    // one run and so relies on the new password lying directly behind the old one.
    if (command == SENDRA_CMD_USER_ADD)
        blank(offsetof(USER_INFO, password), kUserTextSize);
    else if (command == SENDRA_CMD_USER_MODIFY)
        blank(offsetof(CONF_MODIFYUSER, user) + offsetof(USER_INFO, password), kUserTextSize);
    else if (command == SENDRA_CMD_PASSWORD_MODIFY)
        blank(offsetof(CONF_MODIFY_PSW, oldPassword), 2 * kUserTextSize);
    return copy;
}

// Passes a change to its handler, each of which checks the request before altering the device. The
// read command is not a change and ends in the default branch as NotSupported.
Outcome changeUserDatabase(Device& dev, int command, const uint8_t* data, size_t size)
{
    switch (command) {
    case SENDRA_CMD_USER_MODIFY:
        return modifyUser(dev, data, size);
    case SENDRA_CMD_PASSWORD_MODIFY:
        return modifyPassword(dev, data, size);
    case SENDRA_CMD_GROUP_DELETE:
        return deleteGroup(dev, data, size);
    case SENDRA_CMD_USER_ADD:
        return addUser(dev, data, size);
    case SENDRA_CMD_GROUP_ADD:
        return addGroup(dev, data, size);
    case SENDRA_CMD_GROUP_MODIFY:
        return modifyGroup(dev, data, size);
    case SENDRA_CMD_USER_DELETE:
        return deleteUser(dev, data, size);
    default:
        return Outcome{Status::NotSupported, 0};
    }
}

} // namespace devsim::detail
