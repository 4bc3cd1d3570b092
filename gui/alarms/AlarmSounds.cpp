#include "gui/alarms/AlarmSounds.h"

#include "gui/app/SoundPlayer.h"
#include "gui/widgets/Choosers.h"

#include <QLineEdit>

namespace alarms {

void listen(const QString& path)
{
    // The facade's player outlives the click, so the whole file is heard.
    if (!path.isEmpty())
        CSoundPlayer::player()->play(path);
}

void chooseSoundInto(QLineEdit* box, QWidget* parent, const QString& caption, const QString& fileWord)
{
    const QString path =
        kit::chooseOpenFile(parent, caption, QString(), fileWord + QStringLiteral("(*.wav)"));
    if (!path.isEmpty())
        box->setText(path);
}

} // namespace alarms
