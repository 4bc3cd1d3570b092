// The error log's bounds: its queue, the size of its files and how many are kept, the modes of its
// folder and files, and an end that does not wait for a backlog.
#include "core/base/AppPaths.h"
#include "core/base/WriteLogThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The writer ended, so that the next one reads the settings and the umask of the case.
void restartWriter()
{
    CWriteLogThread::destroyInstance();
}

QString logDirectory()
{
    return pelko::appDirectory() + "/ErrorLog";
}

mode_t modeOf(const QString& path)
{
    struct stat info;
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// Every file of the log folder, the current one first, then "<name>.1", "<name>.2" ...
QStringList logFiles()
{
    QStringList files = QDir(logDirectory()).entryList(QDir::Files, QDir::Name);
    for (QString& file : files)
        file = logDirectory() + '/' + file;
    return files;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

} // namespace

TEST(ErrorLogBounds, FilesRollOverAtTheLimitAndOnlyAFewAreKept)
{
    restartWriter();
    QSettings(pelko::appDirectory() + "/config.ini", QSettings::IniFormat)
        .setValue("ErrorLog/LimitBytes", 1000);
    CWriteLogThread* writer = CWriteLogThread::instance();
    ASSERT_EQ(writer->limitBytes(), 1000);
    const QString name = writer->fileName();
    const int lines = 5000;
    for (int i = 0; i < lines; ++i)
        writer->append(QStringLiteral("line %1 of a burst").arg(i, 5, 10, QLatin1Char('0')));
    // The end returns once what is queued is written; the queue's bound keeps that short.
    restartWriter();

    const QStringList files = logFiles();
    QStringList expected{name};
    for (int n = 1; n <= CWriteLogThread::kRolledFiles; ++n)
        expected << name + '.' + QString::number(n);
    EXPECT_EQ(files, expected);
    qint64 previousLast = -1;
    // From the oldest kept file to the current one, lines follow one another without a gap.
    for (auto it = expected.crbegin(); it != expected.crend(); ++it) {
        const QByteArray text = contentOf(*it);
        EXPECT_LE(text.size(), 1000) << it->toStdString();
        EXPECT_TRUE(text.endsWith("\r\n"));
        for (const QByteArray& line : text.split('\n')) {
            if (line.isEmpty())
                continue;
            ASSERT_TRUE(line.startsWith("line ")) << line.constData();
            const qint64 number = line.mid(5, 5).toLongLong();
            if (previousLast >= 0) {
                EXPECT_EQ(number, previousLast + 1);
            }
            previousLast = number;
        }
    }
    EXPECT_EQ(previousLast, lines - 1) << "the newest lines are kept";
}

TEST(ErrorLogBounds, AFullQueueDropsLinesAndSaysHowMany)
{
    CWriteLogThread* writer = CWriteLogThread::instance();
    int dropped = 0;
    {
        CWriteLogThread::Hold hold(writer);
        const size_t before = writer->queuedLines();
        for (size_t i = 0; i < CWriteLogThread::kQueueLines + 25; ++i) {
            if (!writer->append(QStringLiteral("queued %1").arg(i)))
                ++dropped;
        }
        EXPECT_EQ(writer->queuedLines(), CWriteLogThread::kQueueLines);
        EXPECT_EQ(size_t(dropped), before + 25);
    }
    restartWriter();
    const QByteArray text = contentOf(logFiles().value(0));
    EXPECT_TRUE(text.contains(
        QStringLiteral("Error log: %1 lines dropped, the queue was full").arg(dropped).toUtf8()));
    EXPECT_TRUE(text.contains("queued 0\r\n"));
    EXPECT_FALSE(
        text.contains(QStringLiteral("queued %1\r\n").arg(CWriteLogThread::kQueueLines + 24).toUtf8()));
}

TEST(ErrorLogBounds, TheQueueHoldsABoundedNumberOfBytes)
{
    CWriteLogThread* writer = CWriteLogThread::instance();
    const QString big(256 * 1024, QLatin1Char('b'));
    size_t taken = 0;
    {
        CWriteLogThread::Hold hold(writer);
        for (int i = 0; i < 64; ++i)
            taken += writer->append(big) ? 1 : 0;
        EXPECT_GE(taken, 1u);
        EXPECT_LE(taken * size_t(big.size()), CWriteLogThread::kQueueBytes);
        EXPECT_LT(taken, 64u);
    }
    restartWriter();
    const QList<QByteArray> lines = contentOf(logFiles().value(0)).split('\n');
    EXPECT_EQ(size_t(std::count(lines.begin(), lines.end(), big.toUtf8() + '\r')), taken);
}

TEST(ErrorLogBounds, TheFolderAndFilesAreTheOwnersWhateverTheUmask)
{
    restartWriter();
    // A folder left open to everyone by an earlier run is narrowed.
    ASSERT_TRUE(QDir().mkpath(logDirectory()));
    ASSERT_EQ(::chmod(QFile::encodeName(logDirectory()).constData(), 0777), 0);
    QSettings(pelko::appDirectory() + "/config.ini", QSettings::IniFormat)
        .setValue("ErrorLog/LimitBytes", 200);
    const mode_t saved = ::umask(0);
    CWriteLogThread* writer = CWriteLogThread::instance();
    for (int i = 0; i < 20; ++i)
        writer->append(QStringLiteral("a line long enough to roll the file over %1").arg(i));
    restartWriter();
    ::umask(saved);

    EXPECT_EQ(modeOf(logDirectory()), 0700u);
    const QStringList files = logFiles();
    ASSERT_GE(files.size(), 2) << "the file rolled over";
    for (const QString& file : files)
        EXPECT_EQ(modeOf(file), 0600u) << file.toStdString();
}
