// The backup page on the real library: the user's files copied whole, the restore program started
// with its arguments, and an h264 recording converted to AVI.
#include "gui/app/AppDirectory.h"
#include "gui/app/BackgroundTask.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/UserFolder.h"
#include "gui/playback/BackupCopy.h"
#include "gui/playback/CBackupWidget.h"
#include "gui/widgets/CMessageBox.h"
#include "platform/backupfolder/BackupFolder.h"
#include "tests/core/media/AviProbe.h"
#include "tests/support/FolderState.h"
#include "tests/support/PageTest.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>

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

using testsupport::folderState;
using testsupport::modeOf;

// The page's button of that text in the row of the edit, as the user sees it.
QToolButton* buttonBeside(QLineEdit* edit, const QString& text)
{
    for (QToolButton* b : edit->parentWidget()->findChildren<QToolButton*>()) {
        if (b->text() == text && qAbs(b->geometry().center().y() - edit->geometry().center().y()) < 10)
            return b;
    }
    return nullptr;
}

// The page's copies, which run off the GUI thread, have ended and their result has been told.
void waitForWork()
{
    QTRY_COMPARE_WITH_TIMEOUT(BackgroundTask::runningCount(), 0, 30000);
}

// Chooses the folder through the row's "Browse" and presses the row's action button.
void chooseAndPress(QLineEdit* edit, const QString& folder, const QString& action)
{
    QToolButton* browse = buttonBeside(edit, QStringLiteral("Browse"));
    QToolButton* press = buttonBeside(edit, action);
    QVERIFY(browse && press);
    pagetest::chooser().answer(folder);
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(edit->text(), folder);
    QTest::mouseClick(press, Qt::LeftButton);
    waitForWork();
}

void showPage(CBackupWidget* page)
{
    page->resize(900, 500);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
}

QString marker(const QString& folder)
{
    return QString::fromUtf8(read(folder + "/" + CBackupWidget::markerFileName())).trimmed();
}

const QString kRestoreQuestion =
    QStringLiteral("Recovery data need reboot the application, do you reboot application now?");
const QString kNotYours =
    QStringLiteral("Only a backup of your own data can be restored; other folders need the administrator");

// The backup was told done, and told nothing of its own besides, since the toasts were cleared. On a
// busy machine a toast of an earlier step (a backup before, a store notice of a login before) may
// still come in its turn: only what the backup page says counts.
bool onlySucceeded()
{
    const QString done = QStringLiteral("Backup data succeed");
    if (!pagetest::waitUntil([&] { return pagetest::toasts().contains(done); }))
        return false;
    const QStringList pageTexts = {QStringLiteral("Backup failed"), QStringLiteral("A backup cannot"),
                                   QStringLiteral("Directory does not exist"),
                                   QStringLiteral("The folder holds"),
                                   QStringLiteral("please select file path")};
    for (const QString& told : pagetest::toasts().all()) {
        for (const QString& refusal : pageTexts) {
            if (told.startsWith(refusal))
                return false;
        }
    }
    return true;
}

} // namespace

// Everything Backup writes is its owner's alone, whatever the umask: devices.db holds the device
// passwords' cipher text.
class TestBackupPrivacy : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void everyFileABackupWritesIsTheOwnersAlone()
    {
        QTemporaryDir dir;
        fillUserFolder(dir.path() + "/outside.txt");
        CBackupWidget page;
        showPage(&page);
        for (const mode_t mask : {mode_t(022), mode_t(0)}) {
            const QString target = dir.path() + QStringLiteral("/umask%1").arg(uint(mask), 0, 8);
            QVERIFY(QDir().mkpath(target));
            const mode_t previous = ::umask(mask);
            pagetest::toasts().clear();
            chooseAndPress(page.backupPathEdit(), target, QStringLiteral("Backup"));
            ::umask(previous);
            QVERIFY(onlySucceeded());
            const QStringList files = QDir(target).entryList(QDir::Files, QDir::Name);
            QVERIFY(files.contains("devices.db") && files.contains("config.ini") &&
                    files.contains("map.xml"));
            for (const QString& file : files)
                QVERIFY2(modeOf(target + "/" + file) == 0600, qPrintable(target + "/" + file));
            QCOMPARE(modeOf(target + "/maps"), 0700);
            QCOMPARE(modeOf(target + "/maps/a.png"), 0600);
            QCOMPARE(marker(target), QStringLiteral("admin"));
        }
    }
};

// A restore takes only what belongs to the logged-in user: a folder Backup wrote for that user,
// or whatever the administrator chooses. An operator with only live view and playback rights
// could restore the administrator's own folder into theirs and then use its devices.
class TestRecoveryOwnership : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void anOperatorRestoresOnlyTheirOwnBackup()
    {
        QTemporaryDir dir;
        fillUserFolder(dir.path() + "/outside.txt");
        const QString adminFolder = loggedInUserFolder();
        const QByteArray adminDevices = read(adminFolder + "/devices.db");
        const QString adminBackup = dir.path() + "/admin-backup";
        QVERIFY(QDir().mkpath(adminBackup));
        {
            CBackupWidget page;
            showPage(&page);
            chooseAndPress(page.backupPathEdit(), adminBackup, QStringLiteral("Backup"));
            QVERIFY(onlySucceeded());
        }

        // The operator: live view and playback only.
        CGlobalLogic* logic = CGlobalLogic::instance();
        const int rights = (1 << Pelko_UserRight_MonitorProj) | (1 << Pelko_UserRight_Playback);
        QVERIFY(logic->addUser(QStringLiteral("nightshift"), QStringLiteral("pw"), rights) > 0);
        QCOMPARE(logic->userLogin(QStringLiteral("nightshift"), QStringLiteral("pw"), 0, nullptr), 1);
        QCOMPARE(loggedInUserName(), QStringLiteral("nightshift"));
        QVERIFY(QDir().mkpath(loggedInUserFolder()));

        CBackupWidget page;
        showPage(&page);
        // The administrator's own folder, and the administrator's backup: refused before any
        // question, nothing started.
        for (const QString& folder : {adminFolder, adminBackup}) {
            pagetest::toasts().clear();
            QString asked;
            pagetest::answerNextBox("No", &asked);
            chooseAndPress(page.recoveryPathEdit(), folder, QStringLiteral("Recovery"));
            QCOMPARE(pagetest::toasts().last(), kNotYours);
            QCOMPARE(asked, QString());
            QVERIFY(pagetest::launcher().starts().isEmpty());
            CMessageBox::setAnswerHook(nullptr);
        }
        // Nor can a backup be written over the administrator's live files.
        pagetest::toasts().clear();
        chooseAndPress(page.backupPathEdit(), adminFolder, QStringLiteral("Backup"));
        QCOMPARE(pagetest::toasts().last(),
                 QStringLiteral("A backup cannot be written into the program's data folder"));
        QCOMPARE(read(adminFolder + "/devices.db"), adminDevices);
        QVERIFY(!QFileInfo::exists(adminFolder + "/" + CBackupWidget::markerFileName()));

        // The operator's own backup is taken: the question is asked.
        const QString own = dir.path() + "/own-backup";
        QVERIFY(QDir().mkpath(own));
        pagetest::toasts().clear();
        chooseAndPress(page.backupPathEdit(), own, QStringLiteral("Backup"));
        QVERIFY(onlySucceeded());
        QCOMPARE(marker(own), QStringLiteral("nightshift"));
        QString asked;
        pagetest::answerNextBox("No", &asked);
        chooseAndPress(page.recoveryPathEdit(), own, QStringLiteral("Recovery"));
        QCOMPARE(asked, kRestoreQuestion);
        QVERIFY(pagetest::launcher().starts().isEmpty());

        // The administrator may restore any folder, even one without a marker.
        QCOMPARE(logic->userLogin(QStringLiteral("admin"), QStringLiteral("page-test-7"), 0, nullptr), 1);
        const QString plain = dir.path() + "/plain";
        QVERIFY(QDir().mkpath(plain));
        asked.clear();
        pagetest::answerNextBox("No", &asked);
        chooseAndPress(page.recoveryPathEdit(), plain, QStringLiteral("Recovery"));
        QCOMPARE(asked, kRestoreQuestion);
    }
};

// A backup never mixes two users: it goes into an empty folder or replaces a backup of the same
// user whole; another user's backup is replaced (whole) only by the administrator; a folder holding
// anything else is left as it is.
class TestBackupFolders : public QObject
{
    Q_OBJECT

    const QString kAnotherUsers = QStringLiteral("The folder holds another user's backup, which only the "
                                                 "administrator may replace: choose an empty folder or a "
                                                 "backup of yours");
    const QString kOtherFiles = QStringLiteral(
        "The folder holds other files: a backup goes into an empty folder or replaces a backup of yours");

    // Logs in as the operator, with live view and playback rights only, who has data of their own.
    void logInOperator()
    {
        CGlobalLogic* logic = CGlobalLogic::instance();
        const int rights = (1 << Pelko_UserRight_MonitorProj) | (1 << Pelko_UserRight_Playback);
        if (logic->checkUserExist("nightshift") != 1)
            QVERIFY(logic->addUser(QStringLiteral("nightshift"), QStringLiteral("pw"), rights) > 0);
        QCOMPARE(logic->userLogin(QStringLiteral("nightshift"), QStringLiteral("pw"), 0, nullptr), 1);
        QCOMPARE(loggedInUserName(), QStringLiteral("nightshift"));
        const QString own = loggedInUserFolder();
        QVERIFY(QDir().mkpath(own + "/maps"));
        write(own + "/devices.db", "nightshift devices");
        write(own + "/logs.db", "nightshift logs");
        write(own + "/shift.xml", "<shift/>");
        write(own + "/maps/shift.png", "shift png");
    }

    void logInAdministrator()
    {
        QCOMPARE(CGlobalLogic::instance()->userLogin(QStringLiteral("admin"), QStringLiteral("page-test-7"),
                                                     0, nullptr),
                 1);
    }

    // The names of the backup's files in folder: data files at the top, pictures as maps/<name>.
    static QStringList backupFiles(const QString& folder)
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& picture :
             QDir(folder + "/maps").entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
            names << "maps/" + picture;
        names.sort();
        return names;
    }

    // What the logged-in user's backup holds: their data files, their pictures and the marker.
    static QStringList expectedBackup()
    {
        const QString user = loggedInUserFolder();
        QStringList names = QDir(user).entryList({"*.db", "*.ini", "*.xml"}, QDir::Files | QDir::NoSymLinks);
        for (const QString& picture :
             QDir(user + "/maps").entryList({"*.png", "*.jpg", "*.bmp"}, QDir::Files))
            names << "maps/" + picture;
        names << CBackupWidget::markerFileName() << pelko::backupfolder::listFileName();
        names.sort();
        return names;
    }

private slots:
    void init() { pagetest::reset(); }

    void anOperatorCannotWriteIntoAnotherUsersBackup()
    {
        QTemporaryDir dir;
        fillUserFolder(dir.path() + "/outside.txt");
        const QString adminBackup = dir.path() + "/admin-backup";
        QVERIFY(QDir().mkpath(adminBackup));
        {
            CBackupWidget page;
            showPage(&page);
            chooseAndPress(page.backupPathEdit(), adminBackup, QStringLiteral("Backup"));
            QVERIFY(onlySucceeded());
        }
        // A folder of the operator's own things, which is no backup.
        const QString papers = dir.path() + "/papers";
        QVERIFY(QDir().mkpath(papers));
        write(papers + "/notes.txt", "notes");
        write(papers + "/settings.ini", "[mine]");

        logInOperator();
        const QMap<QString, QByteArray> adminBefore = folderState(adminBackup);
        const QMap<QString, QByteArray> papersBefore = folderState(papers);
        QVERIFY(adminBefore.contains("devices.db") && adminBefore.contains("maps/a.png"));
        CBackupWidget page;
        showPage(&page);
        const struct
        {
            QString folder;
            QString refusal;
            QMap<QString, QByteArray> before;
        } rows[] = {{adminBackup, kAnotherUsers, adminBefore}, {papers, kOtherFiles, papersBefore}};
        for (const auto& row : rows) {
            pagetest::toasts().clear();
            chooseAndPress(page.backupPathEdit(), row.folder, QStringLiteral("Backup"));
            QCOMPARE(pagetest::toasts().all(), QStringList{row.refusal});
            QCOMPARE(folderState(row.folder), row.before);
        }
        QCOMPARE(marker(adminBackup), QStringLiteral("admin"));

        // The administrator is no more allowed to overwrite or remove what is no backup.
        logInAdministrator();
        pagetest::toasts().clear();
        chooseAndPress(page.backupPathEdit(), papers, QStringLiteral("Backup"));
        QCOMPARE(pagetest::toasts().all(), QStringList{kOtherFiles});
        QCOMPARE(folderState(papers), papersBefore);
    }

    void aBackupReplacesTheSameUsersBackupWhole()
    {
        QTemporaryDir dir;
        fillUserFolder(dir.path() + "/outside.txt");
        const QString user = loggedInUserFolder();
        write(user + "/extra.xml", "<extra/>");
        write(user + "/maps/b.png", "b png");
        const QString target = dir.path() + "/backup";
        QVERIFY(QDir().mkpath(target));
        CBackupWidget page;
        showPage(&page);
        chooseAndPress(page.backupPathEdit(), target, QStringLiteral("Backup"));
        QVERIFY(onlySucceeded());
        QVERIFY(backupFiles(target).contains("extra.xml") && backupFiles(target).contains("maps/b.png"));
        // A copy that never ended left its temporary; the folder holds something that is not the
        // backup's too.
        write(target + "/" + pelko::backupfolder::temporaryPrefix() + "devices.db.Qw3Er5", "half a database");
        write(target + "/readme.txt", "kept");

        QVERIFY(QFile::remove(user + "/extra.xml"));
        QVERIFY(QFile::remove(user + "/maps/b.png"));
        write(user + "/map.xml", "<map version='2'/>");
        pagetest::toasts().clear();
        chooseAndPress(page.backupPathEdit(), target, QStringLiteral("Backup"));
        QVERIFY(onlySucceeded());
        QStringList expected = expectedBackup();
        expected << "readme.txt";
        expected.sort();
        QCOMPARE(backupFiles(target), expected);
        QCOMPARE(read(target + "/map.xml"), QByteArray("<map version='2'/>"));
        QCOMPARE(marker(target), QStringLiteral("admin"));
    }

    // A backup kept where other programs keep files too (a stick's root, the desktop) removes only
    // what an earlier backup wrote there, as its list names it; a backup of a program that kept no
    // list loses nothing but the files written anew.
    void aBackupRemovesOnlyWhatItWrote()
    {
        QTemporaryDir dir;
        fillUserFolder(dir.path() + "/outside.txt");
        const QString user = loggedInUserFolder();
        write(user + "/extra.xml", "<extra/>");
        write(user + "/maps/b.png", "b png");
        const QString stick = dir.path() + "/stick";
        QVERIFY(QDir().mkpath(stick));
        CBackupWidget page;
        showPage(&page);
        chooseAndPress(page.backupPathEdit(), stick, QStringLiteral("Backup"));
        QVERIFY(onlySucceeded());
        const QString foreign[] = {"desktop.ini", "autorun.ini", "other.xml", "maps/foreign.png"};
        for (const QString& name : foreign)
            write(stick + "/" + name, "not the program's: " + name.toUtf8());
        // A backup of a program that kept no list: its marker and its files, and a stick's files.
        const QString older = dir.path() + "/older";
        QVERIFY(QDir().mkpath(older));
        write(older + "/" + CBackupWidget::markerFileName(), "admin\n");
        write(older + "/old.xml", "<old/>");
        write(older + "/map.xml", "older map");
        write(older + "/desktop.ini", "not the program's: desktop.ini");

        QVERIFY(QFile::remove(user + "/extra.xml"));
        QVERIFY(QFile::remove(user + "/maps/b.png"));
        // The user's own files named as a backup's files with something after them, and what a
        // backup that never ended left of its copies, under the names only a backup's copy makes.
        const QString usersLookalikes[] = {"logs.db.backup",    "config.ini.backup", "preview.xml.backup",
                                           "devices.db.before", "view.db.2024ab",    "devices.db.part",
                                           "maps/a.png.backup"};
        const QString temporaries[] = {pelko::backupfolder::temporaryPrefix() + "devices.db.Ab12Cd",
                                       "maps/" + pelko::backupfolder::temporaryPrefix() + "a.png.x9Y8z7"};
        for (const QString& target : {stick, older}) {
            QVERIFY(QDir().mkpath(target + "/maps"));
            for (const QString& name : usersLookalikes)
                write(target + "/" + name, "the user's own " + name.toUtf8());
            for (const QString& name : temporaries)
                write(target + "/" + name, "half a copy");
            pagetest::toasts().clear();
            chooseAndPress(page.backupPathEdit(), target, QStringLiteral("Backup"));
            QVERIFY(onlySucceeded());
            for (const QString& name : usersLookalikes)
                QCOMPARE(read(target + "/" + name), "the user's own " + name.toUtf8());
            for (const QString& name : temporaries)
                QVERIFY2(!QFile::exists(target + "/" + name), qPrintable(target + "/" + name));
            QCOMPARE(read(target + "/desktop.ini"), QByteArray("not the program's: desktop.ini"));
            QCOMPARE(read(target + "/map.xml"), QByteArray("<map/>"));
            QStringList listed = backupcopy::backupList(target).entries().values();
            listed << CBackupWidget::markerFileName() << pelko::backupfolder::listFileName();
            listed.sort();
            QCOMPARE(listed, expectedBackup());
        }
        for (const QString& name : foreign)
            QCOMPARE(read(stick + "/" + name), "not the program's: " + name.toUtf8());
        QVERIFY(!QFile::exists(stick + "/extra.xml"));
        QVERIFY(!QFile::exists(stick + "/maps/b.png"));
        QCOMPARE(read(older + "/old.xml"), QByteArray("<old/>"));
    }

    // A backup folder whose "maps" is a binding of (or a tmpfs over) the user's own pictures is not
    // the backup's: the retired picture of the earlier backup is not removed through the mount, no
    // mode is changed through it, and the backup says it failed.
    void aBackupRemovesNothingThroughAMountAtMaps()
    {
        for (const bool tmpfs : {false, true}) {
            const char* how = tmpfs ? "a tmpfs at maps" : "a binding of the user's pictures at maps";
            pagetest::toasts().clear();
            QTemporaryDir dir;
            fillUserFolder(dir.path() + "/outside.txt");
            const QString user = loggedInUserFolder();
            write(user + "/maps/floor.png", "floor png");
            const QString target = dir.path() + "/backup";
            QVERIFY(QDir().mkpath(target));
            CBackupWidget page;
            showPage(&page);
            chooseAndPress(page.backupPathEdit(), target, QStringLiteral("Backup"));
            QVERIFY2(onlySucceeded(), how);
            QVERIFY(backupFiles(target).contains("maps/floor.png"));
            // The next backup retires maps/floor.png; meanwhile the user's own pictures are mounted
            // at the backup's maps.
            QVERIFY(QFile::remove(user + "/maps/floor.png"));
            const QString pictures = dir.path() + "/pictures";
            QVERIFY(QDir().mkpath(pictures));
            write(pictures + "/floor.png", "the user's own floor plan");
            QCOMPARE(::chmod(QFile::encodeName(pictures).constData(), 0755), 0);
            const QByteArray maps = QFile::encodeName(target + "/maps");
            const int mounted = tmpfs ? ::mount("tmpfs", maps.constData(), "tmpfs", 0, "size=1m,mode=0755")
                                      : ::mount(QFile::encodeName(pictures).constData(), maps.constData(),
                                                nullptr, MS_BIND, nullptr);
            QVERIFY2(mounted == 0, how);
            auto unmount = qScopeGuard([&] { ::umount2(maps.constData(), MNT_DETACH); });
            if (tmpfs)
                write(target + "/maps/floor.png", "the user's own floor plan");
            pagetest::toasts().clear();
            chooseAndPress(page.backupPathEdit(), target, QStringLiteral("Backup"));
            const auto toldFailed = [] {
                const QStringList told = pagetest::toasts().all();
                return std::any_of(told.begin(), told.end(),
                                   [](const QString& text) { return text.startsWith("Backup failed"); });
            };
            QVERIFY2(pagetest::waitUntil(toldFailed), qPrintable(pagetest::toasts().all().join(" | ")));
            QVERIFY2(!pagetest::toasts().contains("Backup data succeed"), how);
            QCOMPARE(read(target + "/maps/floor.png"), QByteArray("the user's own floor plan"));
            struct stat info = {};
            QCOMPARE(::stat(maps.constData(), &info), 0);
            QCOMPARE(info.st_mode & 07777, 0755u);
            unmount.dismiss();
            QCOMPARE(::umount2(maps.constData(), MNT_DETACH), 0);
            QCOMPARE(read(pictures + "/floor.png"), QByteArray("the user's own floor plan"));
        }
    }

    // A backup the restore program refuses one file of (here a link in place of a file the backup
    // wrote) leaves the user's data as they were, and the next start says so and names the file; a
    // sound backup is restored and told as done.
    void aRestoreOfABackupWithARefusedFileChangesNothing()
    {
        QTemporaryDir dir;
        fillUserFolder(dir.path() + "/outside.txt");
        const QString user = loggedInUserFolder();
        const QString target = dir.path() + "/backup";
        QVERIFY(QDir().mkpath(target));
        CBackupWidget page;
        showPage(&page);
        chooseAndPress(page.backupPathEdit(), target, QStringLiteral("Backup"));
        QVERIFY(onlySucceeded());
        write(user + "/map.xml", "<map version='after the backup'/>");
        const QByteArray backedUpMap = read(target + "/map.xml");
        const QByteArray backedUpSettings = read(target + "/config.ini");
        QVERIFY(QFile::remove(target + "/config.ini"));
        QVERIFY(QFile::link(dir.path() + "/outside.txt", target + "/config.ini"));
        // The files the backup would replace (the library of this process may write its others).
        const QStringList listed = backupcopy::backupList(target).entries().values();
        QVERIFY(listed.contains("map.xml") && listed.contains("devices.db") && listed.contains("config.ini"));
        const auto covered = [&] {
            QMap<QString, QByteArray> state = folderState(user);
            for (auto it = state.begin(); it != state.end();)
                it = listed.contains(it.key()) ? std::next(it) : state.erase(it);
            return state;
        };
        const QMap<QString, QByteArray> before = covered();
        QCOMPARE(before.size(), listed.size());

        const auto restore = [&] {
            QProcess movako;
            movako.start(QStringLiteral(PELKO_MOVAKO_PATH), {target, user});
            return movako.waitForFinished(60000) ? movako.exitCode() : -100;
        };
        const auto told = [] {
            QStringList texts;
            CMessageBox::setAnswerHook([&texts](CMessageBox* box) {
                texts << box->textLabel()->text();
                QTest::mouseClick(box->textButtons().at(0), Qt::LeftButton);
            });
            CBackupWidget::reportRestore(nullptr);
            CMessageBox::setAnswerHook(nullptr);
            return texts;
        };
        QCOMPARE(restore(), 1);
        QCOMPARE(covered(), before);
        QStringList texts = told();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains("Nothing was changed") &&
                     texts.first().contains("config.ini: a link"),
                 qPrintable(texts.first()));

        // The file the backup wrote back in its place: the backup is whole again.
        QVERIFY(QFile::remove(target + "/config.ini"));
        write(target + "/config.ini", backedUpSettings);
        QCOMPARE(restore(), 0);
        QCOMPARE(read(user + "/map.xml"), backedUpMap);
        QVERIFY(integrity(target + "/devices.db").startsWith("ok "));
        QCOMPARE(integrity(user + "/devices.db"), integrity(target + "/devices.db"));
        texts = told();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains("The data were restored from the backup"), qPrintable(texts.first()));
    }

    void theAdministratorReplacesAnotherUsersBackupWhole()
    {
        QTemporaryDir dir;
        fillUserFolder(dir.path() + "/outside.txt");
        const QString target = dir.path() + "/night-backup";
        QVERIFY(QDir().mkpath(target));
        logInOperator();
        CBackupWidget page;
        showPage(&page);
        chooseAndPress(page.backupPathEdit(), target, QStringLiteral("Backup"));
        QVERIFY(onlySucceeded());
        QCOMPARE(marker(target), QStringLiteral("nightshift"));
        QVERIFY(backupFiles(target).contains("shift.xml"));

        logInAdministrator();
        pagetest::toasts().clear();
        chooseAndPress(page.backupPathEdit(), target, QStringLiteral("Backup"));
        QVERIFY(onlySucceeded());
        // The administrator's backup alone: nothing of the operator's stays.
        QCOMPARE(backupFiles(target), expectedBackup());
        QCOMPARE(marker(target), QStringLiteral("admin"));
        QVERIFY2(integrity(target + "/devices.db").startsWith("ok "),
                 qPrintable(integrity(target + "/devices.db")));
    }

    // A backup names its owner only once it is committed: the administrator's backup into the
    // operator's backup folder that fails before its list is in place (a folder holds the name of
    // one of its files) leaves the operator's backup the operator's. The operator may still restore
    // it; the administrator's restore of that folder is refused, with whose backup it is.
    void aBackupThatFailsBeforeItsCommitRelabelsNothing()
    {
        QTemporaryDir dir;
        fillUserFolder(dir.path() + "/outside.txt");
        const QString target = dir.path() + "/night-backup";
        QVERIFY(QDir().mkpath(target));
        logInOperator();
        CBackupWidget page;
        showPage(&page);
        chooseAndPress(page.backupPathEdit(), target, QStringLiteral("Backup"));
        QVERIFY(onlySucceeded());
        const QMap<QString, QByteArray> nightshifts = folderState(target);

        QVERIFY(QDir().mkpath(target + "/map.xml"));
        logInAdministrator();
        pagetest::toasts().clear();
        chooseAndPress(page.backupPathEdit(), target, QStringLiteral("Backup"));
        QVERIFY2(pagetest::toasts().last().startsWith(QStringLiteral("Backup failed")),
                 qPrintable(pagetest::toasts().last()));
        QCOMPARE(marker(target), QStringLiteral("nightshift"));
        QMap<QString, QByteArray> after = folderState(target);
        after.remove(QStringLiteral("map.xml"));
        QCOMPARE(after, nightshifts);

        pagetest::toasts().clear();
        QString asked;
        pagetest::answerNextBox("No", &asked);
        chooseAndPress(page.recoveryPathEdit(), target, QStringLiteral("Recovery"));
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("The folder holds the backup of nightshift, not "
                                                           "of your data: it is not restored"));
        QCOMPARE(asked, QString());
        QVERIFY(pagetest::launcher().starts().isEmpty());
        CMessageBox::setAnswerHook(nullptr);

        logInOperator();
        pagetest::toasts().clear();
        pagetest::answerNextBox("No", &asked);
        chooseAndPress(page.recoveryPathEdit(), target, QStringLiteral("Recovery"));
        QCOMPARE(asked, kRestoreQuestion);
        QVERIFY(pagetest::launcher().starts().isEmpty());
        logInAdministrator();
    }

    // A backup whose list is in place, but whose tidying up then fails (a file of the earlier
    // backup that is to go has a file system mounted on it), says what is true: the new backup is in
    // place, and what stays; never that the backup failed.
    void aBackupInPlaceWhoseTidyingUpFailsSaysSo()
    {
        QTemporaryDir dir;
        fillUserFolder(dir.path() + "/outside.txt");
        const QString user = loggedInUserFolder();
        write(user + "/extra.xml", "<extra/>");
        const QString target = dir.path() + "/backup";
        QVERIFY(QDir().mkpath(target));
        CBackupWidget page;
        showPage(&page);
        chooseAndPress(page.backupPathEdit(), target, QStringLiteral("Backup"));
        QVERIFY(onlySucceeded());
        QVERIFY(QFile::remove(user + "/extra.xml"));
        write(user + "/map.xml", "<map version='2'/>");
        const QString outside = dir.path() + "/outside.txt";
        const QByteArray at = QFile::encodeName(target + "/extra.xml");
        QVERIFY2(::mount(QFile::encodeName(outside).constData(), at.constData(), nullptr, MS_BIND, nullptr) ==
                     0,
                 std::strerror(errno));
        pagetest::toasts().clear();
        chooseAndPress(page.backupPathEdit(), target, QStringLiteral("Backup"));
        const QString told = pagetest::toasts().last();
        ::umount2(at.constData(), MNT_DETACH);
        QCOMPARE(
            told,
            QStringLiteral("The backup is in place in %1, but %2 (a file system is mounted there) could not "
                           "be tidied up")
                .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(target + "/extra.xml")));
        QVERIFY(!pagetest::toasts().all().join('|').contains(QStringLiteral("Backup failed")));
        QCOMPARE(read(outside), QByteArray("secret"));
        // The new backup is the folder's: the restore takes it, without the retired file.
        QCOMPARE(read(target + "/map.xml"), QByteArray("<map version='2'/>"));
        QVERIFY(!backupcopy::backupList(target).entries().contains(QStringLiteral("extra.xml")));
    }
};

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
        // An older backup of the same user.
        write(target + "/map.xml", "older backup");
        write(target + "/" + CBackupWidget::markerFileName(), "admin\n");
        CBackupWidget page;
        pagetest::chooser().answer(target);
        page.onDevicesExportPathBtnClicked();
        QCOMPARE(page.backupPathEdit()->text(), target);
        QVERIFY(!page.backupPathEdit()->isEnabled());
        page.onDevicesExportClicked();
        waitForWork();
        QVERIFY(onlySucceeded());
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
        // ... and the marker naming whose backup it is, and the list of what it wrote.
        expected << CBackupWidget::markerFileName() << pelko::backupfolder::listFileName();
        expected.sort();
        QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name), expected);

        // A user without pictures still gets the folder.
        QVERIFY(QDir(loggedInUserFolder() + "/maps").removeRecursively());
        const QString second = dir.path() + "/second";
        QDir().mkpath(second);
        pagetest::chooser().answer(second);
        page.onDevicesExportPathBtnClicked();
        page.onDevicesExportClicked();
        waitForWork();
        QVERIFY(QFileInfo(second + "/maps").isDir());
    }

    // The copies run off the GUI thread: the page turns on with Backup disabled, the result is
    // told when they end; a page closed meanwhile completes the backup before it goes.
    void backupCopiesWhileThePageTurns()
    {
        QTemporaryDir dir;
        fillUserFolder(dir.path() + "/outside.txt");
        pagetest::HeldWork held;
        int turns = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
        ticker.start(1);

        const QString target = dir.path() + "/held";
        QVERIFY(QDir().mkpath(target));
        auto page = std::make_unique<CBackupWidget>();
        showPage(page.get());
        QToolButton* backup = buttonBeside(page->backupPathEdit(), QStringLiteral("Backup"));
        QToolButton* convert = buttonBeside(page->aviPathEdit(), QStringLiteral("H264 to avi Convert"));
        QVERIFY(backup && convert);
        pagetest::chooser().answer(target);
        QTest::mouseClick(buttonBeside(page->backupPathEdit(), QStringLiteral("Browse")), Qt::LeftButton);
        pagetest::toasts().clear();
        QTest::mouseClick(backup, Qt::LeftButton);
        QVERIFY(held.reached(20000));
        const int before = turns;
        QTRY_VERIFY_WITH_TIMEOUT(turns > before + 20, 20000);
        QVERIFY(!backup->isEnabled());
        QVERIFY(!convert->isEnabled());
        QVERIFY(pagetest::toasts().all().isEmpty());
        held.letGo();
        waitForWork();
        QVERIFY(onlySucceeded());
        QVERIFY(backup->isEnabled());
        QCOMPARE(marker(target), QStringLiteral("admin"));

        // Closed while held: the backup is written whole and told before the page goes.
        const QString second = dir.path() + "/closed";
        QVERIFY(QDir().mkpath(second));
        pagetest::chooser().answer(second);
        QTest::mouseClick(buttonBeside(page->backupPathEdit(), QStringLiteral("Browse")), Qt::LeftButton);
        pagetest::toasts().clear();
        QTest::mouseClick(backup, Qt::LeftButton);
        QVERIFY(held.reached(20000));
        std::thread letGo([&held] {
            QThread::msleep(200);
            held.letGo();
        });
        page.reset();
        letGo.join();
        QVERIFY(onlySucceeded());
        QVERIFY2(integrity(second + "/devices.db").startsWith("ok "),
                 qPrintable(integrity(second + "/devices.db")));
        QCOMPARE(marker(second), QStringLiteral("admin"));
    }

    void backupRefusalsAndFailuresAreNamed()
    {
        QTemporaryDir dir;
        fillUserFolder(dir.path() + "/outside.txt");
        CBackupWidget page;
        page.onDevicesExportClicked();
        waitForWork();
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
        // should go, in an older backup of the user, stops the rename, whoever runs the test.)
        write(target + "/" + CBackupWidget::markerFileName(), "admin\n");
        QDir().mkpath(target + "/map.xml/held");
        pagetest::chooser().answer(target);
        page.onDevicesExportPathBtnClicked();
        pagetest::toasts().clear();
        page.onDevicesExportClicked();
        waitForWork();
        QVERIFY2(pagetest::toasts().last().contains(QDir::toNativeSeparators(target + "/map.xml")),
                 qPrintable(pagetest::toasts().last()));
        QVERIFY(!pagetest::toasts().contains("Backup data succeed"));
        QVERIFY(QDir(target).entryList({"*.part", ".*"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    // A path chosen through "Browse" that is longer than its field shows from its start, as every
    // field shows a value it was given, and its tip holds it whole.
    void aChosenPathShowsFromItsStartAndWholeInItsTip()
    {
        CBackupWidget page;
        showPage(&page);
        const QString deep = QStringLiteral("/srv/recordings/site-north/loading-dock/2026-12-16/"
                                            "LoadingDock-CAM02-20261216-171000-the-whole-afternoon");
        for (QLineEdit* edit :
             {page.backupPathEdit(), page.recoveryPathEdit(), page.h264FileEdit(), page.aviPathEdit()}) {
            const QString path = edit == page.h264FileEdit() ? deep + QStringLiteral(".h264") : deep;
            QVERIFY(edit->fontMetrics().horizontalAdvance(path) > edit->width());
            pagetest::chooser().answer(path);
            QTest::mouseClick(buttonBeside(edit, QStringLiteral("Browse")), Qt::LeftButton);
            QCOMPARE(edit->text(), path);
            edit->repaint(); // the field scrolls its text where it paints it
            const QPoint firstLetter(edit->contentsRect().left() + edit->textMargins().left() + 4,
                                     edit->height() / 2);
            QCOMPARE(edit->cursorPositionAt(firstLetter), 0);
            QCOMPARE(edit->toolTip(), path);
        }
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
PAGE_TEST(TestBackupPrivacy);
PAGE_TEST(TestRecoveryOwnership);
PAGE_TEST(TestBackupFolders);
#include "test_backup_world.moc"
