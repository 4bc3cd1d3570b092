// Every XML document of the stores against what may stand in its file's place: a directory, a
// pipe, a deep or oversized document, an element of too many attributes. Each is refused as if
// there were no file, reported with one line in the error log, and a save in the place of a
// directory or pipe is refused without waiting.
#include "core/base/AppPaths.h"
#include "core/base/WriteLogThread.h"
#include "core/stores/XmlAlarmLink.h"
#include "core/stores/XmlBackup.h"
#include "core/stores/XmlMonitorScheme.h"
#include "core/stores/XmlUserInfo.h"
#include "platform/xmlguard/XmlGuard.h"
#include "tests/support/HostileXml.h"

#include <QFileInfo>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using pelko::test::HostileXmlCase;

// Puts the same set of hostile and ordinary documents in front of several XML stores and checks
// load, object state, save and error log. checkHostileFiles builds the cases from a store's size
// limit and a valid document, and gives each case a path of its own. The store's function then
// loads that path, checks the object and answers a save to it. The log is judged after the last
// case, since its lines are queued and reach the file when the log thread is destroyed.
constexpr int kUnreadable = -102; // every store's code for a file not read or not written

struct Loader
{
    qint64 maxBytes;
    // Must load with code 0 and differ from the values the object holds before, or the checks
    // could not tell a read file from a refused one.
    QByteArray good;
    // Loads the file into an object holding earlier values and checks what it holds after a
    // loaded or a refused file; answers the object's save to the same path.
    std::function<int(const QByteArray& path, bool refused)> loadCheckAndSave;
};

// Asks lstat about the entry itself and opens nothing: opening a pipe for reading would wait for a
// writer. A path that is not there answers false, since st_mode is looked at only when lstat
// succeeded.
bool isPipe(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Counts log lines, not mentions, so a line with the path twice counts once. The space after the
// path keeps a longer name with the same beginning from matching, so the log has to put a space
// there.
int countLinesNaming(const QByteArray& log, const QString& path)
{
    int n = 0;
    for (const QByteArray& line : log.split('\n'))
        n += QString::fromLocal8Bit(line).contains(path + QLatin1Char(' ')) ? 1 : 0;
    return n;
}

void checkHostileFiles(const char* name, const Loader& loader)
{
    const std::vector<HostileXmlCase> cases = pelko::test::hostileXmlCases(loader.good, loader.maxBytes);
    CWriteLogThread::destroyInstance(); // the next one writes into this case's directory
    std::vector<std::pair<QString, bool>> reported;
    int n = 0;
    for (const HostileXmlCase& c : cases) {
        SCOPED_TRACE(std::string(name) + ": " + c.what);
        const QString path =
            pelko::appDirectory() + QStringLiteral("/%1-%2.xml").arg(QLatin1String(name)).arg(n++);
        ASSERT_TRUE(c.make(path));
        const int saved = loader.loadCheckAndSave(QFile::encodeName(path), c.refused);
        reported.emplace_back(path, c.refused);
        // An ordinary file that was refused may be overwritten by the save, so the result is
        // checked only for a directory or pipe.
        if (c.notAFile) {
            EXPECT_EQ(saved, kUnreadable);
            EXPECT_TRUE(QFileInfo(path).isDir() || isPipe(path)) << "what stood there stays";
        }
    }
    // The name has to be fetched before the next line destroys the object that knows it.
    const QString logName = CWriteLogThread::instance()->fileName();
    CWriteLogThread::destroyInstance(); // writes every queued line
    QFile logFile(logName);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QByteArray log = logFile.readAll();
    // The count covers the load and the save of a case together: a refused directory whose save is
    // refused too must leave exactly one line, and an accepted file none.
    for (const auto& [path, refused] : reported)
        EXPECT_EQ(countLinesNaming(log, path), refused ? 1 : 0) << path.toStdString();
}

TEST(XmlHostileFiles, AlarmLinkFile)
{
    checkHostileFiles("alarmlink",
                      {CXmlAlarmLinkManager::kMaxFileBytes,
                       "<AlarmLink><AlarmDevice DevID=\"3\" Channel=\"1\" ChannelType=\"0\"/></AlarmLink>",
                       [](const QByteArray& path, bool refused) {
                           CXmlAlarmLinkManager links;
                           links.addDevice(99, 0, 0);
                           EXPECT_EQ(links.load(path.constData()), refused ? kUnreadable : 0);
                           // An unread file frees nothing; a read one replaces the entries.
                           EXPECT_EQ(links.deviceCount(), 1u);
                           // The count is 1 in both outcomes, so these two checks tell device 99
                           // kept from device 3 read.
                           EXPECT_EQ(links.contains(99, 0, 0), refused);
                           EXPECT_EQ(links.contains(3, 1, 0), !refused);
                           return links.save(path.constData());
                       }});
}

TEST(XmlHostileFiles, BackupFile)
{
    checkHostileFiles("backup",
                      {pelko::xmlguard::kLargeFileBytes,
                       "<BackupManager><Maininfo Name=\"nightly\" PacketTime=\"30\"><Disk Diskid=\"2\"/>"
                       "</Maininfo></BackupManager>",
                       [](const QByteArray& path, bool refused) {
                           CXmlBackUpManager backup;
                           backup.addDisk(9);
                           std::strcpy(backup.Name, "earlier");
                           EXPECT_EQ(backup.load(path.constData()), refused ? kUnreadable : 0);
                           EXPECT_STREQ(backup.Name, refused ? "earlier" : "nightly");
                           // 15 is what a new object holds, as the test does not set PacketTime;
                           // 30 comes from the document.
                           EXPECT_EQ(backup.PacketTime, refused ? 15 : 30);
                           // Unlike Name, the disk added before does not survive a refused load:
                           // the disks are emptied either way, and disk 2 of the document is then
                           // the single one.
                           EXPECT_EQ(backup.diskCount(), refused ? 0u : 1u);
                           // Takes no path, so it goes to the one given to load, which the store
                           // must keep even when that load was refused.
                           return backup.save();
                       }});
}

TEST(XmlHostileFiles, BackupPeriodFile)
{
    checkHostileFiles(
        "backupPeriod",
        {pelko::xmlguard::kSmallFileBytes,
         "<BackupManager><Weeks><Week WeekNo=\"3\"><Period Status=\"1\"/></Week></Weeks></BackupManager>",
         [](const QByteArray& path, bool refused) {
             CXmlBackupPeriodTimeManager periods;
             periods.addWeek(5);
             EXPECT_EQ(periods.load(path.constData()), refused ? kUnreadable : 0);
             // The refused load leaves no weeks at all, not even week 5 added before.
             EXPECT_EQ(periods.weeks().size(), refused ? 0u : 1u);
             EXPECT_EQ(periods.findWeek(3) != nullptr, !refused);
             return periods.save();
         }});
}

TEST(XmlHostileFiles, DriveList)
{
    checkHostileFiles(
        "drives", {pelko::xmlguard::kSmallFileBytes, "<DrivesInfo><Drive FilePath=\"/mnt/a\"/></DrivesInfo>",
                   [](const QByteArray& path, bool refused) {
                       CXmlDrivesInfo drives;
                       drives.addDrive(QStringLiteral("/earlier"));
                       EXPECT_EQ(drives.load(path.constData()), refused ? kUnreadable : 0);
                       EXPECT_EQ(drives.drives(), QStringList{refused ? QStringLiteral("/earlier")
                                                                      : QStringLiteral("/mnt/a")});
                       return drives.save(path.constData());
                   }});
}

TEST(XmlHostileFiles, MonitorSchemeFile)
{
    checkHostileFiles(
        "scheme",
        {pelko::xmlguard::kLargeFileBytes,
         "<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"night\" windows=\"4\"/></Tasks>"
         "</MonitorScheme>",
         [](const QByteArray& path, bool refused) {
             XMLMonitorScheme scheme;
             EXPECT_EQ(scheme.load(path.constData()), refused ? kUnreadable : 0);
             EXPECT_EQ(scheme.taskCount(), refused ? 0u : 1u);
             // Checked before the save, which puts its own text here when it fails.
             if (refused) {
                 EXPECT_STREQ(scheme.lastError(), "Load File Failed");
             }
             return scheme.save();
         }});
}

TEST(XmlHostileFiles, UserInfoFile)
{
    checkHostileFiles(
        "userinfo",
        {pelko::xmlguard::kSmallFileBytes,
         "<Userinfo UserName=\"ann\" PicturePath=\"\" UserPhone=\"\" UserPassword=\"\" UserID=\"4\" "
         "UserType=\"1\" UserPower=\"2\"><UserDevice DeviceName=\"gate\" DeviceIP=\"127.0.0.9\" "
         "DeviceType=\"1\" DevicePort=\"8000\"/></Userinfo>",
         [](const QByteArray& path, bool refused) {
             CXmlUserInfo info;
             std::strcpy(info.UserName, "earlier");
             CXmlUserDevice device;
             std::strcpy(device.DeviceIP, "127.0.0.1");
             info.addDevice(device);
             EXPECT_EQ(info.load(path.constData()), refused ? kUnreadable : 0);
             // A file not read leaves the object as it was.
             EXPECT_STREQ(info.UserName, refused ? "earlier" : "ann");
             // One device in both outcomes, the earlier one or the document's, so the address in
             // the next check decides which.
             EXPECT_EQ(info.deviceCount(), 1u);
             EXPECT_EQ(info.hasDevice("127.0.0.1"), refused);
             return info.save(path.constData());
         }});
}

TEST(XmlHostileFiles, UserListFile)
{
    checkHostileFiles("userlist",
                      {pelko::xmlguard::kSmallFileBytes,
                       "<Userinfo><GlobalID ID=\"5\"/><User UserID=\"4\" UserName=\"bob\"/></Userinfo>",
                       [](const QByteArray& path, bool refused) {
                           CXmlUserList users;
                           CXmlUserEntry earlier;
                           std::strcpy(earlier.UserName, "earlier");
                           users.addUser(earlier);
                           EXPECT_EQ(users.load(path.constData()), refused ? kUnreadable : 0);
                           EXPECT_EQ(users.userCount(), 1u);
                           EXPECT_EQ(users.getUser(4, nullptr) == 0, !refused);
                           // Adding the first user takes id 1 and moves the counter to 2, where a
                           // refused load leaves it; the document sets it to 5.
                           EXPECT_EQ(users.globalId(), refused ? 2u : 5u);
                           return users.save(path.constData());
                       }});
}

} // namespace
