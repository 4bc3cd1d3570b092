// Stores found damaged at the login: garbage, or another program's table under the store's name,
// in users.db, the user's recordplan.db and the user's logs.db. Each is kept whole beside the
// store as <name>.bad, named in the log, told to the user once, and the store starts afresh and
// works: the login goes through, a record-plan slot is stored, the session's log is kept.
#include "gui/app/SqlLogManager.h"
#include "world_session.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>

namespace {

const QByteArray kEmptyWorld = R"({ "settings": { "failDelayMs": 5 }, "devices": [] })";

enum class Store
{
    Users,
    RecordPlan,
    Logs,
};

struct Damage
{
    Store store;
    bool garbage; // else a table of the store's name without its columns
};

QString storePath(Store store)
{
    switch (store) {
    case Store::Users:
        return appDirectory() + QStringLiteral("/data/users/users.db");
    case Store::RecordPlan:
        return guitest::adminDir() + QStringLiteral("/recordplan.db");
    case Store::Logs:
        return guitest::adminDir() + QStringLiteral("/logs.db");
    }
    return {};
}

const char* tableOf(Store store)
{
    switch (store) {
    case Store::Users:
        return "Users";
    case Store::RecordPlan:
        return "Devices";
    case Store::Logs:
        return "operateLogInfo";
    }
    return "";
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the damaged file; its bytes.
QByteArray damage(const Damage& d)
{
    const QString path = storePath(d.store);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (d.garbage) {
        QByteArray bytes;
        for (int i = 0; i < 512; ++i)
            bytes += "not a database, kept for its owner ";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return bytes;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(
            q.exec(QStringLiteral("CREATE TABLE %1(Other TEXT)").arg(QLatin1String(tableOf(d.store)))));
        EXPECT_TRUE(
            q.exec(QStringLiteral("INSERT INTO %1 VALUES ('keep me')").arg(QLatin1String(tableOf(d.store)))));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    return readAll(path);
}

// Rows of a table of the file, through a connection of the test's own; -1 when it does not read.
int rowCount(const QString& path, const char* table)
{
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))) &&
            q.next())
            rows = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    return rows;
}

QString errorLogText()
{
    QString text;
    const QDir folder(appDirectory() + QStringLiteral("/ErrorLog"));
    for (const QString& name : folder.entryList(QDir::Files))
        text += QString::fromLocal8Bit(readAll(folder.filePath(name)));
    return text;
}

class DamagedStore : public ::testing::TestWithParam<Damage>
{
};

TEST_P(DamagedStore, IsKeptAsBadToldAndStartedAfresh)
{
    const Damage d = GetParam();
    const QString path = storePath(d.store);
    const QString bad = path + QStringLiteral(".bad");
    const QByteArray before = damage(d);
    ASSERT_FALSE(before.isEmpty());

    static std::mutex toldMutex;
    static QStringList told;
    {
        std::lock_guard<std::mutex> lock(toldMutex);
        told.clear();
    }
    const auto toldAboutBad = [&] {
        std::lock_guard<std::mutex> lock(toldMutex);
        return told.filter(bad).size();
    };
    // The login goes through the users store and opens the user's stores.
    ASSERT_TRUE(guitest::startSession(kEmptyWorld, [](CGlobalLogic::Hooks* hooks) {
        hooks->postMessage = [](const QString& text) {
            std::lock_guard<std::mutex> lock(toldMutex);
            told << text;
        };
    }));

    if (d.store == Store::RecordPlan) {
        RecordPlanDeviceInfo slot;
        std::memset(&slot, 0, sizeof slot);
        slot.ID = 1;
        slot.DeviceID = 7;
        slot.RecordChannel = 0;
        EXPECT_EQ(Pelko_Client_AddRecordPlanDevice(slot), 1);
        RecordPlanDeviceInfo stored[36];
        EXPECT_TRUE(guitest::waitFor([&] { return Pelko_Client_GetAllRecordPlanDevices(stored, 0) == 1; }));
    }
    if (d.store == Store::Logs) {
        CSqlLogManager* store = CSqlLogManager::instance();
        ASSERT_TRUE(guitest::waitFor([store] { return store->isOpened(); }));
        // A record of the session reaches the new file.
        Pelko_LogInfo record;
        std::memset(&record, 0, sizeof record);
        record.Year = 2026;
        record.Month = record.Day = 1;
        std::strcpy(record.Info, "kept");
        EXPECT_EQ(store->addLog(record), 1);
        EXPECT_TRUE(guitest::waitFor([&] { return rowCount(path, "operateLogInfo") > 0; }, 10000));
    }

    // The damaged file is kept whole, the new one in its place is the store's.
    EXPECT_EQ(readAll(bad), before);
    EXPECT_TRUE(rowCount(path, tableOf(d.store)) >= 0);
    EXPECT_NE(readAll(path), before);
    // Told once, naming where the old file is kept.
    EXPECT_TRUE(guitest::waitFor([&] { return toldAboutBad() > 0; }));
    QTest::qWait(50);
    EXPECT_EQ(toldAboutBad(), 1);
    if (d.store != Store::Logs) {
        EXPECT_TRUE(guitest::waitFor([&] { return errorLogText().contains(bad); }))
            << errorLogText().toStdString();
    }
}

const Damage kDamages[] = {{Store::Users, true},       {Store::Users, false}, {Store::RecordPlan, true},
                           {Store::RecordPlan, false}, {Store::Logs, true},   {Store::Logs, false}};

std::string damageName(const ::testing::TestParamInfo<Damage>& info)
{
    static const char* names[] = {"Users", "RecordPlan", "Logs"};
    return std::string(names[int(info.param.store)]) + (info.param.garbage ? "Garbage" : "WrongSchema");
}

INSTANTIATE_TEST_SUITE_P(ThreeStores, DamagedStore, ::testing::ValuesIn(kDamages), damageName);

// Several stores found damaged at one login, the users store at the library's start and the
// user's stores as the login reads them: one toast names them all (a toast replaces the one on
// screen, so one each would leave only the last to be read).
TEST(DamagedStores, SeveralAtOneLoginAreNamedInOneToast)
{
    const QStringList paths = {appDirectory() + QStringLiteral("/data/users/users.db"),
                               guitest::adminDir() + QStringLiteral("/devices.db"),
                               guitest::adminDir() + QStringLiteral("/view.db"),
                               guitest::adminDir() + QStringLiteral("/tour.db"),
                               guitest::adminDir() + QStringLiteral("/storage.db")};
    for (const QString& path : paths) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    static std::mutex toldMutex;
    static QStringList told;
    {
        std::lock_guard<std::mutex> lock(toldMutex);
        told.clear();
    }
    const auto toldNow = [] {
        std::lock_guard<std::mutex> lock(toldMutex);
        return told;
    };
    ASSERT_TRUE(guitest::startSession(kEmptyWorld, [](CGlobalLogic::Hooks* hooks) {
        hooks->postMessage = [](const QString& text) {
            std::lock_guard<std::mutex> lock(toldMutex);
            told << text;
        };
    }));
    const auto allNamed = [&] {
        for (const QString& path : paths) {
            if (toldNow().filter(path + QStringLiteral(".bad")).isEmpty())
                return false;
        }
        return true;
    };
    ASSERT_TRUE(guitest::waitFor(allNamed, 10000)) << toldNow().join('\n').toStdString();
    const QStringList toasts = toldNow();
    ASSERT_FALSE(toasts.isEmpty());
    for (const QString& path : paths)
        EXPECT_TRUE(toasts.last().contains(path + QStringLiteral(".bad"))) << toasts.join('\n').toStdString();
}

} // namespace
