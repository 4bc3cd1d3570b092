/*
 * Registers the creators of the two alarm pages; each ignores its argument and returns a new
 * widget without a parent, so the receiver must own it.
 */
#include "gui/alarms/AlarmPages.h"

#include "gui/alarms/CAlarmConfigWidget.h"
#include "gui/alarms/CAlarmInfoWidget.h"
#include "gui/app/FuncWidgetManager.h"

void registerAlarmPages()
{
    CFuncWidgetManager::setPageCreator(FuncWidget_AlarmInfo,
                                       [](int) -> QWidget* { return new CAlarmInfoWidget(nullptr); });
    CFuncWidgetManager::setPageCreator(FuncWidget_AlarmConfig,
                                       [](int) -> QWidget* { return new CAlarmConfigWidget(nullptr); });
}
