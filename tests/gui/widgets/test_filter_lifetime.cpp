// Event filters and the end of what they watch. Qt sends a widget's children their last events
// while the widget is being destroyed, after its own class has ended; a filter that reads the
// widget then must find it gone (kit::Watched), and the kit's filters (a table's fitted columns,
// Enter in a dialog) must let such events pass without reading anything. Under the sanitizer
// build (UBSAN_OPTIONS halting on the first report) a filter that reads a half-destroyed widget
// ends the run.
#include "gui/widgets/ColumnFit.h"
#include "gui/widgets/EnterPresses.h"
#include "gui/widgets/Watched.h"
#include "tests/gui/widgets/KitTest.h"

#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

// Reads, at each event of the viewport, what a filter may know of the table and the viewport.
class Reader : public QObject
{
public:
    Reader(QTableView* table, QWidget* viewport, QObject* parent)
        : QObject(parent), m_table(table), m_viewport(viewport)
    {
    }

    bool tableDying = false;  // the table's destruction has begun
    int eventsWhileDying = 0; // events of the viewport since then
    int tableSeenWhileDying = 0;
    int viewportSeenWhileDying = 0;

protected:
    bool eventFilter(QObject* watched, QEvent*) override
    {
        if (tableDying && m_viewport.is(watched)) {
            ++eventsWhileDying;
            tableSeenWhileDying += m_table.get() != nullptr;
            viewportSeenWhileDying += m_viewport.get() != nullptr;
        }
        return false;
    }

private:
    kit::Watched<QTableView> m_table;
    kit::Watched<QWidget> m_viewport;
};

// A table that says when its destruction begins.
class Table : public QTableView
{
public:
    std::function<void()> dying;
    ~Table() override
    {
        if (dying)
            dying();
    }
};

} // namespace

class TestFilterLifetime : public QObject
{
    Q_OBJECT

private slots:
    // The viewport's last events come after the table's class has ended: the table is no longer
    // given as one, the viewport (a plain widget still) is; once deleted, neither is.
    void aWatchedWidgetIsGoneOnceItsDestructionBegins()
    {
        QStandardItemModel model(3, 2);
        auto* table = new Table;
        table->setModel(&model);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        QWidget* viewport = table->viewport();
        // The reader outlives the table: it is no child of it.
        QObject owner;
        auto* reader = new Reader(table, viewport, &owner);
        viewport->installEventFilter(reader);
        kit::Watched<QTableView> kept(table);
        QCOMPARE(kept.get(), static_cast<QTableView*>(table));
        QVERIFY(kept.is(table));
        table->dying = [reader] { reader->tableDying = true; };

        delete table;
        QVERIFY(reader->eventsWhileDying > 0);
        QCOMPARE(reader->tableSeenWhileDying, 0);
        QCOMPARE(reader->viewportSeenWhileDying, reader->eventsWhileDying);
        QVERIFY(!kept.get());
        QVERIFY(!kept.is(nullptr));
    }

    // A shown table with fitted columns, and a dialog with Enter presses, destroyed while shown:
    // their filters see the last events and read nothing of what is going.
    void aFittedTableGoesWithoutItsFitterReadingIt()
    {
        QStandardItemModel model(5, 3);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("row %1 column %2").arg(r).arg(c)));
        auto* host = new QWidget;
        auto* layout = new QVBoxLayout(host);
        auto* table = new QTableView(host);
        table->setModel(&model);
        layout->addWidget(table);
        QPointer<kit::ColumnFit> fit = new kit::ColumnFit(table, {1});
        host->resize(400, 300);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        // Resized while shown: the fitter answers the viewport's resize.
        host->resize(600, 300);
        QTRY_VERIFY(table->columnWidth(0) + table->columnWidth(1) + table->columnWidth(2) >=
                    table->viewport()->width() - 2);
        delete host;
        QVERIFY(!fit);
    }

    void aDialogWithEnterPressesGoesWithoutItsFilterReadingIt()
    {
        auto* dialog = new QDialog;
        auto* layout = new QVBoxLayout(dialog);
        auto* edit = new QLineEdit(dialog);
        auto* save = new QToolButton(dialog);
        layout->addWidget(edit);
        layout->addWidget(save);
        int saved = 0;
        connect(save, &QToolButton::clicked, dialog, [&saved] { ++saved; });
        kit::enterPresses(dialog, save);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(saved, 1);
        // Closed and destroyed with the keyboard in it, as a dialog on the stack after exec().
        dialog->close();
        delete dialog;
        QCOMPARE(saved, 1);
    }
};
KIT_TEST(TestFilterLifetime);

#include "test_filter_lifetime.moc"
