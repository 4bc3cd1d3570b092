#include "gui/app/Skin.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/AppLog.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/ProgramXml.h"
#include "platform/fileguard/FileGuard.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMap>
#include <QPainter>
#include <QPixmapCache>

namespace {

QString g_skinPath;
QMap<QString, QString> g_names;
QMap<int, QColor> g_roles;
const QColor kDefaultColor(0, 0, 128);

// Fill order: a name that is missing or does not parse repeats the colour before it.
const struct
{
    const char* name;
    int role;
} kRoleOrder[] = {
    {"#StaticText", 0},
    {"#ButtonText", 2},
    {"#TitleBackBegin", 9},
    {"#TitleBackEnd", 10},
    {"#MainTitleBackBegin", 11},
    {"#MainTitleBackEnd", 12},
    {"#LoginBack", 21},
    {"#VideoWidgetSelected", 22},
    {"#VideoWidgetUnSelected", 23},
    {"#Border", 3},
    {"#DarkBorder", 4},
    {"#TitleTextColor", 5},
    {"#RecordMannal", 14},
    {"#RecordRegular", 15},
    {"#RecordMotion", 16},
    {"#RecordIOAlarm", 17},
    {"#LoginTitleBackBegin", 18},
    {"#LoginTitleBackEnd", 19},
    {"#LoginTitlePartBack", 20},
};

bool isHex(QChar c)
{
    return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
}

} // namespace

void parseSkinColor(const QString& text, QColor& color)
{
    const QString t = text.trimmed();
    if (t.size() == 7 && t[0] == QLatin1Char('#')) {
        for (int i = 1; i < 7; ++i) {
            if (!isHex(t[i]))
                return;
        }
        color = QColor(t.mid(1, 2).toInt(nullptr, 16), t.mid(3, 2).toInt(nullptr, 16),
                       t.mid(5, 2).toInt(nullptr, 16));
        return;
    }
    if (t.left(3).compare(QStringLiteral("rgb"), Qt::CaseInsensitive) == 0) {
        QString rest = t.mid(3);
        rest.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        const QStringList parts = rest.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (parts.size() != 3)
            return;
        int values[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            values[i] = parts[i].trimmed().toInt(&ok);
            if (!ok || values[i] < 0 || values[i] > 255)
                return;
        }
        color = QColor(values[0], values[1], values[2]);
    }
}

void loadSkin()
{
    g_skinPath = appDirectory() + QStringLiteral("/skin/") + getTheme();
    const QByteArray file = (g_skinPath + QStringLiteral("/skin.xml")).toLocal8Bit();
    TiXmlDocument doc;
    if (!loadProgramXml(file, pelko::xmlguard::kSmallFileBytes, &doc))
        return;
    const TiXmlElement* root = doc.RootElement();
    const TiXmlElement* colors = root ? root->FirstChildElement("Color") : nullptr;
    if (!colors)
        return;
    for (const TiXmlElement* e = colors->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char* name = e->Attribute("name");
        const char* value = e->Attribute("value");
        if (name && value)
            g_names.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    }
    QColor working;
    for (const auto& entry : kRoleOrder) {
        parseSkinColor(g_names.value(QString::fromLatin1(entry.name)), working);
        g_roles.insert(entry.role, working);
    }
}

QString skinPath()
{
    return g_skinPath;
}

void forgetSkin()
{
    g_skinPath.clear();
    g_names.clear();
    g_roles.clear();
    QPixmapCache::clear();
}

QColor skinColor(int role)
{
    const auto it = g_roles.constFind(role);
    if (it != g_roles.constEnd() && it->isValid())
        return *it;
    return kDefaultColor;
}

void applySkin(QString& styleSheet)
{
    for (auto it = g_names.constBegin(); it != g_names.constEnd(); ++it)
        styleSheet.replace(it.key(), it.value(), Qt::CaseSensitive);
    styleSheet.replace(QStringLiteral("@skinpath"), g_skinPath, Qt::CaseSensitive);
}

void installSkin()
{
    loadSkin();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    app->setWindowIcon(QIcon(g_skinPath + QStringLiteral("/icons/tarvo.png")));
    QByteArray bytes;
    QString styleSheet;
    const QString path = g_skinPath + QStringLiteral("/style.ss");
    const pelko::fileguard::Outcome read =
        pelko::fileguard::readRegularFile(path, pelko::fileguard::kSettingsFileBytes, &bytes);
    if (read.loaded())
        styleSheet = QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    else if (read.refused())
        qCWarning(lcTarvo).noquote() << read.report(QStringLiteral("Style sheet"), path);
    applySkin(styleSheet);
    app->setStyleSheet(styleSheet);
}

void paintShadowedIcon(QPainter* painter, const QIcon& icon, const QRect& rect, const QColor& shadow,
                       int radius, const QPoint& offset, QIcon::Mode mode)
{
    if (!painter || icon.isNull())
        return;
    const QString key =
        QStringLiteral("icon %0 %1 %2").arg(icon.cacheKey()).arg(int(mode)).arg(rect.height());
    QPixmap cached;
    if (!QPixmapCache::find(key, &cached)) {
        QPixmap pixmap = icon.pixmap(rect.size());
        if (mode == QIcon::Disabled) {
            QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = line[x];
                    const int grey = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) / 32;
                    line[x] = qRgba(grey, grey, grey, qAlpha(p));
                }
            }
            pixmap = QPixmap::fromImage(image);
        }
        const QSize padded = pixmap.size() + QSize(4 * radius, 4 * radius);
        QImage canvas(padded, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            // The shadow: the icon's shape in the shadow colour, blurred.
            QImage tinted = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter tint(&tinted);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(tinted.rect(), shadow);
            tint.end();
            QGraphicsScene scene;
            auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(tinted));
            auto* blur = new QGraphicsBlurEffect;
            blur->setBlurRadius(radius);
            item->setGraphicsEffect(blur);
            scene.addItem(item);
            QPainter p(&canvas);
            scene.render(
                &p, QRectF(2 * radius + offset.x(), 2 * radius + offset.y(), pixmap.width(), pixmap.height()),
                QRectF(0, 0, pixmap.width(), pixmap.height()));
            p.drawPixmap(2 * radius, 2 * radius, pixmap);
        }
        cached = QPixmap::fromImage(canvas);
        QPixmapCache::insert(key, cached);
    }
    const QPoint topLeft(rect.center().x() - cached.width() / 2, rect.center().y() - cached.height() / 2);
    painter->drawPixmap(topLeft, cached);
}
