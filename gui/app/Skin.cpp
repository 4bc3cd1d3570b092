/*
 * Loads the theme's colours and style sheet into file-wide state and draws icons with shadows.
 * installSkin runs loadSkin first, because the sheet's colour names and "@skinpath" are replaced
 * from the names and the path that loadSkin stores. Widgets painted by hand ask skinColor for a
 * role instead. When the sheet cannot be read, a built-in sheet takes its place and an
 * application-wide event filter gives buttons without a picture a text as they are shown. The
 * state has no lock, so it belongs to the GUI thread.
 */
#include "gui/app/Skin.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/AppLog.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/ProgramXml.h"
#include "platform/fileguard/FileGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMap>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QToolButton>

namespace {

QString g_skinPath;
QString g_skinProblem;
// Sorted by name, which fixes the order in which applySkin replaces.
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

// The look of a program whose skin is missing (a broken install): plain light surfaces, dark text,
// every button with a face, nothing drawn from a picture. The colours keep text well above 3:1.
const char* const kPlainStyleSheet = R"(
QWidget { color: #1f2328; background-color: #f2f3f5; }
QToolTip { color: #1f2328; background-color: #ffffff; border: 1px solid #6e7781; padding: 2px; }
QDialog, QMenu, QTreeView, QListView, QTableView, QTextEdit, QPlainTextEdit { background-color: #ffffff; }
QPushButton, QToolButton { color: #1f2328; background-color: #ffffff; border: 1px solid #6e7781; border-radius: 3px; padding: 2px 6px; }
QPushButton:hover, QToolButton:hover { border-color: #0550ae; }
QPushButton:pressed, QToolButton:pressed, QPushButton:checked, QToolButton:checked { background-color: #d0e0f5; }
QPushButton:focus, QToolButton:focus { border: 2px solid #0550ae; padding: 1px 5px; }
QPushButton:disabled, QToolButton:disabled { color: #57606a; background-color: #e6e8eb; border-color: #afb8c1; }
QToolButton#PtzButtons { border: none; padding: 0; }
QLineEdit, QComboBox, QAbstractSpinBox { color: #1f2328; background-color: #ffffff; border: 1px solid #6e7781; border-radius: 2px; padding: 1px 2px; }
QLineEdit:disabled, QComboBox:disabled, QAbstractSpinBox:disabled { color: #57606a; background-color: #e6e8eb; }
QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled, QGroupBox:disabled { color: #57606a; }
QTreeView::item:selected, QListView::item:selected, QTableView::item:selected, QMenu::item:selected { color: #ffffff; background-color: #0550ae; }
QHeaderView::section { color: #1f2328; background-color: #dde1e6; border: none; border-right: 1px solid #afb8c1; padding: 3px; }
QTabWidget::pane { border: 1px solid #afb8c1; background-color: #f2f3f5; }
QTabBar::tab { color: #1f2328; background-color: #dde1e6; border: 1px solid #afb8c1; padding: 4px 10px; }
QTabBar::tab:selected { background-color: #ffffff; }
QGroupBox { border: 1px solid #afb8c1; border-radius: 4px; margin-top: 14px; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }
QMenu { border: 1px solid #6e7781; }
)";

// A button that has neither text nor a picture to show gets a text: its tool tip, its accessible
// name, the name of the picture it lacks, or its object name, in that order.
QString readableName(const QString& name)
{
    // "BtnPlayBack_Start" loses its prefix, is split between a small and a capital letter, and has
    // its underscore replaced: "Play Back Start".
    QString text = name;
    text.remove(QRegularExpression(QStringLiteral("^(Btn|btn|m_)")));
    text.replace(QRegularExpression(QStringLiteral("([a-z])([A-Z])")), QStringLiteral("\\1 \\2"));
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return text.simplified();
}

QString fallbackText(const QAbstractButton* button)
{
    QString tip = button->toolTip();
    // A rich-text tip is reduced to its plain text first, since a button's text would show the
    // tags literally.
    if (Qt::mightBeRichText(tip))
        tip = QTextDocumentFragment::fromHtml(tip).toPlainText();
    if (!tip.simplified().isEmpty())
        return tip.simplified();
    if (!button->accessibleName().isEmpty())
        return button->accessibleName();
    // Works for icons made by skinIcon, which keep their name even when the file is missing:
    // "/icons/Group.png" gives "Group".
    const QString picture = QFileInfo(button->icon().name()).completeBaseName();
    if (!picture.isEmpty())
        return readableName(picture);
    // An unnamed button gives an empty text here, and the event filter then leaves it as it is.
    return readableName(button->objectName());
}

// A button held narrower than its text (a picture button of a fixed size) shows the text cut short
// with an ellipsis, and the whole text as its tool tip.
void fitText(QAbstractButton* button, const QString& text)
{
    // sizeHint is measured with the full text already set, so the caller sets it before calling. A
    // maximum of QWIDGETSIZE_MAX means no limit was set, and the layout can give the button the
    // width it needs.
    const int room = button->maximumWidth();
    const int needed = button->sizeHint().width();
    if (room >= QWIDGETSIZE_MAX || needed <= room)
        return;
    const QFontMetrics metrics = button->fontMetrics();
    // What the face takes besides the text: frame, padding and margins.
    const int face = needed - metrics.horizontalAdvance(text);
    // With a hint of 90, a text 60 wide and a maximum of 50, the face takes 30 and 20 remain for
    // the text; qMax keeps a face wider than the button from giving a negative width.
    QString shown = metrics.elidedText(text, Qt::ElideRight, qMax(0, room - face));
    // Too narrow even for the ellipsis: the first letter says more than nothing.
    if (shown.isEmpty())
        shown = text.left(1);
    button->setText(shown);
    // A tip that is already there stays, even when the shown text was cut.
    if (button->toolTip().isEmpty())
        button->setToolTip(text);
}

// Installed on the application, so it sees the events of every widget; working at Show catches
// buttons created later as well. A button that got its text is passed over at its next Show,
// because its text is no longer empty.
class PictureFallback : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* button = qobject_cast<QAbstractButton*>(watched); button && button->text().isEmpty()) {
                const QIcon icon = button->icon();
                // isNull alone is not enough: an icon from skinIcon says it is not null even when
                // its file is missing, so a small pixmap is requested to see whether there is a
                // picture.
                const bool pictureShown = !icon.isNull() && !icon.pixmap(QSize(16, 16)).isNull();
                if (!pictureShown) {
                    const QString text = fallbackText(button);
                    if (!text.isEmpty()) {
                        button->setIcon(QIcon());
                        if (auto* tool = qobject_cast<QToolButton*>(button))
                            tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
                        button->setText(text);
                        // Last, because fitText measures the button with its icon, style and text
                        // as they now stand.
                        fitText(button, text);
                    }
                }
            }
        }
        // The event goes on to the button in either case; the filter only adds the text
        // beforehand.
        return QObject::eventFilter(watched, event);
    }
};

bool isHex(QChar c)
{
    return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
}

} // namespace

void parseSkinColor(const QString& text, QColor& color)
{
    const QString t = text.trimmed();
    // Exactly six digits: "#1f2328" becomes 31, 35, 40. The digits are checked beforehand because
    // toInt is called without a success flag and would turn a bad pair into 0.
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
        // Brackets are dropped wherever they stand, so "RGB(255, 0, 16)" is split into "255", " 0"
        // and " 16".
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
        // Reached only when all three numbers are within 0 to 255, so a bad third part cannot
        // leave a half-changed colour.
        color = QColor(values[0], values[1], values[2]);
    }
}

void loadSkin()
{
    // Set before anything can fail: icons and the style sheet are looked up under this path even
    // when skin.xml is missing or refused.
    g_skinPath = appDirectory() + QStringLiteral("/skin/") + getTheme();
    const QByteArray file = (g_skinPath + QStringLiteral("/skin.xml")).toLocal8Bit();
    TiXmlDocument doc;
    if (!loadProgramXml(file, pelko::xmlguard::kSmallFileBytes, &doc))
        return;
    const TiXmlElement* root = doc.RootElement();
    const TiXmlElement* colors = root ? root->FirstChildElement("Color") : nullptr;
    if (!colors)
        return;
    // Child elements count whatever their tag. One without a name or a value is skipped, and for a
    // repeated name the last value wins.
    for (const TiXmlElement* e = colors->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char* name = e->Attribute("name");
        const char* value = e->Attribute("value");
        if (name && value)
            g_names.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    }
    // Carried from one round to the next, which is what repeats a colour: without "#LoginBack",
    // role 21 gets the colour of "#MainTitleBackEnd". Until a first name parses it is invalid, and
    // skinColor answers such a role with the default.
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

QString skinProblem()
{
    return g_skinProblem;
}

void forgetSkin()
{
    g_skinPath.clear();
    g_skinProblem.clear();
    g_names.clear();
    g_roles.clear();
    // Shadowed icons drawn for the old skin are kept in this application-wide cache, so they go
    // too.
    QPixmapCache::clear();
}

QColor skinColor(int role)
{
    const auto it = g_roles.constFind(role);
    // Roles outside kRoleOrder, such as SkinColor_PlaybackTimeLine, are not stored by loadSkin and
    // get the default colour.
    if (it != g_roles.constEnd() && it->isValid())
        return *it;
    return kDefaultColor;
}

void applySkin(QString& styleSheet)
{
    // This is plain text replacement, so no name may be the beginning of another: with "#A" and
    // "#AB", the "#A" in "#AB" is replaced first and leaves a stray "B".
    for (auto it = g_names.constBegin(); it != g_names.constEnd(); ++it)
        styleSheet.replace(it.key(), it.value(), Qt::CaseSensitive);
    // Comes last so that a colour value containing "@skinpath" is expanded as well.
    styleSheet.replace(QStringLiteral("@skinpath"), g_skinPath, Qt::CaseSensitive);
}

void installSkin()
{
    g_skinProblem.clear();
    loadSkin();
    // Without a QApplication, as in a program with no widgets, the colours and path are loaded and
    // the rest is left out.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    app->setWindowIcon(QIcon(g_skinPath + QStringLiteral("/icons/tarvo.png")));
    QByteArray bytes;
    QString styleSheet;
    const QString path = g_skinPath + QStringLiteral("/style.ss");
    const pelko::fileguard::Outcome read =
        pelko::fileguard::readRegularFile(path, pelko::fileguard::kSettingsFileBytes, &bytes);
    // The application owns the filter, and the QPointer turns null when either the application or
    // the delete below destroys it. Repeated calls therefore install at most one filter and do not
    // touch a destroyed one.
    static QPointer<PictureFallback> fallback;
    if (read.loaded()) {
        styleSheet = QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        applySkin(styleSheet);
        app->setStyleSheet(styleSheet);
        // A sheet that loads ends the fallback of an earlier call; destroying the filter also
        // takes it off the application.
        delete fallback;
        return;
    }
    // A missing file is not a refusal and gets no report here; both cases go on to the plain
    // style.
    if (read.refused())
        qCWarning(lcTarvo).noquote() << read.report(QStringLiteral("Style sheet"), path);
    // Without its style sheet the pages would take whatever the widgets leave (black pages and
    // labels on some) and picture buttons would be blank: a plain look of our own instead, and
    // texts where pictures are missing.
    g_skinProblem = QFileInfo(g_skinPath).isDir() ? QStringLiteral("No skin style sheet: %1").arg(path)
                                                  : QStringLiteral("No skin: %1").arg(g_skinPath);
    qCWarning(lcTarvo).noquote() << g_skinProblem << "(the plain built-in style is used)";
    app->setStyleSheet(QString::fromLatin1(kPlainStyleSheet));
    if (!fallback) {
        fallback = new PictureFallback(app);
        app->installEventFilter(fallback);
    }
}

void paintShadowedIcon(QPainter* painter, const QIcon& icon, const QRect& rect, const QColor& shadow,
                       int radius, const QPoint& offset, QIcon::Mode mode)
{
    if (!painter || icon.isNull())
        return;
    // Shadow colour, radius, offset and width are not in the key: the first drawing fixes them for
    // later calls with the same icon, mode and height.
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
                    // The weights add up to 32, so white stays 255 and pure red becomes 11 * 255 /
                    // 32 = 87. Alpha is kept, so the icon's outline does not change.
                    const int grey = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) / 32;
                    line[x] = qRgba(grey, grey, grey, qAlpha(p));
                }
            }
            pixmap = QPixmap::fromImage(image);
        }
        // Leaves 2 * radius on each side for the blur: a 16 pixel icon with radius 4 gets a 32
        // pixel canvas and sits at 8, 8.
        const QSize padded = pixmap.size() + QSize(4 * radius, 4 * radius);
        QImage canvas(padded, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            // The shadow: the icon's shape in the shadow colour, blurred.
            QImage tinted = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter tint(&tinted);
            // SourceIn keeps the fill only where the icon has alpha, which turns the icon into a
            // silhouette in the shadow colour.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(tinted.rect(), shadow);
            tint.end();
            QGraphicsScene scene;
            // The item owns the effect and the scene owns the item, so both go with the scene at
            // the end of the block.
            auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(tinted));
            auto* blur = new QGraphicsBlurEffect;
            blur->setBlurRadius(radius);
            item->setGraphicsEffect(blur);
            scene.addItem(item);
            // The shadow is rendered first and the icon drawn over it. The painter ends with the
            // block, before the canvas is turned into a pixmap.
            QPainter p(&canvas);
            scene.render(
                &p, QRectF(2 * radius + offset.x(), 2 * radius + offset.y(), pixmap.width(), pixmap.height()),
                QRectF(0, 0, pixmap.width(), pixmap.height()));
            p.drawPixmap(2 * radius, 2 * radius, pixmap);
        }
        cached = QPixmap::fromImage(canvas);
        QPixmapCache::insert(key, cached);
    }
    // The padded pixmap can be larger than rect, so centring it keeps the icon in the middle while
    // the shadow may reach outside rect.
    const QPoint topLeft(rect.center().x() - cached.width() / 2, rect.center().y() - cached.height() / 2);
    painter->drawPixmap(topLeft, cached);
}
