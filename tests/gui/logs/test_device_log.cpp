// The log page's device tab on the real library: a device's log of 300 entries on one past day
// paged forwards and back, a day without entries, no device to ask, the paging buttons following
// the conditions of the last search, and the refill of the device choice.
#include "gui/logs/CLogInfoDevice.h"
#include "tests/gui/logs/LogsSession.h"
#include "tests/support/PageTest.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

using logstest::session;
using pagetest::waitUntil;

namespace {

QPair<bool, bool> buttons(const CLogInfoDevice& tab)
{
    return {tab.previousButton()->isEnabled(), tab.nextButton()->isEnabled()};
}

// The whole table as texts, so that a page can be kept and compared with what a later click
// brings.
QList<QStringList> rows(const CLogInfoDevice& tab)
{
    QList<QStringList> out;
    for (int row = 0; row < tab.model()->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < tab.model()->columnCount(); ++column)
            cells << tab.model()->index(row, column).data().toString();
        out << cells;
    }
    return out;
}

// The tab with both devices to choose, the recorder chosen, set to the recorder's log day.
void prepare(CLogInfoDevice& tab)
{
    // The first item added to an empty choice becomes the current one, which is why the recorder
    // goes in first. The item's data is the device's id in the client, as an int.
    tab.deviceChoice()->addItem(QStringLiteral("Recorder"), int(session().recorder));
    tab.deviceChoice()->addItem(QStringLiteral("Camera"), int(session().camera));
    // The range has to be set, as the recorder's entries lie on a fixed past day.
    tab.beginEdit()->setDateTime(QDateTime(logstest::recorderLogDay(), QTime(0, 0, 0)));
    tab.endEdit()->setDateTime(QDateTime(logstest::recorderLogDay(), QTime(23, 59, 59)));
}

// Waits for a page of n rows with these paging buttons.
bool pageShown(const CLogInfoDevice& tab, int n, bool previous, bool next)
{
    // The device's answer comes after the click has returned, so rows and buttons are polled
    // together until both fit; false when the time runs out first.
    return waitUntil(
        [&] { return tab.model()->rowCount() == n && buttons(tab) == qMakePair(previous, next); });
}

} // namespace

// Unlike the client tab, this one gets its rows from a device of the running session, so a test
// waits for a page before it reads the table. A tab starts without devices; prepare() gives it the
// two of the world.
class TestDeviceLog : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    // The 300 entries make pages of 128, 128 and 44. The pages are told apart by the times of
    // their rows, since the numbers in the first column start at 1 on each of them.
    void pagesOfADevicesLog()
    {
        CLogInfoDevice tab;
        prepare(tab);
        tab.searchButton()->click();
        QVERIFY(pageShown(tab, 128, false, true));
        QList<QStringList> first = rows(tab);
        // Entry 0 of the world, type "LogIn" with the content "admin,Network": the tab shows a
        // group and a text made of both, without the user's name in front.
        QCOMPARE(first.first(),
                 QStringList({"1", "2024-02-01 08:00:00", "admin", "UserManager", "[Login]Network"}));
        QCOMPARE(first.last().first(), QStringLiteral("128"));

        tab.nextButton()->click();
        // Next empties the table at once. The wait that follows therefore cannot take the 128 rows
        // of the first page for those of the second.
        QCOMPARE(tab.model()->rowCount(), 0);
        QVERIFY(pageShown(tab, 128, true, true));
        const QList<QStringList> middle = rows(tab);
        // The second page starts with entry 128, and 128 minutes after 08:00 is 10:08.
        QCOMPARE(middle.first().mid(0, 2), QStringList({"1", "2024-02-01 10:08:00"}));

        tab.nextButton()->click();
        QVERIFY(pageShown(tab, 44, true, false));
        // 300 - 2 * 128 = 44 rows; the last is entry 299, 4 hours 59 minutes after 08:00.
        QCOMPARE(rows(tab).last().mid(0, 2), QStringList({"44", "2024-02-01 12:59:00"}));

        tab.previousButton()->click();
        QVERIFY(pageShown(tab, 128, true, true));
        // Going back has to bring the very same page, not one shifted by some rows.
        QCOMPARE(rows(tab), middle);
        QVERIFY(pagetest::toasts().all().isEmpty());
    }

    void aDayWithoutEntries()
    {
        CLogInfoDevice tab;
        prepare(tab);
        // The entries end at 12:59 of their day, so the next day has none.
        const QDate next = logstest::recorderLogDay().addDays(1);
        tab.beginEdit()->setDateTime(QDateTime(next, QTime(0, 0, 0)));
        tab.endEdit()->setDateTime(QDateTime(next, QTime(23, 59, 59)));
        tab.searchButton()->click();
        // The message comes with the device's answer, hence the wait; the table and the buttons
        // are read after it.
        QVERIFY(waitUntil([] { return pagetest::toasts().last() == QStringLiteral("No logs"); }));
        QCOMPARE(tab.model()->rowCount(), 0);
        QCOMPARE(buttons(tab), qMakePair(false, false));
    }

    void noDeviceToAsk()
    {
        // No prepare() here: the device choice stays empty.
        CLogInfoDevice tab;
        tab.searchButton()->click();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("There is no device!"));
        pagetest::toasts().clear();
        // Called directly, to show that the paging slot checks for a device itself and does not
        // leave that to the search button.
        tab.onSearchNextLogInfo();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("There is no device!"));
        // The begin is checked before the device.
        pagetest::toasts().clear();
        tab.endEdit()->setDateTime(tab.beginEdit()->dateTime());
        tab.searchButton()->click();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Begin time more than end time"));
    }

    // Paging goes on from the last search, so it is offered while the form still shows that
    // search's conditions. A changed condition turns both buttons off, and putting the old value
    // back turns them on again without a new search.
    void pagingButtonsFollowTheConditions()
    {
        CLogInfoDevice tab;
        prepare(tab);
        tab.searchButton()->click();
        QVERIFY(pageShown(tab, 128, false, true));
        const QDateTime end = tab.endEdit()->dateTime();
        const struct
        {
            // Each row changes one condition and puts it back, so that the next row starts from
            // the searched form; the text names the row in a failure.
            const char* what;
            std::function<void()> change, back;
        } changes[] = {
            {"type", [&] { tab.typeChoice()->setCurrentIndex(3); },
             [&] { tab.typeChoice()->setCurrentIndex(0); }},
            {"device", [&] { tab.deviceChoice()->setCurrentIndex(1); },
             [&] { tab.deviceChoice()->setCurrentIndex(0); }},
            {"end", [&] { tab.endEdit()->setDateTime(end.addSecs(-60)); },
             [&] { tab.endEdit()->setDateTime(end); }},
            {"begin", [&] { tab.beginEdit()->setDateTime(end.addDays(-2)); },
             [&] { tab.beginEdit()->setDateTime(QDateTime(logstest::recorderLogDay(), QTime(0, 0, 0))); }},
        };
        for (const auto& c : changes) {
            c.change();
            QVERIFY2(buttons(tab) == qMakePair(false, false), c.what);
            c.back();
            QVERIFY2(buttons(tab) == qMakePair(false, true), c.what);
        }
        // The changes switched the buttons but left the rows of the search in place.
        QCOMPARE(tab.model()->rowCount(), 128);
    }

    // The log page refills the choice: 0 before, 1 after.
    void refillKeepsTheChosenDevice()
    {
        CLogInfoDevice tab;
        prepare(tab);
        tab.searchButton()->click();
        QVERIFY(pageShown(tab, 128, false, true));
        // Follows the order of the log page. The call with 0 has to come while the old choice is
        // still there, because clear() loses it; the call with 1 then finds the device in the new
        // list or falls back to the first.
        const auto refill = [&](const QList<QPair<QString, long>>& devices) {
            tab.onUpdateDevicesInfo(0);
            tab.deviceChoice()->clear();
            for (const auto& [name, id] : devices)
                tab.deviceChoice()->addItem(name, int(id));
            tab.onUpdateDevicesInfo(1);
        };
        // Still there, now second: chosen again, the rows stay.
        refill(
            {{QStringLiteral("Camera"), session().camera}, {QStringLiteral("Recorder"), session().recorder}});
        QCOMPARE(tab.deviceChoice()->currentText(), QStringLiteral("Recorder"));
        QCOMPARE(tab.model()->rowCount(), 128);
        // Gone: the first device is chosen and the table empties.
        refill({{QStringLiteral("Camera"), session().camera}});
        QCOMPARE(tab.deviceChoice()->currentText(), QStringLiteral("Camera"));
        QCOMPARE(tab.model()->rowCount(), 0);
        QCOMPARE(buttons(tab), qMakePair(false, false));
        // Nothing to choose.
        refill({});
        // An empty list leaves no current item, and the call with 1 has to cope with that.
        QCOMPARE(tab.deviceChoice()->currentIndex(), -1);
    }
};

PAGE_TEST(TestDeviceLog);
#include "test_device_log.moc"
