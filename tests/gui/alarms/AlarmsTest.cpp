#include "tests/gui/alarms/AlarmsTest.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QDateTime>
#include <QSettings>
#include <QTest>
#include <atomic>

namespace alarmstest {

namespace {
long g_lobby = 0;
} // namespace

std::vector<Factory>& registry()
{
    static std::vector<Factory> factories;
    return factories;
}

long lobby()
{
    return g_lobby;
}

bool startSession()
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    CModelManager::instance();
    // The login reloads the user's stores in the background and ends with the event that sets
    // the log retention: the session starts once that has come.
    static std::atomic<int> loginEvents{0};
    CGlobalLogic::Hooks hooks = CGlobalLogic::programHooks();
    hooks.setLogSavingDays = [inner = hooks.setLogSavingDays](int days) {
        if (inner)
            inner(days);
        ++loginEvents;
    };
    logic->setHooks(hooks);
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("alarms-admin-5"), 0, nullptr) != 1 ||
        !QTest::qWaitFor([] { return loginEvents.load() > 0; }, 10000))
        return false;
    const int group = logic->addGroup(QStringLiteral("Site"));
    if (group <= 0)
        return false;
    bool online = false;
    QObject receiver;
    QObject::connect(logic, &CGlobalLogic::deviceConnected, &receiver,
                     [&online](long device) { online = online || device == g_lobby; });
    g_lobby = logic->addDevice(group, 0, QStringLiteral("127.0.0.11"), 34567, QString(),
                               QStringLiteral("admin"), QString(), QStringLiteral("Lobby"), 0);
    return g_lobby > 0 && QTest::qWaitFor([&online] { return online; }, 15000);
}

void endSession()
{
    CFuncWidgetManager::releaseInstance();
    CModelManager::releaseInstance();
    CGlobalLogic::releaseInstance();
}

QString userConfigPath()
{
    return userSettingsPath(QStringLiteral("admin"));
}

void setUserKey(const QString& key, const QVariant& value)
{
    QSettings settings(userConfigPath(), QSettings::IniFormat);
    if (value.isValid())
        settings.setValue(key, value);
    else
        settings.remove(key);
    settings.sync();
}

void feedAlarm(int type, int channel)
{
    CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_ALARM, type, g_lobby, channel,
                                 int(QDateTime::currentSecsSinceEpoch()), nullptr, nullptr, 0,
                                 CGlobalLogic::instance());
}

QString toastText()
{
    FancyMessageBox* toast = FancyMessageBox::instanceIfCreated();
    return toast ? toast->text() : QString();
}

void clearToast()
{
    if (FancyMessageBox* toast = FancyMessageBox::instanceIfCreated())
        toast->setText(QString());
}

void setAlarmSwitches(bool show, bool sound)
{
    setMotionDetect(show);
    setVideoLoss(show);
    setBlindDetect(show);
    setIOAlarm(show);
    setSoundMD(sound);
    setSoundVL(sound);
    setSoundBD(sound);
    setSoundIOAlarm(sound);
}

RecordingPlayer::RecordingPlayer()
{
    CGlobalLogic::instance()->setSoundPlayer(this);
}

RecordingPlayer::~RecordingPlayer()
{
    CGlobalLogic::instance()->setSoundPlayer(nullptr);
}

} // namespace alarmstest
