// The toast on an X server's screen of 1920 x 1080: a text several screens wide (the names of
// many damaged stores) is wrapped within the screen, all of it shown.
#include "tests/gui/widgets/ToastOnScreen.h"
#include "tests/support/OwnXServer.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

class TestToastScreen : public QObject
{
    Q_OBJECT

private slots:
    void aTextWiderThanTheScreenIsWrappedWithinIt()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
        QWidget owner;
        owner.setGeometry(100, 100, 1700, 900);
        owner.show();
        owner.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        toasttest::checkWrappedWithinScreen(toasttest::manyStoresText());
        // A short text stays one line as wide as itself.
        showMessage(QStringLiteral("Saved successfully"));
        QCOMPARE(FancyMessageBox::instance()->height(), 50);
        QVERIFY(FancyMessageBox::instance()->width() < 400);
    }
};

int main(int argc, char** argv)
{
    setenv(pelko::test::kScreenSizeVariable, "1920x1080x24", 1);
    if (!pelko::test::haveDisplay()) {
        std::fprintf(stderr, "the test's own X server did not start\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    TestToastScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_toast_screen.moc"
