// The chooser and launcher seams: with a hook set nothing is shown or started, the hook sees the
// whole request and its answer is the caller's result.
#include "gui/widgets/Choosers.h"
#include "tests/gui/widgets/KitTest.h"

#include <QDir>
#include <QTest>
#include <QWidget>

class TestChoosers : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        kit::setChooserHook({});
        kit::setLauncherHook({});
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
};

KIT_TEST(TestChoosers);
#include "test_choosers.moc"
