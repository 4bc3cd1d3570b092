#include "gui/widgets/FancyMessageBox.h"
#include "tests/gui/widgets/KitTest.h"
#include "tests/gui/widgets/ToastOnScreen.h"

#include <QPropertyAnimation>
#include <QRect>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <thread>

namespace {
QFont toastFont()
{
    QFont font = FancyMessageBox::instance()->font();
    font.setWeight(QFont::Bold);
    font.setPointSize(10);
    return font;
}

int expectedWidth(const QString& text)
{
    return QFontMetrics(toastFont()).horizontalAdvance(text) + 20;
}
} // namespace

class TestToast : public QObject
{
    Q_OBJECT

private slots:
    void init() { FancyMessageBox::releaseInstance(); }

    void sizeFollowsTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("short") << QString("Success!");
        QTest::newRow("long, on one line") << QString(40, QChar('W'));
    }
    void sizeFollowsTheText()
    {
        QFETCH(QString, text);
        showMessage(text);
        FancyMessageBox* toast = FancyMessageBox::instance();
        QVERIFY(toast->isVisible());
        QCOMPARE(toast->text(), text);
        QCOMPARE(toast->size(), QSize(expectedWidth(text), 50));
        if (text.isEmpty())
            QCOMPARE(toast->width(), 20);
    }

    // A text wider than the screen is wrapped within the screen's work area, all of it shown:
    // words, and a path too long for one line.
    void aTextWiderThanTheScreenIsWrappedWithinIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("many store names") << toasttest::manyStoresText();
        QTest::newRow("one long path") << QStringLiteral("Not saved: /") + QString(300, QChar('d'));
    }
    void aTextWiderThanTheScreenIsWrappedWithinIt()
    {
        QFETCH(QString, text);
        toasttest::checkWrappedWithinScreen(text);
    }

    // A frameless window of its own on top (not a tool window, which a window manager takes for a
    // part of the main window).
    void isAWindowOfItsOwnOnTop()
    {
        FancyMessageBox* toast = FancyMessageBox::instance();
        QVERIFY(toast->isWindow());
        QCOMPARE(toast->windowType(), Qt::Window);
        QCOMPARE(int(toast->windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)), 0x40800);
        // Opaque, of the screen's depth: see-through, it would show black until painted.
        QVERIFY(!toast->testAttribute(Qt::WA_TranslucentBackground));
    }

    // A toast never takes the keyboard from the window the user types in: a password typed while a
    // toast comes up still goes into the password field. Under a window manager that is the
    // window's asking (shown without activating, no input focus); the offscreen platform here
    // activates every window it shows, so the test reads what the toast asks for.
    void asksForNoFocus()
    {
        showMessage(QStringLiteral("database users damaged: kept as users.db.bad"));
        FancyMessageBox* toast = FancyMessageBox::instance();
        QVERIFY(toast->isVisible());
        QVERIFY(toast->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(toast->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(toast->windowHandle());
        QVERIFY(toast->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    }

    void showsWholeStaysAndFadesOut_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<double>("opacity");
        QTest::newRow("start, whole at once") << 0 << 1.0;
        QTest::newRow("held") << 1200 << 1.0;
        QTest::newRow("held to the last 300 ms") << 2700 << 1.0;
        QTest::newRow("half way out") << 2850 << 0.5;
    }
    void showsWholeStaysAndFadesOut()
    {
        QFETCH(int, ms);
        QFETCH(double, opacity);
        showMessage("fade");
        FancyMessageBox* toast = FancyMessageBox::instance();
        QCOMPARE(toast->fadeAnimation()->duration(), 3000);
        toast->fadeAnimation()->setCurrentTime(ms);
        QVERIFY(qAbs(toast->opacity() - opacity) < 0.01);
    }

    void hidesAtTheEndAndShowsAgainInPlace()
    {
        showMessage("one");
        FancyMessageBox* toast = FancyMessageBox::instance();
        // Centred where it was: a text of another width moves its corner, not its middle.
        const QPoint place = toast->geometry().center();
        toast->fadeAnimation()->setCurrentTime(3000);
        QVERIFY(!toast->isVisible());
        QCOMPARE(FancyMessageBox::instance(), toast); // hidden, not deleted
        showMessage("two");
        QVERIFY(toast->isVisible());
        QVERIFY(qAbs(toast->geometry().center().x() - place.x()) <= 1);
        QCOMPARE(toast->geometry().center().y(), place.y());
        QCOMPARE(toast->fadeAnimation()->state(), QAbstractAnimation::Running);
    }

    void secondMessageRestartsTheFade()
    {
        showMessage("first");
        FancyMessageBox* toast = FancyMessageBox::instance();
        toast->fadeAnimation()->setCurrentTime(2500);
        showMessage("second and longer");
        QCOMPARE(toast->text(), QString("second and longer"));
        QCOMPARE(toast->width(), expectedWidth("second and longer"));
        QVERIFY(toast->fadeAnimation()->currentTime() < 100);
        QVERIFY(toast->opacity() > 0.99);
        // The first message's end passes: still up, for the second's full period.
        toast->fadeAnimation()->setCurrentTime(600);
        QVERIFY(toast->isVisible());
        toast->fadeAnimation()->setCurrentTime(3000);
        QVERIFY(!toast->isVisible());
    }

    // Not where the window system puts a new tool window (the screen's corner): over the window
    // the operator works in, centred near its bottom edge, and on screen.
    void sitsCentredNearTheBottomOfTheWindowThatRaisedIt_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::newRow("main window") << QRect(200, 150, 1000, 700);
        QTest::newRow("small dialog") << QRect(40, 60, 500, 300);
    }
    void sitsCentredNearTheBottomOfTheWindowThatRaisedIt()
    {
        QFETCH(QRect, window);
        QWidget owner;
        owner.setGeometry(window);
        owner.show();
        owner.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        showMessage("Saved successfully");
        FancyMessageBox* toast = FancyMessageBox::instance();
        const QRect frame = owner.frameGeometry();
        const QRect placed = toast->geometry();
        QVERIFY2(frame.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                        .arg(placed.x())
                                                        .arg(placed.y())
                                                        .arg(placed.width())
                                                        .arg(placed.height())));
        QVERIFY(qAbs(placed.center().x() - frame.center().x()) <= 1);
        QVERIFY(placed.top() > frame.center().y());
        QVERIFY(frame.bottom() - placed.bottom() <= 60);
    }

    void paintsGreyGradientWithBorderAndLightText()
    {
        showMessage("MMMM");
        FancyMessageBox* toast = FancyMessageBox::instance();
        toast->fadeAnimation()->stop();
        toast->setOpacity(1.0);
        const QImage image = toast->grab().toImage();
        QVERIFY(kittest::near(image.pixelColor(0, 0), QColor("#7f7f7f"), 4));
        QVERIFY(kittest::near(image.pixelColor(3, 1), QColor("#aaaaaa"), 8));
        QVERIFY(kittest::near(image.pixelColor(3, 48), QColor("#646464"), 8));
        // The text is drawn in #dedede somewhere in the middle row band.
        bool light = false;
        for (int x = 10; x < image.width() - 10 && !light; ++x)
            for (int y = 15; y < 35 && !light; ++y)
                light = image.pixelColor(x, y).lightness() > 200;
        QVERIFY(light);
    }

    // The workers are plain threads, joined: a QThread's own end is out of the thread checker's
    // sight.
    void workerThreadBeforeTheToastExistsCreatesNoWidgetThere()
    {
        QVERIFY(!FancyMessageBox::instanceIfCreated());
        bool createdOffTheGuiThread = true;
        std::thread([&createdOffTheGuiThread] {
            createdOffTheGuiThread = FancyMessageBox::instance() != nullptr;
            showMessage("from a worker");
        }).join();
        QVERIFY(!createdOffTheGuiThread);
        QTRY_VERIFY_WITH_TIMEOUT(FancyMessageBox::instanceIfCreated() != nullptr, 5000);
        FancyMessageBox* toast = FancyMessageBox::instance();
        QCOMPARE(toast->thread(), qApp->thread());
        QTRY_COMPARE_WITH_TIMEOUT(toast->text(), QString("from a worker"), 5000);
        QVERIFY(toast->isVisible());
        QCOMPARE(toast->size(), QSize(expectedWidth("from a worker"), 50));
    }

    void workerThreadGoesThroughTheQueuedSignal()
    {
        FancyMessageBox* toast = FancyMessageBox::instance();
        toast->fadeAnimation()->setDuration(300); // the wait below ends when it hides
        QSignalSpy spy(toast, &FancyMessageBox::signal_message);
        // A plain thread, joined, as above: the spy is written on it.
        std::thread([] { showMessage("worker text"); }).join();
        QCOMPARE(spy.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(toast->isVisible(), 5000);
        QCOMPARE(toast->text(), QString("worker text"));
        QTRY_VERIFY_WITH_TIMEOUT(!toast->isVisible(), 5000);
    }

    void postMessageAlwaysUsesTheSignal()
    {
        FancyMessageBox* toast = FancyMessageBox::instance();
        QSignalSpy spy(toast, &FancyMessageBox::signal_message);
        postMessage("Capture Failed!");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(toast->text(), QString("Capture Failed!"));
        QVERIFY(toast->isVisible());
    }

    // A text shown in full keeps the toast for its whole fade; what comes meanwhile, from this
    // thread or another, is shown after it, in turn, each for its own time.
    void aTextShownInFullHoldsTheNextOnesBack()
    {
        FancyMessageBox* toast = FancyMessageBox::instance();
        QStringList shown;
        QObject listener;
        connect(toast, &FancyMessageBox::messageShown, &listener,
                [&shown](const QString& text) { shown << text; });
        showMessageInFull("Partition success,Need to reboot!");
        toast->fadeAnimation()->setCurrentTime(200);
        showMessage("Reboot device success");
        std::thread([] { postMessage("from a worker"); }).join();
        QTRY_COMPARE_WITH_TIMEOUT(toast->waitingCount(), 2, 5000);
        QCOMPARE(toast->text(), QString("Partition success,Need to reboot!"));
        QCOMPARE(toast->fadeAnimation()->currentTime(), 200);
        toast->fadeAnimation()->setCurrentTime(3000);
        QCOMPARE(toast->text(), QString("Reboot device success"));
        QCOMPARE(toast->width(), expectedWidth("Reboot device success"));
        QVERIFY(toast->isVisible());
        QVERIFY(toast->fadeAnimation()->currentTime() < 100);
        // While texts wait, a new one takes its turn behind them.
        showMessage("last");
        QCOMPARE(toast->waitingCount(), 2);
        toast->fadeAnimation()->setCurrentTime(3000);
        QCOMPARE(toast->text(), QString("from a worker"));
        toast->fadeAnimation()->setCurrentTime(3000);
        QCOMPARE(toast->text(), QString("last"));
        QCOMPARE(toast->waitingCount(), 0);
        // Nothing waits: a plain text gives way to the next at once, as ever.
        showMessage("after");
        QCOMPARE(shown, (QStringList{"Partition success,Need to reboot!", "Reboot device success",
                                     "from a worker", "last", "after"}));
        toast->dismiss();
        QVERIFY(!toast->isVisible());
    }

    void dismissForgetsTheWaitingTexts()
    {
        FancyMessageBox* toast = FancyMessageBox::instance();
        showMessageInFull("held");
        showMessage("waiting");
        QCOMPARE(toast->waitingCount(), 1);
        toast->dismiss();
        QVERIFY(!toast->isVisible());
        QCOMPARE(toast->waitingCount(), 0);
        showMessage("next");
        QCOMPARE(toast->text(), QString("next"));
        QVERIFY(toast->isVisible());
    }
};

KIT_TEST(TestToast);
#include "test_toast.moc"
