/*
 * Supplies the player for alarm sounds and picks the file and folder to play from. A player set
 * from outside takes precedence; otherwise a default one is created at the first request and kept
 * until reset.
 */
#include "gui/app/SoundPlayer.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/ClientSettings.h"

#include <QSoundEffect>
#include <QUrl>
#include <memory>

namespace {

class EffectPlayer : public ISoundPlayer
{
public:
    void play(const QString& path) override
    {
        // Created on first use, in the GUI thread that plays it.
        if (!m_effect)
            m_effect = std::make_unique<QSoundEffect>();
        // Stopping first makes a repeated alarm start from the beginning.
        m_effect->stop();
        m_effect->setSource(QUrl::fromLocalFile(path));
        m_effect->play();
    }

private:
    std::unique_ptr<QSoundEffect> m_effect;
};

} // namespace

ISoundPlayer* createDefaultSoundPlayer()
{
    return new EffectPlayer;
}

namespace {

ISoundPlayer* g_player = nullptr;
std::unique_ptr<ISoundPlayer> g_defaultPlayer;

} // namespace

ISoundPlayer* CSoundPlayer::player()
{
    if (g_player)
        return g_player;
    if (!g_defaultPlayer)
        g_defaultPlayer.reset(createDefaultSoundPlayer());
    return g_defaultPlayer.get();
}

void CSoundPlayer::setPlayer(ISoundPlayer* player)
{
    // Only the pointer is kept, so the caller still owns the player and must keep it alive until
    // it is replaced or reset.
    g_player = player;
}

void CSoundPlayer::reset()
{
    g_player = nullptr;
    // Destroys the default player, so pointers obtained from player() before this are no longer
    // valid.
    g_defaultPlayer.reset();
}

QString CSoundPlayer::alarmSoundFile(int kind, const AlarmSwitches& on)
{
    if (kind == 0 && on.soundVL)
        return QStringLiteral("lost.wav");
    if (kind == 1 && on.soundIOAlarm)
        return QStringLiteral("outAlarm.wav");
    if (kind == 2 && on.soundMD)
        return QStringLiteral("motion.wav");
    if (kind == 4 && on.soundBD)
        return QStringLiteral("cover.wav");
    // An empty name means no sound: the kind's switch is off, or the kind has no file, such as 3.
    return QString();
}

QString CSoundPlayer::alarmSoundFolder(const QString& given)
{
    QString dir = given;
    if (dir.isEmpty())
        dir = appDirectory() + QStringLiteral("/sound/") + getLanguage() + QStringLiteral("/");
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
