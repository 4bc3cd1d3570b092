// Events of the facade that only write an operation-log record or show a text.
#include "event_script.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/StoreNotice.h"
#include <cstring>

namespace {

using guitest::EventScript;
using guitest::lines;

TEST_F(EventScript, RemovedViewIsLoggedByItsName)
{
    Pelko_ViewProjectInfo view;
    std::memset(&view, 0, sizeof view);
    std::strcpy(view.Name, "Lobby 100%");
    rec->feed(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_VIEW_PROJECT_REMOVED, 0, 0, 0, &view);
    const auto logs = rec->takeLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].SubLogType, 17);
    EXPECT_STREQ(logs[0].Info, "View Name : Lobby 100%");
}

// A text message becomes a toast; the library's database error (its only text event) and a
// message without its text show nothing. The text goes out with the store notices of its moment.
TEST_F(EventScript, TextMessageBecomesAToast)
{
    char text[32] = "Disk almost full";
    rec->feed(PELKO_EVENT_KIND_TEXT, PELKO_EVENT_TEXT_MESSAGE, 0, 0, 0, text);
    rec->feed(PELKO_EVENT_KIND_TEXT, PELKO_EVENT_TEXT_MESSAGE, 0, 0, 0, nullptr);
    rec->feed(PELKO_EVENT_KIND_TEXT, PELKO_EVENT_TEXT_DATABASE_ERROR, 0, 0, 16, text);
    CStoreNotice::flush();
    EXPECT_EQ(rec->takeToasts(), lines({"Disk almost full"}));
    EXPECT_TRUE(rec->take().isEmpty());
    EXPECT_TRUE(rec->takeLogs().empty());
}

} // namespace
