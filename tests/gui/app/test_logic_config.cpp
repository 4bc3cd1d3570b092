// Configuration events of the facade: saved records, upgrades, the device's log, and the page
// buffers that travel as their pointers.
#include "event_script.h"
#include "gui/app/GlobalLogic.h"
#include <algorithm>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

namespace {

using guitest::EventScript;
using guitest::lines;

// Feeds configuration events and checks which data the facade copies and which it hands on by
// address. Texts and bit rates come from memory the sender may reuse, so the tests overwrite the
// source after feeding it and expect the old content. Page buffers must arrive as the very same
// pointers. Where a test connects its own receivers, they write into its locals by reference, so
// settle() has to deliver what is queued before the checks and before those locals go away.
TEST_F(EventScript, SavedRecordsUpgradesAndTheDeviceLog)
{
    // The value 40 gives two lines, outputModeConfigChanged first and then deviceConfigSaved,
    // while 41 gives only the second. The result travels inside the pointer argument and keeps its
    // sign, as -7 shows.
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_SAVED, 3, 0, 40, reinterpret_cast<void*>(1));
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_SAVED, 3, 0, 41, reinterpret_cast<void*>(-7));
    // A nonzero second number, here 2, selects the batch signal; 0 selects the plain one. The
    // trailing 6 moves up to second place in both lines.
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_UPGRADE, 3, 2, 50, reinterpret_cast<void*>(4),
              reinterpret_cast<void*>(5), 6);
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_UPGRADE, 3, 0, 50, reinterpret_cast<void*>(4),
              reinterpret_cast<void*>(5), 6);
    EXPECT_EQ(
        rec->take(),
        lines({"outputModeConfigChanged 3 0", "deviceConfigSaved 3 0 40 1", "deviceConfigSaved 3 0 41 -7",
               "updateDeviceBatchUpgradeProgress 3 6 2 50 4 5", "updateDeviceUpgradeProgress 3 6 0 50 4 5"}));

    Pelko_LogInfo entry;
    std::memset(&entry, 0, sizeof entry);
    std::strcpy(entry.Info, "admin,Reboot");
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOG_ENTRY, 5, 0, 12, &entry);
    // Changed after the feed but before the line is taken, so the expected "admin,Reboot" proves
    // the text was copied during the feed.
    std::strcpy(entry.Info, "changed");
    EXPECT_EQ(rec->take(), lines({"deviceLogInfoSearch admin,Reboot 12"}));
}

// Buffers the pages own travel as pointer values: queued receivers find the page's own buffer.
TEST_F(EventScript, PageBuffersTravelAsTheirPointers)
{
    char config[64] = "config record";
    char names[PELKO_CHANNEL_NAMES_SIZE] = "CH1";
    const char* gotConfig = nullptr;
    char* gotNames = nullptr;
    int gotLength = 0;
    QObject::connect(logic, &CGlobalLogic::deviceConfigUpdated, logic,
                     [&](long, int, int, const char* buffer, int length, int) {
                         gotConfig = buffer;
                         gotLength = length;
                     });
    QObject::connect(logic, &CGlobalLogic::updateChannelNames, logic,
                     [&](long, char* buffer, int) { gotNames = buffer; });
    int faces = 0;
    QObject::connect(logic, &CGlobalLogic::emitSetAiFaceInfo, logic,
                     [&](int, Pelko_AIFaceInfo_CV_Face*, unsigned char*, int, int) { ++faces; });

    // The length 64 is passed as a pointer value and comes back as an int.
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_READ, 3, 1, 42, config, reinterpret_cast<void*>(64),
              1);
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_CHANNEL_NAMES, 3, 0, 1, names);
    // Posted from another thread. With logic as the context object, Qt runs the lambda in logic's
    // thread, so the counter is not touched from two threads. The join makes sure the post has
    // happened before settle() runs.
    std::thread([&] { logic->postAiFaceInfo(1, nullptr, nullptr, 2, 3); }).join();
    rec->settle();
    // On char pointers EXPECT_EQ compares addresses, so a copy with the same text would fail here.
    EXPECT_EQ(gotConfig, config);
    EXPECT_EQ(gotLength, 64);
    EXPECT_EQ(gotNames, names);
    EXPECT_EQ(faces, 1);
}

// The library reuses its arrays of suggested bit rates for its next answer: queued receivers get
// the facade's own copy of the 32 values, made before the library's callback returned.
TEST_F(EventScript, BitRateAnswersCarryOwnedCopies)
{
    struct Got
    {
        // The -1 defaults keep an answer that never arrived from passing as channel or stream 0.
        long device = 0;
        int channel = -1;
        int stream = -1;
        int status = 0;
        const char* pointer = nullptr;
        std::vector<int32_t> values;
    };
    Got qualified;
    Got queried;
    // Replaces the whole record, so nothing stays from an earlier answer. The 32 values are read
    // while the receiver runs, and only if there is an array.
    auto take = [](Got& got, long device, int channel, int stream, char* values, int status) {
        got = Got{device, channel, stream, status, values, {}};
        if (values)
            got.values.assign(reinterpret_cast<int32_t*>(values), reinterpret_cast<int32_t*>(values) + 32);
    };
    QObject::connect(logic, &CGlobalLogic::getQualifiedRate, logic,
                     [&](long d, int c, int s, char* v) { take(qualified, d, c, s, v, 0); });
    QObject::connect(logic, &CGlobalLogic::deviceConfigGetEncodeBitRateValue, logic,
                     [&](long d, int c, int s, char* v, int status) { take(queried, d, c, s, v, status); });

    int32_t library[32] = {};
    for (int i = 0; i < 32; ++i)
        library[i] = 100 + i;
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_STREAM_VALUES, 3, 1, 39, library, nullptr, 1);
    // Channel 2, stream 0 and status 768 all differ, so swapped arguments would show.
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_BIT_RATE, 3, 2, 0, library, nullptr, 768);
    // The library's next answer overwrites its array before the receivers run.
    std::fill(std::begin(library), std::end(library), -1);
    rec->settle();
    for (const Got* got : {&qualified, &queried}) {
        // Stops the test before the indexing below if no array arrived.
        ASSERT_EQ(got->values.size(), 32u);
        EXPECT_NE(got->pointer, reinterpret_cast<const char*>(library));
        EXPECT_EQ(got->values[0], 100);
        // The array was filled with 100 + i, so the last value is 100 + 31 = 131; a late copy
        // would hold -1.
        EXPECT_EQ(got->values[31], 131);
    }
    EXPECT_EQ(qualified.channel, 1);
    EXPECT_EQ(qualified.stream, 1);
    EXPECT_EQ(queried.channel, 2);
    EXPECT_EQ(queried.stream, 0);
    EXPECT_EQ(queried.status, 768);

    // No array, no copy.
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_BIT_RATE, 3, 2, 1, nullptr, nullptr, 5);
    rec->settle();
    EXPECT_EQ(queried.pointer, nullptr);
    // The earlier answer left stream 0, so 1 shows that the signal still goes out without an
    // array.
    EXPECT_EQ(queried.stream, 1);
}

} // namespace
