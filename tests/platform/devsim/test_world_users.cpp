// A device's own user database: read whole, one user, password or group changed at a time, and
// the logins that follow the change.
#include "platform/configrecords/DeviceUsers.h"
#include "platform/sendra/SendraWire.h"
#include "tests/platform/devsim/world_fixture.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace devsim::test {
namespace {

using namespace configrecords;

// Reads at most the field's full size, so a name that fills the field to its last byte, with no
// closing zero, still gives a string and no read past the end.
std::string text(const char (&field)[kUserTextSize])
{
    return std::string(field, strnlen(field, sizeof field));
}

// Clears the whole field before it copies, because the tests reuse one request: "x" put over
// "watcher" must leave no "atcher" behind it. A longer value is cut to one byte less than the
// field, so a zero always ends it; an empty value leaves the field all zero.
void put(char (&field)[kUserTextSize], const std::string& value)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, value.data(), std::min(value.size(), sizeof field - 1));
}

// The checks in here are EXPECTs, since gtest's ASSERTs need a function that returns void. After a
// failed read the caller therefore still gets a record, zeroed where no bytes arrived, with counts
// of 0 if nothing came. The copy is bounded by the smaller of the two sizes, so an answer of the
// wrong length fails the test without overrunning the record.
std::unique_ptr<USER_MANAGE_INFO> readUsers(int session)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(World::instance()
                    .getConfig(session, SENDRA_CMD_USER_MANAGER, -1, sizeof(USER_MANAGE_INFO), &bytes, 1000)
                    .ok());
    auto info = std::make_unique<USER_MANAGE_INFO>();
    std::memset(info.get(), 0, sizeof *info);
    EXPECT_EQ(bytes.size(), sizeof *info);
    std::memcpy(info.get(), bytes.data(), std::min(bytes.size(), sizeof *info));
    return info;
}

// The result points into info and is good only as long as info lives. A caller that keeps the
// pointer must keep the record in a variable; a call on a temporary readUsers() result may use it
// only within the same expression.
const USER_INFO* user(const USER_MANAGE_INFO& info, const std::string& name)
{
    for (int k = 0; k < info.userNum; ++k)
        if (text(info.users[k].name) == name)
            return &info.users[k];
    return nullptr;
}

// Sends the record's bytes as they lie in memory, so Record must be a plain struct without
// pointers, and the caller zeroes it first: fields it never sets go out too.
template <typename Record> Outcome send(int session, int command, const Record& record)
{
    return World::instance().setConfig(session, command, -1, reinterpret_cast<const uint8_t*>(&record),
                                       sizeof record, 1000);
}

// "NVR" of the test world: admin/secret in group admin, viewer/view in group user, guest (locked).
class WorldUsers : public ::testing::Test
{
protected:
    // World is one shared instance and the tests rename, add and delete its users, so the world is
    // loaded anew before each test; the fixed counts and passwords below rest on that. A failed
    // ASSERT here keeps the test body from running without a session.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(World::instance().loadJson(testWorldJson(), {}, &error)) << error;
        session = loginTo("127.0.0.11", "admin", "secret");
        ASSERT_GT(session, 0);
    }
    int session = 0;
};

TEST_F(WorldUsers, TheDatabaseListsRightsGroupsAndUsersWithoutPasswords)
{
    auto info = readUsers(session);
    EXPECT_GT(info->rightNum, 20);
    // An ASSERT, because the lines below index groups[1].
    ASSERT_EQ(info->groupNum, 2);
    EXPECT_EQ(text(info->groups[0].name), "admin");
    EXPECT_EQ(info->groups[0].rightNum, info->rightNum);
    EXPECT_EQ(text(info->groups[1].name), "user");
    EXPECT_LT(info->groups[1].rightNum, info->rightNum);
    EXPECT_GT(info->groups[1].rightNum, 0);
    ASSERT_EQ(info->userNum, 3);
    const USER_INFO* viewer = user(*info, "viewer");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(text(viewer->groupName), "user");
    // The world's JSON gives viewer a group but no rights of its own, so the count has to come
    // from the group.
    EXPECT_EQ(viewer->rightNum, info->groups[1].rightNum);
    EXPECT_EQ(viewer->sharable, 1);
    for (int k = 0; k < info->userNum; ++k)
        EXPECT_EQ(info->users[k].password[0], 0) << text(info->users[k].name);
}

TEST_F(WorldUsers, ModifyUserChangesWhatTheNextReadShowsAndKeepsAnEmptyPassword)
{
    auto request = std::make_unique<CONF_MODIFYUSER>();
    std::memset(request.get(), 0, sizeof *request);
    put(request->oldName, "viewer");
    put(request->user.name, "watcher");
    put(request->user.groupName, "admin");
    put(request->user.memo, "night shift");
    // One right only, though the new group is admin: the read below must show the user's own list
    // as sent, not the group's.
    request->user.rightNum = 1;
    put(request->user.rights[0], "Monitor_01");
    request->user.reserved = 7;
    request->user.sharable = 0;
    ASSERT_TRUE(send(session, SENDRA_CMD_USER_MODIFY, *request).ok());

    auto info = readUsers(session);
    EXPECT_EQ(user(*info, "viewer"), nullptr);
    const USER_INFO* watcher = user(*info, "watcher");
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(text(watcher->groupName), "admin");
    EXPECT_EQ(text(watcher->memo), "night shift");
    ASSERT_EQ(watcher->rightNum, 1);
    EXPECT_EQ(text(watcher->rights[0]), "Monitor_01");
    EXPECT_EQ(watcher->reserved, 7);
    EXPECT_EQ(watcher->sharable, 0);
    // The empty password field kept the old password.
    EXPECT_GT(loginTo("127.0.0.11", "watcher", "view"), 0);

    // Refused: an unknown user, a group the device lacks, a name another user has.
    struct Case
    {
        const char* oldName;
        const char* name;
        const char* group;
    };
    for (const Case& c : {Case{"nobody", "x", "admin"}, Case{"watcher", "x", "operators"},
                          Case{"watcher", "admin", "admin"}}) {
        SCOPED_TRACE(c.oldName + std::string(" ") + c.name + " " + c.group);
        // Only these three fields change between the cases; the rest of the request stays as the
        // accepted change above left it.
        put(request->oldName, c.oldName);
        put(request->user.name, c.name);
        put(request->user.groupName, c.group);
        EXPECT_FALSE(send(session, SENDRA_CMD_USER_MODIFY, *request).ok());
    }
    // The second case asked for watcher to become "x", so finding watcher shows that the refusal
    // left the name alone.
    EXPECT_NE(user(*readUsers(session), "watcher"), nullptr);
}

TEST_F(WorldUsers, ModifyPasswordChecksTheOldOneAndLoginsTakeTheNewOne)
{
    CONF_MODIFY_PSW request;
    std::memset(&request, 0, sizeof request);
    put(request.userName, "viewer");
    put(request.oldPassword, "wrong");
    put(request.newPassword, "n3w");
    EXPECT_EQ(send(session, SENDRA_CMD_PASSWORD_MODIFY, request).status, Status::WrongPassword);
    // The old password still logs in, so the refused request changed nothing.
    EXPECT_GT(loginTo("127.0.0.11", "viewer", "view"), 0);

    // Only the old password is corrected; the user name and "n3w" are still in the request.
    put(request.oldPassword, "view");
    ASSERT_TRUE(send(session, SENDRA_CMD_PASSWORD_MODIFY, request).ok());
    // What the device keeps of the request names the user but holds no password.
    const std::vector<uint8_t> kept = World::instance().configRecord(1, SENDRA_CMD_PASSWORD_MODIFY, -1);
    ASSERT_EQ(kept.size(), sizeof request);
    // The string ends at the first zero byte, so this compares the name alone.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.data())), "viewer");
    // Skips the 32 bytes of the name and expects 64 zeros after it, the two password fields at 32
    // bytes each.
    EXPECT_EQ(std::count(kept.begin() + 32, kept.end(), 0), 64);
    EXPECT_LE(loginTo("127.0.0.11", "viewer", "view"), 0);
    EXPECT_GT(loginTo("127.0.0.11", "viewer", "n3w"), 0);
}

TEST_F(WorldUsers, DeleteGroupRefusesAGroupWithMembers)
{
    // The configuration library hands on the group's name field only.
    char name[kUserTextSize] = {};
    std::strcpy(name, "user");
    EXPECT_FALSE(World::instance()
                     .setConfig(session, SENDRA_CMD_GROUP_DELETE, -1, reinterpret_cast<const uint8_t*>(name),
                                sizeof name, 1000)
                     .ok());
    EXPECT_EQ(readUsers(session)->groupNum, 2);

    // Moved out of the group, the group can go.
    auto request = std::make_unique<CONF_MODIFYUSER>();
    std::memset(request.get(), 0, sizeof *request);
    put(request->oldName, "viewer");
    // The new name equals the old one: a user's own name must not count as taken.
    put(request->user.name, "viewer");
    put(request->user.groupName, "admin");
    ASSERT_TRUE(send(session, SENDRA_CMD_USER_MODIFY, *request).ok());
    ASSERT_TRUE(World::instance()
                    .setConfig(session, SENDRA_CMD_GROUP_DELETE, -1, reinterpret_cast<const uint8_t*>(name),
                               sizeof name, 1000)
                    .ok());
    auto info = readUsers(session);
    ASSERT_EQ(info->groupNum, 1);
    EXPECT_EQ(text(info->groups[0].name), "admin");
    std::strcpy(name, "user");
    // The group is gone by now, so the answer is NotFound and no longer a refusal over members.
    EXPECT_EQ(World::instance()
                  .setConfig(session, SENDRA_CMD_GROUP_DELETE, -1, reinterpret_cast<const uint8_t*>(name),
                             sizeof name, 1000)
                  .status,
              Status::NotFound);
}

TEST_F(WorldUsers, AddedUsersLogInAndTheDatabaseStopsAtSixtyUsersAndFiftyGroups)
{
    auto request = std::make_unique<USER_INFO>();
    std::memset(request.get(), 0, sizeof *request);
    put(request->name, "op1");
    put(request->password, "op1pass");
    put(request->groupName, "user");
    request->rightNum = 1;
    put(request->rights[0], "Monitor_01");
    request->sharable = 1;
    ASSERT_TRUE(send(session, SENDRA_CMD_USER_ADD, *request).ok());
    EXPECT_GT(loginTo("127.0.0.11", "op1", "op1pass"), 0);
    const auto users = readUsers(session); // op1 points into it
    const USER_INFO* op1 = user(*users, "op1");
    ASSERT_NE(op1, nullptr);
    EXPECT_EQ(op1->rightNum, 1);
    EXPECT_EQ(op1->password[0], 0);
    // What the device keeps of the request holds no password.
    const std::vector<uint8_t> kept = World::instance().configRecord(1, SENDRA_CMD_USER_ADD, -1);
    ASSERT_EQ(kept.size(), sizeof(USER_INFO));
    EXPECT_EQ(kept[offsetof(USER_INFO, password)], 0);

    // Refused: the same name again, an unknown group, an empty name.
    EXPECT_FALSE(send(session, SENDRA_CMD_USER_ADD, *request).ok());
    // Each refused request has one thing wrong: op2 is a new name, so only the group can be the
    // reason, and below the group is valid again, so only the empty name can be.
    put(request->name, "op2");
    put(request->groupName, "operators");
    EXPECT_FALSE(send(session, SENDRA_CMD_USER_ADD, *request).ok());
    put(request->name, "");
    put(request->groupName, "user");
    EXPECT_FALSE(send(session, SENDRA_CMD_USER_ADD, *request).ok());

    // Four users now: 56 more fill the database, the 61st is refused.
    for (int k = 0; k < 56; ++k) {
        // Group, password and rights stay as set for op1, with "user" put back above; only the
        // name has to be new each time.
        put(request->name, "u" + std::to_string(k));
        ASSERT_TRUE(send(session, SENDRA_CMD_USER_ADD, *request).ok()) << k;
    }
    // Exactly 60 also shows that the three refused adds took no place: 3 from the world, op1 and
    // 56 more.
    EXPECT_EQ(readUsers(session)->userNum, 60);
    put(request->name, "one-too-many");
    EXPECT_FALSE(send(session, SENDRA_CMD_USER_ADD, *request).ok());

    auto group = std::make_unique<USER_GROUP_INFO>();
    std::memset(group.get(), 0, sizeof *group);
    put(group->name, "admin");
    EXPECT_FALSE(send(session, SENDRA_CMD_GROUP_ADD, *group).ok()); // a name the device has
    // The world's 2 groups and these 48 make 50; the refused "admin" above took no place.
    for (int k = 0; k < 48; ++k) {
        put(group->name, "g" + std::to_string(k));
        ASSERT_TRUE(send(session, SENDRA_CMD_GROUP_ADD, *group).ok()) << k;
    }
    EXPECT_EQ(readUsers(session)->groupNum, 50);
    put(group->name, "g-extra");
    EXPECT_FALSE(send(session, SENDRA_CMD_GROUP_ADD, *group).ok());
}

TEST_F(WorldUsers, ModifyGroupRenamesItWithItsMembersAndDeleteUserTakesTheName)
{
    auto request = std::make_unique<CONF_MODIFYGROUP>();
    std::memset(request.get(), 0, sizeof *request);
    put(request->groupName, "user");
    put(request->group.name, "viewers");
    put(request->group.memo, "watch only");
    request->group.rightNum = 1;
    put(request->group.rights[0], "Replay_01");
    ASSERT_TRUE(send(session, SENDRA_CMD_GROUP_MODIFY, *request).ok());
    auto info = readUsers(session);
    ASSERT_EQ(info->groupNum, 2);
    // The renamed group keeps its place in the list, still second after admin.
    EXPECT_EQ(text(info->groups[1].name), "viewers");
    EXPECT_EQ(text(info->groups[1].memo), "watch only");
    ASSERT_EQ(info->groups[1].rightNum, 1);
    EXPECT_EQ(text(user(*info, "viewer")->groupName), "viewers");

    // Refused: the old name is gone; a rename onto another group's name.
    EXPECT_EQ(send(session, SENDRA_CMD_GROUP_MODIFY, *request).status, Status::NotFound);
    // Names the group as it is now called, so the clash with admin is the only reason left to
    // refuse.
    put(request->groupName, "viewers");
    put(request->group.name, "admin");
    EXPECT_FALSE(send(session, SENDRA_CMD_GROUP_MODIFY, *request).ok());

    char name[kUserTextSize] = {};
    std::strcpy(name, "viewer");
    ASSERT_TRUE(World::instance()
                    .setConfig(session, SENDRA_CMD_USER_DELETE, -1, reinterpret_cast<const uint8_t*>(name),
                               sizeof name, 1000)
                    .ok());
    EXPECT_EQ(user(*readUsers(session), "viewer"), nullptr);
    EXPECT_LE(loginTo("127.0.0.11", "viewer", "view"), 0);
    // A second delete finds no such user; for a missing user the status is NoSuchUser, where a
    // missing group gives NotFound.
    EXPECT_EQ(World::instance()
                  .setConfig(session, SENDRA_CMD_USER_DELETE, -1, reinterpret_cast<const uint8_t*>(name),
                             sizeof name, 1000)
                  .status,
              Status::NoSuchUser);
}

} // namespace
} // namespace devsim::test
