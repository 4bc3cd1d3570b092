/*
 * Registers a creator for each device page, so a page is built when its creator runs; both
 * creators ignore their int argument and pass no parent.
 */
#include "gui/devices/DevicePages.h"

#include "gui/app/FuncWidgetManager.h"
#include "gui/devices/CBatchUpgradeWidget.h"
#include "gui/devices/CDeviceManagerWidget.h"

void registerDevicePages()
{
    CFuncWidgetManager::setPageCreator(FuncWidget_DeviceManager,
                                       [](int) -> QWidget* { return new CDeviceManagerWidget(nullptr); });
    CFuncWidgetManager::setPageCreator(FuncWidget_BatchUpgrade,
                                       [](int) -> QWidget* { return new CBatchUpgradeWidget(nullptr); });
}
