// The backup page on the real library: the user's files copied whole, the restore program started
// with its arguments, and an h264 recording converted to AVI.
#include "gui/app/AppDirectory.h"
#include "gui/app/UserFolder.h"
#include "gui/playback/CBackupWidget.h"
#include "tests/core/media/AviProbe.h"
#include "tests/support/PageTest.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString integrity(const QString& path)
{
    QString answer;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec("pragma integrity_check") && query.next())
                answer = query.value(0).toString();
            QSqlQuery rows(db);
            if (rows.exec("select count(*) from Notes") && rows.next())
                answer += QStringLiteral(" %1").arg(rows.value(0).toInt());
        }
    }
    QSqlDatabase::removeDatabase(name);
    return answer;
}

// A user folder as the test needs it: devices.db (a real database), config.ini, map.xml,
// maps/a.png and a link to a file outside.
void fillUserFolder(const QString& outside)
{
    const QString user = loggedInUserFolder();
    QVERIFY(!user.isEmpty());
    QDir().mkpath(user + "/maps");
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(user + "/devices.db");
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("create table if not exists Notes (Text varchar)"));
        QVERIFY(query.exec("insert into Notes values ('one'), ('two')"));
    }
    QSqlDatabase::removeDatabase(name);
    write(user + "/map.xml", "<map/>");
    if (!QFileInfo::exists(user + "/config.ini"))
        write(user + "/config.ini", "[Record]\n");
    write(user + "/maps/a.png", "png");
    write(outside, "secret");
    QFile::remove(user + "/linked.xml");
    QVERIFY(QFile::link(outside, user + "/linked.xml"));
}

} // namespace

class TestBackupWorld : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void backupCopiesTheUsersFilesWholeAndNoLink()
    {
        QTemporaryDir dir;
        fillUserFolder(dir.path() + "/outside.txt");
        const QString target = dir.path() + "/backup";
        QDir().mkpath(target);
        write(target + "/map.xml", "older backup");
        CBackupWidget page;
        pagetest::chooser().answer(target);
        page.onDevicesExportPathBtnClicked();
        QCOMPARE(page.backupPathEdit()->text(), target);
        QVERIFY(!page.backupPathEdit()->isEnabled());
        page.onDevicesExportClicked();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Backup data succeed"));
        QCOMPARE(integrity(target + "/devices.db"), QStringLiteral("ok 2"));
        QCOMPARE(read(target + "/config.ini"), read(loggedInUserFolder() + "/config.ini"));
        QCOMPARE(read(target + "/map.xml"), QByteArray("<map/>"));
        QCOMPARE(read(target + "/maps/a.png"), QByteArray("png"));
        QVERIFY(!QFileInfo::exists(target + "/linked.xml"));
        // Every data file of the user's folder but the link, and nothing else.
        QStringList expected =
            QDir(loggedInUserFolder())
                .entryList({"*.db", "*.ini", "*.xml"}, QDir::Files | QDir::NoSymLinks, QDir::Name);
        QVERIFY(expected.contains("devices.db") && expected.contains("config.ini") &&
                expected.contains("map.xml"));
        QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name), expected);

        // A user without pictures still gets the folder.
        QVERIFY(QDir(loggedInUserFolder() + "/maps").removeRecursively());
        const QString second = dir.path() + "/second";
        QDir().mkpath(second);
        pagetest::chooser().answer(second);
        page.onDevicesExportPathBtnClicked();
        page.onDevicesExportClicked();
        QVERIFY(QFileInfo(second + "/maps").isDir());
    }

    void backupRefusalsAndFailuresAreNamed()
    {
        QTemporaryDir dir;
        fillUserFolder(dir.path() + "/outside.txt");
        CBackupWidget page;
        page.onDevicesExportClicked();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("please select file path"));

        // A chosen path with a quote is refused and the edit keeps its text.
        const QString target = dir.path() + "/t";
        QDir().mkpath(target);
        pagetest::chooser().answer(target);
        page.onDevicesExportPathBtnClicked();
        pagetest::chooser().answer(dir.path() + "/it's");
        page.onDevicesExportPathBtnClicked();
        QCOMPARE(pagetest::toasts().last(),
                 QStringLiteral("path name can't contains American single quotes!"));
        QCOMPARE(page.backupPathEdit()->text(), target);
        // Cancelling empties it.
        page.onDevicesExportPathBtnClicked();
        QCOMPARE(page.backupPathEdit()->text(), QString());

        // A copy that cannot be written is named; nothing claims success. (A folder where the file
        // should go stops the rename, whoever runs the test.)
        QDir().mkpath(target + "/map.xml/held");
        pagetest::chooser().answer(target);
        page.onDevicesExportPathBtnClicked();
        pagetest::toasts().clear();
        page.onDevicesExportClicked();
        QVERIFY2(pagetest::toasts().last().contains(QDir::toNativeSeparators(target + "/map.xml")),
                 qPrintable(pagetest::toasts().last()));
        QVERIFY(!pagetest::toasts().contains("Backup data succeed"));
        QVERIFY(QDir(target).entryList({"*.part", ".*"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    void conversionMakesAnAviOfTheRecording()
    {
        QTemporaryDir dir;
        const QString source = dir.path() + "/c.h264";
        QVERIFY(
            QFile::copy(QStringLiteral(PELKO_SOURCE_DIR "/platform/devsim/clips/sub-352x288.h264"), source));
        const QString folder = dir.path() + "/d";
        CBackupWidget page;
        pagetest::chooser().answer(dir.path() + "/c.H264");
        page.onbtnH264BackClicked();
        page.onbtnConvertClicked();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Please select record file format in h264"));
        pagetest::chooser().answer(source);
        page.onbtnH264BackClicked();
        QCOMPARE(pagetest::chooser().captions().last(), QStringLiteral("Look up File"));
        page.onbtnConvertClicked();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("please select file path"));
        pagetest::chooser().answer(folder);
        page.onbtnAviBrowseClicked();
        page.onbtnConvertClicked();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Directory does not exist"));

        QDir().mkpath(folder);
        pagetest::toasts().clear();
        page.onbtnConvertClicked();
        QVERIFY(pagetest::toasts().all().isEmpty());
        const QString avi = folder + "/c.avi";
        const pelko::test::AviProbe original = pelko::test::probeAvi(source.toStdString());
        QVERIFY(original.videoPackets > 0);
        pelko::test::AviProbe converted;
        QVERIFY(pagetest::waitUntil([&] {
            converted = pelko::test::probeAvi(avi.toStdString());
            return converted.opened && converted.videoPackets == original.videoPackets;
        }));
        const QByteArray head = read(avi).left(12);
        QCOMPARE(head.left(4), QByteArray("RIFF"));
        QCOMPARE(head.mid(8, 4), QByteArray("AVI "));
        QCOMPARE(QString::fromStdString(converted.videoCodec), QStringLiteral("h264"));
    }
    // Last of the class: once the program's event loop was told to end, later loops of this process
    // end at once.
    void recoveryStartsTheRestoreProgramAndEnds()
    {
        QTemporaryDir dir;
        CBackupWidget page;
        page.onDevicesImportClicked();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("please select file path"));
        pagetest::chooser().answer(dir.path());
        page.onDevicesImportPathBtnClicked();

        // "No" starts nothing.
        pagetest::answerNextBox("No");
        page.onDevicesImportClicked();
        QVERIFY(pagetest::launcher().starts().isEmpty());

        // A start that fails is told, and the program keeps running.
        pagetest::launcher().setResult(false);
        pagetest::answerNextBox("Yes");
        QEventLoop failed;
        QTimer::singleShot(0, &page, &CBackupWidget::onDevicesImportClicked);
        QTimer::singleShot(0, &failed, [&failed] { failed.exit(7); }); // runs after the slot
        QCOMPARE(failed.exec(), 7);
        QCOMPARE(pagetest::launcher().starts().size(), 1);
        QVERIFY(!pagetest::toasts().all().filter(CBackupWidget::restoreProgram()).isEmpty());

        // "Yes": Movako beside the program with the folder and the user folder, then the event
        // loop ends with 0.
        pagetest::launcher().clear();
        pagetest::launcher().setResult(true);
        pagetest::answerNextBox("Yes");
        QEventLoop loop;
        QTimer::singleShot(0, &page, &CBackupWidget::onDevicesImportClicked);
        QTimer::singleShot(15000, &loop, [&loop] { loop.exit(99); });
        QCOMPARE(loop.exec(), 0);
        QCOMPARE(pagetest::launcher().starts().size(), 1);
        const auto start = pagetest::launcher().starts().first();
        QCOMPARE(start.program, appDirectory() + "/Movako");
        QCOMPARE(start.arguments, QStringList({dir.path(), loggedInUserFolder()}));
    }
};

PAGE_TEST(TestBackupWorld);
#include "test_backup_world.moc"
