#include "gui/remoteconfig/system/CToolManagerConfig.h"

#include "gui/remoteconfig/system/COtherToolFunctionConfig.h"
#include "gui/remoteconfig/system/CResumeDefaultConfig.h"
#include "gui/remoteconfig/system/CUserManagerConfig.h"

#include <QFrame>
#include <QGridLayout>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>

namespace {

QToolButton* commonButton(QWidget* parent, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName("CommonToolButton");
    button->setText(text);
    button->setFixedSize(80, 35);
    return button;
}

} // namespace

CToolManagerConfig::CToolManagerConfig(QWidget* parent) : QWidget(parent)
{
    setObjectName("CToolManagerConfig");
    m_tabs = new QTabWidget(this);
    m_tabs->setStyleSheet("QTabWidget{background:transparent;}");
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_resumeDefault = new CResumeDefaultConfig(m_tabs);
    m_userManager = new CUserManagerConfig(m_tabs);
    m_otherFunction = new COtherToolFunctionConfig(m_tabs);
    m_tabs->addTab(m_resumeDefault, tr("Resume Default"));
    m_tabs->addTab(m_userManager, tr("User Manager"));
    m_tabs->addTab(m_otherFunction, tr("Other Function"));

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
    connect(m_cancel, &QToolButton::clicked, this, &CToolManagerConfig::returnToMainPanel);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CToolManagerConfig::onTabChanged);
}

CToolManagerConfig::~CToolManagerConfig() = default;

void CToolManagerConfig::onApply()
{
    if (auto* page = qobject_cast<CConfigPageBase*>(m_tabs->currentWidget()))
        page->onSaveConfig();
}

void CToolManagerConfig::onOk()
{
    onApply();
    emit returnToMainPanel();
}

void CToolManagerConfig::onCancel() {}

void CToolManagerConfig::onTabChanged(int) {}

void CToolManagerConfig::showEvent(QShowEvent* event)
{
    m_tabs->setCurrentIndex(0);
    QWidget::showEvent(event);
}
