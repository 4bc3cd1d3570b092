// Crash handling: a fault on the main thread, on a worker thread or an abort ends the program with
// status 255, a fresh dump beside it and the reporter started with its seven arguments.
#include "gui/app/CrashHandler.h"
#include "tests/gui/shell/ShellTest.h"

#include <QFileInfo>
#include <QProcess>
#include <cstring>

class TestCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The reporter is looked for beside the program, in the application directory.
        QFile::remove(appDirectory() + QStringLiteral("/Pindrel"));
        QVERIFY(QFile::link(QStringLiteral(PELKO_PINDREL_PATH), appDirectory() + QStringLiteral("/Pindrel")));
        QVERIFY(shelltest::writeAppFile(QStringLiteral("version.txt"),
                                        "[info]\nversion=V2.1.0.7.4821\nreleasedate=20250314\n"));
    }

    void faultsAreReported_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("code");
        QTest::newRow("main thread") << "main"
                                     << "0xb";
        QTest::newRow("worker thread") << "worker"
                                       << "0xb";
        QTest::newRow("abort") << "abort"
                               << "0x6";
    }

    void faultsAreReported()
    {
        QFETCH(QString, where);
        QFETCH(QString, code);
        const QString dump = appDirectory() + QStringLiteral("/CrashDumpFile.dmp");
        const QString args = appDirectory() + QStringLiteral("/pindrel-args.txt");
        QVERIFY(shelltest::writeAppFile(QStringLiteral("CrashDumpFile.dmp"), "an older dump"));
        QFile::remove(args);

        QProcess probe;
        probe.start(QStringLiteral(PELKO_CRASH_PROBE_PATH), {where});
        QVERIFY(probe.waitForFinished(20000));
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 255);

        QFile file(dump);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.startsWith("PelkoCrashDump 1\nsignal " + code.toLatin1() + "\naddress 0x"));
        QVERIFY(content.contains("\nbacktrace\n"));
        QVERIFY(content.contains("\nmaps\n"));
        QVERIFY(content.contains("crash_probe")); // the maps name the program

        QVERIFY(QTest::qWaitFor(
            [&] {
                QFile f(args);
                return f.open(QIODevice::ReadOnly) && f.readAll().count('\n') >= 7;
            },
            10000));
        QFile argsFile(args);
        QVERIFY(argsFile.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromLocal8Bit(argsFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines[0], QFileInfo(QStringLiteral(PELKO_CRASH_PROBE_PATH)).absoluteFilePath());
        QCOMPARE(lines[1], QStringLiteral("gui_shell_crash_probe"));
        QCOMPARE(lines[2], QStringLiteral("20"));
        QCOMPARE(lines[3], QStringLiteral("V2.1.0.7.4821"));
        QCOMPARE(lines[4], QStringLiteral("4821"));
        QCOMPARE(lines[5], QStringLiteral("20250314"));
        QVERIFY2(lines[6].startsWith(QStringLiteral("Exception Code:") + code +
                                     QStringLiteral("\\nException Address:0x")),
                 qPrintable(lines[6]));
        if (where == QLatin1String("abort"))
            return;
        // A fault names the instruction that faulted (inside the probe's fault()) and, as its
        // parameter, the address it touched (null).
        const QByteArray printed = probe.readAllStandardOutput();
        QVERIFY2(printed.startsWith("fault 0x"), printed.constData());
        bool ok = false;
        const qulonglong function = printed.mid(8).trimmed().toULongLong(&ok, 16);
        QVERIFY(ok);
        const QStringList fields = lines[6].split(QStringLiteral("\\n"));
        QCOMPARE(fields.size(), 3);
        const qulonglong instruction =
            fields[1].mid(QStringLiteral("Exception Address:0x").size()).toULongLong(&ok, 16);
        QVERIFY(ok);
        QVERIFY2(instruction >= function && instruction < function + 256, qPrintable(lines[6]));
        QCOMPARE(fields[2], QStringLiteral("Param:0x0"));
    }

    void crashTextFitsItsBuffer()
    {
        char text[128];
        std::memset(text, 0, sizeof text);
        formatCrashText(text, sizeof text, 0xb, 0xdeadbeef, 0x10);
        QCOMPARE(QByteArray(text),
                 QByteArray("Exception Code:0xb\nException Address:0xdeadbeef\nParam:0x10"));
        char tiny[20];
        std::memset(tiny, 0, sizeof tiny);
        formatCrashText(tiny, sizeof tiny, 0xb, ~0UL, ~0UL);
        QCOMPARE(int(std::strlen(tiny)), 19);
    }
};

SHELL_TEST(TestCrash);
#include "test_crash.moc"
