// The stand-in restore program: what it restores, what it refuses, its wait for the program that
// asked for the restore (and for no other), and the report it leaves when it restores nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

int modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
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

    QTemporaryDir m_root;
};

TEST_F(MovakoTest, RestoresDataFilesAndMapPicturesAndRecordsItsArguments)
{
    write(backup() + "/devices.db", "db-new");
    write(backup() + "/config.ini", "ini-new");
    write(backup() + "/map.xml", "xml-new");
    write(backup() + "/notes.txt", "not restored");
    write(backup() + "/maps/a.png", "png");
    write(backup() + "/maps/b.gif", "not a map picture");
    write(user() + "/devices.db", "db-old");

    EXPECT_EQ(run({backup(), user()}), 0);
    EXPECT_EQ(read(user() + "/devices.db"), "db-new");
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

TEST_F(MovakoTest, FollowsNoLinkOnEitherSide)
{
    const QString secret = m_root.path() + "/secret.txt";
    write(secret, "outside");
    ASSERT_TRUE(QFile::link(secret, backup() + "/stolen.db"));
    write(backup() + "/config.ini", "ini");
    // The user's map folder is a link that leads out of the user folder.
    const QString elsewhere = m_root.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, user() + "/maps"));
    write(backup() + "/maps/a.png", "png");
    // A link at a target name is replaced, not written through.
    ASSERT_TRUE(QFile::link(secret, user() + "/config.ini"));

    EXPECT_EQ(run({backup(), user()}), 1);
    EXPECT_FALSE(QFile::exists(user() + "/stolen.db"));
    EXPECT_FALSE(QFile::exists(elsewhere + "/a.png"));
    EXPECT_EQ(read(secret), "outside");
    EXPECT_FALSE(QFileInfo(user() + "/config.ini").isSymLink());
    EXPECT_EQ(read(user() + "/config.ini"), "ini");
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
        write(backup() + "/devices.db", "db-new");
        write(backup() + "/config.ini", "ini-new");
        write(backup() + "/maps/a.png", "png");
        write(user() + "/devices.db", "db-old");
        ASSERT_TRUE(QFile::setPermissions(user() + "/devices.db", QFile::ReadOwner | QFile::WriteOwner));
        QDir(user() + "/maps").removeRecursively();

        const mode_t previous = ::umask(mask);
        const int code = run({backup(), user()});
        ::umask(previous);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(read(user() + "/devices.db"), "db-new");
        for (const QString& file : {user() + "/devices.db", user() + "/config.ini", user() + "/maps/a.png"})
            EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
        EXPECT_EQ(modeOf(user() + "/maps"), 0700);
    }
}
