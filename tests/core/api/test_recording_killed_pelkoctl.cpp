// A recording whose program is killed: pelkoctl records a simulated camera, by the window's plan
// into a record disk or by hand (the player recording) into a folder of the caller's, and is
// ended with SIGKILL. The file it leaves plays in FFmpeg as it is, and the next start of the
// library on that disk, or of a recording by hand into that folder, finishes it (header and index)
// and enters it in the recorded-files index, so that the local record search lists it.
#include "core/media/AviRepair.h"
#include "tests/core/api/PelkoctlRun.h"
#include "tests/core/media/AviProbe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

uint32_t le32(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The header block of a file as it is on disk now.
QByteArray headerOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(2048) : QByteArray();
}

// How the killed program records window 3, and what the next program does before it asks for
// the recordings; %1 is the record disk, %2 the folder of recordings by hand.
struct RecordingKind
{
    const char* name;
    const char* record;
    const char* next;
    const char* folder; // of window 3's files, below the test's folder
};

const RecordingKind kKinds[] = {
    {"Plan", "setrecordsettings 0 30 0 %1; setrecordplan 3 1 0 86399 1 1111111", "sleep 1000",
     "disk/Records/4"},
    {"ByHand", "startmanualrecord 3 %2",
     "window 3; startpreview 1 3 0 1 0; waitev 3 0 5000; startmanualrecord 3 %2; sleep 500; "
     "stopmanualrecord 3; sleep 500",
     "byhand/4"},
};

class KilledRecording : public ::testing::TestWithParam<RecordingKind>
{
protected:
    void SetUp() override
    {
        if (!QFileInfo(pelkoctltest::pelkoctlPath()).isExecutable())
            GTEST_SKIP() << "pelkoctl is not built next to this test";
        ASSERT_TRUE(m_appDir.isValid());
        m_world = m_appDir.path() + QStringLiteral("/world.json");
        QFile file(m_world);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({ "devices": [ { "id": 1, "name": "Cam", "address": "127.0.0.174", "analogChannels": 1,
            "users": [ { "name": "admin", "password": "cam-pw" } ] } ] })");
        file.close();
        m_disk = m_appDir.path() + QStringLiteral("/disk/");
        ASSERT_TRUE(QDir().mkpath(m_disk));
    }

    QString commands(const char* text) const
    {
        return QString::fromLatin1(text)
            .replace(QLatin1String("%1"), m_disk)
            .replace(QLatin1String("%2"), m_appDir.path() + QStringLiteral("/byhand"));
    }

    // The recording files of window 3 (folder 4).
    QStringList recordings() const
    {
        QDir folder(m_appDir.path() + QLatin1Char('/') + QLatin1String(GetParam().folder));
        QStringList out;
        for (const QString& name : folder.entryList({QStringLiteral("*.avi")}, QDir::Files))
            out << folder.filePath(name);
        return out;
    }

    QTemporaryDir m_appDir;
    QString m_world;
    QString m_disk;
};

TEST_P(KilledRecording, TheFilePlaysAndIsFinishedAndListedAtTheNextStart)
{
    // Window 3 plays the camera's sub stream and records it (all day by its plan, or by hand);
    // then the program sleeps until it is killed.
    QProcess recorder;
    recorder.start(pelkoctltest::pelkoctlPath(),
                   {QStringLiteral("--appdir"), m_appDir.path(), QStringLiteral("--world"), m_world,
                    QStringLiteral("init; userlogin admin plume 0; waitev 3 21 5000; "
                                   "adddevicebyip 127.0.0.174 34567 admin cam-pw 0 Cam 0; waitev 1 3 5000; "
                                   "window 3; startpreview 1 3 0 1 0; waitev 3 0 5000; %1; "
                                   "sleep 600000")
                        .arg(commands(GetParam().record))});
    ASSERT_TRUE(recorder.waitForStarted(30000));

    // Killed once the header on disk counts three seconds of pictures.
    QString file;
    uint32_t counted = 0;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 90000 && recorder.state() == QProcess::Running) {
        const QStringList files = recordings();
        if (!files.isEmpty()) {
            file = files.first();
            const QByteArray header = headerOf(file);
            if (header.size() == 2048 && header.startsWith("RIFF") && le32(header, 48) >= 75) {
                counted = le32(header, 48);
                break;
            }
        }
        QThread::msleep(100);
    }
    recorder.kill();
    recorder.waitForFinished(30000);
    ASSERT_GE(counted, 75u) << "no recording in " << m_disk.toStdString() << ": "
                            << recorder.readAllStandardOutput().toStdString();
    EXPECT_EQ(recorder.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(recordings().size(), 1);

    // As the killed program left it, a standard player reads it from its first key picture on.
    const QByteArray localFile = QFile::encodeName(file);
    const pelko::test::AviProbe cut = pelko::test::probeAvi(localFile.toStdString());
    ASSERT_TRUE(cut.opened);
    EXPECT_EQ(cut.format, "avi");
    EXPECT_EQ(cut.videoCodec, "h264");
    EXPECT_EQ(cut.width, 352);
    EXPECT_GE(cut.decodedPictures, int(counted));

    // The next start on the same disk (or recording by hand into the same folder): the file is
    // finished and the local search lists it, once, however often the program starts.
    const QString next = QStringLiteral("init; userlogin admin plume 0; waitev 3 21 5000; %1; "
                                        "qureylocalrecordbychannel 1 0 0 2147483647 0; uninit")
                             .arg(commands(GetParam().next));
    int listed = 0;
    QString line;
    for (int run = 0; run < 30 && listed == 0; ++run) {
        const QStringList lines = pelkoctltest::runPelkoctl(m_appDir.path(), m_world, next);
        const QStringList records = lines.filter(QStringLiteral("RECORD ")).filter(file);
        listed = int(records.size());
        if (listed)
            line = records.first();
    }
    ASSERT_EQ(listed, 1) << line.toStdString();
    const QStringList again = pelkoctltest::runPelkoctl(m_appDir.path(), m_world, next);
    EXPECT_EQ(again.filter(QStringLiteral("RECORD ")).filter(file).size(), 1)
        << again.join(QLatin1Char('\n')).toStdString();

    // device:channel:source:type:begin:end:size:window:path
    const QStringList fields = line.mid(7).split(QLatin1Char(':'));
    ASSERT_EQ(fields.size(), 9) << line.toStdString();
    EXPECT_EQ(fields[0], QStringLiteral("1"));
    EXPECT_EQ(fields[1], QStringLiteral("0"));
    EXPECT_EQ(fields[3], QStringLiteral("4"));
    EXPECT_LE(fields[4].toLongLong(), fields[5].toLongLong());
    EXPECT_GT(fields[5].toLongLong(), 0);
    EXPECT_EQ(fields[6].toLongLong(), QFileInfo(file).size() / 1024);

    EXPECT_EQ(pelko::media::finishCutRecording(localFile.toStdString()).result,
              pelko::media::AviRepairResult::Whole);
    const pelko::test::AviProbe finished = pelko::test::probeAvi(localFile.toStdString());
    ASSERT_TRUE(finished.opened);
    EXPECT_EQ(finished.format, "avi");
    EXPECT_GE(finished.decodedPictures, int(counted));
    // It plays every picture it played before.
    EXPECT_GE(finished.decodedPictures, cut.decodedPictures);
    EXPECT_TRUE(finished.complaints.empty()) << finished.complaints.front();
}

INSTANTIATE_TEST_SUITE_P(Kinds, KilledRecording, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<RecordingKind>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
