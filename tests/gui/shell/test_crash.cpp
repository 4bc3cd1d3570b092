// Crash handling: a fault on the main thread, on a worker thread or an abort ends the program with
// status 255, a fresh dump beside it and the reporter started with its seven arguments. Every
// other way a signal, std::terminate or qFatal can end it leaves a dump that says how, also when
// the program's folder has gone; a write to a pipe nobody reads ends nothing.
#include "gui/app/CrashHandler.h"
#include "tests/gui/shell/ShellTest.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>

namespace {

// The library's error log of this application folder, every file of it.
QString errorLogText()
{
    QString text;
    const QDir folder(appDirectory() + QStringLiteral("/ErrorLog"));
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromLocal8Bit(file.readAll());
    }
    return text;
}

} // namespace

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

    void everyEndLeavesItsDump_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("folderMissing"); // the probe's folder cannot be made at the crash
        QTest::addColumn<QString>("code");       // the dump's signal; empty: the probe lives on
        QTest::addColumn<QString>("line");       // a line the dump holds
        QTest::newRow("exception escaping a thread")
            << "terminate" << false << "0x6"
            << "reason std::terminate after an uncaught std::runtime_error: escaped the worker";
        QTest::newRow("qFatal") << "fatal" << false << "0x6"
                                << "reason qFatal: the probe gives up (7)";
        QTest::newRow("file size limit") << "xfsz" << false << "0x19"
                                         << "thread ";
        QTest::newRow("request to end from outside")
            << "term" << false << "0xf"
            << QStringLiteral("sent by pid %1").arg(QCoreApplication::applicationPid());
        QTest::newRow("folder moved away since the start") << "gone" << false << "0xb"
                                                           << "code 1";
        QTest::newRow("folder that cannot be made") << "main" << true << "0xb"
                                                    << "code 1";
        QTest::newRow("pipe without reader") << "pipe" << false << QString() << QString();
    }

    void everyEndLeavesItsDump()
    {
        QFETCH(QString, where);
        QFETCH(bool, folderMissing);
        QFETCH(QString, code);
        QFETCH(QString, line);
        // The probe's own folders: its application folder and the user's data folder.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString folder =
            home.path() + (folderMissing ? QStringLiteral("/missing/app") : QStringLiteral("/app"));
        if (!folderMissing)
            QVERIFY(QDir().mkpath(folder));
        const QString data = home.path() + QStringLiteral("/data");
        const QString dump = folderMissing ? data + QStringLiteral("/gui_shell_crash_probe/CrashDumpFile.dmp")
                                           : folder + QStringLiteral("/CrashDumpFile.dmp");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PELKO_APP_DIR"), folder);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);

        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(PELKO_CRASH_PROBE_PATH), {where});
        QVERIFY(probe.waitForStarted());
        if (where == QLatin1String("term")) {
            QByteArray printed;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    probe.waitForReadyRead(50);
                    printed += probe.readAllStandardOutput();
                    return printed.contains("ready\n");
                },
                20000));
            probe.terminate(); // SIGTERM, as a session's end or a kill sends it
        }
        QVERIFY(probe.waitForFinished(20000));
        if (code.isEmpty()) {
            QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
            QCOMPARE(probe.exitCode(), 0);
            QVERIFY(probe.readAllStandardOutput().contains("survived EPIPE"));
            QVERIFY(!QFile::exists(dump));
            return;
        }
        if (where == QLatin1String("term")) {
            // It ends as the request asked: by the signal.
            QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
        } else {
            QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
            QCOMPARE(probe.exitCode(), 255);
        }
        QFile file(dump);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(dump));
        const QByteArray content = file.readAll();
        QVERIFY2(content.startsWith("PelkoCrashDump 1\nsignal " + code.toLatin1() + "\naddress 0x"),
                 content.left(200).constData());
        QVERIFY2(content.contains("\n" + line.toLocal8Bit()), content.left(400).constData());
        QVERIFY(content.contains("\nbacktrace\n"));
        QVERIFY(content.contains("\nmaps\n"));
        QVERIFY(content.contains("crash_probe")); // the maps name the program
    }

    // The real program, started on a damaged users store with nobody reading what it prints (a
    // launcher or a terminal that has gone), with its debug output on so that it prints: it tells
    // of the damage, logs in through the new store and runs on. A request to end from outside then
    // ends it with a dump that names who asked.
    void aDamagedStoreLoginRunsOnWithNobodyReadingItsOutput()
    {
        QByteArray garbage;
        for (int i = 0; i < 512; ++i)
            garbage += "not a database, kept for its owner ";
        QVERIFY(shelltest::writeAppFile(QStringLiteral("data/users/users.db"), garbage));
        shelltest::loginAdminAutomatically();
        const QString dump = appDirectory() + QStringLiteral("/CrashDumpFile.dmp");
        QFile::remove(dump);

        QProcess tarvo;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
        tarvo.setProcessEnvironment(environment);
        tarvo.start(QStringLiteral(PELKO_TARVO_PATH), {});
        QVERIFY(tarvo.waitForStarted());
        tarvo.closeReadChannel(QProcess::StandardOutput);
        tarvo.closeReadChannel(QProcess::StandardError);
        // The reload after the login reads the device list: the login went through.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return tarvo.state() != QProcess::Running ||
                                errorLogText().contains(QStringLiteral("real all devices from db"));
                     },
                     30000),
                 qPrintable(errorLogText()));
        QTest::qWait(500);
        QVERIFY2(tarvo.state() == QProcess::Running,
                 qPrintable(QStringLiteral("ended with status %1, code %2; error log:\n%3")
                                .arg(int(tarvo.exitStatus()))
                                .arg(tarvo.exitCode())
                                .arg(errorLogText())));
        QVERIFY(errorLogText().contains(QStringLiteral("database users damaged")));
        QVERIFY(errorLogText().contains(QStringLiteral("real all devices from db")));

        tarvo.terminate();
        QVERIFY(tarvo.waitForFinished(20000));
        QCOMPARE(tarvo.exitStatus(), QProcess::CrashExit);
        QFile file(dump);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY2(content.startsWith("PelkoCrashDump 1\nsignal 0xf\n"), content.left(200).constData());
        QVERIFY(content.contains("\nsent by pid " + QByteArray::number(QCoreApplication::applicationPid())));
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
