/*
 * Builds the tabbed encode page with its buttons and acts as a relay between its two child pages
 * and whoever listens to the container. Requests from the pages leave as the container's own
 * signals, and answers come back in through signals that are wired to the pages' slots. The save
 * itself is left to the page in the current tab.
 */
#include "gui/remoteconfig/channel/CEncodeConfig.h"
#include "gui/remoteconfig/ConfigTabs.h"

#include "gui/remoteconfig/channel/CEncodeMediaConfig.h"
#include "gui/remoteconfig/channel/CEncodeSnapShotConfig.h"

#include <QFrame>
#include <QGridLayout>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>

CEncodeConfig::CEncodeConfig(QWidget* parent) : QWidget(parent)
{
    setObjectName("CEncodeConfig");
    m_tabs = configtabs::makeTabs(this, false);
    m_media = new CEncodeMediaConfig(m_tabs);
    m_tabs->addTab(m_media, tr("Media"));
    // The parent is the container and not the tab widget, so this page gets no tab, yet its
    // signals are still wired below.
    m_snapShot = new CEncodeSnapShotConfig(this);
    m_snapShot->hide();

    const configtabs::Buttons buttons = configtabs::layOut(this, m_tabs, tr("Apply"), tr("OK"), tr("Cancel"));
    m_apply = buttons.apply;
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    connect(m_apply, &QToolButton::clicked, this, &CEncodeConfig::onApply);
    connect(m_ok, &QToolButton::clicked, this, &CEncodeConfig::onOk);
    connect(m_cancel, &QToolButton::clicked, this, &CEncodeConfig::onConcel);
    // Signal to signal: the request passes on unchanged and no code of this class runs in between.
    connect(m_snapShot, &CEncodeSnapShotConfig::getConfig, this, &CEncodeConfig::getConfig);
    connect(m_snapShot, &CEncodeSnapShotConfig::saveConfig, this, &CEncodeConfig::saveConfig);
    connect(this, &CEncodeConfig::updateEncodeBitRateValue, m_media,
            &CEncodeMediaConfig::onUpdateEncodeBitRateValue);
    connect(this, &CEncodeConfig::updateQualifiedRate, m_media, &CEncodeMediaConfig::onUpdateQualifiedRate);
    connect(m_media, &CEncodeMediaConfig::getCodeStearmValue, this, &CEncodeConfig::getCodeStearmValue);
    connect(m_media, &CEncodeMediaConfig::getCodeStreamValueByFrameChanged, this,
            &CEncodeConfig::getCodeStreamValueByFrameChanged);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CEncodeConfig::tabCurrentChanged);
    // One result goes to both pages, each of which receives the type along with it.
    connect(this, &CEncodeConfig::notifySaveConfigResult, m_media, &CEncodeMediaConfig::onNotifySavedResult);
    connect(this, &CEncodeConfig::notifySaveConfigResult, m_snapShot,
            &CEncodeSnapShotConfig::onNotifySavedResult);
}

void CEncodeConfig::onApply()
{
    // The cast gives null when no tab is current or the page is of another kind, and then nothing
    // is saved.
    if (auto* page = qobject_cast<CConfigPageBase*>(m_tabs->currentWidget()))
        page->onSaveConfig();
}

void CEncodeConfig::onOk()
{
    onApply();
    // Emitted whatever onApply did, so the page is left even when there was nothing to save.
    emit returnToMainPanel();
}

void CEncodeConfig::onConcel()
{
    emit returnToMainPanel();
}

void CEncodeConfig::tabCurrentChanged(int) {}

void CEncodeConfig::showEvent(QShowEvent* event)
{
    // Each show starts on the first tab, chosen before the base class handles the event.
    if (event->type() == QEvent::Show)
        m_tabs->setCurrentIndex(0);
    QWidget::showEvent(event);
}
