// A download is done only when its file has the name its report gives. The download probe
// downloads a device recording in a process of its own; once it writes, strace attaches to it and
// fails the system calls that give the whole file its name, as a full disk or a file system
// without the no-replace rename would.
#include "PelkoClient.h"
#include "platform/fileguard/DownloadFolder.h"
#include "tests/support/ImageDisk.h"
#include "tests/support/Wait.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using pelko::test::waitUntil;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether a tracer holds every thread of the process.
bool traced(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList ids = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (ids.isEmpty())
        return false;
    for (const QString& id : ids) {
        const QByteArray status = readFile(tasks + QLatin1Char('/') + id + QStringLiteral("/status"));
        const qsizetype at = status.indexOf("TracerPid:");
        if (at < 0 || status.mid(at + 10, status.indexOf('\n', at) - at - 10).trimmed().toLongLong() == 0)
            return false;
    }
    return true;
}

class DownloadNameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_app.isValid() && m_downloads.isValid());
        ASSERT_TRUE(writeFile(m_app.filePath(QStringLiteral("config.ini")),
                              "[Secrets]\ndefaultAdminPassword=probe-pass-5\n"));
        ASSERT_TRUE(writeFile(m_app.filePath(QStringLiteral("world.json")), R"({
          "settings": { "failDelayMs": 5, "downloadSpeed": 2 },
          "devices": [ { "id": 1, "name": "Hall", "vendor": 0, "address": "127.0.0.43", "port": 34567,
            "analogChannels": 1, "users": [ { "name": "admin", "password": "" } ],
            "recordings": [ { "channel": 0, "type": "R", "begin": 1709287200, "end": 1709287212 } ] } ]
        })"));
    }
    void TearDown() override
    {
        for (QProcess* p : {&m_strace, &m_probe}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    // Starts the probe on a whole download into the download folder (into folder, when given; by
    // time with mode "time-whole"); the path its file is to have, once it writes (empty when it
    // never does).
    QString startDownload(const QString& folder = QString(), const QString& mode = QStringLiteral("whole"))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PELKO_APP_DIR"), m_app.path());
        environment.insert(QStringLiteral("PELKO_WORLD"), m_app.filePath(QStringLiteral("world.json")));
        m_probe.setProcessEnvironment(environment);
        m_probe.setProcessChannelMode(QProcess::SeparateChannels);
        m_probe.start(QStringLiteral(PELKO_DOWNLOAD_PROBE_PATH),
                      {folder.isEmpty() ? m_downloads.path() : folder, QStringLiteral("probe-pass-5"), mode});
        if (!m_probe.waitForStarted() || !waitUntil(
                                             [&] {
                                                 m_probe.waitForReadyRead(20);
                                                 return m_probe.canReadLine() ||
                                                        m_probe.state() != QProcess::Running;
                                             },
                                             60s))
            return QString();
        const QByteArray line = m_probe.readLine().trimmed();
        if (!line.startsWith("writing /")) {
            ADD_FAILURE() << line.constData() << m_probe.readAllStandardError().constData();
            return QString();
        }
        return QFile::decodeName(line.mid(8));
    }

    // Attaches strace to the probe with the system calls on paths failed as the arguments say.
    bool inject(const QStringList& paths, const QStringList& failures)
    {
        QStringList arguments{QStringLiteral("-f"), QStringLiteral("-qq"),
                              QStringLiteral("-o"), QStringLiteral("/dev/null"),
                              QStringLiteral("-p"), QString::number(m_probe.processId())};
        for (const QString& path : paths)
            arguments << QStringLiteral("-P") << path;
        for (const QString& failure : failures)
            arguments << QStringLiteral("-e") << QStringLiteral("inject=") + failure;
        m_strace.start(QStringLiteral("strace"), arguments);
        return m_strace.waitForStarted() && waitUntil([&] { return traced(m_probe.processId()); }, 10s);
    }

    // The probe's last line: how the download ended.
    std::string outcome()
    {
        if (!m_probe.waitForFinished(60000))
            return "still running";
        return m_probe.readAllStandardOutput().trimmed().toStdString();
    }

    QTemporaryDir m_app;
    QTemporaryDir m_downloads;
    QProcess m_probe;
    QProcess m_strace;
};

// The final rename fails for want of space: the download is not reported whole; it ends as a
// write failure that says the disk is full and names its part file, which keeps the whole data,
// read-only, so that no clean-up takes it.
TEST_F(DownloadNameTest, AFinalNameTheDiskRefusesKeepsTheDataAndSaysWhy)
{
    const QString final = startDownload();
    ASSERT_FALSE(final.isEmpty());
    const QString part = final + QStringLiteral(PELKO_DOWNLOAD_PART_SUFFIX);
    ASSERT_TRUE(inject({part}, {QStringLiteral("renameat2:error=ENOSPC")}));

    EXPECT_EQ(outcome(), QStringLiteral("ended %1 %2 %3")
                             .arg(PELKO_DOWNLOAD_WRITE_FAILED)
                             .arg(PELKO_CLIENT_ERROR_STORE_FULL)
                             .arg(part)
                             .toStdString());
    EXPECT_FALSE(QFileInfo::exists(final));
    struct stat kept
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(part).constData(), &kept), 0) << part.toStdString();
    EXPECT_GT(kept.st_size, 1024);
    EXPECT_EQ(kept.st_mode & 0222, 0u);
    // The error log names the file that keeps the data and the system's error.
    QByteArray log;
    const QDir logs(m_app.filePath(QStringLiteral("ErrorLog")));
    for (const QString& name : logs.entryList({QStringLiteral("*.txt")}, QDir::Files))
        log += readFile(logs.filePath(name));
    const QString text = QString::fromLocal8Bit(log);
    EXPECT_TRUE(text.contains(part) && text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << text.toStdString();
}

// On a file system without the no-replace rename, a file of the user's appears under the
// download's name after any look the library might take (strace hides it from a look): it is
// never replaced, and the download takes the next free name.
TEST_F(DownloadNameTest, WithoutTheNoReplaceRenameAFileThatAppearsIsNeverReplaced)
{
    const QString final = startDownload();
    ASSERT_FALSE(final.isEmpty());
    ASSERT_TRUE(writeFile(final, "the user's own file"));
    ASSERT_TRUE(inject(
        {final}, {QStringLiteral("renameat2:error=EINVAL"), QStringLiteral("newfstatat:error=ENOENT")}));

    const QFileInfo named(final);
    const QString second = named.absolutePath() + QLatin1Char('/') + named.completeBaseName() +
                           QStringLiteral("_2.") + named.suffix();
    EXPECT_EQ(outcome(), "done " + second.toStdString());
    EXPECT_EQ(readFile(final).toStdString(), "the user's own file");
    EXPECT_GT(QFileInfo(second).size(), 1024);
    EXPECT_FALSE(QFileInfo::exists(final + QStringLiteral(PELKO_DOWNLOAD_PART_SUFFIX)));
}

// The download folder on each disk a user may have (tests/support/ImageDisk.h).
class DownloadDiskKinds : public DownloadNameTest, public ::testing::WithParamInterface<DiskRow>
{
protected:
    void SetUp() override
    {
        DownloadNameTest::SetUp();
        // A recording of 4 s that downloads in a quarter of that: seconds per disk.
        ASSERT_TRUE(writeFile(m_app.filePath(QStringLiteral("world.json")), R"({
          "settings": { "failDelayMs": 5, "downloadSpeed": 4 },
          "devices": [ { "id": 1, "name": "Hall", "vendor": 0, "address": "127.0.0.43", "port": 34567,
            "analogChannels": 1, "users": [ { "name": "admin", "password": "" } ],
            "recordings": [ { "channel": 0, "type": "R", "begin": 1709287200, "end": 1709287204 } ] } ]
        })"));
        ASSERT_TRUE(m_folder.isValid());
        m_disk = std::make_unique<ImageDisk>(GetParam().kind, m_folder.path());
        ASSERT_TRUE(m_disk->ready()) << m_disk->failure().toStdString();
        m_path = m_disk->path() + QStringLiteral("/Downloads");
        ASSERT_TRUE(QDir().mkpath(m_path));
    }
    void TearDown() override
    {
        DownloadNameTest::TearDown();
        m_disk.reset();
    }
    // What the download folder holds, hidden names too.
    QStringList held() const
    {
        return QDir(m_path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_folder;
    std::unique_ptr<ImageDisk> m_disk;
    QString m_path;
};

// A download by file and one by time end under their names in the download folder itself, where
// a file manager shows them; nothing of their writing (a part file, the hidden folder a download by
// time writes in) is left.
TEST_P(DownloadDiskKinds, ADownloadEndsUnderItsNameInTheDownloadFolder)
{
    const std::unique_ptr<StraceInject> nfs = GetParam().refuseRenameFlag();
    ASSERT_TRUE(!nfs || nfs->ready());
    for (const QString& mode : {QStringLiteral("whole"), QStringLiteral("time-whole")}) {
        SCOPED_TRACE(mode.toStdString());
        // Each probe adds the device afresh to a user folder of its own.
        ASSERT_TRUE(QDir(m_app.filePath(QStringLiteral("data"))).removeRecursively());
        const QString writing = startDownload(m_path, mode);
        ASSERT_FALSE(writing.isEmpty());
        const std::string ended = outcome();
        ASSERT_EQ(ended.rfind("done ", 0), 0u) << ended;
        const QFileInfo file(QString::fromStdString(ended.substr(5)));
        EXPECT_EQ(file.absolutePath(), m_path);
        EXPECT_FALSE(file.fileName().startsWith(QLatin1Char('.')));
        EXPECT_GT(file.size(), 1024);
        EXPECT_EQ(held(), QStringList{file.fileName()});
        ASSERT_TRUE(QFile::remove(file.filePath()));
    }
}

// A whole download whose name the disk refuses stays where it was written and is kept by a mark the
// disk holds (no mode, where the disk keeps none): the clean-up of unfinished downloads passes it by.
TEST_P(DownloadDiskKinds, AWholeDownloadThatCannotTakeItsNameIsKeptByAMarkTheDiskHolds)
{
    const QString final = startDownload(m_path);
    ASSERT_FALSE(final.isEmpty());
    const QString part = final + QStringLiteral(PELKO_DOWNLOAD_PART_SUFFIX);
    ASSERT_TRUE(
        inject({part}, {QStringLiteral("renameat2:error=ENOSPC"), QStringLiteral("link:error=ENOSPC")}));
    EXPECT_EQ(outcome(), QStringLiteral("ended %1 %2 %3")
                             .arg(PELKO_DOWNLOAD_WRITE_FAILED)
                             .arg(PELKO_CLIENT_ERROR_STORE_FULL)
                             .arg(part)
                             .toStdString());
    struct stat kept
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(part).constData(), &kept), 0);
    EXPECT_GT(kept.st_size, 1024);
    const int folder = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    EXPECT_TRUE(
        pelko::downloadfolder::isKeptWritten(folder, QFile::encodeName(QFileInfo(part).fileName()), kept));
    ::close(folder);
    // The disk holds the mark from one mount to the next.
    ASSERT_TRUE(m_disk->remount());
    ASSERT_EQ(::lstat(QFile::encodeName(part).constData(), &kept), 0);
    const int again = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(again, 0);
    EXPECT_TRUE(
        pelko::downloadfolder::isKeptWritten(again, QFile::encodeName(QFileInfo(part).fileName()), kept));
    ::close(again);
}

INSTANTIATE_TEST_SUITE_P(Disks, DownloadDiskKinds, ::testing::ValuesIn(diskRows()),
                         [](const auto& info) { return info.param.name(); });

} // namespace
