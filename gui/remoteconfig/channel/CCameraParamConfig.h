#pragma once
// CCameraParamConfig: the image parameters of the bound channel's camera (record type 43):
// exposure (automatic within time limits, or one of the camera's fixed shutter speeds), day and
// night switching, back light, gain, wide dynamic range, scene, picture profile, slow shutter,
// anti-flicker, mirror and flip, the IR-cut filter, and clear fog and fish-eye where the camera
// offers them.
//
// The camera's speed table is sorted in place on load, longest exposure first, and saved sorted;
// the exposure mode is a position in that table. Apply and OK write the form into the record
// first; a save from outside sends the record as last loaded or saved. Nothing is saved unless
// the record came for the channel still bound.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/channel/LoadedTarget.h"
#include "platform/configrecords/CameraOverlay.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;

class CCameraParamConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CCameraParamConfig(QWidget* parent);

    // The exposure item of one speed table entry: "HandOper_1/<1,000,000 / speed>", and
    // "HandOper_0" for a speed of 0.
    static QString speedText(uint32_t microseconds);
    const configrecords::CAMERA_PARAM_INFO* record() const { return m_record; }

signals:
    void returnToMainPanel();

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onSliderValueChangedDNCT(int value);
    void onSliderValueChangedAE(int value);
    void onCurrentIndexChangedScene(int index);
    void onCurrentIndexAGC(int index);
    void onCurrentIndexWideDynamic(int index);
    void onCurrentIndexClearFogChanged(int index);
    void onApply();
    void onOK();
    void onLeExposureModeTimeChanged();

private:
    // Writes the form into the record and sends it; false when the form or the binding stopped it.
    bool save();
    bool savable();

    configrecords::CAMERA_PARAM_INFO* m_record = nullptr;
    LoadedTarget m_loaded;

    QComboBox* m_exposure = nullptr;
    QLabel* m_timeLabel = nullptr;
    QLineEdit* m_timeLower = nullptr;
    QLabel* m_timeDash = nullptr;
    QLineEdit* m_timeUpper = nullptr;
    QLabel* m_timeUnit = nullptr;
    QComboBox* m_dayNight = nullptr;
    QComboBox* m_scene = nullptr;
    QComboBox* m_profile = nullptr;
    QComboBox* m_slowShutter = nullptr;
    QComboBox* m_dayNt = nullptr;
    QComboBox* m_nightNt = nullptr;
    QComboBox* m_agc = nullptr;
    QLineEdit* m_agcUpper = nullptr;
    QComboBox* m_wideDynamic = nullptr;
    QLineEdit* m_wideDynamicUpper = nullptr;
    QLineEdit* m_aeReference = nullptr;
    QSlider* m_dnc = nullptr;
    QLabel* m_dncValue = nullptr;
    QSlider* m_aeSensitivity = nullptr;
    QLabel* m_aeValue = nullptr;
    QComboBox* m_irCut = nullptr;
    QLabel* m_clearFogLabel = nullptr;
    QComboBox* m_clearFog = nullptr;
    QLabel* m_clearFogLevelLabel = nullptr;
    QLineEdit* m_clearFogLevel = nullptr;
    QLabel* m_fishSceneLabel = nullptr;
    QComboBox* m_fishScene = nullptr;
    QLabel* m_fishAppLabel = nullptr;
    QComboBox* m_fishApp = nullptr;
    QComboBox* m_backlight = nullptr;
    QComboBox* m_mirror = nullptr;
    QComboBox* m_antiFlashing = nullptr;
    QComboBox* m_autoIris = nullptr;
    QComboBox* m_flip = nullptr;
    QComboBox* m_irSwap = nullptr;
    QToolButton* m_apply = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
};
