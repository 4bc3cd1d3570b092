/*
 * Runs a borderless face pop-up from one repeating timer and a few members. In fading mode a tick
 * either counts quiet time or lowers the opacity through applyOpacity, which keeps m_opacity and
 * the window in step, while the pointer handlers reset m_ticks so the wait starts again. In static
 * mode the timer is made but not started. The skin picture gives the window its size, outline and
 * painted background.
 */
#include "gui/alarms/CAIFaceTipWidget.h"

#include "gui/alarms/CAiFaceInfoWidgets.h"
#include "gui/app/PictureFile.h"
#include "gui/app/Skin.h"

#include <QAction>
#include <QBitmap>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QWidget* strip(QWidget* parent)
{
    auto* w = new QWidget(parent);
    return w;
}

} // namespace

CAIFaceTipWidget::CAIFaceTipWidget(int staticMode, int, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_static(staticMode != 0)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Pixels that paintEvent does not cover stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("FaceTip"));
    setWindowTitle(QStringLiteral("Face Tip"));
    setBackground(QPixmap(skinPath() + QStringLiteral("/image/Loading.png")));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 0, 10);
    grid->setSpacing(0);
    m_face = new QLabel(this);
    m_face->setFixedSize(50, 50);
    grid->addWidget(m_face, 0, 0);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 10, 0);
    QWidget* topStrip = strip(this);
    topStrip->setFixedHeight(15);
    topStrip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    top->addWidget(topStrip);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("SysClose"));
    m_close->setIcon(QIcon(skinPath() + QStringLiteral("/buttons/sys_cls.png")));
    m_close->setToolTip(tr("Close"));
    m_close->setFixedSize(15, 15);
    top->addWidget(m_close);
    column->addLayout(top);
    // Only the width is fixed here and in the bottom strip, so the two share the spare height and
    // keep the age labels between them.
    QWidget* middle = strip(this);
    middle->setFixedWidth(30);
    column->addWidget(middle);
    m_ageTitle = new QLabel(tr("Age"), this);
    m_ageTitle->setFixedSize(30, 20);
    column->addWidget(m_ageTitle);
    m_age = new QLabel(QStringLiteral("20"), this);
    m_age->setFixedSize(30, 20);
    column->addWidget(m_age);
    QWidget* bottom = strip(this);
    bottom->setFixedWidth(30);
    column->addWidget(bottom);
    grid->addLayout(column, 0, 1);

    connect(m_close, &QToolButton::clicked, this, &CAIFaceTipWidget::onBtnClose);

    m_fade = new QTimer(this);
    m_fade->setInterval(kTickMs);
    connect(m_fade, &QTimer::timeout, this, &CAIFaceTipWidget::onFadeTick);
    if (m_static) {
        applyOpacity(1.0);
        m_ageTitle->hide();
        m_age->hide();
    } else {
        // The fade runs on the GUI thread, one step per tick of the timer.
        applyOpacity(kStartOpacity);
        m_fade->start();
    }
}

CAIFaceTipWidget::~CAIFaceTipWidget() = default;

bool CAIFaceTipWidget::fading() const
{
    return m_fade->isActive();
}

void CAIFaceTipWidget::setBackground(const QPixmap& picture)
{
    m_background = picture;
    // A null picture only clears m_background: the window keeps its last size and mask, and
    // paintEvent draws nothing.
    if (picture.isNull())
        return;
    resize(picture.size());
    // The old mask goes first, so a picture without transparency, whose mask is null, gives a
    // plain rectangular window.
    clearMask();
    const QBitmap mask = picture.mask();
    if (!mask.isNull())
        setMask(mask);
}

void CAIFaceTipWidget::applyOpacity(double opacity)
{
    m_opacity = opacity;
    setWindowOpacity(opacity);
}

void CAIFaceTipWidget::onFadeTick()
{
    if (m_static || m_opacity < 0)
        return;
    // The first 50 ticks are only counted, so at 10 ms a tick the fade starts after about 0.5 s.
    // From 0.7 in steps of 0.005 it then needs about 140 ticks, 1.4 s, to reach 0, where std::max
    // holds it.
    if (!m_inside) {
        ++m_ticks;
        if (m_ticks > kQuietTicks)
            applyOpacity(std::max(0.0, m_opacity - kFadeStep));
    }
}

void CAIFaceTipWidget::showPicture(const QPixmap& picture)
{
    m_face->setPixmap(picture.scaled(m_face->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_face->setVisible(true);
}

void CAIFaceTipWidget::setFaceInfo(sAiFaceTipInfo info)
{
    // Only this call reads the picture pointer; it is not stored.
    if (info.picture) {
        showPicture(QPixmap::fromImage(*info.picture));
        m_age->setText(QStringLiteral("%1").arg(info.age));
        return;
    }
    const QPixmap picture(
        faceinfo::attributePicture(info.gender, info.attributeA, info.attributeB, info.attributeC));
    // A file that cannot be loaded gives a null pixmap. Face and age then both stay as they were,
    // so an old face is not paired with a new age.
    if (!picture.isNull()) {
        showPicture(picture);
        m_age->setText(QStringLiteral("%1").arg(info.age));
    }
    m_ticks = 0;
    if (!m_static)
        applyOpacity(kStartOpacity);
}

void CAIFaceTipWidget::onBtnClose()
{
    m_fade->stop();
    hide();
}

void CAIFaceTipWidget::changeSkin()
{
    // The path comes from the data of the QAction that sent the signal; with another sender, or
    // none, nothing changes.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    setBackground(QPixmap::fromImage(readPicture(action->data().toString())));
    update();
}

void CAIFaceTipWidget::mousePressEvent(QMouseEvent* event)
{
    // The offset is kept from the frame's corner, the point move() sets. Pressed at (500, 300)
    // with the frame at (480, 290) it is (20, 10), so a pointer at (520, 310) puts the frame at
    // (500, 300).
    if (event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void CAIFaceTipWidget::mouseMoveEvent(QMouseEvent* event)
{
    // A move event reports no single button, so the set of held buttons is tested.
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

void CAIFaceTipWidget::enterEvent(QEnterEvent* event)
{
    // While this is set onFadeTick neither counts nor fades, so the restored opacity holds until
    // the pointer leaves.
    m_inside = true;
    m_ticks = 0;
    if (!m_static)
        applyOpacity(kStartOpacity);
    QWidget::enterEvent(event);
}

void CAIFaceTipWidget::leaveEvent(QEvent* event)
{
    m_inside = false;
    m_ticks = 0;
    QWidget::leaveEvent(event);
}

void CAIFaceTipWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_background.isNull())
        painter.fillRect(QRect(QPoint(0, 0), m_background.size()), QBrush(m_background));
}
