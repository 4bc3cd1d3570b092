/*
 * Checks how a disabled page or table is covered by its loading overlay, and how device upgrade
 * reports change the page's overlay. TestLoading drives one page per test through setEnabled,
 * resize and updateUpgradeProgress, then reads back the overlay, the signals and the rendered
 * pixels. The table tests build their own widgets and compare the overlay's geometry with the
 * view's. The kit providers and the box from FancyMessageBox::instance() outlive a single test, so
 * cleanup resets the providers, and the tests that read the toast text set or trigger it first.
 */
#include "gui/widgets/CItemOperationWidget.h"
#include "gui/widgets/CLoadingTableView.h"
#include "gui/widgets/CLoadingWidget.h"
#include "gui/widgets/FancyMessageBox.h"
#include "gui/widgets/KitEnvironment.h"
#include "tests/gui/widgets/KitTest.h"
#include "tests/support/Readability.h"
#include "tools/screens/SampleSkin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {
// Looks the label up by object name, so the spelling here has to match the one the overlay gives
// it. findChild returns null when there is no such child, which the first test checks before it
// reads the size.
QLabel* pictureOf(QWidget* overlay)
{
    return overlay->findChild<QLabel*>("PageDisabledForwordPic");
}

// Renders the page together with its children and succeeds on the first bluish pixel in a 9 x 9
// square around the expected dot.
bool showsTheLoadingDots(QWidget* page)
{
    // The first frame's top dot sits 40 px above the picture's centre, which is the page's.
    const QImage image = page->grab().toImage();
    // On the 400 x 300 page the centre is (199, 149), so the search is around (199, 109).
    const QPoint dot = page->rect().center() - QPoint(0, 40);
    for (int dx = -4; dx <= 4; ++dx)
        for (int dy = -4; dy <= 4; ++dy) {
            const QColor c = image.pixelColor(dot + QPoint(dx, dy));
            // Gray pixels have equal red and blue and never match, so plain gray text or
            // background is not taken for a dot. With red at 60, blue has to be at least 101.
            if (c.blue() > c.red() + 40)
                return true;
        }
    return false;
}
} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so no row sees the
// overlay state that another one left.
class TestLoading : public QObject
{
    Q_OBJECT

    CLoadingWidget* m_page = nullptr;

private slots:
    void init()
    {
        m_page = new CLoadingWidget;
        m_page->resize(400, 300);
        auto* layout = new QHBoxLayout(m_page);
        layout->addWidget(new QPushButton("Apply"));
        m_page->show();
        // isVisible() is true only while the ancestors are shown too, so the overlay checks need
        // the page on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
    }
    void cleanup()
    {
        // The page owns its layout and button, so this frees them as well. The providers are reset
        // afterwards to keep a test's skin path or device name out of the next one.
        delete m_page;
        kit::setDeviceNameProvider(nullptr);
        kit::setSkinPathProvider(nullptr);
    }

    void overlayIsBuiltWithTheRunningPicture()
    {
        QLabel* picture = pictureOf(m_page->overlay());
        QVERIFY(picture);
        QCOMPARE(picture->size(), QSize(124, 124));
        QVERIFY(picture->movie());
        QVERIFY(picture->movie()->isValid());
        // isHidden() asks for the widget's own state. A check with !isVisible() would pass just
        // because the overlay around it is not shown.
        QVERIFY(m_page->upgradeCaption()->isHidden());
        QCOMPARE(m_page->upgradeProgress()->size(), QSize(300, 30));
        QVERIFY(m_page->upgradeProgress()->isHidden());
    }

    void disablingShowsTheOverlayEnablingHidesIt()
    {
        QSignalSpy shown(m_page, &CLoadingWidget::showLoading);
        QSignalSpy hidden(m_page, &CLoadingWidget::hideLoading);
        QMovie* movie = pictureOf(m_page->overlay())->movie();
        m_page->setEnabled(false);
        QCOMPARE(shown.count(), 1);
        QVERIFY(m_page->overlay()->isVisible());
        QCOMPARE(m_page->overlay()->geometry(), m_page->rect());
        QCOMPARE(movie->state(), QMovie::Running);
        QVERIFY(showsTheLoadingDots(m_page));

        m_page->setEnabled(true);
        QCOMPARE(hidden.count(), 1);
        QVERIFY(!m_page->overlay()->isVisible());
        QCOMPARE(movie->state(), QMovie::NotRunning);
        QVERIFY(!showsTheLoadingDots(m_page));
    }

    void overlayFollowsResizesAndKeepsThePictureCentred()
    {
        m_page->setEnabled(false);
        m_page->resize(640, 480);
        QCOMPARE(m_page->overlay()->geometry(), QRect(0, 0, 640, 480));
        // The movie keeps running during the resize, so the dots are polled for up to 5 s instead
        // of being read once.
        QTRY_VERIFY_WITH_TIMEOUT(showsTheLoadingDots(m_page), 5000);
        const QRect picture = pictureOf(m_page->overlay())->geometry();
        // One pixel of slack is needed: a 124-pixel picture centred in 640 starts at 258 and ends
        // at 381, and QRect::center() rounds that down to 319.
        QVERIFY(qAbs(picture.center().x() - 320) <= 1);
        QVERIFY(qAbs(picture.center().y() - 240) <= 1);
    }

    void missingPictureStillCoversThePage()
    {
        // The path is changed before a second page is built, because m_page was already made in
        // init with the usual skin.
        kit::setSkinPathProvider([] { return kittest::skinDir() + "/missing"; });
        CLoadingWidget page;
        page.resize(300, 200);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.setEnabled(false);
        QVERIFY(page.overlay()->isVisible());
        QVERIFY(!pictureOf(page.overlay())->movie());
        QCOMPARE(page.overlay()->geometry(), page.rect());
        // A drawn indicator in the picture's place, in the text colour.
        QLabel* picture = pictureOf(page.overlay());
        QVERIFY(picture->isVisible());
        const QImage shown = pelko::test::widgetPicture(page.grab().toImage(), &page, picture);
        QVERIFY2(pelko::test::textContrast(shown) >= 3.0,
                 qPrintable(QString::number(pelko::test::textContrast(shown))));
    }

    void upgradeProgressByState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        // The state picks the caption and the range: 3 and 4 run from 0 to 100, 5 from 1 to 99. A
        // progress of 0 in state 5 is therefore raised to 1.
        QTest::newRow("downloading") << 3 << 40 << "Downloading" << 0 << 100 << 40;
        QTest::newRow("sending") << 4 << 70 << "SendData" << 0 << 100 << 70;
        QTest::newRow("upgrading at 0 shows the minimum") << 5 << 0 << "Upgrading" << 1 << 99 << 1;
        QTest::newRow("upgrading") << 5 << 50 << "Upgrading" << 1 << 99 << 50;
    }
    void upgradeProgressByState()
    {
        QFETCH(int, state);
        QFETCH(int, progress);
        QFETCH(QString, caption);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QSignalSpy upgrading(m_page, &CLoadingWidget::showUpgrading);
        m_page->updateUpgradeProgress(7, 0, 0, progress, state, 0);
        QCOMPARE(upgrading.count(), 1);
        // The page was never disabled here, so the report alone has to bring up the overlay.
        QVERIFY(m_page->overlay()->isVisible());
        QCOMPARE(m_page->upgradeCaption()->text(), caption);
        QVERIFY(m_page->upgradeCaption()->isVisible());
        QCOMPARE(m_page->upgradeProgress()->minimum(), minimum);
        QCOMPARE(m_page->upgradeProgress()->maximum(), maximum);
        QCOMPARE(m_page->upgradeProgress()->value(), value);
        QVERIFY(!pictureOf(m_page->overlay())->isVisible()); // the picture gives way
    }

    void upgradeEndShowsTheToastAndLeaves_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("toast");
        QTest::newRow("failed") << 0 << "Device:Gate Upgrade Failed";
        QTest::newRow("success") << 1 << "Device:Gate Upgrade Success";
    }
    void upgradeEndShowsTheToastAndLeaves()
    {
        QFETCH(int, state);
        QFETCH(QString, toast);
        // The toast names the device by its name, as the device list does.
        kit::setDeviceNameProvider([](long id) { return id == 7 ? QString("Gate") : QString(); });
        // An upgrade in progress comes first, so that there is an overlay, a caption and a bar for
        // the end state to hide.
        m_page->updateUpgradeProgress(7, 0, 0, 40, 3, 0);
        QSignalSpy hidden(m_page, &CLoadingWidget::hideUpgrading);
        m_page->updateUpgradeProgress(7, 0, 0, 100, state, 0);
        QCOMPARE(FancyMessageBox::instance()->text(), toast);
        QCOMPARE(hidden.count(), 1);
        QVERIFY(!m_page->overlay()->isVisible());
        QVERIFY(m_page->upgradeCaption()->isHidden());
        QVERIFY(m_page->upgradeProgress()->isHidden());
    }

    // Without a name provider the name is empty, and the toast keeps the space that follows it:
    // "Device:" + "" + " Upgrade Success". The end state arrives here with no earlier progress
    // report, and still sets the toast.
    void unknownDeviceGivesAnEmptyName()
    {
        m_page->updateUpgradeProgress(99, 0, 0, 0, 1, 0);
        QCOMPARE(FancyMessageBox::instance()->text(), QString("Device: Upgrade Success"));
    }

    void stateTwoChangesNothing()
    {
        QSignalSpy upgrading(m_page, &CLoadingWidget::showUpgrading);
        QSignalSpy hidden(m_page, &CLoadingWidget::hideUpgrading);
        // Plants a known text in the shared box. Finding it unchanged shows that state 2 raised no
        // toast.
        FancyMessageBox::instance()->setText("before");
        m_page->updateUpgradeProgress(7, 0, 0, 30, 2, 0);
        QCOMPARE(upgrading.count(), 0);
        QCOMPARE(hidden.count(), 0);
        QCOMPARE(FancyMessageBox::instance()->text(), QString("before"));
        QVERIFY(m_page->upgradeCaption()->isHidden());
    }
};

class TestLoadingTable : public QObject
{
    Q_OBJECT

private slots:
    void createdDisabledShowsItsOverlayOnFirstShow()
    {
        CLoadingTableView view;
        view.resize(300, 200);
        view.setEnabled(false);
        // The spy is attached after setEnabled(false), so it counts just the signals sent from the
        // show onwards.
        QSignalSpy shown(&view, &CLoadingTableView::showLoading);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(shown.count() >= 1);
        QVERIFY(view.overlay()->isVisible());
        QCOMPARE(view.overlay()->geometry(), view.rect());
        view.setEnabled(true);
        QVERIFY(!view.overlay()->isVisible());
    }

    void enabledViewShowsNoOverlay()
    {
        CLoadingTableView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!view.overlay()->isVisible());
        // The other order from the test above: the view is already on screen when it is disabled,
        // and the overlay must then follow a resize.
        view.setEnabled(false);
        QVERIFY(view.overlay()->isVisible());
        view.resize(500, 400);
        QCOMPARE(view.overlay()->size(), QSize(500, 400));
    }

    void operationRowAdoptsItsButtons()
    {
        CItemOperationWidget row;
        QCOMPARE(row.objectName(), QString("ItemOperationWidget"));
        // Created without a parent: addWidget has to reparent the button, which also makes the row
        // its owner and the one that deletes it.
        auto* edit = new QToolButton;
        edit->setObjectName("EditDeviceButton");
        row.addWidget(edit, -1);
        QCOMPARE(edit->parentWidget(), &row);
        QCOMPARE(row.layout()->count(), 1);
        QCOMPARE(row.layout()->spacing(), 0);
        QCOMPARE(row.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
        // A null widget must add no layout item, so the count stays at 1.
        row.addWidget(nullptr, -1);
        QCOMPARE(row.layout()->count(), 1);
    }
};

KIT_TEST(TestLoading);
KIT_TEST(TestLoadingTable);
#include "test_loading.moc"
