// The XML guards on their own: what reaches TinyXML, what is refused and why, and where a document
// may be written.
#include "platform/xmlguard/XmlGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace pelko::xmlguard;

// The root counts as a level: nested(32) is r with 31 elements a inside one another. The smallest
// useful value is 1, which gives an empty root.
QByteArray nested(int levels)
{
    return "<r>" + QByteArray("<a>").repeated(levels - 1) + QByteArray("</a>").repeated(levels - 1) + "</r>";
}

// The names run from a0 upwards and are all different, because a repeated attribute would make the
// document not well-formed and hide whether the count was the cause.
QByteArray withAttributes(int count)
{
    QByteArray text = "<r";
    for (int n = 0; n < count; ++n)
        text += " a" + QByteArray::number(n) + "=\"1\"";
    return text + "/>";
}

TEST(XmlGuard, DocumentsWithinTheBoundsReachTinyXmlAndOthersNot)
{
    // The limits are tried on both sides, 32 and 33 levels, 64 and 65 attributes. The comment and
    // CDATA case holds 200 equals signs, far above 64, so a guard that merely counted signs would
    // refuse it.
    const struct
    {
        const char* what;
        // A byte array and not a C string, so that the length given with the last case keeps the
        // NUL as the fifth byte after the four of <r/>.
        QByteArray document;
        bool loads;
    } cases[] = {
        {"a plain document", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<r a=\"1\">\r\n<b/></r>", true},
        {"32 levels", nested(32), true},
        {"33 levels", nested(33), false},
        {"64 attributes", withAttributes(64), true},
        {"65 attributes", withAttributes(65), false},
        // An '=' or '>' inside a quoted value, a comment or a CDATA section is no attribute.
        {"signs inside values", "<r a='x=1>2' b=\"=\" c='\"='/>", true},
        {"signs inside comments and CDATA",
         "<r><!-- " + QByteArray("a=1 ").repeated(100) + " --><![CDATA[" + QByteArray("b=2 ").repeated(100) +
             "]]></r>",
         true},
        {"not well-formed", "<r><b></r>", false},
        {"a document type", "<!DOCTYPE r><r/>", false},
        {"a processing instruction", "<?pi x?><r/>", false},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", false},
        {"a NUL byte", QByteArray("<r/>\0", 5), false},
    };
    for (const auto& c : cases) {
        TiXmlDocument document;
        // Each case gets a new document, so a root element found afterwards comes from this parse.
        // The status, the reason and the root must agree: a refusal has a reason and leaves the
        // document without a root.
        const Outcome outcome = parse(c.document, kSmallFileBytes, &document);
        EXPECT_EQ(outcome.loaded(), c.loads) << c.what << ": " << outcome.reason.toStdString();
        EXPECT_EQ(outcome.reason.isEmpty(), c.loads) << c.what;
        EXPECT_EQ(document.RootElement() != nullptr, c.loads) << c.what;
    }
    // Line ends as TinyXML's file reader leaves them.
    TiXmlDocument document;
    // Both the pair \r\n and a lone \r become one \n, so the value x\r\ny\rz is read as x\ny\nz.
    ASSERT_TRUE(parse("<r a=\"x\r\ny\rz\"/>", kSmallFileBytes, &document).loaded());
    EXPECT_STREQ(document.RootElement()->Attribute("a"), "x\ny\nz");
}

TEST(XmlGuard, AMissingFileIsAbsentAndAnythingElseUnreadIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray missing = QFile::encodeName(dir.filePath("missing.xml"));
    TiXmlDocument document;
    Outcome outcome = load(missing.constData(), kSmallFileBytes, &document);
    EXPECT_EQ(outcome.status, Status::Absent);
    // Absent is a status of its own and not a refusal, so a caller can tell a file that was never
    // written from one that could not be used.
    EXPECT_FALSE(outcome.refused());

    const QByteArray folder = QFile::encodeName(dir.filePath("folder.xml"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder.xml")));
    outcome = load(folder.constData(), kSmallFileBytes, &document);
    EXPECT_TRUE(outcome.refused());
    // The report names the file and ends with the reason held in the outcome, here that of a
    // folder standing where the file should be.
    EXPECT_EQ(pelko::xmlguard::report(outcome, folder.constData()),
              QStringLiteral("XML file %1 not read, treated as absent: not a regular file")
                  .arg(QString::fromLocal8Bit(folder)));

    const QByteArray big = QFile::encodeName(dir.filePath("big.xml"));
    QFile file(QString::fromLocal8Bit(big));
    // The 4 bytes of <r/> and the limit less 3 blanks make a file one byte over the small limit.
    // Blanks after the root are allowed in XML, so size is the only ground for refusal, and the
    // same file loads under the large limit.
    const QByteArray blanks(int(kSmallFileBytes) - 3, ' ');
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("<r/>") == 4 &&
                file.write(blanks) == blanks.size());
    file.close();
    outcome = load(big.constData(), kSmallFileBytes, &document);
    EXPECT_EQ(outcome.reason, QStringLiteral("larger than %1 bytes").arg(kSmallFileBytes));
    EXPECT_TRUE(load(big.constData(), kLargeFileBytes, &document).loaded());
}

TEST(XmlGuard, SavesGoToRegularFilesOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TiXmlDocument document;
    ASSERT_TRUE(parse("<r a=\"1\"/>", kSmallFileBytes, &document).loaded());
    // Gives the permission bits alone, without the file type. A path that cannot be examined gives
    // -1, which equals no expected mode.
    const auto modeOf = [](const QByteArray& path) {
        struct stat info;
        return ::stat(path.constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };

    const QByteArray folder = QFile::encodeName(dir.filePath("folder.xml"));
    const QByteArray pipe = QFile::encodeName(dir.filePath("pipe.xml"));
    ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(folder)));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    EXPECT_FALSE(save(document, folder.constData()));
    EXPECT_FALSE(save(document, pipe.constData())) << "refused without waiting for a reader";
    EXPECT_FALSE(save(document, nullptr));

    // A longer file is written over whole; a new file follows the umask or is the owner's alone.
    const QByteArray shared = QFile::encodeName(dir.filePath("shared.xml"));
    const QByteArray own = QFile::encodeName(dir.filePath("own.xml"));
    QFile longer(QString::fromLocal8Bit(shared));
    // The old content is 4096 bytes and the document only 12, so a save that wrote over the start
    // without dropping the rest would leave x characters behind for the comparison below.
    ASSERT_TRUE(longer.open(QIODevice::WriteOnly) && longer.write(QByteArray(4096, 'x')) == 4096);
    longer.close();
    // The umask belongs to the whole process, so it is set to a known value and put back after the
    // saves. Under 022 an ordinary new file would get 0644, so the 0600 of own.xml can only come
    // from the OwnerOnly access.
    const mode_t previous = ::umask(022);
    EXPECT_TRUE(save(document, shared.constData()));
    EXPECT_TRUE(save(document, own.constData(), Access::OwnerOnly));
    ::umask(previous);
    QFile written(QString::fromLocal8Bit(shared));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "<r a=\"1\" />\n");
    EXPECT_EQ(modeOf(own), 0600);
    // Saving again over the existing file must not widen its mode.
    EXPECT_TRUE(save(document, own.constData(), Access::OwnerOnly));
    EXPECT_EQ(modeOf(own), 0600);
    const QByteArray fresh = QFile::encodeName(dir.filePath("fresh.xml"));
    // The ordinary access starts from 0666, and 0666 without the bits of 027 is 0640.
    const mode_t before = ::umask(027);
    EXPECT_TRUE(save(document, fresh.constData()));
    ::umask(before);
    EXPECT_EQ(modeOf(fresh), 0640);
}

// A save cut short by a killed program leaves its new file beside the old one. The next read of
// the file takes it away; what only looks like one, or a writer's that still runs, stays.
TEST(XmlGuard, WhatAKilledSaveLeftIsClearedAtTheNextRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath("alarmlink.xml"));
    {
        QFile file(QString::fromLocal8Bit(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("<r a=\"1\"/>") > 0);
    }
    // A writer killed while its new file is half written; the child makes the name as a save does,
    // "<file>.<pid>.<n>.tmp", with system calls alone.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The name is built in a fixed buffer on the stack because a child forked from a program
        // that may have several threads must not use the heap: another thread could have held its
        // lock at the fork. Stopping the path at 4000 characters leaves room for the process
        // number, the ending and the closing NUL.
        char name[4096];
        size_t at = 0;
        for (const char* c = path.constData(); *c && at < 4000; ++c)
            name[at++] = *c;
        name[at++] = '.';
        char digits[16];
        int count = 0;
        // The digits come out last first, so 123 is stored as 3, 2, 1, and the next loop copies
        // them backwards into the name.
        for (long pid = ::getpid(); pid > 0; pid /= 10)
            digits[count++] = char('0' + pid % 10);
        while (count > 0)
            name[at++] = digits[--count];
        for (const char* c = ".1.tmp"; *c; ++c)
            name[at++] = *c;
        name[at] = '\0';
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
        // SIGKILL cannot be caught, so the half-written file stays exactly as it is. The exit
        // after it is reached only if the open or the write failed, and the signal check in the
        // parent then fails the test.
        if (fd >= 0 && ::write(fd, "<r a=", 5) == 5)
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    // Waiting also reaps the child. Until then its process number would still exist as a zombie,
    // and the writer could pass for one that runs.
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const QString left = QStringLiteral("alarmlink.xml.%1.1.tmp").arg(writer);
    ASSERT_TRUE(QFileInfo(dir.filePath(left)).isFile());

    // Makes a one-byte regular file of the name in the folder, so the files below differ from the
    // real leftover mainly by their names.
    const auto make = [&](const QString& name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    const QStringList staying = {
        QStringLiteral("alarmlink.xml.%1.3.tmp").arg(::getpid()), // this program's own
        QStringLiteral("alarmlink.xml.1.3.tmp"),                  // a writer that runs
        QStringLiteral("alarmlink.xml.%1.tmp").arg(writer),       // not of the form
        QStringLiteral("alarmlink.xml.%1.x.tmp").arg(writer),
        QStringLiteral("other.xml.%1.1.tmp").arg(writer), // another file's
    };
    for (const QString& name : staying)
        ASSERT_TRUE(make(name)) << name.toStdString();
    // The link and the folder below carry the dead writer's number in the proper form, so only
    // their kind can save them: the clearing takes regular files alone.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("alarmlink.xml")),
                            dir.filePath(QStringLiteral("alarmlink.xml.%1.2.tmp").arg(writer))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("alarmlink.xml.%1.4.tmp").arg(writer)));

    TiXmlDocument document;
    // This load does the clearing as part of reading; the document itself must still load from the
    // old file, untouched by the killed writer.
    EXPECT_TRUE(load(path.constData(), kSmallFileBytes, &document).loaded());
    const QStringList after =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_FALSE(after.contains(left));
    for (const QString& name : staying)
        EXPECT_TRUE(after.contains(name)) << name.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("alarmlink.xml.%1.2.tmp").arg(writer)));
    EXPECT_TRUE(after.contains(QStringLiteral("alarmlink.xml.%1.4.tmp").arg(writer)));
    // The three besides the staying names are alarmlink.xml itself, the link and the folder, so
    // nothing else was left or added.
    EXPECT_EQ(after.size(), staying.size() + 3);
}

// A save answers what the file holds afterwards. The save runs alone in a process under strace,
// which fails one of its system calls: a fault before the new file takes the name leaves the old
// document and is told; once the rename has put the new document in place, the save is kept, even
// when the folder's sync that follows fails.
TEST(XmlGuard, ASaveAnswersWhatTheFileHoldsWhicheverStepFails)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "strace is needed to fail the save's system calls";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The real path without links is used because strace compares it with the paths of the calls
    // when it is given -P.
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const QString path = folder + QStringLiteral("/scheme.xml");
    // Which of these calls carries out a rename depends on the C library and the platform, so the
    // fault is set on all three.
    const QString renames = QStringLiteral("rename,renameat,renameat2");
    const struct
    {
        const char* what;
        // With when=1 only the first fsync fails, which is that of the new file. With -P only
        // calls on the folder itself are touched, so the file's own sync passes and the folder's
        // fails. A folder that cannot be opened must leave the old document, so the save has to
        // open it before the rename.
        QStringList strace; // what strace is told: the calls to trace and the fault to inject
        bool kept;
    } cases[] = {
        {"no fault", {}, true},
        {"the new file's sync fails",
         {QStringLiteral("-e"), QStringLiteral("trace=fsync"), QStringLiteral("-e"),
          QStringLiteral("inject=fsync:error=ENOSPC:when=1")},
         false},
        {"the rename fails",
         {QStringLiteral("-e"), QStringLiteral("trace=") + renames, QStringLiteral("-e"),
          QStringLiteral("inject=") + renames + QStringLiteral(":error=EIO")},
         false},
        {"the folder cannot be opened",
         {QStringLiteral("-P"), folder, QStringLiteral("-e"), QStringLiteral("trace=open,openat"),
          QStringLiteral("-e"), QStringLiteral("inject=open,openat:error=EMFILE")},
         false},
        {"the folder's sync fails",
         {QStringLiteral("-P"), folder, QStringLiteral("-e"), QStringLiteral("trace=fsync"),
          QStringLiteral("-e"), QStringLiteral("inject=fsync:error=EIO")},
         true},
    };
    int round = 0;
    for (const auto& c : cases) {
        // The round number is in both the old and the new value, so a file left from the round
        // before, such as new0 in round 1, matches neither expected content.
        const QByteArray value = "new" + QByteArray::number(round);
        const QByteArray before = "<r a=\"old" + QByteArray::number(round) + "\" />\n";
        const QByteArray after = "<r a=\"" + value + "\" />\n";
        ++round;
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                        file.write(before) == before.size());
        }
        QProcess probe;
        // The trace is thrown away. Standard output and the exit code, which strace passes on from
        // the program it runs, are then the probe's own.
        QStringList arguments{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                              QStringLiteral("/dev/null")};
        arguments << c.strace << QStringLiteral(PELKO_XML_SAVE_PROBE) << path << QString::fromLatin1(value);
        probe.start(strace, arguments);
        ASSERT_TRUE(probe.waitForFinished(30000)) << c.what;
        const QByteArray answer = probe.readAllStandardOutput().trimmed();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.what;
        const QByteArray held = file.readAll();
        EXPECT_EQ(held.toStdString(), (c.kept ? after : before).toStdString()) << c.what;
        // The answer is compared with what the file really holds and not with the expected
        // outcome, so a false answer shows even where the case itself turns out differently. An
        // answer of "not kept" does not start with "kept".
        EXPECT_EQ(answer.startsWith("kept"), held == after)
            << c.what << ": the answer \"" << answer.toStdString() << "\" for a file holding "
            << held.toStdString();
        EXPECT_EQ(probe.exitCode(), held == after ? 0 : 1) << c.what;
        // Nothing of the save stays beside the file.
        EXPECT_EQ(
            QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("scheme.xml")})
            << c.what;
    }
}

} // namespace
