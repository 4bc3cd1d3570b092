// The facade's life and its event dispatch as a whole: pairs that no area takes give nothing.
#include "event_script.h"
#include "gui/app/GlobalLogic.h"

namespace {

using guitest::EventScript;
using guitest::lines;

TEST_F(EventScript, PairsNoAreaTakesGiveNothing)
{
    // Kinds the program does not take, and pairs outside the tables, give nothing.
    for (int kind : {0, 5, 6, 9, -1})
        rec->feed(kind, 0, 5, 1, 1);
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_ANSWER_24, 5, 1, 1);
    rec->feed(PELKO_EVENT_KIND_WINDOW, 5, 5, 1, 1);
    rec->feed(PELKO_EVENT_KIND_TEXT, PELKO_EVENT_TEXT_DATABASE_ERROR, 5, 1, 1);
    rec->feed(PELKO_EVENT_KIND_CONFIG, 9, 5, 1, 1);
    EXPECT_TRUE(rec->take().isEmpty());
    EXPECT_TRUE(rec->takeLogs().empty());
    EXPECT_TRUE(rec->takeToasts().isEmpty());
}

TEST(FacadeLifecycle, LogStoreGoesWithTheFacadeAfterTheLibraryStops)
{
    CGlobalLogic* first = CGlobalLogic::instance();
    EXPECT_EQ(CGlobalLogic::instance(), first);
    bool released = false;
    CGlobalLogic::Hooks hooks;
    hooks.releaseLogStore = [&] { released = true; };
    first->setHooks(hooks);
    CGlobalLogic::releaseInstance();
    EXPECT_TRUE(released);
    // A new facade starts the library again.
    CGlobalLogic* second = CGlobalLogic::instance();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(second->playbackState(), 0);
    CGlobalLogic::releaseInstance();
}

} // namespace
