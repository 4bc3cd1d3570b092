// The registry of test classes, the run over them, and the quieting of the offscreen platform's notes, shared
// by the live view's test programs.
#include "tests/gui/liveview/LiveViewTest.h"

#include <QTest>
#include <memory>

namespace lvtest {
std::vector<Factory>& registry()
{
    static std::vector<Factory> factories;
    return factories;
}

namespace {
QtMessageHandler g_testLog = nullptr;

void dropOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("This plugin does not support")))
        return;
    g_testLog(type, context, text);
}
} // namespace

int runClasses(int argc, char** argv, QString only)
{
    // "<program> <Class> [qtest options]" runs that class alone.
    if (argc > 1 && argv[1][0] != '-') {
        only = QString::fromLocal8Bit(argv[1]);
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    int failures = 0;
    for (const auto& factory : registry()) {
        std::unique_ptr<QObject> test(factory());
        if (!only.isEmpty() && only != test->metaObject()->className())
            continue;
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}

void quietOffscreenNotes()
{
    QtMessageHandler current = qInstallMessageHandler(dropOffscreenNotes);
    if (current != dropOffscreenNotes)
        g_testLog = current;
}
} // namespace lvtest
