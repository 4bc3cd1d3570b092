// The log page's client tab on the logged-in user's logs.db: the fresh form, pages of 128 rows
// under "All" and under one type, the messages, the row texts, the alarm kind, the backup slot and
// paging past the store's table of 128 pages.
#include "gui/app/SqlLogManager.h"
#include "gui/logs/CLogInfoClient.h"
#include "gui/widgets/Choosers.h"
#include "tests/gui/logs/LogsSession.h"
#include "tests/support/PageTest.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using logstest::Row;

namespace {

// n operation records at noon today, inside the range a fresh tab searches. With a prefix the
// remark counts from 1, so "row " gives "row 1", "row 2" and so on; without one it stays empty.
QList<Row> rows(int n, int subType, const QString& infoPrefix = QString())
{
    QList<Row> out;
    const QDateTime noon(QDate::currentDate(), QTime(12, 0, 0));
    for (int i = 0; i < n; ++i) {
        Row r;
        r.subType = subType;
        r.time = noon;
        r.info = infoPrefix.isEmpty() ? QString() : infoPrefix + QString::number(i + 1);
        out << r;
    }
    return out;
}

// A cell that does not exist reads as an empty text, so a missing row shows up as a failed
// comparison and not as a crash.
QString cell(const CLogInfoClient& tab, int row, int column)
{
    return tab.model()->index(row, column).data().toString();
}

// One column from top to bottom; comparing it with a list checks the number of rows as well.
QStringList column(const CLogInfoClient& tab, int c)
{
    QStringList out;
    for (int row = 0; row < tab.model()->rowCount(); ++row)
        out << cell(tab, row, c);
    return out;
}

// Previous and next as the tab offers them.
QPair<bool, bool> buttons(const CLogInfoClient& tab)
{
    return {tab.previousButton()->isEnabled(), tab.nextButton()->isEnabled()};
}

// Both ends count: numbers(1, 2) is "1", "2".
QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

} // namespace

// The tests put rows straight into the log's file and read them back through the tab, which asks
// the store. They compare right after click() without waiting, so they count on the answer being
// in the table when click() returns.
class TestClientLog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The session writes records of its own, the login's among them; left in the file, they
        // would upset the row counts below.
        pagetest::reset();
        QVERIFY(logstest::clearClientLog());
    }

    // The fixture answers choosers again.
    void cleanup()
    {
        // Runs after a failed test too. The hook that backup() sets refers to that test's local
        // variables, so it must not outlive the test.
        kit::setChooserHook(
            [](const kit::ChooserRequest& request) { return pagetest::chooser().take(request); });
    }

    void freshTab()
    {
        CLogInfoClient tab;
        QCOMPARE(tab.kindSelector()->count(), 1);
        QCOMPARE(tab.kindSelector()->currentText(), QStringLiteral("Operation Log"));
        QCOMPARE(tab.typeSelector()->currentText(), QStringLiteral("All"));
        // "All" and 18 types, which take the items 1 to 18.
        QCOMPARE(tab.typeSelector()->count(), 19);
        QCOMPARE(tab.typeSelector()->itemText(1), QStringLiteral("Login"));
        QCOMPARE(tab.typeSelector()->itemText(18), QStringLiteral("Call View"));
        // The whole of today: the other tests search without setting a range and rely on it to
        // cover their rows.
        QCOMPARE(tab.beginEdit()->dateTime(), QDateTime(QDate::currentDate(), QTime(0, 0, 0)));
        QCOMPARE(tab.endEdit()->dateTime(), QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
        QCOMPARE(tab.model()->rowCount(), 0);
        QCOMPARE(buttons(tab), qMakePair(false, false));
        QVERIFY(tab.backupButton()->isHidden());
        QStringList headers;
        for (int i = 0; i < tab.model()->columnCount(); ++i)
            headers << tab.model()->headerData(i, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({"No.", "Time", "User Name", "Type", "Device", "Channel", "Remark"}));

        // The alarm kind, which the selector does not offer, has its own types.
        tab.onChangeTypeItem(1);
        QCOMPARE(tab.typeSelector()->count(), 8);
        QCOMPARE(tab.typeSelector()->currentText(), QStringLiteral("All"));
        QCOMPARE(tab.typeSelector()->itemText(7), QStringLiteral("Disk Error"));
    }

    void pagesUnderAllAndOneType_data()
    {
        QTest::addColumn<int>("type");
        // The number is the item in the type selector. The rows inserted have sub type 1, which
        // "Login" stands for, so both searches must find the same pages.
        QTest::newRow("All") << 0;
        QTest::newRow("Login") << 1;
    }

    void pagesUnderAllAndOneType()
    {
        QFETCH(int, type);
        // 130 rows make one full page of 128 and a second one of 2.
        QVERIFY(logstest::insertRows(rows(130, 1)));
        CLogInfoClient tab;
        tab.typeSelector()->setCurrentIndex(type);
        tab.searchButton()->click();
        QCOMPARE(column(tab, 0), numbers(1, 128));
        QCOMPARE(buttons(tab), qMakePair(false, true));
        tab.nextButton()->click();
        // The "No." column counts within the page, so the second page starts again at 1.
        QCOMPARE(column(tab, 0), numbers(1, 2));
        QCOMPARE(buttons(tab), qMakePair(true, false));
        tab.previousButton()->click();
        QCOMPARE(tab.model()->rowCount(), 128);
        QCOMPARE(buttons(tab), qMakePair(false, true));
        QVERIFY(pagetest::toasts().all().isEmpty());
    }

    void messages()
    {
        CLogInfoClient tab;
        // "All" on an empty log: nothing to say, nothing to page.
        tab.searchButton()->click();
        QVERIFY(pagetest::toasts().all().isEmpty());
        QCOMPARE(buttons(tab), qMakePair(false, false));

        QVERIFY(logstest::insertRows(rows(3, 1)));
        tab.typeSelector()->setCurrentIndex(2); // "Logout": no match
        QCOMPARE(tab.typeSelector()->currentText(), QStringLiteral("Logout"));
        // Unlike "All", a search under one type says so when it finds nothing.
        tab.searchButton()->click();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("No logs"));
        QCOMPARE(buttons(tab), qMakePair(false, false));

        // A range that is empty is refused before the store is asked.
        pagetest::toasts().clear();
        // Three rows are on show before the refused search, so that the check at the end can tell
        // that it left the table alone.
        tab.typeSelector()->setCurrentIndex(1);
        tab.searchButton()->click();
        QCOMPARE(tab.model()->rowCount(), 3);
        // The store reports a count through this signal; no signal after the click means that the
        // search did not get that far.
        QSignalSpy counts(CSqlLogManager::instance(), &CSqlLogManager::getQueryLogInfoNumResult);
        // An end equal to the begin already counts as an empty range.
        tab.endEdit()->setDateTime(tab.beginEdit()->dateTime());
        tab.searchButton()->click();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Begin time more than end time"));
        QCOMPARE(counts.count(), 0);
        QCOMPARE(tab.model()->rowCount(), 3);
    }

    // One row per special case of the texts. A device id that is not in the client (999) reads
    // "Device Not Exist", while 0 and -1 leave the cell empty. Sub types without a name, here 0
    // and 24, give an empty type. The rows share one time and are expected in the order of their
    // insertion.
    void rowTexts()
    {
        const QDateTime at(QDate::currentDate(), QTime(9, 8, 7));
        const QByteArray eighty(80, 'r');
        QList<Row> list;
        const struct
        {
            int logType, subType, device, channel, status;
            QString info;
        } cases[] = {
            {0, 1, 999, 0, 0, QStringLiteral("gone")},
            {0, 19, 0, -1, 0, QString()},
            {0, 20, -1, 3, 0, QString()},
            {0, 21, int(logstest::session().recorder), 2, 0, QString::fromLatin1(eighty)},
            {0, 0, 0, -1, 0, QString()},
            {0, 24, 0, -1, 0, QString()},
            {0, 22, 0, -1, 0, QStringLiteral("Moved: 127.0.0.17 -> 127.0.0.19")},
        };
        for (const auto& c : cases) {
            Row r;
            r.logType = c.logType;
            r.subType = c.subType;
            r.time = at;
            r.deviceId = c.device;
            r.channel = c.channel;
            r.status = c.status;
            r.info = c.info;
            list << r;
        }
        QVERIFY(logstest::insertRows(list));
        CLogInfoClient tab;
        tab.searchButton()->click();
        QCOMPARE(tab.model()->rowCount(), 7);
        QCOMPARE(column(tab, 1),
                 QStringList(7, QStringLiteral("%1").arg(at.toString("yyyy-MM-dd hh:mm:ss"))));
        // The rows carry no user, yet the column is filled.
        QCOMPARE(column(tab, 2), QStringList(7, QStringLiteral("admin")));
        QCOMPARE(column(tab, 3), QStringList({"Login", "Save Tour Node", "Remove Tour Node", "Call Tour",
                                              QString(), QString(), "Modify IP"}));
        QCOMPARE(column(tab, 4), QStringList({"Device Not Exist", QString(), QString(), "Recorder", QString(),
                                              QString(), QString()}));
        // Channels are stored from 0 and shown from 1: 0 reads "1", 3 reads "4", and -1, no
        // channel, stays empty. The third row shows its channel although it has no device.
        QCOMPARE(column(tab, 5), QStringList({"1", QString(), "4", "3", QString(), QString(), QString()}));
        QCOMPARE(cell(tab, 6, 6), QStringLiteral("Moved: 127.0.0.17 -> 127.0.0.19"));
        QCOMPARE(cell(tab, 0, 6), QStringLiteral("gone"));
        // A remark is cut to 64 characters, so 80 of them lose the last 16.
        QCOMPARE(cell(tab, 3, 6), QString::fromLatin1(eighty.left(64)));
        QCOMPARE(tab.model()->index(3, 4).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }

    void alarmKind()
    {
        const QDateTime at(QDate::currentDate(), QTime(10, 0, 0));
        QList<Row> list;
        for (int status : {0, 1}) {
            Row r;
            r.logType = 1;
            r.subType = 1; // "External"
            r.time = at;
            r.deviceId = int(logstest::session().camera);
            r.channel = 0;
            r.status = status;
            list << r;
        }
        // A copy of the first row, so its status is 0. For motion that reads "Start", as the last
        // check shows, whereas for "External" 0 reads "Stop": the meaning of the status depends on
        // the alarm kind.
        Row motion = list.first();
        motion.subType = 2;
        list << motion;
        QVERIFY(logstest::insertRows(list));
        CLogInfoClient tab;
        // The selector offers no alarm kind; given one, the tab reads the alarm log.
        tab.kindSelector()->addItem(QStringLiteral("Alarm Log"));
        // Choosing the item has to swap the type list too: "All" and seven alarm types in place of
        // the 19 items. The type is therefore set after the kind.
        tab.kindSelector()->setCurrentIndex(1);
        QCOMPARE(tab.typeSelector()->count(), 8);
        // The selector's item k filters the stored alarm kind k - 1.
        tab.typeSelector()->setCurrentIndex(2);
        tab.searchButton()->click();
        QCOMPARE(column(tab, 3), QStringList({"External", "External"}));
        // An alarm input reports its contact: 1 while the alarm is on, 0 once it is off.
        QCOMPARE(column(tab, 6), QStringList({"Stop", "Start"}));
        QCOMPARE(column(tab, 4), QStringList({"Camera", "Camera"}));
        QCOMPARE(buttons(tab), qMakePair(false, false));
        tab.typeSelector()->setCurrentIndex(0);
        tab.searchButton()->click();
        QCOMPARE(column(tab, 3), QStringList({"External", "External", "Motion Detect"}));
        // Item 3 stands for the stored kind 2, the motion row.
        tab.typeSelector()->setCurrentIndex(3);
        tab.searchButton()->click();
        QCOMPARE(column(tab, 6), QStringList({"Start"}));
    }

    void backup()
    {
        CLogInfoClient tab;
        QList<kit::ChooserRequest> asked;
        // The hook below takes this by reference, so changing it later changes what the next
        // chooser answers.
        QString answer = QDir::tempPath() + QStringLiteral("/logs-backup/client.xls");
        kit::setChooserHook([&](const kit::ChooserRequest& request) {
            asked << request;
            return answer;
        });
        QSignalSpy created(CSqlLogManager::instance(), &CSqlLogManager::emitCreateExcel);
        QSignalSpy closed(CSqlLogManager::instance(), &CSqlLogManager::emitCloseExcel);
        // The stamp in the file name has whole seconds and so can lie before the moment of the
        // click: a backup at 10:00:05.700 is named 10-00-05. Starting a second early, and dropping
        // the milliseconds in the comparison, makes room for that.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        tab.onBtnBackup();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, kit::ChooserRequest::SaveFile);
        // The file dialog belongs to the log page's window, so that it comes up in front of it.
        QCOMPARE(asked[0].parent, &tab);
        QCOMPARE(asked[0].caption, QStringLiteral("Save File"));
        QCOMPARE(asked[0].filter, QStringLiteral("Excel File (*.xls)"));
        // The chooser opens with the proposed name, the base name plus ".xls". The base name is
        // made anew by each of the two backups here, so it is read after the call.
        QCOMPARE(asked[0].directory, tab.backupFileName());
        QCOMPARE(tab.backupFileName(), tab.backupBaseName() + QStringLiteral(".xls"));
        const QString prefix = QStringLiteral("Client Log(Operation)-");
        QVERIFY(tab.backupBaseName().startsWith(prefix));
        const QDateTime stamp = QDateTime::fromString(tab.backupBaseName().mid(prefix.size()),
                                                      QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
        QVERIFY(stamp.isValid());
        QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= QDateTime::currentDateTime());
        QCOMPARE(tab.backupPath(), answer);
        QCOMPARE(created.count(), 1);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!QFileInfo::exists(answer));

        // A cancelled chooser ends the backup; the alarm kind names itself.
        answer.clear();
        tab.kindSelector()->addItem(QStringLiteral("Alarm Log"));
        tab.kindSelector()->setCurrentIndex(1);
        tab.onBtnBackup();
        QVERIFY(tab.backupBaseName().startsWith(QStringLiteral("Client Log(Alarm)-")));
        // Still the one signal of the first backup, so the cancelled one sent none. The name was
        // renewed all the same.
        QCOMPARE(closed.count(), 1);
        QVERIFY(tab.backupButton()->isHidden());
    }

    // The store keeps 128 page positions; past them its last page moves on, so Next goes on to
    // the end of the log and stops there.
    void pagesBeyondTheStoresTable()
    {
        // One page more than the store has positions for: with 128 of them, kPages is 129 and
        // kRows is 129 * 128 + 2 = 16514. The search shows the first page, 129 clicks on Next
        // follow, and the last page holds the two rows left over.
        constexpr int kPages = CSqlLogManager::kPages + 1;
        constexpr int kRows = kPages * 128 + 2;
        QVERIFY(logstest::insertRows(rows(kRows, 1, QStringLiteral("row "))));
        CLogInfoClient tab;
        tab.typeSelector()->setCurrentIndex(1);
        tab.searchButton()->click();
        int page = 0;
        bool inOrder = true;
        // The limit on page ends the loop should Next stay enabled for good; the comparison with
        // kPages then fails instead of the test hanging.
        while (tab.nextButton()->isEnabled() && page <= kPages + 1) {
            tab.nextButton()->click();
            ++page;
            // The first row of page p, counted from 0, is row p * 128 + 1: "row 129" after one
            // click, "row 16513" after the last. A page skipped or shown twice breaks this, and
            // inOrder then stays false.
            inOrder = inOrder && cell(tab, 0, 6) == QStringLiteral("row %1").arg(page * 128 + 1);
        }
        QVERIFY(inOrder);
        QCOMPARE(page, kPages);
        QCOMPARE(column(tab, 6),
                 QStringList({QStringLiteral("row %1").arg(kRows - 1), QStringLiteral("row %1").arg(kRows)}));
        QCOMPARE(buttons(tab), qMakePair(true, false));
    }
};

PAGE_TEST(TestClientLog);
#include "test_client_log.moc"
