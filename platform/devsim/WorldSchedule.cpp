// The per-channel schedule records of a simulated device: how each channel records (35) and
// when it takes snapshots (36). Every channel records in files of 60 minutes with 5 seconds of
// pre-record, and both schedules run automatically all day every day in their first section.
#include "platform/configrecords/RecordSchedule.h"
#include "platform/devsim/WorldImpl.h"
#include "platform/sendra/SendraWire.h"

#include <cstring>

namespace devsim::detail {

namespace {

void fillAllDay(configrecords::SDK_WeekSchedule& week)
{
    for (int day = 0; day < configrecords::kScheduleDays; ++day) {
        configrecords::SDK_TimeSection& first = week.sections[day][0];
        first.beginHour = 0;
        first.beginMinute = 0;
        first.endHour = 24;
        first.endMinute = 0;
        week.flags[day][0] = configrecords::kSectionGeneral;
    }
}

} // namespace

bool isScheduleCommand(int command)
{
    return command == SENDRA_CMD_RECORD || command == SENDRA_CMD_SNAPSHOT;
}

void fillScheduleRecord(int command, std::vector<uint8_t>& bytes)
{
    if (command == SENDRA_CMD_RECORD && bytes.size() >= sizeof(configrecords::RECORDSETTING_CONFIG)) {
        configrecords::RECORDSETTING_CONFIG r;
        std::memset(&r, 0, sizeof r);
        r.showAlarm = 1;
        r.showSD = 1;
        r.showUSB = 1;
        r.preRecordSeconds = 5;
        r.recordMinutes = 60;
        r.mode = configrecords::kScheduleAuto;
        fillAllDay(r.schedule);
        std::memcpy(bytes.data(), &r, sizeof r);
    } else if (command == SENDRA_CMD_SNAPSHOT && bytes.size() >= sizeof(configrecords::SDK_SnapshotConfig)) {
        configrecords::SDK_SnapshotConfig r;
        std::memset(&r, 0, sizeof r);
        r.preSnapPictures = 1;
        r.mode = configrecords::kScheduleAuto;
        fillAllDay(r.schedule);
        std::memcpy(bytes.data(), &r, sizeof r);
    }
}

} // namespace devsim::detail
