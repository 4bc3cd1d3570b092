#pragma once
// What the alarm pages share about sound files: listening to one through the program's alarm
// sound player, and choosing one with the file chooser.
#include <QString>

class QLineEdit;
class QWidget;

namespace alarms {

// Plays the file once, whole, through the facade's sound player; an empty path plays nothing.
// A file that cannot be played is silent and says nothing.
void listen(const QString& path);

// Asks for a .wav file (caption, and a filter of the word followed by "(*.wav)") and puts a chosen
// path into the box; a cancelled chooser leaves the box as it was.
void chooseSoundInto(QLineEdit* box, QWidget* parent, const QString& caption, const QString& fileWord);

} // namespace alarms
