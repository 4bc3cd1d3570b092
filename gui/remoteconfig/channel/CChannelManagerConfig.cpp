/*
 * Builds the three pages and the Apply, OK and Cancel buttons once, then rebuilds the tab strip at
 * each show from the global ConfigTarget, so the tabs offered follow the device bound at that
 * moment. Apply saves through whichever page is current; OK and Cancel also clear the digital
 * page's loaded mark before the main panel returns. The remote-channel signals emitted on this
 * widget are wired straight to the digital page.
 */
#include "gui/remoteconfig/channel/CChannelManagerConfig.h"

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

// The three buttons share one object name, so a lookup by name cannot tell them apart; use the
// class's button accessors.
QToolButton* commonButton(QWidget* parent, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName("CommonToolButton");
    button->setText(text);
    button->setFixedSize(80, 35);
    return button;
}

} // namespace

CChannelManagerConfig::CChannelManagerConfig(QWidget* parent) : QWidget(parent)
{
    setObjectName("CChannelManagerConfig");
    m_tabs = new QTabWidget(this);
    m_tabs->setStyleSheet("QTabWidget{background:transparent;}");
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_digital = new CDigitalChannelConfig(m_tabs);
    m_status = new CDigitalChannelStatusConfig(m_tabs);
    m_mode = new CChannelModeConfig(m_tabs);
    // The pages are children of m_tabs but not yet tabs. Left unhidden, they would appear on top
    // of it as soon as it is shown.
    for (QWidget* page :
         {static_cast<QWidget*>(m_digital), static_cast<QWidget*>(m_status), static_cast<QWidget*>(m_mode)})
        page->hide();

    auto* free = new QFrame(this);
    free->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_apply = commonButton(this, tr("Apply"));
    m_ok = commonButton(this, tr("OK"));
    m_cancel = commonButton(this, tr("Cancel"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_tabs, 0, 0, 1, 4);
    grid->addWidget(free, 1, 0);
    grid->addWidget(m_apply, 1, 1);
    grid->addWidget(m_ok, 1, 2);
    grid->addWidget(m_cancel, 1, 3);

    connect(m_apply, &QToolButton::clicked, this, &CChannelManagerConfig::onApply);
    connect(m_ok, &QToolButton::clicked, this, &CChannelManagerConfig::onOk);
    // Slots run in the order of connection, so onCancel clears the loaded mark before
    // returnToMainPanel goes out.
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
    // The cast gives null when there is no current page, and nothing is saved then.
    if (auto* page = qobject_cast<CConfigPageBase*>(m_tabs->currentWidget()))
        page->onSaveConfig();
}

void CChannelManagerConfig::onOk()
{
    // The save comes first, while the digital page still has its loaded mark.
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
        // Clearing and adding tabs changes the current index several times; the blocker keeps
        // those currentChanged signals from going out.
        const QSignalBlocker quiet(m_tabs);
        // clear() removes the tabs but does not delete the pages, so the same three objects are
        // added again below.
        m_tabs->clear();
        const bool digital = ConfigTarget.DigitalChan > 0;
        // Type 3 with 8 digital channels gets all three tabs, another type with 8 gets status and
        // mode, and 0 channels leaves the mode tab alone.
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
