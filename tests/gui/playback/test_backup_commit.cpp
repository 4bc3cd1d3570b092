// A backup is committed whole: the program writing it is killed (SIGKILL, injected by strace at
// each rename and at each flush to the disk of its way), or the disk fails one of its calls, and the
// restore program then brings back what the backup folder holds. At every such point that is the
// earlier backup whole or the new one whole, never the files of one beside the files of the other.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <ostream>

namespace {

using State = QMap<QString, QByteArray>;

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The one value a test database holds; "<none>" for a file that is none.
QByteArray valueOf(const QString& path)
{
    const QString connection = QUuid::createUuid().toString();
    QByteArray value = "<none>";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT v FROM t")) && query.next())
                value = query.value(0).toByteArray();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return value;
}

void setDatabase(const QString& path, const QByteArray& value)
{
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (v TEXT)")));
        ASSERT_TRUE(query.exec(QStringLiteral("DELETE FROM t")));
        ASSERT_TRUE(
            query.exec(QStringLiteral("INSERT INTO t VALUES ('%1')").arg(QString::fromLatin1(value))));
    }
    QSqlDatabase::removeDatabase(connection);
}

// What a user folder holds of a backup's kinds: each database by its value, each other file by its
// bytes.
State stateOf(const QString& folder)
{
    State state;
    QDir dir(folder);
    for (const QString& name : dir.entryList({"*.db", "*.ini"}, QDir::Files))
        state.insert(
            name, name.endsWith(".db") ? valueOf(folder + "/" + name) : [&] {
                QFile file(folder + "/" + name);
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
            }());
    for (const QString& name : QDir(folder + "/maps").entryList(QDir::Files)) {
        QFile file(folder + "/maps/" + name);
        state.insert("maps/" + name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return state;
}

std::string text(const State& state)
{
    std::string out;
    for (auto it = state.begin(); it != state.end(); ++it)
        out += it.key().toStdString() + "=" + it.value().toStdString() + " ";
    return out;
}

bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    QDir dir(from);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = to + "/" + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

class BackupCommitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const QString& folder : {user() + "/maps", app(), backup()})
            ASSERT_TRUE(QDir().mkpath(folder));
    }

    QString user() const { return m_root.path() + "/users/ann"; }
    // ann's folder elsewhere, empty before each restore: a backup goes back to its owner alone.
    QString restored() const { return m_root.path() + "/restored/ann"; }
    QString admin() const { return m_root.path() + "/users/admin"; }
    QString app() const { return m_root.path() + "/app"; }
    QString backup() const { return m_root.path() + "/backup"; }

    // The backup as the backup page writes it, ended by SIGKILL at the when-th call of syscall when
    // given: true when it ran to its end.
    bool runBackup(const QString& syscall = {}, int when = 0)
    {
        return runBackupOf(
            "ann", user(),
            syscall.isEmpty()
                ? QStringList()
                : QStringList{"-e", "trace=" + syscall, "-e",
                              QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(syscall).arg(when)});
    }

    // The backup of name's folder folder into the backup folder, under strace with the given options
    // when there are some: true when it ran to its end, its probe's standard error in said.
    bool runBackupOf(const QString& name, const QString& folder, const QStringList& strace,
                     QByteArray* said = nullptr, const QString& traceLog = "/dev/null")
    {
        QProcess probe;
        probe.setProcessChannelMode(said ? QProcess::SeparateChannels : QProcess::ForwardedChannels);
        const QStringList arguments = {name, folder, backup(), QUuid::createUuid().toString()};
        if (strace.isEmpty())
            probe.start(PELKO_BACKUP_PROBE_PATH, arguments);
        else
            probe.start("strace", QStringList{"-f", "-o", traceLog} + strace +
                                      QStringList{PELKO_BACKUP_PROBE_PATH} + arguments);
        EXPECT_TRUE(probe.waitForFinished(60000));
        if (said)
            *said = probe.readAllStandardError();
        return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }

    // The backup of ann's folder under strace with the given options: the probe's exit code (0 whole;
    // 1 not written, the folder holding the backup it held before; 3 and 4 in place), -1 when it
    // did not end by itself.
    int backupExit(const QStringList& strace, const QString& traceLog = "/dev/null")
    {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        probe.start("strace", QStringList{"-f", "-o", traceLog} + strace +
                                  QStringList{PELKO_BACKUP_PROBE_PATH, "ann", user(), backup(),
                                              QUuid::createUuid().toString()});
        EXPECT_TRUE(probe.waitForFinished(60000));
        m_said = probe.readAllStandardError();
        return probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    }

    // An earlier backup of ann's (seven files) in the backup folder, kept whole in pristine, and ann's
    // files changed since (every file changed, one gone, one more picture): what the earlier and the
    // new backup restore.
    void prepareEarlierAndNext(State* earlier, State* next, const QString& pristine)
    {
        for (const char* name : {"alarmSetting.db", "devices.db", "storage.db", "tour.db", "view.db"})
            setDatabase(user() + "/" + name, "old");
        write(user() + "/config.ini", "old");
        write(user() + "/maps/a.png", "old");
        ASSERT_TRUE(runBackup());
        *earlier = stateOf(user());
        ASSERT_EQ(restore(), *earlier);
        ASSERT_TRUE(copyTree(backup(), pristine));

        for (const char* name : {"alarmSetting.db", "devices.db", "storage.db", "tour.db"})
            setDatabase(user() + "/" + name, "new");
        ASSERT_TRUE(QFile::remove(user() + "/view.db"));
        write(user() + "/config.ini", "new");
        write(user() + "/maps/a.png", "new");
        write(user() + "/maps/b.png", "new");
        *next = stateOf(user());
    }

    // The backup folder as pristine holds it.
    void resetBackup(const QString& pristine)
    {
        ASSERT_TRUE(QDir(backup()).removeRecursively());
        ASSERT_TRUE(copyTree(pristine, backup()));
    }

    // The restore program run on the backup folder into folder: its exit code, the report's
    // outcome line and the rest of the report.
    int restoreInto(const QString& folder, QByteArray* report)
    {
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile::remove(app() + "/restore-done.txt");
        QFile::remove(app() + "/restore-failed.txt");
        QProcess movako;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PELKO_APP_DIR", app());
        environment.remove("MOVAKO_PROGRAM_PID");
        movako.setProcessEnvironment(environment);
        movako.start(PELKO_MOVAKO_PATH, {backup(), folder});
        EXPECT_TRUE(movako.waitForFinished(60000));
        for (const char* name : {"/restore-done.txt", "/restore-failed.txt"}) {
            QFile file(app() + name);
            if (file.open(QIODevice::ReadOnly))
                *report = file.readAll();
        }
        return movako.exitCode();
    }

    // What the restore program brings back from the backup folder into an empty user folder.
    State restore()
    {
        QDir(restored()).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(restored()));
        QProcess movako;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PELKO_APP_DIR", app());
        environment.remove("MOVAKO_PROGRAM_PID");
        movako.setProcessEnvironment(environment);
        movako.start(PELKO_MOVAKO_PATH, {backup(), restored()});
        EXPECT_TRUE(movako.waitForFinished(60000));
        EXPECT_EQ(movako.exitCode(), 0) << [&] {
            QFile report(app() + "/restore-failed.txt");
            return report.open(QIODevice::ReadOnly) ? report.readAll().toStdString() : std::string();
        }();
        return stateOf(restored());
    }

    QTemporaryDir m_root;
    QByteArray m_said; // what the last backup said on its standard error
};

TEST_F(BackupCommitTest, ABackupKilledAtAnyStepLeavesTheEarlierOrTheNewBackupWhole)
{
    const QString pristine = m_root.path() + "/pristine";
    State earlier;
    State next;
    prepareEarlierAndNext(&earlier, &next, pristine);
    ASSERT_FALSE(HasFatalFailure());

    for (const QString syscall : {"rename", "fsync"}) {
        int kills = 0;
        for (int when = 1; when < 100; ++when) {
            SCOPED_TRACE((syscall + " " + QString::number(when)).toStdString());
            resetBackup(pristine);
            if (runBackup(syscall, when))
                break;
            ++kills;
            const State found = restore();
            EXPECT_TRUE(found == earlier || found == next) << text(found);
        }
        // Every step of the way was a kill point, and the backup then ran to its end whole.
        EXPECT_GT(kills, 3) << syscall.toStdString();
        EXPECT_EQ(restore(), next) << syscall.toStdString();
    }
}

// A disk that fails (no space left, an input/output error) at any call of a backup that opens,
// writes, flushes, names, removes or closes a file: the folder then holds one whole backup, the
// earlier one or the new one, and what the backup says tells which. A flush that failed after the
// list's rename (the disk full, a drive pulled) removed the very copies the list names: neither
// backup was left. One case per kind of call, each with the endings its failures must reach: not
// written (1), in place but not confirmed (3), in place but not tidied up (4).
struct FailingCall
{
    const char* call;
    QList<int> endings;
};

void PrintTo(const FailingCall& failing, std::ostream* out)
{
    *out << failing.call;
}

class BackupFailingDiskTest : public BackupCommitTest, public ::testing::WithParamInterface<FailingCall>
{
};

TEST_P(BackupFailingDiskTest, LeavesOneWholeBackupAndSaysWhich)
{
    const QString call = QString::fromLatin1(GetParam().call);
    const QString pristine = m_root.path() + "/pristine";
    State earlier;
    State next;
    prepareEarlierAndNext(&earlier, &next, pristine);
    ASSERT_FALSE(HasFatalFailure());

    // Which calls are the backup's: those of one that ran to its end, after those the probe makes
    // before it starts (loading its libraries, the application object), which a probe given no
    // backup to write makes too.
    const auto callsMade = [&](const QStringList& arguments, int expectedExit) {
        const QString log = m_root.path() + "/calls.txt";
        QProcess probe;
        probe.setProcessChannelMode(QProcess::ForwardedChannels);
        probe.start("strace",
                    QStringList{"-f", "-o", log, "-e", "trace=" + call, PELKO_BACKUP_PROBE_PATH} + arguments);
        EXPECT_TRUE(probe.waitForFinished(60000));
        EXPECT_EQ(probe.exitCode(), expectedExit);
        QFile trace(log);
        EXPECT_TRUE(trace.open(QIODevice::ReadOnly));
        int made = 0;
        for (const QByteArray& line : trace.readAll().split('\n'))
            made += line.contains(" " + call.toLatin1() + "(") ? 1 : 0;
        return made;
    };
    resetBackup(pristine);
    const int made = callsMade({"ann", user(), backup(), QUuid::createUuid().toString()}, 0);
    const int startUp = callsMade({}, 2);
    ASSERT_FALSE(HasFailure());
    ASSERT_GT(made, startUp);
    QMap<int, int> endings; // exit code: how many runs ended so
    for (const char* error : {"ENOSPC", "EIO"}) {
        for (int when = startUp + 1; when <= made; ++when) {
            const QString inject =
                QStringLiteral("inject=%1:error=%2:when=%3").arg(call).arg(error).arg(when);
            SCOPED_TRACE(inject.toStdString());
            resetBackup(pristine);
            const int exit = backupExit({"-e", "trace=" + call, "-e", inject});
            ++endings[exit];
            const State found = restore();
            // 1: not written, the earlier backup as it was; 0, 3, 4: the new one, in place.
            if (exit == 1)
                EXPECT_EQ(found, earlier) << text(found) << m_said.toStdString();
            else if (exit == 0 || exit == 3 || exit == 4)
                EXPECT_EQ(found, next) << text(found) << m_said.toStdString();
            else
                ADD_FAILURE() << "the backup ended with " << exit << ": " << m_said.toStdString();
        }
    }
    // The failures reached every part of the way this call takes part in.
    QStringList seen;
    for (auto it = endings.begin(); it != endings.end(); ++it)
        seen << QStringLiteral("%1 runs ended with %2").arg(it.value()).arg(it.key());
    for (const int ending : GetParam().endings)
        EXPECT_GT(endings.value(ending), 0) << ending << ": " << seen.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryCall, BackupFailingDiskTest,
                         ::testing::Values(FailingCall{"openat", {1, 3, 4}}, FailingCall{"write", {1, 4}},
                                           FailingCall{"pwrite64", {1}}, FailingCall{"fsync", {1, 3, 4}},
                                           FailingCall{"fdatasync", {1}}, FailingCall{"rename", {1, 4}},
                                           FailingCall{"renameat2", {4}}, FailingCall{"unlinkat", {4}},
                                           FailingCall{"mkdirat", {1}}, FailingCall{"close", {1, 3, 4}}),
                         [](const ::testing::TestParamInfo<FailingCall>& info) {
                             return std::string(info.param.call);
                         });

// ann's backup, then the administrator's into the same folder, stopped before its list is in place
// (killed at the list's rename, or failing there for a full disk): the folder still names ann as
// its owner, ann restores her backup whole, and the administrator's restore of that folder takes
// nothing of ann's into the administrator's folder.
TEST_F(BackupCommitTest, ABackupStoppedBeforeItsCommitLeavesTheEarlierOwnersBackupAsItWas)
{
    for (const char* name : {"devices.db", "storage.db"})
        setDatabase(user() + "/" + name, "of ann");
    write(user() + "/config.ini", "of ann");
    write(user() + "/maps/a.png", "of ann");
    const State anns = stateOf(user());
    ASSERT_TRUE(QDir().mkpath(admin() + "/maps"));
    for (const char* name : {"devices.db", "storage.db", "logs.db"})
        setDatabase(admin() + "/" + name, "of admin");
    write(admin() + "/config.ini", "of admin");
    const State admins = stateOf(admin());

    // The how-many-th rename of the administrator's backup puts its list in place: its trace, run
    // once to its end on a copy of the folder as it will be, tells.
    ASSERT_TRUE(runBackup());
    const QString pristine = m_root.path() + "/pristine";
    ASSERT_TRUE(copyTree(backup(), pristine));
    const QString log = m_root.path() + "/renames.txt";
    ASSERT_TRUE(runBackupOf("admin", admin(), {"-e", "trace=rename"}, nullptr, log));
    int listRename = 0;
    {
        QFile trace(log);
        ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
        QList<QByteArray> renames;
        for (const QByteArray& line : trace.readAll().split('\n')) {
            if (line.contains(" rename("))
                renames << line;
        }
        for (int i = 0; i < renames.size() && listRename == 0; ++i) {
            if (renames.at(i).contains(", \"" + QFile::encodeName(backup()) + "/TarvoBackup.files\")"))
                listRename = i + 1;
        }
    }
    ASSERT_GT(listRename, 0);
    const struct
    {
        const char* what;
        QString inject;
    } rows[] = {{"killed", QStringLiteral("inject=rename:signal=SIGKILL:when=%1").arg(listRename)},
                {"a full disk", QStringLiteral("inject=rename:error=ENOSPC:when=%1").arg(listRename)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(QDir(backup()).removeRecursively());
        ASSERT_TRUE(copyTree(pristine, backup()));
        // The administrator's backup, stopped at the rename of its list onto its name.
        EXPECT_FALSE(runBackupOf("admin", admin(), {"-e", "trace=rename", "-e", row.inject}));
        QFile marker(backup() + "/TarvoBackup.owner");
        if (marker.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(marker.readAll(), QByteArray("ann\n"));
        }

        QByteArray report;
        EXPECT_EQ(restoreInto(restored(), &report), 0) << report.toStdString();
        EXPECT_EQ(stateOf(restored()), anns);
        EXPECT_EQ(restoreInto(admin(), &report), 1) << report.toStdString();
        EXPECT_TRUE(report.contains("\nanother user's\n")) << report.toStdString();
        EXPECT_EQ(stateOf(admin()), admins);
    }
}

// In a list that names its backup (an id, an owner), every file is named by its size and digest: a
// line of the other form (a list of names only mixed in, a hand-edited line) is no line of it, and
// the restore takes nothing, not even a file of that name another backup left.
TEST_F(BackupCommitTest, AListLineWithoutSizeAndDigestIsRefused)
{
    setDatabase(user() + "/devices.db", "of ann");
    write(user() + "/config.ini", "of ann");
    ASSERT_TRUE(runBackup());
    QFile file(backup() + "/TarvoBackup.files");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray committed = file.readAll();
    file.close();
    // Another backup's storage.db beside it.
    setDatabase(backup() + "/storage.db", "of someone else");
    const struct
    {
        const char* what;
        QByteArray list;
    } rows[] = {
        {"a name alone after the files", committed + "storage.db\n"},
        {"a name alone before the id", "storage.db\n" + committed},
        {"a name alone in a list with an owner only", QByteArray("\towner\tann\n") + "storage.db\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        write(backup() + "/TarvoBackup.files", row.list);
        QDir(restored()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(restored()));
        QByteArray report;
        EXPECT_EQ(restoreInto(restored(), &report), 1) << report.toStdString();
        EXPECT_TRUE(report.contains("\nfiles refused\n")) << report.toStdString();
        EXPECT_TRUE(report.contains("storage.db")) << report.toStdString();
        EXPECT_TRUE(stateOf(restored()).isEmpty()) << text(stateOf(restored()));
    }
}

// What a backup killed on its way left in the backup folder (its copies' temporaries, and the
// journal SQLite keeps beside a database's temporary) goes with the next backup: at its end the
// folder holds the backup's files and nothing under a name only a backup's copy makes.
TEST_F(BackupCommitTest, WhatAKilledBackupLeftGoesWithTheNextBackup)
{
    for (const char* name : {"devices.db", "storage.db", "logs.db"})
        setDatabase(user() + "/" + name, "of ann");
    write(user() + "/config.ini", "of ann");
    write(user() + "/maps/a.png", "of ann");
    const auto leftovers = [&] {
        QStringList names = QDir(backup()).entryList({".TarvoBackup.*"}, QDir::Files | QDir::Hidden);
        for (const QString& name :
             QDir(backup() + "/maps").entryList({".TarvoBackup.*"}, QDir::Files | QDir::Hidden))
            names << "maps/" + name;
        return names;
    };
    int journals = 0;
    for (const QString syscall : {"pwrite64", "fsync"}) {
        for (int when = 1; when < 40; ++when) {
            SCOPED_TRACE((syscall + " " + QString::number(when)).toStdString());
            if (runBackup(syscall, when))
                break;
            journals += leftovers().filter("-journal").size();
            ASSERT_TRUE(runBackup());
            EXPECT_EQ(leftovers(), QStringList());
            EXPECT_EQ(restore(), stateOf(user()));
        }
    }
    // The kills left journals to remove, not temporaries alone.
    EXPECT_GT(journals, 0);
}

} // namespace
