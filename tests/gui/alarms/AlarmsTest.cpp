/*
 * Alarm events go straight into the facade's static callback, and switch changes go through the
 * settings store's setters, so tests need neither a real alarm nor the settings form. The two
 * recorders install themselves in their constructors as the process-wide sound player and chooser
 * hook. Their destructors put back a fixed default rather than what was there before, so recorders
 * of one kind must not be nested.
 */
#include "tests/gui/alarms/AlarmsTest.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalData.h"
#include "gui/app/GlobalLogic.h"

#include <QDateTime>
#include <QSettings>

namespace alarmstest {

long lobby()
{
    return pagetest::device(QStringLiteral("Lobby"));
}

void feedAlarm(int type, int channel)
{
    CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_ALARM, type, lobby(), channel,
                                 int(QDateTime::currentSecsSinceEpoch()), nullptr, nullptr, 0,
                                 CGlobalLogic::instance());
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

QString useSoundDir()
{
    const QString dir = appDirectory() + QStringLiteral("/sound/en_us/");
    CGlobalData::instance()->setSoundDir(dir);
    return dir;
}

RecordingPlayer::RecordingPlayer()
{
    CSoundPlayer::setPlayer(this);
}

RecordingPlayer::~RecordingPlayer()
{
    CSoundPlayer::setPlayer(nullptr);
}

ChooserRecorder::ChooserRecorder()
{
    // The hook keeps a pointer to this recorder and reads answer at each request, so a test can
    // change answer between two choosers.
    kit::setChooserHook([this](const kit::ChooserRequest& request) {
        asked << request;
        return answer;
    });
}

ChooserRecorder::~ChooserRecorder()
{
    kit::setChooserHook([](const kit::ChooserRequest& request) { return pagetest::chooser().take(request); });
}

} // namespace alarmstest
