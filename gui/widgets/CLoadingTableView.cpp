/*
 * Covers the table with a loading overlay and runs its animation while the view is disabled.
 * Showing, enabling or disabling the view emits showLoading or hideLoading, and the connections
 * made in the constructor pass that on to the overlay and the movie.
 */
#include "gui/widgets/CLoadingTableView.h"

#include "gui/widgets/CLoadingWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>

CLoadingTableView::CLoadingTableView(QWidget* parent) : QTableView(parent)
{
    m_overlay = new QWidget(this, Qt::WindowStaysOnTopHint);
    m_overlay->raise();
    auto* layout = new QHBoxLayout(m_overlay);
    QMovie* movie = nullptr;
    QLabel* picture = kit::createLoadingPicture(m_overlay, &movie);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);

    connect(this, &CLoadingTableView::showLoading, m_overlay, &QWidget::show);
    connect(this, &CLoadingTableView::showLoading, movie, &QMovie::start);
    connect(this, &CLoadingTableView::hideLoading, m_overlay, &QWidget::hide);
    connect(this, &CLoadingTableView::hideLoading, movie, &QMovie::stop);
}

void CLoadingTableView::resizeEvent(QResizeEvent* event)
{
    // No layout places the overlay, so it follows the view's size here.
    m_overlay->resize(size());
    QTableView::resizeEvent(event);
}

void CLoadingTableView::showEvent(QShowEvent* event)
{
    m_overlay->raise();
    // Qt shows a child along with its parent, so an enabled view must hide the overlay here.
    if (isEnabled())
        emit hideLoading();
    else
        emit showLoading();
    QWidget::showEvent(event);
}

void CLoadingTableView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled())
            emit hideLoading();
        else
            emit showLoading();
    }
    QWidget::changeEvent(event);
}
