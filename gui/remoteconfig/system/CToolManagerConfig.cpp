/*
 * Holds three maintenance pages in tabs and connects them to the window around them. Answers
 * arrive as signals of this container, which are connected straight to the page concerned; upgrade
 * and return requests from the third page go the other way, signal to signal. The buttons act on
 * whichever tab is current at the click, so no state about the active page is kept here.
 */
#include "gui/remoteconfig/system/CToolManagerConfig.h"
#include "gui/remoteconfig/ConfigTabs.h"

#include "gui/remoteconfig/system/COtherToolFunctionConfig.h"
#include "gui/remoteconfig/system/CResumeDefaultConfig.h"
#include "gui/remoteconfig/system/CUserManagerConfig.h"

#include <QFrame>
#include <QGridLayout>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>

CToolManagerConfig::CToolManagerConfig(QWidget* parent) : QWidget(parent)
{
    setObjectName("CToolManagerConfig");
    m_tabs = configtabs::makeTabs(this);
    m_resumeDefault = new CResumeDefaultConfig(m_tabs);
    m_userManager = new CUserManagerConfig(m_tabs);
    m_otherFunction = new COtherToolFunctionConfig(m_tabs);
    // The first tab added gets index 0, the one showEvent selects.
    m_tabs->addTab(m_resumeDefault, tr("Resume Default"));
    m_tabs->addTab(m_userManager, tr("User Manager"));
    m_tabs->addTab(m_otherFunction, tr("Other Function"));

    const configtabs::Buttons buttons = configtabs::layOut(this, m_tabs, tr("Apply"), tr("OK"), tr("Cancel"));
    m_apply = buttons.apply;
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    // The container's signals serve as the entry points: whoever emits them reaches the page
    // without a forwarding slot here.
    connect(this, &CToolManagerConfig::updateUserManagerResult, m_userManager,
            &CUserManagerConfig::onUpdateUserManagerResult);
    connect(this, &CToolManagerConfig::updateUserManagerInfo, m_userManager,
            &CUserManagerConfig::onUpdateUserManagerInfo);
    connect(this, &CToolManagerConfig::updateDeviceExportConfig, m_otherFunction,
            &COtherToolFunctionConfig::onUpdateExportDeviceConfig);
    connect(this, &CToolManagerConfig::updateDeviceImportConfigResult, m_otherFunction,
            &COtherToolFunctionConfig::onUpdateDeviceImportConfigResult);
    connect(m_otherFunction, &COtherToolFunctionConfig::startUpgrade, this,
            &CToolManagerConfig::startUpgrade);
    connect(m_otherFunction, &COtherToolFunctionConfig::returnToMainPanel, this,
            &CToolManagerConfig::returnToMainPanel);
    connect(m_apply, &QToolButton::clicked, this, &CToolManagerConfig::onApply);
    connect(m_ok, &QToolButton::clicked, this, &CToolManagerConfig::onOk);
    connect(m_cancel, &QToolButton::clicked, this, &CToolManagerConfig::onCancel);
    // The second connection on Cancel does the leaving. Qt calls slots in the order they were
    // connected, so onCancel runs before the return is signalled.
    connect(m_cancel, &QToolButton::clicked, this, &CToolManagerConfig::returnToMainPanel);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CToolManagerConfig::onTabChanged);
}

CToolManagerConfig::~CToolManagerConfig() = default;

// The cast gives null when there is no current tab or its page does not derive from
// CConfigPageBase; Apply then does nothing.
void CToolManagerConfig::onApply()
{
    if (auto* page = qobject_cast<CConfigPageBase*>(m_tabs->currentWidget()))
        page->onSaveConfig();
}

// Signals the return directly after the save call. onSaveConfig gives back no result, so this does
// not depend on how the save went.
void CToolManagerConfig::onOk()
{
    onApply();
    emit returnToMainPanel();
}

// Has nothing to undo, as edits stay in the pages; the return is a separate connection.
void CToolManagerConfig::onCancel() {}

// Needs no work: onApply asks for the current tab when it runs.
void CToolManagerConfig::onTabChanged(int) {}

// Resets the tab before the base class handles the event, so the page left open last time is not
// the one shown again.
void CToolManagerConfig::showEvent(QShowEvent* event)
{
    m_tabs->setCurrentIndex(0);
    QWidget::showEvent(event);
}
