// A backup is committed whole: the program writing it is killed (SIGKILL, injected by strace at
// each rename and at each flush to the disk of its way), and the restore program then brings back
// what the backup folder holds. At every kill point that is the earlier backup whole or the new
// one whole, never the files of one beside the files of the other.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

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
    QString restored() const { return m_root.path() + "/users/bob"; }
    QString app() const { return m_root.path() + "/app"; }
    QString backup() const { return m_root.path() + "/backup"; }

    // The backup as the backup page writes it, ended by SIGKILL at the when-th call of syscall when
    // given: true when it ran to its end.
    bool runBackup(const QString& syscall = {}, int when = 0)
    {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::ForwardedChannels);
        const QStringList arguments = {"ann", user(), backup(), QUuid::createUuid().toString()};
        if (syscall.isEmpty()) {
            probe.start(PELKO_BACKUP_PROBE_PATH, arguments);
        } else {
            probe.start("strace",
                        QStringList{"-f", "-o", "/dev/null", "-e", "trace=" + syscall, "-e",
                                    QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(syscall).arg(when),
                                    PELKO_BACKUP_PROBE_PATH} +
                            arguments);
        }
        EXPECT_TRUE(probe.waitForFinished(60000));
        return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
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
};

TEST_F(BackupCommitTest, ABackupKilledAtAnyStepLeavesTheEarlierOrTheNewBackupWhole)
{
    // The earlier backup: seven files of the user's.
    for (const char* name : {"alarmSetting.db", "devices.db", "storage.db", "tour.db", "view.db"})
        setDatabase(user() + "/" + name, "old");
    write(user() + "/config.ini", "old");
    write(user() + "/maps/a.png", "old");
    ASSERT_TRUE(runBackup());
    const State earlier = stateOf(user());
    ASSERT_EQ(restore(), earlier);
    const QString pristine = m_root.path() + "/pristine";
    ASSERT_TRUE(copyTree(backup(), pristine));

    // The new one: every file changed, one gone, one more picture.
    for (const char* name : {"alarmSetting.db", "devices.db", "storage.db", "tour.db"})
        setDatabase(user() + "/" + name, "new");
    ASSERT_TRUE(QFile::remove(user() + "/view.db"));
    write(user() + "/config.ini", "new");
    write(user() + "/maps/a.png", "new");
    write(user() + "/maps/b.png", "new");
    const State next = stateOf(user());

    for (const QString syscall : {"rename", "fsync"}) {
        int kills = 0;
        for (int when = 1; when < 100; ++when) {
            SCOPED_TRACE((syscall + " " + QString::number(when)).toStdString());
            ASSERT_TRUE(QDir(backup()).removeRecursively());
            ASSERT_TRUE(copyTree(pristine, backup()));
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

} // namespace
