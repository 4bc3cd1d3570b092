// Crash handling: a fault on the main thread, on a worker thread or an abort ends the program with
// status 255, a fresh dump beside it and the reporter started with its seven arguments, as any
// program starts (no signal blocked, SIGPIPE at its default). Every other way a signal,
// std::terminate or qFatal can end it leaves a dump that says how, also when the program's folder
// has gone, and an earlier dump is kept beside it; a write to a pipe nobody reads ends nothing. A
// request to end from outside (TERM, HUP, INT) is no crash: the program ends as its close does and
// leaves no dump; a close that hangs, or the same request again, ends it at once.
#include "gui/app/ClientSettings.h"
#include "gui/app/CrashHandler.h"
#include "gui/app/InstanceGuard.h"
#include "tests/gui/shell/ShellTest.h"

#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <csignal>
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

// What the library's error log says when it reads the user's device list after a login.
const QString kDevicesRead = QStringLiteral("real all devices from db");

// The program has logged in once more than before (it read the device list), or has ended.
bool waitForDeviceListRead(const QProcess& tarvo, int before)
{
    return QTest::qWaitFor(
        [&] { return tarvo.state() != QProcess::Running || errorLogText().count(kDevicesRead) > before; },
        30000);
}

// The probe's own folders, a temporary application folder and user data folder.
struct ProbeFolders
{
    QTemporaryDir home;
    QString app() const { return home.path() + QStringLiteral("/app"); }
    QProcessEnvironment environment() const
    {
        QDir().mkpath(app());
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("PELKO_APP_DIR"), app());
        e.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        return e;
    }
    // Every file of the application folder that holds a dump, by name, with its content.
    QMap<QString, QByteArray> dumps() const
    {
        QMap<QString, QByteArray> found;
        const QDir folder(app());
        for (const QString& name : folder.entryList({QStringLiteral("CrashDumpFile*")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                found.insert(name, file.readAll());
        }
        return found;
    }
};

// Reads what the process prints until it has printed text (or ended).
bool waitForOutput(QProcess& process, QByteArray* printed, const QByteArray& text)
{
    return QTest::qWaitFor(
               [&] {
                   process.waitForReadyRead(50);
                   *printed += process.readAllStandardOutput();
                   return printed->contains(text) || process.state() == QProcess::NotRunning;
               },
               20000) &&
           printed->contains(text);
}

// The operation records of the administrator's log store with this sub-type (2: logout).
int operationRows(int subType)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("crash-check"));
        db.setDatabaseName(appDirectory() + QStringLiteral("/data/users/admin/logs.db"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select count(*) from operateLogInfo where LogType=0 and SubLogType=?"));
            q.addBindValue(subType);
            if (q.exec() && q.next())
                count = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("crash-check"));
    return count;
}

// The mask of a "SigBlk:" or "SigIgn:" line of a /proc status text.
quint64 signalMask(const QByteArray& status, const QByteArray& field)
{
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().toULongLong(nullptr, 16);
    }
    return ~quint64(0);
}

constexpr quint64 signalBit(int signal)
{
    return quint64(1) << (signal - 1);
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
        const QString signalState = appDirectory() + QStringLiteral("/pindrel-signals.txt");
        QVERIFY(shelltest::writeAppFile(QStringLiteral("CrashDumpFile.dmp"), "an older dump"));
        QFile::remove(args);
        QFile::remove(signalState);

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
        // The reporter starts as any program does: a logout's TERM ends it, a write to a closed
        // pipe ends it too.
        QFile stateFile(signalState);
        QVERIFY(stateFile.open(QIODevice::ReadOnly));
        const QByteArray state = stateFile.readAll();
        QVERIFY2(signalMask(state, "SigBlk:") == 0, state.constData());
        QVERIFY2(!(signalMask(state, "SigIgn:") & (signalBit(SIGPIPE) | signalBit(SIGTERM))),
                 state.constData());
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
        QTest::newRow("another signal from outside")
            << "wait" << false << "0xa"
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
        if (where == QLatin1String("wait")) {
            QByteArray printed;
            QVERIFY(waitForOutput(probe, &printed, "ready\n"));
            ::kill(pid_t(probe.processId()), SIGUSR1);
        }
        QVERIFY(probe.waitForFinished(20000));
        if (code.isEmpty()) {
            QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
            QCOMPARE(probe.exitCode(), 0);
            QVERIFY(probe.readAllStandardOutput().contains("survived EPIPE"));
            QVERIFY(!QFile::exists(dump));
            return;
        }
        if (where == QLatin1String("wait")) {
            // It ends as the signal's default would: by the signal.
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

    // A handler that cannot finish its dump (here: a library's loading on a thread that takes no
    // signals holds the loader's lock its look-up of symbol names needs) still ends the process,
    // by the alarm it set, with the dump's first lines written.
    void aHandlerThatCannotFinishEndsByItsAlarm()
    {
        ProbeFolders folders;
        QVERIFY(folders.home.isValid());
        QProcess probe;
        probe.setProcessEnvironment(folders.environment());
        probe.start(QStringLiteral(PELKO_CRASH_PROBE_PATH), {QStringLiteral("stall")});
        QVERIFY(probe.waitForFinished(90000));
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
        QCOMPARE(probe.exitCode(), int(SIGALRM));
        QVERIFY(folders.dumps()
                    .value(QStringLiteral("CrashDumpFile.dmp"))
                    .startsWith("PelkoCrashDump 1\nsignal 0xb\n"));
    }

    // A crash nobody has reported yet keeps its dump through later crashes and ends: the latest
    // is CrashDumpFile.dmp, the earlier ones are numbered beside it.
    void anEarlierDumpIsKept()
    {
        ProbeFolders folders;
        QVERIFY(folders.home.isValid());
        const QStringList ends = {QStringLiteral("main"), QStringLiteral("abort"), QStringLiteral("worker")};
        for (const QString& where : ends) {
            QProcess probe;
            probe.setProcessEnvironment(folders.environment());
            probe.start(QStringLiteral(PELKO_CRASH_PROBE_PATH), {where});
            QVERIFY(probe.waitForFinished(20000));
            QCOMPARE(probe.exitCode(), 255);
        }
        const QMap<QString, QByteArray> dumps = folders.dumps();
        QCOMPARE(dumps.keys(),
                 (QStringList{QStringLiteral("CrashDumpFile-1.dmp"), QStringLiteral("CrashDumpFile-2.dmp"),
                              QStringLiteral("CrashDumpFile.dmp")}));
        QVERIFY(
            dumps.value(QStringLiteral("CrashDumpFile-1.dmp")).startsWith("PelkoCrashDump 1\nsignal 0xb\n"));
        QVERIFY(
            dumps.value(QStringLiteral("CrashDumpFile-2.dmp")).startsWith("PelkoCrashDump 1\nsignal 0x6\n"));
        QVERIFY(
            dumps.value(QStringLiteral("CrashDumpFile.dmp")).startsWith("PelkoCrashDump 1\nsignal 0xb\n"));
        QVERIFY(dumps.value(QStringLiteral("CrashDumpFile.dmp")).contains("\ncode 1\n"));
    }

    void aRequestToEndIsAnOrdinaryEnd_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("TERM (logout, shutdown)") << int(SIGTERM);
        QTest::newRow("HUP (terminal gone)") << int(SIGHUP);
        QTest::newRow("INT (Ctrl+C)") << int(SIGINT);
    }

    // The program's loop ends as it ends when the user closes it; an earlier crash's dump stays
    // as it was and no other is written.
    void aRequestToEndIsAnOrdinaryEnd()
    {
        QFETCH(int, signal);
        ProbeFolders folders;
        QVERIFY(folders.home.isValid());
        const QProcessEnvironment environment = folders.environment();
        QFile earlier(folders.app() + QStringLiteral("/CrashDumpFile.dmp"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("PelkoCrashDump 1\nsignal 0xb\nnobody has read this yet\n");
        earlier.close();
        const QMap<QString, QByteArray> before = folders.dumps();

        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(PELKO_CRASH_PROBE_PATH), {QStringLiteral("end")});
        QByteArray printed;
        QVERIFY(waitForOutput(probe, &printed, "ready\n"));
        QCOMPARE(::kill(pid_t(probe.processId()), signal), 0);
        QVERIFY(probe.waitForFinished(20000));
        printed += probe.readAllStandardOutput();
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        QVERIFY2(printed.contains("asked to end " + QByteArray::number(signal) + "\nended 0\n"),
                 printed.constData());
        QCOMPARE(folders.dumps(), before);
    }

    void aCloseThatHangsOrARepeatedRequestEndsAtOnce_data()
    {
        QTest::addColumn<QString>("bound");   // milliseconds from the first request
        QTest::addColumn<QList<int>>("sent"); // sent one after the other
        QTest::addColumn<int>("endedBy");
        QTest::newRow("close hangs past the bound") << "200" << QList<int>{SIGTERM} << int(SIGTERM);
        QTest::newRow("Ctrl+C twice") << "600000" << QList<int>{SIGINT, SIGINT} << int(SIGINT);
        // A session's end sends TERM and HUP together: HUP after TERM is the same end, not a second
        // request; TERM again is.
        QTest::newRow("session end, then TERM again")
            << "600000" << QList<int>{SIGTERM, SIGHUP, SIGTERM} << int(SIGTERM);
    }

    void aCloseThatHangsOrARepeatedRequestEndsAtOnce()
    {
        QFETCH(QString, bound);
        QFETCH(QList<int>, sent);
        QFETCH(int, endedBy);
        ProbeFolders folders;
        QVERIFY(folders.home.isValid());
        QProcess probe;
        probe.setProcessEnvironment(folders.environment());
        probe.start(QStringLiteral(PELKO_CRASH_PROBE_PATH), {QStringLiteral("hang"), bound});
        QByteArray printed;
        QVERIFY(waitForOutput(probe, &printed, "ready\n"));
        for (int i = 0; i < sent.size(); ++i) {
            QCOMPARE(::kill(pid_t(probe.processId()), sent[i]), 0);
            // The program hears of the first request before the next one comes (with a short
            // bound it may be gone before it prints).
            if (i == 0 && sent.size() > 1)
                QVERIFY(waitForOutput(probe, &printed, "asked to end " + QByteArray::number(sent[0])));
        }
        QVERIFY(probe.waitForFinished(60000));
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
        QCOMPARE(probe.exitCode(), endedBy);
        QVERIFY(folders.dumps().isEmpty());
    }

    // The real program, logged in, asked to end from outside: it ends as its close does (the
    // windows to reopen written, the main window's close with its recordings' stop and the
    // logout row), with 0, and leaves no dump.
    void theProgramEndsAsItsCloseDoesWhenAsked_data() { aRequestToEndIsAnOrdinaryEnd_data(); }

    void theProgramEndsAsItsCloseDoesWhenAsked()
    {
        QFETCH(int, signal);
        shelltest::loginAdminAutomatically();
        QVERIFY(setUserSettings(QStringLiteral("admin"), {{QStringLiteral("Monitor/ResumePreview"), true}}));
        // Only what the end does is looked at here, not how long it takes on a loaded machine.
        shelltest::setAppSetting(QStringLiteral("Timing/endRequest"), 120000);
        const QString dump = appDirectory() + QStringLiteral("/CrashDumpFile.dmp");
        const QString preview = appDirectory() + QStringLiteral("/data/users/admin/preview.xml");
        QFile::remove(dump);
        QFile::remove(preview);
        const int logoutsBefore = qMax(operationRows(2), 0);
        // A download part file an earlier run left: start-up clears it once the main window
        // exists, which tells the test the program is that far.
        QTemporaryDir downloads;
        QVERIFY(downloads.isValid());
        QVERIFY(setUserSettings(QStringLiteral("admin"),
                                {{QStringLiteral("Path/DownloadPath"), downloads.path()}}));
        const QString leftPart = downloads.filePath(QStringLiteral("Door_1_20240301120000.h264.part"));
        QFile part(leftPart);
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write("cut");
        part.close();

        QProcess tarvo;
        tarvo.setProcessChannelMode(QProcess::ForwardedChannels);
        tarvo.start(QStringLiteral(PELKO_TARVO_PATH), {});
        QVERIFY(tarvo.waitForStarted());
        QVERIFY2(QTest::qWaitFor(
                     [&] { return !QFile::exists(leftPart) || tarvo.state() != QProcess::Running; }, 30000),
                 qPrintable(errorLogText()));
        QCOMPARE(tarvo.state(), QProcess::Running);
        QVERIFY(!QFile::exists(leftPart));
        QCOMPARE(::kill(pid_t(tarvo.processId()), signal), 0);
        QVERIFY(tarvo.waitForFinished(60000));
        QCOMPARE(tarvo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tarvo.exitCode(), 0);
        QVERIFY(!QFile::exists(dump));
        QVERIFY(QFile::exists(preview));
        QCOMPARE(operationRows(2), logoutsBefore + 1);
        setAutoLogin(false);
        QSettings(userSettingsPath(QStringLiteral("admin")), QSettings::IniFormat)
            .remove(QStringLiteral("Path/DownloadPath"));
    }

    // Asked to end while the login dialog waits: the end of a cancelled login, no dump.
    void theProgramEndsAsACancelledLoginWhenAskedWhileLoggingIn()
    {
        setAutoLogin(false);
        shelltest::setAppSetting(QStringLiteral("Timing/endRequest"), 120000);
        const QString dump = appDirectory() + QStringLiteral("/CrashDumpFile.dmp");
        QFile::remove(dump);
        const int logoutsBefore = operationRows(2);
        QProcess tarvo;
        tarvo.setProcessChannelMode(QProcess::ForwardedChannels);
        tarvo.start(QStringLiteral(PELKO_TARVO_PATH), {});
        QVERIFY(tarvo.waitForStarted());
        // It holds the single-instance guard once it is past its first steps.
        CInstanceGuard look(QStringLiteral("Tarvo"));
        QVERIFY(
            QTest::qWaitFor([&] { return look.anotherRuns() || tarvo.state() != QProcess::Running; }, 30000));
        QCOMPARE(tarvo.state(), QProcess::Running);
        QCOMPARE(::kill(pid_t(tarvo.processId()), SIGTERM), 0);
        QVERIFY(tarvo.waitForFinished(60000));
        QCOMPARE(tarvo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tarvo.exitCode(), 0);
        QVERIFY(!QFile::exists(dump));
        QCOMPARE(operationRows(2), logoutsBefore);
    }

    // The real program, started on a damaged users store with nobody reading what it prints (a
    // launcher or a terminal that has gone), with its debug output on so that it prints: it tells
    // of the damage, logs in through the new store and runs on. A request to end from outside then
    // ends it as its close does, without a dump.
    void aDamagedStoreLoginRunsOnWithNobodyReadingItsOutput()
    {
        QByteArray garbage;
        for (int i = 0; i < 512; ++i)
            garbage += "not a database, kept for its owner ";
        QVERIFY(shelltest::writeAppFile(QStringLiteral("data/users/users.db"), garbage));
        shelltest::loginAdminAutomatically();
        shelltest::setAppSetting(QStringLiteral("Timing/endRequest"), 120000);
        const QString dump = appDirectory() + QStringLiteral("/CrashDumpFile.dmp");
        QFile::remove(dump);
        const int readsBefore = errorLogText().count(kDevicesRead);

        QProcess tarvo;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
        tarvo.setProcessEnvironment(environment);
        tarvo.start(QStringLiteral(PELKO_TARVO_PATH), {});
        QVERIFY(tarvo.waitForStarted());
        tarvo.closeReadChannel(QProcess::StandardOutput);
        tarvo.closeReadChannel(QProcess::StandardError);
        // The reload after the login reads the device list: the login went through.
        QVERIFY2(waitForDeviceListRead(tarvo, readsBefore), qPrintable(errorLogText()));
        QTest::qWait(500);
        QVERIFY2(tarvo.state() == QProcess::Running,
                 qPrintable(QStringLiteral("ended with status %1, code %2; error log:\n%3")
                                .arg(int(tarvo.exitStatus()))
                                .arg(tarvo.exitCode())
                                .arg(errorLogText())));
        QVERIFY(errorLogText().contains(QStringLiteral("database users damaged")));
        QVERIFY(errorLogText().count(kDevicesRead) > readsBefore);

        tarvo.terminate();
        QVERIFY(tarvo.waitForFinished(60000));
        QCOMPARE(tarvo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tarvo.exitCode(), 0);
        QVERIFY(!QFile::exists(dump));
        setAutoLogin(false);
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
