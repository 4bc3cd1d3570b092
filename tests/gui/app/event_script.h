#pragma once
// The fixture of the event tests: a fresh facade and a recorder of what it gives out for each
// test, so each area's test file feeds crafted events exactly as the library sends them.
#include "event_recorder.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

namespace guitest {

class EventScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        logic = CGlobalLogic::instance();
        rec = std::make_unique<EventRecorder>(logic);
    }
    void TearDown() override
    {
        CGlobalLogic::releaseInstance();
        rec.reset();
    }

    CGlobalLogic* logic = nullptr;
    std::unique_ptr<EventRecorder> rec;
};

inline QStringList lines(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromLatin1(t);
    return out;
}

} // namespace guitest
