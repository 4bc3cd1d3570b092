#include "gui/remoteconfig/channel/COverplayOSDWidget.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace {

QString& fallbackFamily()
{
    static QString family;
    return family;
}

void paintWhite(QWidget* w)
{
    w->setAutoFillBackground(true);
    QPalette palette = w->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Window, QColor(255, 255, 255, 255));
    w->setPalette(palette);
}

} // namespace

COverplayOSDWidget::COverplayOSDWidget(QWidget* parent, int kind) : QWidget(parent), m_kind(kind)
{
    setObjectName(kind == 0 ? "channelTitleBox" : "timeTitleBox");
    paintWhite(this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_label = new QLabel(this);
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_label, 0, 0);
    if (kind == 0)
        applyTitleFont();
    hide();
}

QFont COverplayOSDWidget::titleFont()
{
    QFont font;
    QStringList families = {QStringLiteral("宋体"), QStringLiteral("SimSun")};
    if (!fallbackFamily().isEmpty())
        families << fallbackFamily();
    else
        families << QStringLiteral("DejaVu Sans Mono") << QStringLiteral("Liberation Mono")
                 << QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    font.setFamilies(families);
    font.setPointSize(12);
    // Weight 60 of the old 0-99 scale lies between normal (50, 400) and demi-bold (63, 600).
    font.setWeight(QFont::Weight(550));
    font.setItalic(false);
    // SimSun sets a Latin letter in half its height (8 x 16 pixels at 12 points), which the boxes'
    // widths count on: a fallback is made small enough to fit the same cell.
    const QFontInfo info(font);
    if (info.family() != QStringLiteral("SimSun") && info.family() != QStringLiteral("宋体")) {
        const int cell = std::max(1, info.pixelSize() / 2);
        int pixels = info.pixelSize();
        for (; pixels > 6; --pixels) {
            QFont smaller = font;
            smaller.setPixelSize(pixels);
            const QFontMetrics metrics(smaller);
            if (metrics.horizontalAdvance(QString(10, QLatin1Char('0'))) <= 10 * cell &&
                metrics.horizontalAdvance(QString(10, QLatin1Char('M'))) <= 10 * cell)
                break;
        }
        font.setPixelSize(pixels);
    }
    return font;
}

void COverplayOSDWidget::setFallbackFamily(const QString& family)
{
    fallbackFamily() = family;
}

void COverplayOSDWidget::applyTitleFont()
{
    const QFont font = titleFont();
    m_label->setFont(font);
    // A window style sheet naming a font family overrides the label's own font: the label names
    // the family its font resolved to, and keeps the white ground the device's bitmap is made on.
    m_label->setStyleSheet(QStringLiteral("QLabel { font-family: \"%1\"; background-color: white; }")
                               .arg(QFontInfo(font).family()));
}

void COverplayOSDWidget::setBoundsAndText(int x, int y, int w, int h, const QString& text)
{
    applyTitleFont();
    m_pictureWidth = w;
    m_pictureHeight = h;
    m_minX = x;
    m_minY = y;
    m_maxX = x + w - width();
    m_maxY = y + h - height();
    m_text = text;
    m_label->setText(text);
    m_anchor = pos();
    m_start = geometry();
}

void COverplayOSDWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_dragging)
        return;
    m_dragging = true;
    m_anchor = event->globalPosition().toPoint();
    m_start = geometry();
}

void COverplayOSDWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPoint delta = event->globalPosition().toPoint() - m_anchor;
    int x = m_start.left() + delta.x();
    int y = m_start.top() + delta.y();
    // Lowered to the largest corner first, then raised to the smallest: a box wider than the
    // picture ends at the smallest corner unless the target lies beyond the largest.
    if (x > m_maxX)
        x = m_maxX;
    else if (x < m_minX)
        x = m_minX;
    if (y > m_maxY)
        y = m_maxY;
    else if (y < m_minY)
        y = m_minY;
    move(x, y);
}

void COverplayOSDWidget::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
    m_start = geometry();
    m_anchor = pos();
}

void COverplayOSDWidget::enterEvent(QEnterEvent*)
{
    setCursor(Qt::SizeAllCursor);
}

void COverplayOSDWidget::leaveEvent(QEvent*)
{
    setCursor(Qt::ArrowCursor);
}

void COverplayOSDWidget::paintEvent(QPaintEvent*)
{
    // The white background and the label's text are the whole look.
}

CRegionalCoverageWidget::CRegionalCoverageWidget(int x1, int y1, int x2, int y2, QWidget* parent)
    : CFramelessWidget(x1, y1, x2, y2, parent, true)
{
    setObjectName("regionMaskBox");
    paintWhite(this);
}

void CRegionalCoverageWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    CFramelessWidget::paintEvent(event);
}

TitleBitmap titleBitmap(const QImage& box)
{
    TitleBitmap out;
    if (box.isNull())
        return out;
    const QImage doubled =
        box.scaled(box.width() * 2, box.height(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_RGB32);
    out.width = doubled.width();
    out.height = doubled.height();
    const qsizetype pixels = qsizetype(out.width) * out.height;
    out.bits = QByteArray((pixels + 7) / 8, '\0');
    qsizetype n = 0;
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(doubled.constScanLine(y));
        for (int x = 0; x < out.width; ++x, ++n) {
            const QRgb p = line[x];
            const bool light = qRed(p) >= 200 || qGreen(p) >= 200 || qBlue(p) >= 200;
            if (!light)
                out.bits[n / 8] = char(uchar(out.bits[n / 8]) | (0x80u >> (n % 8)));
        }
    }
    return out;
}
