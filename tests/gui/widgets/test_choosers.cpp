// The chooser and launcher seams: with a hook set nothing is shown or started, the hook sees the
// whole request and its answer is the caller's result.
#include "gui/widgets/Choosers.h"
#include "tests/gui/widgets/KitTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

// Stand-ins for the desktop's programs, first on the search path: the file manager call notes
// that it was asked and answers with the code the test writes; the folder opener notes its folder.
struct FakeDesktop
{
    FakeDesktop()
    {
        oldPath = qgetenv("PATH");
        write("dbus-send", "#!/bin/sh\ntouch \"$(dirname \"$0\")/asked\"\n"
                           "while [ ! -e \"$(dirname \"$0\")/answer\" ]; do sleep 0.02; done\n"
                           "exit $(cat \"$(dirname \"$0\")/answer\")\n");
        write("xdg-open", "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/opened.part\"\n"
                          "mv \"$(dirname \"$0\")/opened.part\" \"$(dirname \"$0\")/opened\"\n");
        qputenv("PATH", dir.path().toLocal8Bit() + ':' + oldPath);
    }
    ~FakeDesktop() { qputenv("PATH", oldPath); }
    void write(const char* name, const QByteArray& script)
    {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::WriteOnly) && file.write(script) == script.size())
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool exists(const char* name) const { return QFile::exists(dir.filePath(QString::fromLatin1(name))); }
    QByteArray opened() const
    {
        QFile file(dir.filePath(QStringLiteral("opened")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }
    QTemporaryDir dir;
    QByteArray oldPath;
};

} // namespace

class TestChoosers : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        kit::setChooserHook({});
        kit::setLauncherHook({});
        kit::setFileManagerAnswerMs(0);
    }

    void theHookAnswersEveryKindOfChooser()
    {
        QWidget parent;
        QList<kit::ChooserRequest> seen;
        kit::setChooserHook([&](const kit::ChooserRequest& request) {
            seen.append(request);
            return request.kind == kit::ChooserRequest::SaveFile ? QString() : request.caption + "!";
        });
        QCOMPARE(kit::chooseOpenFile(&parent, "Open File", "/tmp/a", "Record File (*.h264 *.avi)"),
                 QStringLiteral("Open File!"));
        QCOMPARE(kit::chooseSaveFile(&parent, "Save", "/tmp/a/log.xls", "*.xls"), QString());
        QCOMPARE(kit::chooseFolder(nullptr, "Open Directory", "/tmp"), QStringLiteral("Open Directory!"));

        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[0].kind, kit::ChooserRequest::OpenFile);
        QCOMPARE(seen[0].parent, &parent);
        QCOMPARE(seen[0].directory, QStringLiteral("/tmp/a"));
        QCOMPARE(seen[0].filter, QStringLiteral("Record File (*.h264 *.avi)"));
        QCOMPARE(seen[1].kind, kit::ChooserRequest::SaveFile);
        QCOMPARE(seen[1].directory, QStringLiteral("/tmp/a/log.xls"));
        QCOMPARE(seen[2].kind, kit::ChooserRequest::Folder);
        QVERIFY(seen[2].filter.isEmpty());
    }

    void startsAreRecordedNotRun()
    {
        QList<kit::ProcessStart> starts;
        kit::setLauncherHook([&](const kit::ProcessStart& start) {
            starts.append(start);
            return start.program != QLatin1String("dbus-send"); // no file manager answers
        });
        QVERIFY(kit::startDetached({"/opt/app/Movako", {"a b", "c;d"}, "/opt/app"}));
        // A path with blanks stays one argument.
        QVERIFY(kit::showInFileManager("/tmp/rec dir/ch 1.h264"));

        QCOMPARE(starts.size(), 3);
        QCOMPARE(starts[0].program, QStringLiteral("/opt/app/Movako"));
        QCOMPARE(starts[0].arguments, QStringList({"a b", "c;d"}));
        QCOMPARE(starts[0].workingDirectory, QStringLiteral("/opt/app"));
        QCOMPARE(starts[1].program, QStringLiteral("dbus-send"));
        QVERIFY(starts[1].arguments.contains("array:string:file:///tmp/rec%20dir/ch%201.h264"));
        QCOMPARE(starts[2].program, QStringLiteral("xdg-open"));
        QCOMPARE(starts[2].arguments, QStringList({"/tmp/rec dir"}));
    }

    void aFileManagerThatAnswersIsEnough()
    {
        QStringList programs;
        kit::setLauncherHook([&](const kit::ProcessStart& start) {
            programs.append(start.program);
            return true;
        });
        QVERIFY(kit::showInFileManager(QDir::tempPath() + "/x.avi"));
        QCOMPARE(programs, QStringList({"dbus-send"}));
    }

    // The real programs: the page keeps turning while a file manager takes its time to answer;
    // its answer, when it comes, decides whether the folder is opened.
    void theFileManagersAnswerIsAwaitedWithoutStopping_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("folderOpened");
        QTest::newRow("shown") << QByteArray("0") << false;
        QTest::newRow("no file manager") << QByteArray("1") << true;
    }
    void theFileManagersAnswerIsAwaitedWithoutStopping()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, folderOpened);
        FakeDesktop desktop;
        QVERIFY(desktop.dir.isValid());
        // Time enough for a loaded machine: the answer comes when the test writes it.
        kit::setFileManagerAnswerMs(60000);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(1);
        const QString folder = desktop.dir.path() + QStringLiteral("/rec dir");

        QVERIFY(kit::showInFileManager(folder + QStringLiteral("/ch 1.h264")));
        QTRY_VERIFY_WITH_TIMEOUT(desktop.exists("asked"), 10000);
        // The file manager has not answered yet, and the event loop turns on.
        const int before = ticks;
        QTRY_VERIFY_WITH_TIMEOUT(ticks > before + 20, 10000);
        QVERIFY(!desktop.exists("opened"));

        desktop.write("answer", answer);
        if (folderOpened) {
            QTRY_COMPARE_WITH_TIMEOUT(desktop.opened(), folder.toLocal8Bit(), 10000);
        } else {
            // The answer has been read once the call's process is gone and its end handled.
            QTRY_VERIFY_WITH_TIMEOUT(qApp->findChildren<QProcess*>().isEmpty(), 10000);
            QTest::qWait(200);
            QVERIFY(!desktop.exists("opened"));
        }
    }
};

KIT_TEST(TestChoosers);
#include "test_choosers.moc"
