// The whole-screen check: it names clipped texts of labels and buttons and overlapping siblings of
// one layout, and leaves alone what fits, what is hidden and what lies over others on purpose.
#include "gui/widgets/CTitleBar.h"
#include "tools/screens/ScreenCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegion>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

// Only the size matters to the tests. The fill is needed because a new QPixmap has undefined
// contents.
QPixmap picture(int size)
{
    QPixmap p(size, size);
    p.fill(Qt::darkCyan);
    return p;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table of
// rows for the slot named before it. The tests that call screencheck::screenFaults() wait until
// the window is exposed first; those that call screencheck::faults() mostly need no more than
// show().
class TestScreenCheck : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void overlappingSiblingsOfOneLayout();
    void overlaysOutsideLayoutsAndMaskedWidgetsAreLeftAlone();
    void hiddenWidgetsAreNotChecked();
    void textsOnTheirGround_data();
    void textsOnTheirGround();
    void fieldsShowTheStartOfTheirText();
    void cellsAndHeadersThatCutTheirText();
    void floatingWindowsOverControls();
    void textsCutByTheirParent();
    void selectedCellsAreJudgedWhereTheirTextLies_data();
    void selectedCellsAreJudgedWhereTheirTextLies();
    void viewsThatScrollSideways_data();
    void viewsThatScrollSideways();
    void titlesCutShort_data();
    void titlesCutShort();
};

using Build = std::function<QWidget*(QWidget* window)>;
// Lets a column of a test table, and QFETCH after it, carry a Build value.
Q_DECLARE_METATYPE(Build)

void TestScreenCheck::texts_data()
{
    // A row holds a function and not a widget, because the widget has to be made inside the window
    // that texts() creates later. The lambdas that use longText capture it by value, since this
    // function has returned by the time they run.
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("clipped"); // the text the check must name, or empty when all fits

    const QString longText = QStringLiteral("Remaining seconds before the start");
    QTest::newRow("label too narrow") << Build([=](QWidget* w) {
        auto* l = new QLabel(longText, w);
        l->setFixedWidth(60);
        return l;
    }) << longText;
    QTest::newRow("label as wide as its text") << Build([=](QWidget* w) {
        auto* l = new QLabel(longText, w);
        // Exactly the size the label asks for: the tightest case that must still pass.
        l->setFixedSize(l->sizeHint());
        return l;
    }) << QString();
    QTest::newRow("label too low for its line") << Build([](QWidget* w) {
        auto* l = new QLabel(QStringLiteral("Zoom"), w);
        // Half a line high but wide enough for the short word, so only the height can be at fault.
        l->setFixedSize(80, l->fontMetrics().height() / 2);
        return l;
    }) << QStringLiteral("Zoom");
    QTest::newRow("wrapping label too low for its lines") << Build([=](QWidget* w) {
        auto* l = new QLabel(longText + QLatin1Char(' ') + longText, w);
        l->setWordWrap(true);
        // Room for one line and 4 px, while the doubled text needs several lines at a width of 80.
        l->setFixedSize(80, l->fontMetrics().height() + 4);
        return l;
    }) << longText + QLatin1Char(' ') + longText;
    QTest::newRow("wrapping label with room for its lines") << Build([=](QWidget* w) {
        auto* l = new QLabel(longText, w);
        l->setWordWrap(true);
        // The label's own answer for the height its wrapped text needs at 80 px, so every line has
        // its place even though the text is far wider than the label.
        l->setFixedSize(80, l->heightForWidth(80));
        return l;
    }) << QString();
    QTest::newRow("picture label") << Build([](QWidget* w) {
        auto* l = new QLabel(w);
        // A picture of 40 px in a label of 20 is cut as well, but the label has no text to name.
        l->setPixmap(picture(40));
        l->setFixedSize(20, 20);
        return l;
    }) << QString();
    QTest::newRow("push button too narrow") << Build([](QWidget* w) {
        auto* b = new QPushButton(QStringLiteral("Cancel the search"), w);
        // Only the width is forced; the height stays as the layout gives it, so the fault is the
        // width's.
        b->setFixedWidth(40);
        return b;
    }) << QStringLiteral("Cancel the search");
    QTest::newRow("push button at its size") << Build([](QWidget* w) {
        auto* b = new QPushButton(QStringLiteral("Cancel the search"), w);
        b->setFixedSize(b->sizeHint());
        return b;
    }) << QString();
    QTest::newRow("check box too narrow") << Build([](QWidget* w) {
        auto* b = new QCheckBox(QStringLiteral("Remember the password"), w);
        b->setFixedWidth(50);
        return b;
    }) << QStringLiteral("Remember the password");
    QTest::newRow("tool button text under a picture too wide") << Build([](QWidget* w) {
        auto* b = new QToolButton(w);
        b->setText(QStringLiteral("Batch Upgrade of devices"));
        b->setIcon(QIcon(picture(60)));
        b->setIconSize(QSize(60, 60));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The picture takes 60 of the 100 px in height and leaves room for a line beneath it, so
        // here it is the width that the text exceeds.
        b->setFixedSize(100, 100);
        return b;
    }) << QStringLiteral("Batch Upgrade of devices");
    QTest::newRow("tool button text under a picture too low") << Build([](QWidget* w) {
        auto* b = new QToolButton(w);
        b->setText(QStringLiteral("Log"));
        b->setIcon(QIcon(picture(60)));
        b->setIconSize(QSize(60, 60));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The counterpart of the row above: "Log" is narrow enough, but 64 px less the picture's
        // 60 leave at most 4 px for its line.
        b->setFixedSize(100, 64);
        return b;
    }) << QStringLiteral("Log");
    QTest::newRow("tool button showing its picture only") << Build([](QWidget* w) {
        auto* b = new QToolButton(w);
        // A tool button shows only its icon unless another style is set, so this text is never
        // drawn and its length must not count.
        b->setText(QStringLiteral("A text the button never shows"));
        b->setIcon(QIcon(picture(16)));
        b->setFixedSize(20, 20);
        return b;
    }) << QString();
    QTest::newRow("tool button of text alone too narrow") << Build([](QWidget* w) {
        auto* b = new QToolButton(w);
        // Without an icon the button draws its text even in the default icon-only style, so this
        // text does count.
        b->setText(QStringLiteral("8(Seconds)"));
        b->setFixedSize(30, 24);
        return b;
    }) << QStringLiteral("8(Seconds)");
}

// Builds the row's widget in a fresh window and asks for faults right after show(), which runs the
// layout. The widget is a child of the window and is deleted with it.
void TestScreenCheck::texts()
{
    QFETCH(Build, build);
    QFETCH(QString, clipped);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(build(&window));
    window.show();

    const QStringList faults = screencheck::faults(&window);
    if (clipped.isEmpty()) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    } else {
        // One clipped text must give one entry, not one for its width and another for its height.
        QCOMPARE(faults.size(), 1);
        // The quotes on both sides make sure that the whole text is named and not just a part of
        // it.
        QVERIFY2(faults.first().contains(QLatin1Char('"') + clipped + QLatin1Char('"')),
                 qPrintable(faults.first()));
    }
}

void TestScreenCheck::overlappingSiblingsOfOneLayout()
{
    QWidget window;
    auto* rows = new QVBoxLayout(&window);
    auto* row = new QHBoxLayout;
    // The labels sit in a layout inside the window's layout, so the check has to find siblings in
    // nested layouts too.
    rows->addLayout(row);
    auto* left = new QLabel(QStringLiteral("Left"), &window);
    left->setObjectName(QStringLiteral("left"));
    auto* right = new QLabel(QStringLiteral("Right"), &window);
    right->setObjectName(QStringLiteral("right"));
    row->addWidget(left);
    row->addWidget(right);
    window.show();
    // Side by side, as the layout placed them, the labels must pass; only then does the fault
    // below prove anything about the move.
    QVERIFY2(screencheck::faults(&window).isEmpty(), qPrintable(screencheck::faults(&window).join('\n')));

    // A widget of the nested layout pushed onto its neighbour, as a wrong fixed geometry would.
    right->move(left->x() + left->width() / 2, right->y());
    const QStringList faults = screencheck::faults(&window);
    // An overlapping pair is reported once, with both names in the one entry, and not once for
    // each widget.
    QVERIFY2(faults.size() == 1, qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY2(faults.first().contains(QStringLiteral("QLabel#left")) &&
                 faults.first().contains(QStringLiteral("QLabel#right")) &&
                 faults.first().contains(QStringLiteral("overlap")),
             qPrintable(faults.first()));
}

void TestScreenCheck::overlaysOutsideLayoutsAndMaskedWidgetsAreLeftAlone()
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* base = new QLabel(QStringLiteral("Underneath"), &window);
    layout->addWidget(base);
    // Wedges of a pad: one size, stacked, each clipped by its mask.
    auto* wedgeA = new QToolButton(&window);
    auto* wedgeB = new QToolButton(&window);
    for (QToolButton* wedge : {wedgeA, wedgeB}) {
        wedge->setFixedSize(40, 40);
        layout->addWidget(wedge);
    }
    // The masks split the 40 px square into an upper half (rows 0 to 19) and a lower half (rows 20
    // to 39), so the visible parts do not meet even when the frames are the same.
    wedgeA->setMask(QRegion(0, 0, 40, 20));
    wedgeB->setMask(QRegion(0, 20, 40, 20));
    window.show();
    // Done after show(), because the layout places the wedges side by side when it runs and would
    // undo an earlier move.
    wedgeB->setGeometry(wedgeA->geometry());
    // An overlay placed by hand over the window (as a toast or a loading cover is).
    auto* overlay = new QLabel(QStringLiteral("Loading"), &window);
    // The overlay is a child of the window but was never added to the layout; that is what sets it
    // apart from the overlapping labels of the test before.
    overlay->setGeometry(base->geometry());
    // A child made after its window was shown stays hidden until it is shown itself; without this
    // line the check would have no overlay to look at.
    overlay->show();

    const QStringList faults = screencheck::faults(&window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestScreenCheck::hiddenWidgetsAreNotChecked()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* shown = new QLabel(QStringLiteral("Shown"), &window);
    auto* hidden = new QLabel(QStringLiteral("A hidden text much wider than its label"), &window);
    // Far too narrow on purpose: the label would be a fault if it were visible.
    hidden->setFixedWidth(10);
    layout->addWidget(shown);
    layout->addWidget(hidden);
    hidden->hide();
    window.show();
    QVERIFY2(screencheck::faults(&window).isEmpty(), qPrintable(screencheck::faults(&window).join('\n')));

    // The same label, now visible, is reported, so it was the hiding alone that kept it out
    // before.
    hidden->show();
    QCOMPARE(screencheck::faults(&window).size(), 1);
    // A window that is not shown has nothing to look at.
    window.hide();
    QVERIFY(screencheck::faults(&window).isEmpty());
}

// A label's text against its ground, and a text button's against its face: 3:1 at least.
void TestScreenCheck::textsOnTheirGround_data()
{
    // The colours of one row go to the label and to the button alike, so both must get the same
    // verdict.
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("readable");
    // By the usual WCAG formula the rows come to about 1.7, 1.7, 5.3 and 15.9 to 1, so none of
    // them lies near the limit of 3:1 where a small difference in drawing could tip the result.
    QTest::newRow("dark grey on black") << QStringLiteral("color: #333333; background: #000000;") << false;
    QTest::newRow("light grey on white") << QStringLiteral("color: #c8c8c8; background: #ffffff;") << false;
    QTest::newRow("white on a mid blue") << QStringLiteral("color: #ffffff; background: #2a6fb0;") << true;
    QTest::newRow("black on light grey") << QStringLiteral("color: #000000; background: #e0e0e0;") << true;
}

void TestScreenCheck::textsOnTheirGround()
{
    QFETCH(QString, sheet);
    QFETCH(bool, readable);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Channel name"), &window);
    label->setObjectName(QStringLiteral("name"));
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral("QLabel { %1 }").arg(sheet));
    auto* button = new QPushButton(QStringLiteral("Search"), &window);
    button->setObjectName(QStringLiteral("search"));
    // In the row of light grey on white the black border stands out far more than the text does; a
    // check that measured the border would let the button pass.
    button->setStyleSheet(QStringLiteral("QPushButton { %1 border: 2px solid #000000; }").arg(sheet));
    layout->addWidget(label);
    layout->addWidget(button);
    window.show();
    // The colours can be judged only once the window has been drawn.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QStringList faults = screencheck::screenFaults(&window);
    if (readable) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    } else {
        // One fault for each widget. The lines below rely on the label being reported before the
        // button, the order in which they were made and laid out.
        QCOMPARE(faults.size(), 2);
        QVERIFY2(faults.at(0).contains(QStringLiteral("QLabel#name")) &&
                     faults.at(0).contains(QStringLiteral("\"Channel name\" at ")),
                 qPrintable(faults.at(0)));
        // The face's black border is not taken for the button's text.
        QVERIFY2(faults.at(1).contains(QStringLiteral("QPushButton#search")), qPrintable(faults.at(1)));
    }
}

// A value loaded into a narrow field leaves the cursor at its end: the field shows its tail.
void TestScreenCheck::fieldsShowTheStartOfTheirText()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    field->setObjectName(QStringLiteral("server"));
    field->setFixedWidth(150);
    // A second field, there only to take the focus away from the first.
    auto* other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The focus has to be elsewhere before the check, since a field being edited is allowed to
    // show its tail, as the end of this test confirms.
    other->setFocus();
    const QString value = QStringLiteral("ftp.storage.example-surveillance-company.com");
    // setText() puts the cursor behind the last character, and the narrow field scrolls there.
    field->setText(value);

    QStringList faults = screencheck::screenFaults(&window);
    QVERIFY2(faults.size() == 1 && faults.first().contains(QStringLiteral("QLineEdit#server")) &&
                 faults.first().contains(QStringLiteral("not from its start")),
             qPrintable(faults.join(QLatin1Char('\n'))));

    // With the cursor at the start the field scrolls back. The text is still longer than the
    // field, which alone is no fault.
    field->setCursorPosition(0);
    faults = screencheck::screenFaults(&window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // While the user types in it, the field shows where the cursor is.
    field->setFocus();
    // Brings back the view of the tail that was reported above, without selecting anything; the
    // only difference now is the focus.
    field->end(false);
    faults = screencheck::screenFaults(&window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// A cell shorter than its text, unless its column is meant narrow and the cell keeps the text as
// its tip; a header section too narrow for its title.
void TestScreenCheck::cellsAndHeadersThatCutTheirText()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Operation")});
    const QString name = QStringLiteral("Warehouse loading dock north gate recorder");
    // The model takes over its items, so they are not deleted here. The second column gets none,
    // which leaves its header as the only text in it.
    model.setItem(0, 0, new QStandardItem(name));
    model.setItem(1, 0, new QStandardItem(QStringLiteral("Lobby")));
    auto* view = new QTableView(&window);
    view->setObjectName(QStringLiteral("devices"));
    view->setModel(&model);
    // 80 px cut the long name but hold "Lobby" and the title "Name", and the 400 px of the other
    // column hold "Operation", so a single fault is expected.
    view->setColumnWidth(0, 80);
    view->setColumnWidth(1, 400);
    layout->addWidget(view);
    window.resize(600, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList faults = screencheck::screenFaults(&window);
    QVERIFY2(faults.size() == 1 && faults.first().contains(QStringLiteral("cell \"") + name + '"'),
             qPrintable(faults.join(QLatin1Char('\n'))));

    // The width is unchanged; only the tip, which repeats the cell's full text, turns the fault
    // into none.
    model.item(0, 0)->setToolTip(name);
    faults = screencheck::screenFaults(&window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    // The tip is taken away again, so that the cell must now pass by its width of 400 px and not
    // by its tip. What remains is the header of the second column, cut at 20 px.
    model.item(0, 0)->setToolTip(QString());
    view->setColumnWidth(0, 400);
    view->setColumnWidth(1, 20);
    faults = screencheck::screenFaults(&window);
    QVERIFY2(faults.size() == 1 && faults.first().contains(QStringLiteral("header \"Operation\"")),
             qPrintable(faults.join(QLatin1Char('\n'))));
}

// A tool window kept on top (the desktop alarm tip) lying over a button of the window beneath.
void TestScreenCheck::floatingWindowsOverControls()
{
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto* button = new QPushButton(QStringLiteral("Search"), &window);
    button->setObjectName(QStringLiteral("search"));
    // With the window at (100, 100) the button covers x 400 to 490 and y 110 to 140 on the screen.
    // The tip below spans x 420 to 561 and y 105 to 150, so it hides 70 of the button's 90 px over
    // its full height.
    button->setGeometry(300, 10, 90, 30);
    window.show();
    // The tip has no parent and is a window of its own, so the check of the first window has to
    // look at the program's other windows to find it.
    QWidget tip(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    tip.setObjectName(QStringLiteral("tip"));
    tip.setGeometry(420, 105, 141, 45);
    tip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tip));

    QStringList faults = screencheck::screenFaults(&window);
    QVERIFY2(faults.size() == 1 && faults.first().contains(QStringLiteral("QWidget#tip covers")) &&
                 faults.first().contains(QStringLiteral("QPushButton#search")),
             qPrintable(faults.join(QLatin1Char('\n'))));

    // The window ends at y 400, so a tip at y 500 lies clear of it.
    tip.move(100, 500);
    faults = screencheck::screenFaults(&window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// A row of fixed buttons wider than the box that holds it: the last button's text is cut by the
// box, though the button itself has room for it. Inside a scroll area the user scrolls to it.
void TestScreenCheck::textsCutByTheirParent()
{
    QWidget window;
    window.resize(300, 160);
    auto* box = new QWidget(&window);
    box->setObjectName(QStringLiteral("row"));
    // The box is 200 px wide in a window of 300, so it is the box and not the window's edge that
    // cuts the button.
    box->setGeometry(10, 10, 200, 130);
    auto* first = new QToolButton(box);
    first->setText(QStringLiteral("Network"));
    first->setGeometry(0, 0, 100, 100);
    auto* last = new QToolButton(box);
    last->setObjectName(QStringLiteral("last"));
    last->setText(QStringLiteral("Encode Config"));
    // The button reaches from x 130 to 230 in a box that ends at 200; its right 30 px are not
    // shown.
    last->setGeometry(130, 0, 100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList faults = screencheck::screenFaults(&window);
    QVERIFY2(faults.size() == 1 && faults.first().contains(QStringLiteral("QToolButton#last")) &&
                 faults.first().contains(QStringLiteral("\"Encode Config\" cut by QWidget#row")),
             qPrintable(faults.join(QLatin1Char('\n'))));

    // Now it ends at x 200, exactly on the box's edge, which must count as fitting.
    last->move(100, 0);
    faults = screencheck::screenFaults(&window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// Each alignment is paired with both sets of colours, so the verdict has to follow the colours and
// stay the same wherever the text lies in the cell.
void TestScreenCheck::selectedCellsAreJudgedWhereTheirTextLies_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("readable");
    const QString dark = QStringLiteral("color: #1f2a36; background-color: #cddcec;");
    const QString pale = QStringLiteral("color: #c8c8c8; background-color: #ffffff;");
    // The alignment is cast to int because the table's column is declared as int; the test turns
    // it back into Qt::Alignment.
    for (const auto& [name, alignment] : {std::pair{"left", int(Qt::AlignLeft | Qt::AlignVCenter)},
                                          std::pair{"centred", int(Qt::AlignCenter)},
                                          std::pair{"right", int(Qt::AlignRight | Qt::AlignVCenter)}}) {
        QTest::addRow("%s, dark on pale blue", name) << alignment << dark << true;
        QTest::addRow("%s, light grey on white", name) << alignment << pale << false;
    }
}

// A wide cell whose text is centred or right-aligned is judged where the text is drawn, not at
// its left end, where the selection's ground alone would read as text without contrast.
void TestScreenCheck::selectedCellsAreJudgedWhereTheirTextLies()
{
    QFETCH(int, alignment);
    QFETCH(QString, selection);
    QFETCH(bool, readable);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tree = new QTreeWidget(&window);
    tree->setObjectName(QStringLiteral("rows"));
    tree->setHeaderHidden(true);
    tree->setIndentation(0);
    tree->setFocusPolicy(Qt::NoFocus);
    // The rule names the selected item of an inactive window too, so the colours are the same
    // whether or not the window manager has made this window active.
    tree->setStyleSheet(QStringLiteral("QTreeView { background: #ffffff; border: none; }"
                                       "QTreeView::item:selected, QTreeView::item:selected:!active { %1 }")
                            .arg(selection));
    for (const QString& text : {QStringLiteral("(1) Lobby-1"), QStringLiteral("(2) Lobby-2")}) {
        auto* item = new QTreeWidgetItem(tree, QStringList{text});
        item->setTextAlignment(0, Qt::Alignment(alignment));
    }
    // Only the second row is selected. The first keeps its ordinary colours and must not be
    // reported, which is why a bad row expects one fault and that fault names "(2) Lobby-2".
    tree->setCurrentItem(tree->topLevelItem(1));
    layout->addWidget(tree);
    // The cell becomes much wider than its short text, so there is a large stretch of plain ground
    // at the end where the text does not lie.
    window.resize(400, 160);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QStringList faults = screencheck::screenFaults(&window);
    if (readable) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(faults.size(), 1);
        QVERIFY2(faults.at(0).contains(QStringLiteral("selected cell \"(2) Lobby-2\"")),
                 qPrintable(faults.at(0)));
    }
}

using Columns = QList<int>;

void TestScreenCheck::viewsThatScrollSideways_data()
{
    QTest::addColumn<bool>("tree");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<Columns>("widths"); // each column's width; the view is 400 px wide
    QTest::addColumn<bool>("fault");

    // Three short titles that fit into 400 px together. The widths decide: 300 + 200 + 200 = 700
    // px scroll although they need not, while 150 + 100 + 100 = 350 px stay within the view.
    const QStringList short3 = {QStringLiteral("Name"), QStringLiteral("Status"),
                                QStringLiteral("Operation")};
    QTest::newRow("table wider than its view, its titles fit")
        << false << short3 << Columns{300, 200, 200} << true;
    QTest::newRow("tree wider than its view, its titles fit")
        << true << short3 << Columns{300, 200, 200} << true;
    QTest::newRow("table within its view") << false << short3 << Columns{150, 100, 100} << false;
    // Eight titles in 400 px would have 50 px each, too little for any of them, so scrolling is
    // the only way to show them whole and is no fault.
    QStringList many;
    for (int i = 1; i <= 8; ++i)
        many << QStringLiteral("Alarm output channel %1").arg(i);
    // Parentheses are needed here: Columns(8, 160) is eight widths of 160, while braces would make
    // a list of the two numbers 8 and 160.
    QTest::newRow("titles alone wider than the view") << false << many << Columns(8, 160) << false;
}

// A view whose columns are wider than its viewport scrolls sideways; that is a fault only where
// the viewport could hold every column with its title whole.
void TestScreenCheck::viewsThatScrollSideways()
{
    QFETCH(bool, tree);
    QFETCH(QStringList, titles);
    QFETCH(Columns, widths);
    QFETCH(bool, fault);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Without margins the view fills the window's 400 px exactly.
    layout->setContentsMargins(0, 0, 0, 0);
    QStandardItemModel model(3, int(titles.size()));
    model.setHorizontalHeaderLabels(titles);
    // setColumnWidth() belongs to the tree and table classes and not to their common base, so each
    // branch sets its widths before handing the view over to the shared part.
    QAbstractItemView* view = nullptr;
    if (tree) {
        auto* t = new QTreeView(&window);
        t->setModel(&model);
        // A tree's header stretches its last section by default; with that off the columns keep
        // the widths the row gives.
        t->header()->setStretchLastSection(false);
        for (int c = 0; c < widths.size(); ++c)
            t->setColumnWidth(c, widths[c]);
        view = t;
    } else {
        auto* t = new QTableView(&window);
        t->setModel(&model);
        for (int c = 0; c < widths.size(); ++c)
            t->setColumnWidth(c, widths[c]);
        view = t;
    }
    view->setObjectName(QStringLiteral("devices"));
    view->setFixedWidth(400);
    layout->addWidget(view);
    window.resize(400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QStringList faults = screencheck::screenFaults(&window);
    if (!fault) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    } else {
        // The message must give the sum of the columns, 300 + 200 + 200, and report the view once,
        // with no further entry for its cells or headers.
        QVERIFY2(faults.size() == 1 &&
                     faults.first().contains(QStringLiteral("#devices: columns of 700 px scroll "
                                                            "sideways")),
                 qPrintable(faults.join(QLatin1Char('\n'))));
    }
}

void TestScreenCheck::titlesCutShort_data()
{
    QTest::addColumn<bool>("ownCaption");
    QTest::addColumn<QString>("title");
    // A width of -1 tells the test to work out the width from the title itself, since it depends
    // on the font.
    QTest::addColumn<int>("width"); // of the window
    QTest::addColumn<bool>("fault");

    const QString scheme = QStringLiteral("New Scheme");
    // The scheme-name dialog as the window manager framed it: "New…eme" in its caption.
    QTest::newRow("framed dialog of 180 px") << false << scheme << 180 << true;
    QTest::newRow("framed dialog of 320 px") << false << scheme << 320 << false;
    QTest::newRow("own caption of 120 px") << true << scheme << 120 << true;
    QTest::newRow("own caption of 320 px") << true << scheme << 320 << false;
    // Centred, it fits the bar's width but runs under the close and maximise buttons.
    QTest::newRow("own caption under its buttons")
        << true << QStringLiteral("Device Information Panel") << -1 << true;
}

// A dialog whose caption cannot show its title whole: drawn by the window manager beside its
// buttons, or painted by the program's own title bar.
void TestScreenCheck::titlesCutShort()
{
    QFETCH(bool, ownCaption);
    QFETCH(QString, title);
    QFETCH(int, width);
    QFETCH(bool, fault);
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("NameDialog"));
    if (ownCaption) {
        // Without a frame the window manager draws no caption, so the program's bar is the only
        // place where a title can be cut.
        dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        auto* bar = new CDialogTitle(&dialog);
        bar->setSkinPath(QString());
        bar->setTitle(title);
        if (width < 0) // the title's own width and a little: the buttons take the right end
            width = QFontMetrics(bar->titleFont()).horizontalAdvance(title) + 20;
        // The bar is in no layout, so it is placed by hand across the full width of the dialog. A
        // computed width is stored in the local copy made by QFETCH and therefore also sets the
        // dialog's size below.
        bar->setGeometry(0, 0, width, 24);
    } else {
        dialog.setWindowTitle(title);
    }
    dialog.resize(width, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Titles are already judged by faults(), the check that texts() uses, and do not need
    // screenFaults().
    const QStringList faults = screencheck::faults(&dialog);
    if (!fault) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    } else {
        // The fault must quote the whole title, not the shortened form that the caption shows.
        QVERIFY2(faults.size() == 1 && faults.first().contains(QStringLiteral("title \"") + title + '"'),
                 qPrintable(faults.join(QLatin1Char('\n'))));
    }
}

// Supplies main() with the QApplication that widgets need. The class is declared in a source file,
// so the moc output is included after it.
QTEST_MAIN(TestScreenCheck)
#include "test_screen_check.moc"
