#pragma once
// CVDMotionDetect: motion detection of the bound channel (record type 45), the "Motion Detect" tab
// of the video detection page. The form switches the detection on or off, sets its sensitivity
// and interval, edits the linked actions (the alarm linkage section) and the watched region.
//
// The region is drawn in the area dialog over a picture of the channel: "Setting" asks for one
// (catchPicture, relayed by the video detection page to the window) and the path that comes back
// (onUpdateCapturePic) opens the dialog, but only when it answers this page's own request for the
// channel still bound and the page is on screen. The dialog's marks reach the record on save,
// and only when the record's region was handed to the dialog on load; otherwise the region goes
// back as the device sent it.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/alarm/CAlarmLinkage.h"
#include "gui/remoteconfig/alarm/CAreaSelect.h"
#include "platform/configrecords/AlarmRecords.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

class CVDMotionDetect : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CVDMotionDetect(QWidget* parent);

    CAlarmLinkage* linkage() const { return m_linkage; }
    CAreaSelect* areaDialog() const { return m_area; }
    // Whether a picture asked for by "Setting" has not arrived yet.
    bool pictureAwaited() const { return m_awaitedDevice > 0; }

signals:
    void catchPicture();

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onEnableCheckStatusChanged(int state);
    void onBtnRegionSetting();
    void onUpdateCapturePic(QString path);

private:
    bool regionUsable() const;

    MOTION_ALARM_CONFIG_INFO* m_record = nullptr;
    QCheckBox* m_enable = nullptr;
    QLabel* m_sensitivityLabel = nullptr;
    QComboBox* m_sensitivity = nullptr;
    QLabel* m_regionLabel = nullptr;
    QToolButton* m_region = nullptr;
    CAlarmLinkage* m_linkage = nullptr;
    CAreaSelect* m_area = nullptr;
    bool m_regionHanded = false; // the dialog holds the loaded record's region
    long m_awaitedDevice = 0;    // the picture asked for: device and channel, 0 for none
    int m_awaitedChannel = 0;
};
