// The rights dialog on its own: the ten rows from the word, the word rebuilt from the rows on OK,
// "Select All", an administrator's record read-only, and the frameless look.
#include "gui/users/CUserAuthorityWidget.h"
#include "tests/support/PageTest.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <cstring>

namespace {

// Drives the rights dialog through its own widgets and model and checks what the user would see
// and what comes back. The tests build a record with account(), load it with
// onShowUserAuthority(), change rows or press a button, then compare check states, the emitted
// record or the dialog's result. Bit n of the rights word belongs to row n, so checkedRows() and
// rowsOf() give lists that can be compared directly. A signal spy has to exist before the click it
// is meant to catch.
Pelko_UserInfo account(int id, const char* name, int type, int right)
{
    Pelko_UserInfo user;
    // The copies below stop one byte short of each array, so this zeroing supplies the final
    // terminator. It also gives unset fields a known value for the bytewise comparison after OK.
    std::memset(&user, 0, sizeof user);
    user.ID = id;
    std::strncpy(user.Name, name, sizeof user.Name - 1);
    std::strncpy(user.Password, "pw-of-the-account", sizeof user.Password - 1);
    user.Type = type;
    user.Right = right;
    return user;
}

// The list is as long as the model, so a missing or surplus row fails the comparison just as a
// wrong check mark does.
QList<bool> checkedRows(const CUserAuthorityWidget& dialog)
{
    QList<bool> rows;
    for (int row = 0; row < dialog.model()->rowCount(); ++row)
        rows << (dialog.model()->item(row, 0)->checkState() == Qt::Checked);
    return rows;
}

// Lowest bit first: 0x5 gives true, false, true, then false for the rest. Bits from kRights
// upwards are ignored, so 65535 and 1023 give the same list.
QList<bool> rowsOf(int word)
{
    QList<bool> rows;
    for (int bit = 0; bit < CUserAuthorityWidget::kRights; ++bit)
        rows << bool((word >> bit) & 1);
    return rows;
}

} // namespace

class TestUserRights : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and again before each data row.
    void init() { pagetest::reset(); }

    void theFormAndTheRows()
    {
        CUserAuthorityWidget dialog(nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("UserAuthorityDlg"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("User Rights"));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.size(), QSize(450, 434));
        // Both buttons carry the same object name, so a lookup by name cannot tell them apart; the
        // tests use the accessors.
        QCOMPARE(dialog.okButton()->objectName(), QStringLiteral("EnableToolButton"));
        QCOMPARE(dialog.cancelButton()->objectName(), QStringLiteral("EnableToolButton"));
        QCOMPARE(dialog.selectAll()->text(), QStringLiteral("Select All"));
        QCOMPARE(dialog.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("No."));
        QCOMPARE(dialog.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Authority"));
        QCOMPARE(dialog.table()->editTriggers(), QAbstractItemView::NoEditTriggers);

        dialog.onShowUserAuthority(account(2, "operator", 1, 0x5));
        // The order matters as much as the wording: "PTZ" at index 2 labels the right stored in
        // bit 2, value 4.
        const QStringList names = {"MonitorProj", "Playback",    "PTZ",  "DeviceConfig", "DeviceManger",
                                   "ClientLog",   "AlarmConfig", "Emap", "ClientConfig", "Record"};
        QCOMPARE(dialog.model()->rowCount(), 10);
        for (int row = 0; row < 10; ++row) {
            const QStandardItem* number = dialog.model()->item(row, 0);
            QCOMPARE(number->text(), QString::number(row + 1));
            QCOMPARE(number->textAlignment(), Qt::AlignCenter);
            QVERIFY(number->isCheckable());
            QCOMPARE(dialog.model()->item(row, 1)->text(), names.at(row));
        }
        // Loading again replaces the rows.
        dialog.onShowUserAuthority(account(2, "operator", 1, 0x5));
        QCOMPARE(dialog.model()->rowCount(), 10);
    }

    // "Select All" sits at (40, 70), 91 x 16, between the band and the table, its text whole;
    // a click on its text checks every row.
    void selectAllSitsAboveTheTableWithItsTextWhole()
    {
        CUserAuthorityWidget dialog(nullptr);
        dialog.onShowUserAuthority(account(2, "op", 1, 0));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCheckBox* box = dialog.selectAll();
        QCOMPARE(box->geometry(), QRect(40, 70, 91, 16));
        // QRect::bottom() is top + height - 1, here 70 + 16 - 1 = 85, so the table has to start at
        // 86 or lower down.
        QVERIFY(box->geometry().bottom() < dialog.table()->geometry().top());
        QStyleOptionButton option;
        // initFrom() takes over state, rectangle and font metrics but not the label, which is why
        // the text is set separately.
        option.initFrom(box);
        option.text = box->text();
        const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        const QRect text = box->fontMetrics().tightBoundingRect(box->text());
        QVERIFY2(contents.width() >= box->fontMetrics().horizontalAdvance(box->text()),
                 qPrintable(QStringLiteral("%1 for %2").arg(contents.width()).arg(text.width())));
        QVERIFY2(contents.height() >= text.height(), qPrintable(QString::number(contents.height())));
        QVERIFY(box->rect().contains(contents));
        // The click lands in the middle of the label, not on the indicator, so it shows that the
        // text itself toggles the box.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, contents.center());
        QCOMPARE(checkedRows(dialog), rowsOf(1023));
    }

    void okRebuildsTheWordFromTheRows_data()
    {
        QTest::addColumn<int>("loaded");
        QTest::addColumn<QList<int>>("toggled"); // rows clicked, 0-based
        QTest::addColumn<int>("stored");
        QTest::newRow("a new account's word loses the bits above the ten rows")
            << 65535 << QList<int>{} << 1023;
        // Rows 0 and 2 stand for bits 0 and 2: 1 + 4 = 5.
        QTest::newRow("rows 1 and 3 of nothing") << 0 << QList<int>{0, 2} << 5;
        // Row 9 is bit 9, worth 512: 1023 - 512 = 511.
        QTest::newRow("one right withdrawn") << 1023 << QList<int>{9} << 511;
        // The loaded word is 1026; bit 10 has no row, so only bit 1 survives the rebuild.
        QTest::newRow("bits above the rows are dropped") << (0x400 | 0x2) << QList<int>{} << 2;
    }
    void okRebuildsTheWordFromTheRows()
    {
        QFETCH(int, loaded);
        QFETCH(QList<int>, toggled);
        QFETCH(int, stored);
        CUserAuthorityWidget dialog(nullptr);
        QSignalSpy emitted(&dialog, &CUserAuthorityWidget::setUserInfo);
        const Pelko_UserInfo user = account(7, "night", 1, loaded);
        dialog.onShowUserAuthority(user);
        QCOMPARE(checkedRows(dialog), rowsOf(loaded));
        for (int row : toggled) {
            QStandardItem* item = dialog.model()->item(row, 0);
            // Flips whatever was loaded, so the same column can describe granting a right and
            // withdrawing one.
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
        // Shown first, so that being hidden afterwards proves OK closed the dialog.
        dialog.show();
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(emitted.size(), 1);
        const auto back = emitted.at(0).at(0).value<Pelko_UserInfo>();
        QCOMPARE(back.Right, stored);
        // Everything else comes back as loaded.
        Pelko_UserInfo expected = user;
        expected.Right = stored;
        // Compares the whole record, so a change to the ID, name, password or type would fail here
        // too.
        QVERIFY(std::memcmp(&back, &expected, sizeof back) == 0);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void selectAllChecksAndClearsEveryRow()
    {
        CUserAuthorityWidget dialog(nullptr);
        dialog.onShowUserAuthority(account(3, "op", 1, 0x3));
        // setChecked() emits toggled but not clicked, so the rows have to follow the box's state,
        // not just mouse clicks.
        dialog.selectAll()->setChecked(true);
        QCOMPARE(checkedRows(dialog), rowsOf(1023));
        // Unchecking clears every row, the ones checked before too.
        dialog.selectAll()->setChecked(false);
        QCOMPARE(checkedRows(dialog), rowsOf(0));

        // Another record keeps the box as it was while the rows show the new word.
        dialog.selectAll()->setChecked(true);
        // 0x10 is bit 4, so only the fifth row is checked although the box stays on. Calling
        // setChecked(true) on it now would change nothing and emit no toggle.
        dialog.onShowUserAuthority(account(4, "other", 1, 0x10));
        QVERIFY(dialog.selectAll()->isChecked());
        QCOMPARE(checkedRows(dialog), rowsOf(0x10));
    }

    void anAdministratorsRightsAreShownNotChanged()
    {
        CUserAuthorityWidget dialog(nullptr);
        QSignalSpy emitted(&dialog, &CUserAuthorityWidget::setUserInfo);
        // Type is 0 here, while the editable records in these tests have type 1.
        dialog.onShowUserAuthority(account(1, "admin", 0, 65535));
        QCOMPARE(checkedRows(dialog), rowsOf(1023));
        QVERIFY(!dialog.table()->isEnabled());
        QVERIFY(!dialog.selectAll()->isEnabled());
        QVERIFY(!dialog.okButton()->isEnabled());
        QVERIFY(dialog.cancelButton()->isEnabled());
        dialog.show();
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // Rejected is also a fresh dialog's result, so the visibility check above is what proves
        // that Cancel closed it.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(emitted.size(), 0);

        // An operator's record enables them again.
        dialog.onShowUserAuthority(account(2, "op", 1, 0));
        // The same dialog is reused, so the enabled state must be set anew on each load and not
        // only switched off.
        QVERIFY(dialog.table()->isEnabled() && dialog.selectAll()->isEnabled() &&
                dialog.okButton()->isEnabled());
    }

    void cancelAfterChangesEmitsNothing()
    {
        CUserAuthorityWidget dialog(nullptr);
        QSignalSpy emitted(&dialog, &CUserAuthorityWidget::setUserInfo);
        dialog.onShowUserAuthority(account(2, "op", 1, 0));
        dialog.selectAll()->setChecked(true);
        dialog.show();
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QCOMPARE(emitted.size(), 0);
        // Checks made in the rows stay out of the held record when the dialog is cancelled.
        QCOMPARE(dialog.userInfo().Right, 0);
    }

    void theTitleBandIsPainted()
    {
        CUserAuthorityWidget dialog(nullptr);
        dialog.onShowUserAuthority(account(2, "op", 1, 0));
        // grab() renders the widget without it being shown.
        const QImage picture = dialog.grab().toImage();
        // The band's gradient starts at #e9e9e9 at the top and darkens downwards.
        const QColor top = picture.pixelColor(dialog.width() / 4, 2);
        const QColor lower = picture.pixelColor(dialog.width() / 4, 33);
        // 0xe9 is 233, so a red value from 230 to 236 passes.
        QVERIFY2(qAbs(top.red() - 0xe9) <= 3, qPrintable(top.name()));
        QVERIFY(lower.red() < top.red());
    }
};
PAGE_TEST(TestUserRights);

#include "test_user_rights.moc"
