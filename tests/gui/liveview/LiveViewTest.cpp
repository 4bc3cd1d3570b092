// The registry of test classes, the run over them, and the quieting of the offscreen platform's notes, shared
// by the live view's test programs.
#include "tests/gui/liveview/LiveViewTest.h"

#include <QTest>
#include <memory>
#include <utility>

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

int runClasses(int argc, char** argv, QString only, pelko::test::WholeRun whole)
{
    return pelko::test::runQtTestClasses(argc, argv, registry(), std::move(only), whole);
}

void quietOffscreenNotes()
{
    QtMessageHandler current = qInstallMessageHandler(dropOffscreenNotes);
    if (current != dropOffscreenNotes)
        g_testLog = current;
}
} // namespace lvtest
