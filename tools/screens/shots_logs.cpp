// Pictures of the log page on the demo world: the client tab with a page of rows of several types
// (Next offered), and the device tab with the demo recorder's log of one day.
#include "gui/app/GlobalLogic.h"
#include "gui/app/SqlLogManager.h"
#include "gui/logs/CLogInfoClient.h"
#include "gui/logs/CLogInfoDevice.h"
#include "gui/logs/CLogInfoWidget.h"
#include "tools/screens/ScreenBook.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// 140 rows of the operation log today, the types in turn.
void fillClientLog(long recorder)
{
    // Every row is built here and handed to the store one by one, but they reach it in the
    // background, so the caller has to poll before it can count on them.
    CSqlLogManager* store = CSqlLogManager::instance();
    const QDateTime start(QDate::currentDate(), QTime(8, 0, 0));
    const char* const remarks[] = {"", "Stream Type:Main Stream", "View Name : Front desk", ""};
    for (int i = 0; i < 140; ++i) {
        Pelko_LogInfo r;
        std::memset(&r, 0, sizeof r);
        // Rows lie 97 seconds apart: the last, i = 139, is 13483 seconds after 08:00:00, at
        // 11:44:43, so all of them stay within one day.
        const QDateTime at = start.addSecs(97 * i);
        r.LogType = 0;
        // Types run from 1 to 18 and start again: i = 17 gives 18, i = 18 gives 1.
        r.SubLogType = 1 + i % 18;
        r.Year = at.date().year();
        r.Month = at.date().month();
        r.Day = at.date().day();
        r.Hour = at.time().hour();
        r.Minute = at.time().minute();
        r.Second = at.time().second();
        // Types 1 and 2 belong to no device and carry -1 in both ids; the row i = 2 has type 3,
        // the recorder's id and channel 2.
        r.DeviceID = r.SubLogType <= 2 ? -1 : int32_t(recorder);
        r.ChannelID = r.SubLogType <= 2 ? -1 : i % 8;
        std::strcpy(r.Info, remarks[i % 4]);
        store->addLog(r);
    }
}

} // namespace

PELKO_SCREENS(logs)
{
    const QString sheet = ScreenBook::useProgramSkin();
    // Must come before the library's first start, because the device world is read once per
    // process.
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("plume"), 0, nullptr) != 1) {
        book.addImage("logs-login-failed", "The administrator's login failed", QImage());
        CGlobalLogic::releaseInstance();
        return;
    }
    CSqlLogManager* store = CSqlLogManager::instance();
    store->open();
    ScreenBook::settleUntil([&] { return store->isOpened(); }, 5000);
    const long recorder = ScreenBook::demoRecorder(QStringLiteral("Logs"));
    // The device tab asks the recorder itself, so its login handle has to be there before that
    // search. The result of the wait is not looked at: after 10 seconds the pictures are taken
    // anyway.
    ScreenBook::settleUntil(
        [&] {
            Pelko_DeviceInfo d;
            std::memset(&d, 0, sizeof d);
            return logic->getDeviceInfo(recorder, &d) == 1 && d.LoginHandle > 0;
        },
        10000);
    fillClientLog(recorder);

    {
        // The inner block destroys the page before the logic it works with is released.
        CLogInfoWidget page;
        page.setStyleSheet(sheet);
        page.resize(1200, 720);
        page.show();
        CLogInfoClient* client = page.clientTab();
        // The store writes in the background: search until the page is full.
        ScreenBook::settleUntil(
            [&] {
                // A single early click would find just the rows written so far, so each poll
                // searches again. With 140 rows and 128 to a page, 12 are left for a second page,
                // which enables Next.
                client->searchButton()->click();
                return client->nextButton()->isEnabled();
            },
            10000);
        book.addWidget(
            "logs-client",
            "Log page, client tab: today's operation log, a full page of 128 rows of several types, "
            "Next Page offered",
            &page);

        page.tabs()->setCurrentIndex(1);
        CLogInfoDevice* device = page.deviceTab();
        const QDate day(2024, 1, 10);
        // A fixed day, unlike the client tab's rows of today, so this picture does not depend on
        // when it is taken.
        device->beginEdit()->setDateTime(QDateTime(day, QTime(0, 0, 0)));
        device->endEdit()->setDateTime(QDateTime(day, QTime(23, 59, 59)));
        device->searchButton()->click();
        ScreenBook::settleUntil([&] { return device->model()->rowCount() >= 9; }, 10000);
        book.addWidget("logs-device", "Log page, device tab: the demo recorder's own log of 10 January 2024",
                       &page);
    }
    CGlobalLogic::releaseInstance();
}
