// The watch over the program's dialogs: a dialog that comes up without a shown window of the
// program as its transient parent (made without a parent, or with a parent not shown) is given
// its owner window, so a window manager keeps it in front of that window; and the keyboard goes
// back to the owner when the dialog goes.
#include "gui/widgets/KitEnvironment.h"
#include "gui/widgets/WindowStacking.h"
#include "tests/gui/widgets/KitTest.h"

#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

class TestWindowStacking : public QObject
{
    Q_OBJECT

    QWidget* m_main = nullptr;

    // Runs a dialog modally and reads its transient parent while it is up; it is then accepted.
    static const QWindow* ownerWhileShown(QDialog* dialog)
    {
        const QWindow* owner = nullptr;
        QTimer::singleShot(0, dialog, [dialog, &owner] {
            owner = dialog->windowHandle() ? dialog->windowHandle()->transientParent() : nullptr;
            dialog->accept();
        });
        dialog->exec();
        return owner;
    }

private slots:
    void initTestCase() { kit::keepDialogsWithTheirWindows(); }
    void init()
    {
        m_main = new QWidget;
        m_main->setGeometry(100, 80, 640, 480);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main));
        kit::setMainWindowProvider([this] { return m_main; });
    }
    void cleanup()
    {
        kit::setMainWindowProvider(nullptr);
        delete m_main;
    }

    void aDialogWithoutAShownParentBelongsToAShownWindow_data()
    {
        QTest::addColumn<int>("parent");
        QTest::newRow("made without a parent") << 0;
        QTest::newRow("its parent not shown") << 1;
    }
    void aDialogWithoutAShownParentBelongsToAShownWindow()
    {
        QFETCH(int, parent);
        QWidget hidden;
        QDialog dialog(parent == 0 ? nullptr : &hidden);
        QCOMPARE(ownerWhileShown(&dialog), m_main->windowHandle());
    }

    void aDialogWithAShownParentKeepsIt()
    {
        QWidget other;
        other.setGeometry(800, 80, 300, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QDialog dialog(&other);
        QCOMPARE(ownerWhileShown(&dialog), other.windowHandle());
    }

    void theKeyboardGoesBackToTheOwner()
    {
        m_main->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_main);
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &dialog);
            dialog.accept();
        });
        dialog.exec();
        QTRY_COMPARE(QApplication::activeWindow(), m_main);
    }
};

KIT_TEST(TestWindowStacking);
#include "test_window_stacking.moc"
