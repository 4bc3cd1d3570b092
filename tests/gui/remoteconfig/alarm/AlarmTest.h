#pragma once
// What the alarm kit's tests share: blocks with random bytes where the device's own bytes lie,
// a camera masking record for the world's recorder, and a configuration page that carries the
// linkage section as the alarm pages do.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/alarm/CAlarmLinkage.h"
#include "platform/configrecords/AlarmLinkage.h"

#include <QByteArray>
#include <cstdint>

namespace alarmtest {

constexpr int kMaskingType = 46;     // camera masking record
constexpr int kMaskingLength = 2580; // its size
constexpr int kMaskingBlock = 28;    // where its linkage block lies
constexpr int kLobbyInWorld = 1;     // "Lobby NVR": 8 channels, 2 alarm outputs

// Every byte random (from seed), then what the section reads made sane for a device of
// `channels` video channels and `outputs` alarm outputs: masks of 0 and 1 up to those counts and
// 0 beyond, PTZ actions 0-3 with numbers 0-255, action switches 0 or 1 and the given delays.
EVENT_LINKAGE_INFO randomBlock(uint32_t seed, int channels, int outputs, int32_t alarmOutDelay = 20,
                               int32_t recordDelay = 50);

// A camera masking record for Lobby's first channel: random bytes around a block made by
// randomBlock(7, 8, 2).
QByteArray maskingRecord();

// A configuration page of the camera masking type that carries the section, as the alarm pages
// do: it fills the section when its record arrives and writes it back before a save.
class LinkagePage : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit LinkagePage(QWidget* parent);

    EVENT_LINKAGE_INFO* block() const;
    CAlarmLinkage* section() const { return m_section; }
    int fills = 0;

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;

private:
    char* m_record = nullptr;
    CAlarmLinkage* m_section = nullptr;
};

} // namespace alarmtest
