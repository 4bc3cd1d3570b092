#include "gui/remoteconfig/channel/CChannelManagerConfig.h"
#include "gui/remoteconfig/ConfigTabs.h"

#include "gui/remoteconfig/ConfigTarget.h"
#include "gui/remoteconfig/channel/CChannelModeConfig.h"
#include "gui/remoteconfig/channel/CDigitalChannelConfig.h"
#include "gui/remoteconfig/channel/CDigitalChannelStatusConfig.h"

#include <QFrame>
#include <QGridLayout>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>

namespace {

constexpr int kRecorderType = 3;

} // namespace

CChannelManagerConfig::CChannelManagerConfig(QWidget* parent) : QWidget(parent)
{
    setObjectName("CChannelManagerConfig");
    m_tabs = configtabs::makeTabs(this);
    m_digital = new CDigitalChannelConfig(m_tabs);
    m_status = new CDigitalChannelStatusConfig(m_tabs);
    m_mode = new CChannelModeConfig(m_tabs);
    for (QWidget* page :
         {static_cast<QWidget*>(m_digital), static_cast<QWidget*>(m_status), static_cast<QWidget*>(m_mode)})
        page->hide();

    const configtabs::Buttons buttons = configtabs::layOut(this, m_tabs, tr("Apply"), tr("OK"), tr("Cancel"));
    m_apply = buttons.apply;
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    connect(m_apply, &QToolButton::clicked, this, &CChannelManagerConfig::onApply);
    connect(m_ok, &QToolButton::clicked, this, &CChannelManagerConfig::onOk);
    connect(m_cancel, &QToolButton::clicked, this, &CChannelManagerConfig::onCancel);
    connect(m_cancel, &QToolButton::clicked, this, &CChannelManagerConfig::returnToMainPanel);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CChannelManagerConfig::onTabChanged);
    connect(this, &CChannelManagerConfig::updateDigRemoteChannelConfig, m_digital,
            &CDigitalChannelConfig::updateDigRemoteChannelConfig);
    connect(this, &CChannelManagerConfig::updateDigRemoteChannelSearchDevice, m_digital,
            &CDigitalChannelConfig::updateDigRemoteChannelSearchDevice);
    connect(this, &CChannelManagerConfig::updateDigitalChannelModifyDeviceIP, m_digital,
            &CDigitalChannelConfig::updateDigitalChannelModifyDeviceIP);
}

void CChannelManagerConfig::onApply()
{
    if (auto* page = qobject_cast<CConfigPageBase*>(m_tabs->currentWidget()))
        page->onSaveConfig();
}

void CChannelManagerConfig::onOk()
{
    onApply();
    m_digital->setLoaded(false);
    emit returnToMainPanel();
}

void CChannelManagerConfig::onCancel()
{
    m_digital->setLoaded(false);
}

void CChannelManagerConfig::onTabChanged(int) {}

void CChannelManagerConfig::showEvent(QShowEvent* event)
{
    if (event->type() == QEvent::Show) {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->clear();
        const bool digital = ConfigTarget.DigitalChan > 0;
        if (ConfigTarget.DeviceType == kRecorderType && digital)
            m_tabs->addTab(m_digital, tr("Digital Channel"));
        else
            m_digital->hide();
        if (digital)
            m_tabs->addTab(m_status, tr("Channel Status"));
        else
            m_status->hide();
        m_tabs->addTab(m_mode, tr("Channel Mode"));
        m_tabs->setCurrentIndex(0);
    }
    QWidget::showEvent(event);
}
