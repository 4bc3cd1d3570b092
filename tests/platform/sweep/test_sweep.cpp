// The one way the program removes what it made: what a removal takes, what it refuses and why, and
// that it never follows a link nor enters a mount (another file system, or a binding of the same).
// The tests mount (a tmpfs, a bind mount): they run as root, and skip where mounting is not granted.
#include "platform/sweep/Sweep.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using pelko::sweep::Outcome;
using pelko::sweep::Take;
using pelko::sweep::Why;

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
    ASSERT_TRUE(QDir().rmdir(path("folder/made")));
    ASSERT_TRUE(QDir().mkpath(path("folder/placeholder")));
    ASSERT_TRUE(QDir().mkpath(path("folder/made")));
    write("folder/made/new.txt", "new");
    EXPECT_EQ(int(pelko::sweep::removeTree(m_dir, "made", &before).why), int(Why::Changed));
    EXPECT_TRUE(QFile::exists(path("folder/made/new.txt")));
    // An empty folder goes; one that holds anything stays.
    EXPECT_EQ(int(pelko::sweep::removeFolder(m_dir, "made").why), int(Why::Failed));
    EXPECT_EQ(int(pelko::sweep::removeFolder(m_dir, "placeholder").why), int(Why::Removed));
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

} // namespace
