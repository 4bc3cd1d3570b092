// The device-list backup file: what the export writes, what the import takes back, and the lines
// of a hostile file that it must leave alone.
#include "StoreFixture.h"

#include <QFile>
#include <QSqlRecord>
#include <QVariant>

using pelko::test::DeviceStoreFixture;

namespace {

const char* const kColumnPart =
    "insert into Devices(ID,GroupID,Name,Address,Port,CloudID,MAC,UserName,Password,AnalogChan,DigitalChan,"
    "AlarmChan,DeviceType,LoginType,Vendor,AlarmInputChan)";

class DeviceBackupTest : public DeviceStoreFixture
{
protected:
    QString backupPath(const QString& directory) const { return directory + "/devices.backup"; }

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

    void writeFile(const QString& directory, const QByteArray& content) const
    {
        QFile file(backupPath(directory));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Every Devices row as "id:name", in id order, read straight from the database.
    QStringList rows()
    {
        QSqlQuery query;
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
        ASSERT_EQ(store()->addGroup(&group), 1);
        Pelko_DeviceInfo first = device("Gate", "127.0.0.5", "gate-pw", group.ID);
        ASSERT_EQ(store()->addDevice(&first), 1);
        Pelko_DeviceInfo second = device("O'Brien's cam", "127.0.0.6", "it's");
        std::strcpy(second.CloudID, "SN'1");
        second.Vendor = 3;
        ASSERT_EQ(store()->addDevice(&second), 1);
    }

    // Moves the test to a fresh user directory with an empty store; returns it.
    QString freshUser()
    {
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
    EXPECT_TRUE(lines[0].startsWith(QByteArray(kColumnPart) + " values(1,1,'Gate','127.0.0.5',34567,'',"))
        << lines[0].constData();
    EXPECT_TRUE(lines[1].contains("'O''Brien''s cam'")) << lines[1].constData();
    EXPECT_TRUE(lines[1].contains("'SN''1'")) << lines[1].constData();
    EXPECT_FALSE(lines[1].contains("it's")) << "the password is written as its cipher text";
}

TEST_F(DeviceBackupTest, ImportRecreatesTheRowsAndAddsNothingTwice)
{
    addSample();
    ASSERT_EQ(store()->exportBackup(m_userDir), 0);
    const QStringList exported = rows();
    const QString otherUser = freshUser();
    ASSERT_TRUE(QFile::copy(backupPath(m_userDir), backupPath(otherUser)));

    CDeviceInfoManager::BackupImportCounts counts;
    ASSERT_EQ(store()->importBackup(otherUser, &counts), 0);
    EXPECT_EQ(counts.added, 2);
    EXPECT_EQ(counts.skipped, 0);
    EXPECT_EQ(rows(), exported);
    EXPECT_EQ(store()->deviceCount(), 0) << "the cached list changes at the next load only";

    ASSERT_TRUE(store()->loadDevices());
    const Pelko_DeviceInfo* quoted = store()->getDeviceByName("O'Brien's cam");
    ASSERT_NE(quoted, nullptr);
    EXPECT_EQ(quoted->ID, 2);
    EXPECT_STREQ(quoted->Password, "it's");
    EXPECT_STREQ(quoted->CloudID, "SN'1");
    EXPECT_EQ(quoted->Vendor, 3);
    const Pelko_DeviceInfo* gate = store()->getDevice(1);
    ASSERT_NE(gate, nullptr);
    EXPECT_STREQ(gate->Name, "Gate");
    EXPECT_STREQ(gate->Password, "gate-pw");
    EXPECT_EQ(gate->GroupID, 1);

    // Both ids exist now: a second import adds nothing.
    ASSERT_EQ(store()->importBackup(otherUser, &counts), 0);
    EXPECT_EQ(counts.added, 0);
    EXPECT_EQ(counts.skipped, 2);
    EXPECT_EQ(rows(), exported);
}

TEST_F(DeviceBackupTest, ImportTakesOnlyLinesOfTheExportedForm)
{
    const QByteArray valid =
        QByteArray(kColumnPart) + " values(1,0,'Kept','127.0.0.7',34567,'','','admin','',,,,2,0,0,);";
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
        writeFile(m_userDir, valid + "\n" + c.line + "\n");
        store()->store().exec("DELETE FROM Devices");
        CDeviceInfoManager::BackupImportCounts counts;
        ASSERT_EQ(store()->importBackup(m_userDir, &counts), 0);
        EXPECT_EQ(counts.added, 1);
        EXPECT_EQ(counts.skipped, 1);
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
    EXPECT_EQ(counts.skipped, 0);
    EXPECT_EQ(rows(), (QStringList{"4:Old", "5:Bytes", "6:Spaced"}));

    QSqlQuery query;
    ASSERT_TRUE(
        store()->store().exec("SELECT CloudID, MAC, AnalogChan, Port FROM Devices WHERE ID=?", {5}, &query));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toByteArray(), QByteArray("\x0a\x0b", 2)) << "E'0a0b' binds the two bytes";
    EXPECT_TRUE(query.value(1).isNull());
    EXPECT_EQ(query.value(2).toInt(), 1);
    EXPECT_EQ(query.value(3).toInt(), -1);
    ASSERT_TRUE(store()->store().exec("SELECT AnalogChan FROM Devices WHERE ID=?", {4}, &query));
    ASSERT_TRUE(query.next());
    EXPECT_TRUE(query.value(0).isNull()) << "an empty integer is null";
}

TEST_F(DeviceBackupTest, ResultsForMissingFilesAndDirectories)
{
    EXPECT_EQ(store()->importBackup(m_userDir), -1) << "no file";
    EXPECT_EQ(store()->importBackup(QString()), -1);
    EXPECT_EQ(store()->exportBackup(QString()), -1) << "an empty directory names no file";
    EXPECT_EQ(store()->exportBackup(m_userDir + "/missing/dir"), -1);

    // No devices: an empty file, and importing it changes nothing.
    ASSERT_EQ(store()->exportBackup(m_userDir), 0);
    EXPECT_EQ(QFile(backupPath(m_userDir)).size(), 0);
    EXPECT_EQ(store()->importBackup(m_userDir), 0);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(DeviceBackupTest, ACloudAccountHasNoRowsToWriteOrTake)
{
    addSample();
    ASSERT_EQ(store()->exportBackup(m_userDir), 0);
    CDeviceInfoManager::destroyInstance();
    pelko::setAccountKind(pelko::AccountCloud);
    const QString cloudDir = m_userDir + "-cloud";
    ASSERT_TRUE(QDir().mkpath(cloudDir));
    ASSERT_TRUE(QFile::copy(backupPath(m_userDir), backupPath(cloudDir)));
    pelko::setDataDirectory(cloudDir);

    CDeviceInfoManager::BackupImportCounts counts;
    EXPECT_EQ(store()->importBackup(cloudDir, &counts), 0);
    EXPECT_EQ(counts.added, 0);
    EXPECT_FALSE(QFile::exists(cloudDir + "/devices.db")) << "a cloud account keeps no database";
    ASSERT_EQ(store()->exportBackup(cloudDir), 0);
    EXPECT_EQ(QFile(backupPath(cloudDir)).size(), 0);
}

} // namespace
