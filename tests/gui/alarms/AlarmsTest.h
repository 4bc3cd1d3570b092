#pragma once
// What the alarm pages' tests add to the page fixture: the administrator's own config.ini, alarms
// fed to the facade as the library would deliver them, the alarm switches, the sound folder, a
// sound player that records, and choosers answered with the whole request kept.
#include "gui/app/SoundPlayer.h"
#include "gui/widgets/Choosers.h"
#include "tests/support/PageTest.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace alarmstest {

// The alarm types of the library's alarm events (the event's code).
enum AlarmType
{
    VideoLoss = 0,
    Input = 1,
    Motion = 2,
    Blind = 4
};

// The demo world's eight-channel recorder, added as "Lobby" (world device 1).
constexpr int kLobbyInWorld = 1;
long lobby();

// The logged-in administrator's config.ini, and one of its keys set (an invalid value removes it).
using pagetest::setUserKey;
using pagetest::userConfigPath;

// An alarm of Lobby's channel delivered to the facade's callback as the library would, now.
void feedAlarm(int type, int channel);

// Sets the four alarm kinds' show and sound switches of the settings store.
void setAlarmSwitches(bool show, bool sound);

// Names the alarm sound folder as the program does at start-up (in the application directory);
// the folder, with its trailing separator.
QString useSoundDir();

// Records what would have played; the facade's player while it lives.
class RecordingPlayer : public ISoundPlayer
{
public:
    RecordingPlayer();
    ~RecordingPlayer() override;
    void play(const QString& path) override { m_played << path; }
    const QStringList& played() const { return m_played; }

private:
    QStringList m_played;
};

// Answers the file choosers while it lives, with answer (empty: cancel), and keeps every request
// whole, the filter too; then hands them back to the fixture.
class ChooserRecorder
{
public:
    ChooserRecorder();
    ~ChooserRecorder();
    QString answer;
    QList<kit::ChooserRequest> asked;
};

} // namespace alarmstest
