// The tree filter box and the filtered tree view.
#include "gui/liveview/FilterWidget.h"
#include "tests/gui/liveview/LiveViewTest.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

// Reads the rows through the view's own model, not the source model, so it reports what is left
// after filtering, in display order.
QStringList shownTopLevel(const CMyFilterTreeView& view)
{
    QStringList out;
    const QAbstractItemModel* m = view.model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString();
    return out;
}

// Searches the direct children of the given parent, so a nested row takes a nested call, as with
// "Site NVR" under "Site". A text that is not shown gives an invalid index. Filtering can
// invalidate an index, so the tests look rows up afresh after every pattern change.
QModelIndex shown(const CMyFilterTreeView& view, const QString& text, const QModelIndex& parent = {})
{
    const QAbstractItemModel* m = view.model();
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        if (i.data().toString() == text)
            return i;
    }
    return {};
}

} // namespace

class TestFilter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lvtest::quietOffscreenNotes(); }

    void patterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("shown");
        // "127x0" is here for the first row: in a regular expression the bare dot of "127.0" would
        // match the x as well.
        const QStringList all{"127.0.0.10", "127x0", "cam-1", "Door"};
        QTest::newRow("dot matches only a dot") << "127.0" << QStringList{"127.0.0.10"};
        QTest::newRow("any case") << "CAM" << QStringList{"cam-1"};
        QTest::newRow("empty shows all") << "" << all;
        // Read literally, "^d" would match no name. As an anchor, and without regard to case, it
        // picks "Door".
        QTest::newRow("other expression characters keep their meaning") << "^d" << QStringList{"Door"};
    }
    void patterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, shown);
        QStandardItemModel model;
        // Must hold the same names in the same order as the full list in patterns_data, because
        // the lists are compared element by element.
        for (const char* name : {"127.0.0.10", "127x0", "cam-1", "Door"})
            model.appendRow(new QStandardItem(QString::fromLatin1(name)));
        CMyFilterTreeView view(nullptr);
        view.setModel(&model);
        view.searchActived(pattern);
        QCOMPARE(shownTopLevel(view), shown);
    }

    void expandedRowsStayExpanded()
    {
        QStandardItemModel model;
        auto* site = new QStandardItem(QStringLiteral("Site"));
        // The rows below Site also carry "Site" in their text, so the pattern "yard" removes the
        // whole branch and "site" matches it at every level.
        auto* nvr = new QStandardItem(QStringLiteral("Site NVR"));
        nvr->appendRow(new QStandardItem(QStringLiteral("Site channel")));
        site->appendRow(nvr);
        auto* yard = new QStandardItem(QStringLiteral("Yard"));
        yard->appendRow(new QStandardItem(QStringLiteral("Yard camera")));
        // Shed is not expanded by hand, which makes it the control: restoring the others must not
        // open it.
        auto* shed = new QStandardItem(QStringLiteral("Shed"));
        shed->appendRow(new QStandardItem(QStringLiteral("Shed camera")));
        model.appendRow(site);
        model.appendRow(yard);
        model.appendRow(shed);
        CMyFilterTreeView view(nullptr);
        view.setModel(&model);
        view.show();

        view.expand(shown(view, "Site"));
        view.expand(shown(view, "Site NVR", shown(view, "Site")));
        view.expand(shown(view, "Yard"));

        // Yard stays shown and expanded; Site goes and comes back with both its levels expanded.
        view.patternChanged(QStringLiteral("yard"));
        QCOMPARE(shownTopLevel(view), QStringList({"Yard"}));
        QVERIFY(view.isExpanded(shown(view, "Yard")));
        // A plain QTreeView forgets the expansion of rows that leave its model, so the two Site
        // levels show that this view remembers them and puts them back.
        view.patternChanged(QString());
        QVERIFY(view.isExpanded(shown(view, "Site")));
        QVERIFY(view.isExpanded(shown(view, "Site NVR", shown(view, "Site"))));
        QVERIFY(view.isExpanded(shown(view, "Yard")));
        QVERIFY(!view.isExpanded(shown(view, "Shed")));

        // A row the user collapsed stays collapsed.
        view.collapse(shown(view, "Yard"));
        // "site" hides Yard, so its collapsed state has to survive the row leaving and returning.
        view.patternChanged(QStringLiteral("site"));
        view.patternChanged(QString());
        QVERIFY(!view.isExpanded(shown(view, "Yard")));

        // A search expands every top-level row.
        view.searchActived(QString());
        // Yard was collapsed just before and Shed was never opened, so their expansion can only
        // come from the search, even with an empty pattern.
        for (const char* name : {"Site", "Yard", "Shed"})
            QVERIFY2(view.isExpanded(shown(view, name)), name);

        // Hiding everything wins over the pattern: "Site" would match a row, yet the count stays
        // 0.
        view.setHideAll(true);
        QCOMPARE(view.model()->rowCount(), 0);
        view.searchActived(QStringLiteral("Site"));
        QCOMPARE(view.model()->rowCount(), 0);
    }

    void filterBoxReportsEditsAndReset()
    {
        FilterWidget box(nullptr, 1);
        box.show();
        QCOMPARE(box.editor()->placeholderText(), QStringLiteral("Filter"));
        QSignalSpy filter(&box, &FilterWidget::filterChanged);

        // Text set from code stays silent; typing and the clear button are what report a change.
        box.setText(QStringLiteral("set in code"));
        QVERIFY(filter.isEmpty());
        box.setText(QString());

        box.editor()->setFocus();
        QTest::keyClicks(box.editor(), QStringLiteral("ca"));
        // One report per key, carrying the whole text so far: "c", then "ca".
        QCOMPARE(filter.count(), 2);
        QCOMPARE(filter.last().at(0).toString(), QStringLiteral("ca"));
        // Polled, since the button's fade need not have reached its end when the key press
        // returns.
        QTRY_COMPARE(box.clearButton()->fader(), 1.0f);

        filter.clear();
        box.clearButton()->click();
        // Clearing two characters is one report with an empty text, not one per character.
        QCOMPARE(filter.count(), 1);
        QCOMPARE(filter.at(0).at(0).toString(), QString());
        QCOMPARE(box.text(), QString());
        QTRY_COMPARE(box.clearButton()->fader(), 0.0f);
        box.reset(); // an empty box: nothing
        QCOMPARE(filter.count(), 1);
    }
};

LIVEVIEW_TEST(TestFilter);
#include "test_filter.moc"
