/*
 * Builds the record plan page from three tabs, which load and save their own settings, and
 * registers a creator for it with the page manager.
 */
#include "gui/playback/recordplan/CRecordPlanWidget.h"

#include "gui/app/FuncWidgetManager.h"
#include "gui/playback/recordplan/CRecordPlanDeviceSetWidget.h"
#include "gui/playback/recordplan/CRecordPlanDiskSetWidget.h"
#include "gui/playback/recordplan/CRecordPlanTimeSetWidget.h"

#include <QHBoxLayout>
#include <QTabWidget>

CRecordPlanWidget::CRecordPlanWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CRecordPlanWidget"));
    m_deviceSetWidget = new CRecordPlanDeviceSetWidget;
    m_diskSetWidget = new CRecordPlanDiskSetWidget;
    m_timeSetWidget = new CRecordPlanTimeSetWidget;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    m_tabs = new QTabWidget(this);
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_tabs->addTab(m_deviceSetWidget, tr("Device Set"));
    m_tabs->addTab(m_diskSetWidget, tr("Disk Set"));
    m_tabs->addTab(m_timeSetWidget, tr("Time Set"));
    layout->addWidget(m_tabs);
}

// addTab gave the tabs a parent, yet deleting them here is no double delete: a destroyed child
// removes itself from its parent before the QWidget destructor deletes the rest.
CRecordPlanWidget::~CRecordPlanWidget()
{
    delete m_deviceSetWidget;
    delete m_diskSetWidget;
    delete m_timeSetWidget;
}

void CRecordPlanWidget::registerPage()
{
    // Each call makes a new page without a parent, so the caller has to take ownership.
    CFuncWidgetManager::setPageCreator(FuncWidget_RecordPlan,
                                       [](int) -> QWidget* { return new CRecordPlanWidget; });
}
