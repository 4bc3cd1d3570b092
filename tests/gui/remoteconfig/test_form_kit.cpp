// The configuration pages' form kit, as a user meets its widgets: keys typed into a bounded field
// and an address field, a password field's echo, and the names and texts of the button rows the
// pages and their tests find the buttons by.
#include "tests/gui/liveview/LiveViewTest.h"

#include "gui/remoteconfig/FormKit.h"
#include "gui/widgets/BoundedNumber.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

// Checks the small widget makers in formkit by building a bare QWidget page on the stack, asking
// the kit for a field, a row or a set of buttons on it, and reading the result back through Qt's
// own getters. The tests that type or click first show the page and wait until it is exposed, and
// only then send input. Two of them run once per row of their _data slot, with the typed keys in
// one column and the text the field must still hold in another. No state passes from one test to
// the next, since a page takes its child widgets with it when the slot returns.
class TestFormKit : public QObject
{
    Q_OBJECT

private slots:
    void boundedFieldRefusesKeysPastItsTop_data()
    {
        // The column names tie this table to QFETCH in the test of the same name; a renamed column
        // breaks the fetch at run time, not at compile time.
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("kept");
        // 7, 70, 700 and 7000 all stay within 65535. The fifth key would make 70000, so it alone
        // is dropped and 7000 remains.
        QTest::newRow("port") << 1 << 65535 << "70000"
                              << "7000";
        QTest::newRow("minutes") << 0 << 60 << "99"
                                 << "9";
        // The top itself is allowed: 6 and then 60 both pass when the limit is 60.
        QTest::newRow("within") << 0 << 60 << "60"
                                << "60";
        // A refused key does not end the typing. The minus is dropped, and the 1 and 2 after it
        // still land.
        QTest::newRow("no sign") << 0 << 255 << "-12"
                                 << "12";
        QTest::newRow("no letters") << 0 << 255 << "1a2"
                                    << "12";
    }
    void boundedFieldRefusesKeysPastItsTop()
    {
        QFETCH(int, bottom);
        QFETCH(int, top);
        QFETCH(QString, keys);
        QFETCH(QString, kept);
        QWidget page;
        QLineEdit* edit = formkit::numberEdit(&page, "lineEditPort", bottom, top, "Port");
        QCOMPARE(edit->objectName(), QString("lineEditPort"));
        QCOMPARE(edit->parentWidget(), &page);
        // The cast gives null both for a missing validator and for one of another class, so a
        // field with a plain QIntValidator would fail here.
        QVERIFY(qobject_cast<const CBoundedIntValidator*>(edit->validator()));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::keyClicks(edit, keys);
        QCOMPARE(edit->text(), kept);
    }

    void boundedFieldIsNamedInTheSavesRefusal()
    {
        QWidget page;
        QLineEdit* edit = formkit::numberEdit(&page, "lineEditLowerLimit", 10, 100, "Lower Limit");
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // 5 is below the bottom of 10, yet the field has to take it, because a user on the way to
        // 50 types it first. The lower limit is therefore reported by the page-wide check and not
        // by the keyboard.
        QTest::keyClicks(edit, "5");
        QCOMPARE(kit::boundedNumberRefusal(&page), QString("Lower Limit must be a number from 10 to 100"));
        // The 0 goes in after the 5 and makes 50, which lies within 10 to 100, and an empty string
        // means there is nothing to refuse.
        QTest::keyClicks(edit, "0");
        QCOMPARE(kit::boundedNumberRefusal(&page), QString());
    }

    void addressFieldAcceptsOnlyAddresses_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("kept");
        // The expected answer of hasAcceptableInput(), which is false as long as the address has
        // unfinished parts.
        QTest::addColumn<bool>("whole");
        // Twelve digits fill the four parts of three in turn. The dots are not typed, they belong
        // to the mask.
        QTest::newRow("address") << "127000001010"
                                 << "127.000.001.010" << true;
        // 3 and 30 pass, but another 0 would make 300, past 255. The text then shows 30 and the
        // three dots of the mask, since text() leaves blanks out.
        QTest::newRow("part past 255") << "300"
                                       << "30..." << false;
        // The limit holds for later parts too: 255 fills the first, 25 enters the second, and the
        // 6 that would make 256 is refused.
        QTest::newRow("each part past 255") << "255256"
                                            << "255.25.." << false;
        // The x is dropped, 1 and 0 go into the first part, and the typed dot jumps to the second
        // part before it is full, so the last 0 lands there.
        QTest::newRow("letters") << "1x0.0"
                                 << "10.0.." << false;
    }
    void addressFieldAcceptsOnlyAddresses()
    {
        QFETCH(QString, keys);
        QFETCH(QString, kept);
        QFETCH(bool, whole);
        QWidget page;
        QLineEdit* edit = formkit::ipEdit(&page, "lineEditIP");
        QCOMPARE(edit->objectName(), QString("lineEditIP"));
        // In a Qt input mask a 0 permits a digit without requiring it and sets no upper bound. The
        // mask alone would let 300 in and accept blank parts, so the refusals and the false
        // results in the table depend on a further check.
        QCOMPARE(edit->inputMask(), QString("000.000.000.000"));
        // Under this policy Qt leaves a right click to the parent widget, so the line edit's own
        // menu does not open.
        QCOMPARE(edit->contextMenuPolicy(), Qt::NoContextMenu);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        edit->setFocus();
        // A masked field fills its blanks from the cursor onwards, so the cursor must stand at
        // position 0, with nothing selected, for the first key to land in the first part.
        edit->home(false);
        QTest::keyClicks(edit, keys);
        QCOMPARE(edit->text(), kept);
        QCOMPARE(edit->hasAcceptableInput(), whole);
    }

    void passwordFieldHidesWhatIsTyped()
    {
        QWidget page;
        QLineEdit* edit = formkit::passwordEdit(&page, "lineEditPassword");
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::keyClicks(edit, "secret");
        QCOMPARE(edit->text(), QString("secret"));
        // The hiding character depends on the style in use, so the test asks the style for it
        // instead of fixing one.
        const QChar bullet(
            char16_t(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit)));
        // One hiding character per typed letter, six for the six typed above, while text() still
        // returns the real content.
        QCOMPARE(edit->displayText(), QString(6, bullet));
    }

    void labelledRowsStandSideBySide()
    {
        QWidget page;
        auto* grid = new QGridLayout(&page);
        QLineEdit* field = formkit::lineEdit(&page, "lineEditServer");
        // The first 2 is the grid row and the last 2 the column of the label; the field goes into
        // the column after it.
        QLabel* label = formkit::addRow(grid, 2, &page, "labelServer", "Server", field, 2);
        QCOMPARE(label->objectName(), QString("labelServer"));
        QCOMPARE(label->text(), QString("Server"));
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
        // The points are written as column, row: the label sits at (2, 2) and the field at (3, 2).
        QCOMPARE(QPoint(column, row), QPoint(2, 2));
        grid->getItemPosition(grid->indexOf(field), &row, &column, &rows, &columns);
        QCOMPARE(QPoint(column, row), QPoint(3, 2));
        QCOMPARE(field->minimumWidth(), formkit::kFieldWidth);
    }

    void buttonRowsCarryTheNamesAndTextsPagesRelyOn()
    {
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        const formkit::Buttons common = formkit::applyOkCancel(&page, "Apply", "OK", "Cancel");
        // The optional last argument names the three buttons in the order apply, ok, cancel.
        // Without it they share one common name.
        const formkit::Buttons named = formkit::applyOkCancel(
            &page, "Apply", "OK", "Cancel", {"toolButtonApply", "toolButtonOK", "toolButtonCancel"});
        layout->addLayout(common.row);
        layout->addLayout(named.row);
        auto* grid = new QGridLayout;
        layout->addLayout(grid);
        const formkit::Buttons fixed =
            formkit::applyOkCancelInGrid(grid, 0, 1, &page, "Apply", "OK", "Cancel");
        // The width leaves spare room beside the buttons, without which the check that they sit to
        // the right would mean little. Positions and sizes are read only after the page is
        // exposed, when the layouts have placed the buttons.
        page.resize(600, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (const formkit::Buttons& b : {common, named, fixed}) {
            QCOMPARE(b.apply->text(), QString("Apply"));
            QCOMPARE(b.ok->text(), QString("OK"));
            QCOMPARE(b.cancel->text(), QString("Cancel"));
            // Left to right: Apply, OK, Cancel.
            QVERIFY(b.apply->x() < b.ok->x());
            QVERIFY(b.ok->x() < b.cancel->x());
        }
        // Six buttons carry the same object name, so a search by name alone cannot tell Apply from
        // OK or Cancel; the text has to decide.
        for (QToolButton* button :
             {common.apply, common.ok, common.cancel, fixed.apply, fixed.ok, fixed.cancel})
            QCOMPARE(button->objectName(), QString("CommonToolButton"));
        QCOMPARE(named.apply->objectName(), QString("toolButtonApply"));
        QCOMPARE(named.ok->objectName(), QString("toolButtonOK"));
        QCOMPARE(named.cancel->objectName(), QString("toolButtonCancel"));
        // Buttons put in a grid are held at exactly 80 by 35, whereas those in a row layout may
        // grow beyond that.
        QCOMPARE(fixed.apply->size(), QSize(80, 35));
        QCOMPARE(fixed.ok->maximumSize(), QSize(80, 35));
        QVERIFY(common.apply->width() >= 80 && common.apply->height() >= 35);
        // The rows push their buttons to the right.
        QVERIFY(common.cancel->geometry().right() > page.width() / 2);

        int clicks = 0;
        connect(common.ok, &QToolButton::clicked, this, [&] { ++clicks; });
        QTest::mouseClick(common.ok, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }
};

LIVEVIEW_TEST(TestFormKit);
#include "test_form_kit.moc"
