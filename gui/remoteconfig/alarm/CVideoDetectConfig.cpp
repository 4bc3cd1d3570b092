/*
 * Keeps the tabs in step with whichever device is bound: each show rebuilds the set from that
 * device's abilities, and hiding the page empties it. Pages outlive their tabs, so a page made
 * once comes back with its connections intact. The buttons act on the current tab only, through
 * the save slot its page has from CConfigPageBase.
 */
#include "gui/remoteconfig/alarm/CVideoDetectConfig.h"

#include "gui/remoteconfig/ConfigTarget.h"
#include "gui/remoteconfig/FormKit.h"

#include <QFrame>
#include <QGridLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>

CVideoDetectConfig::CVideoDetectConfig(QWidget* parent) : QWidget(parent)
{
    setObjectName("CVideoDetectConfig");
    auto* grid = new QGridLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("tabWidget");
    m_tabs->setStyleSheet("QTabWidget{background:transparent;}");
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_tabs, 0, 0, 1, 4);
    const formkit::Buttons buttons =
        formkit::applyOkCancelInGrid(grid, 1, 1, this, tr("Apply"), tr("OK"), tr("Cancel"), "frame");
    m_apply = buttons.apply;
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    connect(m_apply, &QToolButton::clicked, this, &CVideoDetectConfig::onApply);
    connect(m_ok, &QToolButton::clicked, this, &CVideoDetectConfig::onOk);
    connect(m_cancel, &QToolButton::clicked, this, &CVideoDetectConfig::returnToMainPanel);
}

// removeTab does not delete the page, so its pointer is fetched first and the page is hidden
// explicitly; otherwise Qt could show it along with its parent. Index 0 is taken each time because
// the remaining tabs move down.
void CVideoDetectConfig::removeTabs()
{
    while (m_tabs->count() > 0) {
        QWidget* page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        page->hide();
    }
}

void CVideoDetectConfig::offerTabs()
{
    // Every show builds the tab set again from the device bound now; pages are kept, not deleted.
    removeTabs();
    // Without an ability table no detection is offered and the tab set stays empty.
    const SDK_SystemFunction* ability = ConfigTarget.pSystemFunction;
    auto offered = [&](int byte) { return ability && ability->has(byte); };
    if (offered(kAbilityMotionDetect)) {
        // The connections are made together with the page, once. Repeating them at each show would
        // relay every picture request several times.
        if (!m_motion) {
            m_motion = new CVDMotionDetect(this);
            connect(m_motion, &CVDMotionDetect::catchPicture, this, &CVideoDetectConfig::catchPicture);
            connect(this, &CVideoDetectConfig::updateCapturePic, m_motion,
                    &CVDMotionDetect::onUpdateCapturePic);
        }
        m_tabs->addTab(m_motion, tr("Motion Detect"));
    }
    if (offered(kAbilityCameraMasking)) {
        if (!m_blind)
            m_blind = new CVDBlindDetect(this);
        m_tabs->addTab(m_blind, tr("Camera Masking"));
    }
    if (offered(kAbilityVideoLoss)) {
        if (!m_videoLoss)
            m_videoLoss = new CVDVideoLoss(this);
        m_tabs->addTab(m_videoLoss, tr("Video Loss"));
    }
    if (m_tabs->count() > 0)
        m_tabs->setCurrentIndex(0);
}

void CVideoDetectConfig::showEvent(QShowEvent* event)
{
    if (event->type() == QEvent::Show)
        offerTabs();
    QWidget::showEvent(event);
}

// A spontaneous hide, such as minimizing the window, leaves the tabs in place.
void CVideoDetectConfig::hideEvent(QHideEvent* event)
{
    // The tab shown last would otherwise be shown, and read its record, with the page's next show
    // before the tab set is built again.
    if (!event->spontaneous())
        removeTabs();
    QWidget::hideEvent(event);
}

void CVideoDetectConfig::onApply()
{
    if (auto* page = qobject_cast<CConfigPageBase*>(m_tabs->currentWidget()))
        page->onSaveConfig();
}

void CVideoDetectConfig::onOk()
{
    onApply();
    emit returnToMainPanel();
}
