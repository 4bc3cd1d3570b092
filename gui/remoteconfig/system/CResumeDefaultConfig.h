#pragma once
// CResumeDefaultConfig: the "Resume Default" tab of the tool manager. The operator ticks the
// categories of device settings to return to their factory defaults; a save sends the choice and
// the device resets them. The device's record says which of three categories it offers; the
// others are always there. "All Default" ticks or unticks every category, hidden ones included,
// and is ticked itself exactly when all ten are.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "platform/configrecords/Maintenance.h"

class QCheckBox;

class CResumeDefaultConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CResumeDefaultConfig(QWidget* parent = nullptr);

    QCheckBox* allDefaultBox() const { return m_all; }
    // The ten category boxes in the order of the record's bytes 3..12.
    QList<QCheckBox*> categoryBoxes() const { return m_categories; }
    QCheckBox* box(const char* objectName) const;

signals:
    void returnToMainPanel();

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onStateChangedAllDefault(bool checked);
    void onStateChangedGeneralConfig(int state);
    void onStateChangedRecordConfig(int state);
    void onStateChangedNetCommonConfig(int state);
    void onStateChangedDisplayConfig(int state);
    void onStateChangedCommConfig(int state);
    void onStateChangedEncodeConfig(int state);
    void onStateChangedAlarmConfig(int state);
    void onStateChangedNetService(int state);
    void onStateChangedUserManager(int state);
    void onStateChangedCameraPara(int state);

private:
    void categoryChanged(int state);

    configrecords::RESUME_DEFAULT_INFO* m_record = nullptr;
    QCheckBox* m_all = nullptr;
    QList<QCheckBox*> m_categories;
};
