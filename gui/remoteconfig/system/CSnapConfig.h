#pragma once
// CSnapConfig: the snapshot schedule page of the device configuration window (panel function
// 28). It edits when the bound channel takes snapshots (configuration code 36,
// SDK_SnapshotConfig): the pre-snap count of 1 to 3 pictures, the mode and the weekly schedule,
// whose Alarm column always shows.
#include "gui/remoteconfig/system/CScheduleConfigPage.h"

class QLineEdit;

namespace configrecords {
struct SDK_SnapshotConfig;
}

class CSnapConfig : public CScheduleConfigPage
{
    Q_OBJECT

public:
    static constexpr int kConfigType = 36;

    explicit CSnapConfig(QWidget* parent = nullptr);

    configrecords::SDK_SnapshotConfig* record() const;
    QLineEdit* preSnapEdit() const { return m_preSnap; }

public slots:
    // Keeps the pre-snap count within 1 to 3: the edit never stays empty.
    void onPrePictureChanged(const QString& text);

protected:
    void fillOptions() override;
    void storeOptions() override;

private:
    QLineEdit* m_preSnap = nullptr;
};
