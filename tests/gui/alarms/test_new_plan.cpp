// The new alarm plan dialog: stepping through its three pages, the source table filled from the
// checked channels of the tree once an alarm type is chosen, and Cancel.
#include "gui/alarms/CAlarmConfigNewPlanWidget.h"
#include "gui/app/ModelManager.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "tests/support/PageTest.h"

#include <QComboBox>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Looks in the check tree of the shared model manager, so it finds a device only once that tree
// holds it. The second case tests the result for null in its wait; its later calls use the item
// directly and rely on that wait.
QStandardItem* checkDevice(const QString& name)
{
    return CModelManager::instance()->findDeviceItem(MODEL_CHECK_TREE, pagetest::device(name));
}

// Takes the display text of each column, so a cell without text still adds an empty string and the
// list is as long as the model is wide.
QStringList row(const QStandardItemModel* model, int r)
{
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->index(r, c).data().toString();
    return texts;
}

// Checks or unchecks a device with its channels and tells the tree, as a click on its box does.
void setChecked(CDeviceTreeWidget* tree, QStandardItem* device, bool checked)
{
    // The channels and then the device get their new state before the tree is told, so whatever
    // the notice triggers reads a finished state.
    CModelManager::instance()->setChildrenCheckState(device, checked);
    device->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    tree->tree()->onCheckChanged(device->index());
}

} // namespace

// Both cases work on the process-wide model manager, so Qt Test's init slot, run before each of
// them, resets the pages first.
class TestNewPlan : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void thePagesAreSteppedThrough()
    {
        CAlarmConfigNewPlanWidget dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("NewPlanDlg"));
        QCOMPARE(dialog.size(), QSize(900, 700));
        QCOMPARE(dialog.tabs()->count(), 3);
        QCOMPARE(dialog.tabs()->tabText(2), QStringLiteral("Time"));
        dialog.show();
        QVERIFY(dialog.previousButton()->isHidden());
        QCOMPARE(dialog.nextButton()->text(), QStringLiteral("Next"));
        QTest::mouseClick(dialog.nextButton(), Qt::LeftButton);
        QCOMPARE(dialog.tabs()->currentIndex(), 1);
        QVERIFY(!dialog.previousButton()->isHidden());
        QCOMPARE(dialog.nextButton()->text(), QStringLiteral("Next"));
        QTest::mouseClick(dialog.nextButton(), Qt::LeftButton);
        QCOMPARE(dialog.tabs()->currentIndex(), 2);
        QCOMPARE(dialog.nextButton()->text(), QStringLiteral("Save"));
        // "Save" only moves the page number past the last page; "Previous" asks for the shown
        // page again, a second one goes back.
        QTest::mouseClick(dialog.nextButton(), Qt::LeftButton);
        // Three clicks of Next from page 0 give 3, one more than the last tab index 2. That is why
        // three clicks of Previous are needed to show tabs 2, 1 and 0.
        QCOMPARE(dialog.pageNumber(), 3);
        QCOMPARE(dialog.tabs()->currentIndex(), 2);
        QTest::mouseClick(dialog.previousButton(), Qt::LeftButton);
        QCOMPARE(dialog.tabs()->currentIndex(), 2);
        QTest::mouseClick(dialog.previousButton(), Qt::LeftButton);
        QCOMPARE(dialog.tabs()->currentIndex(), 1);
        QTest::mouseClick(dialog.previousButton(), Qt::LeftButton);
        QCOMPARE(dialog.tabs()->currentIndex(), 0);
        QVERIFY(dialog.previousButton()->isHidden());

        // The dialog was shown above, so its being invisible afterwards is the effect of Cancel.
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }

    void checkedChannelsAreListedOnceATypeIsChosen()
    {
        // The devices arrive while the event loop runs. Lobby must have its 8 channel rows before
        // child(2) can be used below.
        QVERIFY(pagetest::waitUntil([] {
            QStandardItem* gate = checkDevice("Gate");
            QStandardItem* lobby = checkDevice("Lobby");
            return gate && lobby && lobby->rowCount() == 8;
        }));
        CAlarmConfigNewPlanWidget dialog;
        CNewPlanSource* source = dialog.sourcePage();
        CDeviceTreeWidget* tree = source->deviceTree();
        QCOMPARE(tree->treeMode(), 3);
        QStandardItemModel* table = source->sourceModel();
        QCOMPARE(table->columnCount(), 4);
        QCOMPARE(table->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Channel Name"));
        QCOMPARE(source->alarmTypeBox()->itemText(1), QStringLiteral("Cameca Masking"));
        QCOMPARE(source->alarmTypeBox()->itemText(3), QStringLiteral("Vdieo Loss"));

        // "Null": nothing is listed.
        setChecked(tree, checkDevice("Gate"), true);
        // Gate stays checked in the model from here on, which is why its channel turns up in the
        // first listing below.
        QCOMPARE(table->rowCount(), 0);

        source->alarmTypeBox()->setCurrentIndex(1);
        // The text for the table is checked apart from the box's label, as the two differ for
        // index 1.
        QCOMPARE(source->alarmTypeText(), QStringLiteral("Camera Masking"));
        QCOMPARE(table->rowCount(), 0); // until the checks change
        QStandardItem* lobby = checkDevice("Lobby");
        // Clears Lobby's channels so that the single one checked next is its only entry.
        CModelManager::instance()->setChildrenCheckState(lobby, false);
        // Rows count from 0, so child(2) is the channel listed as "Lobby/3".
        lobby->child(2)->setCheckState(Qt::Checked);
        tree->tree()->onCheckChanged(lobby->child(2)->index());
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->index(0, 0).data().toString(), QStringLiteral("1"));
        QCOMPARE(table->index(1, 0).data().toString(), QStringLiteral("2"));
        // The names are sorted because the order of the devices in the table is not part of the
        // expectation; the running numbers in column 0 are.
        QStringList names = {table->index(0, 1).data().toString(), table->index(1, 1).data().toString()};
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Gate/1"), QStringLiteral("Lobby/3")}));
        QCOMPARE(table->index(0, 2).data().toString(), QStringLiteral("Camera Masking"));
        QCOMPARE(int(table->index(0, 1).data(Qt::TextAlignmentRole).toInt()), int(Qt::AlignCenter));

        // Another type leaves the rows as they are.
        source->alarmTypeBox()->setCurrentIndex(2);
        QCOMPARE(table->index(1, 2).data().toString(), QStringLiteral("Camera Masking"));
        QCOMPARE(table->rowCount(), 2);

        // The next change lists the checked channels anew, with the type now chosen.
        setChecked(tree, checkDevice("Gate"), false);
        // With Gate gone, Lobby/3 moves from a list of two to a list of one and is numbered "1".
        // Its type is now the text for index 2, and the fourth column stays empty.
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(row(table, 0), (QStringList{"1", "Lobby/3", "Motion Detect", ""}));

        // The checks live in the shared model and not in the dialog, so they are undone by hand.
        lobby->child(2)->setCheckState(Qt::Unchecked);
        lobby->setCheckState(Qt::Unchecked);
    }
};

PAGE_TEST(TestNewPlan);
#include "test_new_plan.moc"
