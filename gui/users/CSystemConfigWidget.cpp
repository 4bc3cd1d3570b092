/*
 * Builds the settings page as a tab widget holding one form tab inside a grid layout; the
 * constructor does all the work, and the form loads and stores its own settings, so no values pass
 * through here.
 */
#include "gui/users/CSystemConfigWidget.h"

#include "gui/users/CSysBaseConfig.h"

#include <QGridLayout>
#include <QTabWidget>

CSystemConfigWidget::CSystemConfigWidget(QWidget* parent) : CDropWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(35, 30, 35, 30);
    setObjectName(QStringLiteral("SystemConfigWidget"));
    m_tabs = new QTabWidget(this);
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_basic = new CSysBaseConfig(this);
    m_basic->setObjectName(QStringLiteral("BasicConfig"));
    m_basic->setStyleSheet(QStringLiteral("#BasicConfig{background:transparent;}"));
    m_basic->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_tabs->addTab(m_basic, tr("Basic Config"));
    grid->addWidget(m_tabs, 1, 1);
}
