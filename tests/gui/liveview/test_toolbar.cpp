// The live view's tool bar, whole and split-only.
#include "gui/app/Skin.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "tests/gui/liveview/LiveViewTest.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Passed to the panel together with its length 9, so the two must change together.
const int kModes[] = {1, 4, 6, 8, 9, 16, 25, 36, 64};

// The tool buttons of a box in layout order, by tool tip.
QStringList toolTips(const QWidget* box)
{
    // Items without a widget, such as spacers, and widgets that are not tool buttons fail the cast
    // and are skipped, so only the order of the buttons counts.
    QStringList out;
    const QLayout* layout = box->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (auto* button = qobject_cast<QToolButton*>(layout->itemAt(i)->widget()))
            out << button->toolTip();
    return out;
}

QList<QGroupBox*> boxes(const CVToolBtnPanel& panel)
{
    // Layout order makes the split group the first entry and the function group, where there is
    // one, the second.
    QList<QGroupBox*> out;
    const QLayout* layout = panel.layout();
    for (int i = 0; i < layout->count(); ++i)
        if (auto* box = qobject_cast<QGroupBox*>(layout->itemAt(i)->widget()))
            out << box;
    return out;
}

QImage picture(const QIcon& icon)
{
    // Icons cannot be compared directly, so both sides are drawn at one size and put into one
    // pixel format. Without that, equal pictures could differ in format alone.
    return icon.pixmap(QSize(30, 30)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage skinPicture(const QString& name)
{
    // Goes through the same drawing as the button's icon, which keeps the two comparable pixel by
    // pixel.
    return picture(QIcon(skinPath() + QStringLiteral("/buttons/") + name));
}

} // namespace

// Buttons are looked up by what they stand for: split buttons by window count, function buttons by
// code, where 0 is maximize, 1 is save view and 2 is the tour.
class TestToolBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lvtest::quietOffscreenNotes(); }

    void layoutOfTheWholeBar()
    {
        CVToolBtnPanel panel(kModes, 9, nullptr, false);
        const QList<QGroupBox*> groups = boxes(panel);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(toolTips(groups[0]),
                 QStringList({"1 Split", "4 Split", "6 Split", "8 Split", "9 Split", "16 Split", "25 Split",
                              "36 Split", "64 Split", "Maximize Window"}));
        QCOMPARE(toolTips(groups[1]), QStringList({"Save View", "Tour"}));
        for (QGroupBox* box : groups)
            QCOMPARE(box->objectName(), QStringLiteral("VToolBtnPanelGroup"));

        QToolButton* split16 = panel.splitButton(16);
        QVERIFY(split16);
        QCOMPARE(split16->objectName(), QStringLiteral("VToolBtn"));
        QCOMPARE(split16->size(), QSize(30, 26));
        QCOMPARE(picture(split16->icon()), skinPicture("split16.png"));
        // Guards the comparison above: if no picture loaded at all, both images would be empty and
        // equal, and this check would fail.
        QVERIFY(picture(split16->icon()) != skinPicture("split9.png"));
        QCOMPARE(panel.functionButton(1)->size(), QSize(30, 30));
        QCOMPARE(picture(panel.functionButton(0)->icon()), skinPicture("MaximazeWindow.png"));
        QCOMPARE(picture(panel.functionButton(1)->icon()), skinPicture("SaveView.png"));
        // The tour button is not a separate button but function 2 under another name.
        QCOMPARE(panel.tourButton(), panel.functionButton(2));
    }

    void clicksReportSplitsAndFunctions()
    {
        CVToolBtnPanel panel(kModes, 9, nullptr, false);
        QSignalSpy modes(&panel, &CVToolBtnPanel::changeWindowMode);
        QSignalSpy functions(&panel, &CVToolBtnPanel::triggerFunction);
        // Clicked out of layout order, so a signal that carried the button's position instead of
        // its window count would be caught: 9 is the fifth button.
        for (int count : {9, 1, 64})
            QTest::mouseClick(panel.splitButton(count), Qt::LeftButton);
        for (int function : {2, 0, 1})
            QTest::mouseClick(panel.functionButton(function), Qt::LeftButton);
        QCOMPARE(modes.size(), 3);
        QCOMPARE(modes.at(0).at(0).toInt(), 9);
        QCOMPARE(modes.at(1).at(0).toInt(), 1);
        QCOMPARE(modes.at(2).at(0).toInt(), 64);
        QCOMPARE(functions.size(), 3);
        QCOMPARE(functions.at(0).at(0).toInt(), 2);
        QCOMPARE(functions.at(1).at(0).toInt(), 0);
        QCOMPARE(functions.at(2).at(0).toInt(), 1);
    }

    void tourButtonFollowsTheTourState()
    {
        CVToolBtnPanel panel(kModes, 9, nullptr, false);
        QCOMPARE(picture(panel.tourButton()->icon()), skinPicture("StartTour.png"));
        // The panel listens to its own signal. Emitting it from here does what a change of the
        // tour state would do, with no tour needed.
        emit panel.updateTourStatus(true);
        QCOMPARE(picture(panel.tourButton()->icon()), skinPicture("StopTour.png"));
        emit panel.updateTourStatus(false);
        QCOMPARE(picture(panel.tourButton()->icon()), skinPicture("StartTour.png"));
        // No record-all button: the record state changes nothing and breaks nothing.
        panel.onUpdateRecordStatus(true);
        QCOMPARE(picture(panel.tourButton()->icon()), skinPicture("StartTour.png"));
    }

    void splitOnlyBarHasNoFunctions()
    {
        // The order and the content of this array decide the bar: 16 is not in it, so
        // splitButton(16) gives null below.
        const int modes[] = {1, 4, 9};
        CVToolBtnPanel panel(modes, 3, nullptr, true);
        const QList<QGroupBox*> groups = boxes(panel);
        QCOMPARE(groups.size(), 1);
        QCOMPARE(toolTips(groups[0]), QStringList({"1 Split", "4 Split", "9 Split"}));
        // Lookups on a bar without the function group give null, so callers have to check before
        // they use the result.
        QVERIFY(!panel.functionButton(0));
        QVERIFY(!panel.tourButton());
        QVERIFY(!panel.splitButton(16));
        QSignalSpy modesSpy(&panel, &CVToolBtnPanel::changeWindowMode);
        QSignalSpy functions(&panel, &CVToolBtnPanel::triggerFunction);
        // The split-only bar still reports clicks through the same signal as the whole bar.
        QTest::mouseClick(panel.splitButton(4), Qt::LeftButton);
        QCOMPARE(modesSpy.size(), 1);
        QCOMPARE(modesSpy.at(0).at(0).toInt(), 4);
        emit panel.updateTourStatus(true); // nothing to change, nothing to break
        QCOMPARE(functions.size(), 0);
    }
};

LIVEVIEW_TEST(TestToolBar);
#include "test_toolbar.moc"
