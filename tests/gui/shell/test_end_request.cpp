// A request to end from outside that comes while a dialog of the running program waits for the
// user: the dialog closes as its own close button would close it, the main window closes as its
// close button closes it (the logout logged, the windows to reopen written) and the program ends
// with 0. The request is raised in this process, so the class has one case: a process hears of
// one request only.
#include "gui/app/ClientSettings.h"
#include "gui/app/EndRequests.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/tarvo/TarvoProgram.h"
#include "tests/gui/shell/ShellTest.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <csignal>

class TestEndRequest : public QObject
{
    Q_OBJECT

private slots:
    void aRequestWhileADialogWaitsEndsTheProgramAsItsCloseDoes()
    {
        // The test library reports TERM as a crash of its own; here it is the program's, as in
        // the program, where nobody else takes it. The bound is not what is looked at here: it
        // never comes within this process's run.
        std::signal(SIGTERM, SIG_DFL);
        QVERIFY(CEndRequests::arm(600000));
        shelltest::loginAdminAutomatically();
        QVERIFY(setUserSettings(QStringLiteral("admin"), {{QStringLiteral("Monitor/ResumePreview"), true}}));

        QStringList steps;
        int logouts = 0;
        TarvoServices services;
        services.trace = [&steps](const QString& step) { steps << step; };
        services.addLog = [&logouts](const Pelko_LogInfo& r) {
            logouts += r.LogType == 0 && r.SubLogType == 2;
            return 1;
        };
        services.savePreview = [&steps](const QString&) { steps << QStringLiteral("windows written"); };
        services.startDetached = [&steps](const QString&, const QStringList&) {
            steps << QStringLiteral("started again");
            return true;
        };

        int dialogResult = -1;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<CTarvoMainWidget*>(w);
                if (!window || !window->isVisible())
                    continue;
                poll.stop();
                QDialog dialog(window);
                dialog.setModal(true);
                QTimer::singleShot(0, &dialog, [] { ::raise(SIGTERM); });
                // A request nobody acts on must not keep the test waiting.
                QTimer::singleShot(60000, &dialog, [] {
                    QApplication::closeAllWindows();
                    QCoreApplication::exit(1);
                });
                dialogResult = dialog.exec();
                return;
            }
        });
        poll.start();
        const int code =
            runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"), std::move(services));
        setAutoLogin(false);

        QCOMPARE(code, 0);
        QVERIFY2(steps.contains(QStringLiteral("asked to end (%1)").arg(SIGTERM)),
                 qPrintable(steps.join(", ")));
        QCOMPARE(dialogResult, int(QDialog::Rejected));
        QVERIFY2(steps.contains(QStringLiteral("event loop ended 0")), qPrintable(steps.join(", ")));
        QVERIFY(steps.contains(QStringLiteral("windows written")));
        QVERIFY(!steps.contains(QStringLiteral("started again")));
        QCOMPARE(logouts, 1);
    }
};

SHELL_TEST(TestEndRequest);
#include "test_end_request.moc"
