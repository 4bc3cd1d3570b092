// The backup settings documents: backup.xml, backupPeriod.xml and the drive list.
#include "core/base/AppPaths.h"
#include "core/stores/XmlBackup.h"

#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

using namespace pelko::xmlbackup;

namespace {

// A file of its own for each use, in the test's application directory.
QByteArray freshPath(const char* stem)
{
    // The random part keeps files of one stem apart. The path is returned in the local 8-bit
    // encoding because the documents take their paths as char pointers.
    return (pelko::appDirectory() + "/" + stem + "-" + QUuid::createUuid().toString(QUuid::Id128) + ".xml")
        .toLocal8Bit();
}

QByteArray writeFile(const char* content)
{
    const QByteArray path = freshPath("doc");
    QFile file(QString::fromLocal8Bit(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    // The QFile is closed as the function returns, which flushes the content, so a load of the
    // returned path sees the whole text.
    return path;
}

QByteArray readFile(const QByteArray& path)
{
    QFile file(QString::fromLocal8Bit(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Moves the manager's own disk cursor, which is why the parameter is not const. The IDs come in
// the order of the list.
std::vector<int> diskIds(CXmlBackUpManager& backup)
{
    std::vector<int> ids;
    for (CXmlBackupDisk* d = backup.firstDisk(); d; d = backup.nextDisk())
        ids.push_back(d->Diskid);
    return ids;
}

std::vector<std::string> channelNames(CXmlBackUpManager& backup)
{
    std::vector<std::string> names;
    for (CXmlBackupChannel* c = backup.firstChannel(); c; c = backup.nextChannel())
        names.push_back(c->Name);
    return names;
}

TEST(BackupFile, SavedDocumentLoadsBackEqual)
{
    CXmlBackUpManager backup;
    const QByteArray path = freshPath("backup");
    EXPECT_EQ(backup.save(), kNoPath) << "no path before the first load";
    // The file does not exist yet, so the load fails, but the manager still remembers the path.
    // The save() further down has no argument and writes to it.
    EXPECT_EQ(backup.load(path.constData()), kUnreadable);
    backup.PacketTime = 30;
    backup.Cover = true;
    backup.Reservetime = 7;
    backup.Linkpackettime = 2;
    // The name holds each of the characters <, &, > and the double quote, so saving has to escape
    // them and loading has to turn them back.
    std::strcpy(backup.Name, "Night <&> \"backup\"");
    backup.addDisk(3);
    // The disks are added out of numeric order, so the list {3, 1} after loading shows that the
    // order of adding is kept.
    backup.addDisk(1);
    backup.addChannel(5, 2, "Gate", 1);
    backup.addChannel(6, 0, "A very long channel name that does not fit", 0);
    ASSERT_EQ(backup.save(), kOk);
    const QByteArray text = readFile(path);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>")) << text.constData();
    // The raw text is compared because loading back would not notice a change made alike in
    // writing and reading. A value with a double quote in it is put between single quotes; the
    // others, such as Gate below, stand between double quotes.
    EXPECT_TRUE(
        text.contains("<Maininfo Name='Night &lt;&amp;&gt; &quot;backup&quot;' PacketTime=\"30\" Cover=\"1\" "
                      "Reservetime=\"7\" Linkpackettime=\"2\">"))
        << text.constData();
    EXPECT_TRUE(text.contains("<Channel DevID=\"5\" ChannelNo=\"2\" Name=\"Gate\" channeltype=\"1\" />"))
        << text.constData();

    CXmlBackUpManager loaded;
    ASSERT_EQ(loaded.load(path.constData()), kOk);
    EXPECT_EQ(loaded.PacketTime, 30);
    EXPECT_TRUE(loaded.Cover);
    EXPECT_EQ(loaded.Reservetime, 7);
    EXPECT_EQ(loaded.Linkpackettime, 2);
    EXPECT_STREQ(loaded.Name, "Night <&> \"backup\"");
    EXPECT_EQ(diskIds(loaded), (std::vector<int>{3, 1}));
    // The cut falls after the space that follows "does": that space is byte 35, so the loaded name
    // ends with it.
    EXPECT_EQ(channelNames(loaded), (std::vector<std::string>{"Gate", "A very long channel name that does "}))
        << "a channel name keeps 35 bytes";
    EXPECT_TRUE(loaded.hasChannel(5, 2));
    // Device 5 and channel number 0 both occur, but in different entries (5, 2) and (6, 0). Both
    // numbers must match in one entry.
    EXPECT_FALSE(loaded.hasChannel(5, 0));

    // Removing a disk reports it; the walk goes on after it.
    EXPECT_TRUE(loaded.removeDisk(3));
    EXPECT_FALSE(loaded.removeDisk(3));
    EXPECT_EQ(diskIds(loaded), (std::vector<int>{1}));
}

TEST(BackupFile, LoadCodesAndWhatEachKeeps)
{
    // Numbers are read leniently: "9x" gives 9, Cover "2" counts as true and a Disk without Diskid
    // becomes disk 0. A Channel without Name is an error instead: the load stops there and keeps
    // the channels read before it, so of the first and third channels only "a" is left. PacketTime
    // stays 15 when there is no Maininfo, but becomes 0 when Maininfo is there without the
    // attribute.
    const struct
    {
        const char* name;
        const char* content;
        int code;
        int packetTime; // 15 is the default
        bool cover;
        std::vector<int> disks;
        std::vector<std::string> channels;
    } cases[] = {
        {"not XML", "<BackupManager><Maininfo", kUnreadable, 15, false, {}, {}},
        {"another root", "<?xml version=\"1.0\" ?><Backup/>", kNoRoot, 15, false, {}, {}},
        {"only Name: the numbers become 0",
         "<BackupManager><Maininfo Name=\"n\"/></BackupManager>",
         kOk,
         0,
         false,
         {},
         {}},
        {"no Maininfo: defaults, channels read",
         "<BackupManager><ChannelS><Channel DevID=\"1\" ChannelNo=\"2\" "
         "Name=\"c\"/></ChannelS></BackupManager>",
         kOk,
         15,
         false,
         {},
         {"c"}},
        {"disks outside Maininfo are not disks",
         "<BackupManager><Disk Diskid=\"4\"/><Maininfo PacketTime=\"9x\" Cover=\"2\"><Disk "
         "Diskid=\"5\"/><Disk/>"
         "</Maininfo></BackupManager>",
         kOk,
         9,
         true,
         {5, 0},
         {}},
        {"a Channel without Name stops the load",
         "<BackupManager><ChannelS><Channel Name=\"a\"/><Channel DevID=\"1\"/><Channel "
         "Name=\"c\"/></ChannelS>"
         "</BackupManager>",
         kMissingAttribute,
         15,
         false,
         {},
         {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CXmlBackUpManager backup;
        backup.addDisk(99); // emptied by every load
        // The temporary QByteArray lives until the end of the whole expression, so the pointer is
        // valid during the load.
        EXPECT_EQ(backup.load(writeFile(c.content).constData()), c.code);
        EXPECT_EQ(backup.PacketTime, c.packetTime);
        EXPECT_EQ(backup.Cover, c.cover);
        EXPECT_EQ(diskIds(backup), c.disks);
        EXPECT_EQ(channelNames(backup), c.channels);
    }
    CXmlBackUpManager backup;
    EXPECT_EQ(backup.load(nullptr), kNoPath);
}

TEST(BackupFile, AShorterNameReplacesALongerOneWhole)
{
    // One manager takes all the loads, so bytes of an earlier name could remain. Copying the five
    // letters of "short" over "longer name" without ending the text would give "shortr name".
    CXmlBackUpManager backup;
    ASSERT_EQ(
        backup.load(writeFile("<BackupManager><Maininfo Name=\"longer name\"/></BackupManager>").constData()),
        kOk);
    ASSERT_EQ(backup.load(writeFile("<BackupManager><Maininfo Name=\"short\"/></BackupManager>").constData()),
              kOk);
    EXPECT_STREQ(backup.Name, "short");
    // A Maininfo without Name keeps the name.
    ASSERT_EQ(backup.load(writeFile("<BackupManager><Maininfo/></BackupManager>").constData()), kOk);
    EXPECT_STREQ(backup.Name, "short");
}

TEST(BackupFile, EmptyListsWriteNoListElements)
{
    CXmlBackUpManager backup;
    const QByteArray path = writeFile("<BackupManager/>");
    ASSERT_EQ(backup.load(path.constData()), kOk);
    ASSERT_EQ(backup.save(), kOk);
    EXPECT_FALSE(readFile(path).contains("ChannelS"));

    CXmlBackupPeriodTimeManager periods;
    // Both managers use the same root element, so the period manager accepts the file the backup
    // manager has just saved. Its own save then replaces the document, leaving an empty root.
    ASSERT_EQ(periods.load(path.constData()), kOk);
    ASSERT_EQ(periods.save(), kOk);
    const QByteArray text = readFile(path);
    EXPECT_TRUE(text.contains("<BackupManager />")) << text.constData();
    EXPECT_FALSE(text.contains("Weeks"));
}

TEST(BackupPeriodFile, SavedWeeksLoadBackWithIndexesFromPositions)
{
    const QByteArray path = writeFile("<BackupManager/>");
    CXmlBackupPeriodTimeManager periods;
    EXPECT_EQ(periods.save(), kNoPath);
    // Loading the bare root gives the manager its path; until then save() answers kNoPath, as
    // checked above.
    ASSERT_EQ(periods.load(path.constData()), kOk);
    CXmlBackupWeek* monday = periods.addWeek(1);
    monday->addPeriod(7, 1, 0, 3600); // the index is not written: it comes back as the position
    monday->addPeriod(9, 0, 7200, 9000);
    // addWeek makes a new week even when the number is taken, so this period goes into a second
    // week 1 and not into monday.
    periods.addWeek(1)->addPeriod(0, 1, 5, 6); // two weeks of one number are both kept
    // A week without periods is saved too and comes back with a count of 0.
    periods.addWeek(3);
    ASSERT_EQ(periods.save(), kOk);

    CXmlBackupPeriodTimeManager loaded;
    ASSERT_EQ(loaded.load(path.constData()), kOk);
    ASSERT_EQ(loaded.weeks().size(), 3u);
    CXmlBackupWeek* week = loaded.findWeek(1);
    // Addresses are compared, not contents: findWeek returns the week held in the list, and of the
    // two weeks numbered 1 it picks the earlier.
    ASSERT_EQ(week, loaded.weeks()[0].get()) << "the first week of that number";
    ASSERT_EQ(week->periodCount(), 2u);
    CXmlBackupPeriod* first = week->firstPeriod();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->index, 0);
    EXPECT_EQ(first->EndTime, 3600);
    CXmlBackupPeriod* second = week->nextPeriod();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->index, 1);
    EXPECT_EQ(second->StartTime, 7200);
    EXPECT_EQ(week->nextPeriod(), nullptr);
    // Periods are found by the index given on loading. The second one was added with 9 and is now
    // found under 1.
    EXPECT_EQ(week->findPeriod(1), second);
    EXPECT_EQ(loaded.weeks()[1]->periodCount(), 1u);
    EXPECT_EQ(loaded.findWeek(3)->periodCount(), 0u);
    EXPECT_EQ(loaded.findWeek(2), nullptr);

    // A Week counts only inside Weeks, and one without WeekNo or with a bare Period is accepted.
    // The unreadable text comes right after the case that leaves one week, so its 0 shows that a
    // failed load also empties the list.
    const struct
    {
        const char* content;
        int code;
        size_t weeks;
    } cases[] = {
        {"<Backup/>", kNoRoot, 0},
        {"<BackupManager><Week WeekNo=\"1\"/></BackupManager>", kOk, 0},
        {"<BackupManager><Weeks><Week><Period/></Week></Weeks></BackupManager>", kOk, 1},
        {"<BackupManager", kUnreadable, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(loaded.load(writeFile(c.content).constData()), c.code);
        EXPECT_EQ(loaded.weeks().size(), c.weeks);
    }
    EXPECT_EQ(loaded.load(nullptr), kNoPath);
}

TEST(DriveList, SavedListLoadsBackWithoutDuplicates)
{
    CXmlDrivesInfo drives;
    EXPECT_TRUE(drives.addDrive("/media/disk1"));
    EXPECT_FALSE(drives.addDrive("/media/disk1"));
    EXPECT_TRUE(drives.addDrive("/media/Disk1")) << "compared with case";
    EXPECT_TRUE(drives.addDrive(QString::fromUtf8("/media/Überwachung")));
    const QByteArray path = freshPath("drives");
    // The drive list takes its path with each save and does not rely on an earlier load, so a null
    // path is refused here.
    EXPECT_EQ(drives.save(nullptr), kNoPath);
    ASSERT_EQ(drives.save(path.constData()), kOk);
    EXPECT_TRUE(readFile(path).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"));

    CXmlDrivesInfo loaded;
    ASSERT_EQ(loaded.load(path.constData()), kOk);
    EXPECT_EQ(loaded.drives(), drives.drives());
    QString drive;
    // The drive comes back through the pointer and the result only tells whether there was one: 0
    // for a drive, -1 at the end or for an empty list.
    ASSERT_EQ(loaded.firstDrive(&drive), 0);
    EXPECT_EQ(drive, "/media/disk1");
    // The drive just returned is removed. The next step must give /media/Disk1, neither skipping
    // it nor stopping; after the third drive the walk ends with -1.
    loaded.removeDrive("/media/disk1");
    ASSERT_EQ(loaded.nextDrive(&drive), 0) << "the walk goes on after a removal";
    EXPECT_EQ(drive, "/media/Disk1");
    ASSERT_EQ(loaded.nextDrive(&drive), 0);
    EXPECT_EQ(loaded.nextDrive(&drive), -1);
    EXPECT_FALSE(loaded.containsDrive("/media/disk1"));
    loaded.clear();
    EXPECT_EQ(loaded.firstDrive(&drive), -1);

    // A repeated path is dropped while loading, so /a, /a, /b gives two drives. A Drive without
    // FilePath stops the load and leaves only /c, the one read before it. Another root leaves the
    // list empty.
    const struct
    {
        const char* content;
        int code;
        QStringList after;
    } cases[] = {
        {"<DrivesInfo><Drive FilePath=\"/a\"/><Drive FilePath=\"/a\"/><Drive FilePath=\"/b\"/></DrivesInfo>",
         kOk,
         {"/a", "/b"}},
        {"<DrivesInfo><Drive FilePath=\"/c\"/><Drive/><Drive FilePath=\"/d\"/></DrivesInfo>",
         kMissingAttribute,
         {"/c"}},
        {"<Drives/>", kNoRoot, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(loaded.load(writeFile(c.content).constData()), c.code);
        EXPECT_EQ(loaded.drives(), c.after);
    }
    // An unreadable file leaves the list as it was.
    loaded.addDrive("/kept");
    EXPECT_EQ(loaded.load(writeFile("<DrivesInfo>").constData()), kUnreadable);
    EXPECT_EQ(loaded.drives(), QStringList{"/kept"});
    EXPECT_EQ(loaded.load(nullptr), kNoPath);
}

} // namespace
