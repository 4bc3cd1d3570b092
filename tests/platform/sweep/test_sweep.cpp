// The one way the program removes what it made: what a removal takes, what it refuses and why, and
// that it never follows a link nor enters a mount (another file system, or a binding of the same).
// The tests mount (a tmpfs, a bind mount): they run as root, and skip where mounting is not granted.
#include "platform/fileguard/DownloadFolder.h"
#include "platform/sweep/Sweep.h"
#include "tests/support/ImageDisk.h"
#include "tests/support/StraceInject.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using pelko::sweep::Outcome;
using pelko::sweep::Root;
using pelko::sweep::Take;
using pelko::sweep::Why;

// Makes the removals see a kernel that tells mount ids only in fdinfo ("fdinfo"), or nowhere
// ("none"), while it lives.
class OlderKernel
{
public:
    explicit OlderKernel(const char* source)
    {
        if (source)
            ::setenv("PELKO_SWEEP_MOUNT_ID", source, 1);
    }
    ~OlderKernel() { ::unsetenv("PELKO_SWEEP_MOUNT_ID"); }
};

// Makes the removals see file systems that refuse the no-replace rename everywhere while it lives.
class NoNoReplaceRename
{
public:
    explicit NoNoReplaceRename(bool on)
    {
        if (on)
            ::setenv("PELKO_SWEEP_RENAME", "plain", 1);
    }
    ~NoNoReplaceRename() { ::unsetenv("PELKO_SWEEP_RENAME"); }
};

// Sets or clears the immutable flag of a file: not even root removes such a file.
bool setImmutable(const QByteArray& path, bool on)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

class SweepTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(path("folder")));
        ASSERT_TRUE(QDir().mkpath(path("elsewhere")));
        write("elsewhere/keep.txt", "the user's own");
        m_dir = ::open(QFile::encodeName(path("folder")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(m_dir, 0);
    }
    void TearDown() override
    {
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
        if (m_dir >= 0)
            ::close(m_dir);
    }

    QString path(const QString& relative) const { return m_root.path() + "/" + relative; }
    QByteArray native(const QString& relative) const { return QFile::encodeName(path(relative)); }
    void write(const QString& relative, const QByteArray& bytes)
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void unmountAll()
    {
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
        m_mounts.clear();
    }
    bool there(const QString& relative) const
    {
        struct stat info = {};
        return ::lstat(native(relative).constData(), &info) == 0;
    }
    // Mounts source at target (a binding when type is empty); false where mounting is not granted.
    bool mountAt(const QString& source, const QString& target, const char* type)
    {
        const QByteArray at = native(target);
        const int done = type
                             ? ::mount("tmpfs", at.constData(), type, 0, "size=1m")
                             : ::mount(native(source).constData(), at.constData(), nullptr, MS_BIND, nullptr);
        if (done != 0)
            return false;
        m_mounts.push_back(at);
        return true;
    }

protected:
    QTemporaryDir m_root;
    int m_dir = -1;
    std::vector<QByteArray> m_mounts;
};

// One name in the folder, made as the case says, removed as a file.
TEST_F(SweepTest, AFileIsRemovedOnlyWhenItIsWhatTheRemovalTakes)
{
    struct Case
    {
        const char* what;
        Take take;
        std::function<bool(SweepTest*)> make; // false: cannot be made here (no mount granted)
        Why expected;
        bool stays;
    };
    const std::vector<Case> cases = {
        {"a regular file", Take::OwnFile,
         [](SweepTest* t) {
             t->write("folder/x", "data");
             return true;
         },
         Why::Removed, false},
        {"a link to the user's file", Take::OwnFile,
         [](SweepTest* t) {
             return ::symlink(t->native("elsewhere/keep.txt").constData(),
                              t->native("folder/x").constData()) == 0;
         },
         Why::Link, true},
        {"a link, taken as an entry", Take::AnyEntry,
         [](SweepTest* t) {
             return ::symlink(t->native("elsewhere/keep.txt").constData(),
                              t->native("folder/x").constData()) == 0;
         },
         Why::Removed, false},
        {"a hard link of the user's file", Take::OwnFile,
         [](SweepTest* t) {
             return ::link(t->native("elsewhere/keep.txt").constData(), t->native("folder/x").constData()) ==
                    0;
         },
         Why::SeveralNames, true},
        {"a file of another user", Take::OwnFile,
         [](SweepTest* t) {
             t->write("folder/x", "theirs");
             return ::chown(t->native("folder/x").constData(), ::geteuid() + 1, ::getegid()) == 0;
         },
         Why::OtherUser, true},
        {"a pipe", Take::OwnFile,
         [](SweepTest* t) { return ::mkfifo(t->native("folder/x").constData(), 0600) == 0; }, Why::NotRegular,
         true},
        {"a folder", Take::AnyEntry, [](SweepTest* t) { return QDir().mkpath(t->path("folder/x")); },
         Why::Folder, true},
        {"a file bound over a file of the same file system", Take::AnyEntry,
         [](SweepTest* t) {
             t->write("folder/x", "");
             return t->mountAt("elsewhere/keep.txt", "folder/x", nullptr);
         },
         Why::Mount, true},
        {"nothing", Take::OwnFile, [](SweepTest*) { return true; }, Why::Absent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.make(this)) {
            ADD_FAILURE() << "cannot make " << c.what;
            continue;
        }
        const Outcome out = pelko::sweep::removeFile(m_dir, "x", c.take);
        EXPECT_EQ(int(out.why), int(c.expected)) << out.text();
        EXPECT_EQ(there("folder/x"), c.stays);
        EXPECT_TRUE(QFile::exists(path("elsewhere/keep.txt")));
        EXPECT_FALSE(out.reason().empty());
        // Ready for the next case.
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
        m_mounts.clear();
        ::unlink(native("folder/x").constData());
        ::rmdir(native("folder/x").constData());
    }
}

// A folder goes whole, links inside as links, or nothing of it goes when a mount lies inside.
TEST_F(SweepTest, AFolderGoesWholeOrNotAtAll)
{
    struct Case
    {
        const char* what;
        std::function<bool(SweepTest*)> make;
        Why expected;
        const char* where; // the path the outcome names, below the root
    };
    const std::vector<Case> cases = {
        {"files, folders and links", [](SweepTest*) { return true; }, Why::Removed, "folder/tree"},
        {"a binding of the same file system inside",
         [](SweepTest* t) { return t->mountAt("elsewhere", "folder/tree/deep/mounted", nullptr); },
         Why::MountInside, "folder/tree/deep/mounted"},
        {"a file system of its own inside",
         [](SweepTest* t) { return t->mountAt(QString(), "folder/tree/deep/mounted", "tmpfs"); },
         Why::MountInside, "folder/tree/deep/mounted"},
        {"a binding at the folder itself",
         [](SweepTest* t) { return t->mountAt("elsewhere", "folder/tree", nullptr); }, Why::Mount,
         "folder/tree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(path("folder/tree/deep/mounted")));
        write("folder/tree/a.db", "a");
        write("folder/tree/deep/b.ini", "b");
        ASSERT_EQ(::symlink(native("elsewhere").constData(), native("folder/tree/outside").constData()), 0);
        ASSERT_EQ(
            ::symlink(native("elsewhere/keep.txt").constData(), native("folder/tree/deep/keep").constData()),
            0);
        if (!c.make(this)) {
            ADD_FAILURE() << "cannot mount";
            continue;
        }
        const Outcome out = pelko::sweep::removeTree(path("folder/tree").toStdString());
        EXPECT_EQ(int(out.why), int(c.expected)) << out.text();
        EXPECT_EQ(out.where, path(c.where).toStdString());
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
        m_mounts.clear();
        // The user's files the links and the mounts lead to are all there.
        EXPECT_EQ(QDir(path("elsewhere")).entryList(QDir::Files), QStringList{"keep.txt"});
        if (c.expected != Why::Removed) {
            EXPECT_TRUE(QFile::exists(path("folder/tree/a.db")));
            EXPECT_TRUE(QFile::exists(path("folder/tree/deep/b.ini")));
        } else {
            EXPECT_FALSE(there("folder/tree"));
        }
        QDir(path("folder/tree")).removeRecursively();
    }
}

TEST_F(SweepTest, AFolderIsNeitherFollowedNorTakenForAnother)
{
    // A link to a folder is not the folder.
    ASSERT_EQ(::symlink(native("elsewhere").constData(), native("folder/link").constData()), 0);
    EXPECT_EQ(int(pelko::sweep::removeTree(m_dir, "link").why), int(Why::Link));
    EXPECT_TRUE(QFile::exists(path("elsewhere/keep.txt")));
    // A folder made again under the name is not the one expected.
    ASSERT_TRUE(QDir().mkpath(path("folder/made")));
    const pelko::sweep::Entry before = pelko::sweep::look(m_dir, "made");
    ASSERT_TRUE(before.found);
    // The first one is kept under another name, so that the file system cannot give its inode
    // number to the new one (some reuse a freed number at once).
    ASSERT_TRUE(QDir().rename(path("folder/made"), path("folder/first")));
    ASSERT_TRUE(QDir().mkpath(path("folder/made")));
    write("folder/made/new.txt", "new");
    EXPECT_EQ(int(pelko::sweep::removeTree(m_dir, "made", &before).why), int(Why::Changed));
    EXPECT_TRUE(QFile::exists(path("folder/made/new.txt")));
    // An empty folder goes; one that holds anything stays.
    EXPECT_EQ(int(pelko::sweep::removeFolder(m_dir, "made").why), int(Why::Failed));
    EXPECT_EQ(int(pelko::sweep::removeFolder(m_dir, "first").why), int(Why::Removed));
}

TEST_F(SweepTest, AMountPointIsToldByItsMountIdAlsoOnTheSameFileSystem)
{
    ASSERT_TRUE(QDir().mkpath(path("folder/records")));
    EXPECT_FALSE(pelko::sweep::isMountPoint(path("folder/records").toStdString()));
    ASSERT_TRUE(mountAt("elsewhere", "folder/records", nullptr));
    // The same device as its folder: only the mount id tells.
    struct stat records = {};
    struct stat folder = {};
    ASSERT_EQ(::lstat(native("folder/records").constData(), &records), 0);
    ASSERT_EQ(::fstat(m_dir, &folder), 0);
    EXPECT_EQ(records.st_dev, folder.st_dev);
    EXPECT_TRUE(pelko::sweep::isMountPoint(path("folder/records").toStdString()));
    EXPECT_TRUE(pelko::sweep::isMountPoint(m_dir, "records"));
    EXPECT_FALSE(pelko::sweep::isMountPoint(path("folder").toStdString()));
}

// A removal below a root walks there name by name: a link or a mount at any depth on the way, at
// the name itself, or a mount id the system does not tell, refuses it, and what lies behind stays.
TEST_F(SweepTest, ARemovalBelowItsRootCrossesNoMountNorLinkAtAnyDepth)
{
    const QStringList depths = {"a", "a/b", "a/b/c"};
    // The user's own pictures, laid out as what lies below the depth in the folder would be.
    QString usersFile;
    const auto usersOwn = [&usersFile](SweepTest* t, int depth) {
        const QString below = QStringList({"a", "b", "c"}).mid(depth + 1).join('/');
        const QString folder = "pictures" + (below.isEmpty() ? QString() : "/" + below);
        if (!QDir().mkpath(t->path(folder)))
            return false;
        usersFile = folder + "/floor.png";
        t->write(usersFile, "the user's floor plan");
        return true;
    };
    struct Case
    {
        QString what;
        std::function<bool(SweepTest*)> make;
        const char* kernel; // PELKO_SWEEP_MOUNT_ID, or nullptr for this one's
        Why expected;
        QString where; // the path the outcome names, below the root's folder
    };
    std::vector<Case> cases = {
        {"nothing in the way", [](SweepTest*) { return true; }, nullptr, Why::Removed,
         "folder/a/b/c/floor.png"},
        {"a binding of a file over the file",
         [&usersFile](SweepTest* t) {
             usersFile = "pictures/floor.png";
             return QDir().mkpath(t->path("pictures")) &&
                    (t->write(usersFile, "the user's floor plan"), true) &&
                    t->mountAt(usersFile, "folder/a/b/c/floor.png", nullptr);
         },
         nullptr, Why::Mount, "folder/a/b/c/floor.png"},
        {"a kernel that tells no mount id", [](SweepTest*) { return true; }, "none", Why::MountUnknown,
         "folder"},
    };
    for (int depth = 0; depth < depths.size(); ++depth) {
        const QString at = "folder/" + depths[depth];
        cases.push_back({"a link at " + depths[depth],
                         [=](SweepTest* t) {
                             return usersOwn(t, depth) && QDir(t->path(at)).removeRecursively() &&
                                    ::symlink(t->native("pictures").constData(), t->native(at).constData()) ==
                                        0;
                         },
                         nullptr, Why::Link, at});
        cases.push_back(
            {"a binding of the user's pictures at " + depths[depth],
             [=](SweepTest* t) { return usersOwn(t, depth) && t->mountAt("pictures", at, nullptr); }, nullptr,
             Why::Mount, at});
        cases.push_back({"a tmpfs at " + depths[depth],
                         [=](SweepTest* t) {
                             if (!t->mountAt(QString(), at, "tmpfs"))
                                 return false;
                             const QString below = QStringList({"a", "b", "c"}).mid(depth + 1).join('/');
                             const QString folder = below.isEmpty() ? at : at + "/" + below;
                             if (!QDir().mkpath(t->path(folder)))
                                 return false;
                             t->write(folder + "/floor.png", "on a file system of its own");
                             return true;
                         },
                         nullptr, Why::Mount, at});
        cases.push_back(
            {"a binding at " + depths[depth] + ", mount ids in fdinfo only",
             [=](SweepTest* t) { return usersOwn(t, depth) && t->mountAt("pictures", at, nullptr); },
             "fdinfo", Why::Mount, at});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        ASSERT_TRUE(QDir().mkpath(path("folder/a/b/c")));
        write("folder/a/b/c/floor.png", "the backup's copy");
        if (!c.make(this)) {
            ADD_FAILURE() << "cannot make " << c.what.toStdString();
            continue;
        }
        Outcome out;
        {
            OlderKernel kernel(c.kernel);
            const Root root(path("folder").toStdString());
            out = root.removeFile("a/b/c/floor.png", Take::OwnFile);
        }
        EXPECT_EQ(int(out.why), int(c.expected)) << out.text();
        EXPECT_EQ(out.where, path(c.where).toStdString());
        EXPECT_FALSE(out.reason().empty());
        // What lies behind a refusal stays, as the folder shows it.
        EXPECT_EQ(QFile::exists(path("folder/a/b/c/floor.png")), c.expected != Why::Removed);
        unmountAll();
        EXPECT_TRUE(QFile::exists(path("elsewhere/keep.txt")));
        if (!usersFile.isEmpty()) {
            EXPECT_EQ(QFile(path(usersFile)).size(), qint64(std::strlen("the user's floor plan")));
        }
        usersFile.clear();
        ::unlink(native("folder/a").constData());
        QDir(path("folder/a")).removeRecursively();
        QDir(path("pictures")).removeRecursively();
    }
}

// A folder is made owner-only only as it is walked into: no mode is changed through a mount or a
// link, and a kernel that tells no mount id changes none.
TEST_F(SweepTest, NoModeIsChangedThroughAMountOrALink)
{
    struct Case
    {
        const char* what;
        std::function<bool(SweepTest*)> make;
        const char* kernel;
        Why expected;
    };
    const std::vector<Case> cases = {
        {"a binding of the user's pictures",
         [](SweepTest* t) { return t->mountAt("pictures", "folder/maps", nullptr); }, nullptr, Why::Mount},
        {"a link to the user's pictures",
         [](SweepTest* t) {
             return QDir(t->path("folder/maps")).removeRecursively() &&
                    ::symlink(t->native("pictures").constData(), t->native("folder/maps").constData()) == 0;
         },
         nullptr, Why::Link},
        {"a kernel that tells no mount id",
         [](SweepTest* t) { return t->mountAt("pictures", "folder/maps", nullptr); }, "none",
         Why::MountUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(path("folder/maps")));
        ASSERT_TRUE(QDir().mkpath(path("pictures")));
        ASSERT_EQ(::chmod(native("pictures").constData(), 0755), 0);
        ASSERT_TRUE(c.make(this));
        Outcome out;
        {
            OlderKernel kernel(c.kernel);
            out = Root(path("folder").toStdString()).makePrivateFolder("maps");
        }
        EXPECT_EQ(int(out.why), int(c.expected)) << out.text();
        struct stat info = {};
        ASSERT_EQ(::stat(native("pictures").constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0755u);
        unmountAll();
        ::unlink(native("folder/maps").constData());
        QDir(path("folder/maps")).removeRecursively();
    }
    // A folder of the root's own is made, and made owner-only.
    ASSERT_TRUE(QDir().mkpath(path("folder/maps")));
    ASSERT_EQ(::chmod(native("folder/maps").constData(), 0755), 0);
    const Root root(path("folder").toStdString());
    EXPECT_EQ(int(root.makePrivateFolder("maps").why), int(Why::Removed));
    EXPECT_EQ(int(root.makePrivateFolder("made").why), int(Why::Removed));
    for (const char* made : {"folder/maps", "folder/made"}) {
        struct stat info = {};
        ASSERT_EQ(::stat(native(made).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
    }
}

// A folder removed whole is renamed aside first; one that cannot be emptied is told as partly
// removed with what stays, and a kernel that tells no mount id keeps a folder with a mount inside.
TEST_F(SweepTest, AFolderThatGoesPartWayIsToldAsPartlyRemoved)
{
    ASSERT_TRUE(QDir().mkpath(path("folder/tree/deep")));
    write("folder/tree/a.db", "a");
    write("folder/tree/deep/stuck.db", "cannot go");
    ASSERT_TRUE(setImmutable(native("folder/tree/deep/stuck.db"), true)) << "no immutable files here";
    const Outcome out = pelko::sweep::removeTree(path("folder/tree").toStdString());
    EXPECT_EQ(int(out.why), int(Why::Partly)) << out.text();
    EXPECT_EQ(out.where, path("folder/tree").toStdString());
    EXPECT_NE(out.text().find("partly removed"), std::string::npos) << out.text();
    EXPECT_NE(out.cause.find("stuck.db"), std::string::npos) << out.cause;
    // The name is gone whole; what stays is in the folder named, and nothing else.
    EXPECT_FALSE(there("folder/tree"));
    const QString stays = QString::fromStdString(out.stays);
    EXPECT_TRUE(stays.startsWith(path("folder/")));
    EXPECT_TRUE(QFile::exists(stays + "/deep/stuck.db"));
    EXPECT_FALSE(QFile::exists(stays + "/a.db"));
    ASSERT_TRUE(setImmutable(QFile::encodeName(stays + "/deep/stuck.db"), false));
    EXPECT_EQ(int(pelko::sweep::removeTree(stays.toStdString()).why), int(Why::Removed));
    EXPECT_EQ(QDir(path("folder")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());

    // With no mount id told, a binding inside is not emptied.
    ASSERT_TRUE(QDir().mkpath(path("folder/tree/mounted")));
    write("folder/tree/a.db", "a");
    ASSERT_TRUE(mountAt("elsewhere", "folder/tree/mounted", nullptr));
    {
        OlderKernel kernel("none");
        EXPECT_EQ(int(pelko::sweep::removeTree(path("folder/tree").toStdString()).why),
                  int(Why::MountUnknown));
    }
    EXPECT_TRUE(QFile::exists(path("folder/tree/a.db")));
    EXPECT_TRUE(QFile::exists(path("elsewhere/keep.txt")));
}

// A name swapped for a second name of the user's file between the look and the removal does not
// take that file with it: the removal compares what it removes with what it looked at, also where
// the file system refuses the no-replace rename and the name is set aside and put back without it.
TEST_F(SweepTest, ANameSwappedMeanwhileIsNotRemoved)
{
    const auto newOwnFile = [this] {
        write("folder/fresh", "own");
        return ::renameat2(m_dir, "fresh", m_dir, "x", RENAME_NOREPLACE) == 0;
    };
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "without the no-replace rename" : "with the no-replace rename");
        ::unlink(native("folder/x").constData());
        ::unlink(native("folder/theirs").constData());
        ASSERT_EQ(::link(native("elsewhere/keep.txt").constData(), native("folder/theirs").constData()), 0);
        ASSERT_TRUE(newOwnFile());
        NoNoReplaceRename refused(plain);
        std::atomic<bool> stop{false};
        std::atomic<long> swaps{0};
        std::thread swapper([&] {
            while (!stop.load()) {
                if (::renameat2(m_dir, "x", m_dir, "theirs", RENAME_EXCHANGE) == 0)
                    ++swaps;
            }
        });
        int removed = 0;
        for (int attempt = 0; attempt < 20000; ++attempt) {
            const Outcome out = pelko::sweep::removeFile(m_dir, "x", Take::OwnFile);
            struct stat keep = {};
            ASSERT_EQ(::stat(native("elsewhere/keep.txt").constData(), &keep), 0);
            if (keep.st_nlink != 2) {
                ADD_FAILURE() << "the user's file lost a name at attempt " << attempt << ": " << out.text();
                break;
            }
            if (out.why == Why::Removed) {
                ++removed;
                // The swapper stands still while a name is missing: the removed one is made again.
                ASSERT_TRUE(newOwnFile());
            }
        }
        stop = true;
        swapper.join();
        EXPECT_GT(removed, 0);
        EXPECT_GT(swaps.load(), 0);
        // Nothing was left aside. Without the no-replace rename a put-back claims the name with a
        // placeholder first, which a swap can take from under it: what was set aside then stays
        // under its aside name (for the next start to settle), the user's file with both its names.
        struct stat keep = {};
        ASSERT_EQ(::stat(native("elsewhere/keep.txt").constData(), &keep), 0);
        EXPECT_EQ(keep.st_nlink, nlink_t(2));
        for (const QString& name :
             QDir(path("folder")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (!name.startsWith(".sweep-"))
                continue;
            EXPECT_TRUE(plain) << name.toStdString();
            struct stat aside = {};
            ASSERT_EQ(::lstat(native("folder/" + name).constData(), &aside), 0);
            EXPECT_TRUE(aside.st_ino == keep.st_ino || (aside.st_nlink == 1 && aside.st_size <= 3))
                << name.toStdString();
            ASSERT_EQ(::unlink(native("folder/" + name).constData()), 0);
        }
    }
}

// The download clean-up empties only a folder the library made in the download folder itself: a
// binding of such a folder (its marker and all) from elsewhere is no folder of the download folder,
// also where the system tells no mount id.
TEST_F(SweepTest, TheDownloadCleanUpTakesNoBindingOfAFolderOfItsOwn)
{
    ASSERT_TRUE(QDir().mkpath(path("elsewhere/span")));
    ASSERT_TRUE(QDir().mkpath(path("folder/span")));
    const int made = ::open(native("elsewhere/span").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(made, 0);
    ASSERT_TRUE(pelko::downloadfolder::writeMarker(made));
    ::close(made);
    ASSERT_TRUE(mountAt("elsewhere/span", "folder/span", nullptr));
    for (const char* kernel : {static_cast<const char*>(nullptr), "fdinfo", "none"}) {
        SCOPED_TRACE(kernel ? kernel : "this kernel");
        const int bound = ::open(native("folder/span").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(bound, 0);
        OlderKernel older(kernel);
        EXPECT_FALSE(pelko::downloadfolder::isOwnFolder(m_dir, bound));
        ::close(bound);
    }
    // Where it was made, it is the library's.
    const int parent = ::open(native("elsewhere").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int own = ::open(native("elsewhere/span").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_TRUE(pelko::downloadfolder::isOwnFolder(parent, own));
    ::close(own);
    ::close(parent);
}

// A process id no process can have (above the kernel's highest): an aside name of a process that
// has ended.
constexpr pid_t kEndedProcess = 4194400;

std::string asideOf(pid_t pid, int count, const std::string& name)
{
    return ".sweep-" + std::to_string(pid) + "-" + std::to_string(count) + "-0123456789ab-" + name;
}

// The removals and the settling of what a killed removal left, on every file system a record disk,
// a backup folder or a download folder can have: ext4, NTFS (ntfs-3g) and exFAT (exfat-fuse), which
// refuse the no-replace rename, and ext4 with the rename flag refused as NFS refuses it. The same
// guarantees everywhere: only what was looked at goes, a link or a second name stays, and a
// rename never replaces what has the name.
TEST(SweepOnDisks, RemovalsKeepTheirGuaranteesOnEveryFileSystem)
{
    for (const DiskRow& row : diskRows()) {
        SCOPED_TRACE(row.name());
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        ImageDisk disk(row.kind, folder.path());
        ASSERT_TRUE(disk.ready()) << disk.failure().toStdString();
        const QString at = disk.path();
        const auto make = [&](const QString& relative, const QByteArray& bytes) {
            QFile file(at + "/" + relative);
            return QDir().mkpath(QFileInfo(file).absolutePath()) && file.open(QIODevice::WriteOnly) &&
                   file.write(bytes) == bytes.size();
        };
        const auto exists = [&](const QString& relative) {
            struct stat info = {};
            return ::lstat(QFile::encodeName(at + "/" + relative).constData(), &info) == 0;
        };
        ASSERT_TRUE(make("Records/1/20240301100000000.avi", "oldest"));
        ASSERT_TRUE(make("Records/1/20240301110000000.avi", "newer"));
        ASSERT_TRUE(make("tree/a.db", "a"));
        ASSERT_TRUE(make("tree/deep/b.ini", "b"));
        ASSERT_TRUE(make("user.txt", "the user's own"));
        ASSERT_TRUE(make("taken.txt", "has its name"));
        ASSERT_TRUE(QDir().mkpath(at + "/empty"));
        ASSERT_TRUE(QDir().mkpath(at + "/moving"));
        // Left by a removal of a process that has ended: a recording and a folder it was taking, and
        // one of a removal that still runs (this process's).
        ASSERT_TRUE(
            make(QString::fromStdString("Records/1/" + asideOf(kEndedProcess, 1, "20240301090000000.avi")),
                 "recycled"));
        ASSERT_TRUE(
            make(QString::fromStdString("Records/1/" + asideOf(kEndedProcess, 2, "tree") + "/x.db"), "x"));
        const std::string underWay = asideOf(::getpid(), 3, "20240301080000000.avi");
        ASSERT_TRUE(make(QString::fromStdString("Records/1/" + underWay), "being removed"));
        if (ImageDisk::hasSymbolicLinks(row.kind)) {
            ASSERT_EQ(::symlink("user.txt", QFile::encodeName(at + "/link.txt").constData()), 0);
        }
        if (ImageDisk::hasHardLinks(row.kind)) {
            ASSERT_EQ(::link(QFile::encodeName(at + "/user.txt").constData(),
                             QFile::encodeName(at + "/second.txt").constData()),
                      0);
            // A second name of the user's file left aside twice: once with its name free, once taken.
            ASSERT_EQ(::link(QFile::encodeName(at + "/user.txt").constData(),
                             QFile::encodeName(at + "/" +
                                               QString::fromStdString(asideOf(kEndedProcess, 4, "back.txt")))
                                 .constData()),
                      0);
            ASSERT_EQ(::link(QFile::encodeName(at + "/user.txt").constData(),
                             QFile::encodeName(at + "/" +
                                               QString::fromStdString(asideOf(kEndedProcess, 5, "taken.txt")))
                                 .constData()),
                      0);
        }

        const std::unique_ptr<StraceInject> nfs = row.refuseRenameFlag();
        ASSERT_TRUE(!nfs || nfs->ready());
        const Root root(at.toStdString());
        ASSERT_TRUE(root.usable()) << root.refusal().text();

        // A recording goes; its neighbour stays.
        Outcome out = root.removeFile("Records/1/20240301100000000.avi", Take::OwnFile);
        EXPECT_EQ(int(out.why), int(Why::Removed)) << out.text();
        EXPECT_FALSE(exists("Records/1/20240301100000000.avi"));
        EXPECT_TRUE(exists("Records/1/20240301110000000.avi"));
        // A folder goes whole.
        out = root.removeTree("tree");
        EXPECT_EQ(int(out.why), int(Why::Removed)) << out.text();
        EXPECT_FALSE(exists("tree"));
        // A link, or a second name, stays, and so does the user's file.
        if (ImageDisk::hasSymbolicLinks(row.kind)) {
            out = root.removeFile("link.txt", Take::OwnFile);
            EXPECT_EQ(int(out.why), int(Why::Link)) << out.text();
            EXPECT_TRUE(exists("link.txt"));
        }
        if (ImageDisk::hasHardLinks(row.kind)) {
            out = root.removeFile("second.txt", Take::OwnFile);
            EXPECT_EQ(int(out.why), int(Why::SeveralNames)) << out.text();
            EXPECT_TRUE(exists("second.txt"));
        }
        EXPECT_TRUE(exists("user.txt"));

        // A rename never replaces what has the name: a file, or a folder over a folder.
        EXPECT_FALSE(pelko::sweep::renameWithoutReplacing(root.fd(), "user.txt", "taken.txt"));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_FALSE(pelko::sweep::renameWithoutReplacing(root.fd(), "moving", "empty"));
        EXPECT_EQ(errno, EEXIST);
        QFile taken(at + "/taken.txt");
        ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
        EXPECT_EQ(taken.readAll(), QByteArray("has its name"));
        taken.close();
        EXPECT_TRUE(pelko::sweep::renameWithoutReplacing(root.fd(), "moving", "moved"));
        EXPECT_TRUE(exists("moved") && exists("empty") && !exists("moving"));

        // What the ended process's removals left is settled; the running one's is left to it.
        std::vector<pelko::sweep::Settled> settled = root.settleAsides("Records/1");
        std::vector<pelko::sweep::Settled> top = root.settleAsides("");
        settled.insert(settled.end(), top.begin(), top.end());
        std::map<std::string, pelko::sweep::Settled::How> how;
        for (const pelko::sweep::Settled& one : settled)
            how[one.name.substr(at.size() + 1)] = one.how;
        std::map<std::string, pelko::sweep::Settled::How> expected = {
            {"Records/1/20240301090000000.avi", pelko::sweep::Settled::How::Removed},
            {"Records/1/tree", pelko::sweep::Settled::How::Removed},
        };
        if (ImageDisk::hasHardLinks(row.kind)) {
            expected["back.txt"] = pelko::sweep::Settled::How::NamedAgain;
            expected["taken.txt"] = pelko::sweep::Settled::How::Stays;
        }
        EXPECT_EQ(how, expected);
        for (const pelko::sweep::Settled& one : settled) {
            if (one.how == pelko::sweep::Settled::How::Stays) {
                EXPECT_EQ(one.why, "its name is taken");
            }
        }
        EXPECT_TRUE(exists(QString::fromStdString("Records/1/" + underWay)));
        EXPECT_FALSE(exists(
            QString::fromStdString("Records/1/" + asideOf(kEndedProcess, 1, "20240301090000000.avi"))));
        EXPECT_FALSE(exists("Records/1/20240301090000000.avi"));
        if (ImageDisk::hasHardLinks(row.kind)) {
            EXPECT_TRUE(exists("back.txt"));
            struct stat user = {};
            ASSERT_EQ(::stat(QFile::encodeName(at + "/user.txt").constData(), &user), 0);
            EXPECT_EQ(user.st_nlink, nlink_t(4)); // user.txt, second.txt, back.txt, the aside taken.txt
        }
        // Nothing else was left aside on the way.
        QStringList asides;
        for (const QString& in : {QString(), QStringLiteral("/Records/1")}) {
            for (const QString& name : QDir(at + in).entryList(QDir::AllEntries | QDir::Hidden |
                                                               QDir::System | QDir::NoDotAndDotDot))
                if (name.startsWith(".sweep-"))
                    asides << name;
        }
        QStringList left = {QString::fromStdString(underWay)};
        if (ImageDisk::hasHardLinks(row.kind))
            left << QString::fromStdString(asideOf(kEndedProcess, 5, "taken.txt"));
        asides.sort();
        left.sort();
        EXPECT_EQ(asides, left);
    }
}

} // namespace
