// What a page of the client log costs on the GUI thread with a log of 100000 rows.
//
//   log_page_bench [rows]
//
// A client logged in on an empty world; its logs.db filled with the rows (today, a second apart,
// the 18 operation types in turn). Each case runs the log store's page query as the client tab
// does and, for comparison, a walk over the whole table that filters in the program (what the
// store did before it asked SQLite for the page's rows only). Three runs of each: min / median /
// max in milliseconds.
#include "gui/app/GlobalLogic.h"
#include "gui/app/SqlLogManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

struct Figures
{
    double min, median, max;
};

Figures measure(const std::function<void()>& run)
{
    std::vector<double> ms;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        run();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[0], ms[1], ms[2]};
}

// The whole table in id order, filtered here: the rows of the page after the bound id.
int walk(const QString& path, qint64 after, const QDateTime& begin, const QDateTime& end, int subType)
{
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench-walk"), false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-walk"));
        db.setDatabaseName(path);
        db.open();
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(QStringLiteral("select * from operateLogInfo"));
    int delivered = 0;
    while (delivered < 128 && q.next()) {
        if (q.value(0).toLongLong() <= after)
            continue;
        const QDateTime t =
            QDateTime::fromString(q.value(1).toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (t < begin || t > end || q.value(4).toInt() != 0 || (subType && q.value(5).toInt() != subType))
            continue;
        ++delivered;
    }
    return delivered;
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-log-bench-XXXXXX");
    if (!appDir.isValid())
        return 2;
    setenv("PELKO_APP_DIR", appDir.path().toLocal8Bit().constData(), 1);
    QFile world(appDir.path() + "/world.json");
    QFile config(appDir.path() + "/config.ini");
    if (!world.open(QIODevice::WriteOnly) || !config.open(QIODevice::WriteOnly))
        return 2;
    world.write(R"({ "settings": { "failDelayMs": 5 }, "devices": [] })");
    world.close();
    config.write("[Secrets]\ndefaultAdminPassword=log-bench-7\n");
    config.close();
    setenv("PELKO_WORLD", (appDir.path() + "/world.json").toLocal8Bit().constData(), 1);

    QApplication app(argc, argv);
    CGlobalLogic* logic = CGlobalLogic::instance();
    logic->setHooks(CGlobalLogic::programHooks());
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("log-bench-7"), 0, nullptr) != 1) {
        std::fprintf(stderr, "the login failed\n");
        return 1;
    }
    CSqlLogManager* store = CSqlLogManager::instance();
    store->open();
    QElapsedTimer opening;
    opening.start();
    while (!store->isOpened() && opening.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!store->isOpened()) {
        std::fprintf(stderr, "the log file did not open\n");
        return 1;
    }
    const QString path = store->databasePath();
    const QDateTime start(QDate::currentDate(), QTime(0, 0, 0));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
            "insert into operateLogInfo(time,DeviceID,ChannelID,LogType,SubLogType,Info,Status) "
            "values(?,1,0,0,?,'bench',0)"));
        for (int i = 0; i < rows; ++i) {
            q.addBindValue(start.addSecs(i % 86400).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            q.addBindValue(1 + i % 18);
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));

    const QDateTime end(QDate::currentDate(), QTime(23, 59, 59));
    int pageRows = 0;
    QObject::connect(store, &CSqlLogManager::queryLogInfoResult, [&](Pelko_LogInfo) { ++pageRows; });
    int lastPage = 0;
    QObject::connect(store, &CSqlLogManager::getQueryLogInfoNumResult,
                     [&](int page, int, int, int) { lastPage = page; });

    std::printf("Client log page, %d rows in logs.db; ms per query, min / median / max of 3\n\n", rows);
    std::printf("| case | page query | whole-table walk | rows |\n|---|---|---|---|\n");
    const auto row = [&](const char* name, const Figures& query, const Figures& walked, int n) {
        std::printf("| %s | %.2f / %.2f / %.2f | %.2f / %.2f / %.2f | %d |\n", name, query.min, query.median,
                    query.max, walked.min, walked.median, walked.max, n);
    };
    // The first page under "All".
    Figures q = measure([&] {
        pageRows = 0;
        store->queryLogInfo(128, start, end, 0, 0, -1, 0);
    });
    row("first page, All", q, measure([&] { walk(path, -1, start, end, 0); }), pageRows);
    // One type that no row has: the whole range is read either way.
    q = measure([&] {
        pageRows = 0;
        store->queryLogInfo(128, start, end, 0, 20, -1, 0);
    });
    row("one type, no match", q, measure([&] { walk(path, -1, start, end, 20); }), pageRows);

    // Next from the first page to the end of the log under "All": every page and the slowest.
    store->queryLogInfo(128, start, end, 0, 0, -1, 0);
    int pages = 1;
    double total = 0, slowest = 0;
    for (pageRows = 128; pageRows == 128; ++pages) {
        pageRows = 0;
        QElapsedTimer clock;
        clock.start();
        store->queryLogInfo(128, start, end, 0, 0, -1, 2);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        total += ms;
        slowest = std::max(slowest, ms);
    }
    const Figures walkedLast = measure([&] { walk(path, rows - 128, start, end, 0); });
    std::printf(
        "\nNext through the whole log under All: %d pages (the store's page index held at %d), %.1f ms in "
        "all, %.2f ms a page, the slowest %.2f ms; the walk to the last page: %.2f / %.2f / %.2f ms\n\n",
        pages, lastPage, total, total / (pages - 1), slowest, walkedLast.min, walkedLast.median,
        walkedLast.max);
    CGlobalLogic::releaseInstance();
    return 0;
}
