// The file guards below the XML guards: settings files that are no regular file, copies of
// pictures, and SQLite stores checked and set aside.
#include "platform/fileguard/FileGuard.h"
#include "platform/fileguard/StoreGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace pelko;

// Makes a named pipe in the folder and returns its full path. A failed mkfifo is recorded as a
// test failure, but the path comes back all the same. Opening a pipe for reading normally blocks
// until a writer appears, so a guard that simply opened it would hang the test.
QString pipeIn(const QTemporaryDir& dir, const char* name)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    return path;
}

TEST(FileGuard, PipesInPlaceOfSettingsFilesReadAsDefaultsAndKeepApart)
{
    // Two pipes are needed to show that they keep apart: 1 is set under the name given for a, and
    // b must still answer its own default 7. If both names led to one store that kept the value, b
    // would read 1.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = pipeIn(dir, "a.ini");
    const QString b = pipeIn(dir, "b.ini");
    QString problem;
    const QString nameA = fileguard::settingsPath(a, &problem);
    EXPECT_EQ(problem, QStringLiteral("not a regular file"));
    {
        QSettings settings(nameA, QSettings::IniFormat);
        EXPECT_EQ(settings.value(QStringLiteral("k"), 5).toInt(), 5);
        settings.setValue(QStringLiteral("k"), 1);
        settings.sync();
        // The sync has to fail: the name given for a pipe takes no values, and the settings object
        // reports this through its status.
        EXPECT_NE(settings.status(), QSettings::NoError);
    }
    EXPECT_EQ(
        QSettings(fileguard::settingsPath(b), QSettings::IniFormat).value(QStringLiteral("k"), 7).toInt(), 7);
    struct stat info;
    // The path must still lead to a pipe, so neither the guard nor QSettings has put a regular
    // file in its place.
    ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // The file plain.ini was never made, so a missing file counts as usable and its own name comes
    // back unchanged. The problem text is cleared first because the call for a filled it.
    const QString plain = dir.filePath(QStringLiteral("plain.ini"));
    problem.clear();
    EXPECT_EQ(fileguard::settingsPath(plain, &problem), plain);
    EXPECT_TRUE(problem.isEmpty());
}

TEST(FileGuard, OnlyARegularFileWithinTheBoundIsCopied)
{
    // The bound is inclusive: a source of 101 bytes is refused at 100 and copied at 101. The
    // attempts share the target x.png, so a refused one must leave nothing there, or the copy that
    // should succeed would meet an existing target.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = pipeIn(dir, "pipe.png");
    EXPECT_EQ(fileguard::copyRegularFile(pipe, dir.filePath(QStringLiteral("x.png")), 100).reason,
              QStringLiteral("not a regular file"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.png"))));
    QFile source(dir.filePath(QStringLiteral("s.png")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly) && source.write(QByteArray(101, 'p')) == 101);
    // QFile buffers what is written, so the source is closed before the guard measures and copies
    // it.
    source.close();
    EXPECT_TRUE(
        fileguard::copyRegularFile(source.fileName(), dir.filePath(QStringLiteral("x.png")), 100).refused());
    EXPECT_TRUE(
        fileguard::copyRegularFile(source.fileName(), dir.filePath(QStringLiteral("x.png")), 101).loaded());
    QFile copy(dir.filePath(QStringLiteral("x.png")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray(101, 'p'));
    // An existing target is not written over.
    EXPECT_TRUE(fileguard::copyRegularFile(source.fileName(), copy.fileName(), 101).refused());
}

// Opens the path as an SQLite store, runs the optional set-up statement and returns the verdict of
// checkDatabase on the open connection. A file of garbage opens too, because SQLite reads the
// content only when a statement needs it.
storeguard::Check checkStore(const QString& path, const QStringList& statements, const char* setUp)
{
    storeguard::Check check;
    {
        // The inner block ends the life of the database handle and its queries before
        // removeDatabase, which Qt requires: a connection removed while still in use leaves them
        // broken. The result is declared outside so that it outlives the block.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("guard"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        if (setUp) {
            EXPECT_TRUE(QSqlQuery(db).exec(QString::fromLatin1(setUp)));
        }
        check = storeguard::checkDatabase(db, statements);
        // The statement's own table leaves nothing behind in the file.
        QSqlQuery tables(db);
        // This table lists the temporary objects of the connection, so a count of 0 shows that the
        // check dropped its own. A query that fails yields no row and skips the comparison.
        tables.exec(QStringLiteral("SELECT count(*) FROM sqlite_temp_master"));
        if (tables.next()) {
            EXPECT_EQ(tables.value(0).toInt(), 0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("guard"));
    return check;
}

TEST(StoreGuard, GarbageAndTablesWithoutTheStoresColumnsAreDamageOthersNot)
{
    const QStringList statements = {
        QStringLiteral("CREATE TABLE Users(ID INTEGER PRIMARY KEY, Name TEXT, Right INT)"),
        QStringLiteral("create table Log(id INTEGER, time DateTime)")};
    // A null setUp creates no table, and that is still sound: a table not yet made is no damage.
    // The other cases create only one of the two tables, so a reason names a table that exists but
    // lacks a column. The column appears in small letters, as in "right" for Right.
    const struct
    {
        const char* what;
        const char* setUp;
        storeguard::Verdict verdict;
        const char* reason;
    } cases[] = {
        {"a new file", nullptr, storeguard::Verdict::Sound, ""},
        {"the store's tables with a column more",
         "CREATE TABLE Users(ID INTEGER PRIMARY KEY, Name TEXT, Right INT, Extra TEXT)",
         storeguard::Verdict::Sound, ""},
        {"another program's table of the name", "CREATE TABLE Log(other TEXT)", storeguard::Verdict::Damaged,
         "table Log has no column id"},
        {"a column missing", "CREATE TABLE Users(ID INTEGER PRIMARY KEY, Name TEXT)",
         storeguard::Verdict::Damaged, "table Users has no column right"},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so a table made by one case is not found by the next.
        QTemporaryDir dir;
        const storeguard::Check check = checkStore(dir.filePath(QStringLiteral("s.db")), statements, c.setUp);
        EXPECT_EQ(check.verdict, c.verdict) << c.what;
        EXPECT_EQ(check.reason, QString::fromLatin1(c.reason)) << c.what;
    }
    QTemporaryDir dir;
    QFile garbage(dir.filePath(QStringLiteral("g.db")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'g'));
    garbage.close();
    EXPECT_EQ(checkStore(garbage.fileName(), statements, nullptr).verdict, storeguard::Verdict::Damaged);
    // checkFile judges the kind of file and not its content: the pipe is damage, while the 4096
    // bytes that checkDatabase has just called damaged pass here.
    EXPECT_EQ(storeguard::checkFile(pipeIn(dir, "p.db")).verdict, storeguard::Verdict::Damaged);
    EXPECT_EQ(storeguard::checkFile(garbage.fileName()).verdict, storeguard::Verdict::Sound);
    // A folder of the name is no one's store to move: the open fails on it and says why.
    EXPECT_EQ(storeguard::checkFile(dir.path()).verdict, storeguard::Verdict::Sound);
}

// A store damaged at every start: the newest copies stay, newest first, each with its journal, and
// older ones go, copies left by earlier versions of the program as well.
TEST(StoreGuard, ADamagedFileGoesAsideWithItsJournalAndOnlyTheNewestCopiesStay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("users.db"));
    // True only if the whole content was written; the file closes when the lambda returns, so the
    // bytes are in place before the store is set aside.
    const auto write = [](const QString& name, const QByteArray& content) {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    // A missing file reads as empty, which matches none of the contents expected below.
    const auto content = [](const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Of these four, only the numbered copy of this store and its -wal file may go. A suffix that
    // is no number, and a copy of logs.db, must survive all five rounds.
    ASSERT_TRUE(write(path + QStringLiteral(".bad.7"), "of an earlier version"));
    ASSERT_TRUE(write(path + QStringLiteral(".bad.7-wal"), "of an earlier version"));
    ASSERT_TRUE(write(dir.filePath(QStringLiteral("users.db.bad.x")), "another's"));
    ASSERT_TRUE(write(dir.filePath(QStringLiteral("logs.db.bad.4")), "another store's"));
    for (const QByteArray start : {"first", "second", "third", "fourth", "fifth"}) {
        ASSERT_TRUE(write(path, start));
        ASSERT_TRUE(write(path + QStringLiteral("-journal"), start));
        // The newest copy takes the plain .bad name each time, so the older ones move up by one.
        // After five rounds .bad holds fifth, .bad.1 fourth and .bad.2 third, while first and
        // second are gone.
        EXPECT_EQ(storeguard::setAside(path), path + QStringLiteral(".bad"));
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    }
    const QStringList names = {".bad", ".bad.1", ".bad.2"};
    const QByteArray newestFirst[] = {"fifth", "fourth", "third"};
    for (int n = 0; n < names.size(); ++n) {
        EXPECT_EQ(content(path + names[n]), newestFirst[n]) << n;
        EXPECT_EQ(content(path + names[n] + QStringLiteral("-journal")), newestFirst[n]) << n;
    }
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{"logs.db.bad.4", "users.db.bad", "users.db.bad-journal", "users.db.bad.1",
                                 "users.db.bad.1-journal", "users.db.bad.2", "users.db.bad.2-journal",
                                 "users.db.bad.x"}));

    // A folder where a copy would go is never written over: the file takes a free name.
    ASSERT_TRUE(QFile::remove(path + QStringLiteral(".bad.2")));
    // With a folder at .bad.2 the copies cannot move up. The names .bad and .bad.1 are taken, so
    // the sixth file goes to .bad.3 and .bad still holds fifth.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("users.db.bad.2")));
    ASSERT_TRUE(write(path, "sixth"));
    const QString bad = storeguard::setAside(path);
    EXPECT_FALSE(bad.isEmpty());
    EXPECT_EQ(content(bad), QByteArray("sixth"));
    EXPECT_TRUE(QFileInfo(path + QStringLiteral(".bad.2")).isDir());
    EXPECT_EQ(bad, path + QStringLiteral(".bad.3"));
    EXPECT_EQ(content(path + QStringLiteral(".bad")), QByteArray("fifth"));
}

} // namespace
