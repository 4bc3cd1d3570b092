// The colour panel, the PTZ panel with its pad, and the cruise dialog.
#include "gui/liveview/CColorControlWidget.h"
#include "gui/liveview/CPointTourDialog.h"
#include "gui/liveview/CPtzCtrlPanel.h"
#include "gui/liveview/SideBar.h"
#include "gui/widgets/FancyMessageBox.h"
#include "tests/gui/liveview/LiveViewTest.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <cmath>

namespace {

// Flattens each recorded emission to its first two integers, such as "6,1", so that one comparison
// checks values, order and count together. The spied signal must carry at least two arguments.
QStringList pairs(const QSignalSpy& spy)
{
    QStringList out;
    for (const auto& args : spy)
        out << QStringLiteral("%1,%2").arg(args.at(0).toInt()).arg(args.at(1).toInt());
    return out;
}

// A click on the pad at a point, delivered to whichever button the masks put there.
void clickPad(CPTZButtons* pad, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    // childAt() gives null where no child covers the point. The pad itself then takes the click,
    // so clicks beside the buttons are still delivered and can be shown to have no effect.
    QWidget* target = pad->childAt(at);
    if (!target)
        target = pad;
    // The point is given in pad coordinates, but QTest expects coordinates of the widget that
    // receives the event.
    const QPoint local = target->mapFrom(pad, at);
    QTest::mousePress(target, button, {}, local);
    QTest::mouseRelease(target, button, {}, local);
}

using lvtest::toastText;

} // namespace

class TestPanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lvtest::quietOffscreenNotes(); }

    void colourSliders()
    {
        // Only hue moves at first, so the three 64s in the first emission are the starting values.
        // The arguments run brightness, contrast, saturation, hue.
        CColorControlWidget panel(nullptr);
        QSignalSpy changed(&panel, &CColorControlWidget::colorChanged);
        QSignalSpy reset(&panel, &CColorControlWidget::defaultColor);
        panel.hueSlider()->setValue(80);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0), QVariantList({64, 64, 64, 80}));
        panel.brightnessSlider()->setValue(20);
        QCOMPARE(changed.at(1), QVariantList({20, 64, 64, 80}));
        QCOMPARE(panel.brightnessValue()->text(), QStringLiteral("20"));
        changed.clear();

        // Two separate spies could not tell which signal came first, so both handlers append to
        // one list.
        QStringList order;
        connect(&panel, &CColorControlWidget::colorChanged, &panel, [&](int b, int c, int s, int h) {
            order << QStringLiteral("changed %1 %2 %3 %4").arg(b).arg(c).arg(s).arg(h);
        });
        connect(&panel, &CColorControlWidget::defaultColor, &panel, [&] { order << "default"; });
        panel.resetButton()->click();
        // Brightness stood at 20 and hue at 80, so the reset moves two sliders. Still a single
        // colorChanged arrives, already holding all four new values, and defaultColor follows it.
        QCOMPARE(order, QStringList({"changed 64 64 64 64", "default"}));
        for (QSlider* s :
             {panel.brightnessSlider(), panel.hueSlider(), panel.contrastSlider(), panel.saturationSlider()})
            QCOMPARE(s->value(), 64);
        order.clear();

        // Setting values from code updates the labels but emits nothing; only a later slider move
        // reports.
        panel.setColorValues(10, 20, 30, 40);
        QVERIFY(order.isEmpty());
        QCOMPARE(panel.brightnessValue()->text(), QStringLiteral("10"));
        QCOMPARE(panel.contrastValue()->text(), QStringLiteral("20"));
        QCOMPARE(panel.saturationValue()->text(), QStringLiteral("30"));
        QCOMPARE(panel.hueValue()->text(), QStringLiteral("40"));
        // Moving a slider afterwards reports again, with the values just set.
        panel.contrastSlider()->setValue(21);
        QCOMPARE(order, QStringList({"changed 10 21 30 40"}));

        // colorDefault is a different signal from defaultColor: it carries the four current
        // values, while the reset signal is sent by the reset button.
        QSignalSpy saved(&panel, &CColorControlWidget::colorDefault);
        panel.onSetDefault();
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0), QVariantList({10, 21, 30, 40}));
        QCOMPARE(panel.resetButton()->objectName(), QStringLiteral("ColorToolButton"));
        // The panel is never shown here, so isVisible() would be false for each child; isHidden()
        // tells whether the button itself was hidden.
        QVERIFY(panel.setDefaultButton()->isHidden());
    }

    void padWedges_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<int>("code");
        // Each row pairs a wedge's centre angle with the command it sends: 0 to 3 for the
        // multiples of 90 degrees, 4 to 7 for the diagonals between them.
        const int table[8][2] = {{0, 0}, {45, 6}, {90, 3}, {135, 7}, {180, 1}, {225, 5}, {270, 2}, {315, 4}};
        for (const auto& row : table)
            QTest::newRow(qPrintable(QStringLiteral("%1 degrees").arg(row[0]))) << row[0] << row[1];
    }
    void padWedges()
    {
        QFETCH(int, degrees);
        QFETCH(int, code);
        CPtzCtrlPanel panel(nullptr);
        QSignalSpy ptz(&panel, &CPtzCtrlPanel::ptzContral);
        // Mid-ring, a little off the wedge's centre line.
        clickPad(panel.pad(), CPTZButtons::ringPoint(33, degrees + 10));
        // The press sends the command with 1 and the release sends it with 0. The row for 45
        // degrees clicks at 55 and expects "6,1" and then "6,0".
        QCOMPARE(pairs(ptz),
                 QStringList({QStringLiteral("%1,1").arg(code), QStringLiteral("%1,0").arg(code)}));
    }

    void padCentreOutsideAndOtherButtons()
    {
        CPtzCtrlPanel panel(nullptr);
        QSignalSpy ptz(&panel, &CPtzCtrlPanel::ptzContral);
        clickPad(panel.pad(), QPoint(46, 46));
        clickPad(panel.pad(), QPoint(2, 2)); // inside the frame, outside the ring
        clickPad(panel.pad(), QPoint(90, 88));
        QVERIFY(ptz.isEmpty());
        // Only the left button moves the camera: a right press on a wedge starts nothing.
        clickPad(panel.pad(), CPTZButtons::ringPoint(33, 315), Qt::RightButton);
        // The same point is tried with the middle button. Its wedge, centred on 315 degrees,
        // answers the left button with code 4.
        clickPad(panel.pad(), CPTZButtons::ringPoint(33, 315), Qt::MiddleButton);
        QVERIFY(ptz.isEmpty());

        // The codes do not follow one pattern: for zoom and focus the reducing button has the
        // lower code, for iris the adding one has.
        const struct
        {
            const char* tip;
            int code;
        } buttons[] = {{"ZoomReduce", 8}, {"ZoomAdd", 9},  {"FocusReduce", 10},
                       {"FocusAdd", 11},  {"IrisAdd", 12}, {"IrisReduce", 13}};
        for (const auto& b : buttons) {
            CCommandButton* button = panel.button(QString::fromLatin1(b.tip));
            QVERIFY2(button, b.tip);
            // Emptied on each turn, so the comparison sees only the current button's press and
            // release.
            ptz.clear();
            QTest::mousePress(button, Qt::LeftButton);
            QTest::mouseRelease(button, Qt::LeftButton);
            QCOMPARE(pairs(ptz),
                     QStringList({QStringLiteral("%1,1").arg(b.code), QStringLiteral("%1,0").arg(b.code)}));
        }
    }

    void speedPresetsAndCruises()
    {
        CPtzCtrlPanel panel(nullptr);
        QCOMPARE(panel.speedSlider()->value(), 5);
        QCOMPARE(panel.presetBox()->count(), 64);
        QSignalSpy ptz(&panel, &CPtzCtrlPanel::ptzContral);
        panel.speedSlider()->setValue(8);
        QCOMPARE(panel.speedValue()->text(), QStringLiteral("8"));
        // Index 11 is sent as preset 12, because presets count from 1. Selecting it emits nothing
        // by itself: the expected list goes straight from the speed's "24,8" to "14,12".
        panel.presetBox()->setCurrentIndex(11);
        panel.gotoButton()->click();
        panel.addButton()->click();
        panel.deleteButton()->click();
        panel.startButton()->click();
        panel.stopButton()->click();
        // Unlike the pad, these buttons send one command per click. Start and stop carry 1, not
        // the selected preset.
        QCOMPARE(pairs(ptz), QStringList({"24,8", "14,12", "15,12", "16,12", "17,1", "18,1"}));
    }

    void cruiseDialog()
    {
        CPtzCtrlPanel panel(nullptr);
        // The dialog belongs to the panel, and clicks in it are observed through the panel's
        // cruiseControl signal.
        CPointTourDialog* dialog = panel.cruiseDialog();
        QSignalSpy cruise(&panel, &CPtzCtrlPanel::cruiseControl);
        QVERIFY(!dialog->cruiseEdit()->isEnabled());
        QCOMPARE(dialog->stayEdit()->text(), QStringLiteral("5"));

        dialog->presetBox()->setCurrentIndex(2);
        dialog->addButton()->click();
        QCOMPARE(cruise.count(), 1);
        // Index 2 becomes preset 3, and the last value is the stay time, still at its initial 5.
        QCOMPARE(cruise.at(0), QVariantList({19, 1, 3, 5}));
        QCOMPARE(toastText(), QStringLiteral("Add preset succeed"));

        dialog->stayEdit()->setText(QStringLiteral("4"));
        dialog->addButton()->click();
        // A stay time of 4 is refused before anything is emitted, so the count remains 1. The 5
        // accepted above is the lowest value tried that passes.
        QCOMPARE(cruise.count(), 1);
        QCOMPARE(toastText(), QStringLiteral("Stay time must be more than 5 seconds"));

        dialog->removeButton()->click(); // no check of the stay time
        QCOMPARE(cruise.at(1), QVariantList({20, 1, 3, 4}));
        QCOMPARE(toastText(), QStringLiteral("Delete preset succeed"));

        dialog->clearButton()->click();
        // Clearing concerns no single preset, so preset and stay time are both sent as 0.
        QCOMPARE(cruise.at(2), QVariantList({21, 1, 0, 0}));
        QCOMPARE(toastText(), QStringLiteral("Clear preset succeed"));
    }

    void stayTimeTakesTwoDigitsAtMost()
    {
        CPointTourDialog dialog(nullptr);
        QLineEdit* stay = dialog.stayEdit();
        const struct
        {
            const char* typed;
            const char* kept;
        } cases[] = {{"12", "12"}, {"123", "12"}, {"05", "5"}, {"x", ""}, {"9", "9"}};
        for (const auto& c : cases) {
            stay->clear();
            stay->setFocus();
            // Typed key by key, because QLineEdit applies a validator to typing but not to
            // setText(). For "123" the third digit is dropped, and "05" ends as "5".
            QTest::keyClicks(stay, QString::fromLatin1(c.typed));
            QCOMPARE(stay->text(), QString::fromLatin1(c.kept));
        }
    }

    void sideBarShowsTheSharedPanels()
    {
        QWidget host;
        host.resize(300, 200);
        auto* bar = new SideBar(&host);
        auto* second = new SideBar(&host);
        QCOMPARE(bar->items().size(), 2);
        QCOMPARE(bar->sizeHint(), QSize(12, 120));
        bar->setLocked(true);
        QCOMPARE(bar->sizeHint(), QSize(40, 120));
        QVERIFY(SideBar::ptzPanel() && SideBar::colorPanel());
        // Being a child of the first bar, the PTZ panel is destroyed with it when host goes out of
        // scope.
        QVERIFY(SideBar::ptzPanel()->parent() == bar); // made once, by the first bar
        Q_UNUSED(second);

        // A child widget counts as visible only once its ancestors are shown, so this precedes the
        // visibility checks.
        host.show();
        QAction* ptz = bar->items().at(0);
        QAction* colour = bar->items().at(1);
        ptz->setChecked(true);
        QVERIFY(SideBar::ptzPanel()->isVisible());
        colour->setChecked(true);
        QVERIFY(SideBar::colorPanel()->isVisible());
        // Closing a panel by any means unchecks its item.
        SideBar::ptzPanel()->hide();
        // The panel was hidden directly, not through its action, so this checks the link from
        // panel back to item.
        QVERIFY(!ptz->isChecked());
        colour->setChecked(false);
        QVERIFY(!SideBar::colorPanel()->isVisible());
    }
};

LIVEVIEW_TEST(TestPanels);
#include "test_panels.moc"
