/*
 * Builds the page once, in the constructor; Qt's parent ownership then deletes the tab widget and
 * its form with the page.
 */
#include "gui/alarms/CAlarmConfigWidget.h"

#include "gui/alarms/CAlarmGlobalConfigWidget.h"

#include <QGridLayout>
#include <QTabWidget>

CAlarmConfigWidget::CAlarmConfigWidget(QWidget* parent) : CDropWidget(parent)
{
    setObjectName(QStringLiteral("AlarmConfigWidget"));
    // The #name selector must match the object name set above; it keeps the transparent background
    // off the child widgets.
    setStyleSheet(QStringLiteral("#AlarmConfigWidget{background:transparent;}"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(35, 30, 35, 30);
    m_tabs = new QTabWidget(this);
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_tabs, 0, 0);

    m_global = new CAlarmGlobalConfigWidget(m_tabs);
    m_global->setObjectName(QStringLiteral("AlarmGlobal"));
    m_global->setStyleSheet(QStringLiteral("#AlarmGlobal{background:transparent;}"));
    m_global->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // tr() runs only here, so a later language change leaves the tab's title as it is.
    m_tabs->addTab(m_global, tr("Global Config"));
}
