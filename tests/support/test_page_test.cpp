// The page tests' fixture on the demo world: the session, the toast log, and the answers it gives
// to boxes, dialogs, choosers and process starts.
#include "gui/app/GlobalLogic.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/Choosers.h"
#include "gui/widgets/FancyMessageBox.h"
#include "tests/support/PageTest.h"

#include <QDialog>
#include <QTest>
#include <thread>

namespace {

// Q_OBJECT gives each of these two empty dialogs a meta-object of its own, so qobject_cast can
// tell one from the other.
class AskedDialog : public QDialog
{
    Q_OBJECT
};

class OtherDialog : public QDialog
{
    Q_OBJECT
};

} // namespace

// The cases that involve a box, dialog or chooser set up the answer first, then make the call that
// would otherwise wait for a user, and last read back what was recorded.
class TestPageFixture : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before every test function and again before each data row, so absolute
    // counts below, such as three toasts or two chooser requests, do not depend on which cases ran
    // earlier.
    void init() { pagetest::reset(); }

    void sessionHasTheNamedDevicesOnline()
    {
        const long lobby = pagetest::device(QStringLiteral("Lobby"));
        QVERIFY(lobby > 0);
        // An unknown name gives 0, which is why a found device is checked as greater than 0.
        QCOMPARE(pagetest::device(QStringLiteral("Nowhere")), 0L);
        Pelko_UserInfo user{};
        QCOMPARE(CGlobalLogic::instance()->getLoginedUser(&user), 1);
        QCOMPARE(QByteArray(user.Name), QByteArray("admin"));
    }

    void toastsAreReadBackInOrderFromEveryThread()
    {
        showMessage(QStringLiteral("first"));
        // The facade's toasts go through its hook, as in the program.
        CGlobalLogic::instance()->hooks().postMessage(QStringLiteral("from the facade"));
        std::thread worker([] { postMessage(QStringLiteral("from a worker")); });
        // Joining before the check keeps the worker's toast third. It proves only that the call
        // has returned, so the wait below still allows for a toast that is logged later.
        worker.join();
        QVERIFY(pagetest::waitUntil([] { return pagetest::toasts().all().size() == 3; }));
        // The parentheses keep the commas inside the braces from splitting the list into further
        // macro arguments.
        QCOMPARE(pagetest::toasts().all(),
                 (QStringList{QStringLiteral("first"), QStringLiteral("from the facade"),
                              QStringLiteral("from a worker")}));
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("from a worker"));
        pagetest::toasts().clear();
        QVERIFY(pagetest::toasts().all().isEmpty());
    }

    void boxesAreAnsweredByButtonText_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        // The result is the button's position: 0 for "Yes", 1 for "No", and -1 when no button has
        // the text.
        QTest::newRow("first") << QStringLiteral("Yes") << 0;
        QTest::newRow("second") << QStringLiteral("No") << 1;
        QTest::newRow("none such: closed") << QStringLiteral("Maybe") << -1;
    }
    void boxesAreAnsweredByButtonText()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        QString seen;
        // Must come before question(), which returns only once the box is answered. The box's text
        // reaches seen even in the "Maybe" row, where no button matches.
        pagetest::answerNextBox(button, &seen);
        QCOMPARE(CMessageBox::question(nullptr, QStringLiteral("Title"), QStringLiteral("Sure?"),
                                       QStringLiteral("Yes"), QStringLiteral("No")),
                 result);
        QCOMPARE(seen, QStringLiteral("Sure?"));
    }

    void dialogsGoToTheHookOfTheirClass()
    {
        int answered = 0;
        pagetest::answerNextDialog<AskedDialog>([&](AskedDialog* dialog) {
            ++answered;
            QVERIFY(dialog->isVisible());
            dialog->accept();
        });
        // A dialog of another class leaves the hook waiting.
        OtherDialog other;
        // show() rather than exec(), so the case goes on while the dialog is open; the count of 1
        // below proves that the hook was not used up.
        other.show();
        QCoreApplication::processEvents();
        QCOMPARE(pagetest::pendingDialogHooks(), 1);
        other.close();
        AskedDialog asked;
        QCOMPARE(asked.exec(), int(QDialog::Accepted));
        QCOMPARE(answered, 1);
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
    }

    void choosersAnswerFromTheQueueThenCancel()
    {
        // One answer for two requests: the file chooser takes the path, and the folder chooser
        // finds the queue empty and returns an empty string. Both requests are still recorded, in
        // order.
        pagetest::chooser().answer(QStringLiteral("/records/a.h264"));
        QCOMPARE(kit::chooseOpenFile(nullptr, QStringLiteral("Open"), QStringLiteral("/records"),
                                     QStringLiteral("*.h264")),
                 QStringLiteral("/records/a.h264"));
        QCOMPARE(kit::chooseFolder(nullptr, QStringLiteral("Folder"), QStringLiteral("/home")), QString());
        QCOMPARE(pagetest::chooser().asked(), 2);
        QCOMPARE(pagetest::chooser().kinds(),
                 (QList<int>{kit::ChooserRequest::OpenFile, kit::ChooserRequest::Folder}));
        QCOMPARE(pagetest::chooser().captions(),
                 (QStringList{QStringLiteral("Open"), QStringLiteral("Folder")}));
        QCOMPARE(pagetest::chooser().directories(),
                 (QStringList{QStringLiteral("/records"), QStringLiteral("/home")}));
    }

    void processStartsAreRecordedNotRun()
    {
        QVERIFY(kit::showInFileManager(QStringLiteral("/data/down/a b.h264")));
        QCOMPARE(pagetest::launcher().starts().size(), 1);
        QCOMPARE(pagetest::launcher().starts().at(0).program, QStringLiteral("dbus-send"));
        QVERIFY(pagetest::launcher().starts().at(0).arguments.contains(
            QStringLiteral("array:string:file:///data/down/a%20b.h264")));
        // When the file manager does not answer, the folder is opened instead.
        pagetest::launcher().clear();
        // Every start now reports failure, so both programs are tried, giving two starts and a
        // false result.
        pagetest::launcher().setResult(false);
        QVERIFY(!kit::showInFileManager(QStringLiteral("/data/down/a b.h264")));
        QCOMPARE(pagetest::launcher().starts().size(), 2);
        QCOMPARE(pagetest::launcher().starts().at(1).program, QStringLiteral("xdg-open"));
        QCOMPARE(pagetest::launcher().starts().at(1).arguments, QStringList{QStringLiteral("/data/down")});
    }
};
PAGE_TEST(TestPageFixture);

int main(int argc, char** argv)
{
    pagetest::Options options;
    options.world = QStringLiteral(PELKO_DEMO_WORLD);
    // The cases look the device up by this name, so it must stay "Lobby" in both places.
    options.devices = {{QStringLiteral("127.0.0.11"), 34567, QStringLiteral("Lobby")}};
    return pagetest::run(argc, argv, options);
}

#include "test_page_test.moc"
