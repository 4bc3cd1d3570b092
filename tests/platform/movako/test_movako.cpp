// The stand-in restore program: what it restores, what it refuses, its wait for the program that
// asked for the restore (and for no other), and the report it leaves when it restores nothing.
#include "platform/backupfolder/RestoreJournal.h"
#include "tests/support/FolderState.h"
#include "tests/support/PausedRestore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using testsupport::modeOf;

// A folder's whole state as text, one entry a line, to compare and to print when it differs.
std::string folderState(const QString& folder)
{
    const QMap<QString, QByteArray> state = testsupport::folderState(folder);
    std::string text;
    for (auto it = state.begin(); it != state.end(); ++it)
        text += it.key().toStdString() + ": " + it.value().toPercentEncoding(" /").toStdString() + "\n";
    return text;
}

// A file as SQLite starts one: a restore takes a database only when it is one.
QByteArray database(const QByteArray& text)
{
    return QByteArray("SQLite format 3", 16) + text;
}

class MovakoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(programDir()));
        ASSERT_TRUE(QDir().mkpath(backup() + "/maps"));
        ASSERT_TRUE(QDir().mkpath(user()));
        ASSERT_TRUE(QFile::copy(PELKO_MOVAKO_PATH, programDir() + "/Movako"));
    }

    QString programDir() const { return m_root.path() + "/program"; }
    QString backup() const { return m_root.path() + "/backup"; }
    QString user() const { return m_root.path() + "/users/ann"; }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The restore program as the program starts it: in the application folder (its own), told
    // which process asked.
    void start(QProcess& process, const QStringList& arguments, qint64 programPid, int waitMs)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("PELKO_APP_DIR");
        env.insert("MOVAKO_WAIT_MS", QString::number(waitMs));
        if (programPid > 0)
            env.insert("MOVAKO_PROGRAM_PID", QString::number(programPid));
        process.setProcessEnvironment(env);
        process.start(programDir() + "/Movako", arguments);
    }

    int run(const QStringList& arguments, int waitMs = 2000, qint64 programPid = 0)
    {
        QProcess process;
        start(process, arguments, programPid, waitMs);
        if (!process.waitForFinished(60000))
            return -100;
        return process.exitCode();
    }

    // A "Tarvo" of the program's folder that runs until killed.
    void startTarvo(QProcess& tarvo)
    {
        if (!QFile::exists(programDir() + "/Tarvo")) {
            ASSERT_TRUE(QFile::copy("/bin/sleep", programDir() + "/Tarvo"));
        }
        tarvo.start(programDir() + "/Tarvo", {"600"});
        ASSERT_TRUE(tarvo.waitForStarted());
    }

    QString report() const { return programDir() + "/restore-failed.txt"; }
    QString doneReport() const { return programDir() + "/restore-done.txt"; }
    // What the users' folder holds besides the user folder: a restore leaves nothing of its own
    // (but the lock file it shares with the program).
    QStringList besideUser() const
    {
        QStringList names =
            QDir(m_root.path() + "/users")
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeOne("ann");
        names.removeOne(QString::fromStdString(pelko::backupfolder::UsersFolderLock::fileName()));
        return names;
    }
    // What the program's next start does about a restore that was stopped.
    void settle() const
    {
        pelko::backupfolder::settleInterruptedRestores(
            QFile::encodeName(m_root.path() + "/users").toStdString(),
            QFile::encodeName(programDir()).toStdString());
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("PELKO_APP_DIR");
        env.remove("MOVAKO_PROGRAM_PID");
        return env;
    }
    // A user folder with data of every kind: what a refused restore must leave exactly as it is.
    void fillUser()
    {
        ASSERT_TRUE(QDir().mkpath(user() + "/maps"));
        write(user() + "/devices.db", database("devices-old"));
        write(user() + "/config.ini", "ini-old");
        write(user() + "/tour.db", database("tour-old"));
        write(user() + "/logs.db", database("logs-old"));
        write(user() + "/maps/old.png", "old png");
    }
    // A sound backup of the same kinds.
    void fillBackup()
    {
        write(backup() + "/devices.db", database("devices-new"));
        write(backup() + "/config.ini", "ini-new");
        write(backup() + "/tour.db", database("tour-new"));
        write(backup() + "/maps/a.png", "png");
    }

    QTemporaryDir m_root;
};

TEST_F(MovakoTest, RestoresDataFilesAndMapPicturesAndRecordsItsArguments)
{
    write(backup() + "/devices.db", database("db-new"));
    write(backup() + "/config.ini", "ini-new");
    write(backup() + "/map.xml", "xml-new");
    write(backup() + "/notes.txt", "not restored");
    write(backup() + "/maps/a.png", "png");
    write(backup() + "/maps/b.gif", "not a map picture");
    write(user() + "/devices.db", "db-old");
    // The arguments name the user's folders: owner-only, also over a file an earlier run left open
    // to all.
    const QString args = programDir() + "/movako-args.txt";
    write(args, "earlier");
    ASSERT_EQ(::chmod(QFile::encodeName(args).constData(), 0644), 0);

    EXPECT_EQ(run({backup(), user()}), 0);
    struct stat argsInfo = {};
    ASSERT_EQ(::lstat(QFile::encodeName(args).constData(), &argsInfo), 0);
    EXPECT_EQ(argsInfo.st_mode & 07777, 0600u);
    EXPECT_EQ(read(user() + "/devices.db"), database("db-new"));
    EXPECT_EQ(read(user() + "/config.ini"), "ini-new");
    EXPECT_EQ(read(user() + "/map.xml"), "xml-new");
    EXPECT_EQ(read(user() + "/maps/a.png"), "png");
    EXPECT_FALSE(QFile::exists(user() + "/notes.txt"));
    EXPECT_FALSE(QFile::exists(user() + "/maps/b.gif"));
    EXPECT_EQ(QDir(user()).entryList({"*part*"}, QDir::Files).size(), 0);
    const QList<QByteArray> lines = read(programDir() + "/movako-args.txt").split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], backup().toUtf8());
    EXPECT_EQ(lines[1], user().toUtf8());
}

// A link at a name of the user folder is replaced, not written through; a map folder that leads out
// of the user folder takes no picture, and then nothing is restored.
TEST_F(MovakoTest, FollowsNoLinkOfTheUserFolder)
{
    const QString secret = m_root.path() + "/secret.txt";
    write(secret, "outside");
    write(backup() + "/config.ini", "ini");
    ASSERT_TRUE(QFile::link(secret, user() + "/config.ini"));
    EXPECT_EQ(run({backup(), user()}), 0);
    EXPECT_EQ(read(secret), "outside");
    EXPECT_FALSE(QFileInfo(user() + "/config.ini").isSymLink());
    EXPECT_EQ(read(user() + "/config.ini"), "ini");

    const QString elsewhere = m_root.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    QDir(user() + "/maps").removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere, user() + "/maps"));
    write(backup() + "/maps/a.png", "png");
    write(backup() + "/config.ini", "ini-2");
    EXPECT_EQ(run({backup(), user()}), 1);
    EXPECT_FALSE(QFile::exists(elsewhere + "/a.png"));
    EXPECT_EQ(read(user() + "/config.ini"), "ini");
    EXPECT_TRUE(read(report()).contains("\nfiles refused\nmaps of the user folder: not a folder\n"));
}

// A backup with one file the restore refuses changes nothing in the user folder, and the report
// names that file: the rest of the backup is not brought back over the user's data.
TEST_F(MovakoTest, AHostileBackupChangesNothing)
{
    const QString secret = m_root.path() + "/secret.txt";
    write(secret, "outside");
    const qint64 megabyte = qint64(1) << 20;
    struct Case
    {
        const char* what;
        std::function<void()> spoil;
        QByteArray refusal;
    };
    const Case cases[] = {
        {"a link to a file outside", [&] { ASSERT_TRUE(QFile::link(secret, backup() + "/stolen.db")); },
         "stolen.db: a link"},
        {"a pipe",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(backup() + "/pipe.xml").constData(), 0600), 0); },
         "pipe.xml: not a regular file"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(backup() + "/folder.xml")); },
         "folder.xml: not a regular file"},
        {"a settings file over its bound",
         [&] { ASSERT_TRUE(QFile::resize(backup() + "/config.ini", 3 * megabyte)); },
         "config.ini: larger than 1048576 bytes"},
        {"a small document over its bound",
         [&] {
             write(backup() + "/preview.xml", "<preview/>");
             ASSERT_TRUE(QFile::resize(backup() + "/preview.xml", megabyte + 1));
         },
         "preview.xml: larger than 1048576 bytes"},
        {"a picture over its bound",
         [&] {
             write(backup() + "/maps/huge.png", "png");
             ASSERT_TRUE(QFile::resize(backup() + "/maps/huge.png", 256 * megabyte + 1));
         },
         "maps/huge.png: larger than 268435456 bytes"},
        {"a database that is none", [&] { write(backup() + "/garbage.db", "garbage"); },
         "garbage.db: not a database"},
        {"a map folder that is a link",
         [&] {
             const QString elsewhere = m_root.path() + "/elsewhere";
             ASSERT_TRUE(QDir().mkpath(elsewhere));
             write(elsewhere + "/b.png", "png");
             ASSERT_TRUE(QDir(backup() + "/maps").removeRecursively());
             ASSERT_TRUE(QFile::link(elsewhere, backup() + "/maps"));
         },
         "maps: a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(backup()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(backup() + "/maps"));
        ASSERT_TRUE(QDir(user()).removeRecursively());
        fillUser();
        fillBackup();
        c.spoil();
        const std::string before = folderState(user());

        EXPECT_EQ(run({backup(), user()}), 1);
        EXPECT_EQ(folderState(user()), before);
        EXPECT_EQ(besideUser(), QStringList());
        const QByteArray told = read(report());
        EXPECT_TRUE(told.startsWith((backup() + "\n" + user() + "\nfiles refused\n").toUtf8()))
            << told.toStdString();
        EXPECT_TRUE(told.contains("\n" + c.refusal + "\n")) << told.toStdString();
        EXPECT_FALSE(QFile::exists(doneReport()));
    }
}

// A restore replaces what the backup holds and keeps the rest of the user folder (files, folders,
// links), but not the journals of a database it replaces; it is told as done.
TEST_F(MovakoTest, ARestoreKeepsWhatTheBackupDoesNotReplace)
{
    fillUser();
    fillBackup();
    write(user() + "/devices.db-wal", "journal of the old database");
    ASSERT_TRUE(QDir().mkpath(user() + "/snapshots"));
    write(user() + "/snapshots/s.jpg", "snapshot");
    write(m_root.path() + "/outside.xml", "outside");
    ASSERT_TRUE(QFile::link(m_root.path() + "/outside.xml", user() + "/linked.xml"));
    write(user() + "/maps/a.png", "png-old");
    write(report(), "an older report\n");

    EXPECT_EQ(run({backup(), user()}), 0);
    EXPECT_EQ(read(user() + "/devices.db"), database("devices-new"));
    EXPECT_EQ(read(user() + "/tour.db"), database("tour-new"));
    EXPECT_EQ(read(user() + "/config.ini"), "ini-new");
    EXPECT_EQ(read(user() + "/maps/a.png"), "png");
    EXPECT_FALSE(QFile::exists(user() + "/devices.db-wal"));
    EXPECT_EQ(read(user() + "/logs.db"), database("logs-old"));
    EXPECT_EQ(read(user() + "/maps/old.png"), "old png");
    EXPECT_EQ(read(user() + "/snapshots/s.jpg"), "snapshot");
    EXPECT_EQ(QFileInfo(user() + "/linked.xml").symLinkTarget(), m_root.path() + "/outside.xml");
    EXPECT_EQ(read(m_root.path() + "/outside.xml"), "outside");
    EXPECT_EQ(besideUser(), QStringList());
    EXPECT_EQ(read(doneReport()), (backup() + "\n" + user() + "\ndone\n").toUtf8());
    EXPECT_FALSE(QFile::exists(report()));
}

// A backup that lists what it wrote gives back exactly those files: what else lies in its folder
// (a stick's desktop.ini, another program's files) is not the user's data. A list that names a
// missing file, or a path, restores nothing.
TEST_F(MovakoTest, TakesWhatTheBackupsListNames)
{
    fillUser();
    write(backup() + "/config.ini", "ini-new");
    write(backup() + "/maps/a.png", "png");
    write(backup() + "/desktop.ini", "[.ShellClassInfo]");
    write(backup() + "/other.xml", "<other/>");
    write(backup() + "/maps/foreign.png", "foreign");
    write(backup() + "/TarvoBackup.files", "config.ini\nmaps/a.png\n");
    EXPECT_EQ(run({backup(), user()}), 0);
    EXPECT_EQ(read(user() + "/config.ini"), "ini-new");
    EXPECT_EQ(read(user() + "/maps/a.png"), "png");
    EXPECT_FALSE(QFile::exists(user() + "/desktop.ini"));
    EXPECT_FALSE(QFile::exists(user() + "/other.xml"));
    EXPECT_FALSE(QFile::exists(user() + "/maps/foreign.png"));

    for (const QByteArray& list :
         {QByteArray("config.ini\ndevices.db\n"), QByteArray("../ann/config.ini\n")}) {
        SCOPED_TRACE(list.toStdString());
        write(backup() + "/config.ini", "ini-newer");
        write(backup() + "/TarvoBackup.files", list);
        const std::string before = folderState(user());
        EXPECT_EQ(run({backup(), user()}), 1);
        EXPECT_EQ(folderState(user()), before);
        EXPECT_TRUE(read(report()).contains("\nfiles refused\n"));
    }
}

// When the restored folder cannot be built whole (here the user folder holds a socket, which no
// copy can keep), nothing is changed and nothing is left beside the user folder.
TEST_F(MovakoTest, ARestoreThatCannotBeStagedChangesNothing)
{
    fillUser();
    fillBackup();
    const QByteArray socketPath = QFile::encodeName(user() + "/control.sock");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string before = folderState(user());

    EXPECT_EQ(run({backup(), user()}), 1);
    ::close(sock);
    EXPECT_EQ(folderState(user()), before);
    EXPECT_EQ(besideUser(), QStringList());
    const QByteArray told = read(report());
    EXPECT_TRUE(told.contains("\nnot staged\n")) << told.toStdString();
    EXPECT_TRUE(told.contains("control.sock")) << told.toStdString();
}

// It waits for the program that asked, and restores once that has ended; another Tarvo of the same
// folder (another user's, or another run on the machine) goes on running and is not waited for.
TEST_F(MovakoTest, WaitsForTheProgramThatAskedAndForNoOther)
{
    write(backup() + "/config.ini", "ini");
    QProcess other, asking;
    startTarvo(other);
    startTarvo(asking);
    QProcess movako;
    start(movako, {backup(), user()}, asking.processId(), 60000);
    ASSERT_TRUE(movako.waitForStarted());
    // Still waiting while the program that asked runs.
    EXPECT_FALSE(movako.waitForFinished(500));
    EXPECT_FALSE(QFile::exists(user() + "/config.ini"));
    asking.kill();
    asking.waitForFinished();
    ASSERT_TRUE(movako.waitForFinished(30000));
    EXPECT_EQ(movako.exitCode(), 0);
    EXPECT_EQ(read(user() + "/config.ini"), "ini");
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_FALSE(QFile::exists(report()));

    // A program that has ended already is not waited for, whatever else runs.
    write(backup() + "/config.ini", "ini-2");
    EXPECT_EQ(run({backup(), user()}, 60000, asking.processId()), 0);
    EXPECT_EQ(read(user() + "/config.ini"), "ini-2");
    other.kill();
    other.waitForFinished();
}

// When it restores nothing it leaves a report for the program's next start: the backup, the user
// folder and why; a later restore that succeeds takes the report away.
TEST_F(MovakoTest, ReportsARestoreItCouldNotDo)
{
    write(backup() + "/config.ini", "ini");
    QProcess asking;
    startTarvo(asking);
    EXPECT_EQ(run({backup(), user()}, 300, asking.processId()), 1);
    EXPECT_FALSE(QFile::exists(user() + "/config.ini"));
    EXPECT_EQ(read(report()), (backup() + "\n" + user() + "\nprogram still running\n").toUtf8());
    asking.kill();
    asking.waitForFinished();

    EXPECT_EQ(run({backup() + "/missing", user()}), 1);
    EXPECT_TRUE(read(report()).endsWith("\nnot a folder\n"));

    EXPECT_EQ(run({backup(), user()}), 0);
    EXPECT_EQ(read(user() + "/config.ini"), "ini");
    EXPECT_FALSE(QFile::exists(report()));
}

// A restore killed at any step of its way is finished (once the restored folder has the user
// folder's name, or is whole and the user folder moved aside) or undone (before) by the program's
// next start, which removes what it built and reports which: never a copy of the user's devices
// and passwords left beside, never a user folder missing. Also where the file system cannot swap
// two folders in one step.
TEST_F(MovakoTest, ARestoreKilledAtAnyStepIsFinishedOrUndoneAtTheNextStart)
{
    const struct
    {
        const char* phase;
        bool withoutExchange;
        bool finished;
    } cases[] = {
        {"staging", false, false}, {"staged", false, false}, {"swapped", false, true},
        {"removed", false, true},  {"staged", true, false},  {"aside", true, true},
        {"swapped", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.phase) + (c.withoutExchange ? " without RENAME_EXCHANGE" : ""));
        ASSERT_TRUE(QDir(user()).removeRecursively());
        fillUser();
        fillBackup();
        QFile::remove(report());
        QFile::remove(doneReport());
        const std::string before = folderState(user());
        {
            PausedRestore restore(programDir() + "/Movako", {backup(), user()}, c.phase, c.withoutExchange,
                                  environment());
            ASSERT_TRUE(restore.reached());
            ASSERT_TRUE(restore.kill());
        }
        // What the kill left: the journal and what it names.
        EXPECT_FALSE(besideUser().isEmpty());

        settle();
        EXPECT_EQ(besideUser(), QStringList());
        if (c.finished) {
            EXPECT_EQ(read(user() + "/devices.db"), database("devices-new"));
            EXPECT_EQ(read(user() + "/config.ini"), "ini-new");
            EXPECT_EQ(read(user() + "/maps/a.png"), "png");
            EXPECT_EQ(read(user() + "/logs.db"), database("logs-old"));
            EXPECT_EQ(read(user() + "/maps/old.png"), "old png");
            EXPECT_EQ(read(doneReport()), (backup() + "\n" + user() + "\ndone\n").toUtf8());
            EXPECT_FALSE(QFile::exists(report()));
        } else {
            EXPECT_EQ(folderState(user()), before);
            const QByteArray told = read(report());
            EXPECT_TRUE(told.startsWith((backup() + "\n" + user() + "\ninterrupted\n").toUtf8()))
                << told.toStdString();
            EXPECT_FALSE(QFile::exists(doneReport()));
        }
        // Settled once: a second start finds nothing more.
        QFile::remove(report());
        QFile::remove(doneReport());
        settle();
        EXPECT_FALSE(QFile::exists(report()));
        EXPECT_FALSE(QFile::exists(doneReport()));
    }
}

// Only what a restore's journal names is the restore's: a folder of the user's named like the
// restore's own, or one beside a journal another user wrote by hand, stays as it is.
TEST_F(MovakoTest, TheNextStartRemovesOnlyWhatARestoreJournalNames)
{
    fillUser();
    const QString users = m_root.path() + "/users";
    ASSERT_TRUE(QDir().mkpath(users + "/.ann.restore-4242"));
    write(users + "/.ann.restore-4242/devices.db", "mine");
    write(users + "/.ann.restore-4343.journal", "pid=4343\nphase=staging\n");
    ASSERT_TRUE(QDir().mkpath(users + "/.ann.restore-4343"));
    write(users + "/.ann.restore-4343/devices.db", "mine too");
    const std::string before = folderState(users);
    settle();
    EXPECT_EQ(folderState(users), before);
    EXPECT_FALSE(QFile::exists(report()));
}

// A file system mounted inside the user folder cannot move with it: the restore changes nothing and
// says why, and nothing of that file system is copied or emptied. Also a binding of a folder of the
// same file system (mount --bind), which has the user folder's device number.
TEST_F(MovakoTest, AFileSystemMountedInsideTheUserFolderIsNeverEmptied)
{
    const QString elsewhere = m_root.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    for (const bool binding : {false, true}) {
        SCOPED_TRACE(binding ? "mount --bind of the same file system" : "tmpfs");
        ASSERT_TRUE(QDir(user()).removeRecursively());
        fillUser();
        fillBackup();
        QFile::remove(report());
        QFile::remove(doneReport());
        const QString records = user() + "/records";
        ASSERT_TRUE(QDir().mkpath(records));
        const QByteArray at = QFile::encodeName(records);
        ASSERT_EQ(binding ? ::mount(QFile::encodeName(elsewhere).constData(), at.constData(), nullptr,
                                    MS_BIND, nullptr)
                          : ::mount("tmpfs", at.constData(), "tmpfs", 0, "size=1m,mode=0700"),
                  0)
            << std::strerror(errno);
        write(records + "/recording.avi", "a recording on its own disk");
        // The mounted file system itself, wherever a restore moves it.
        const int mounted = ::open(at.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(mounted, 0);
        const std::string before = folderState(user());

        const int code = run({backup(), user()});
        const std::string after = folderState(user());
        const QByteArray told = read(report());
        struct stat recording = {};
        EXPECT_EQ(::fstatat(mounted, "recording.avi", &recording, AT_SYMLINK_NOFOLLOW), 0);
        ::close(mounted);
        ::umount2(at.constData(), MNT_DETACH);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(after, before);
        EXPECT_EQ(besideUser(), QStringList());
        EXPECT_TRUE(told.contains("\nnot staged\n")) << told.toStdString();
        EXPECT_TRUE(told.contains("records is a file system of its own")) << told.toStdString();
    }
}

// A folder of the restore's own that holds a mount (bound in while the restore worked) is not
// emptied: the restore, or the next start that settles it, tells once why it stays, and no later
// start tries again (a file put there since stays too).
TEST_F(MovakoTest, AFolderThatCannotBeRemovedIsToldOnceAndNeverEmptied)
{
    const QString elsewhere = m_root.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed after the swap, settled at the next start" : "the restore goes on");
        ASSERT_TRUE(QDir(user()).removeRecursively());
        fillUser();
        fillBackup();
        QFile::remove(report());
        QFile::remove(doneReport());
        write(elsewhere + "/recording.avi", "a recording");
        QString old;
        QByteArray told;
        {
            PausedRestore restore(programDir() + "/Movako", {backup(), user()}, "swapped", false,
                                  environment());
            ASSERT_TRUE(restore.reached());
            old = QFile::decodeName(
                pelko::backupfolder::stagePath(QFile::encodeName(user()).toStdString(), long(restore.pid()))
                    .c_str());
            ASSERT_TRUE(QDir().mkpath(old + "/records"));
            ASSERT_EQ(::mount(QFile::encodeName(elsewhere).constData(),
                              QFile::encodeName(old + "/records").constData(), nullptr, MS_BIND, nullptr),
                      0)
                << std::strerror(errno);
            if (killed) {
                ASSERT_TRUE(restore.kill());
                settle();
            } else {
                EXPECT_EQ(restore.resume(), 0);
            }
        }
        told = read(doneReport());
        EXPECT_TRUE(told.startsWith((backup() + "\n" + user() + "\ndone\n").toUtf8())) << told.toStdString();
        EXPECT_TRUE(told.contains("could not be removed")) << told.toStdString();
        EXPECT_TRUE(told.contains("a file system is mounted inside")) << told.toStdString();
        EXPECT_EQ(read(user() + "/config.ini"), "ini-new");
        EXPECT_EQ(read(elsewhere + "/recording.avi"), "a recording");

        // Told once: the next starts say nothing more and leave the folder as it is.
        QFile::remove(doneReport());
        write(elsewhere + "/later.avi", "put there after the restore");
        settle();
        settle();
        EXPECT_FALSE(QFile::exists(doneReport()));
        EXPECT_FALSE(QFile::exists(report()));
        EXPECT_EQ(read(elsewhere + "/recording.avi"), "a recording");
        EXPECT_EQ(read(elsewhere + "/later.avi"), "put there after the restore");
        EXPECT_EQ(read(old + "/devices.db"), database("devices-old"));
        EXPECT_EQ(besideUser(), QStringList{QFileInfo(old).fileName()});
        ::umount2(QFile::encodeName(old + "/records").constData(), MNT_DETACH);
        QDir(old).removeRecursively();
        QFile::remove(elsewhere + "/later.avi");
    }
}

// The earlier data that go part-way (a file that will not go, here an immutable one) are told as
// partly removed with the folder that stays, not as a folder that could not be removed.
TEST_F(MovakoTest, EarlierDataThatGoPartWayAreToldAsPartlyRemoved)
{
    fillUser();
    fillBackup();
    QString old;
    {
        PausedRestore restore(programDir() + "/Movako", {backup(), user()}, "swapped", false, environment());
        ASSERT_TRUE(restore.reached());
        old = QFile::decodeName(
            pelko::backupfolder::stagePath(QFile::encodeName(user()).toStdString(), long(restore.pid()))
                .c_str());
        ASSERT_TRUE(QFile::exists(old + "/devices.db"));
        const int fd = ::open(QFile::encodeName(old + "/devices.db").constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        int flags = 0;
        ASSERT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
        flags |= FS_IMMUTABLE_FL;
        ASSERT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0) << std::strerror(errno);
        ::close(fd);
        EXPECT_EQ(restore.resume(), 0);
    }
    const QByteArray told = read(doneReport());
    EXPECT_TRUE(told.startsWith((backup() + "\n" + user() + "\ndone\n").toUtf8())) << told.toStdString();
    EXPECT_FALSE(told.contains("could not be removed")) << told.toStdString();
    EXPECT_TRUE(told.contains((old + " partly removed; what stays is in ").toUtf8())) << told.toStdString();
    EXPECT_TRUE(told.contains("devices.db")) << told.toStdString();
    EXPECT_EQ(read(user() + "/config.ini"), "ini-new");
    // What stays is the one file that would not go, in the folder the report names.
    QString stays;
    for (const QString& name : besideUser()) {
        if (told.contains(name.toUtf8()) && name != QFileInfo(old).fileName())
            stays = QFileInfo(user()).path() + "/" + name;
    }
    ASSERT_FALSE(stays.isEmpty()) << told.toStdString();
    EXPECT_EQ(QDir(stays).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"devices.db"});
    const int fd = ::open(QFile::encodeName(stays + "/devices.db").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
    flags &= ~FS_IMMUTABLE_FL;
    EXPECT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
    ::close(fd);
    QDir(stays).removeRecursively();
}

// While the program runs (it holds the users folder's lock) a restore changes nothing: it waits
// for the lock as long as it waits for the program, then reports the program as still running.
TEST_F(MovakoTest, NoRestoreWhileTheProgramHoldsTheUsersFolder)
{
    fillUser();
    fillBackup();
    const std::string before = folderState(user());
    {
        pelko::backupfolder::UsersFolderLock program(
            QFile::encodeName(m_root.path() + "/users").toStdString());
        ASSERT_TRUE(program.tryShared());
        EXPECT_EQ(run({backup(), user()}, 300), 1);
        EXPECT_EQ(folderState(user()), before);
        EXPECT_EQ(read(report()), (backup() + "\n" + user() + "\nprogram still running\n").toUtf8());
    }
    EXPECT_EQ(run({backup(), user()}), 0);
    EXPECT_EQ(read(user() + "/config.ini"), "ini-new");
}

TEST_F(MovakoTest, AWrongCommandLineRestoresNothing)
{
    write(backup() + "/config.ini", "ini");
    EXPECT_EQ(run({backup()}), 2);
    EXPECT_EQ(run({backup(), user(), "extra"}), 2);
    EXPECT_EQ(run({backup() + "/missing", user()}), 1);
    EXPECT_FALSE(QFile::exists(user() + "/config.ini"));
}

} // namespace

// A restore brings the user's files back as the program keeps them, owner-only, whatever the
// umask: devices.db holds the device passwords' cipher text.
TEST_F(MovakoTest, RestoredFilesAreTheirOwnersAloneWhateverTheUmask)
{
    for (const mode_t mask : {mode_t(022), mode_t(0)}) {
        SCOPED_TRACE(mask);
        write(backup() + "/devices.db", database("db-new"));
        write(backup() + "/config.ini", "ini-new");
        write(backup() + "/maps/a.png", "png");
        write(user() + "/devices.db", "db-old");
        ASSERT_TRUE(QFile::setPermissions(user() + "/devices.db", QFile::ReadOwner | QFile::WriteOwner));
        QDir(user() + "/maps").removeRecursively();

        const mode_t previous = ::umask(mask);
        const int code = run({backup(), user()});
        ::umask(previous);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(read(user() + "/devices.db"), database("db-new"));
        for (const QString& file : {user() + "/devices.db", user() + "/config.ini", user() + "/maps/a.png"})
            EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
        EXPECT_EQ(modeOf(user() + "/maps"), 0700);
    }
}
