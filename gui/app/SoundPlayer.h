#pragma once
// Alarm sounds go through this seam: the program plays them with QSoundEffect, tests (and
// machines without a sound device) record what would have played.
#include <QString>

struct AlarmSwitches;

class ISoundPlayer
{
public:
    virtual ~ISoundPlayer() = default;
    // Plays the file once, without waiting; a sound still playing is cut by the next one.
    virtual void play(const QString& path) = 0;
};

// Plays through QSoundEffect in the GUI thread.
ISoundPlayer* createDefaultSoundPlayer();

// The player alarm sounds go to, and pages that let the user listen to a sound play on, so that
// one sound cuts the other. The default one is made on first use, in the GUI thread.
class CSoundPlayer
{
public:
    static ISoundPlayer* player();
    // Puts a player in place of the default one; null goes back to the default.
    static void setPlayer(ISoundPlayer* player);
    // Forgets the player put in place and ends the default one (with the facade).
    static void reset();

    // The file an alarm of this kind sounds ("lost.wav", "outAlarm.wav", "motion.wav",
    // "cover.wav" for kinds 0, 1, 2 and 4) when its sound switch is on; empty otherwise.
    static QString alarmSoundFile(int kind, const AlarmSwitches& on);
    // The folder of that file: the given one, else "sound/<language>/" beside the program; with
    // its trailing slash.
    static QString alarmSoundFolder(const QString& given);
};
