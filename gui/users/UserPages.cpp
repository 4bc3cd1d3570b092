#include "gui/users/UserPages.h"

#include "gui/app/FuncWidgetManager.h"
#include "gui/users/CSystemConfigWidget.h"
#include "gui/users/CUserManageWidget.h"

void registerUserPages()
{
    // The page connects its own snapshot signal; the factory adds nothing.
    CFuncWidgetManager::setPageCreator(FuncWidget_SystemConfig,
                                       [](int) -> QWidget* { return new CSystemConfigWidget(nullptr); });
    CFuncWidgetManager::setPageCreator(FuncWidget_UserManage,
                                       [](int) -> QWidget* { return new CUserManageWidget(nullptr); });
}
