// The tour configuration page, the tour project dialog and a tour run, against the real library
// on the demo world.
#include "gui/app/AppDirectory.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CTourConfigWidget.h"
#include "gui/liveview/CTourProjectConfig.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/liveview/QSubWidget.h"
#include "gui/liveview/VideoWindowKinds.h"
#include "gui/widgets/ByteLimit.h"
#include "gui/widgets/CElidedLabel.h"
#include "gui/widgets/CMyListView.h"
#include "gui/widgets/FancyMessageBox.h"
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/liveview/WorldSession.h"
#include "tests/support/TypeText.h"

#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTest>
#include <cstring>

using worldsession::session;
using worldsession::waitUntil;

namespace {

// One bound window of a project: window is the index into WndInfo, channel counts from 0, and
// stream is 0 for the main stream and 1 for the sub stream.
struct Binding
{
    int window;
    long device;
    int channel;
    int stream;
};

// Builds a record in memory only; storeProject puts it into the library. No range is checked here:
// stay may lie outside what the dialog accepts, and each window must be a valid index into
// WndInfo.
Pelko_ProjectInfo makeProject(const char* name, int stay, int mode, const QList<Binding>& bindings = {})
{
    Pelko_ProjectInfo p;
    // Zeroing comes first: it leaves each window unbound until the loop below marks it, and it
    // supplies the NUL that strncpy leaves out when a name fills its 63 bytes.
    std::memset(&p, 0, sizeof p);
    std::strncpy(p.Name, name, sizeof p.Name - 1);
    p.StayTime = stay;
    p.WindowMode = mode;
    for (const Binding& b : bindings) {
        Pelko_ProjectWndInfo& e = p.WndInfo[b.window];
        e.isValid = 1;
        e.DeviceID = int32_t(b.device);
        e.Channel = b.channel;
        e.Stream = b.stream;
    }
    return p;
}

// Stores a project straight in the library (no page hears of it); its tour index.
int storeProject(Pelko_ProjectInfo p)
{
    // The library writes the new index into the record it is given. p is a copy, so the caller's
    // record does not change; -1 means the library refused it.
    return Pelko_Client_AppendTourProject(&p) == 1 ? p.TourIndex : -1;
}

// Walks the store in the library's own order. The tests rely on a newly added project coming last.
QList<int> storedIndexes()
{
    QList<int> out;
    Pelko_ProjectInfo p;
    for (int r = Pelko_Client_GetFirstTourProject(&p); r > 0; r = Pelko_Client_GetNextTourProject(&p))
        out << p.TourIndex;
    return out;
}

// Zeroed before the lookup, so an index that is not found does not hand back leftover memory. The
// result of the lookup is not reported.
Pelko_ProjectInfo stored(int tourIndex)
{
    Pelko_ProjectInfo p;
    std::memset(&p, 0, sizeof p);
    Pelko_Client_GetTourProject(tourIndex, &p);
    return p;
}

// No tour runs and the store is empty.
void clearProjects()
{
    // The tour stops first, so that none is stepping through projects while they are removed.
    Pelko_Client_StopTour();
    // The list is complete before the first removal, so the walk through the store is not
    // disturbed by deleting under it.
    for (int index : storedIndexes())
        Pelko_Client_RemoveTourProject(index);
}

// The toast's text after the action, empty when it showed nothing new.
QString toastAfter(const std::function<void()>& action)
{
    // The toast is one shared object that keeps its last text. Clearing it first lets a repeat of
    // the same message count as new, and lets silence be told from an old message.
    FancyMessageBox* toast = FancyMessageBox::instance();
    toast->setText(QString());
    action();
    return toast->text();
}

// Gives the place as "row,column rowsxcolumns": "2,0 2x1" is row 2, column 0, two rows high and
// one column wide. A widget that is not in the layout gives "none" instead of failing.
QString cellOf(QGridLayout* layout, QWidget* w)
{
    const int index = layout->indexOf(w);
    if (index < 0)
        return QStringLiteral("none");
    int row = 0, column = 0, rows = 0, columns = 0;
    layout->getItemPosition(index, &row, &column, &rows, &columns);
    return QStringLiteral("%1,%2 %3x%4").arg(row).arg(column).arg(rows).arg(columns);
}

// The label of a window that holds no channel.
const char* const kUnbound = "Unbinding Channel";

// The row of a channel in the shared device tree, as the dialog's tree panel shows it.
QModelIndex channelRow(long device, int channel)
{
    // The channel number is used as the child row, so this holds as long as a device's channels
    // stand in order from 0. An unknown device or channel gives an invalid index, which callers
    // check where it matters.
    QStandardItem* item = CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, device);
    return item && item->child(channel) ? item->child(channel)->index() : QModelIndex();
}

// The row of a saved view in the panel's view list.
QModelIndex viewRow(CDeviceTreeWidget* panel, const QString& name)
{
    // Returns the first row with exactly this name, or an invalid index when there is none.
    QAbstractItemModel* model = panel->viewList()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name)
            return model->index(row, 0);
    }
    return {};
}

// Runs the tree's context menu of a row and picks the entry with the text.
void pickFromMenu(CDeviceTreeWidget* panel, const QModelIndex& row, const QString& entry)
{
    // A menu would wait for a user, so this hook gets the menu and triggers the entry by its text.
    // An entry that is not there triggers nothing, and the caller sees that as a missing effect.
    CDeviceTree::setMenuRunner([entry](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->text() == entry)
                action->trigger();
        }
    });
    panel->tree()->onRightClicked(row);
    // The hook is static and shared by all device trees, so it is taken out again before the next
    // test opens a menu.
    CDeviceTree::setMenuRunner({});
}

} // namespace

// The pages here read the store when they are built, so each test stores its projects first and
// creates the page afterwards.
class TestTourPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lvtest::quietOffscreenNotes(); }
    // Qt Test runs this before each test function and each data row, so a row never sees the
    // projects of the row before.
    void init() { clearProjects(); }
    void cleanupTestCase() { clearProjects(); }

    void tilesSixToARow_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("removeOrdinal"); // 1-based tile to delete from its close button; 0 none
        QTest::addColumn<QStringList>("tileCells");
        QTest::addColumn<QString>("addCell");
        // Tile n, counted from 0, stands at row 2 * (n / 6), column n % 6, and is two rows high.
        // The add button takes the next place but sits in its lower row: after six tiles that is
        // row 2 + 1 = 3, column 0.
        QTest::newRow("six") << 6 << 0
                             << QStringList{"0,0 2x1", "0,1 2x1", "0,2 2x1", "0,3 2x1", "0,4 2x1", "0,5 2x1"}
                             << "3,0 1x1";
        QTest::newRow("seven") << 7 << 0 << QStringList{"0,0 2x1", "0,1 2x1", "0,2 2x1", "0,3 2x1",
                                                        "0,4 2x1", "0,5 2x1", "2,0 2x1"}
                               << "3,1 1x1";
        // The gap closes: the fourth and fifth tiles move one column left, and the add button
        // follows to column 4.
        QTest::newRow("third of five removed")
            << 5 << 3 << QStringList{"0,0 2x1", "0,1 2x1", "0,2 2x1", "0,3 2x1"} << "1,4 1x1";
        // The second row empties, so the add button moves back from column 1 to column 0 of that
        // row.
        QTest::newRow("last of seven removed")
            << 7 << 7 << QStringList{"0,0 2x1", "0,1 2x1", "0,2 2x1", "0,3 2x1", "0,4 2x1", "0,5 2x1"}
            << "3,0 1x1";
    }

    void tilesSixToARow()
    {
        QFETCH(int, stored);
        QFETCH(int, removeOrdinal);
        QFETCH(QStringList, tileCells);
        QFETCH(QString, addCell);
        QList<int> indexes;
        for (int i = 0; i < stored; ++i)
            indexes << storeProject(makeProject(qPrintable(QStringLiteral("P%1").arg(i + 1)), 20, 4));
        CTourConfigWidget page(nullptr);
        QCOMPARE(page.tileCount(), stored);
        if (removeOrdinal > 0) {
            // Takes the index out of the expected list as well, so the list can be compared with
            // the store and the remaining tiles below.
            const int removed = indexes.takeAt(removeOrdinal - 1);
            page.tile(removed)->closeButton()->click();
            // The tile must be gone as soon as the click returns; there is no waiting for a later
            // event.
            QVERIFY(!page.tile(removed));
            QVERIFY(!storedIndexes().contains(removed));
        }
        QCOMPARE(storedIndexes(), indexes);
        QStringList cells;
        for (int index : indexes) {
            QVERIFY(page.tile(index));
            cells << cellOf(page.tileLayout(), page.tile(index));
        }
        QCOMPARE(cells, tileCells);
        // The button has to move with each change of the tile count, or it would share a cell with
        // a tile.
        QCOMPARE(cellOf(page.tileLayout(), page.addButton()), addCell);
    }

    void withoutProjectsTheAddButtonTakesTheFirstTilesPlace()
    {
        // Positions are only meaningful once the page is laid out, so the page is shown at a fixed
        // size and exposed before it is measured. The same size for both pages makes their points
        // comparable.
        auto shownAt = [](CTourConfigWidget& page, QWidget* w) {
            page.resize(1200, 700);
            page.show();
            return QTest::qWaitForWindowExposed(&page) ? w->mapTo(&page, QPoint(0, 0)) : QPoint(-1, -1);
        };
        QPoint add;
        {
            // The scope ends the empty page before the project is stored, so the second page is a
            // fresh one that reads the store with one tile.
            CTourConfigWidget page(nullptr);
            QCOMPARE(page.tileCount(), 0);
            add = shownAt(page, page.addButton());
        }
        const int index = storeProject(makeProject("Lobby", 30, 4));
        CTourConfigWidget page(nullptr);
        const QPoint tile = shownAt(page, page.tile(index));
        // Centred in its cell, the button may sit a few pixels off the tile's corner.
        QVERIFY2((add - tile).manhattanLength() <= 12,
                 qPrintable(QStringLiteral("add button at %1,%2, first tile at %3,%4")
                                .arg(add.x())
                                .arg(add.y())
                                .arg(tile.x())
                                .arg(tile.y())));
    }

    void tileTextAndEditingThroughTheDialog()
    {
        const int lobby = storeProject(makeProject("Lobby", 30, 4));
        CTourConfigWidget page(nullptr);
        CTourNodeWidget* tile = page.tile(lobby);
        QVERIFY(tile);
        QCOMPARE(tile->titleLabel()->text(), QStringLiteral("Lobby--Stay 30 S"));
        // The dialog does not exist until it is first needed, so projectDialog() can be null.
        QVERIFY(!page.projectDialog());

        tile->previewButton()->click();
        CTourProjectConfig* dialog = page.projectDialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->editedIndex(), lobby);
        QCOMPARE(dialog->nameEditor()->text(), QStringLiteral("Lobby"));
        QCOMPARE(dialog->stayEditor()->text(), QStringLiteral("30"));
        dialog->nameEditor()->setText(QStringLiteral("Hall"));
        dialog->stayEditor()->setText(QStringLiteral("45"));
        dialog->saveButton()->click();
        QVERIFY(!dialog->isVisible());
        // The tile object from before the edit shows the new text, so an edit updates the tile in
        // place.
        QCOMPARE(tile->titleLabel()->text(), QStringLiteral("Hall--Stay 45 S"));
        QCOMPARE(stored(lobby).StayTime, 45);
        QCOMPARE(QByteArray(stored(lobby).Name), QByteArray("Hall"));

        // The add button reuses the dialog for a new project, and the new tile follows the first.
        page.addButton()->click();
        // Same pointer: one dialog serves edits and new projects, so loading has to replace all
        // that the last project left in it.
        QCOMPARE(page.projectDialog(), dialog);
        // One project is stored, so the proposed number is 1 + 1 = 2.
        QCOMPARE(dialog->nameEditor()->text(), QStringLiteral("Project 2"));
        dialog->saveButton()->click();
        QCOMPARE(page.tileCount(), 2);
        const int added = storedIndexes().last();
        QCOMPARE(page.tile(added)->titleLabel()->text(), QStringLiteral("Project 2--Stay 15 S"));
        QCOMPARE(cellOf(page.tileLayout(), page.tile(added)), QStringLiteral("0,1 2x1"));
        // Two tiles fill columns 0 and 1, so the button stands in column 2, in the lower of the
        // two rows.
        QCOMPARE(cellOf(page.tileLayout(), page.addButton()), QStringLiteral("1,2 1x1"));
        // The new project's save does not retitle the project the dialog showed before.
        QCOMPARE(tile->titleLabel()->text(), QStringLiteral("Hall--Stay 45 S"));
    }

    // A long project name is cut with "…" on its tile; the tile keeps its size and its close
    // button, and the whole name stays the label's text.
    void aLongNameIsCutOnItsTile()
    {
        // 31 characters, within the record's limit, so the library stores the name whole and only
        // the tile shortens it.
        const QByteArray name("Entrance hall and car park west");
        const int index = storeProject(makeProject(name.constData(), 30, 4));
        CTourConfigWidget page(nullptr);
        page.resize(1200, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        CTourNodeWidget* tile = page.tile(index);
        QVERIFY(tile);
        const QString whole = QString::fromLatin1(name) + QStringLiteral("--Stay 30 S");
        // The cast shows that the title is a label that can shorten its text; fullText() keeps the
        // whole while text() is what is drawn.
        auto* title = dynamic_cast<CElidedLabel*>(tile->titleLabel());
        QVERIFY(title);
        QCOMPARE(title->fullText(), whole);
        QVERIFY(title->text().endsWith(QChar(0x2026)));
        QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width());
        QVERIFY(tile->rect().contains(tile->closeButton()->geometry()));
        // Six tiles share a row, so on this 1200 pixel page a tile may be at most 200 wide; a
        // title that pushed its tile wider would break the row.
        QVERIFY(tile->width() <= page.width() / 6);
    }

    void aRefusedSaveKeepsTheDialogAndTheTile()
    {
        const int lobby = storeProject(makeProject("Lobby", 30, 4));
        CTourConfigWidget page(nullptr);
        page.tile(lobby)->previewButton()->click();
        CTourProjectConfig* dialog = page.projectDialog();
        // The signal tells of a finished edit. Here it must stay silent, or the tile would take on
        // a text that was never stored.
        QSignalSpy edited(dialog, &CTourProjectConfig::projectEdited);
        // Another hand removes the project from the store: the library refuses the edit.
        QCOMPARE(Pelko_Client_RemoveTourProject(lobby), 1);
        dialog->stayEditor()->setText(QStringLiteral("60"));
        // Both ways of saving must treat a refusal alike: the dialog stays open on the same
        // project with the typed value, so nothing the user entered is lost.
        for (QPushButton* button : {dialog->saveButton(), dialog->continueButton()}) {
            const QString toast = toastAfter([&] { button->click(); });
            QCOMPARE(toast, QStringLiteral("Save failed: Unknow Error"));
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->editedIndex(), lobby);
            QCOMPARE(dialog->stayEditor()->text(), QStringLiteral("60"));
            QCOMPARE(edited.count(), 0);
            QCOMPARE(page.tile(lobby)->titleLabel()->text(), QStringLiteral("Lobby--Stay 30 S"));
        }
        // The refused edit must not bring the project back as a new one.
        QVERIFY(storedIndexes().isEmpty());
    }

    void noDeletionWhileATourRuns()
    {
        // A stay of 2 is less than the dialog would accept, but the library takes it when the
        // project is stored directly.
        const int first = storeProject(makeProject("First", 2, 4));
        const int second = storeProject(makeProject("Second", 2, 4));
        CTourConfigWidget page(nullptr);
        QCOMPARE(CGlobalLogic::instance()->startTour(0), 1);
        QCOMPARE(CGlobalLogic::instance()->isTouring(), 1);
        // Both projects are tried, so the refusal covers the one being shown as well as the one
        // waiting.
        for (int index : {first, second}) {
            QCOMPARE(toastAfter([&] { page.tile(index)->closeButton()->click(); }),
                     QStringLiteral("please stop tour first"));
            QVERIFY(page.tile(index));
        }
        QCOMPARE(storedIndexes(), QList<int>({first, second}));
        CGlobalLogic::instance()->stopTour();
        // An empty toast and a missing tile together show that the refusal ends with the tour.
        QCOMPARE(toastAfter([&] { page.tile(second)->closeButton()->click(); }), QString());
        QVERIFY(!page.tile(second));
        QCOMPARE(storedIndexes(), QList<int>({first}));
    }

    void thePreviewDrawsTheGridOfItsWindowCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lines"); // grid lines across each direction inside the button
        // A square count has root minus one inner lines each way: 4 gives 1, 9 gives 2, 16 gives
        // 3. Six has no whole root, so no line is expected.
        QTest::newRow("4") << 4 << 1;
        QTest::newRow("9") << 9 << 2;
        QTest::newRow("16") << 16 << 3;
        QTest::newRow("6, no square") << 6 << 0;
    }

    void thePreviewDrawsTheGridOfItsWindowCount()
    {
        QFETCH(int, count);
        QFETCH(int, lines);
        CTourNodeWnd preview(nullptr);
        QCOMPARE(preview.windowCount(), 4);
        // As the skin has it: the button itself paints nothing over the grid.
        preview.setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        preview.setWindowCount(count);
        // 144 and 108 both divide by 2, 3 and 4, so the lines of each tested grid fall on whole
        // pixels.
        preview.resize(144, 108);
        const QImage image = preview.grab().toImage();
        const int n = lines + 1;
        // A point on each inner line, and the middle of the first cell, along both directions.
        QList<QColor> onLines;
        for (int k = 1; k <= lines; ++k) {
            // The first point lies on the k-th vertical line at half the height of a cell, the
            // second on the k-th horizontal line at half its width, both away from the crossings.
            // With 9 windows and k = 1 they are (48, 18) and (24, 36).
            onLines << image.pixelColor(k * 144 / n, 108 / (2 * n));
            onLines << image.pixelColor(144 / (2 * n), k * 108 / n);
        }
        for (const QColor& c : onLines)
            QCOMPARE(c, QColor(Qt::white));
        // Inside the first cell the background has to show; otherwise a preview painted white all
        // over would pass the line checks.
        QCOMPARE(image.pixelColor(144 / (2 * n) + 1, 108 / (2 * n) + 1), QColor(Qt::gray));
        if (lines == 0) {
            // Nothing where a 2 x 2 grid would have its lines.
            QCOMPARE(image.pixelColor(72, 27), QColor(Qt::gray));
            QCOMPARE(image.pixelColor(36, 54), QColor(Qt::gray));
        }
    }

    void thePageIsMadeByTheFactory()
    {
        // The creator has to be registered before the manager is asked for the page.
        registerTourConfigPage();
        QWidget* page = CFuncWidgetManager::instance()->getWidget(FuncWidget_TourConfig);
        QVERIFY(qobject_cast<CTourConfigWidget*>(page));
        // The manager and the creators are shared by the whole program, so both are cleared for
        // what runs next. page is not used after this.
        CFuncWidgetManager::releaseInstance();
        CFuncWidgetManager::clearPageCreators();
    }
};
LIVEVIEW_TEST(TestTourPage);

// Most tests drive the dialog without showing it; those about saving show it first, because a
// dialog that closes is the sign of a successful save.
class TestTourDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lvtest::quietOffscreenNotes(); }
    void init() { clearProjects(); }
    void cleanupTestCase() { clearProjects(); }

    void aNewProjectIsNumberedAfterTheStoredOnes()
    {
        for (const char* name : {"A", "B", "C"})
            storeProject(makeProject(name, 20, 9, {{0, session().lobby, 0, 0}}));
        CTourProjectConfig dialog(nullptr);
        // Loads a stored project with nine windows and a binding first, so there is something for
        // the new project to clear away.
        dialog.loadProject(storedIndexes().first());
        QCOMPARE(dialog.grid()->requestedWndNum(), 9);
        // -1 asks for a new project, and editedIndex() stays -1 until it is stored. Its name
        // counts the stored ones: 3 + 1 = 4.
        dialog.loadProject(-1);
        QCOMPARE(dialog.editedIndex(), -1);
        QCOMPARE(dialog.nameEditor()->text(), QStringLiteral("Project 4"));
        QCOMPARE(dialog.stayEditor()->text(), QStringLiteral("15"));
        QCOMPARE(dialog.grid()->requestedWndNum(), 4);
        // The stored project's binding is gone with it.
        for (int i = 0; i < 64; ++i) {
            QCOMPARE(dialog.windowLabel(i), QString::fromLatin1(kUnbound));
            QCOMPARE(int(dialog.project().WndInfo[i].isValid), 0);
        }
    }

    void theDialogsPanels()
    {
        CTourProjectConfig dialog(nullptr);
        // Minimum and maximum are equal, so the dialog has a fixed size.
        QCOMPARE(dialog.minimumSize(), QSize(800, 480));
        QCOMPARE(dialog.maximumSize(), QSize(800, 480));
        QCOMPARE(dialog.treePanel()->treeMode(), 6);
        CVToolBtnPanel* bar = dialog.toolBar();
        QCOMPARE(bar->objectName(), QStringLiteral("VToolBtnPanel"));
        for (int count : {1, 4, 6, 8, 9, 16})
            QVERIFY(bar->splitButton(count));
        // The bar ends at 16 windows, the same limit that saved views meet in
        // savedViewsUpToSixteenWindows.
        QVERIFY(!bar->splitButton(25));
        QVERIFY(!bar->tourButton());
        QVERIFY(!bar->functionButton(1));
        QCOMPARE(kit::characterLimit(dialog.nameEditor()), 32);
        QCOMPARE(dialog.grid()->gridMode(), 5);
        // All 64 windows exist from the start; a split only changes how many are shown.
        QCOMPARE(dialog.grid()->createdCount(), 64);
        // The tool bar sets the grid's window count.
        bar->splitButton(6)->click();
        QCOMPARE(dialog.grid()->requestedWndNum(), 6);
    }

    void windowLabels_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("stream");
        QTest::addColumn<QString>("label");
        // Type 1 names the channel, counted from 1, so channel 2 reads "3"; type 2 leaves the
        // number out.
        QTest::newRow("recorder, extra stream") << 1 << 2 << 1 << "Gate - 3 - Sub Stream";
        QTest::newRow("recorder, main stream") << 1 << 0 << 0 << "Gate - 1 - Main Stream";
        QTest::newRow("camera, main stream") << 2 << 0 << 0 << "Gate - Main Stream";
        // Any stream other than 0 reads as the sub stream, here 3.
        QTest::newRow("camera, other stream") << 2 << 0 << 3 << "Gate - Sub Stream";
    }

    void windowLabels()
    {
        QFETCH(int, deviceType);
        QFETCH(int, channel);
        QFETCH(int, stream);
        QFETCH(QString, label);
        Pelko_DeviceInfo device;
        std::memset(&device, 0, sizeof device);
        std::strcpy(device.Name, "Gate");
        device.DeviceType = deviceType;
        // The label is a static function of the device record, so it can be tested without a
        // dialog or a connected device.
        QCOMPARE(CTourProjectConfig::channelLabel(device, channel, stream), label);
    }

    // A cell of the project's grid is small; a long channel label is cut with "…" instead of
    // losing both its ends.
    void aLongWindowLabelIsCutInItsCell()
    {
        CTourProjectConfig dialog(nullptr);
        dialog.resize(900, 600);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.grid()->SetShowWndNum(16);
        // Lets the layout of the new split settle; the width measured below would otherwise belong
        // to the earlier, larger cell.
        QCoreApplication::processEvents();
        const QString label = QStringLiteral("Warehouse loading dock north - 12 - Sub Stream");
        dialog.grid()->setWndText(dialog.grid()->wndAt(0), label);
        QSubWidget* surface = dialog.grid()->widgetByWnd(dialog.grid()->wndAt(0))->surface();
        // The surface keeps the whole text and shortens only what it shows, so a wider cell could
        // show more of it again.
        QCOMPARE(surface->statusText(), label);
        const QString shown = surface->shownStatusText();
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QFont font = surface->font();
        // Repeats the surface's own choice of font, one point for each 25 pixels of width and at
        // least 1; a cell 150 wide gives 6 points. If the surface changes its font rule, these
        // lines must follow, or the width check measures the wrong text.
        font.setPointSize(std::max(1, surface->width() / 25));
        font.setWeight(QFont::DemiBold);
        QVERIFY(QFontMetrics(font).horizontalAdvance(shown) <= surface->width());
    }

    void bindingChannelsFromTheTree()
    {
        const long lobby = session().lobby;
        CTourProjectConfig dialog(nullptr);
        dialog.loadProject(-1);
        CVideoWnd* grid = dialog.grid();
        // A binding from the tree goes into the active window, so the test chooses the first one
        // itself.
        grid->SetActiveWnd(0);
        Pelko_DeviceInfo info;
        QVERIFY(Pelko_Client_GetDeviceInfo(lobby, &info) > 0);
        // Channel 2 is the third channel, hence the "3" in the label.
        const QString lobby3Main = CTourProjectConfig::channelLabel(info, 2, 0);
        QCOMPARE(lobby3Main, QStringLiteral("Lobby - 3 - Main Stream"));

        // A double click in the tree binds the active window and moves on to the next.
        CDeviceTreeWidget* tree = dialog.treePanel();
        const QModelIndex lobby3 = channelRow(lobby, 2);
        QVERIFY(lobby3.isValid());
        // A double click carries no choice of stream and binds the main one. Success shows no
        // toast.
        QCOMPARE(toastAfter([&] { emit tree->tree()->view()->doubleClicked(lobby3); }), QString());
        QCOMPARE(dialog.windowLabel(0), lobby3Main);
        const Pelko_ProjectWndInfo& first = dialog.project().WndInfo[0];
        QCOMPARE(int(first.isValid), 1);
        QCOMPARE(long(first.DeviceID), lobby);
        QCOMPARE(first.Channel, 2);
        QCOMPARE(first.Stream, 0);
        // The active window moves on by itself, so repeated double clicks fill the grid one window
        // after another.
        QCOMPARE(grid->activeIndex(), 1);

        // The same channel again, by a double click or on the other stream from the menu, is
        // refused; the active window stays.
        const QList<std::function<void()>> again = {
            [&] { emit tree->tree()->view()->doubleClicked(lobby3); },
            [&] { pickFromMenu(tree, lobby3, QStringLiteral("Extra Stream")); },
        };
        // A project holds a channel once, whatever the stream: device and channel decide, so the
        // extra stream of a bound channel is refused too.
        for (const auto& bindAgain : again) {
            QCOMPARE(toastAfter(bindAgain), QStringLiteral("Channel has been binded!"));
            QCOMPARE(dialog.windowLabel(1), QString::fromLatin1(kUnbound));
            QCOMPARE(int(dialog.project().WndInfo[1].isValid), 0);
            QCOMPARE(grid->activeIndex(), 1);
        }
        // Another channel from the menu binds with the stream chosen there.
        pickFromMenu(tree, channelRow(lobby, 3), QStringLiteral("Extra Stream"));
        // "Extra Stream" in the menu is stream 1 in the record.
        QCOMPARE(dialog.project().WndInfo[1].Stream, 1);
        QCOMPARE(dialog.project().WndInfo[1].Channel, 3);
        QCOMPARE(dialog.windowLabel(1), CTourProjectConfig::channelLabel(info, 3, 1));
        QCOMPARE(grid->activeIndex(), 2);
        // Empties window 1, and the next call makes it active again, so the attempts that must
        // bind nothing have a free window in front of them.
        dialog.onUnBindWindow(1);
        QCOMPARE(dialog.windowLabel(1), QString::fromLatin1(kUnbound));
        grid->SetActiveWnd(1);

        // Into the window that holds it, it changes the stream.
        QVERIFY(dialog.bindChannel(0, lobby, 2, 1));
        QCOMPARE(dialog.project().WndInfo[0].Stream, 1);
        QCOMPARE(dialog.windowLabel(0), CTourProjectConfig::channelLabel(info, 2, 1));

        // A group (device 0) and an unknown device bind nothing and say nothing.
        const QList<std::function<void()>> nothing = {
            [&] { emit tree->tree()->view()->doubleClicked(lobby3.parent().parent()); },
            [&] { dialog.onBindChannel(987654, 0, 0, 0); },
        };
        for (const auto& bindNothing : nothing) {
            QCOMPARE(toastAfter(bindNothing), QString());
            QCOMPARE(int(dialog.project().WndInfo[1].isValid), 0);
            // An attempt that binds nothing must not move on either, or it would leave an empty
            // window behind.
            QCOMPARE(grid->activeIndex(), 1);
        }

        // The window's close button unbinds it.
        auto* window0 = qobject_cast<CTourViewWidget*>(grid->widgetByWnd(grid->wndAt(0)));
        QVERIFY(window0);
        window0->closeButton()->click();
        QCOMPARE(dialog.windowLabel(0), QString::fromLatin1(kUnbound));
        QCOMPARE(int(dialog.project().WndInfo[0].isValid), 0);
        // Now free, the channel binds elsewhere.
        QVERIFY(dialog.bindChannel(5, lobby, 2, 0));
    }

    void aDoubleClickBeforeAnyWindowIsChosenFillsTheFirst()
    {
        CTourProjectConfig dialog(nullptr);
        dialog.loadProject(-1);
        // No window is active in a new project, so the index is -1 and must not be used to reach
        // into WndInfo.
        QCOMPARE(dialog.grid()->activeIndex(), -1);
        dialog.onBindChannel(session().gate, 0, 0, 0);
        QCOMPARE(int(dialog.project().WndInfo[0].isValid), 1);
        // The binding went to window 0, and the active window moves on from there to 1.
        QCOMPARE(dialog.grid()->activeIndex(), 1);
    }

    void savedViewsUpToSixteenWindows()
    {
        const long lobby = session().lobby;
        const long gate = session().gate;
        // Two views of live windows 200 and on: 16 windows with three channels, and 25 windows.
        constexpr int kFirst = 200;
        // 25 windows, 200 to 224, are enough for both views, which share their first 16.
        for (int w = kFirst; w < kFirst + 25; ++w)
            QCOMPARE(Pelko_Client_CreatePlayWindow(w, PELKO_HWND(0x30000 + w), 0), 0);
        // The three previews play in the first, fourth and sixteenth window; these offsets come
        // back as the bound windows 0, 3 and 15.
        QCOMPARE(Pelko_Client_StartPreview(lobby, kFirst + 0, 4, 0, 0), 1);
        QCOMPARE(Pelko_Client_StartPreview(gate, kFirst + 3, 0, 1, 0), 1);
        QCOMPARE(Pelko_Client_StartPreview(lobby, kFirst + 15, 5, 1, 0), 1);
        CGlobalLogic* logic = CGlobalLogic::instance();
        // A view records what the windows play at that moment, so both are created while the
        // previews run, and the previews are stopped only afterwards.
        const int sixteen = logic->createViewProject(QStringLiteral("Sixteen"), kFirst, 16);
        const int twentyFive = logic->createViewProject(QStringLiteral("TwentyFive"), kFirst, 25);
        for (int w = kFirst; w < kFirst + 25; ++w)
            Pelko_Client_StopPreviewByWnd(w);
        QVERIFY2(sixteen > 0 && twentyFive > 0,
                 qPrintable(QStringLiteral("%1 %2").arg(sixteen).arg(twentyFive)));

        CTourProjectConfig dialog(nullptr);
        dialog.loadProject(-1);
        // A binding that neither view has in window 1: it must survive the refused view and vanish
        // with the accepted one.
        QVERIFY(dialog.bindChannel(1, gate, 0, 0));
        CDeviceTreeWidget* panel = dialog.treePanel();
        const QModelIndex row25 = viewRow(panel, QStringLiteral("TwentyFive"));
        const QModelIndex row16 = viewRow(panel, QStringLiteral("Sixteen"));
        QVERIFY(row25.isValid() && row16.isValid());
        // The view is refused for its size of 25 windows, although its three channels would all
        // fit into 16.
        QCOMPARE(toastAfter([&] { emit panel->viewList()->doubleClicked(row25); }),
                 QStringLiteral("Max Window Num is 16"));
        QCOMPARE(dialog.grid()->requestedWndNum(), 4);
        // The refusal comes before anything is cleared, so the earlier binding and the split of 4
        // are still there.
        QCOMPARE(int(dialog.project().WndInfo[1].isValid), 1);

        QCOMPARE(toastAfter([&] { emit panel->viewList()->doubleClicked(row16); }), QString());
        QCOMPARE(dialog.grid()->requestedWndNum(), 16);
        QList<int> bound;
        for (int i = 0; i < 64; ++i) {
            if (dialog.project().WndInfo[i].isValid)
                bound << i;
            else
                QCOMPARE(dialog.windowLabel(i), QString::fromLatin1(kUnbound));
        }
        // Window 1 is missing from the list, which shows that a view replaces the bindings and is
        // not added to them.
        QCOMPARE(bound, QList<int>({0, 3, 15}));
        const Pelko_ProjectWndInfo& e15 = dialog.project().WndInfo[15];
        QCOMPARE(long(e15.DeviceID), lobby);
        QCOMPARE(e15.Channel, 5);
        QCOMPARE(e15.Stream, 1);
        QCOMPARE(dialog.windowLabel(3), QStringLiteral("Gate - Sub Stream"));

        // An unknown view changes nothing.
        dialog.onBindView(987654);
        QCOMPARE(dialog.grid()->requestedWndNum(), 16);
        // clearProjects removes tour projects only, so the views have to be taken out here.
        Pelko_Client_RemoveViewProject(sixteen);
        Pelko_Client_RemoveViewProject(twentyFive);
    }

    void refusedEditorValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stay");
        QTest::addColumn<QString>("toast");
        // 15 is the smallest stay that is accepted, so 14 is the nearest value to be refused. The
        // toast texts are compared word for word as the program shows them.
        QTest::newRow("stay 14") << "Hall"
                                 << "14"
                                 << "stay time max more than 15 seconds";
        QTest::newRow("stay empty") << "Hall"
                                    << ""
                                    << "stay time max more than 15 seconds";
        // Text set by the program is not held back by a line edit's validator, so this value
        // reaches the check made at the save.
        QTest::newRow("stay not a number") << "Hall"
                                           << "x1"
                                           << "stay time max more than 15 seconds";
        QTest::newRow("single quote") << "Hall's"
                                      << "20"
                                      << "name can't contains American single quotes!";
    }

    void refusedEditorValues()
    {
        QFETCH(QString, name);
        QFETCH(QString, stay);
        QFETCH(QString, toast);
        CTourProjectConfig dialog(nullptr);
        dialog.loadProject(-1);
        dialog.show();
        QSignalSpy edited(&dialog, &CTourProjectConfig::projectEdited);
        dialog.nameEditor()->setText(name);
        dialog.stayEditor()->setText(stay);
        // The dialog stays open after the first refusal, so the second button is tried on the same
        // values.
        for (QPushButton* button : {dialog.saveButton(), dialog.continueButton()}) {
            QCOMPARE(toastAfter([&] { button->click(); }), toast);
            QVERIFY(dialog.isVisible());
        }
        QCOMPARE(edited.count(), 0);
        // Neither button may store a project in part before it refuses.
        QVERIFY(storedIndexes().isEmpty());
    }

    // The stay is bounded as it is typed and at the save: tour.db never holds one outside 15 to 120,
    // typed or stored so by an older program.
    void theStayTimeIsBoundedAsTypedAndStored()
    {
        // The library itself accepts 999, so the upper limit has to be kept by the dialog.
        const int older = storeProject(makeProject("Older", 999, 4));
        QVERIFY(older > 0);
        const struct
        {
            const char* what;
            int project;      // -1: a new one
            const char* keys; // typed over the whole field; null: none
            const char* shown;
            int stored;
        } rows[] = {
            {"typed past the top", -1, "9999", "99", 99},
            {"typed to the top", -1, "120", "120", 120},
            {"stored past the top", older, nullptr, "120", 120},
        };
        CTourProjectConfig dialog(nullptr);
        for (const auto& row : rows) {
            dialog.loadProject(row.project);
            dialog.show();
            // Focus and key events need a window that is really on the screen.
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QLineEdit* stay = dialog.stayEditor();
            if (row.keys) {
                stay->setFocus();
                // Selects the whole text, so the first key replaces the stay the field was loaded
                // with instead of adding to it.
                QTest::keyClick(stay, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(stay, QString::fromLatin1(row.keys));
            }
            QVERIFY2(stay->text() == QLatin1String(row.shown),
                     qPrintable(QStringLiteral("%1: %2").arg(row.what, stay->text())));
            QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
            QVERIFY2(!dialog.isVisible(), row.what);
            // An edited project keeps its index; a new one is the last in the store.
            const int index = row.project >= 0 ? row.project : storedIndexes().last();
            QVERIFY2(stored(index).StayTime == row.stored, row.what);
        }
        // The file itself.
        {
            // The named connection keeps this check apart from the other database connections of
            // the program.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stay-check"));
            db.setDatabaseName(appDirectory() + QStringLiteral("/data/users/admin/tour.db"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select StayTime from Projects order by StayTime")));
            QList<int> stays;
            while (q.next())
                stays << q.value(0).toInt();
            // In rising order: the 99 that was typed, the 120 that was typed, and the old 999
            // stored as 120.
            QCOMPARE(stays, QList<int>({99, 120, 120}));
            db.close();
        }
        // The block above has ended, so its query and database objects are gone; a connection
        // removed while they still exist would leave them unusable.
        QSqlDatabase::removeDatabase(QStringLiteral("stay-check"));
    }

    void savingNineWindowsStoresTheWholeProject()
    {
        const long lobby = session().lobby;
        CTourProjectConfig dialog(nullptr);
        dialog.loadProject(-1);
        dialog.show();
        // The split is 16 at first, so windows 4 and 12 are on view when they are bound; it
        // shrinks to 9 only afterwards.
        dialog.toolBar()->splitButton(16)->click();
        QVERIFY(dialog.bindChannel(0, lobby, 0, 0));
        QVERIFY(dialog.bindChannel(4, lobby, 1, 1));
        QVERIFY(dialog.bindChannel(12, session().gate, 0, 0)); // beyond nine: kept as it is
        dialog.toolBar()->splitButton(9)->click();
        dialog.nameEditor()->setText(QStringLiteral("Nine"));
        dialog.stayEditor()->setText(QStringLiteral("20"));
        QSignalSpy edited(&dialog, &CTourProjectConfig::projectEdited);
        dialog.saveButton()->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(edited.count(), 1);
        // The signal carries the whole record, so a listener can update itself without asking the
        // library.
        const auto record = edited.at(0).at(0).value<Pelko_ProjectInfo>();
        QCOMPARE(record.WindowMode, 9);
        QCOMPARE(record.StayTime, 20);

        const QList<int> indexes = storedIndexes();
        QCOMPARE(indexes.size(), 1);
        const Pelko_ProjectInfo p = stored(indexes.first());
        QCOMPARE(QByteArray(p.Name), QByteArray("Nine"));
        // Window 12 is hidden in a split of nine but is stored with its channel, ready for a
        // larger split.
        QCOMPARE(int(p.WndInfo[12].isValid), 1);
        QCOMPARE(p.WndInfo[4].Stream, 1);

        // The file itself: one project row, and all 64 window rows of it.
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tour-check"));
            db.setDatabaseName(appDirectory() + QStringLiteral("/data/users/admin/tour.db"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select WindowMode,StayTime from Projects")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 9);
            QCOMPARE(q.value(1).toInt(), 20);
            // Saving once must leave one project row, not one for each window.
            QVERIFY(!q.next());
            QVERIFY(q.prepare(
                QStringLiteral("select count(*), sum(isValid) from ProjectVideo where ProjectIndex=?")));
            q.addBindValue(indexes.first());
            QVERIFY(q.exec() && q.next());
            // Unbound windows have rows too, so the count is 64, while the sum of isValid counts
            // the bound ones: windows 0, 4 and 12 give 3.
            QCOMPARE(q.value(0).toInt(), 64);
            QCOMPARE(q.value(1).toInt(), 3);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tour-check"));
    }

    void saveAndContinueOffersTheNextNewProject()
    {
        // Channel 0 of the camera on stream 1, so the label checked below reads "Gate - Sub
        // Stream" without a number.
        const int stored1 = storeProject(makeProject("Gate", 40, 1, {{0, session().gate, 0, 1}}));
        CTourProjectConfig dialog(nullptr);
        dialog.loadProject(stored1);
        dialog.show();
        QCOMPARE(dialog.grid()->requestedWndNum(), 1);
        QCOMPARE(dialog.windowLabel(0), QStringLiteral("Gate - Sub Stream"));
        QCOMPARE(dialog.windowLabel(1), QString::fromLatin1(kUnbound));
        dialog.stayEditor()->setText(QStringLiteral("50"));
        QSignalSpy edited(&dialog, &CTourProjectConfig::projectEdited);
        // Saves the loaded project under its own index and then loads a new one into the open
        // dialog.
        dialog.continueButton()->click();
        QCOMPARE(edited.count(), 1);
        QCOMPARE(stored(stored1).StayTime, 50);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.editedIndex(), -1);
        QCOMPARE(dialog.nameEditor()->text(), QStringLiteral("Project 2"));
        // The binding of the saved project must not carry over into the next one.
        QCOMPARE(dialog.windowLabel(0), QString::fromLatin1(kUnbound));

        // The new project is saved as proposed, with no window bound: an empty project is allowed.
        // Two are stored now, so the next name is "Project 3".
        dialog.continueButton()->click();
        QCOMPARE(storedIndexes().size(), 2);
        QCOMPARE(dialog.nameEditor()->text(), QStringLiteral("Project 3"));
        // Cancel only closes.
        dialog.cancelButton()->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(storedIndexes().size(), 2);
    }

    void aLongNameStopsAtTheLastWholeCharacterThatFits()
    {
        CTourProjectConfig dialog(nullptr);
        dialog.loadProject(-1);
        dialog.show();
        // 32 characters of three bytes each do not fit the record's 64 bytes with their NUL: typing
        // stops after the 21st, says why, and what the field shows is what is stored.
        dialog.nameEditor()->clear();
        // Typed key by key, since the limit works as the text is entered. The euro sign takes 3
        // bytes: 21 of them are 63 and leave one byte for the NUL, while a 22nd would need 66.
        const QString toast =
            toastAfter([&] { pelko::test::typeText(dialog.nameEditor(), QString(32, QChar(0x20AC))); });
        QCOMPARE(dialog.nameEditor()->text(), QString(21, QChar(0x20AC)));
        QCOMPARE(toast, QStringLiteral("Name Maximum character limit is 32 characters, 63 bytes (a "
                                       "character outside ASCII takes 2 to 4)"));
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        const QList<int> indexes = storedIndexes();
        QCOMPARE(indexes.size(), 1);
        const Pelko_ProjectInfo p = stored(indexes.first());
        // A length below the size of the array means that the NUL is inside it, so the name can be
        // read as a C string on the next line.
        QVERIFY(qstrnlen(p.Name, sizeof p.Name) < sizeof p.Name);
        // Decoding gives 21 whole characters; a name cut in the middle of one would end in a
        // replacement character.
        QCOMPARE(QString::fromUtf8(p.Name), QString(21, QChar(0x20AC)));
    }

    void theSchemeFormAcceptsAndRejects()
    {
        // The buttons are found by object name, so renaming them in the form breaks this test. A
        // fresh form for each one keeps the count of finished signals at one.
        for (const char* button : {"btnOK", "btnCancel"}) {
            CTourSchemeDlg form;
            QSignalSpy done(&form, &QDialog::finished);
            form.findChild<QPushButton*>(QLatin1String(button))->click();
            QCOMPARE(done.count(), 1);
            QCOMPARE(done.at(0).at(0).toInt(),
                     int(QByteArray(button) == "btnOK" ? QDialog::Accepted : QDialog::Rejected));
        }
    }
};
LIVEVIEW_TEST(TestTourDialog);

#include "test_tours.moc"
