#include "gui/liveview/QSubWidget.h"

#include "gui/app/AppLog.h"
#include "gui/app/PictureFile.h"
#include "gui/app/Skin.h"
#include "gui/widgets/ElidedText.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Both tangents once per program; pi as the window code has always taken it.
const double kPi = 3.1415926;
const double kTanLow = std::tan(kPi / 8);
const double kTanHigh = std::tan(3 * kPi / 8);

const char* const kZoneCursors[9] = {
    ":/resources/images/ptzcenter.png",    ":/resources/images/ptzup.png",
    ":/resources/images/ptzdown.png",      ":/resources/images/ptzleft.png",
    ":/resources/images/ptzright.png",     ":/resources/images/ptzleftup.png",
    ":/resources/images/ptzleftdown.png",  ":/resources/images/ptzrightup.png",
    ":/resources/images/ptzrightdown.png",
};

// The idle picture of every surface, loaded once per skin file.
const QImage& idlePicture(const QString& path)
{
    static QHash<QString, QImage> cache;
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, readPicture(path));
    return it.value();
}

} // namespace

// ---- render frame ----------------------------------------------------------------------------

CVideoFrame::CVideoFrame(QWidget* parent) : QFrame(parent)
{
    // A window of its own that the library draws into; Qt neither fills nor paints it, and its
    // ancestors stay plain widgets.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

CVideoFrame::~CVideoFrame() = default;

void CVideoFrame::paintEvent(QPaintEvent*)
{
    // Nothing: the picture comes from the library.
}

void CVideoFrame::slot_BufferChanged(ulong buffer, int width, int height, int length)
{
    if (buffer == 0) {
        std::vector<unsigned char>().swap(m_copy);
        m_frameWidth = m_frameHeight = m_frameLength = 0;
        m_status = 0;
        qCDebug(lcTarvo) << "on slot_bufferChange()-->NULL == dwBuffer";
    } else if (buffer == 1) {
        m_frameWidth = m_frameHeight = m_frameLength = 0;
        m_status = 0;
        qCDebug(lcTarvo) << "on slot_bufferChange()-->1 == dwBuffer";
    } else {
        if (width != m_frameWidth || height != m_frameHeight) {
            m_copy.assign(size_t(std::max(0, length)), 0);
            m_frameWidth = width;
            m_frameHeight = height;
            m_frameLength = length;
            m_status = 1;
        }
        // Never past the copy, whatever length a caller passes.
        const size_t n = std::min(m_copy.size(), size_t(std::max(0, length)));
        if (n > 0)
            std::memcpy(m_copy.data(), reinterpret_cast<const void*>(buffer), n);
    }
    emit setWndStatus(m_status);
}

// ---- render surface --------------------------------------------------------------------------

QSubWidget::QSubWidget(QWidget* parent, int index) : QFrame(parent), m_index(index)
{
    setObjectName(QStringLiteral("CSubWidget"));
    // Pointer moves without a button reach the surface too: the PTZ arrows follow them.
    setMouseTracking(true);

    m_frame = new CVideoFrame(this);
    m_frame->setMouseTracking(true);
    m_frame->installEventFilter(this);
    m_handle = reinterpret_cast<void*>(m_frame->winId());

    setCursor(Qt::PointingHandCursor);

    if (parent && parent->metaObject()->indexOfSlot("slot_dbVideoWidget()") >= 0)
        connect(this, SIGNAL(DoubleClickVideoWidget(int)), parent, SLOT(slot_dbVideoWidget()));
    connect(&m_hideTimer, &QTimer::timeout, this, &QSubWidget::onTimeOut);

    m_strip = new QWidget(this);
    // The strip ends up a window of its own on X, beside the render frame, and a child window
    // cannot be see-through there: it gets a dark ground of its own, with light text on it. Its
    // buttons draw their own frame (none): with the native one the style sheet hands the base
    // style a freshly changed palette at every paint, and each paint left a new picture in the
    // pixmap cache.
    m_strip->setObjectName(QStringLiteral("VideoToolBar"));
    m_strip->setAttribute(Qt::WA_StyledBackground);
    m_strip->setStyleSheet(QStringLiteral("QToolButton{background:transparent;border:none;}"
                                          "QWidget#VideoToolBar{background-color:#15181c;}"
                                          "QLabel{background:transparent;color:white;}"));
    m_strip->hide();
    m_strip->setFixedHeight(20);
    m_strip->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_strip->setCursor(Qt::ArrowCursor);

    setWindowOpacity(0.5);
    connect(m_frame, &CVideoFrame::setWndStatus, this, &QSubWidget::SetWndStatus);
    updateFrameVisibility();
}

QSubWidget::~QSubWidget() = default;

int QSubWidget::sectorOf(int ax, int ay)
{
    if (ay < ax * kTanLow)
        return 1;
    if (ay > ax * kTanHigh)
        return -1;
    return 0;
}

int QSubWidget::zoneOf(int dx, int dy)
{
    if (dy == 0) {
        if (dx > 0)
            return 4;
        if (dx < 0)
            return 3;
        return 0;
    }
    if (dx == 0)
        return dy > 0 ? 2 : 1;
    const int sector = sectorOf(std::abs(dx), std::abs(dy));
    if (sector == 1)
        return dx > 0 ? 4 : 3;
    if (sector == -1)
        return dy > 0 ? 2 : 1;
    if (dx > 0)
        return dy > 0 ? 8 : 7;
    return dy > 0 ? 6 : 5;
}

void QSubWidget::setZoneCursor(int zone)
{
    if (zone < 0 || zone > 8) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    m_zone = zone;
    static QHash<int, QCursor> cursors;
    if (!cursors.contains(zone))
        cursors.insert(zone, QCursor(QPixmap(QString::fromLatin1(kZoneCursors[zone]))));
    setCursor(cursors.value(zone));
}

void QSubWidget::layoutFrame()
{
    const int W = width();
    const int H = height();
    const int B = m_strip->height();
    if (!m_keepProportion || m_aspect == 0) {
        m_frame->setFixedSize(W, std::max(0, H - B));
        m_frame->move(0, B);
        return;
    }
    const int A = H - B;
    const int w = int(A * m_aspect);
    if (w <= W) {
        m_frame->setFixedSize(std::max(0, w), std::max(0, A));
        m_frame->move((W - w) / 2, B);
    } else {
        const int h = int(W / m_aspect);
        m_frame->setFixedSize(W, std::max(0, h - B));
        m_frame->move(0, B + (H - h) / 2);
    }
}

void QSubWidget::updateFrameVisibility()
{
    // The frame is a window of its own: while no video is shown it is taken off the screen, so
    // the surface's idle picture and status text show instead of an unpainted window.
    m_frame->setVisible(m_status && !m_picture);
}

void QSubWidget::setStatusText(const QString& text)
{
    m_statusText = text;
    update();
}

void QSubWidget::setMouseMode(int mode)
{
    m_ptzMode = mode == 1;
    m_regionMode = mode != 0 && mode != 1;
}

void QSubWidget::resetMouseModes()
{
    m_ptzMode = false;
    m_regionMode = false;
    update();
}

void QSubWidget::setKeepProportion(bool keep)
{
    if (keep == m_keepProportion)
        return;
    m_keepProportion = keep;
    layoutFrame();
}

void QSubWidget::setAspect(double aspect)
{
    m_aspect = aspect;
    layoutFrame();
}

void QSubWidget::setVideoAspect(double aspect)
{
    if (m_autoProportion) {
        m_aspect = aspect;
        layoutFrame();
    }
    m_videoAspect = aspect;
}

void QSubWidget::setAutoProportion(bool on)
{
    m_autoProportion = on;
    if (on) {
        m_aspect = m_videoAspect;
        layoutFrame();
    }
}

void QSubWidget::setZoomRect(int left, int top, int right, int bottom)
{
    m_zoomLeft = left;
    m_zoomTop = top;
    m_zoomRight = right;
    m_zoomBottom = bottom;
}

QRect QSubWidget::zoomRect() const
{
    return QRect(QPoint(m_zoomLeft, m_zoomTop), QPoint(m_zoomRight, m_zoomBottom));
}

void QSubWidget::showPicture(const QString& text)
{
    if (text.isEmpty())
        return;
    if (!m_picture) {
        m_picture = std::make_unique<QImage>();
        updateFrameVisibility();
    }
    update();
}

void QSubWidget::hidePicture()
{
    m_picture.reset();
    updateFrameVisibility();
    update();
}

QRect QSubWidget::renderFrameGeometry(QPoint* globalPos) const
{
    if (globalPos)
        *globalPos = m_frame->mapToGlobal(QPoint(0, 0));
    return m_frame->geometry();
}

int QSubWidget::heightForWidth(int width) const
{
    return int(width * 0.25 * 3);
}

void QSubWidget::setFloating(bool floating)
{
    if (floating) {
        const QPoint at = mapToGlobal(QPoint(0, 0));
        setWindowFlags(Qt::Window);
        move(at);
        showNormal();
        m_floating = true;
        emit floatingChanged(true);
    } else {
        setWindowFlags(Qt::WindowFlags());
        show();
        m_floating = false;
        emit floatingChanged(false);
    }
}

void QSubWidget::setStripVisible(bool visible)
{
    if (visible && m_strip->isHidden())
        emit stripNeeded(true);
    m_strip->setVisible(visible);
}

void QSubWidget::setActive(bool active, bool)
{
    m_active = active;
    setStripVisible(m_status);
    if (active)
        m_strip->raise();
}

void QSubWidget::SetWndStatus(int status)
{
    m_status = status != 0;
    setStripVisible(m_status);
    if (!m_status)
        emit stripNeeded(false);
    updateFrameVisibility();
    if (!m_status)
        m_frame->update();
    update();
}

void QSubWidget::onTimeOut()
{
    if (m_button || !m_active)
        return;
    m_hideTimer.stop();
    if (m_strip->isVisible())
        m_strip->hide();
}

void QSubWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_button = true;
        emit action(this);
        if (m_ptzMode) {
            m_lastCommand = m_zone;
            emit sig_sendPtzCommand(m_zone, 0);
        }
        if (m_regionMode) {
            m_dragStart = event->position().toPoint();
            m_dragPoint = QPoint(0, 0);
            if (m_regionTimer != 0)
                killTimer(m_regionTimer);
            m_regionTimer = startTimer(10);
        }
    } else if (event->button() == Qt::RightButton) {
        emit sig_rightBtnClick();
    }
    QFrame::mousePressEvent(event);
}

void QSubWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_button = false;
        if (m_regionTimer != 0) {
            killTimer(m_regionTimer);
            m_regionTimer = 0;
        }
        if (m_ptzMode) {
            emit sig_sendPtzCommand(m_lastCommand, 1);
            m_lastCommand = 0;
        }
        if (m_regionMode) {
            if (m_dragPoint == QPoint(0, 0))
                return;
            if (std::abs(m_dragStart.x() - m_dragPoint.x()) < 5 &&
                std::abs(m_dragStart.y() - m_dragPoint.y()) < 5)
                return;
            emit sig_selectRegion(m_handle, m_dragStart, m_dragPoint, width(), height());
            m_dragStart = QPoint(0, 0);
            m_dragPoint = QPoint(0, 0);
            emit sig_RectanglePoint(m_handle, QPoint(0, 0), QPoint(0, 0));
        }
    }
    QFrame::mouseReleaseEvent(event);
}

void QSubWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit DoubleClickVideoWidget(m_index);
    QFrame::mouseDoubleClickEvent(event);
}

void QSubWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_ptzMode) {
        const int x = pos.x(), y = pos.y();
        const int cx = m_halfWidth, cy = m_halfHeight;
        if (x < 0 || y < 0 || x > 2 * cx || y > 2 * cy) {
            setZoneCursor(-1);
            emit sig_sendPtzCommand(m_lastCommand, 1);
            m_zone = 0;
            m_lastCommand = 0;
        } else {
            const int dx = x - cx, dy = y - cy;
            const int zone =
                (std::abs(dx) <= m_deadWidth && std::abs(dy) <= m_deadHeight) ? 0 : zoneOf(dx, dy);
            setZoneCursor(zone);
            if ((zone != m_lastCommand || m_lastCommand == 0) && m_button) {
                if (m_lastCommand > 0)
                    emit sig_sendPtzCommand(m_lastCommand, 1);
                m_lastCommand = zone;
                if (zone > 0)
                    emit sig_sendPtzCommand(zone, 0);
                m_lastCommand = zone;
            }
        }
    }
    if (m_regionMode && m_button)
        m_dragPoint =
            QPoint(std::clamp(pos.x(), 0, 2 * m_halfWidth), std::clamp(pos.y(), 0, 2 * m_halfHeight));
    QFrame::mouseMoveEvent(event);
}

void QSubWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_regionTimer && m_button && m_dragPoint.x() > 0 && m_dragPoint.y() > 0)
        emit sig_RectanglePoint(m_handle, m_dragStart, m_dragPoint);
    QFrame::timerEvent(event);
}

void QSubWidget::moveEvent(QMoveEvent* event)
{
    QFrame::moveEvent(event);
    if (m_active && m_status)
        setStripVisible(true);
}

void QSubWidget::resizeEvent(QResizeEvent* event)
{
    m_halfWidth = width() / 2;
    m_halfHeight = height() / 2;
    m_deadWidth = m_halfWidth / 5;
    m_deadHeight = m_halfHeight / 5;
    layoutFrame();
    QFrame::resizeEvent(event);
}

void QSubWidget::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Black under everything: the bars beside a picture kept in proportion and the ground of the
    // translucent strip.
    painter.fillRect(rect(), Qt::black);
    // The idle picture first: the status text stands on it, not under it.
    if (!m_status && m_modeMarker != 5) {
        const QImage& picture = idlePicture(skinPath() + QStringLiteral("/icons/wnd_backgroud.png"));
        // Stretched as it is drawn (nearest sample, no smoothing hint): a scaled copy per paint
        // would leave the GUI thread's heap full of holes once many cells repaint.
        if (!picture.isNull() && width() > 4 && height() > 4)
            painter.drawImage(QRectF(2.0, 2.0, width() - 4, height() - 4), picture);
    }
    if (!m_statusText.isEmpty()) {
        painter.setFont(statusFont());
        painter.setPen(QColor(255, 255, 255, 255));
        painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignVCenter, shownStatusText());
    }
}

QFont QSubWidget::statusFont() const
{
    QFont font = this->font();
    font.setPointSize(std::max(1, width() / 25));
    font.setWeight(QFont::DemiBold);
    return font;
}

QString QSubWidget::shownStatusText() const
{
    // A long label (a tour cell's channel and stream) is cut with "…", not at both edges.
    return kit::elideLines(QFontMetrics(statusFont(), this), m_statusText, width() - 8);
}

void QSubWidget::closeEvent(QCloseEvent* event)
{
    // Closing a floating surface docks it back into its window instead.
    if (m_floating) {
        setFloating(false);
        event->ignore();
        return;
    }
    QFrame::closeEvent(event);
}

bool QSubWidget::eventFilter(QObject* watched, QEvent* event)
{
    return QFrame::eventFilter(watched, event);
}
