#pragma once
// What the alarm pages' tests share: the registry of test classes, one logged-in session on the
// demo world with its recorder "Lobby" online, the administrator's own config.ini, alarms fed to
// the facade as the library would deliver them, the toast, and a sound player that records.
#include "gui/app/SoundPlayer.h"
#include "tests/support/QtTestClasses.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace alarmstest {

using Factory = std::function<QObject*()>;
std::vector<Factory>& registry();

struct Registration
{
    explicit Registration(Factory f) { registry().push_back(std::move(f)); }
};

// The alarm types of the library's alarm events (the event's code).
enum AlarmType
{
    VideoLoss = 0,
    Input = 1,
    Motion = 2,
    Blind = 4,
    DiskError = 6
};

// The demo world's eight-channel recorder, added as "Lobby" (world device 1).
constexpr int kLobbyInWorld = 1;
long lobby();

// Logs the administrator in on the demo world, adds "Lobby" and waits until it is online, with
// the shared item models following the facade; false when that fails.
bool startSession();
// Ends what startSession made, in the program's order.
void endSession();

// The logged-in administrator's config.ini, and one of its keys set (an invalid value removes it).
QString userConfigPath();
void setUserKey(const QString& key, const QVariant& value);

// An alarm of Lobby's channel delivered to the facade's callback as the library would, now.
void feedAlarm(int type, int channel);

// The toast's text now (empty before the first), and emptying it.
QString toastText();
void clearToast();

// Sets the four alarm kinds' show and sound switches of the settings store.
void setAlarmSwitches(bool show, bool sound);

// Records what would have played; installed as the facade's player while it lives.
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

} // namespace alarmstest

#define ALARMS_TEST(Class)                                                                                   \
    static const alarmstest::Registration registration_##Class([] { return new Class; })
