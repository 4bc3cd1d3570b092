/*
 * Wraps a file icon in an engine that also carries the name it was requested by. Drawing, sizes
 * and pixmaps are passed to the inner icon, whose path is built from skinPath() at creation, so
 * the skin has to be loaded first and existing icons keep their old path.
 */
#include "gui/app/SkinIcon.h"

#include "gui/app/Skin.h"

#include <QIconEngine>
#include <QPainter>

namespace {

// Draws like a plain file icon; only the name it answers differs.
class NamedIconEngine : public QIconEngine
{
public:
    NamedIconEngine(QString name, QIcon icon) : m_name(std::move(name)), m_icon(std::move(icon)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_icon.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon.actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon.pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return m_icon.pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon.availableSizes(mode, state);
    }
    // QIcon clones the engine when a shared icon is changed; the copy has to carry the name as
    // well.
    QIconEngine* clone() const override { return new NamedIconEngine(m_name, m_icon); }
    QString key() const override { return QStringLiteral("NamedIconEngine"); }
    QString iconName() override { return m_name; }
    // Also false when the picture file is missing, so only an empty pixmap reveals that.
    bool isNull() override { return false; }

private:
    QString m_name;
    QIcon m_icon;
};

} // namespace

QIcon skinIcon(const QString& name)
{
    return QIcon(new NamedIconEngine(name, QIcon(skinPath() + name)));
}
