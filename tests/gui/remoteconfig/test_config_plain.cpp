// The device configuration window of a broken install, whose application folder has no skin: the
// plain style stands in, and every tab of the tabbed functions reads once the device has answered,
// and a page waiting for its answer shows that it is loading.
#include "gui/app/AppDirectory.h"
#include "gui/app/Skin.h"
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/widgets/CButtonPanel.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/remoteconfig/ConfigWorld.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"
#include "tests/support/Readability.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <chrono>

using namespace rctest;
using namespace configworld;

namespace {

// Milliseconds, the upper limit of each polling wait below; the waits end as soon as their
// condition holds, so a passing run seldom comes near it.
constexpr int kWait = 10000;

// Asks the three groups in turn. A button that is explicitly hidden counts as absent, so null
// means the panel does not offer the function and callers must check for it.
QAbstractButton* functionButton(CDeviceConfigWidget* w, int code)
{
    for (int group : {CDeviceConfigPanel::GroupGeneral, CDeviceConfigPanel::GroupAlarm,
                      CDeviceConfigPanel::GroupStorage}) {
        if (QAbstractButton* button = w->panel()->group(group)->button(code); button && !button->isHidden())
            return button;
    }
    return nullptr;
}

// Every configuration page the user sees in the window has its device's answer.
bool answered(CDeviceConfigWidget* w)
{
    // Being enabled is the sign that a page's answer is in. Pages on tabs that are not in front
    // are skipped, since isVisibleTo() is false for them; they may still be waiting.
    for (CConfigPageBase* page : w->findChildren<CConfigPageBase*>()) {
        if (page->isVisibleTo(w) && !page->isEnabled())
            return false;
    }
    return true;
}

} // namespace

// Runs the real window against the simulated recorder with the skin folder moved aside. The folder
// stays away for the whole class, while the device world is reset before each data row.
class TestConfigPlainStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The install lost its skin folder before the program started.
        QVERIFY(QDir().rename(appDirectory() + QStringLiteral("/skin"),
                              appDirectory() + QStringLiteral("/skin-gone")));
        // Must come after the rename, so that the skin is looked for in a folder that is gone; the
        // reported problem proves that the cases really run without it.
        installSkin();
        QVERIFY(!skinProblem().isEmpty());
    }

    // The window goes first, while the folder is still away, and then the folder gets its name
    // back for whatever uses this application folder next.
    void cleanupTestCase()
    {
        dropWindow();
        QDir().rename(appDirectory() + QStringLiteral("/skin-gone"),
                      appDirectory() + QStringLiteral("/skin"));
    }

    void init() { pagetest::reset(); }

    // Channel -1 binds the device as a whole and 0 its first channel; the code is that of the
    // function whose button is clicked.
    void everyTabReadsWithoutTheSkin_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("code");
        QTest::newRow("Network") << -1 << 17;
        QTest::newRow("Tool Manager") << -1 << 31;
        QTest::newRow("Channel Manager") << -1 << 32;
        QTest::newRow("Video Detect") << 0 << 23;
    }

    // Binds, waits for the abilities, opens the function by its button and then visits tab after
    // tab, collecting what cannot be read. Faults are gathered over all tabs and checked once at
    // the end, so one failure lists them all.
    void everyTabReadsWithoutTheSkin()
    {
        QFETCH(int, channel);
        QFETCH(int, code);
        CDeviceConfigWidget* w = window();
        w->onReturnMainPanel();
        QVERIFY(bindAndWait(w, lobby(), channel));
        QTRY_VERIFY_WITH_TIMEOUT(w->panel()->isEnabled(), kWait);
        QAbstractButton* button = functionButton(w, code);
        QVERIFY(button);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled() && button->isVisible(), kWait);
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget* container = w->page(code);
        QTRY_COMPARE_WITH_TIMEOUT(w->currentPage(), container, kWait);
        auto* tabs = container->findChild<QTabWidget*>();
        QVERIFY(tabs);
        QVERIFY(tabs->count() > 0);

        QStringList faults;
        int labels = 0;
        for (int i = 0; i < tabs->count(); ++i) {
            // A tab that is hidden or disabled for this device cannot be clicked, and waiting for
            // it to become current would time out.
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i))
                continue;
            QTabBar* bar = tabs->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            QTRY_COMPARE_WITH_TIMEOUT(tabs->currentIndex(), i, kWait);
            // The texts are judged only after the answer, because a page still waiting is disabled
            // and lies under its overlay.
            QTRY_VERIFY2_WITH_TIMEOUT(answered(w), qPrintable(tabs->tabText(i)), kWait);
            faults << pelko::test::unreadable(w, container, tabs->tabText(i), &labels);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // An empty fault list proves nothing if no label was looked at.
        QVERIFY(labels > 0);
    }

    // The delay is set only after the panel has its abilities, so that it is the page's own read
    // that is held up and the overlay stays long enough to be grabbed.
    void aLoadingPageShowsItWithoutTheSkin()
    {
        CDeviceConfigWidget* w = window();
        w->onReturnMainPanel();
        QVERIFY(bindAndWait(w, lobby(), -1));
        QTRY_VERIFY_WITH_TIMEOUT(w->panel()->isEnabled(), kWait);
        // The recorder is slow to answer: the page waits under its overlay.
        devsim::World::instance().setAnswerDelay(kLobbyInWorld, std::chrono::milliseconds(3000));
        QAbstractButton* button = functionButton(w, 29);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        auto* page = qobject_cast<CLoadingWidget*>(w->page(29));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->overlay()->isVisible(), kWait);
        auto* picture = page->overlay()->findChild<QLabel*>(QStringLiteral("PageDisabledForwordPic"));
        QVERIFY(picture);
        QVERIFY(picture->isVisible());
        // Something that stands out from the overlay's background, in the picture's place.
        const double c =
            pelko::test::textContrast(pelko::test::widgetPicture(w->grab().toImage(), w, picture));
        // The delay is lifted as soon as the picture is taken and before the contrast is judged,
        // so a poor contrast does not leave the recorder slow for later cases.
        devsim::World::instance().setAnswerDelay(kLobbyInWorld, std::chrono::milliseconds(0));
        QVERIFY2(c >= 3.0, qPrintable(QString::number(c)));
        // The held answer still has to arrive, and with it the page becomes usable and the overlay
        // goes away.
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnabled(), kWait);
        QVERIFY(!page->overlay()->isVisible());
    }
};

PAGE_TEST(TestConfigPlainStyle);
#include "test_config_plain.moc"
