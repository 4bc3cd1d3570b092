// The library's XML documents on a data folder that stops taking writes: read-only (a read-only
// bind mount) or full (a filled 1 MB tmpfs). Each document was saved once; saves of more than it
// held then fail and say so, the file stays as it was, whole, with nothing of the failed writes
// beside it, the application hears of the fault once per file however many saves fail, and once
// the folder takes writes again the next save is kept and the application hears that too.
#include "StoreFixture.h"
#include "core/stores/XmlAlarmLink.h"
#include "core/stores/XmlBackup.h"
#include "core/stores/XmlMonitorScheme.h"
#include "core/stores/XmlUserInfo.h"
#include "tests/support/FaultyFolder.h"

#include <QFile>
#include <cstdio>
#include <functional>
#include <memory>

namespace pelko::test {
namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(not readable)");
}

QByteArray nameOf(int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "entry %04d", n);
    return text;
}

// One of the library's XML documents: its file name, how it is saved holding entries entries (the
// class's own result), and the class's result for a write the folder does not keep.
struct XmlDocument
{
    const char* fileName;
    std::function<int(const QByteArray& path, int entries)> save;
    int notKept;
};

std::vector<XmlDocument> documents()
{
    return {
        {"alarmlink.xml",
         [](const QByteArray& path, int entries) {
             CXmlAlarmLinkManager links;
             for (int n = 0; n < entries; ++n)
                 links.addDevice(n + 1, int16_t(n % 16), 0)->addAction(kMotionDetect);
             return links.save(path.constData());
         },
         CXmlAlarmLinkManager::kUnreadable},
        {"backup.xml",
         [](const QByteArray& path, int entries) {
             CXmlBackUpManager backup;
             backup.load(path.constData()); // the path to save to
             for (int n = 0; n < entries; ++n)
                 backup.addChannel(n + 1, n % 16, nameOf(n), 0);
             return backup.save();
         },
         xmlbackup::kUnreadable},
        {"backupPeriod.xml",
         [](const QByteArray& path, int entries) {
             CXmlBackupPeriodTimeManager periods;
             periods.load(path.constData());
             for (int n = 0; n < entries; ++n)
                 periods.addWeek(n)->addPeriod(0, 1, n * 60, n * 60 + 30);
             return periods.save();
         },
         xmlbackup::kUnreadable},
        {"drives.xml",
         [](const QByteArray& path, int entries) {
             CXmlDrivesInfo drives;
             for (int n = 0; n < entries; ++n)
                 drives.addDrive(QStringLiteral("/mnt/%1").arg(QString::fromLatin1(nameOf(n))));
             return drives.save(path.constData());
         },
         xmlbackup::kUnreadable},
        {"scheme.xml",
         [](const QByteArray& path, int entries) {
             XMLMonitorScheme scheme;
             scheme.load(path.constData());
             for (int n = 0; n < entries; ++n)
                 scheme.addTask(nameOf(n).constData(), 4);
             return scheme.save();
         },
         XMLMonitorScheme::kUnreadable},
        {"userinfo.xml",
         [](const QByteArray& path, int entries) {
             CXmlUserInfo info;
             for (int n = 0; n < entries; ++n) {
                 CXmlUserDevice device;
                 std::snprintf(device.DeviceIP, sizeof device.DeviceIP, "127.0.%d.%d", n / 200, n % 200);
                 std::snprintf(device.DeviceName, sizeof device.DeviceName, "%s", nameOf(n).constData());
                 info.addDevice(device);
             }
             return info.save(path.constData());
         },
         xmluser::kUnreadable},
        {"userlist.xml",
         [](const QByteArray& path, int entries) {
             CXmlUserList users;
             for (int n = 0; n < entries; ++n) {
                 CXmlUserEntry user;
                 std::snprintf(user.UserName, sizeof user.UserName, "%s", nameOf(n).constData());
                 users.addUser(user);
             }
             return users.save(path.constData());
         },
         xmluser::kUnreadable},
    };
}

class XmlFileFaults : public DeviceStoreFixture, public ::testing::WithParamInterface<FaultyFolder::Kind>
{
};

TEST_P(XmlFileFaults, AFailedSaveKeepsTheFileWholeAndIsToldOncePerFile)
{
    for (const XmlDocument& document : documents()) {
        SCOPED_TRACE(document.fileName);
        // The folder of the files, which the fault puts in place over itself (a fresh one for each
        // document: a tmpfs hides what the previous one left).
        const QString folderPath =
            m_userDir + QStringLiteral("/") + QLatin1String(document.fileName) + QStringLiteral(".d");
        FaultyFolder folder(folderPath, GetParam(), false);
        const QString path = folderPath + QStringLiteral("/") + QLatin1String(document.fileName);
        const QByteArray local = path.toLocal8Bit();
        ASSERT_EQ(document.save(local, 2), 0);
        const QByteArray kept = contentOf(path);
        ASSERT_FALSE(kept.isEmpty());
        StoreEvents::take();

        ASSERT_TRUE(folder.fail());
        const int expected = folder.expectedResult();
        // More than the file holds, more than the folder has room for once its file is cut short.
        EXPECT_EQ(document.save(local, 300), document.notKept);
        EXPECT_EQ(document.save(local, 301), document.notKept);
        EXPECT_EQ(contentOf(path), kept) << "the file as it was, whole";
        QStringList left = QDir(folderPath).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(QLatin1String(FaultyFolder::kFillerName));
        EXPECT_EQ(left, QStringList{QLatin1String(document.fileName)}) << "nothing else beside it";
        const QString store = QFileInfo(path).completeBaseName();
        std::vector<StoreEvent> events = StoreEvents::takeTexts();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, PELKO_EVENT_TEXT_STORE_NOT_SAVED);
        EXPECT_EQ(events[0].p1, expected);
        EXPECT_EQ(events[0].text, store.toStdString());

        folder.restore();
        EXPECT_EQ(document.save(local, 3), 0);
        events = StoreEvents::takeTexts();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, PELKO_EVENT_TEXT_STORE_SAVES_AGAIN);
        EXPECT_EQ(events[0].text, store.toStdString());
        EXPECT_NE(contentOf(path), kept);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, XmlFileFaults,
                         ::testing::Values(FaultyFolder::Kind::ReadOnly, FaultyFolder::Kind::Full),
                         [](const ::testing::TestParamInfo<FaultyFolder::Kind>& info) {
                             return std::string(info.param == FaultyFolder::Kind::Full ? "Full" : "ReadOnly");
                         });

} // namespace
} // namespace pelko::test
