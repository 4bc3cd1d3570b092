// The device-list backup file: what the export writes, what the import takes back, and the lines
// of a hostile file that it must leave alone.
#include "StoreFixture.h"
#include "core/base/WriteLogThread.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QSqlRecord>
#include <QVariant>
#include <sys/stat.h>

using pelko::test::DeviceStoreFixture;

namespace {

// The fixed beginning of an exported line, with its 16 columns. The tests use it both to check the
// export and to build lines for the import, so the values in rowLine and in the hand-written lines
// must follow this order.
const char* const kColumnPart =
    "insert into Devices(ID,GroupID,Name,Address,Port,CloudID,MAC,UserName,Password,AnalogChan,DigitalChan,"
    "AlarmChan,DeviceType,LoginType,Vendor,AlarmInputChan)";

// Adds the backup file's side to the store fixture: helpers to write and split the file, to import
// it and to read the table directly. Going to the table matters because an import changes the
// database but not the cached device list.
class DeviceBackupTest : public DeviceStoreFixture
{
protected:
    // Export and import take a directory and not a file; the name within it is fixed.
    QString backupPath(const QString& directory) const { return directory + "/devices.backup"; }

    // Splits at line feeds and drops the empty piece after the last one. A file that does not end
    // in a line feed is reported as a failure, and an empty file gives an empty list.
    QList<QByteArray> linesOf(const QString& path) const
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        EXPECT_TRUE(lines.isEmpty() || lines.last().isEmpty()) << "every line ends with a line feed";
        if (!lines.isEmpty())
            lines.removeLast();
        return lines;
    }

    // Replaces the whole backup file. The content is written as it is, so line ends are up to the
    // caller.
    void writeFile(const QString& directory, const QByteArray& content) const
    {
        QFile file(backupPath(directory));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // A line the import takes: a device of that id, name and address.
    static QByteArray rowLine(const QByteArray& id, const QByteArray& name, const QByteArray& address)
    {
        // Of the 16 values the three channel counts after the password and the final
        // AlarmInputChan are left empty, as in "'',,,,2,0,0,)". Name and address are pasted
        // between quotes without doubling, so neither may contain a quote.
        return QByteArray(kColumnPart) + " values(" + id + ",0,'" + name + "','" + address +
               "',34567,'','','admin','',,,,2,0,0,);";
    }

    // Imports the file and answers the counts; the import itself must answer 0.
    CDeviceInfoManager::BackupImportCounts import()
    {
        CDeviceInfoManager::BackupImportCounts counts;
        // The result is 0 even when lines were skipped; how many is told by the counts alone.
        EXPECT_EQ(store()->importBackup(m_userDir, &counts), 0);
        return counts;
    }

    // Every Devices row as "id:name", in id order, read straight from the database.
    QStringList rows()
    {
        QSqlQuery query;
        // A missing table gives a marker row, so that it cannot pass for a table that is merely
        // empty.
        if (!store()->store().exec("SELECT ID, Name FROM Devices ORDER BY ID", {}, &query))
            return {"<no Devices table>"};
        QStringList out;
        while (query.next())
            out << QString("%1:%2").arg(query.value(0).toInt()).arg(query.value(1).toString());
        return out;
    }

    // Two devices (one name with a quote) and one group.
    void addSample()
    {
        Pelko_DeviceGroupInfo group{};
        std::strcpy(group.Name, "Hall");
        // The group comes first because addGroup fills in its ID, which the first device then
        // carries.
        ASSERT_EQ(store()->addGroup(&group), 1);
        Pelko_DeviceInfo first = device("Gate", "127.0.0.5", "gate-pw", group.ID);
        ASSERT_EQ(store()->addDevice(&first), 1);
        // No group is passed here, and name, password and cloud ID hold a quote each to exercise
        // the quoting.
        Pelko_DeviceInfo second = device("O'Brien's cam", "127.0.0.6", "it's");
        std::strcpy(second.CloudID, "SN'1");
        second.Vendor = 3;
        ASSERT_EQ(store()->addDevice(&second), 1);
    }

    // Moves the test to a fresh user directory with an empty store; returns it.
    QString freshUser()
    {
        // The old store is dropped before the directory changes, so the next store() call opens
        // its database in the new place. m_userDir itself stays as it was, and tests still reach
        // the first user's files through it.
        CDeviceInfoManager::destroyInstance();
        const QString dir = m_userDir + "-other";
        EXPECT_TRUE(QDir().mkpath(dir));
        pelko::setDataDirectory(dir);
        return dir;
    }
};

TEST_F(DeviceBackupTest, ExportWritesOneLinePerDeviceWithQuotesDoubled)
{
    addSample();
    ASSERT_EQ(store()->exportBackup(m_userDir), 0);
    const QList<QByteArray> lines = linesOf(backupPath(m_userDir));
    ASSERT_EQ(lines.size(), 2) << "the group is not part of the file";
    for (const QByteArray& line : lines) {
        EXPECT_TRUE(line.startsWith(QByteArray(kColumnPart) + " values(")) << line.constData();
        EXPECT_TRUE(line.endsWith(");")) << line.constData();
    }
    // The line starts with ID 1 and group 1, the first numbers given out by the two tables.
    // Numbers stand bare and texts in quotes.
    EXPECT_TRUE(lines[0].startsWith(QByteArray(kColumnPart) + " values(1,1,'Gate','127.0.0.5',34567,'',"))
        << lines[0].constData();
    // A quote within a text is written twice, as SQL wants it, so O'Brien's becomes O''Brien''s.
    EXPECT_TRUE(lines[1].contains("'O''Brien''s cam'")) << lines[1].constData();
    EXPECT_TRUE(lines[1].contains("'SN''1'")) << lines[1].constData();
    EXPECT_FALSE(lines[1].contains("it's")) << "the password is written as its cipher text";
}

// Takes an export into another user's empty store, compares the tables, loads the devices and then
// imports the same file again.
TEST_F(DeviceBackupTest, ImportRecreatesTheRowsAndAddsNothingTwice)
{
    addSample();
    ASSERT_EQ(store()->exportBackup(m_userDir), 0);
    // Read before freshUser, because rows() asks whichever store is current at the time.
    const QStringList exported = rows();
    const QString otherUser = freshUser();
    ASSERT_TRUE(QFile::copy(backupPath(m_userDir), backupPath(otherUser)));

    CDeviceInfoManager::BackupImportCounts counts;
    ASSERT_EQ(store()->importBackup(otherUser, &counts), 0);
    EXPECT_EQ(counts.added, 2);
    EXPECT_EQ(counts.skipped, 0);
    // The comparison covers the IDs too, so the import has to keep those of the file and not
    // number the devices anew.
    EXPECT_EQ(rows(), exported);
    EXPECT_EQ(store()->deviceCount(), 0) << "the cached list changes at the next load only";

    ASSERT_TRUE(store()->loadDevices());
    const CDeviceInfoManager::DeviceRecord quoted = store()->getDeviceByName("O'Brien's cam");
    ASSERT_NE(quoted, nullptr);
    EXPECT_EQ(quoted->ID, 2);
    // The file holds the password as cipher text, and after import and load it must be readable
    // again under the other user directory.
    EXPECT_STREQ(quoted->Password, "it's");
    EXPECT_STREQ(quoted->CloudID, "SN'1");
    EXPECT_EQ(quoted->Vendor, 3);
    const CDeviceInfoManager::DeviceRecord gate = store()->getDevice(1);
    ASSERT_NE(gate, nullptr);
    EXPECT_STREQ(gate->Name, "Gate");
    EXPECT_STREQ(gate->Password, "gate-pw");
    // The group number is taken over as it stands, although the file carries no groups and this
    // store has had none added.
    EXPECT_EQ(gate->GroupID, 1);

    // Both ids exist now: a second import adds nothing.
    ASSERT_EQ(store()->importBackup(otherUser, &counts), 0);
    // Counts are set anew by the second call: 2 were added before, and the answer is now 0 and not
    // a running total.
    EXPECT_EQ(counts.added, 0);
    EXPECT_EQ(counts.skipped, 2);
    EXPECT_EQ(rows(), exported);
}

// Pairs one good line with one that must be refused, for every refused form in the table. Both
// counts have to be exactly 1.
TEST_F(DeviceBackupTest, ImportTakesOnlyLinesOfTheExportedForm)
{
    const QByteArray valid =
        QByteArray(kColumnPart) + " values(1,0,'Kept','127.0.0.7',34567,'','','admin','',,,,2,0,0,);";
    // Most of the inserts below vary one point of a six-column insert, a shorter form that the
    // import does take, as the test of the older files shows. The refusal is therefore due to that
    // point and not to the missing columns.
    const struct
    {
        const char* line;
        const char* why;
    } hostile[] = {
        {"drop table Devices;", "a statement of another kind"},
        {"DELETE FROM Devices;", "a statement of another kind"},
        {"update Devices set Name='x';", "a statement of another kind"},
        {"ATTACH DATABASE 'evil.db' AS evil;", "a statement of another kind"},
        {"insert into Devices(ID,GroupID,Name,Port,UserName,LoginType) values(9,0,'x',1,'u',0); drop table "
         "Devices;",
         "a second statement after the insert"},
        {"insert into Devices(ID,GroupID,Name,Port,UserName,LoginType) values(9,0,'x',1,'u',0) -- c;",
         "a comment"},
        {"insert into Devices(ID,GroupID,Name,Port,UserName,LoginType) values(9,0,'x',1,'u',0)",
         "no semicolon"},
        {"insert into Groups(ID,Name) values(9,'x');", "another table"},
        {"insert into sqlite_master(name) values('x');", "another table"},
        {"insert into Devices(ID,GroupID,Name,Port,UserName,Evil) values(9,0,'x',1,'u',0);",
         "an unknown column"},
        {"insert into Devices(ID,ID,Name,Port,UserName,LoginType) values(9,9,'x',1,'u',0);",
         "a column twice"},
        {"insert into Devices(ID,GroupID,Name,Port,UserName,LoginType) values(9,0,'x',1,'u');",
         "a value missing"},
        {"insert into Devices(ID,GroupID,Name,Port,UserName,LoginType) values(9,0,'x',1,'u',0,7);",
         "a value too many"},
        {"insert into Devices(ID,GroupID,Name,Port,UserName,LoginType) values(9,0,'x,1,'u',0);",
         "an open quote"},
        {"insert into Devices(ID,GroupID,Name,Port,UserName,LoginType) values(9,0,(select 1),1,'u',0);",
         "an expression"},
        {"insert into Devices(ID,GroupID,Name,Port,UserName,LoginType) values(9,0,'a'||'b',1,'u',0);",
         "an expression"},
        {"insert into Devices(ID,GroupID,Name,Port,UserName,LoginType) values(9,0,x'00',1,'u',0);",
         "a blob form the export never writes"},
        {"insert into Devices(ID,GroupID,Name,Port,UserName,LoginType) values(9,0,E'0g',1,'u',0);",
         "bad hex"},
        {"insert into Devices(ID,GroupID,Name,Port,UserName,LoginType) values(9,0,'x',1.5,'u',0);",
         "a fraction"},
        {"insert into Devices(ID,GroupID,Name,Port,UserName,LoginType) "
         "values(99999999999999999999,0,'x',1,'u',0);",
         "a number out of range"},
        {"insert into Devices(ID,GroupID,Name,Port,UserName,LoginType) select 9,0,'x',1,'u',0;", "a select"},
        {"insert into Devices(ID,GroupID,Name,Port,UserName) values(9,0,'x',1,'u');",
         "a row the table refuses (LoginType may not be null)"},
    };
    for (const auto& c : hostile) {
        SCOPED_TRACE(std::string(c.line) + " (" + c.why + ")");
        // The good line stands first, so its row must also survive a bad line that comes after it
        // in the same file.
        writeFile(m_userDir, valid + "\n" + c.line + "\n");
        // Removes the row with ID 1 left by the case before; otherwise the good line would be
        // skipped as already present and the counts would be wrong.
        store()->store().exec("DELETE FROM Devices");
        CDeviceInfoManager::BackupImportCounts counts;
        ASSERT_EQ(store()->importBackup(m_userDir, &counts), 0);
        EXPECT_EQ(counts.added, 1);
        EXPECT_EQ(counts.skipped, 1);
        // The refused inserts mostly use ID 9 and the name x, so a row that slipped through would
        // show in this list beside 1:Kept.
        EXPECT_EQ(rows(), QStringList{"1:Kept"}) << "the table is intact and only the valid line was taken";
    }
}

TEST_F(DeviceBackupTest, ImportReadsTheLiteralFormsOfOlderFiles)
{
    // Written as the earlier export wrote them: no escaping, lower-case keywords, empty integers,
    // a binary value in E'' form, null, blank lines and Windows line ends.
    writeFile(
        m_userDir,
        QByteArray(kColumnPart) +
            " values(4,0,'Old','127.0.0.8',34567,'','','admin','',,,,2,0,0,);\r\n"
            "\n" +
            QByteArray(kColumnPart) +
            " values(5,0,'Bytes','127.0.0.9',-1,E'0a0b',null,'admin','',1,2,3,2,0,1,4);\n"
            "INSERT  INTO  devices ( ID , GroupID , Name , Port , UserName , LoginType ) VALUES ( 6 , 0 , "
            "'Spaced' , +80 , 'u' , 0 ) ;\n");
    CDeviceInfoManager::BackupImportCounts counts;
    ASSERT_EQ(store()->importBackup(m_userDir, &counts), 0);
    EXPECT_EQ(counts.added, 3);
    // The blank line between the rows is passed over and does not count as skipped.
    EXPECT_EQ(counts.skipped, 0);
    // The third line adds double blanks, a lower-case table name, upper-case VALUES, a signed +80
    // and a blank before the semicolon, and is still taken.
    EXPECT_EQ(rows(), (QStringList{"4:Old", "5:Bytes", "6:Spaced"}));

    QSqlQuery query;
    ASSERT_TRUE(
        store()->store().exec("SELECT CloudID, MAC, AnalogChan, Port FROM Devices WHERE ID=?", {5}, &query));
    ASSERT_TRUE(query.next());
    // The length is given because the expected value is raw bytes: hex 0a and 0b make two bytes
    // and not the four characters of the text.
    EXPECT_EQ(query.value(0).toByteArray(), QByteArray("\x0a\x0b", 2)) << "E'0a0b' binds the two bytes";
    // The unquoted null in the MAC position must stay a real null and not become an empty text.
    EXPECT_TRUE(query.value(1).isNull());
    EXPECT_EQ(query.value(2).toInt(), 1);
    // A port of -1 is within the integer range and is stored as written.
    EXPECT_EQ(query.value(3).toInt(), -1);
    ASSERT_TRUE(store()->store().exec("SELECT AnalogChan FROM Devices WHERE ID=?", {4}, &query));
    ASSERT_TRUE(query.next());
    EXPECT_TRUE(query.value(0).isNull()) << "an empty integer is null";
}

// Tells a real failure, answered with -1, from an empty but valid case, answered with 0.
TEST_F(DeviceBackupTest, ResultsForMissingFilesAndDirectories)
{
    EXPECT_EQ(store()->importBackup(m_userDir), -1) << "no file";
    EXPECT_EQ(store()->importBackup(QString()), -1);
    EXPECT_EQ(store()->exportBackup(QString()), -1) << "an empty directory names no file";
    // The export does not create missing directories.
    EXPECT_EQ(store()->exportBackup(m_userDir + "/missing/dir"), -1);

    // No devices: an empty file, and importing it changes nothing.
    ASSERT_EQ(store()->exportBackup(m_userDir), 0);
    // With no devices the file is still created, just without a line in it.
    EXPECT_EQ(QFile(backupPath(m_userDir)).size(), 0);
    EXPECT_EQ(store()->importBackup(m_userDir), 0);
    EXPECT_TRUE(rows().isEmpty());
}

// Gives a cloud account a file with two valid rows, so that taking nothing from it is the
// account's doing and not the file's.
TEST_F(DeviceBackupTest, ACloudAccountHasNoRowsToWriteOrTake)
{
    addSample();
    ASSERT_EQ(store()->exportBackup(m_userDir), 0);
    // The local store is dropped before the account kind changes, so the next store() call makes
    // one under the new kind.
    CDeviceInfoManager::destroyInstance();
    pelko::setAccountKind(pelko::AccountCloud);
    const QString cloudDir = m_userDir + "-cloud";
    ASSERT_TRUE(QDir().mkpath(cloudDir));
    ASSERT_TRUE(QFile::copy(backupPath(m_userDir), backupPath(cloudDir)));
    pelko::setDataDirectory(cloudDir);

    CDeviceInfoManager::BackupImportCounts counts;
    // The import counts as a success even though neither of the two lines is taken.
    EXPECT_EQ(store()->importBackup(cloudDir, &counts), 0);
    EXPECT_EQ(counts.added, 0);
    EXPECT_FALSE(QFile::exists(cloudDir + "/devices.db")) << "a cloud account keeps no database";
    ASSERT_EQ(store()->exportBackup(cloudDir), 0);
    // The directory held the copied file with two lines, so a size of 0 shows that the export
    // replaced it.
    EXPECT_EQ(QFile(backupPath(cloudDir)).size(), 0);
}

// Exports over an existing file with wider permissions while the umask masks nothing, and expects
// a file of mode 0600.
TEST_F(DeviceBackupTest, TheExportIsReadableByItsOwnerAloneWhateverTheUmask)
{
    addSample();
    // With a umask of 0 the permission bits asked for are the ones a new file gets, so the outcome
    // does not hang on the environment. It is a setting of the whole process and has to be
    // restored.
    const mode_t saved = ::umask(0);
    // An earlier file open to everyone is replaced, not reused with its mode.
    writeFile(m_userDir, "old\n");
    ASSERT_TRUE(
        QFile::setPermissions(backupPath(m_userDir), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ReadOther | QFileDevice::ReadGroup));
    // Kept in a variable so that the umask is back in place before a failed check can end the
    // test.
    const int result = store()->exportBackup(m_userDir);
    ::umask(saved);
    ASSERT_EQ(result, 0);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(backupPath(m_userDir)).constData(), &info), 0);
    // The mask takes off the file type and leaves the permission and special bits; group and
    // others must have none.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(linesOf(backupPath(m_userDir)).size(), 2);
    // The pattern also matches names that continue after devices.backup, so a temporary file left
    // next to the target would show up.
    EXPECT_EQ(QDir(m_userDir).entryList({"devices.backup*"}, QDir::Files), QStringList{"devices.backup"})
        << "no file of the write is left beside it";
}

// Lines longer than kMaxBackupLineBytes are skipped as a whole, and reading goes on at the next
// line feed.
TEST_F(DeviceBackupTest, ImportRefusesLinesOverTheBoundAndGoesOn)
{
    const QByteArray first = rowLine("1", "First", "127.0.0.11");
    const QByteArray atBound = rowLine("2", "At bound", "127.0.0.12");
    const QByteArray overBound = rowLine("3", "Over bound", "127.0.0.13");
    // The bound covers the line without its end: the second line is padded to exactly this length
    // and then closed with a carriage return and line feed, and must still be taken. The third is
    // one byte longer.
    const int bound = CDeviceInfoManager::kMaxBackupLineBytes;
    // Blanks after the semicolon are allowed, so the lines reach the bound with their row intact.
    writeFile(m_userDir, first + "\n" + atBound + QByteArray(bound - atBound.size(), ' ') + "\r\n" +
                             overBound + QByteArray(bound + 1 - overBound.size(), ' ') + "\n" +
                             QByteArray(3 * bound, 'x') + "\n" + rowLine("4", "Last", "127.0.0.14") + "\n");
    const CDeviceInfoManager::BackupImportCounts counts = import();
    EXPECT_EQ(counts.added, 3);
    // The padded third line and the run of x make two. The run is three times the bound and still
    // counts once, not once per piece read. The row with ID 4 shows that the import found its way
    // back to the next line.
    EXPECT_EQ(counts.skipped, 2);
    EXPECT_EQ(rows(), (QStringList{"1:First", "2:At bound", "4:Last"}));

    // A file whose only line never ends is read past in pieces.
    writeFile(m_userDir, QByteArray(8 * bound, 'y'));
    // Eight times the bound without a line feed is one line, so it gives one skip, even though the
    // file ends before the line does.
    EXPECT_EQ(import().skipped, 1);
}

// ID and port have to fit a signed 32-bit integer, and an ID that is given must also be above 0.
// The cases sit on both sides of those limits.
TEST_F(DeviceBackupTest, ImportTakesOnlyIntegersTheRecordHolds)
{
    const struct
    {
        const char* id;
        const char* port;
        // Whether the line is to be added; a line that is not must be counted as skipped.
        bool taken;
    } cases[] = {
        {"4294967297", "80", false}, // 2^32 + 1 would read back as device 1
        {"2147483648", "80", false}, {"0", "80", false},
        {"-3", "80", false},         {"", "80", true},           // no id: the table gives the next one
        {"2147483647", "80", true},  {"5", "4294967376", false}, // a port of 2^32 + 80 would read back as 80
        {"5", "-2147483649", false}, {"5", "-2147483648", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("id ") + c.id + ", port " + c.port);
        // Cleared each time because the same ID, name and address come up again and would
        // otherwise be skipped as duplicates.
        store()->store().exec("DELETE FROM Devices");
        // ID and port are pasted in without quotes, so an empty ID leaves nothing before the first
        // comma.
        writeFile(m_userDir, QByteArray(kColumnPart) + " values(" + c.id + ",0,'cam','127.0.0.5'," + c.port +
                                 ",'','','admin','',,,,2,0,0,);\n");
        const CDeviceInfoManager::BackupImportCounts counts = import();
        EXPECT_EQ(counts.added, c.taken ? 1 : 0);
        EXPECT_EQ(counts.skipped, c.taken ? 0 : 1);
        QSqlQuery query;
        // Reads the table as well, so the counts are not taken at their word.
        ASSERT_TRUE(store()->store().exec("SELECT COUNT(*) FROM Devices", {}, &query) && query.next());
        EXPECT_EQ(query.value(0).toInt(), c.taken ? 1 : 0);
    }
}

// Goes through the two other reasons to skip a well-formed line: a name or address already in use,
// and a full device list.
TEST_F(DeviceBackupTest, ImportSkipsDuplicatesAndKeepsTheDeviceLimit)
{
    addSample(); // 1 "Gate" 127.0.0.5, 2 "O'Brien's cam" 127.0.0.6
    writeFile(m_userDir, rowLine("10", "Gate", "127.0.0.50") + "\n" +      // the name is taken
                             rowLine("11", "Gate 2", "127.0.0.6") + "\n" + // the address is taken
                             rowLine("12", "New", "127.0.0.60") + "\n" + rowLine("13", "New", "127.0.0.61") +
                             "\n" + // a second of the file's own
                             rowLine("14", "No address", "") + "\n" + rowLine("15", "No address 2", "") +
                             "\n");
    CDeviceInfoManager::BackupImportCounts counts = import();
    // IDs 12, 14 and 15 are added. 10 and 11 meet a device of the table and 13 meets 12 from the
    // same file. The two empty addresses do not count as equal, or 15 would be missing.
    EXPECT_EQ(counts.added, 3);
    EXPECT_EQ(counts.skipped, 3);
    EXPECT_EQ(rows(),
              (QStringList{"1:Gate", "2:O'Brien's cam", "12:New", "14:No address", "15:No address 2"}));
    // The import answers what it took in the error log too.
    EXPECT_TRUE(pelko::test::waitUntil([] {
        // The log is written by a thread of its own, so the line may come later than the import's
        // return. The file is opened again on each try until the text is there.
        QFile log(CWriteLogThread::instance()->fileName());
        return log.open(QIODevice::ReadOnly) &&
               log.readAll().contains("Import devices: 3 rows taken, 3 lines skipped");
    }));

    // Up to the limit of the add exports, and not one row more.
    store()->store().exec("DELETE FROM Devices");
    {
        // One transaction around the loop, so the many inserts are committed together and not one
        // by one.
        CStoreBase::Transaction batch(store()->store());
        // Leaves room for exactly two more devices.
        for (int i = 0; i < CDeviceInfoManager::kMaxDevices - 2; ++i) {
            // The names differ and the addresses stay empty, so no insert can fail as a duplicate.
            Pelko_DeviceInfo d = device(QString("dev%1").arg(i).toUtf8().constData(), "", "");
            ASSERT_EQ(store()->addDevice(&d), 1);
        }
        ASSERT_TRUE(batch.commit());
    }
    QByteArray file;
    // Five lines without an ID and with names and addresses not yet in use, so the limit is the
    // one reason left to refuse any of them.
    for (int i = 0; i < 5; ++i)
        file += rowLine("", "more" + QByteArray::number(i), "127.0.1." + QByteArray::number(i)) + "\n";
    writeFile(m_userDir, file);
    counts = import();
    // Two lines fill the free places and the other three are skipped; the rows already added stay,
    // and the total ends exactly at the limit.
    EXPECT_EQ(counts.added, 2);
    EXPECT_EQ(counts.skipped, 3);
    QSqlQuery query;
    ASSERT_TRUE(store()->store().exec("SELECT COUNT(*) FROM Devices", {}, &query) && query.next());
    EXPECT_EQ(query.value(0).toInt(), CDeviceInfoManager::kMaxDevices);
}

} // namespace
