// The desktop the stacking and focus tests read: what the X server says of plain Qt windows must
// match what a user sees, on the bare server and under the window manager, and input sent through
// the server must reach the window that has the keyboard.
#include "tests/support/GuiTestTools.h"
#include "tests/support/OwnDesktop.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>

using namespace pelko::test;

namespace {

// Waits until the server shows the window at its centre; says what it shows there otherwise.
bool shownOnServer(QWidget* w)
{
    const QPoint centre = w->geometry().center();
    if (waitRunningEvents([&] { return windowSeenAt(centre) == quint32(w->winId()); }, 10000))
        return true;
    qWarning("window %x not seen at %d,%d; seen there: %x", unsigned(w->winId()), centre.x(), centre.y(),
             windowSeenAt(centre));
    return false;
}

int indexIn(const std::vector<quint32>& order, quint32 window)
{
    const auto it = std::find(order.begin(), order.end(), window);
    return it == order.end() ? -1 : int(it - order.begin());
}

} // namespace

class TestOwnDesktop : public QObject
{
    Q_OBJECT

private slots:
    void theManagerRunsWhenAskedFor()
    {
        const bool asked = !qEnvironmentVariableIsEmpty(kWindowManagerVariable);
        QCOMPARE(windowManagerRuns(), asked);
    }

    // Two overlapping windows: the later one is seen over the first and is the active one; a
    // real click on the first's uncovered part and real keys then reach the first.
    void stackingFocusAndInputAreTheServers()
    {
        QLineEdit first;
        first.setWindowTitle(QStringLiteral("First"));
        first.setGeometry(100, 100, 400, 200);
        first.show();
        QVERIFY(shownOnServer(&first));

        QLineEdit second;
        second.setWindowTitle(QStringLiteral("Second"));
        second.setGeometry(300, 150, 400, 200);
        second.show();
        QVERIFY(shownOnServer(&second));
        const QRect shared = first.geometry() & second.geometry();
        QVERIFY(!shared.isEmpty());
        const QPoint overlap = shared.center();
        QVERIFY(waitRunningEvents([&] { return windowSeenAt(overlap) == quint32(second.winId()); }, 10000));
        const std::vector<quint32> order = stackingOrder();
        QVERIFY(indexIn(order, quint32(first.winId())) >= 0);
        QVERIFY(indexIn(order, quint32(second.winId())) > indexIn(order, quint32(first.winId())));
        QVERIFY(screenGeometry(quint32(second.winId())).contains(overlap));

        // Through the server: a click on the first window's own part, then keys.
        const QPoint firstOnly = first.mapToGlobal(QPoint(20, 20));
        QVERIFY(!second.geometry().contains(firstOnly));
        pressAndRelease(firstOnly);
        QVERIFY(waitRunningEvents(
            [&] { return activeWindow() == quint32(first.winId()) && first.hasFocus(); }, 10000));
        typeText(QStringLiteral("Ab1"));
        QVERIFY(waitRunningEvents([&] { return first.text() == QLatin1String("Ab1"); }, 10000));
        QCOMPARE(second.text(), QString());
        QCOMPARE(topLevelOf(quint32(first.winId())), quint32(first.winId()));
        QVERIFY(holds(quint32(first.winId()), quint32(first.winId())));
        QVERIFY(!holds(quint32(second.winId()), quint32(first.winId())));

        // The pixels the server shows at a point are the window's there.
        first.setStyleSheet(QStringLiteral("QLineEdit { background: rgb(10, 200, 30); }"));
        const QPoint painted = first.mapToGlobal(QPoint(8, first.height() - 8));
        QVERIFY(!second.geometry().contains(painted));
        QVERIFY(waitRunningEvents(
            [&] {
                const ScreenPixels screen = grabScreen();
                return screen.width > 0 && screen.at(painted.x(), painted.y()) == 0x0ac81eu;
            },
            10000));
    }
};

int main(int argc, char** argv)
{
    if (!startOwnDesktop()) {
        std::fprintf(stderr, "the test's own X server or window manager did not start\n");
        return 2;
    }
    QApplication app(argc, argv);
    TestOwnDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_own_desktop.moc"
