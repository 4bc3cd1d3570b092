// What a device answers for its alarm records before anything was saved: its alarm inputs (the
// local terminal of the channel asked for and the IP camera's input of a digital channel), its
// alarm outputs, its reactions to abnormal events and its camera masking per channel, each with
// the device's counts and offers, and a linkage that records the channel and shows a message all
// week, so the alarm pages show real values.
#include "platform/configrecords/AlarmRecords.h"
#include "platform/devsim/WorldImpl.h"
#include "platform/sendra/SendraWire.h"

#include <algorithm>
#include <cstring>

namespace devsim::detail {

namespace {

constexpr int kIpcAlarmRead = SENDRA_CMD_ALARM_IN + 0x100; // an IP camera's input is asked for apart
constexpr int kPtzAbility = 74;
constexpr int kSnapshotAbility = 2;

bool offers(const Device& d, int byte)
{
    // A device whose world names no abilities has the usual set, PTZ and snapshots among them.
    return d.abilities.empty() ||
           std::find(d.abilities.begin(), d.abilities.end(), byte) != d.abilities.end();
}

// Records `channel` (when it is one), acts at once after 10 seconds of delay, and every day whole.
void defaultLinkage(EVENT_LINKAGE_INFO& link, int channel)
{
    if (channel >= 0 && channel < kLinkageMaskEntries) {
        link.RecordMask[channel] = 1;
        link.RecordEnable = 1;
    }
    link.RecordDelay = 10;
    link.AlarmOutDelay = 10;
    link.Interval = 1;
    for (auto& day : link.Period.Day) {
        day[0].Enable = 1;
        day[0].EndHour = 24;
    }
    link.AlwaysOn = 1;
    link.ShowMessage = 1;
    link.WriteLog = 1;
}

void fillAlarmIn(const DeviceState& s, bool ipcRead, int channel, ALARM_IN_CONFIG_INFO& r)
{
    const Device& d = s.dev;
    r.HasPhoneReport = 1;
    r.HasAlarmType = d.digitalChannels > 0 ? 1 : 0;
    r.HasFTP = 1;
    r.HasWriteLog = 1;
    r.HasPTZ = offers(d, kPtzAbility) ? 1 : 0;
    r.HasRecord = 1;
    r.HasSnapshot = offers(d, kSnapshotAbility) ? 1 : 0;
    r.IPCEnableEditable = 1;
    r.AlarmInNum = d.alarmInputs;
    r.DigitalChanNum = d.digitalChannels;
    r.AnalogChanNum = d.analogChannels;
    r.AlarmOutNum = d.alarmOutputs;
    if (!ipcRead && channel >= 0 && channel < d.alarmInputs) {
        r.LocalAlarm.Enable = 1;
        defaultLinkage(r.LocalAlarm.EventLink, channel);
    }
    const int digital = channel - d.analogChannels;
    if (channel >= d.analogChannels && digital < std::min(d.digitalChannels, kAlarmInIpcEntries)) {
        ALARM_IN_CHANNEL& ipc = r.IPCAlarm[digital];
        ipc.Enable = 1;
        defaultLinkage(ipc.EventLink, channel);
    }
}

void fillAlarmOut(const Device& d, ALARM_OUT_CONFIG_INFO& r)
{
    r.AlarmOutNum = std::clamp(d.alarmOutputs, 0, kAlarmOutEntries);
}

void fillAbnormal(const Device& d, ABNORMAL_ALARM_CONFIG_INFO& r)
{
    r.HasPhoneReport = 1;
    r.HasSendEmail = 1;
    r.HasBuzzer = 1;
    r.HasIPConflict = 1;
    r.HasNetAbort = 1;
    r.HasStorageFailure = 1;
    r.HasStorageLowSpace = 1;
    r.HasStorageNotExist = 1;
    const bool records = d.analogChannels > 0;
    r.HasRecord = records ? 1 : 0;
    r.HasRecordChannels = records ? 1 : 0;
    for (ABNORMAL_EVENT* e : {&r.StorageNotExist, &r.StorageFailure, &r.NetAbort, &r.IPConflict}) {
        e->Enable = 1;
        e->EventLink.ShowMessage = 1;
        e->EventLink.Buzzer = 1;
        e->EventLink.WriteLog = 1;
    }
    r.StorageLowSpace.Enable = 1;
    r.StorageLowSpace.LowerLimit = 10;
    r.StorageLowSpace.EventLink.ShowMessage = 1;
    r.StorageLowSpace.EventLink.WriteLog = 1;
    r.StorageLowSpace.EventLink.Buzzer = 1;
    r.StorageLowSpace.EventLink.SendEmail = 1;
    for (int k = 0; k < std::min(d.analogChannels, kLinkageMaskEntries); ++k)
        r.NetAbort.EventLink.RecordMask[k] = 1;
}

void fillShelter(const Device& d, int channel, SHELTER_ALARM_CONFIG_INFO& r)
{
    r.HasPhoneReport = 0;
    r.HasRecord = 1;
    r.HasSnapshot = offers(d, kSnapshotAbility) ? 1 : 0;
    r.HasFTP = 1;
    r.HasPTZ = offers(d, kPtzAbility) ? 1 : 0;
    r.HasWriteLog = 1;
    r.ChannelCountA = d.analogChannels;
    r.ChannelCountB = d.digitalChannels;
    r.AlarmOutNum = d.alarmOutputs;
    r.Enable = 1;
    r.Sensitivity = 3;
    defaultLinkage(r.EventLink, channel);
}

template <typename Record> Record* as(std::vector<uint8_t>& bytes)
{
    return bytes.size() >= sizeof(Record) ? reinterpret_cast<Record*>(bytes.data()) : nullptr;
}

} // namespace

bool fillAlarmRecord(const DeviceState& s, int command, int channel, std::vector<uint8_t>& r)
{
    switch (command) {
    case SENDRA_CMD_ALARM_IN:
    case kIpcAlarmRead: {
        // A save carries no kind: what was saved for the channel is what both kinds read.
        auto saved = s.configs.find({SENDRA_CMD_ALARM_IN, channel});
        if (command == kIpcAlarmRead && saved != s.configs.end() && saved->second.size() == r.size()) {
            r = saved->second;
            return true;
        }
        if (auto* record = as<ALARM_IN_CONFIG_INFO>(r))
            fillAlarmIn(s, command == kIpcAlarmRead, channel, *record);
        return true;
    }
    case SENDRA_CMD_ALARM_OUT:
        if (auto* record = as<ALARM_OUT_CONFIG_INFO>(r))
            fillAlarmOut(s.dev, *record);
        return true;
    case SENDRA_CMD_ABNORMAL_ALARM:
        if (auto* record = as<ABNORMAL_ALARM_CONFIG_INFO>(r))
            fillAbnormal(s.dev, *record);
        return true;
    case SENDRA_CMD_SHELTER_ALARM:
        if (auto* record = as<SHELTER_ALARM_CONFIG_INFO>(r))
            fillShelter(s.dev, channel, *record);
        return true;
    default:
        return false;
    }
}

} // namespace devsim::detail
