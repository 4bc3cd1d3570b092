// Version information: version.txt, the background check and the updater start. The update
// service is replaced by a function that answers as the library would; the updater is the
// stand-in Lofter, which only records its arguments.
#include "gui_app_fixture.h"

#include "gui/app/AppVersionInfo.h"
#include "gui/app/CrashHandler.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// These tests drive CAppVersionInfo from a written version.txt through the background check to the
// updater start, with a fake update check that shares its state through service(). A test writes
// its files and installs the fake first, then creates the instance, since the check thread is
// already running when instance() returns. The check thread calls the fake, which records what was
// sent and fills in the answer. The tests then wait on the check count or on the announcement
// before they read results, and TearDown stops the thread.
struct FakeService
{
    std::mutex mutex;
    QByteArray sent;
    QByteArray answerVersion = "3.7.9.11";
    bool newer = true;
    std::atomic<int> calls{0};
};

// The one instance lasts for the whole process and installing the fake does not reset it, so a
// field set by a test keeps its value until something changes it.
FakeService& service()
{
    static FakeService s;
    return s;
}

void installFakeService()
{
    // The lambda captures nothing and reaches its state through service(). It runs on the check
    // thread, hence the lock around the texts that the test thread also uses.
    CAppVersionInfo::setUpdateCheck([](char* info) {
        FakeService& s = service();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The version text has the first 32 bytes of the buffer, so the read is bounded there even
        // without a terminator.
        s.sent = QByteArray(info, int(strnlen(info, 32)));
        ++s.calls;
        // Returning before the buffer is cleared leaves the sent text in it, which
        // ShortVersionTextsAndFailedChecks relies on.
        if (!s.newer)
            return false;
        // Clearing the buffer also ends the version text, because the copy below brings no
        // terminator of its own. The answer therefore has to stay shorter than 32 bytes, where the
        // address begins.
        std::memset(info, 0, PELKO_APP_UPDATE_INFO_SIZE);
        std::memcpy(info, s.answerVersion.constData(), size_t(s.answerVersion.size()));
        std::strcpy(info + 32, "http://127.0.0.1/tarvo-update.bin");
        std::strcpy(info + 160, "Faster live view");
        return true;
    });
}

QByteArray sentText()
{
    // The copy is made under the lock, as a check may be writing the text at the same moment.
    std::lock_guard<std::mutex> lock(service().mutex);
    return service().sent;
}

void writeVersion(const QByteArray& version, bool updatable)
{
    guitest::writeFile(QStringLiteral("version.txt"),
                       "[info]\nversion=" + version +
                           "\nreleasedate=20260301\nemail=support@example.org\n"
                           "appname=Tarvo\nupdatable=" +
                           (updatable ? QByteArray("true") : QByteArray("false")) + "\n");
}

// The announcements as the GUI thread receives them: queued from the check thread, or direct when the
// updater is started from the GUI thread. (A QSignalSpy would record them on the check thread while
// the test reads them.)
class Announcements : public QObject
{
public:
    explicit Announcements(CAppVersionInfo* info)
    {
        // Passing this as the context object has the slot run in the thread this object lives in,
        // so an announcement from the check thread arrives only once that thread processes events.
        connect(info, &CAppVersionInfo::appUpdated, this, [this](bool available) { values << available; });
    }
    QList<bool> values;
};

class VersionTest : public ::testing::Test
{
protected:
    // This also runs after a failed ASSERT, so the check thread does not go on past the test.
    void TearDown() override { CAppVersionInfo::instance()->stopChecking(); }
};

TEST_F(VersionTest, ParsesTheFileAndAnnouncesAboutOneSecondAfterStart)
{
    writeVersion("V2.1.3.4.5678", true);
    installFakeService();
    // The clock starts before the instance is created, so the measured time includes the whole
    // wait and the lower bound below holds on a slow machine too.
    QElapsedTimer clock;
    clock.start();
    CAppVersionInfo* info = CAppVersionInfo::instance();
    Announcements updated(info);

    const sVersionRecord& local = info->localVersion();
    EXPECT_TRUE(info->versionFileExists());
    EXPECT_TRUE(info->updatable());
    const unsigned int numbers[5] = {2, 1, 3, 4, 5678};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(local.number[i], numbers[i]) << i;
    EXPECT_EQ(local.releaseDate.date(), QDate(2026, 3, 1));
    EXPECT_EQ(local.appName, QStringLiteral("Tarvo"));

    ASSERT_TRUE(guitest::waitFor([&] { return updated.values.size() > 0; }, 10000));
    // Ten ticks of 100 ms pass before the first check.
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_TRUE(updated.values.at(0));
    EXPECT_EQ(service().calls.load(), 1);
    EXPECT_EQ(sentText(), QByteArray("1.20.3.4"));
    const sVersionRecord offered = info->offeredVersion();
    EXPECT_EQ(offered.versionText, QStringLiteral("V2.20.9.11"));
    EXPECT_EQ(offered.downloadAddress, QStringLiteral("http://127.0.0.1/tarvo-update.bin"));
    EXPECT_EQ(offered.whatsNew, QStringLiteral("Faster live view"));
    EXPECT_TRUE(info->updateAvailable());
}

TEST_F(VersionTest, NotUpdatableStaysQuietButTheButtonStillWorks)
{
    writeVersion("V2.1.3.4.5678", false);
    // With ticks of 2 ms the ten ticks before the first check take about 20 ms instead of a
    // second.
    guitest::writeFile(QStringLiteral("config.ini"), "[Timing]\nVersionTickMs=2\n");
    installFakeService();
    QFile::copy(QStringLiteral(PELKO_LOFTER_PATH), CAppVersionInfo::updaterPath());
    CAppVersionInfo* info = CAppVersionInfo::instance();
    Announcements updated(info);

    ASSERT_TRUE(guitest::waitFor([&] { return info->checksRun() > 0; }));
    // An announcement from the check thread would still be queued here; delivering it first makes
    // the zero below mean that none was sent.
    QCoreApplication::processEvents();
    EXPECT_EQ(updated.values.size(), 0);
    ASSERT_TRUE(info->updateAvailable());

    ASSERT_TRUE(info->runUpdater());
    EXPECT_FALSE(info->updateAvailable());
    // runUpdater() announces from this thread, so the value is there without processing events.
    ASSERT_EQ(updated.values.size(), 1);
    EXPECT_FALSE(updated.values.at(0));
    EXPECT_TRUE(QFileInfo(appDirectory() + QStringLiteral("/updates")).isDir());

    const QString record = appDirectory() + QStringLiteral("/lofter-args.txt");
    // The updater is a process of its own, so its record appears some time after runUpdater() has
    // returned.
    ASSERT_TRUE(guitest::waitFor([&] { return QFileInfo(record).size() > 0; }));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("http://127.0.0.1/tarvo-update.bin"));
    EXPECT_EQ(lines[1], appDirectory() + QStringLiteral("/updates/"));
    EXPECT_EQ(lines[2], QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    EXPECT_EQ(lines[3], appDirectory());

    // Once started, the updater is not started again.
    EXPECT_FALSE(info->runUpdater());
}

TEST_F(VersionTest, ShortVersionTextsAndFailedChecks)
{
    writeVersion("2.1.3.4", true);
    guitest::writeFile(QStringLiteral("config.ini"), "[Timing]\nVersionTickMs=2\n");
    installFakeService();
    service().newer = false;
    CAppVersionInfo* info = CAppVersionInfo::instance();
    Announcements updated(info);
    // Four parts without the leading V do not count as a version, so every number stays 0.
    for (unsigned int n : info->localVersion().number)
        EXPECT_EQ(n, 0u);
    ASSERT_TRUE(guitest::waitFor([&] { return info->checksRun() > 0; }));
    // The first number is lowered from 0 to -1, and the text is sent with its minus sign.
    EXPECT_EQ(sentText(), QByteArray("-1.20.0.0"));
    EXPECT_FALSE(info->updateAvailable());
    EXPECT_FALSE(info->runUpdater());
    // The offered record is refilled from the buffer, which still holds what was sent.
    EXPECT_EQ(info->offeredVersion().versionText, QStringLiteral("V0.20.0.0"));
    QCoreApplication::processEvents();
    EXPECT_EQ(updated.values.size(), 0);
    EXPECT_FALSE(QFileInfo(appDirectory() + QStringLiteral("/updates")).exists());
}

TEST_F(VersionTest, AnswerWithFewerPartsAndNoVersionFile)
{
    guitest::writeFile(QStringLiteral("config.ini"), "[Timing]\nVersionTickMs=2\n");
    installFakeService();
    service().answerVersion = "5";
    CAppVersionInfo* info = CAppVersionInfo::instance();
    EXPECT_FALSE(info->versionFileExists());
    EXPECT_FALSE(info->updatable());
    ASSERT_TRUE(guitest::waitFor([&] { return info->checksRun() > 0; }));
    // The answer "5" has no third or fourth part, so both read as 0, and the 5 itself does not
    // appear.
    EXPECT_EQ(info->offeredVersion().versionText, QStringLiteral("V0.20.0.0"));
}

// Between checks the thread sleeps until the next one is due; a stop wakes it, however far off the
// next check is, and a restart goes on with the same schedule.
TEST_F(VersionTest, AStopBetweenChecksEndsTheThreadAtOnce)
{
    writeVersion("V2.1.3.4.5678", true);
    // Ten ticks of 100 s put the first check about 1000 s away, so a stop within the 10 s limit
    // cannot be owed to a check coming due.
    guitest::writeFile(QStringLiteral("config.ini"), "[Timing]\nVersionTickMs=100000\n");
    installFakeService();
    const int callsBefore = service().calls.load();
    CAppVersionInfo* info = CAppVersionInfo::instance();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(info->isRunning()) << round;
        std::atomic<bool> stopped{false};
        // The stop runs on a helper thread so that this one can time it.
        std::thread stopper([&] {
            info->stopChecking();
            stopped = true;
        });
        EXPECT_TRUE(guitest::waitFor([&] { return stopped.load(); }, 10000)) << round;
        stopper.join();
        EXPECT_FALSE(info->isRunning());
        // The second round shows that a restarted thread can be stopped as well; the thread
        // started last is left to TearDown.
        info->startChecking();
    }
    EXPECT_EQ(info->checksRun(), 0);
    EXPECT_EQ(service().calls.load(), callsBefore);
}

// The build puts its own version.txt beside the program: the About box appears, and crash reports
// carry the version, its fifth number and the release date.
TEST_F(VersionTest, TheBuildsVersionFileNamesVersionAndDate)
{
    QFile built(QStringLiteral(PELKO_BUILT_VERSION_FILE));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly)) << PELKO_BUILT_VERSION_FILE;
    guitest::writeFile(QStringLiteral("version.txt"), built.readAll());
    // The long tick keeps the check from running while the file's contents are compared.
    guitest::writeFile(QStringLiteral("config.ini"), "[Timing]\nVersionTickMs=100000\n");
    installFakeService();
    CAppVersionInfo* info = CAppVersionInfo::instance();
    EXPECT_TRUE(info->versionFileExists());
    EXPECT_FALSE(info->updatable());
    const sVersionRecord& local = info->localVersion();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^V(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)$"))
            .match(local.versionText);
    ASSERT_TRUE(match.hasMatch()) << local.versionText.toStdString();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(local.number[i], match.captured(i + 1).toUInt()) << i;
    ASSERT_TRUE(local.releaseDate.isValid());
    // The date changes with the build, so only a lower bound is tested.
    EXPECT_GE(local.releaseDate.date().year(), 2024);
    EXPECT_EQ(local.appName, QStringLiteral("Tarvo"));

    const CrashReportSetup setup =
        defaultCrashReportSetup(QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"));
    ASSERT_EQ(setup.arguments.size(), 6);
    // Arguments 3 to 5 must match what was parsed from the same file: the full text, the fifth
    // number alone, and the date written like 20260301.
    EXPECT_EQ(setup.arguments[3], local.versionText);
    EXPECT_EQ(setup.arguments[4], match.captured(5));
    EXPECT_EQ(setup.arguments[5], local.releaseDate.toString(QStringLiteral("yyyyMMdd")));
}

} // namespace
