#pragma once
// Pelko_AlarmArmConfig: the alarm arm configuration of one device channel (1120 bytes,
// little-endian, zero-filled before it is read), as Pelko_Client_Get/SetAlarmArmConfig take it.
// One AlarmArmBlock per alarm kind: a video channel uses blocks 0-2 (motion detection, camera
// masking, video loss), an alarm channel block 0 (its input alarm); blocks 3 and 4 are unused.
#include <cstddef>
#include <cstdint>

// One linked channel of an alarm kind.
struct AlarmLinkPolicy
{
    int32_t deviceID; // id of the linked channel's device
    int32_t channel;  // 0-based
    int32_t reserved; // written as 0, ignored when read
    int32_t window;   // video window, 0-based
    int32_t preset;   // PTZ preset: 0 none, 1-255
    int32_t stayTime; // 10-999 when edited; new entries 20
};
static_assert(sizeof(AlarmLinkPolicy) == 24, "link policy size");
static_assert(offsetof(AlarmLinkPolicy, stayTime) == 20, "link policy layout");

struct AlarmArmBlock
{
    static constexpr int kMaxPolicies = 9;
    uint8_t armed; // 0 disarmed, non-zero armed
    uint8_t reserved[3];
    int32_t policyCount; // 0-9
    AlarmLinkPolicy policies[kMaxPolicies];
};
static_assert(sizeof(AlarmArmBlock) == 224, "arm block size");
static_assert(offsetof(AlarmArmBlock, policyCount) == 4, "arm block layout");
static_assert(offsetof(AlarmArmBlock, policies) == 8, "arm block layout");

struct Pelko_AlarmArmConfig
{
    static constexpr int kBlocks = 5;
    AlarmArmBlock blocks[kBlocks];
};
static_assert(sizeof(Pelko_AlarmArmConfig) == 1120, "alarm arm record size");

// The policies of a block that may be read: a stored count outside 0-9 never reads past the block.
inline int usablePolicyCount(const AlarmArmBlock& block)
{
    if (block.policyCount < 0)
        return 0;
    return block.policyCount > AlarmArmBlock::kMaxPolicies ? AlarmArmBlock::kMaxPolicies : block.policyCount;
}
