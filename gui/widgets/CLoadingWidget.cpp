/*
 * Lays an overlay over a page and switches it between a running picture and an upgrade caption
 * with a progress bar. Enabled changes emit showLoading or hideLoading, which connections turn
 * into the overlay's visibility and the movie's start and stop. Upgrade reports arrive in
 * updateUpgradeProgress, which picks caption and range by state; onShowUpgrading then swaps the
 * picture for the bar, and onHideUpgrading restores the picture before the overlay goes. When the
 * animation can't be loaded, a label that paints itself takes its place.
 */
#include "gui/widgets/CLoadingWidget.h"

#include "gui/widgets/FancyMessageBox.h"
#include "gui/widgets/KitEnvironment.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// What the overlay shows when the skin's animation is missing (a broken install): a ring of dots
// in the text colour, one of them running round while the picture is shown.
class DrawnLoadingPicture : public QLabel
{
public:
    explicit DrawnLoadingPicture(QWidget* parent) : QLabel(parent)
    {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // With 8 steps of 100 ms the dot goes round in 0.8 s; the modulo takes step 7 back to
            // 0.
            m_step = (m_step + 1) % kDots;
            update();
        });
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        // The timer runs only while the label is visible, so a hidden overlay causes no repaints.
        m_timer.start();
        QLabel::showEvent(event);
    }
    void hideEvent(QHideEvent* event) override
    {
        m_timer.stop();
        QLabel::hideEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QPointF centre = QRectF(rect()).center();
        // For the 124 pixel label, 62 less 14 gives a ring of 48; dots of radius 7 then reach out
        // to 55 and stay inside it.
        const qreal ring = qMin(width(), height()) / 2.0 - 14;
        // The page under the overlay is disabled while it loads; the indicator is not.
        QColor colour = palette().color(QPalette::Active, QPalette::WindowText);
        for (int i = 0; i < kDots; ++i) {
            // The running dot is whole; the ones behind it fade.
            const int behind = (m_step - i + kDots) % kDots;
            // One step behind gives 0.6, five give 0.2; six and seven would fall to 0.1 and 0 and
            // are held at 0.15, so the whole ring stays visible.
            colour.setAlphaF(behind == 0 ? 1.0 : qMax(0.15, 0.7 - behind * 0.1));
            painter.setBrush(colour);
            // Angle 0 is the top; sine for x and minus cosine for y run clockwise, as y grows
            // downwards. Dot 2 of 8 lies at the right.
            const qreal angle = 2 * M_PI * i / kDots;
            painter.drawEllipse(centre + QPointF(ring * std::sin(angle), -ring * std::cos(angle)), 7.0, 7.0);
        }
    }

private:
    static constexpr int kDots = 8;
    QTimer m_timer;
    int m_step = 0;
};

} // namespace

namespace kit {
// Sets *movie to an object even when the animation can't be loaded, so callers connect to it in
// both cases; the movie argument itself must not be null.
QLabel* createLoadingPicture(QWidget* parent, QMovie** movie)
{
    auto* animation = new QMovie(skinPath() + "/image/loading_124_124.gif");
    const bool pictured = animation->isValid();
    QLabel* picture = pictured ? new QLabel(parent) : new DrawnLoadingPicture(parent);
    picture->setObjectName("PageDisabledForwordPic");
    picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    picture->setFixedSize(124, 124);
    picture->setBaseSize(124, 124);
    // Owned by the label, so it goes with the page.
    animation->setParent(picture);
    if (pictured) {
        picture->setMovie(animation);
        animation->start();
    }
    *movie = animation;
    return picture;
}
} // namespace kit

CLoadingWidget::CLoadingWidget(QWidget* parent) : QWidget(parent)
{
    m_overlay = new QWidget(this, Qt::WindowStaysOnTopHint);
    m_overlay->raise();
    auto* layout = new QVBoxLayout(m_overlay);

    QMovie* movie = nullptr;
    QLabel* picture = kit::createLoadingPicture(m_overlay, &movie);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);

    m_upgradeCaption = new QLabel(tr("Upgrade"), m_overlay);
    layout->addWidget(m_upgradeCaption);

    m_upgradeProgress = new QProgressBar(m_overlay);
    m_upgradeProgress->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_upgradeProgress->setFixedSize(300, 30);
    m_upgradeProgress->setValue(100);
    layout->addWidget(m_upgradeProgress);

    m_upgradeCaption->hide();
    m_upgradeProgress->hide();

    connect(this, &CLoadingWidget::showLoading, m_overlay, &QWidget::show);
    connect(this, &CLoadingWidget::hideLoading, m_overlay, &QWidget::hide);
    connect(this, &CLoadingWidget::showLoading, movie, &QMovie::start);
    connect(this, &CLoadingWidget::hideLoading, movie, &QMovie::stop);
    connect(this, &CLoadingWidget::showUpgrading, picture, &QWidget::hide);
    connect(this, &CLoadingWidget::hideUpgrading, picture, &QWidget::show);
}

void CLoadingWidget::onShowUpgrading()
{
    m_overlay->show();
    m_upgradeCaption->show();
    m_upgradeProgress->show();
    emit showUpgrading();
}

void CLoadingWidget::onHideUpgrading()
{
    emit hideUpgrading();
    m_overlay->hide();
    m_upgradeCaption->hide();
    m_upgradeProgress->hide();
}

void CLoadingWidget::updateUpgradeProgress(long deviceID, long, int, int progress, int state, int)
{
    const QString name = kit::deviceName(deviceID);
    auto showProgress = [this, progress](const QString& caption, int minimum, int maximum) {
        m_upgradeCaption->setText(caption);
        // The range goes first, as QProgressBar ignores a value outside the range it has.
        m_upgradeProgress->setRange(minimum, maximum);
        // A progress outside the range shows as the nearest end, not as an empty bar.
        m_upgradeProgress->setValue(qBound(minimum, progress, maximum));
        onShowUpgrading();
    };
    switch (state) {
    case 0:
        showMessage(tr("Device:") + name + " " + tr("Upgrade Failed"));
        onHideUpgrading();
        break;
    case 1:
        showMessage(tr("Device:") + name + " " + tr("Upgrade Success"));
        onHideUpgrading();
        break;
    case 3:
        showProgress(tr("Downloading"), 0, 100);
        break;
    case 4:
        showProgress(tr("SendData"), 0, 100);
        break;
    case 5:
        // With 1 to 99, a progress of 0 is set as 1 and 100 as 99, the two ends of the bar.
        showProgress(tr("Upgrading"), 1, 99);
        break;
    // Any other state, such as 2, leaves the overlay as it was.
    default:
        break;
    }
}

void CLoadingWidget::resizeEvent(QResizeEvent* event)
{
    m_overlay->resize(size());
    QWidget::resizeEvent(event);
}

void CLoadingWidget::showEvent(QShowEvent* event)
{
    // Raised again because widgets a page adds after this constructor would lie above the overlay.
    m_overlay->raise();
    QWidget::showEvent(event);
}

void CLoadingWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled())
            emit hideLoading();
        else
            emit showLoading();
    }
    QWidget::changeEvent(event);
}
