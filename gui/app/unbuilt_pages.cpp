// Function pages whose areas are not in this build yet. Each opens as a plain page saying so;
// the area that builds a page registers its creator and deletes its line here.
#include "gui/app/FuncWidgetManager.h"

const std::vector<UnbuiltPage>& unbuiltPages()
{
    static const std::vector<UnbuiltPage> pages = {};
    return pages;
}
