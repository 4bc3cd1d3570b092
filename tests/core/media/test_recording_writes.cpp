// Every write of a local recording is checked to its end: a write, a push to the disk or a close
// that the disk refuses (strace fails the call on the recording's file) ends the recording with
// the system's error, while it runs and at its stop alike. Its file is a new one of its own, not
// handed to programs the process starts; and a recording killed at any step of its stop leaves a
// file that the next start's repair finishes and lists.
#include "IndexFrames.h"
#include "MediaFixture.h"
#include "core/engine/CutRecordings.h"
#include "core/media/AviRepair.h"
#include "core/media/AviWriter.h"
#include "tests/support/StraceInject.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko::test {
namespace {

using pelko::media::CAviWriter;

// When the disk starts to refuse: as soon as the recording runs, or only at its stop.
enum class Stage
{
    WhileRecording,
    AtStop,
};

struct WriteFault
{
    const char* name;
    const char* extension; // "avi": the own stream's AVI file; "h264": a raw file
    const char* syscall;
    const char* inject;
    Stage stage;
    int error;
};

const WriteFault kWriteFaults[] = {
    {"HeaderRefreshWrite", "avi", "pwrite64", "error=ENOSPC", Stage::WhileRecording, ENOSPC},
    {"HeaderRefreshSync", "avi", "fdatasync", "error=EIO", Stage::WhileRecording, EIO},
    {"ChunksAndIndexAtStop", "avi", "write", "error=ENOSPC", Stage::AtStop, ENOSPC},
    {"FinalHeaderAtStop", "avi", "pwrite64", "error=ENOSPC", Stage::AtStop, ENOSPC},
    {"SyncAtStop", "avi", "fdatasync", "error=EIO", Stage::AtStop, EIO},
    {"AviCloseAtStop", "avi", "close", "error=EIO", Stage::AtStop, EIO},
    {"RawLastPacketAtStop", "h264", "write", "error=ENOSPC", Stage::AtStop, ENOSPC},
    {"RawCloseAtStop", "h264", "close", "error=EIO", Stage::AtStop, EIO},
};

void PrintTo(const WriteFault& fault, std::ostream* out)
{
    *out << fault.name;
}

class RecordingWriteFault : public MediaTest, public ::testing::WithParamInterface<WriteFault>
{
};

TEST_P(RecordingWriteFault, EndsTheRecordingWithTheSystemsError)
{
    const WriteFault& fault = GetParam();
    const bool avi = std::string(fault.extension) == "avi";
    // The own stream through the maker's player for AVI; a channel that only records for raw.
    const int kind = avi ? kPlayerOwnProtocol : kPlayerRecordOnly;
    CDecodeSoftChannel& channel = makeChannel(70);
    ASSERT_TRUE(channel.open(kind, kStreamModeRealTime));
    const std::string file = path(std::string("faults/") + fault.name + "." + fault.extension);
    ::unlink(file.c_str());
    ASSERT_TRUE(channel.StartRecord(file.c_str()));
    // A short raw recording: its one packet is still pending at the stop.
    const auto packets = packetsFor(kind, subClip(), avi ? 60 : 1);
    {
        std::unique_ptr<StraceInject> disk;
        if (fault.stage == Stage::WhileRecording) {
            disk = std::make_unique<StraceInject>(file, fault.syscall, fault.inject);
            ASSERT_TRUE(disk->ready());
        }
        feed(channel, packets);
        if (fault.stage == Stage::AtStop) {
            disk = std::make_unique<StraceInject>(file, fault.syscall, fault.inject);
            ASSERT_TRUE(disk->ready());
        }
        channel.StopRecord(nullptr);
    }
    EXPECT_FALSE(channel.IsRecording());
    EXPECT_EQ(channel.recordWriteError(), fault.error) << std::strerror(channel.recordWriteError());
}

INSTANTIATE_TEST_SUITE_P(Faults, RecordingWriteFault, ::testing::ValuesIn(kWriteFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The descriptors of this process open on path.
std::vector<int> descriptorsOf(const std::string& path)
{
    std::vector<int> out;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return out;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        char target[PATH_MAX] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && path == std::string(target, size_t(n)))
            out.push_back(std::atoi(entry->d_name));
    }
    ::closedir(dir);
    return out;
}

class RecordingFileOfItsOwn : public MediaTest, public ::testing::WithParamInterface<const char*>
{
protected:
    int kind() const { return std::string(GetParam()) == "avi" ? kPlayerOwnProtocol : kPlayerRecordOnly; }
    std::string file(const std::string& name) const
    {
        QDir().mkpath(QString::fromStdString(path("own")));
        const std::string p =
            QDir::cleanPath(QString::fromStdString(path("own/" + name + "." + GetParam()))).toStdString();
        ::unlink(p.c_str());
        return p;
    }
};

TEST_P(RecordingFileOfItsOwn, IsNotHandedToProgramsTheProcessStarts)
{
    CDecodeSoftChannel& channel = makeChannel(71);
    ASSERT_TRUE(channel.open(kind(), kStreamModeRealTime));
    const std::string recording = file("inherited");
    ASSERT_TRUE(channel.StartRecord(recording.c_str()));
    feed(channel, packetsFor(kind(), subClip(), 30));
    const std::vector<int> fds = descriptorsOf(recording);
    ASSERT_FALSE(fds.empty());
    for (int fd : fds)
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
    EXPECT_TRUE(channel.StopRecord(nullptr));
}

TEST_P(RecordingFileOfItsOwn, NeverWritesThroughALinkOrOverAFileAtItsName)
{
    CDecodeSoftChannel& channel = makeChannel(72);
    ASSERT_TRUE(channel.open(kind(), kStreamModeRealTime));

    // A link that leads nowhere yet: the recording would make the file it names.
    const std::string linked = file("linked");
    const std::string target = path("own/elsewhere.bin");
    ::unlink(target.c_str());
    ASSERT_EQ(::symlink(target.c_str(), linked.c_str()), 0);
    EXPECT_FALSE(channel.StartRecord(linked.c_str()));
    EXPECT_EQ(channel.recordWriteError(), EEXIST);
    feed(channel, packetsFor(kind(), subClip(), 30));
    channel.StopRecord(nullptr);
    struct stat st
    {
    };
    EXPECT_NE(::stat(target.c_str(), &st), 0) << "the link's target was made";
    ::unlink(linked.c_str());

    // A file of someone else's at the name keeps what it holds.
    const std::string taken = file("taken");
    {
        QFile other(QString::fromStdString(taken));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("not a recording");
    }
    EXPECT_FALSE(channel.StartRecord(taken.c_str()));
    feed(channel, packetsFor(kind(), subClip(), 30));
    channel.StopRecord(nullptr);
    QFile other(QString::fromStdString(taken));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("not a recording"));
}

INSTANTIATE_TEST_SUITE_P(Forms, RecordingFileOfItsOwn, ::testing::Values("avi", "h264"),
                         [](const auto& info) { return std::string(info.param); });

// ---- Chunks at even offsets ------------------------------------------------------------------

uint32_t le32At(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST_F(MediaTest, EveryChunkOfARecordingStartsAtAnEvenOffset)
{
    CDecodeSoftChannel& channel = makeChannel(74);
    ASSERT_TRUE(channel.open(kPlayerOwnProtocol, kStreamModeRealTime));
    const std::string file = path("even/pictures.avi");
    ::unlink(file.c_str());
    ASSERT_TRUE(channel.StartRecord(file.c_str()));
    feed(channel, packetsFor(kPlayerOwnProtocol, subClip(), 60));
    ASSERT_TRUE(channel.StopRecord(nullptr));
    const std::vector<uint8_t> b = clips::readWholeFile(file);
    ASSERT_GT(b.size(), 2048u);

    // The chunks one after another, each behind the pad byte of an odd-sized one before it, up to
    // the index; the index points at each of them.
    const size_t moviEnd = 2044 + le32At(b, 2040);
    ASSERT_LE(moviEnd + 8, b.size());
    std::vector<size_t> starts;
    int odd = 0;
    for (size_t at = 2048; at < moviEnd;) {
        ASSERT_EQ(at % 2, 0u) << "chunk " << starts.size() << " at " << at;
        ASSERT_LE(at + 8, moviEnd);
        const uint32_t size = le32At(b, at + 4);
        starts.push_back(at);
        odd += size & 1;
        at += 8 + size + (size & 1);
        if (size & 1) {
            ASSERT_LT(at - 1, b.size());
            EXPECT_EQ(b[at - 1], 0) << "pad byte of the chunk at " << starts.back();
        }
    }
    EXPECT_GT(odd, 0) << "no odd-sized chunk: nothing was checked";
    ASSERT_EQ(std::string(b.begin() + long(moviEnd), b.begin() + long(moviEnd) + 4), "idx1");
    const uint32_t entries = le32At(b, moviEnd + 4) / 16;
    ASSERT_EQ(entries, starts.size());
    for (uint32_t n = 0; n < entries; ++n) {
        const size_t entry = moviEnd + 8 + size_t(n) * 16;
        EXPECT_EQ(2044 + le32At(b, entry + 8), starts[n]) << "entry " << n;
        EXPECT_EQ(le32At(b, entry + 12), le32At(b, starts[n] + 4)) << "entry " << n;
    }
}

// ---- A recording killed while it stops ------------------------------------------------------

// Where the copies of the file go, one record directory per step of the stop: a kill at that step
// leaves the file as it is on disk then.
std::string g_killedRoot;

void copyAsKilled(const char* path, CAviWriter::CloseStep step)
{
    const QString folder = QString::fromStdString(g_killedRoot) + QStringLiteral("/step%1/4").arg(int(step));
    QDir().mkpath(folder);
    const QString name = QFileInfo(QString::fromLocal8Bit(path)).fileName();
    QFile::copy(QString::fromLocal8Bit(path), folder + QLatin1Char('/') + name);
}

class StopCloseSteps : public MediaTest
{
protected:
    void TearDown() override
    {
        CAviWriter::setCloseStepForTests(nullptr);
        MediaTest::TearDown();
    }
};

TEST_F(StopCloseSteps, ARecordingKilledAtAnyStepOfItsStopIsFinishedAndListedAtTheNextStart)
{
    g_killedRoot = path("killed-stop");
    QDir(QString::fromStdString(g_killedRoot)).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(g_killedRoot + "/4")));
    CAviWriter::setCloseStepForTests(&copyAsKilled);

    RecordFileInfo row;
    row.DevID = 7;
    row.Channel = 2;
    row.Wnd = 3;
    row.Type = 4;
    row.StartTime = 1800000000;
    CDecodeSoftChannel& channel = makeChannel(73);
    ASSERT_TRUE(channel.open(kPlayerOwnProtocol, kStreamModeRealTime));
    const std::string file = g_killedRoot + "/4/20261217120000123.avi";
    channel.setRecordNote(pelko::recordNote(row));
    ASSERT_TRUE(channel.StartRecord(file.c_str()));
    feed(channel, packetsFor(kPlayerOwnProtocol, subClip(), 60));
    ASSERT_TRUE(channel.StopRecord(nullptr));
    EXPECT_EQ(channel.recordWriteError(), 0);

    // The steps at which the recording is not yet in the index: each leaves a file that the
    // repair finishes (or finds finished) and lists with what it recorded.
    for (CAviWriter::CloseStep step :
         {CAviWriter::CloseStep::IndexWritten, CAviWriter::CloseStep::HeaderWithNote}) {
        const QByteArray root = QFile::encodeName(QString::fromStdString(g_killedRoot) +
                                                  QStringLiteral("/step%1").arg(int(step)));
        std::vector<RecordFileInfo> listed;
        const pelko::CutRecordingsPass pass = pelko::finishCutRecordings(root, [&](const RecordFileInfo& f) {
            listed.push_back(f);
            return true;
        });
        ASSERT_EQ(listed.size(), 1u) << "step " << int(step) << ": left " << pass.left;
        EXPECT_EQ(listed[0].DevID, row.DevID);
        EXPECT_EQ(listed[0].Channel, row.Channel);
        EXPECT_EQ(listed[0].Wnd, row.Wnd);
        EXPECT_EQ(listed[0].StartTime, row.StartTime);
        EXPECT_GE(listed[0].EndTime, row.StartTime);
    }
    // The file as the stop leaves it is finished and keeps its note until its row is in: a start
    // whose index does not take the row leaves it to the next, which lists it; once the row is
    // in, later starts pass the file by.
    const QByteArray stopped = QFile::encodeName(QString::fromStdString(g_killedRoot));
    std::vector<RecordFileInfo> listed;
    const auto index = [&listed](bool takes) {
        return [&listed, takes](const RecordFileInfo& f) {
            listed.push_back(f);
            return takes;
        };
    };
    const pelko::CutRecordingsPass refused = pelko::finishCutRecordings(stopped, index(false));
    EXPECT_EQ(refused.repaired, 0);
    EXPECT_EQ(refused.left, 1);
    const pelko::CutRecordingsPass taken = pelko::finishCutRecordings(stopped, index(true));
    EXPECT_EQ(taken.indexed, 1);
    EXPECT_EQ(taken.repaired, 0);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].DevID, row.DevID);
    EXPECT_EQ(listed[1].Wnd, row.Wnd);
    EXPECT_EQ(QString::fromLocal8Bit(listed[1].FilePath), QString::fromStdString(file));
    const pelko::CutRecordingsPass later = pelko::finishCutRecordings(stopped, index(true));
    EXPECT_EQ(later.indexed, 0);
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(pelko::media::finishCutRecording(file).result, pelko::media::AviRepairResult::Whole);
}

// ---- The writer's own thread and side file ----------------------------------------------------

// A recording whose writer cannot start the thread that pushes its header to the disk (the
// system has no thread to give) ends as one whose write failed, and the process goes on.
TEST_F(MediaTest, ARecordingWithoutItsWritersThreadEndsAsAFailedWrite)
{
    CDecodeSoftChannel& channel = makeChannel(74);
    ASSERT_TRUE(channel.open(kPlayerOwnProtocol, kStreamModeRealTime));
    const std::string file = path("nothread.avi");
    ::unlink(file.c_str());
    ASSERT_TRUE(channel.StartRecord(file.c_str()));
    const auto packets = packetsFor(kPlayerOwnProtocol, subClip(), 60);
    {
        // No thread of the process can be made meanwhile.
        StraceInject noThreads("", "clone,clone3", "error=EAGAIN");
        ASSERT_TRUE(noThreads.ready());
        feed(channel, packets);
    }
    EXPECT_FALSE(channel.IsRecording());
    EXPECT_EQ(channel.recordWriteError(), EAGAIN) << std::strerror(channel.recordWriteError());
    channel.StopRecord(nullptr);
}

// The index's side file is made new, as the recording is: a link put at its name is not written
// through (nor the file it leads to), and the side file goes with a close that fails.
TEST_F(MediaTest, TheIndexSideFileIsTheWritersOwnAndGoesWithAFailedClose)
{
    const IndexFrames frames;
    const auto writeSpill = [&](CAviWriter* writer) {
        frames.writeKey(writer);
        for (size_t n = 1; n <= CAviWriter::kIndexEntries; ++n)
            frames.writeOther(writer);
    };

    // A link at the side file's name, put there while the recording runs.
    const std::string linked = path("sidelinked.avi");
    const std::string victim = path("victim.txt");
    ::unlink(linked.c_str());
    ::unlink((linked + ".idx").c_str());
    {
        QFile v(QString::fromStdString(victim));
        ASSERT_TRUE(v.open(QIODevice::WriteOnly | QIODevice::Truncate));
        v.write("the user's own words");
    }
    CAviWriter* writer = CAviWriter::open(linked.c_str());
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(::symlink(victim.c_str(), (linked + ".idx").c_str()), 0);
    writeSpill(writer);
    EXPECT_EQ(writer->writeError(), EEXIST) << std::strerror(writer->writeError());
    int error = 0;
    EXPECT_EQ(CAviWriter::close(writer, &error), -1);
    QFile v(QString::fromStdString(victim));
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("the user's own words"));
    ::unlink((linked + ".idx").c_str());

    // A close whose writes the disk refuses.
    const std::string failing = path("sidefailing.avi");
    ::unlink(failing.c_str());
    ::unlink((failing + ".idx").c_str());
    writer = CAviWriter::open(failing.c_str());
    ASSERT_NE(writer, nullptr);
    writeSpill(writer);
    ASSERT_EQ(writer->writeError(), 0);
    struct stat st
    {
    };
    ASSERT_EQ(::stat((failing + ".idx").c_str(), &st), 0);
    {
        StraceInject disk(failing, "write", "error=ENOSPC");
        ASSERT_TRUE(disk.ready());
        EXPECT_EQ(CAviWriter::close(writer, &error), -1);
    }
    EXPECT_EQ(error, ENOSPC);
    EXPECT_NE(::lstat((failing + ".idx").c_str(), &st), 0);
}

// ---- Recordings that never got a picture ------------------------------------------------------

// An AVI recording stopped before its first key picture came holds nothing: its file goes with
// its close, and the stop still reports a file that ended.
TEST_F(MediaTest, AnAviRecordingStoppedBeforeItsFirstPictureLeavesNoFile)
{
    CDecodeSoftChannel& channel = makeChannel(75);
    ASSERT_TRUE(channel.open(kPlayerOwnProtocol, kStreamModeRealTime));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("3"))));
    const std::string file = path("3/20261217120000123.avi");
    ASSERT_TRUE(channel.StartRecord(file.c_str()));
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(channel.StopRecord(nullptr));
    EXPECT_EQ(channel.recordWriteError(), 0);
    EXPECT_NE(::lstat(file.c_str(), &st), 0) << "left with " << st.st_size << " bytes";
    // One with pictures stays.
    ASSERT_TRUE(channel.StartRecord(path("3/20261217120000124.avi").c_str()));
    feed(channel, packetsFor(kPlayerOwnProtocol, subClip(), 60));
    ASSERT_TRUE(channel.StopRecord(nullptr));
    ASSERT_EQ(::lstat(path("3/20261217120000124.avi").c_str(), &st), 0);
    EXPECT_GT(st.st_size, off_t(CAviWriter::kHeaderSize));
}

// What such a recording left before (its writer's 2048 zero bytes: the program ended with it, or
// an earlier version kept it) goes at the next start, only in the program's own form: a
// "<17 digits>.avi" plain file of this user with one name in a window folder, that no writer has
// open. Everything else stays as it is.
TEST_F(MediaTest, TheNextStartRemovesTheEmptyRecordingsOfTheProgramsOwnFormOnly)
{
    const std::string root = path("start-records");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/3")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/misc")));
    const auto write = [](const std::string& file, size_t size, bool oneByte) {
        std::string bytes(size, '\0');
        if (oneByte && size > 100)
            bytes[100] = 1;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        if (fd >= 0)
            ::close(fd);
        return ok;
    };
    enum class Form
    {
        Zeros,
        OneByteSet,
        Longer,
        SecondName,
        OtherUser,
        Link,
        Locked,
    };
    struct Case
    {
        const char* name;
        const char* relative;
        Form form;
        bool removed;
    };
    const Case cases[] = {
        {"own empty recording", "3/20261217120000123.avi", Form::Zeros, true},
        {"another name", "3/clip.avi", Form::Zeros, false},
        {"not a window folder", "misc/20261217120000123.avi", Form::Zeros, false},
        {"a byte set", "3/20261217120000124.avi", Form::OneByteSet, false},
        {"longer", "3/20261217120000125.avi", Form::Longer, false},
        {"a second name", "3/20261217120000126.avi", Form::SecondName, false},
        {"another user's", "3/20261217120000127.avi", Form::OtherUser, false},
        {"a link", "3/20261217120000128.avi", Form::Link, false},
        {"a writer has it", "3/20261217120000129.avi", Form::Locked, false},
    };
    const std::string outside = path("outside.avi");
    ASSERT_TRUE(write(outside, CAviWriter::kHeaderSize, false));
    int locked = -1;
    for (const Case& c : cases) {
        const std::string file = root + "/" + c.relative;
        switch (c.form) {
        case Form::Link:
            ASSERT_EQ(::symlink(outside.c_str(), file.c_str()), 0) << c.name;
            break;
        case Form::SecondName:
            ASSERT_TRUE(write(file, CAviWriter::kHeaderSize, false));
            ASSERT_EQ(::link(file.c_str(), path("second-name.avi").c_str()), 0) << c.name;
            break;
        default:
            ASSERT_TRUE(write(file, CAviWriter::kHeaderSize + (c.form == Form::Longer ? 1 : 0),
                              c.form == Form::OneByteSet))
                << c.name;
            break;
        }
        if (c.form == Form::OtherUser) {
            ASSERT_EQ(::chown(file.c_str(), ::geteuid() + 1, ::getegid()), 0) << c.name;
        }
        if (c.form == Form::Locked) {
            locked = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(locked, LOCK_EX | LOCK_NB), 0);
        }
    }
    const pelko::CutRecordingsPass pass = pelko::finishCutRecordings(
        QFile::encodeName(QString::fromStdString(root)), [](const RecordFileInfo&) { return true; });
    ::close(locked);
    EXPECT_EQ(pass.removedEmpty, 1);
    EXPECT_EQ(pass.left, 0);
    for (const Case& c : cases) {
        struct stat st
        {
        };
        EXPECT_EQ(::lstat((root + "/" + c.relative).c_str(), &st) != 0, c.removed) << c.name;
    }
    struct stat st
    {
    };
    EXPECT_EQ(::lstat(outside.c_str(), &st), 0);
    EXPECT_EQ(::lstat(path("second-name.avi").c_str(), &st), 0);
}

} // namespace
} // namespace pelko::test
