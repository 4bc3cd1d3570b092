/*
 * Builds repeatable test records and a small page around CAlarmLinkage. Data goes from the record
 * to the section in onUpdateConfig() and back in onSaveConfig(), both through block(), which
 * points into the record buffer and makes no copy.
 */
#include "tests/gui/remoteconfig/alarm/AlarmTest.h"

#include <QVBoxLayout>
#include <cstring>
#include <random>

namespace alarmtest {

EVENT_LINKAGE_INFO randomBlock(uint32_t seed, int channels, int outputs, int32_t alarmOutDelay,
                               int32_t recordDelay)
{
    EVENT_LINKAGE_INFO block;
    std::mt19937 random(seed);
    auto* bytes = reinterpret_cast<uint8_t*>(&block);
    // Random bytes go in first, so a field that is not set below holds a value whose loss in a
    // save would show.
    for (size_t i = 0; i < sizeof block; ++i)
        bytes[i] = uint8_t(random());
    for (int i = 0; i < kLinkageMaskEntries; ++i) {
        // With 8 channels, entries 0 to 7 are drawn and the rest are 0. Nothing is drawn for the
        // rest, so with the same seed other counts also change the values that follow.
        block.RecordMask[i] = i < channels ? random() % 2 : 0;
        block.TourMask[i] = i < channels ? random() % 2 : 0;
        block.SnapshotMask[i] = i < channels ? random() % 2 : 0;
        block.AlarmOutMask[i] = i < outputs ? random() % 2 : 0;
    }
    for (PTZ_LINK& link : block.PTZActivition) {
        link.Opr = int32_t(random() % 4);
        link.Param = int32_t(random() % 256);
    }
    for (uint8_t* flag : {&block.ShowMessage, &block.SendEmail, &block.PhoneReport, &block.Buzzer, &block.FTP,
                          &block.WriteLog})
        *flag = random() % 2;
    block.AlarmOutDelay = alarmOutDelay;
    block.RecordDelay = recordDelay;
    return block;
}

QByteArray maskingRecord()
{
    QByteArray record(kMaskingLength, '\0');
    std::mt19937 random(3);
    for (char& c : record)
        c = char(random());
    const EVENT_LINKAGE_INFO block = randomBlock(7, 8, 2);
    std::memcpy(record.data() + kMaskingBlock, &block, sizeof block);
    return record;
}

LinkagePage::LinkagePage(QWidget* parent) : CConfigPageBase(parent)
{
    setConfigType(kMaskingType, &m_record, kMaskingLength);
    m_section = new CAlarmLinkage(this, QStringLiteral("toolButtonPeriodSetting"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_section);
}

EVENT_LINKAGE_INFO* LinkagePage::block() const
{
    return reinterpret_cast<EVENT_LINKAGE_INFO*>(m_record + kMaskingBlock);
}

void LinkagePage::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    // An answer for another type, device or channel is dropped before it reaches the section or
    // the base class.
    if (nType != configType() || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    m_section->fill(block(), ConfigTarget.AnalogChan + ConfigTarget.DigitalChan, ConfigTarget.AlarmChan);
    ++fills;
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void LinkagePage::onSaveConfig()
{
    // When the section refuses to write back, the save ends here and the base class is not called.
    if (!m_section->writeBack(block()))
        return;
    CConfigPageBase::onSaveConfig();
}

} // namespace alarmtest
