// Pictures of the alarm pages: the alarm list with four alarms of a recorder, one of them
// processed; the global alarm settings tab; the alarm sound prompt page.
#include "gui/alarms/CAlarmConfigWidget.h"
#include "gui/alarms/CAlarmInfoWidget.h"
#include "gui/alarms/CAlarmPromptConfig.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalData.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "tools/screens/ScreenBook.h"

#include <QDateTime>
#include <QLineEdit>
#include <cstdlib>

namespace {

// Four alarms of the device, as the library's callback delivers them, a minute apart.
void feedAlarms(long device)
{
    const int types[] = {0, 1, 2, 4}; // video loss, input, motion, camera masking
    const qint64 start = QDateTime::currentSecsSinceEpoch() - 300;
    for (int n = 0; n < 4; ++n)
        CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_ALARM, types[n], device, n, int(start + 60 * n),
                                     nullptr, nullptr, 0, CGlobalLogic::instance());
}

} // namespace

PELKO_SCREENS(alarms)
{
    const QString sheet = ScreenBook::useProgramSkin();
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    CModelManager::releaseInstance();
    CModelManager* models = CModelManager::instance();
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("plume"), 0, nullptr) != 1) {
        book.addImage("alarms-login-failed", "The administrator's login failed", QImage());
        CModelManager::releaseInstance();
        CGlobalLogic::releaseInstance();
        return;
    }
    // A recorder of its own, outside the world: the list shows its name whether it is online or not.
    const int group = logic->addGroup(QStringLiteral("Alarms"));
    const int device =
        logic->addDevice(group > 0 ? group : 0, 0, QStringLiteral("127.0.0.99"), 34567, QString(),
                         QStringLiteral("admin"), QString(), QStringLiteral("Front Door"), 0);
    const AlarmSwitches before = alarmSwitches();
    setMotionDetect(true);
    setVideoLoss(true);
    setBlindDetect(true);
    setIOAlarm(true);
    CGlobalData::instance()->setSoundDir(QStringLiteral("/opt/tarvo/sound/en_us/"));

    {
        CAlarmInfoWidget page(nullptr);
        page.setStyleSheet(sheet);
        page.resize(1200, 480);
        models->onClearList();
        feedAlarms(device > 0 ? device : 0);
        ScreenBook::settle();
        models->onProcessSatusChanged(1, true);
        book.addWidget("alarms-list",
                       "Alarm list: four alarms of Front Door, the second processed; 3 of 4 untreated",
                       &page);
        models->onClearList();
    }
    {
        CAlarmConfigWidget page(nullptr);
        page.setStyleSheet(sheet);
        page.resize(1200, 480);
        book.addWidget(
            "alarms-global-config",
            "Alarm configuration, Global Config: every kind shown, no sounds; the fixed sound files", &page);
    }
    {
        CAlarmPromptConfig page(nullptr);
        page.setStyleSheet(sheet);
        page.resize(900, 560);
        page.pathBox(CAlarmPromptConfig::MotionDetectRow)
            ->setText(QStringLiteral("/opt/tarvo/sound/en_us/motion.wav"));
        page.pathBox(CAlarmPromptConfig::VideoLossRow)
            ->setText(QStringLiteral("/opt/tarvo/sound/en_us/lost.wav"));
        book.addWidget("alarms-sound-prompt",
                       "Alarm sound prompt page (made by no page): main stream, two sound files chosen",
                       &page);
    }

    setMotionDetect(before.motionDetect);
    setVideoLoss(before.videoLoss);
    setBlindDetect(before.blindDetect);
    setIOAlarm(before.ioAlarm);
    if (device > 0)
        logic->removeDevice(device);
    CModelManager::releaseInstance();
    CGlobalLogic::releaseInstance();
}
