#include "gui/widgets/CLoadingWidget.h"

#include "gui/widgets/FancyMessageBox.h"
#include "gui/widgets/KitEnvironment.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kit {
QLabel* createLoadingPicture(QWidget* parent, QMovie** movie)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName("PageDisabledForwordPic");
    picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    picture->setFixedSize(124, 124);
    picture->setBaseSize(124, 124);
    // Owned by the label, so it goes with the page.
    auto* animation = new QMovie(skinPath() + "/image/loading_124_124.gif", QByteArray(), picture);
    if (animation->isValid()) {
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
        showProgress(tr("Upgrading"), 1, 99);
        break;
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
