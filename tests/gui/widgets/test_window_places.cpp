// The watch that keeps Qt's idea of a window's place in step with the server's, on a display's
// second screen (":N.1"): it reads the place against that screen's own root, so a window keeps the
// place the server gives it, and everything placed from it (menus, lists) opens beside it.
#include "gui/widgets/WindowStacking.h"
#include "tests/support/GuiTestTools.h"
#include "tests/support/OwnXServer.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <string>

using pelko::test::waitRunningEvents;

class TestWindowPlaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { kit::keepWindowPlacesInStep(); }

    void aWindowOnTheSecondScreenKeepsItsPlace()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(screen.size(), QSize(1024, 768));
        QWidget window;
        window.setGeometry(300, 200, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A wrong place would be told at the first exposure, at once; give it ample time to come.
        waitRunningEvents([&] { return window.pos() != QPoint(300, 200); }, 2000);
        QCOMPARE(window.windowHandle()->position(), QPoint(300, 200));
        QCOMPARE(window.mapToGlobal(QPoint(10, 10)), QPoint(310, 210));
    }
};

int main(int argc, char** argv)
{
    // The second screen differs from the first in size, so the test knows which one Qt uses.
    setenv(pelko::test::kSecondScreenVariable, "1024x768x24", 1);
    if (!pelko::test::haveDisplay()) {
        std::fprintf(stderr, "the test's own X server did not start\n");
        return 2;
    }
    const std::string second = std::string(std::getenv("DISPLAY")) + ".1";
    setenv("DISPLAY", second.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    TestWindowPlaces test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_places.moc"
