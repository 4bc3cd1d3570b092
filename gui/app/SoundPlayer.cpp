#include "gui/app/SoundPlayer.h"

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
