// The user-info and user-list documents.
#include "core/base/AppPaths.h"
#include "core/base/Cipher.h"
#include "core/base/Secrets.h"
#include "core/stores/XmlUserInfo.h"

#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

using namespace pelko::xmluser;

namespace {

// Checks a user's profile and the list of users as documents on disk and as objects in memory.
// Tests write or save a file under a path made here, load it and compare fields, codes and
// entries; helpers build device and user entries. The password is clear in the object and
// enciphered in the file, so load and save each convert it once. A document that does not parse
// leaves the object's entries alone, while a parsed one replaces them, and reading ends at the
// first attribute that is absent.
QByteArray freshPath()
{
    return (pelko::appDirectory() + "/user-" + QUuid::createUuid().toString(QUuid::Id128) + ".xml")
        .toLocal8Bit();
}

QByteArray writeFile(const char* content)
{
    const QByteArray path = freshPath();
    QFile file(QString::fromLocal8Bit(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

QByteArray readFile(const QByteArray& path)
{
    QFile file(QString::fromLocal8Bit(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// strcpy does not look at the size of the fields, so name and address must fit them with their
// terminator.
CXmlUserDevice device(const char* name, const char* ip, int port, int type = 0)
{
    CXmlUserDevice d;
    std::strcpy(d.DeviceName, name);
    std::strcpy(d.DeviceIP, ip);
    d.DevicePort = port;
    d.DeviceType = type;
    return d;
}

// The walk's position lives in the object, so this takes a non-const reference and starts over any
// walk under way. Any code but 0 ends it, as an empty list does at once.
std::vector<std::string> deviceIps(CXmlUserInfo& info)
{
    std::vector<std::string> ips;
    CXmlUserDevice d;
    for (int r = info.firstDevice(&d); r == 0; r = info.nextDevice(&d))
        ips.push_back(d.DeviceIP);
    return ips;
}

TEST(UserInfoDocument, SavedProfileLoadsBackWithThePasswordEnciphered)
{
    CXmlUserInfo info;
    // Above 2147483647, so it must be written and read as unsigned.
    info.UserID = 4000000000u;
    std::strcpy(info.UserName, "operator");
    std::strcpy(info.UserPassword, "s3cret & more");
    std::strcpy(info.PicturePath, "/pics/op.png");
    std::strcpy(info.UserPhone, "+1 555");
    info.UserType = 2;
    info.UserPower = 0x7f;
    ASSERT_EQ(info.addDevice(device("Gate", "127.0.0.5", 34567, 2)), 0);
    ASSERT_EQ(info.addDevice(device("Yard", "127.0.0.6", 80)), 0);
    // Name and port differ from the first entry; the address alone makes it a duplicate.
    EXPECT_EQ(info.addDevice(device("Other", "127.0.0.5", 1)), -1) << "one entry per address";
    const QByteArray path = freshPath();
    ASSERT_EQ(info.save(path.constData()), kOk);

    const QByteArray text = readFile(path);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>")) << text.constData();
    EXPECT_FALSE(text.contains("s3cret")) << "the password is never written in clear";
    // Computed with the shared cipher function, so the check shows which key and text save uses,
    // not that the cipher itself is right.
    const QByteArray cipher = pelko::encryptPasswordHex("s3cret & more", pelko::secrets().clientKey);
    // The whole start tag is one string, so the order of the attributes counts too; UserPower 0x7f
    // is written in decimal as 127.
    EXPECT_TRUE(
        text.contains("<Userinfo UserName=\"operator\" PicturePath=\"/pics/op.png\" UserPhone=\"+1 555\" "
                      "UserPassword=\"" +
                      cipher + "\" UserID=\"4000000000\" UserType=\"2\" UserPower=\"127\">"))
        << text.constData();
    EXPECT_TRUE(text.contains("<UserDevice DeviceName=\"Gate\" DeviceIP=\"127.0.0.5\" DeviceType=\"2\" "
                              "DevicePort=\"34567\" />"))
        << text.constData();

    CXmlUserInfo loaded;
    ASSERT_EQ(loaded.load(path.constData()), kOk);
    EXPECT_EQ(loaded.UserID, 4000000000u);
    EXPECT_STREQ(loaded.UserName, "operator");
    EXPECT_STREQ(loaded.UserPassword, "s3cret & more");
    EXPECT_STREQ(loaded.PicturePath, "/pics/op.png");
    EXPECT_STREQ(loaded.UserPhone, "+1 555");
    EXPECT_EQ(loaded.UserType, 2);
    EXPECT_EQ(loaded.UserPower, 0x7f);
    EXPECT_EQ(deviceIps(loaded), (std::vector<std::string>{"127.0.0.5", "127.0.0.6"}));

    // Saved again: still enciphered once, not the cipher text of the cipher text.
    ASSERT_EQ(loaded.save(path.constData()), kOk);
    CXmlUserInfo again;
    ASSERT_EQ(again.load(path.constData()), kOk);
    // Enciphering twice would give hex text here, since load deciphers once.
    EXPECT_STREQ(again.UserPassword, "s3cret & more");
}

TEST(UserInfoDocument, AnOlderDocumentWithAPasswordInClearStillLoads)
{
    CXmlUserInfo info;
    ASSERT_EQ(
        info.load(
            writeFile("<Userinfo UserName=\"u\" PicturePath=\"\" UserPhone=\"\" UserPassword=\"plain pw\" "
                      "UserID=\"3\" UserType=\"1\" UserPower=\"2\"/>")
                .constData()),
        kOk);
    // The value is not hex cipher text, and load has to hand it over unchanged.
    EXPECT_STREQ(info.UserPassword, "plain pw");
}

TEST(UserInfoDocument, LoadCodesKeepTheDevicesReadBefore)
{
    // A complete start tag for the cases about devices. UserPassword is there but empty, which is
    // no error: the last case loads with kOk.
    const char* head =
        "<Userinfo UserName=\"u\" PicturePath=\"p\" UserPhone=\"1\" UserPassword=\"\" UserID=\"3\" "
        "UserType=\"1\" UserPower=\"2\">";
    const struct
    {
        std::string content;
        int code;
        // Addresses expected after the load, in order. Where the second of three devices has no
        // DeviceIP, the first stays and the third is not read.
        std::vector<std::string> devices;
    } cases[] = {
        {"<Userinfo", kUnreadable, {"127.0.0.9"}},
        {"<User/>", kNoRoot, {}},
        {"<Userinfo UserName=\"u\" PicturePath=\"p\" UserPassword=\"\" UserID=\"3\" UserType=\"1\" "
         "UserPower=\"2\"/>",
         kMissingText,
         {}},
        {"<Userinfo UserName=\"u\" PicturePath=\"p\" UserPhone=\"1\" UserPassword=\"\" UserType=\"1\" "
         "UserPower=\"2\"/>",
         kMissingInteger,
         {}},
        {std::string(head) +
             "<UserDevice DeviceName=\"a\" DeviceIP=\"127.0.0.1\" DeviceType=\"0\" DevicePort=\"1\"/>"
             "<UserDevice DeviceName=\"b\" DeviceType=\"0\" DevicePort=\"1\"/>"
             "<UserDevice DeviceName=\"c\" DeviceIP=\"127.0.0.3\" DeviceType=\"0\" DevicePort=\"1\"/>"
             "</Userinfo>",
         kMissingText,
         {"127.0.0.1"}},
        {std::string(head) +
             "<UserDevice DeviceName=\"a\" DeviceIP=\"127.0.0.1\" DeviceType=\"0\"/></Userinfo>",
         kMissingInteger,
         {}},
        {std::string(head) +
             "<UserDevice DeviceName=\"a\" DeviceIP=\"127.0.0.1\" DeviceType=\"0\" DevicePort=\"1\"/>"
             "<UserDevice DeviceName=\"a2\" DeviceIP=\"127.0.0.1\" DeviceType=\"0\" DevicePort=\"2\"/>"
             "</Userinfo>",
         kOk,
         {"127.0.0.1", "127.0.0.1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        CXmlUserInfo info;
        // Survives only the document that does not parse; a wrong root already empties the list.
        // The last case holds one address twice, which load accepts although addDevice would
        // refuse it.
        info.addDevice(device("kept", "127.0.0.9", 1));
        EXPECT_EQ(info.load(writeFile(c.content.c_str()).constData()), c.code);
        EXPECT_EQ(deviceIps(info), c.devices);
    }
    CXmlUserInfo info;
    EXPECT_EQ(info.load(nullptr), kNoPath);
    EXPECT_EQ(info.save(nullptr), kNoPath);
}

TEST(UserInfoDocument, DeviceEntriesAndCopies)
{
    CXmlUserInfo info;
    info.addDevice(device("a", "127.0.0.1", 1));
    info.addDevice(device("b", "127.0.0.2", 2));
    // The address finds the entry, and name and port are replaced: b with port 2 becomes b2 with
    // port 22 in the same place.
    EXPECT_EQ(info.updateDevice(device("b2", "127.0.0.2", 22)), 0);
    EXPECT_EQ(info.updateDevice(device("x", "127.0.0.3", 3)), -1);
    EXPECT_TRUE(info.hasDevice("127.0.0.2"));
    EXPECT_FALSE(info.hasDevice(nullptr));
    std::strcpy(info.UserName, "n");
    info.UserPower = 9;

    auto copy = info.clone();
    EXPECT_STREQ(copy->UserName, "n");
    EXPECT_EQ(copy->UserPower, 9);
    CXmlUserDevice d;
    ASSERT_EQ(copy->firstDevice(&d), 0);
    ASSERT_EQ(copy->nextDevice(&d), 0);
    EXPECT_STREQ(d.DeviceName, "b2");
    EXPECT_EQ(d.DevicePort, 22);
    EXPECT_EQ(copy->nextDevice(&d), -1);
    EXPECT_EQ(info.copyFrom(nullptr), -1);

    // Only the address is compared: the empty name and port 0 do not match the entry, and it is
    // removed all the same.
    EXPECT_EQ(info.removeDevice(device("", "127.0.0.1", 0)), 0);
    EXPECT_EQ(info.removeDevice(device("", "127.0.0.1", 0)), -1);
    EXPECT_EQ(deviceIps(info), (std::vector<std::string>{"127.0.0.2"}));
    EXPECT_EQ(copy->deviceCount(), 2u) << "the clone is a copy";
    info.clearDevices();
    EXPECT_EQ(info.firstDevice(&d), -1);
}

// Leaves UserID alone, because addUser gives the id and answers it. The name must fit the field,
// as strcpy does not check.
CXmlUserEntry user(const char* name)
{
    CXmlUserEntry u;
    std::strcpy(u.UserName, name);
    return u;
}

TEST(UserListDocument, IdsNamesAndTheCounter)
{
    CXmlUserList list;
    EXPECT_EQ(list.addUser(user("Anna")), 1);
    EXPECT_EQ(list.addUser(user("Bert")), 2);
    EXPECT_EQ(list.addUser(user("anna")), -1) << "letter case is ignored";
    const QByteArray path = freshPath();
    ASSERT_EQ(list.save(path.constData()), kOk);
    // The counter holds the next id to give, 3 after users 1 and 2, and the loaded list below goes
    // on from it.
    EXPECT_TRUE(readFile(path).contains("<GlobalID ID=\"3\" />"));

    CXmlUserList loaded;
    ASSERT_EQ(loaded.load(path.constData()), kOk);
    EXPECT_EQ(loaded.globalId(), 3u);
    CXmlUserEntry entry;
    ASSERT_EQ(loaded.getUser(2, &entry), 0);
    EXPECT_STREQ(entry.UserName, "Bert");
    EXPECT_EQ(entry.UserID, 2);
    EXPECT_EQ(loaded.addUser(user("Carl")), 3);

    // A document without GlobalID keeps the counter; an id it holds is not given out again.
    CXmlUserList counter;
    counter.addUser(user("x"));
    counter.addUser(user("y")); // the counter is 3 now
    ASSERT_EQ(counter.load(writeFile("<Userinfo><User UserID=\"4\" UserName=\"Dora\"/><User UserID=\"9\" "
                                     "UserName=\"Emil\"/></Userinfo>")
                               .constData()),
              kOk);
    // The document's two users replaced x and y; the counter stayed at 3, below both of their ids.
    EXPECT_EQ(counter.userCount(), 2u);
    EXPECT_EQ(counter.addUser(user("Fritz")), 3);
    // After 3 the counter stands at 4, which is taken, so it moves on to 5; otherwise the new user
    // would clash with Dora.
    EXPECT_EQ(counter.addUser(user("Gustav")), 5) << "id 4 is Dora's";
    ASSERT_EQ(counter.getUser(4, &entry), 0);
    EXPECT_STREQ(entry.UserName, "Dora");

    // Walking with removal.
    ASSERT_EQ(counter.first(&entry), 0);
    // The walk goes by id, 3, 4, 5, 9, and not by the order of adding, in which 4 and 9 came
    // first.
    EXPECT_EQ(entry.UserID, 3);
    ASSERT_EQ(counter.next(&entry, true), 0); // removes 3
    EXPECT_EQ(entry.UserID, 4);
    ASSERT_EQ(counter.next(&entry), 0);
    EXPECT_EQ(entry.UserID, 5);
    ASSERT_EQ(counter.next(&entry), 0);
    EXPECT_EQ(entry.UserID, 9);
    EXPECT_EQ(counter.next(&entry), -1);
    EXPECT_EQ(counter.getUser(3, &entry), -1);
    EXPECT_EQ(counter.removeUser("emil"), -1) << "removal by name compares exactly";
    EXPECT_EQ(counter.removeUser("Emil"), 0);
    EXPECT_EQ(counter.removeUser(int32_t(4)), 0);
    EXPECT_EQ(counter.removeUser(int32_t(4)), -1);

    // One user, id 5, is left at this point, after 3, 9 and 4 were removed.
    auto copy = counter.clone();
    EXPECT_EQ(copy->userCount(), counter.userCount());
    EXPECT_EQ(copy->globalId(), counter.globalId());
}

TEST(UserListDocument, LoadCodes)
{
    const struct
    {
        const char* content;
        int code;
        // Users expected after the load. The unparsed document keeps the one added before; two
        // entries with id 1 end as one, without an error.
        size_t users;
    } cases[] = {
        {"<Userinfo", kUnreadable, 1},
        {"<Users/>", kNoRoot, 0},
        {"<Userinfo><GlobalID/></Userinfo>", kMissingInteger, 0},
        {"<Userinfo><User UserID=\"1\" UserName=\"a\"/><User UserName=\"b\"/></Userinfo>", kMissingInteger,
         1},
        {"<Userinfo><User UserID=\"1\" UserName=\"a\"/><User UserID=\"2\"/></Userinfo>", kMissingText, 1},
        {"<Userinfo><User UserID=\"1\" UserName=\"a\"/><User UserID=\"1\" UserName=\"b\"/></Userinfo>", kOk,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        CXmlUserList list;
        list.addUser(user("before"));
        EXPECT_EQ(list.load(writeFile(c.content).constData()), c.code);
        EXPECT_EQ(list.userCount(), c.users);
    }
    CXmlUserList list;
    EXPECT_EQ(list.load(nullptr), kNoPath);
}

} // namespace
