/*
 * Moves a camera's image parameters between the record and the form. A load sorts the speed table,
 * fills the controls and notes in m_loaded which device and channel the record belongs to. Apply
 * and OK go through save(), which asks savable(), checks the exposure limits, copies the controls
 * into the record and lets the base class send it. The small change slots keep dependent controls
 * in step: the time limits with the exposure mode, the level edits with their switches and the
 * number labels with their sliders.
 */
#include "gui/remoteconfig/channel/CCameraParamConfig.h"

#include "gui/remoteconfig/FormKit.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QToolButton>
#include <algorithm>

using configrecords::CAMERA_PARAM_INFO;
using configrecords::kExposureSpeedRoom;

namespace {

constexpr int kCameraType = 43;
// The limits for automatic exposure in microseconds, 0.1 ms to 80 ms; save() accepts both end
// values.
constexpr int kMinExposureUs = 100;
constexpr int kMaxExposureUs = 80000;

// One entry of the picture mode list: the text is shown, and the code is kept as the item's data
// and written to the record.
struct FishEyeItem
{
    const char* text;
    int code;
};

// The picture modes a fish-eye camera offers by its mount; a table mount offers none.
std::vector<FishEyeItem> fishEyeItems(int mount)
{
    // The code can't be told from the text or the position: "ORIG" is 0 for mount 0 but 3 for
    // mount 2, and the third entry of mount 0 has code 6.
    if (mount == 0)
        return {{"ORIG", 0}, {"R", 1}, {"P360_SEPE", 6}, {"RRRR_R", 10}};
    if (mount == 2)
        return {{"ORIG", 3}};
    return {};
}

// The count comes with the record and bounds both the sort and the list on load, so it is held
// between 0 and kExposureSpeedRoom. A negative count leaves "Auto" as the only exposure item.
int clampedSpeedCount(int32_t count)
{
    return std::clamp<int32_t>(count, 0, kExposureSpeedRoom);
}

// Milliseconds as typed, in whole microseconds.
int microsecondsOf(const QString& text)
{
    // The conversion to int cuts off decimals, and a float may lie just below the typed value, so
    // 0.0001 ms is added to avoid losing a microsecond. "33.333" becomes about 33333.1 and then
    // 33333. Empty or unreadable text gives 0, which the range check in save() refuses.
    const float ms = text.toFloat();
    return int((ms + 0.0001f) * 1000);
}

} // namespace

CCameraParamConfig::CCameraParamConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CCameraParamConfig");
    setConfigType(kCameraType, &m_record, int(sizeof(CAMERA_PARAM_INFO)));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(40, 30, 40, 20);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    // The list starts empty because its items depend on the speed table of the loaded camera.
    m_exposure = formkit::choiceBox(this, "comboBoxExposureMode", {}, 140);
    m_timeLabel = formkit::label(this, nullptr, tr("Time"));
    m_timeLower = formkit::lineEdit(this, "lineEditExposureModeTimeLower", 0, formkit::Menu::Own);
    m_timeDash = new QLabel(QStringLiteral("--"), this);
    m_timeUpper = formkit::lineEdit(this, "lineEditExposureModeTimeUpper", 0, formkit::Menu::Own);
    m_timeUnit = new QLabel(QStringLiteral("ms"), this);
    m_dayNight = formkit::choiceBox(this, "comboBoxDayNightMode",
                                    {tr("Auto"), tr("Multicolor"), tr("BlackWhite")}, 140);
    m_scene = formkit::choiceBox(this, "comboBoxSceneMode", {tr("Auto"), tr("Indoor"), tr("Outdoor")}, 140);
    m_profile =
        formkit::choiceBox(this, "comboBoxVideoProfile", {tr("Style1"), tr("Style2"), tr("Style3")}, 140);
    m_slowShutter = formkit::choiceBox(this, "comboBoxSlowShutter",
                                       {tr("None"), tr("Low"), tr("Middle"), tr("Strong")}, 140);
    const QStringList noiseLevels = {"0", "1", "2", "3", "4", "5"};
    m_dayNt = formkit::choiceBox(this, "comboBoxDayNTLevel", noiseLevels, 140);
    m_nightNt = formkit::choiceBox(this, "comboBoxNightNTLevel", noiseLevels, 140);
    const QStringList offOn = {tr("OFF"), tr("ON")};
    m_agc = formkit::choiceBox(this, "comboBoxAGC", offOn, 140);
    m_agcUpper = formkit::numberEdit(this, "lineEditAGCUpper", 0, 100, tr("Upper"), 0, formkit::Menu::Own);
    m_wideDynamic = formkit::choiceBox(this, "comboBoxWideDynamic", offOn, 140);
    m_wideDynamicUpper =
        formkit::numberEdit(this, "lineEditWideDynamicUpper", 0, 100, tr("Upper"), 0, formkit::Menu::Own);
    m_aeReference =
        formkit::numberEdit(this, "lineEditAEReference", 0, 100, tr("AE Reference"), 0, formkit::Menu::Own);
    m_dnc = new QSlider(Qt::Horizontal, this);
    m_dnc->setObjectName("horizontalSliderDNCThreshold");
    m_dnc->setRange(10, 50);
    m_dnc->setValue(20);
    // The slider's signal is connected further down, so the label has to be given the slider's
    // starting value by hand.
    m_dncValue = new QLabel(QStringLiteral("20"), this);
    m_aeSensitivity = new QSlider(Qt::Horizontal, this);
    m_aeSensitivity->setObjectName("horizontalSliderAESensitivity");
    m_aeSensitivity->setRange(1, 10);
    m_aeSensitivity->setValue(5);
    m_aeValue = new QLabel(QStringLiteral("5"), this);
    m_irCut = formkit::choiceBox(this, "comboBoxIRCUT", {tr("SyncSwitch"), tr("AutoSwitch")}, 140);
    m_clearFogLabel = formkit::label(this, nullptr, tr("Clear Fog"));
    m_clearFog = formkit::choiceBox(this, "comboBoxClearFog", offOn, 140);
    // Starting without a selection makes the first loaded value a change, even when it is 0. The
    // signal then reaches onCurrentIndexClearFogChanged, which sets the level edit's state.
    m_clearFog->setCurrentIndex(-1);
    m_clearFogLevelLabel = formkit::label(this, nullptr, tr("Level"));
    m_clearFogLevel =
        formkit::numberEdit(this, "lineEditClearFogLevel", 0, 100, tr("Level"), 0, formkit::Menu::Own);
    m_fishSceneLabel = formkit::label(this, nullptr, tr("Fisheye Secene"));
    m_fishScene = formkit::choiceBox(this, "comboBoxFisheyeSecene", {}, 140);
    m_fishAppLabel = formkit::label(this, nullptr, tr("Fisheye App"));
    m_fishApp = formkit::choiceBox(this, "comboBoxFisheyeApp", {tr("Ceil"), tr("Tabl"), tr("Wall")}, 140);
    // The mount is shown but can't be changed here; save() does not write it back.
    m_fishApp->setEnabled(false);
    m_backlight = formkit::choiceBox(this, "comboBoxBlacklight", offOn, 140);
    m_mirror = formkit::choiceBox(this, "comboBoxMirror", offOn, 140);
    m_antiFlashing = formkit::choiceBox(this, "comboBoxAntiFlashing", offOn, 140);
    m_autoIris = formkit::choiceBox(this, "comboBoxAutoIris", offOn, 140);
    m_flip = formkit::choiceBox(this, "comboBoxFlip", offOn, 140);
    m_irSwap = formkit::choiceBox(this, "comboBoxIRSwap", offOn, 140);
    // The exposure times are milliseconds of up to three decimals.
    for (QLineEdit* e : {m_timeLower, m_timeUpper})
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("100|([0-9]{0,2}[.][0-9]{1,3})")), e));
    for (QLineEdit* e :
         {m_timeLower, m_timeUpper, m_agcUpper, m_wideDynamicUpper, m_aeReference, m_clearFogLevel})
        e->setMaximumWidth(70);

    // Left column: exposure and light; right column: the picture.
    auto* times = new QHBoxLayout;
    times->setSpacing(4);
    for (QWidget* w : {static_cast<QWidget*>(m_timeLabel), static_cast<QWidget*>(m_timeLower),
                       static_cast<QWidget*>(m_timeDash), static_cast<QWidget*>(m_timeUpper),
                       static_cast<QWidget*>(m_timeUnit)})
        times->addWidget(w);
    times->addStretch();
    // Each grid row holds up to two parameters, the second starting at column 2. The row number
    // advances with the last item of a row, so an item added in between must leave the increment
    // at the end.
    int row = 0;
    formkit::addRow(grid, row, this, nullptr, tr("Exposure Mode"), m_exposure);
    grid->addLayout(times, row++, 2, 1, 2);
    formkit::addRow(grid, row, this, nullptr, tr("Day/Night Mode"), m_dayNight);
    formkit::addRow(grid, row++, this, nullptr, tr("Scene Mode"), m_scene, 2);
    formkit::addRow(grid, row, this, nullptr, tr("AGC"), m_agc);
    formkit::addRow(grid, row++, this, nullptr, tr("Upper"), m_agcUpper, 2);
    formkit::addRow(grid, row, this, nullptr, tr("Wide Dynamic"), m_wideDynamic);
    formkit::addRow(grid, row++, this, nullptr, tr("Upper"), m_wideDynamicUpper, 2);
    formkit::addRow(grid, row, this, nullptr, tr("AE Reference"),
                    formkit::besides(m_aeReference, formkit::label(this, nullptr, tr("(Default 50)"))));
    formkit::addRow(grid, row++, this, nullptr, tr("Video Profile"), m_profile, 2);
    formkit::addRow(grid, row, this, nullptr, tr("DNC Threshold"), formkit::besides(m_dnc, m_dncValue));
    formkit::addRow(grid, row++, this, nullptr, tr("AE Sensitivity"),
                    formkit::besides(m_aeSensitivity, m_aeValue), 2);
    formkit::addRow(grid, row, this, nullptr, tr("Slow shutter"), m_slowShutter);
    formkit::addRow(grid, row++, this, nullptr, tr("IR_CUT"), m_irCut, 2);
    formkit::addRow(grid, row, this, nullptr, tr("Day NT Level"), m_dayNt);
    formkit::addRow(grid, row++, this, nullptr, tr("Night NT Level"), m_nightNt, 2);
    grid->addWidget(m_clearFogLabel, row, 0);
    grid->addWidget(m_clearFog, row, 1);
    grid->addWidget(m_clearFogLevelLabel, row, 2);
    grid->addWidget(m_clearFogLevel, row++, 3);
    grid->addWidget(m_fishSceneLabel, row, 0);
    grid->addWidget(m_fishScene, row, 1);
    grid->addWidget(m_fishAppLabel, row, 2);
    grid->addWidget(m_fishApp, row++, 3);
    formkit::addRow(grid, row, this, nullptr, tr("Backlight"), m_backlight);
    formkit::addRow(grid, row++, this, nullptr, tr("Mirror"), m_mirror, 2);
    formkit::addRow(grid, row, this, nullptr, tr("Anti flashing"), m_antiFlashing);
    formkit::addRow(grid, row++, this, nullptr, tr("Auto Iris"), m_autoIris, 2);
    formkit::addRow(grid, row, this, nullptr, tr("Flip"), m_flip);
    formkit::addRow(grid, row++, this, nullptr, tr("IR Swap"), m_irSwap, 2);
    grid->setRowStretch(row++, 1);
    grid->setColumnStretch(4, 1);

    const formkit::Buttons buttons =
        formkit::applyOkCancel(this, tr("Apply"), tr("OK"), tr("Cancel"),
                               {"toolButtonApply", "toolButtonOK", "toolButtonCancel"}, formkit::Size::Fixed);
    m_apply = buttons.apply;
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    grid->addLayout(buttons.row, row, 0, 1, 5);
    // The skin styles the buttons by this name; the tests find them by the form's names.
    formkit::keepFormNames({m_apply, m_ok, m_cancel});

    connect(m_timeLower, &QLineEdit::textChanged, this, &CCameraParamConfig::onLeExposureModeTimeChanged);
    connect(m_timeUpper, &QLineEdit::textChanged, this, &CCameraParamConfig::onLeExposureModeTimeChanged);
    connect(m_ok, &QToolButton::clicked, this, &CCameraParamConfig::onOK);
    connect(m_cancel, &QToolButton::clicked, this, &CCameraParamConfig::returnToMainPanel);
    connect(m_apply, &QToolButton::clicked, this, &CCameraParamConfig::onApply);
    connect(m_dnc, &QSlider::valueChanged, this, &CCameraParamConfig::onSliderValueChangedDNCT);
    connect(m_aeSensitivity, &QSlider::valueChanged, this, &CCameraParamConfig::onSliderValueChangedAE);
    connect(m_exposure, &QComboBox::currentIndexChanged, this,
            &CCameraParamConfig::onCurrentIndexChangedScene);
    connect(m_agc, &QComboBox::currentIndexChanged, this, &CCameraParamConfig::onCurrentIndexAGC);
    connect(m_wideDynamic, &QComboBox::currentIndexChanged, this,
            &CCameraParamConfig::onCurrentIndexWideDynamic);
    connect(m_clearFog, &QComboBox::currentIndexChanged, this,
            &CCameraParamConfig::onCurrentIndexClearFogChanged);
}

// The division drops the remainder: 40000 gives "1/25", and 30000 gives "1/33".
QString CCameraParamConfig::speedText(uint32_t microseconds)
{
    // A speed of 0 is no fraction of a second; it is listed as it is rather than divided.
    const QString value =
        microseconds == 0 ? QStringLiteral("0") : QStringLiteral("1/%1").arg(1000000u / microseconds);
    return tr("HandOper") + QLatin1Char('_') + value;
}

void CCameraParamConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    // An answer for another record type, device or channel is dropped before it touches the form
    // or m_loaded.
    if (nType != kCameraType || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    CAMERA_PARAM_INFO& r = *m_record;

    // 1. The camera's speeds, longest exposure first; the sorted table stays in the record.
    const int count = clampedSpeedCount(r.exposureSpeedCount);
    std::stable_sort(r.exposureSpeeds, r.exposureSpeeds + count,
                     [](uint32_t a, uint32_t b) { return a > b; });
    m_exposure->clear();
    m_exposure->addItem(tr("Auto"));
    for (int i = 0; i < count; ++i)
        m_exposure->addItem(speedText(r.exposureSpeeds[i]));
    // "Auto" takes position 0, so mode n stands for exposureSpeeds[n - 1] of the sorted table.
    // Speeds 10000, 40000 and 20000 are sorted to 40000, 20000 and 10000, and mode 2 then selects
    // 20000, listed as 1/50. A mode beyond the list leaves nothing selected, which also hides the
    // time limits.
    m_exposure->setCurrentIndex(r.exposureMode);
    onCurrentIndexChangedScene(m_exposure->currentIndex());

    m_scene->setCurrentIndex(r.sceneMode);
    // Two zero limits mean that the record sets none; the form then shows 0 and the 80 ms maximum.
    if (r.exposureMinUs == 0 && r.exposureMaxUs == 0) {
        m_timeLower->setText(QStringLiteral("0"));
        m_timeUpper->setText(QStringLiteral("80.0"));
    } else {
        // The upper edit first, so the lower one is not copied up on the way.
        m_timeUpper->setText(QString::asprintf("%0.3f", r.exposureMaxUs / 1000.0));
        m_timeLower->setText(QString::asprintf("%0.3f", r.exposureMinUs / 1000.0));
    }
    m_backlight->setCurrentIndex(r.backlight);
    m_autoIris->setCurrentIndex(r.autoIris);
    m_dayNight->setCurrentIndex(r.dayNightMode);
    m_agc->setCurrentIndex(r.agcEnable);
    m_agcUpper->setText(QString::number(r.agcUpper));
    m_aeReference->setText(QString::number(r.aeReference));
    m_wideDynamic->setCurrentIndex(r.wideDynamicEnable);
    // Set directly because the box signals only a change; a record with the value already on
    // display would otherwise not update the edit.
    m_wideDynamicUpper->setEnabled(m_wideDynamic->currentIndex() != 0);
    m_wideDynamicUpper->setText(QString::number(r.wideDynamicLevel));
    // The record counts in steps of two and the list in steps of one: 0, 2, 4 and 6 become
    // positions 0 to 3. An odd level is rounded down, so 5 shows as position 2 and is saved as 4.
    m_slowShutter->setCurrentIndex(r.slowShutterLevel >> 1);
    m_irCut->setCurrentIndex(r.irCutMode);
    m_dayNt->setCurrentIndex(r.dayNtLevel);
    m_nightNt->setCurrentIndex(r.nightNtLevel);
    // The slider holds a value to its range of 10 to 50, so a loaded 5 shows as 10, and the next
    // Apply writes 10 to the record.
    m_dnc->setValue(r.dncThreshold);
    m_aeSensitivity->setValue(r.aeSensitivity);
    m_antiFlashing->setCurrentIndex(r.antiFlicker);
    m_flip->setCurrentIndex(r.flip);
    m_mirror->setCurrentIndex(r.mirror);
    m_irSwap->setCurrentIndex(r.irSwap);
    m_profile->setCurrentIndex(r.videoProfile);

    const bool clearFog = r.clearFogAbility != 0;
    for (QWidget* w : {static_cast<QWidget*>(m_clearFogLabel), static_cast<QWidget*>(m_clearFog),
                       static_cast<QWidget*>(m_clearFogLevelLabel), static_cast<QWidget*>(m_clearFogLevel)})
        w->setVisible(clearFog);
    if (clearFog) {
        m_clearFog->setCurrentIndex(r.clearFogEnable);
        m_clearFogLevel->setText(QString::number(r.clearFogLevel));
    }

    const bool fishEye = r.fishEyeAbility != 0;
    for (QWidget* w : {static_cast<QWidget*>(m_fishSceneLabel), static_cast<QWidget*>(m_fishScene),
                       static_cast<QWidget*>(m_fishAppLabel), static_cast<QWidget*>(m_fishApp)})
        w->setVisible(fishEye);
    if (fishEye) {
        // The mount is also the position in this list: 0 is "Ceil", 1 is "Tabl" and 2 is "Wall".
        // The picture modes depend on it, so their list is built anew on each load.
        m_fishApp->setCurrentIndex(r.fishEyeMount);
        m_fishScene->clear();
        for (const FishEyeItem& item : fishEyeItems(r.fishEyeMount))
            m_fishScene->addItem(QString::fromLatin1(item.text), item.code);
        // The lookup goes by code and not by position: with mount 0, a loaded mode of 6 selects
        // position 2, "P360_SEPE".
        const int match = m_fishScene->findData(r.fishEyeScene);
        if (match >= 0)
            m_fishScene->setCurrentIndex(match);
    }
    // From here on savable() accepts this record, as long as the binding stays on the same device
    // and channel.
    m_loaded.accept(lDeviceID, nChannel);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

// Both ways of saving pass through here. The first check covers a record that has not arrived yet,
// the second a record loaded for a device or channel that is no longer the bound one.
bool CCameraParamConfig::savable()
{
    if (refuseUntilLoaded())
        return false;
    if (!m_loaded.matchesBinding()) {
        refuseNotLoaded();
        return false;
    }
    return true;
}

void CCameraParamConfig::onSaveConfig()
{
    if (savable())
        CConfigPageBase::onSaveConfig();
}

bool CCameraParamConfig::save()
{
    if (!savable())
        return false;
    CAMERA_PARAM_INFO& r = *m_record;
    // The limits are read and checked only for "Auto". With a fixed speed their edits are hidden,
    // and the record keeps its loaded limits. The check comes before the first write to the
    // record, so a refused form leaves the record unchanged.
    if (m_exposure->currentIndex() == 0) {
        const int lower = microsecondsOf(m_timeLower->text());
        const int upper = microsecondsOf(m_timeUpper->text());
        // Both ends are allowed: "0.1" gives 100 and "80.0" gives 80000, and both pass, while
        // "0.099" gives 99 and "80.001" gives 80001, and both are refused.
        auto inRange = [](int us) { return us >= kMinExposureUs && us <= kMaxExposureUs; };
        if (!inRange(lower) || !inRange(upper)) {
            showMessage(tr("The exposure time must be more than 0.1 ms and less than 80 ms"));
            return false;
        }
        r.exposureMinUs = lower;
        r.exposureMaxUs = upper;
    }
    r.sceneMode = m_scene->currentIndex();
    r.dayNightMode = m_dayNight->currentIndex();
    r.autoIris = m_autoIris->currentIndex();
    r.agcEnable = m_agc->currentIndex();
    // An empty edit is saved as 0, which is what toUInt returns for text it can't convert.
    r.agcUpper = m_agcUpper->text().toUInt();
    r.backlight = m_backlight->currentIndex();
    r.aeReference = m_aeReference->text().toUInt();
    r.wideDynamicEnable = m_wideDynamic->currentIndex();
    r.wideDynamicLevel = int32_t(m_wideDynamicUpper->text().toUInt());
    r.slowShutterLevel = m_slowShutter->currentIndex() * 2;
    r.irCutMode = m_irCut->currentIndex();
    r.dayNtLevel = m_dayNt->currentIndex();
    r.nightNtLevel = m_nightNt->currentIndex();
    r.dncThreshold = m_dnc->value();
    r.aeSensitivity = m_aeSensitivity->value();
    r.antiFlicker = m_antiFlashing->currentIndex();
    r.mirror = m_mirror->currentIndex();
    r.flip = m_flip->currentIndex();
    r.irSwap = m_irSwap->currentIndex();
    r.videoProfile = m_profile->currentIndex();
    // The position refers to the table as sorted on load. That table is part of the same record,
    // so the two must be sent together; restoring the camera's own order here would select another
    // speed.
    r.exposureMode = m_exposure->currentIndex();
    // Without the ability these controls are hidden and were not filled from this record, so its
    // clear fog values stay as loaded.
    if (r.clearFogAbility != 0) {
        r.clearFogEnable = m_clearFog->currentIndex() != 0 ? 1 : 0;
        r.clearFogLevel = m_clearFogLevel->text().toInt();
    }
    // A mount without picture modes, or a loaded mode the list lacks, keeps the loaded mode.
    if (r.fishEyeAbility != 0 && m_fishScene->currentIndex() >= 0)
        r.fishEyeScene = m_fishScene->currentData().toInt();
    // The base class is called directly because savable() has already been asked above; this
    // class's own onSaveConfig would ask again.
    CConfigPageBase::onSaveConfig();
    return true;
}

void CCameraParamConfig::onApply()
{
    save();
}

// A refused save keeps the page open, so the entries can be corrected.
void CCameraParamConfig::onOK()
{
    if (save())
        emit returnToMainPanel();
}

// Only position 0, "Auto", works within time limits. The label, dash and unit are hidden together
// with the two edits.
void CCameraParamConfig::onCurrentIndexChangedScene(int index)
{
    for (QWidget* w : {static_cast<QWidget*>(m_timeLabel), static_cast<QWidget*>(m_timeLower),
                       static_cast<QWidget*>(m_timeDash), static_cast<QWidget*>(m_timeUpper),
                       static_cast<QWidget*>(m_timeUnit)})
        w->setVisible(index == 0);
}

// Switching off only disables the edit. Its text stays, and save() still writes it to the record.
void CCameraParamConfig::onCurrentIndexAGC(int index)
{
    m_agcUpper->setEnabled(index != 0);
}

void CCameraParamConfig::onCurrentIndexWideDynamic(int index)
{
    m_wideDynamicUpper->setEnabled(index != 0);
}

void CCameraParamConfig::onCurrentIndexClearFogChanged(int index)
{
    m_clearFogLevel->setEnabled(index != 0);
}

// Keeps the upper limit from falling below the lower one while either is being typed. With 40.0 as
// the upper limit, typing 50.5 as the lower one raises the upper to 50 and then to 50.5. The
// setText call runs this slot once more, but the two values are equal by then, so it stops there.
void CCameraParamConfig::onLeExposureModeTimeChanged()
{
    if (m_timeLower->text().toFloat() > m_timeUpper->text().toFloat())
        m_timeUpper->setText(m_timeLower->text());
}

void CCameraParamConfig::onSliderValueChangedDNCT(int value)
{
    m_dncValue->setText(QString::number(value));
}

void CCameraParamConfig::onSliderValueChangedAE(int value)
{
    m_aeValue->setText(QString::number(value));
}
