// The main window and its home page: the buttons each kind of user gets, opening pages behind the
// rights gate, the live-view slot the Monitor button takes, and the logout record on close.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/ProgramLog.h"
#include "gui/shell/CHomeWidget.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/widgets/CButtonPanel.h"
#include "tests/gui/shell/ShellTest.h"

#include <QStackedLayout>
#include <QToolButton>
#include <memory>

namespace {

// The home buttons as (group, id, text), in the order the panels show them.
QList<std::tuple<int, int, QString>> homeButtons(CHomeWidget* home)
{
    // The newline is removed and not replaced by a space, so a two-line caption must carry its own
    // space to read "Device Manager".
    QList<std::tuple<int, int, QString>> buttons;
    for (int group = 0; group < 3; ++group) {
        for (CFunToolButton* button : home->panel(group)->findChildren<CFunToolButton*>()) {
            // isHidden() is true only for a button hidden explicitly, so the list does not depend
            // on whether the window is on screen yet.
            if (!button->isHidden())
                buttons << std::make_tuple(group, button->id(), button->text().remove(QLatin1Char('\n')));
        }
    }
    return buttons;
}

// Drops group and text, for cases that only ask whether a button is there.
QList<int> ids(const QList<std::tuple<int, int, QString>>& buttons)
{
    QList<int> out;
    for (const auto& b : buttons)
        out << std::get<1>(b);
    return out;
}

// Sends a real press and release, so the button's own mouse handling is part of the test, unlike
// the direct calls to onSelectedFuction().
void clickButton(CFunToolButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<CTarvoMainWidget> makeWindow()
    {
        // The window has no parent, so the caller owns it. A user must be logged in before this,
        // because the home buttons depend on who that is.
        auto window = std::make_unique<CTarvoMainWidget>(nullptr, Qt::FramelessWindowHint, false);
        window->resize(1080, 720);
        window->show();
        return window;
    }

private slots:
    // Runs after each case, when the case's local window is already gone. Releasing the factory
    // keeps open live-view slots from leaking into the next case, and the sink must go because its
    // lambda refers to a list local to the case that set it.
    void cleanup()
    {
        CFuncWidgetManager::releaseInstance();
        setProgramLogSink({});
    }
    void cleanupTestCase() { CGlobalLogic::releaseInstance(); }

    void administratorGetsEveryButtonInOrder()
    {
        QCOMPARE(shelltest::loginAdmin(), 1);
        auto window = makeWindow();
        const auto buttons = homeButtons(window->homeWidget());
        // The comparison is exact, order included, and the order is not that of the ids: 10 comes
        // after 14, and 39 before 36.
        const QList<std::tuple<int, int, QString>> expected = {{0, 1, "Monitor"},
                                                               {0, 6, "Device Manager"},
                                                               {0, 7, "Playback"},
                                                               {0, 8, "Record Settings"},
                                                               {0, 9, "Log"},
                                                               {0, 12, "Alarm Info"},
                                                               {1, 13, "Device Config"},
                                                               {1, 14, "Alarm Config"},
                                                               {1, 10, "Tour Config"},
                                                               {1, 15, "User Manager"},
                                                               {1, 11, "System Config"},
                                                               {2, 39, "Map"},
                                                               {2, 36, "Decoder"},
                                                               {2, 35, "Backup"},
                                                               {2, 37, "Batch Upgrade"}};
        QCOMPARE(buttons, expected);
        // One tab, the Home tab, which cannot be closed.
        QCOMPARE(window->tabBar()->tabIds(), QList<int>{0});
        QCOMPARE(window->currentPage(), static_cast<QWidget*>(window->homeWidget()));
        // The live-view pages are known under numbered names; the Monitor button has no page.
        QCOMPARE(window->registry().value(3).name, QStringLiteral("Monitor(2)"));
        QVERIFY(!window->registry().contains(1));
        // Page 16, the cloud account form, is not among this window's pages; a later case uses it
        // as the unknown id.
        QVERIFY(!window->registry().contains(16));
    }

    void addedUsersAndCloudAccountsSeeFewerButtons()
    {
        // 0x7FF sets the bits 0 to 10. User Manager (15) is still absent, so a full set of rights
        // does not make an administrator.
        QVERIFY(shelltest::loginWithRights(QStringLiteral("operator"), 0x7FF));
        {
            auto window = makeWindow();
            const QList<int> got = ids(homeButtons(window->homeWidget()));
            QVERIFY(!got.contains(15));
            QVERIFY(got.contains(35));
            QVERIFY(!window->registry().contains(15));
        }
        // The first window ended with its block, before the factory it used is released; the
        // second window starts with a fresh one.
        CFuncWidgetManager::releaseInstance();
        QCOMPARE(shelltest::loginAs(QStringLiteral("watcher"), QStringLiteral("watch123"), 1), 1);
        auto window = makeWindow();
        const QList<int> got = ids(homeButtons(window->homeWidget()));
        QVERIFY(!got.contains(35));
        QVERIFY(!window->registry().contains(35));
    }

    void aPageOpensOnceAndRefusedRightsShowNoPower()
    {
        QCOMPARE(shelltest::loginAdmin(), 1);
        auto window = makeWindow();
        // Looked up by page id, not by position: Playback is the third button of its panel.
        CFunToolButton* playback = qobject_cast<CFunToolButton*>(window->homeWidget()->panel(0)->button(7));
        QVERIFY(playback);
        clickButton(playback);
        QWidget* page = window->currentPage();
        QVERIFY(page && page != window->homeWidget());
        clickButton(playback);
        window->onSelectedFuction(7);
        QCOMPARE(window->tabBar()->tabIds(), (QList<int>{0, 7}));
        QCOMPARE(window->tabBar()->currentId(), 7);
        QCOMPARE(window->currentPage(), page);
        // Home and the one playback page: the repeated click and the direct call added nothing to
        // the stack.
        QCOMPARE(window->pageStack()->count(), 2);

        // An unknown id changes nothing.
        window->onSelectedFuction(16);
        QCOMPARE(window->tabBar()->tabIds(), (QList<int>{0, 7}));

        // Everything but playback.
        window.reset();
        // The window goes first, then the factory whose page it was showing.
        CFuncWidgetManager::releaseInstance();
        // Clears bit 1, the right that guards playback, which leaves 0x7FD.
        QVERIFY(shelltest::loginWithRights(QStringLiteral("noplay"), 0x7FF & ~(1 << 1)));
        window = makeWindow();
        shelltest::clearToast();
        clickButton(qobject_cast<CFunToolButton*>(window->homeWidget()->panel(0)->button(7)));
        QCOMPARE(shelltest::toastText(), QStringLiteral("No Power!"));
        // The button is there even for a user without the right; the refusal comes on the click
        // and opens no tab.
        QCOMPARE(window->tabBar()->tabIds(), QList<int>{0});
        QCOMPARE(window->currentPage(), static_cast<QWidget*>(window->homeWidget()));
    }

    void monitorTakesTheFirstFreeLiveViewPage()
    {
        QCOMPARE(shelltest::loginAdmin(), 1);
        auto window = makeWindow();
        // Pages 2 to 5 stand for the slots 0 to 3. Opening 2 and 4 takes slots 0 and 2, so Monitor
        // must pick slot 1, page 3, and after that slot 3, page 5.
        window->onSelectedFuction(2);
        window->onSelectedFuction(4);
        auto* monitor = qobject_cast<CFunToolButton*>(window->homeWidget()->panel(0)->button(1));
        QVERIFY(monitor);
        clickButton(monitor);
        QCOMPARE(window->tabBar()->currentId(), 3);
        // The newest page's tab sits right after Home.
        QCOMPARE(window->tabBar()->tabIds(), (QList<int>{0, 3, 4, 2}));
        clickButton(monitor);
        QCOMPARE(window->tabBar()->currentId(), 5);
        // All four open: Monitor shows the last one again.
        clickButton(monitor);
        QCOMPARE(window->tabBar()->currentId(), 5);
        // Home and the four live-view pages; the third click added no tab.
        QCOMPARE(window->tabBar()->count(), 5);
    }

    void monitorRefusedLeavesTheSlotFree()
    {
        // Clears bit 0, the live-view right, which leaves 0x7FE.
        QVERIFY(shelltest::loginWithRights(QStringLiteral("nolive"), 0x7FF & ~1));
        auto window = makeWindow();
        clickButton(qobject_cast<CFunToolButton*>(window->homeWidget()->panel(0)->button(1)));
        QCOMPARE(shelltest::toastText(), QStringLiteral("No Power!"));
        // Slot 0 is the one Monitor would have taken. If a refusal left it marked open, the next
        // click would skip page 2 and go to page 3.
        QVERIFY(!CFuncWidgetManager::instance()->isMonitorPageOpen(0));
    }

    // System Config asks for the client log right: an operator who holds it opens the page, one
    // who holds every other right (the client configuration right among them) is refused.
    void systemConfigAsksForTheClientLogRight_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rights");
        QTest::addColumn<bool>("opens");
        QTest::newRow("client log only") << QStringLiteral("logonly") << (1 << 5) << true;
        // The two rows are complements: 0x20 alone and 0x7DF, which is everything except 0x20.
        // Together they show that bit 5 by itself decides.
        QTest::newRow("all but client log") << QStringLiteral("nolog") << (0x7FF & ~(1 << 5)) << false;
    }
    void systemConfigAsksForTheClientLogRight()
    {
        QFETCH(QString, name);
        QFETCH(int, rights);
        QFETCH(bool, opens);
        QVERIFY(shelltest::loginWithRights(name, rights));
        auto window = makeWindow();
        shelltest::clearToast();
        clickButton(qobject_cast<CFunToolButton*>(window->homeWidget()->panel(1)->button(11)));
        if (opens) {
            QCOMPARE(window->tabBar()->currentId(), 11);
            QVERIFY(window->currentPage() != static_cast<QWidget*>(window->homeWidget()));
        } else {
            QCOMPARE(shelltest::toastText(), QStringLiteral("No Power!"));
            QCOMPARE(window->tabBar()->tabIds(), QList<int>{0});
        }
    }

    void closingATabHidesItsPageAndFreesItsSlot()
    {
        QCOMPARE(shelltest::loginAdmin(), 1);
        auto window = makeWindow();
        window->onSelectedFuction(2);
        QWidget* live = window->currentPage();
        QVERIFY(CFuncWidgetManager::instance()->isMonitorPageOpen(0));
        CMainTab* tab = window->tabBar()->tab(2);
        QVERIFY(tab);
        QVERIFY(tab->tabInfo().closable);
        QVERIFY(!window->tabBar()->tab(0)->tabInfo().closable); // Home stays
        QTest::mouseClick(tab->closeButton(), Qt::LeftButton);
        QCOMPARE(window->tabBar()->tabIds(), QList<int>{0});
        QVERIFY(!CFuncWidgetManager::instance()->isMonitorPageOpen(0));
        // With its only other tab closed, the window falls back to Home.
        QCOMPARE(window->currentPage(), static_cast<QWidget*>(window->homeWidget()));
        // Reopened, it is the same page.
        window->onSelectedFuction(2);
        // The pointers are compared, so closing the tab must keep the page alive and not delete
        // it.
        QCOMPARE(window->currentPage(), live);
    }

    void closingTheWindowLogsTheLogoutOnce()
    {
        QCOMPARE(shelltest::loginAdmin(), 1);
        // Declared before the window, so it is destroyed after it and the sink can still write
        // here while the window goes away.
        QList<Pelko_LogInfo> rows;
        // Set after the login, so a record of the login itself would not be counted, and before
        // the close that is to be logged.
        setProgramLogSink([&rows](const Pelko_LogInfo& r) {
            rows << r;
            return 1;
        });
        auto window = makeWindow();
        // close() returns false if the window refuses to close, so this also shows that nothing
        // held it back.
        QVERIFY(window->close());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].LogType, 0);
        QCOMPARE(rows[0].SubLogType, 2);
        // The logout concerns no device or channel, and the record carries -1 in these fields, not
        // 0.
        QCOMPARE(rows[0].DeviceID, -1);
        QCOMPARE(rows[0].ChannelID, -1);
        QCOMPARE(rows[0].Count, -1);
        QCOMPARE(rows[0].Year, QDate::currentDate().year());
    }
};

SHELL_TEST(TestMainWindow);
#include "test_main_window.moc"
