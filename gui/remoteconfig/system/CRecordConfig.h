#pragma once
// CRecordConfig: the record schedule page of the device configuration window (panel function
// 27). It edits how the bound channel records (configuration code 35, RECORDSETTING_CONFIG):
// redundancy, the SD and USB options, the file length in minutes, the pre-record time, the mode
// and the weekly schedule with its General, Detect and Alarm flags. The device's show flags hide
// the Alarm column and the SD and USB boxes of devices without them.
#include "gui/remoteconfig/system/CScheduleConfigPage.h"

class QCheckBox;
class QLineEdit;

namespace configrecords {
struct RECORDSETTING_CONFIG;
}

class CRecordConfig : public CScheduleConfigPage
{
    Q_OBJECT

public:
    static constexpr int kConfigType = 35;

    explicit CRecordConfig(QWidget* parent = nullptr);

    configrecords::RECORDSETTING_CONFIG* record() const;
    QCheckBox* redundancyBox() const { return m_reduce; }
    QCheckBox* sdBox() const { return m_sd; }
    QCheckBox* usbBox() const { return m_usb; }
    QLineEdit* recordLengthEdit() const { return m_recordLength; }
    QLineEdit* preRecordEdit() const { return m_preRecord; }

protected:
    void fillOptions() override;
    bool optionsValid() override;
    void storeOptions() override;

private:
    QCheckBox* m_reduce = nullptr;
    QCheckBox* m_sd = nullptr;
    QCheckBox* m_usb = nullptr;
    QLineEdit* m_recordLength = nullptr;
    QLineEdit* m_preRecord = nullptr;
};
