// The device log's record texts: the type and remark a category, kind and data word give, and the
// rows of the device tab built from them.
#include "gui/logs/CLogInfoDevice.h"
#include "tests/support/PageTest.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <cstring>

// Drives CLogInfoDevice directly, with no device session behind it. The table of texts_data feeds
// texts, which asks the page to translate one category, kind and info and reads back two strings.
// rowsOfRecords takes the longer path: whole Pelko_LogInfo records go in through
// onDeviceLogInfoSearch and come out as cells of the page's model. form looks at a page that has
// received nothing yet. Each test builds its own page, so only the pagetest helpers are shared
// between them.
class TestDeviceLogTexts : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and, for texts, before each data row.
    void init() { pagetest::reset(); }

    // QtTest pairs this with texts by the _data suffix. The values streamed into a row must follow
    // the order of the addColumn calls, and QFETCH finds them by these names.
    void texts_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("remark");
        // An unknown category gives neither type nor remark, while an unknown kind of a known
        // category still gives the type. Some kinds ignore the info word (1/3 with "x" is just
        // "Recover Time"), others append it after a bracketed prefix. The alarm rows fit twelve
        // alarms to a phase: 13 = 1 * 12 + 1 is a stop of alarm 1 (Net), 35 = 2 * 12 + 11 a latch
        // of alarm 11 (IP Conflict), and 36 = 3 * 12 + 0 has no phase name, hence the empty
        // brackets.
        const struct
        {
            const char* name;
            int category, kind;
            const char* info;
            const char* type;
            const char* remark;
        } cases[] = {
            {"time changed", 1, 1, "TimeChanged", "SystemManager", "[Time Changed]Check Time"},
            {"time changed, other data", 1, 1, "x", "SystemManager", "[Time Changed]x"},
            {"time changed, no data", 1, 1, "", "SystemManager", "[Time Changed]"},
            {"ntp server error", 1, 4, "ServerError", "SystemManager", "[NTP]Server Error"},
            {"server error names only ntp", 1, 0, "ServerError", "SystemManager", "[Shut Down]ServerError"},
            {"recover time alone", 1, 3, "x", "SystemManager", "Recover Time"},
            {"reboot alone", 1, 6, "x", "SystemManager", "Reboot"},
            {"save system state", 1, 11, "x", "SystemManager", "[Save System State]x"},
            {"system kind beyond", 1, 12, "x", "SystemManager", ""},
            {"configuration name", 2, 0, "GUISet", "ConfigOperation", "[Save Config]GUI"},
            {"configuration case differs", 2, 0, "guiset", "ConfigOperation", "[Save Config]guiset"},
            {"configuration shown as named", 2, 0, "NetCommon", "ConfigOperation", "[Save Config]NetCommon"},
            {"last configuration name", 2, 0, "StorageFailure", "ConfigOperation",
             "[Save Config]Storage Failure"},
            {"configuration kind 1", 2, 1, "GUISet", "ConfigOperation", ""},
            {"disk over alone", 3, 2, "x", "StorageManager", "Disk Over"},
            {"disk error", 3, 4, "Disk 2", "StorageManager", "[Disk Error]Disk 2"},
            {"alarm net stops", 4, 13, "2", "AlarmEvent", "[Event Stop]Alarm Net2 Channel"},
            {"local alarm starts", 4, 0, "1", "AlarmEvent", "[Event Start]Local Alarm1 Channel"},
            {"video split, no channel", 4, 18, "7", "AlarmEvent", "[Event Stop]Video Split7"},
            {"latched ip conflict", 4, 35, "", "AlarmEvent", "[Event Latch]IP Conflict"},
            {"phase beyond", 4, 36, "3", "AlarmEvent", "[]Local Alarm3 Channel"},
            {"negative alarm kind", 4, -1, "3", "AlarmEvent", ""},
            {"close record", 5, 2, "x", "RecordOperation", "[Record]Close Record"},
            {"record kind beyond", 5, 4, "x", "RecordOperation", ""},
            {"user login", 6, 0, "Network", "UserManager", "[Login]Network"},
            {"user logout alone", 6, 1, "LogOut", "UserManager", "Logout"},
            {"user kind beyond", 6, 10, "x", "UserManager", ""},
            {"file search", 7, 1, "SearchAll", "FileAccess", "[File Search]SearchAll"},
            {"category 8", 8, 0, "x", "", ""},
            {"category 0", 0, 0, "x", "", ""},
        };
        for (const auto& c : cases)
            QTest::newRow(c.name) << c.category << c.kind << QString::fromLatin1(c.info)
                                  << QString::fromLatin1(c.type) << QString::fromLatin1(c.remark);
    }

    void texts()
    {
        QFETCH(int, category);
        QFETCH(int, kind);
        QFETCH(QString, info);
        QFETCH(QString, type);
        QFETCH(QString, remark);
        CLogInfoDevice page;
        // The page keeps the result as state, so both getters answer for the latest translation.
        page.translateLogInfo(category, kind, info);
        QCOMPARE(page.typeText(), type);
        QCOMPARE(page.remarkText(), remark);
    }

    // Each record's row shows its own texts only, even after a record whose kind has none.
    void rowsOfRecords()
    {
        CLogInfoDevice page;
        // The order matters: the second record has no remark and the third neither type nor
        // remark, each after a record that set them. A text left over from the record before would
        // show up in their rows.
        const struct
        {
            int category, kind;
            const char* info;
            const char* user;
        } records[] = {
            {1, 1, "TimeChanged", "admin"}, {6, 10, "x", "guard"}, {8, 0, "x", ""}, {5, 0, "", "System"}};
        for (const auto& r : records) {
            Pelko_LogInfo record;
            // Only some fields are filled below, so the rest must be zero rather than leftover
            // stack content.
            std::memset(&record, 0, sizeof record);
            record.SubLogType = r.category;
            record.Status = r.kind;
            record.Year = 2024;
            record.Month = 2;
            record.Day = 1;
            record.Hour = 8;
            record.Minute = 5;
            record.Second = 9;
            std::strcpy(record.Info, r.info);
            std::strcpy(record.DeviceName, r.user);
            // Each call hands over one record and adds one row; the 4 stays the same and equals
            // the number of records in the loop.
            page.onDeviceLogInfoSearch(record, 4);
        }
        QStandardItemModel* m = page.model();
        QCOMPARE(m->rowCount(), 4);
        // The first column counts rows from 1, and date and time parts are padded to two digits:
        // month 2 and minute 5 become "02" and "05". The record's DeviceName ends up under "User
        // Name".
        const QStringList expected[] = {
            {"1", "2024-02-01 08:05:09", "admin", "SystemManager", "[Time Changed]Check Time"},
            {"2", "2024-02-01 08:05:09", "guard", "UserManager", ""},
            {"3", "2024-02-01 08:05:09", "", "", ""},
            {"4", "2024-02-01 08:05:09", "System", "RecordOperation", "[Record]Manual Record"},
        };
        for (int row = 0; row < 4; ++row) {
            QStringList cells;
            for (int column = 0; column < 5; ++column) {
                const QModelIndex index = m->index(row, column);
                cells << index.data().toString();
                // Empty cells are checked too: a cell without an item would give 0 here, not
                // AlignCenter.
                QCOMPARE(index.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
            }
            QCOMPARE(cells, expected[row]);
        }
        // The page still holds the state of the last record, 5/0, and kindText gives its kind
        // without the "[Record]" prefix seen in the remark.
        QCOMPARE(page.kindText(), QStringLiteral("Manual Record"));

        // A first page without records adds no row and says so.
        pagetest::toasts().clear();
        // The toasts were cleared just before, so the last one must come from this call. The four
        // earlier rows stay, as an empty answer does not clear the model.
        page.onDeviceLogInfoSearch(Pelko_LogInfo{}, 0);
        QCOMPARE(m->rowCount(), 4);
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("No logs"));
    }

    void form()
    {
        CLogInfoDevice page;
        QStringList types;
        for (int i = 0; i < page.typeChoice()->count(); ++i)
            types << page.typeChoice()->itemText(i);
        // The position in the list equals the category number used in texts: index 1 is
        // SystemManager, index 7 FileAccess, and "All" takes 0.
        QCOMPARE(types, QStringList({"All", "SystemManager", "ConfigOperation", "StorageManager",
                                     "AlarmEvent", "RecordOperation", "UserManager", "FileAccess"}));
        QStringList headers;
        for (int i = 0; i < page.model()->columnCount(); ++i)
            headers << page.model()->headerData(i, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({"No.", "Time", "User Name", "Type", "Remark"}));
        // Without a search there is no page to turn to in either direction.
        QVERIFY(!page.previousButton()->isEnabled());
        QVERIFY(!page.nextButton()->isEnabled());
        QCOMPARE(page.beginEdit()->dateTime(), QDateTime(QDate::currentDate(), QTime(0, 0, 0)));
        QCOMPARE(page.endEdit()->dateTime(), QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
    }
};

PAGE_TEST(TestDeviceLogTexts);
#include "test_device_log_texts.moc"
