// The operation log of a session whose data folder takes no writes: read-only (a read-only bind
// mount over the user's folder, which holds the files of an earlier session) or full (a 1 MB
// tmpfs over it, filled up). The entries the file does not keep are told once, naming them and
// why; further losses in the same fault are not told again; once the folder takes writes the log
// goes on without a restart, and a new fault is told anew.
#include "event_script.h"
#include "gui/app/SqlLogManager.h"
#include "gui/app/StoreNotice.h"
#include "tests/support/FaultyFolder.h"
#include "world_session.h"

#include <QDateTime>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

using guitest::EventScript;

const QByteArray kEmptyWorld = R"({ "settings": { "failDelayMs": 5 }, "devices": [] })";

class Toasts
{
public:
    void add(const QString& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_texts << text;
    }
    QStringList texts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }

private:
    std::mutex m_mutex;
    QStringList m_texts;
};

class LogOnFaultyFolder : public ::testing::TestWithParam<FaultyFolder::Kind>
{
protected:
    void TearDown() override { CGlobalLogic::releaseInstance(); }

    // The kinds of the operation-log rows the log page reads back.
    QList<int> rowKinds()
    {
        QList<int> kinds;
        CSqlLogManager* store = CSqlLogManager::instance();
        const auto c = QObject::connect(store, &CSqlLogManager::queryLogInfoResult,
                                        [&](Pelko_LogInfo r) { kinds << r.SubLogType; });
        const QDateTime now = QDateTime::currentDateTime();
        store->queryLogInfo(128, now.addDays(-1), now.addDays(1), 0, 0, -1, 0);
        QObject::disconnect(c);
        return kinds;
    }

    // What the library reports of the operator's PTZ and colour controls, as its callback does:
    // each writes an entry ("PTZ Control", "Change Video Color").
    static void event(int code)
    {
        CGlobalLogic::onLibraryEvent(3, code, 7, 1, 0, nullptr, nullptr, 0, CGlobalLogic::instance());
    }
    static void ptzEvent() { event(PELKO_EVENT_PTZ_SENT); }
    static void colourEvent() { event(PELKO_EVENT_COLOUR_CHANGED); }
};

TEST_P(LogOnFaultyFolder, LostEntriesAreToldOnceAndTheLogGoesOnOnceTheFolderTakesWrites)
{
    const FaultyFolder::Kind kind = GetParam();
    std::unique_ptr<FaultyFolder> folder;
    if (kind == FaultyFolder::Kind::ReadOnly) {
        // The user's folder as an earlier session left it, then made read-only.
        ASSERT_TRUE(guitest::startSession(kEmptyWorld));
        CSqlLogManager::instance();
        ASSERT_TRUE(guitest::waitFor([] { return CSqlLogManager::instance()->isOpened(); }));
        CGlobalLogic::releaseInstance();
    }
    folder = std::make_unique<FaultyFolder>(guitest::adminDir(), kind);
    ASSERT_TRUE(folder->failing());
    const QString reason = folder->expectedReason();

    // As the program starts: the log store before the login (which writes "Login"), opened after.
    Toasts toasts;
    CSqlLogManager* store = CSqlLogManager::instance();
    ASSERT_TRUE(guitest::startSession(kEmptyWorld, [&](CGlobalLogic::Hooks* hooks) {
        hooks->postMessage = [&](const QString& text) { toasts.add(text); };
    }));
    ASSERT_EQ(store->open(), 1);
    ASSERT_TRUE(guitest::waitFor([&] { return !toasts.texts().isEmpty(); }, 10000));
    EXPECT_EQ(
        toasts.texts(),
        QStringList{QStringLiteral("Not saved because %1: the operation log entry \"Login\".").arg(reason)});

    // More entries lost in the same fault are not told again.
    ptzEvent();
    ptzEvent();
    ASSERT_TRUE(guitest::waitFor([&] { return store->isIdle(); }, 10000));

    // The folder takes writes again: the next entry is kept, and the log page reads it.
    folder->restore();
    colourEvent();
    ASSERT_TRUE(guitest::waitFor([&] { return rowKinds().contains(15); }, 10000));
    // What the folder did not take is not there: nothing shows as kept that was lost.
    EXPECT_FALSE(rowKinds().contains(1)) << "the Login entry was lost";
    EXPECT_FALSE(rowKinds().contains(14)) << "the PTZ entries were lost";
    CStoreNotice::flush();
    EXPECT_EQ(toasts.texts().size(), 1) << toasts.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Folders, LogOnFaultyFolder,
                         ::testing::Values(FaultyFolder::Kind::ReadOnly, FaultyFolder::Kind::Full),
                         [](const ::testing::TestParamInfo<FaultyFolder::Kind>& info) {
                             return std::string(info.param == FaultyFolder::Kind::Full ? "Full" : "ReadOnly");
                         });

// The log as a program killed while writing it leaves it (its write-ahead file beside it) on a disk
// that is full at the next start: the Login entry the disk does not keep is told, naming why.
TEST(LogLeftOverOnFullDisk, TheLoginEntryNotKeptIsTold)
{
    // An earlier session's log with an entry still in its write-ahead file, copied while it ran.
    ASSERT_TRUE(guitest::startSession(kEmptyWorld));
    CSqlLogManager* store = CSqlLogManager::instance();
    ASSERT_TRUE(guitest::waitFor([&] { return store->isOpened(); }, 10000));
    Pelko_LogInfo record;
    std::memset(&record, 0, sizeof record);
    record.Year = 2026;
    record.Month = record.Day = 1;
    record.SubLogType = 14;
    ASSERT_EQ(store->addLog(record), 1);
    ASSERT_TRUE(guitest::waitFor([&] { return store->isIdle(); }, 10000));
    const QString log = store->databasePath();
    QByteArray kept[3];
    const QString suffixes[3] = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};
    for (int i = 0; i < 3; ++i) {
        QFile file(log + suffixes[i]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
        kept[i] = file.readAll();
    }
    ASSERT_FALSE(kept[1].isEmpty());
    CGlobalLogic::releaseInstance();

    FaultyFolder folder(guitest::adminDir(), FaultyFolder::Kind::Full, false);
    for (int i = 0; i < 3; ++i) {
        QFile file(log + suffixes[i]);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(kept[i]), kept[i].size());
    }
    ASSERT_TRUE(folder.fail());
    Toasts toasts;
    store = CSqlLogManager::instance();
    ASSERT_TRUE(guitest::startSession(kEmptyWorld, [&](CGlobalLogic::Hooks* hooks) {
        hooks->postMessage = [&](const QString& text) { toasts.add(text); };
    }));
    ASSERT_EQ(store->open(), 1);
    const QString told = QStringLiteral("the operation log entry \"Login\"");
    EXPECT_TRUE(guitest::waitFor([&] { return !toasts.texts().filter(told).isEmpty(); }, 10000))
        << toasts.texts().join('\n').toStdString();
    EXPECT_TRUE(toasts.texts().filter(told).value(0).startsWith(
        QStringLiteral("Not saved because %1").arg(folder.expectedReason())))
        << toasts.texts().join('\n').toStdString();
    CGlobalLogic::releaseInstance();
}

// The one notice of writes not kept, as every store and page reports to it: a store's fault once
// per episode, a refusal of what the user asked for every time, reports of a moment in one toast.
TEST_F(EventScript, StoreFaultsAreToldOncePerEpisodeAndRefusalsAlways)
{
    using Fault = CStoreNotice::Fault;
    char view[] = "view";
    char devices[] = "devices";
    char driver[] = "attempt to write a readonly database";
    const auto told = [&] {
        CStoreNotice::flush();
        return rec->takeToasts();
    };
    // The library's stores through its events, a second failure of the same store folded in.
    rec->feed(PELKO_EVENT_KIND_TEXT, PELKO_EVENT_TEXT_STORE_NOT_SAVED, 0, PELKO_CLIENT_ERROR_STORE_READONLY,
              0, view, driver);
    rec->feed(PELKO_EVENT_KIND_TEXT, PELKO_EVENT_TEXT_STORE_NOT_SAVED, 0, PELKO_CLIENT_ERROR_STORE_READONLY,
              0, view, driver);
    CStoreNotice::writeFailed(QStringLiteral("logs"), QStringLiteral("the operation log entry \"Login\""),
                              Fault::ReadOnly);
    EXPECT_EQ(told(),
              QStringList{QStringLiteral("Not saved because the data folder is read-only: changes to the "
                                         "saved views, the operation log entry \"Login\".")});
    rec->feed(PELKO_EVENT_KIND_TEXT, PELKO_EVENT_TEXT_STORE_NOT_SAVED, 0, PELKO_CLIENT_ERROR_STORE_READONLY,
              0, view, driver);
    EXPECT_TRUE(told().isEmpty());
    // Once the store keeps a write the next fault is a new episode.
    rec->feed(PELKO_EVENT_KIND_TEXT, PELKO_EVENT_TEXT_STORE_SAVES_AGAIN, 0, 0, 0, view);
    rec->feed(PELKO_EVENT_KIND_TEXT, PELKO_EVENT_TEXT_STORE_NOT_SAVED, 0, PELKO_CLIENT_ERROR_STORE_FULL, 0,
              view, driver);
    EXPECT_EQ(told(),
              QStringList{QStringLiteral("Not saved because the disk is full: changes to the saved views.")});
    // Devices a page could not add are named in place of the store's own report, every time, with
    // each reason in a sentence of its own; a folder that does not say why is told as such.
    rec->feed(PELKO_EVENT_KIND_TEXT, PELKO_EVENT_TEXT_STORE_NOT_SAVED, 0, PELKO_CLIENT_ERROR_STORE_FULL, 0,
              devices, driver);
    CStoreNotice::devicesNotAdded({QStringLiteral("LobbyNVR"), QStringLiteral("GateCamera")}, Fault::Full);
    CStoreNotice::writeFailed(QStringLiteral("settings"), CStoreNotice::changesTo(QStringLiteral("settings")),
                              Fault::Other);
    EXPECT_EQ(told(), QStringList{QStringLiteral("Not saved because the disk is full: the devices LobbyNVR, "
                                                 "GateCamera (not added). Not saved because the data folder "
                                                 "cannot be written: changes to the user's settings.")});
    CStoreNotice::devicesNotAdded({QStringLiteral("LobbyNVR")}, Fault::Full);
    EXPECT_EQ(told(), QStringList{QStringLiteral(
                          "Not saved because the disk is full: the device LobbyNVR (not added).")});
    // Without a flush, what was gathered goes out once the moment has passed.
    CStoreNotice::devicesNotAdded({QStringLiteral("GateCamera")}, Fault::Denied);
    EXPECT_TRUE(guitest::waitFor([&] { return !rec->takeToasts().isEmpty(); }));
}

} // namespace
