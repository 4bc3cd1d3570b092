/*
 * Builds the text of a world with a recorder, its day of log entries and a camera, finds the two
 * devices' ids in the client, and sets up the client log's file for a test. The world's text is
 * needed first, as it is written to disk before the session starts; the ids can be found once the
 * devices are in the client. Clearing and filling the log go past the store, over one shared
 * connection to its database file, so that a test decides which rows a search can find.
 */
#include "tests/gui/logs/LogsSession.h"

#include "gui/app/SqlLogManager.h"
#include "tests/support/PageTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <iterator>

namespace logstest {

// Looks the ids up on first use and keeps them. While the recorder's id is 0 a later call asks
// again; the camera is looked up together with the recorder, not on its own.
Session& session()
{
    static Session s;
    if (!s.recorder) {
        s.recorder = pagetest::device(QStringLiteral("Recorder"));
        s.camera = pagetest::device(QStringLiteral("Camera"));
    }
    return s;
}

QDate recorderLogDay()
{
    return QDate(2024, 2, 1);
}

// Entry i lies i minutes after 08:00 and takes row i % 9 of the table: entry 128 is at 10:08, the
// last one, 299, at 12:59. The device tab's tests compare these times, so a change to the count,
// the start or the first row has to be followed there.
QByteArray worldJson()
{
    // Entries of every category, a minute apart, from 08:00 of the day on.
    static const char* const kEntries[][2] = {
        {"LogIn", "admin,Network"},  {"SaveConfig", "admin:GUISet"},
        {"DiskChanged", "Disk 1"},   {"EventStart", "MotionDetect2"},
        {"Record", "Manual,1"},      {"Reboot", "admin,Reboot"},
        {"FileSearch", "x"},         {"LogOut", "admin,LogOut"},
        {"EventStop", "VideoSplit"},
    };
    QJsonArray logs;
    const QDateTime first(recorderLogDay(), QTime(8, 0, 0));
    for (int i = 0; i < kRecorderEntries; ++i) {
        const auto& e = kEntries[i % std::size(kEntries)];
        logs.append(QJsonObject{{"time", first.addSecs(60 * i).toString(Qt::ISODate)},
                                {"type", e[0]},
                                {"user", "admin"},
                                {"content", QString::fromLatin1(e[1])}});
    }
    QJsonObject recorder{
        {"id", kRecorderInWorld}, {"name", "Recorder"},  {"vendor", 0}, {"address", "127.0.0.21"},
        {"port", 34567},          {"analogChannels", 4}, {"logs", logs}};
    QJsonObject camera{{"id", kCameraInWorld},
                       {"name", "Camera"},
                       {"vendor", 0},
                       {"address", "127.0.0.22"},
                       {"port", 34567}};
    QJsonObject world{{"settings", QJsonObject{{"failDelayMs", 20}}},
                      {"devices", QJsonArray{recorder, camera}}};
    return QJsonDocument(world).toJson(QJsonDocument::Compact);
}

namespace {

// The path is read when the connection is first made, so the first call has to come after the
// login that settles which logs.db is in use. The busy timeout lets a statement wait up to five
// seconds for a lock held by the store's own connection instead of failing at once.
QSqlDatabase logFile()
{
    const QString name = QStringLiteral("logs-test");
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        db.setDatabaseName(CSqlLogManager::instance()->databasePath());
        db.open();
    }
    return QSqlDatabase::database(name);
}

} // namespace

bool clearClientLog()
{
    // The store writes what it was handed (the session's own records) before the tables empty.
    CSqlLogManager* store = CSqlLogManager::instance();
    // A mark with a sub type that the tests' rows do not use. Once it can be read from the file,
    // the records handed over before it are taken as written too, and the deletes below remove it
    // with them. If it does not turn up in time, the tables stay as they are.
    Pelko_LogInfo mark{};
    mark.LogType = 0;
    mark.SubLogType = 99;
    store->addLog(mark);
    if (!pagetest::waitUntil([] {
            QSqlQuery q(logFile());
            return q.exec(QStringLiteral("select count(*) from operateLogInfo where SubLogType = 99")) &&
                   q.next() && q.value(0).toInt() > 0;
        }))
        return false;
    QSqlQuery q(logFile());
    return q.exec(QStringLiteral("delete from operateLogInfo")) &&
           q.exec(QStringLiteral("delete from alarmLogInfo"));
}

bool insertRows(const QList<Row>& rows)
{
    QSqlDatabase db = logFile();
    if (!db.transaction())
        return false;
    QSqlQuery q(db);
    for (const Row& r : rows) {
        // A table name cannot be a bound value, so it is put into the text, and the statement is
        // prepared per row because one list may mix both logs. Log type 1 goes to the alarm table,
        // any other to the operation table.
        q.prepare(QStringLiteral(
                      "insert into %1(time,DeviceID,ChannelID,LogType,SubLogType,DeviceName,Info,Status) "
                      "values(?,?,?,?,?,null,?,?)")
                      .arg(QLatin1String(r.logType == 1 ? "alarmLogInfo" : "operateLogInfo")));
        q.addBindValue(r.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        q.addBindValue(r.deviceId);
        q.addBindValue(r.channel);
        q.addBindValue(r.logType);
        q.addBindValue(r.subType);
        q.addBindValue(r.info);
        q.addBindValue(r.status);
        if (!q.exec()) {
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

} // namespace logstest
