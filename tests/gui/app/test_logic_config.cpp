// Configuration events of the facade: saved records, upgrades, the device's log, and the page
// buffers that travel as their pointers.
#include "event_script.h"
#include "gui/app/GlobalLogic.h"
#include <cstring>
#include <thread>

namespace {

using guitest::EventScript;
using guitest::lines;

TEST_F(EventScript, SavedRecordsUpgradesAndTheDeviceLog)
{
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_SAVED, 3, 0, 40, reinterpret_cast<void*>(1));
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_SAVED, 3, 0, 41, reinterpret_cast<void*>(-7));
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
    std::strcpy(entry.Info, "changed");
    EXPECT_EQ(rec->take(), lines({"deviceLogInfoSearch admin,Reboot 12"}));
}

// Buffers the pages own travel as pointer values: queued receivers find the page's own buffer.
TEST_F(EventScript, PageBuffersTravelAsTheirPointers)
{
    char config[64] = "config record";
    char rate[16] = {};
    char names[PELKO_CHANNEL_NAMES_SIZE] = "CH1";
    const char* gotConfig = nullptr;
    char* gotRate = nullptr;
    char* gotNames = nullptr;
    int gotLength = 0;
    QObject::connect(logic, &CGlobalLogic::deviceConfigUpdated, logic,
                     [&](long, int, int, const char* buffer, int length, int) {
                         gotConfig = buffer;
                         gotLength = length;
                     });
    QObject::connect(logic, &CGlobalLogic::getQualifiedRate, logic,
                     [&](long, int, int, char* buffer) { gotRate = buffer; });
    QObject::connect(logic, &CGlobalLogic::updateChannelNames, logic,
                     [&](long, char* buffer, int) { gotNames = buffer; });
    int faces = 0;
    QObject::connect(logic, &CGlobalLogic::emitSetAiFaceInfo, logic,
                     [&](int, Pelko_AIFaceInfo_CV_Face*, unsigned char*, int, int) { ++faces; });

    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_READ, 3, 1, 42, config, reinterpret_cast<void*>(64),
              1);
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_STREAM_VALUES, 3, 1, 0, rate, nullptr, 5);
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_CHANNEL_NAMES, 3, 0, 1, names);
    std::thread([&] { logic->postAiFaceInfo(1, nullptr, nullptr, 2, 3); }).join();
    rec->settle();
    EXPECT_EQ(gotConfig, config);
    EXPECT_EQ(gotLength, 64);
    EXPECT_EQ(gotRate, rate);
    EXPECT_EQ(gotNames, names);
    EXPECT_EQ(faces, 1);
}

} // namespace
