// What the program does on the disks users keep their downloads, backups, maps and recordings on:
// ext4, NTFS as Debian mounts it (ntfs-3g), exFAT (exfat-fuse) and ext4 with the no-replace rename
// refused as NFS refuses it (tests/support/ImageDisk.h). Each operation as the user has it: the
// start's clean-up after a program killed while it downloaded, a second backup into a folder and a
// restore from it, a map picture removed; one row per disk.
#include "gui/app/ClientSettings.h"
#include "gui/app/ProgramLog.h"
#include "gui/app/SetAsideNames.h"
#include "gui/app/UnfinishedDownloads.h"
#include "gui/app/UserFolder.h"
#include "gui/emap/EMapDocument.h"
#include "gui/playback/BackupCopy.h"
#include "gui/shell/CLoginDlg.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/tarvo/TarvoProgram.h"
#include "platform/fileguard/DownloadFolder.h"
#include "tests/gui/shell/ShellTest.h"
#include "tests/support/ImageDisk.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(DiskRow)

namespace {

// A process id no process can have (above the kernel's highest): what a removal of a process that
// has ended set aside carries it.
const QString kEndedProcess = QStringLiteral("4194400");

QString asideOf(int count, const QString& name)
{
    return QStringLiteral(".sweep-%1-%2-0123456789ab-%3").arg(kEndedProcess).arg(count).arg(name);
}

bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Sets or clears the immutable flag of a file (ext4): not even root removes such a file.
bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

QStringList held(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Runs then() once a visible top-level T exists, polled on the event loop that start-up runs.
template <typename T> void whenShown(std::function<void(T*)> then, QObject* scope)
{
    auto* timer = new QTimer(scope);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, then] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                timer->stop();
                timer->deleteLater();
                then(t);
                return;
            }
        }
    });
    timer->start();
}

void setUserSetting(const QString& key, const QVariant& value)
{
    QSettings settings(userSettingsPath(QStringLiteral("admin")), QSettings::IniFormat);
    if (value.isNull())
        settings.remove(key);
    else
        settings.setValue(key, value);
}

// Starts the program, logs the administrator in and closes the main window once it shows: the
// client log's warnings of that run.
QStringList startAndEnd()
{
    QStringList warnings;
    TarvoServices services;
    services.addLog = [&warnings](const Pelko_LogInfo& r) {
        if (r.LogType == 0 && r.SubLogType == kProgramWarningLog)
            warnings << QString::fromLocal8Bit(r.Info);
        return 1;
    };
    QObject scope;
    whenShown<CLoginDlg>(
        [](CLoginDlg* dialog) {
            dialog->userEdit()->clear();
            dialog->passwordEdit()->clear();
            QTest::keyClicks(dialog->userEdit(), QStringLiteral("admin"));
            QTest::keyClicks(dialog->passwordEdit(), QString::fromLatin1(shelltest::adminPassword()));
            QTest::mouseClick(dialog->loginButton(), Qt::LeftButton);
        },
        &scope);
    whenShown<CTarvoMainWidget>([](CTarvoMainWidget* window) { window->close(); }, &scope);
    const int code = runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"), services);
    if (code != 0)
        warnings << QStringLiteral("exit code %1").arg(code);
    warnings.sort();
    return warnings;
}

// A device world with one recording to download.
const char* const kProbeWorld = R"({
  "settings": { "failDelayMs": 5, "downloadSpeed": 1 },
  "devices": [ { "id": 1, "name": "Hall", "vendor": 0, "address": "127.0.0.43", "port": 34567,
    "analogChannels": 1, "users": [ { "name": "admin", "password": "" } ],
    "recordings": [ { "channel": 0, "type": "R", "begin": 1709287200, "end": 1709287800 } ] } ]
})";

// A download probe into folder ("time" for a download by time) in a process and an application
// folder of its own, ended by SIGKILL once it writes.
bool killedWhileDownloading(const QString& folder, const QString& mode)
{
    QTemporaryDir probeApp;
    if (!probeApp.isValid() ||
        !write(probeApp.filePath(QStringLiteral("config.ini")),
               "[Secrets]\ndefaultAdminPassword=probe-pass-7\n") ||
        !write(probeApp.filePath(QStringLiteral("world.json")), kProbeWorld))
        return false;
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PELKO_APP_DIR"), probeApp.path());
    environment.insert(QStringLiteral("PELKO_WORLD"), probeApp.filePath(QStringLiteral("world.json")));
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments{folder, QStringLiteral("probe-pass-7")};
    if (!mode.isEmpty())
        arguments << mode;
    probe.start(QStringLiteral(PELKO_DOWNLOAD_PROBE_PATH), arguments);
    if (!probe.waitForStarted() ||
        !QTest::qWaitFor([&] { return probe.canReadLine() || probe.state() != QProcess::Running; }, 60000) ||
        probe.readLine().trimmed() != "writing") {
        qWarning() << probe.readAllStandardError();
        return false;
    }
    probe.kill();
    return probe.waitForFinished();
}

} // namespace

class TestDiskKinds : public QObject
{
    Q_OBJECT

    static void rows()
    {
        QTest::addColumn<DiskRow>("row");
        for (const DiskRow& row : diskRows())
            QTest::newRow(row.name().c_str()) << row;
    }

private slots:
    // A program killed while it downloaded by file and by time leaves a part file and the folder of
    // the download by time; the next start, the disk mounted again meanwhile, removes both and says
    // so. A whole download the library kept under its part name stays, and so does what an older
    // version kept read-only. What a removal killed on its way set aside is settled at the start:
    // in the download folder, the user folder and on the record disk.
    void theStartClearsWhatAKilledProgramLeft_data() { rows(); }
    void theStartClearsWhatAKilledProgramLeft()
    {
        QFETCH(DiskRow, row);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ImageDisk disk(row.kind, folder.path());
        QVERIFY2(disk.ready(), qPrintable(disk.failure()));
        const QString downloads = disk.path() + QStringLiteral("/Downloads");
        QVERIFY(QDir().mkpath(downloads));
        // Whole data the library kept where it was written, as it keeps it now, and as an older
        // version kept it (read-only, on a disk that keeps modes).
        const QString kept = QStringLiteral("Hall_1_20240301130000.h264" PELKO_DOWNLOAD_PART_SUFFIX);
        QVERIFY(write(downloads + QLatin1Char('/') + kept, "whole"));
        QVERIFY(pelko::downloadfolder::keepWritten(QFile::encodeName(downloads + QLatin1Char('/') + kept)));
        const QString older = QStringLiteral("Hall_1_20240301140000.h264" PELKO_DOWNLOAD_PART_SUFFIX);
        if (ImageDisk::keepsModes(row.kind)) {
            QVERIFY(write(downloads + QLatin1Char('/') + older, "whole, older"));
            QVERIFY(QFile::setPermissions(downloads + QLatin1Char('/') + older, QFile::ReadOwner));
        }
        // A part file of a killed download that the system does not let go (ext4's immutable flag):
        // it stays, and the user is told why.
        const QString stuck = QStringLiteral("Hall_1_20240301160000.h264.part");
        if (row.kind == ImageDisk::Kind::Ext4) {
            QVERIFY(write(downloads + QLatin1Char('/') + stuck, "cut"));
            QVERIFY(setImmutable(downloads + QLatin1Char('/') + stuck, true));
        }
        // The whole mark of a kept download the user has since moved away: left of nothing.
        QVERIFY(write(downloads + QStringLiteral("/.Hall_1_20240301150000.h264.part.pelko-whole"),
                      "pelko whole download 5\n"));
        // A part file a removal of an earlier run set aside, and a recording and a map picture.
        QVERIFY(write(downloads + QLatin1Char('/') +
                          asideOf(1, QStringLiteral("Hall_1_20240301120000.h264.part")),
                      "cut"));
        QVERIFY(write(disk.path() + QStringLiteral("/Records/1/") +
                          asideOf(2, QStringLiteral("20240301100000000.avi")),
                      "recycled"));
        const QString user = userFolder(QStringLiteral("admin"));
        QVERIFY(write(user + QStringLiteral("/maps/") + asideOf(3, QStringLiteral("floor.png")), "removed"));
        const std::unique_ptr<StraceInject> nfs = row.refuseRenameFlag();
        QVERIFY(!nfs || nfs->ready());

        QVERIFY(killedWhileDownloading(downloads, QString()));
        QVERIFY(killedWhileDownloading(downloads, QStringLiteral("time")));
        QStringList before = held(downloads);
        const QStringList parts = before.filter(QStringLiteral(".h264.part"));
        QStringList cut;
        for (const QString& name : parts) {
            if (name != kept && name != older && name != stuck && !name.startsWith(QLatin1Char('.')))
                cut << name;
        }
        QCOMPARE(cut.size(), 1);
        const QStringList spans = before.filter(QStringLiteral(PELKO_DOWNLOAD_SPAN_FOLDER_PREFIX));
        QCOMPARE(spans.size(), 1);
        QStringList spanFiles = held(downloads + QLatin1Char('/') + spans[0]);
        QVERIFY(spanFiles.removeOne(QString::fromLatin1(pelko::downloadfolder::kMarkerName)));
        QCOMPARE(spanFiles.size(), 1);

        // The next start, the disk taken away and brought back meanwhile (exFAT numbers its files
        // anew), with the disk as the download folder and the record disk.
        QVERIFY(disk.remount());
        setUserSetting(QStringLiteral("Path/DownloadPath"), downloads);
        setUserSetting(QStringLiteral("Record/Disks"), QStringList{disk.path()});
        const QStringList told = startAndEnd();
        setUserSetting(QStringLiteral("Path/DownloadPath"), QVariant());
        setUserSetting(QStringLiteral("Record/Disks"), QVariant());

        QStringList expected{kept, QLatin1Char('.') + kept + QStringLiteral(".pelko-whole")};
        if (ImageDisk::keepsModes(row.kind))
            expected << older;
        if (row.kind == ImageDisk::Kind::Ext4) {
            expected << stuck;
            QVERIFY(setImmutable(downloads + QLatin1Char('/') + stuck, false));
        }
        expected.sort();
        QVERIFY2(held(downloads) == expected,
                 qPrintable(held(downloads).join(QLatin1Char(' ')) + QStringLiteral(" | ") +
                            told.join(QLatin1Char('|'))));
        QCOMPARE(read(downloads + QLatin1Char('/') + kept), QByteArray("whole"));
        QCOMPARE(held(disk.path() + QStringLiteral("/Records/1")), QStringList());
        QCOMPARE(held(user + QStringLiteral("/maps")), QStringList());
        QStringList toldOf{QStringLiteral("Unfinished download removed: ") + cut[0],
                           QStringLiteral("Unfinished download removed: ") + spans[0] + QLatin1Char('/') +
                               spanFiles[0]};
        if (row.kind == ImageDisk::Kind::Ext4)
            toldOf << QStringLiteral("Unfinished download not removed: ") + stuck + QStringLiteral(": ") +
                          QString::fromLocal8Bit(std::strerror(EPERM));
        toldOf.sort();
        QCOMPARE(told, toldOf);
    }

    // A second backup into a folder on the disk replaces the first whole, with nothing left over
    // (no temporary its list names, no file of the first that the second does not write), and a
    // restore from it brings the user's files back.
    void aSecondBackupAndARestoreFromIt_data() { rows(); }
    void aSecondBackupAndARestoreFromIt()
    {
        QFETCH(DiskRow, row);
        QTemporaryDir folder;
        QTemporaryDir users;
        QVERIFY(folder.isValid() && users.isValid());
        ImageDisk disk(row.kind, folder.path());
        QVERIFY2(disk.ready(), qPrintable(disk.failure()));
        const QString user = users.filePath(QStringLiteral("admin"));
        QVERIFY(write(user + QStringLiteral("/config.ini"), "[First]\n"));
        QVERIFY(write(user + QStringLiteral("/extra.xml"), "<extra/>"));
        QVERIFY(write(user + QStringLiteral("/maps/floor.png"), "floor"));
        const QString target = disk.path() + QStringLiteral("/Backup");
        QVERIFY(QDir().mkpath(target));
        const std::unique_ptr<StraceInject> nfs = row.refuseRenameFlag();
        QVERIFY(!nfs || nfs->ready());

        const backupcopy::Written first =
            backupcopy::writeBackup(QStringLiteral("admin"), user, target, QStringLiteral("first"));
        QVERIFY2(first.whole(), qPrintable(first.failed.path + QStringLiteral(": ") + first.failed.reason));
        QVERIFY(QFile::remove(user + QStringLiteral("/extra.xml")));
        QVERIFY(write(user + QStringLiteral("/config.ini"), "[Second]\n"));
        QVERIFY(write(user + QStringLiteral("/maps/hall.png"), "hall"));
        // What a removal of the first backup's tidying up set aside when it was killed.
        QVERIFY(write(target + QLatin1Char('/') + asideOf(4, QStringLiteral("old.xml")), "old"));
        const backupcopy::Written second =
            backupcopy::writeBackup(QStringLiteral("admin"), user, target, QStringLiteral("second"));
        QVERIFY2(second.whole(),
                 qPrintable(second.failed.path + QStringLiteral(": ") + second.failed.reason));
        const pelko::backupfolder::BackupList list = backupcopy::backupList(target);
        QCOMPARE(list.id, QStringLiteral("second"));
        for (const pelko::backupfolder::ListedFile& file : list.files) {
            QVERIFY2(file.temporary.isEmpty(), qPrintable(file.entry + QStringLiteral(" ") + file.temporary));
            QVERIFY2(!file.retired, qPrintable(file.entry));
            QVERIFY2(QFile::exists(target + QLatin1Char('/') + file.entry), qPrintable(file.entry));
        }
        QVERIFY(!QFile::exists(target + QStringLiteral("/extra.xml")));
        QCOMPARE(read(target + QStringLiteral("/config.ini")), QByteArray("[Second]\n"));
        for (const QString& in : {target, target + QStringLiteral("/maps")})
            for (const QString& name : held(in))
                QVERIFY2(!name.startsWith(QStringLiteral(".sweep-")) &&
                             !name.contains(QStringLiteral(".tmp")),
                         qPrintable(in + QLatin1Char('/') + name));

        // The restore, the program having ended: the user's folder as the backup holds it.
        QVERIFY(write(user + QStringLiteral("/config.ini"), "[Changed]\n"));
        QProcess movako;
        movako.start(QStringLiteral(PELKO_MOVAKO_PATH), {target, user});
        QVERIFY(movako.waitForFinished(60000));
        QCOMPARE(movako.exitCode(), 0);
        QCOMPARE(read(user + QStringLiteral("/config.ini")), QByteArray("[Second]\n"));
        QCOMPARE(read(user + QStringLiteral("/maps/hall.png")), QByteArray("hall"));
    }

    // A map picture removed from the user folder's maps on the disk goes; its neighbour stays.
    void aMapPictureIsRemoved_data() { rows(); }
    void aMapPictureIsRemoved()
    {
        QFETCH(DiskRow, row);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ImageDisk disk(row.kind, folder.path());
        QVERIFY2(disk.ready(), qPrintable(disk.failure()));
        const QString maps = disk.path() + QStringLiteral("/admin/maps");
        QVERIFY(write(maps + QStringLiteral("/floor.png"), "floor"));
        QVERIFY(write(maps + QStringLiteral("/hall.png"), "hall"));
        const std::unique_ptr<StraceInject> nfs = row.refuseRenameFlag();
        QVERIFY(!nfs || nfs->ready());
        QVERIFY(emap::removeMapsFile(maps + QStringLiteral("/floor.png")));
        QCOMPARE(held(maps), QStringList{QStringLiteral("hall.png")});
    }
};

SHELL_TEST(TestDiskKinds);
#include "test_disk_kinds.moc"
