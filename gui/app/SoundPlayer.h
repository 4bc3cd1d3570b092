#pragma once
// Alarm sounds go through this seam: the program plays them with QSoundEffect, tests (and
// machines without a sound device) record what would have played.
#include <QString>

class ISoundPlayer
{
public:
    virtual ~ISoundPlayer() = default;
    // Plays the file once, without waiting; a sound still playing is cut by the next one.
    virtual void play(const QString& path) = 0;
};

// Plays through QSoundEffect in the GUI thread.
ISoundPlayer* createDefaultSoundPlayer();
