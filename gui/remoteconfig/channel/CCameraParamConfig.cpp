#include "gui/remoteconfig/channel/CCameraParamConfig.h"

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
constexpr int kMinExposureUs = 100;
constexpr int kMaxExposureUs = 80000;

struct FishEyeItem
{
    const char* text;
    int code;
};

// The picture modes a fish-eye camera offers by its mount; a table mount offers none.
std::vector<FishEyeItem> fishEyeItems(int mount)
{
    if (mount == 0)
        return {{"ORIG", 0}, {"R", 1}, {"P360_SEPE", 6}, {"RRRR_R", 10}};
    if (mount == 2)
        return {{"ORIG", 3}};
    return {};
}

int clampedSpeedCount(int32_t count)
{
    return std::clamp<int32_t>(count, 0, kExposureSpeedRoom);
}

// Milliseconds as typed, in whole microseconds.
int microsecondsOf(const QString& text)
{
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
    auto label = [this](const char* text) { return new QLabel(tr(text), this); };
    auto combo = [this](const char* name, std::initializer_list<const char*> items, bool translate = true) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setMinimumWidth(140);
        for (const char* item : items)
            c->addItem(translate ? tr(item) : QString::fromLatin1(item));
        return c;
    };
    auto edit = [this](const char* name, const QString& pattern) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
        e->setMaximumWidth(70);
        return e;
    };
    const QString level = QStringLiteral("100|[0-9]{0,2}");
    const QString time = QStringLiteral("100|([0-9]{0,2}[.][0-9]{1,3})");

    m_exposure = combo("comboBoxExposureMode", {});
    m_timeLabel = label(QT_TR_NOOP("Time"));
    m_timeLower = edit("lineEditExposureModeTimeLower", time);
    m_timeDash = new QLabel(QStringLiteral("--"), this);
    m_timeUpper = edit("lineEditExposureModeTimeUpper", time);
    m_timeUnit = new QLabel(QStringLiteral("ms"), this);
    m_dayNight = combo("comboBoxDayNightMode",
                       {QT_TR_NOOP("Auto"), QT_TR_NOOP("Multicolor"), QT_TR_NOOP("BlackWhite")});
    m_scene = combo("comboBoxSceneMode", {QT_TR_NOOP("Auto"), QT_TR_NOOP("Indoor"), QT_TR_NOOP("Outdoor")});
    m_profile =
        combo("comboBoxVideoProfile", {QT_TR_NOOP("Style1"), QT_TR_NOOP("Style2"), QT_TR_NOOP("Style3")});
    m_slowShutter = combo("comboBoxSlowShutter", {QT_TR_NOOP("None"), QT_TR_NOOP("Low"), QT_TR_NOOP("Middle"),
                                                  QT_TR_NOOP("Strong")});
    m_dayNt = combo("comboBoxDayNTLevel", {"0", "1", "2", "3", "4", "5"}, false);
    m_nightNt = combo("comboBoxNightNTLevel", {"0", "1", "2", "3", "4", "5"}, false);
    const std::initializer_list<const char*> offOn = {QT_TR_NOOP("OFF"), QT_TR_NOOP("ON")};
    m_agc = combo("comboBoxAGC", offOn);
    m_agcUpper = edit("lineEditAGCUpper", level);
    m_wideDynamic = combo("comboBoxWideDynamic", offOn);
    m_wideDynamicUpper = edit("lineEditWideDynamicUpper", level);
    m_aeReference = edit("lineEditAEReference", level);
    m_dnc = new QSlider(Qt::Horizontal, this);
    m_dnc->setObjectName("horizontalSliderDNCThreshold");
    m_dnc->setRange(10, 50);
    m_dnc->setValue(20);
    m_dncValue = new QLabel(QStringLiteral("20"), this);
    m_aeSensitivity = new QSlider(Qt::Horizontal, this);
    m_aeSensitivity->setObjectName("horizontalSliderAESensitivity");
    m_aeSensitivity->setRange(1, 10);
    m_aeSensitivity->setValue(5);
    m_aeValue = new QLabel(QStringLiteral("5"), this);
    m_irCut = combo("comboBoxIRCUT", {QT_TR_NOOP("SyncSwitch"), QT_TR_NOOP("AutoSwitch")});
    m_clearFogLabel = label(QT_TR_NOOP("Clear Fog"));
    m_clearFog = combo("comboBoxClearFog", offOn);
    m_clearFog->setCurrentIndex(-1);
    m_clearFogLevelLabel = label(QT_TR_NOOP("Level"));
    m_clearFogLevel = edit("lineEditClearFogLevel", level);
    m_fishSceneLabel = label(QT_TR_NOOP("Fisheye Secene"));
    m_fishScene = combo("comboBoxFisheyeSecene", {});
    m_fishAppLabel = label(QT_TR_NOOP("Fisheye App"));
    m_fishApp = combo("comboBoxFisheyeApp", {QT_TR_NOOP("Ceil"), QT_TR_NOOP("Tabl"), QT_TR_NOOP("Wall")});
    m_fishApp->setEnabled(false);
    m_backlight = combo("comboBoxBlacklight", offOn);
    m_mirror = combo("comboBoxMirror", offOn);
    m_antiFlashing = combo("comboBoxAntiFlashing", offOn);
    m_autoIris = combo("comboBoxAutoIris", offOn);
    m_flip = combo("comboBoxFlip", offOn);
    m_irSwap = combo("comboBoxIRSwap", offOn);

    // Left column: exposure and light; right column: the picture.
    auto* times = new QHBoxLayout;
    times->setSpacing(4);
    for (QWidget* w : {static_cast<QWidget*>(m_timeLabel), static_cast<QWidget*>(m_timeLower),
                       static_cast<QWidget*>(m_timeDash), static_cast<QWidget*>(m_timeUpper),
                       static_cast<QWidget*>(m_timeUnit)})
        times->addWidget(w);
    times->addStretch();
    int row = 0;
    auto put = [&](int column, const char* text, QWidget* field, QWidget* extra = nullptr,
                   QLabel* own = nullptr) {
        QLabel* l = own ? own : label(text);
        grid->addWidget(l, row, column);
        if (extra) {
            auto* h = new QHBoxLayout;
            h->addWidget(field);
            h->addWidget(extra);
            h->addStretch();
            grid->addLayout(h, row, column + 1);
        } else {
            grid->addWidget(field, row, column + 1);
        }
    };
    put(0, QT_TR_NOOP("Exposure Mode"), m_exposure);
    grid->addLayout(times, row, 2, 1, 2);
    ++row;
    put(0, QT_TR_NOOP("Day/Night Mode"), m_dayNight);
    put(2, QT_TR_NOOP("Scene Mode"), m_scene);
    ++row;
    put(0, QT_TR_NOOP("AGC"), m_agc);
    put(2, QT_TR_NOOP("Upper"), m_agcUpper);
    ++row;
    put(0, QT_TR_NOOP("Wide Dynamic"), m_wideDynamic);
    put(2, QT_TR_NOOP("Upper"), m_wideDynamicUpper);
    ++row;
    put(0, QT_TR_NOOP("AE Reference"), m_aeReference, label(QT_TR_NOOP("(Default 50)")));
    put(2, QT_TR_NOOP("Video Profile"), m_profile);
    ++row;
    put(0, QT_TR_NOOP("DNC Threshold"), m_dnc, m_dncValue);
    put(2, QT_TR_NOOP("AE Sensitivity"), m_aeSensitivity, m_aeValue);
    ++row;
    put(0, QT_TR_NOOP("Slow shutter"), m_slowShutter);
    put(2, QT_TR_NOOP("IR_CUT"), m_irCut);
    ++row;
    put(0, QT_TR_NOOP("Day NT Level"), m_dayNt);
    put(2, QT_TR_NOOP("Night NT Level"), m_nightNt);
    ++row;
    put(0, nullptr, m_clearFog, nullptr, m_clearFogLabel);
    put(2, nullptr, m_clearFogLevel, nullptr, m_clearFogLevelLabel);
    ++row;
    put(0, nullptr, m_fishScene, nullptr, m_fishSceneLabel);
    put(2, nullptr, m_fishApp, nullptr, m_fishAppLabel);
    ++row;
    put(0, QT_TR_NOOP("Backlight"), m_backlight);
    put(2, QT_TR_NOOP("Mirror"), m_mirror);
    ++row;
    put(0, QT_TR_NOOP("Anti flashing"), m_antiFlashing);
    put(2, QT_TR_NOOP("Auto Iris"), m_autoIris);
    ++row;
    put(0, QT_TR_NOOP("Flip"), m_flip);
    put(2, QT_TR_NOOP("IR Swap"), m_irSwap);
    ++row;
    grid->setRowStretch(row++, 1);
    grid->setColumnStretch(4, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_apply = new QToolButton(this);
    m_apply->setObjectName("toolButtonApply");
    m_apply->setText(tr("Apply"));
    m_ok = new QToolButton(this);
    m_ok->setObjectName("toolButtonOK");
    m_ok->setText(tr("OK"));
    m_cancel = new QToolButton(this);
    m_cancel->setObjectName("toolButtonCancel");
    m_cancel->setText(tr("Cancel"));
    for (QToolButton* b : {m_apply, m_ok, m_cancel}) {
        b->setFixedSize(80, 35);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, row, 0, 1, 5);
    // The skin styles the buttons by this name; the tests find them by the form's names.
    for (QToolButton* b : {m_apply, m_ok, m_cancel})
        b->setProperty("formName", b->objectName());
    for (QToolButton* b : {m_apply, m_ok, m_cancel})
        b->setObjectName("CommonToolButton");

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

QString CCameraParamConfig::speedText(uint32_t microseconds)
{
    // A speed of 0 is no fraction of a second; it is listed as it is rather than divided.
    const QString value =
        microseconds == 0 ? QStringLiteral("0") : QStringLiteral("1/%1").arg(1000000u / microseconds);
    return tr("HandOper") + QLatin1Char('_') + value;
}

void CCameraParamConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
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
    m_exposure->setCurrentIndex(r.exposureMode);
    onCurrentIndexChangedScene(m_exposure->currentIndex());

    m_scene->setCurrentIndex(r.sceneMode);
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
    m_wideDynamicUpper->setEnabled(m_wideDynamic->currentIndex() != 0);
    m_wideDynamicUpper->setText(QString::number(r.wideDynamicLevel));
    m_slowShutter->setCurrentIndex(r.slowShutterLevel >> 1);
    m_irCut->setCurrentIndex(r.irCutMode);
    m_dayNt->setCurrentIndex(r.dayNtLevel);
    m_nightNt->setCurrentIndex(r.nightNtLevel);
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
        m_fishApp->setCurrentIndex(r.fishEyeMount);
        m_fishScene->clear();
        for (const FishEyeItem& item : fishEyeItems(r.fishEyeMount))
            m_fishScene->addItem(QString::fromLatin1(item.text), item.code);
        const int match = m_fishScene->findData(r.fishEyeScene);
        if (match >= 0)
            m_fishScene->setCurrentIndex(match);
    }
    m_loaded.accept(lDeviceID, nChannel);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

bool CCameraParamConfig::savable()
{
    if (refuseUntilLoaded())
        return false;
    if (!m_loaded.matchesBinding()) {
        showMessage(notLoadedText());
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
    if (m_exposure->currentIndex() == 0) {
        const int lower = microsecondsOf(m_timeLower->text());
        const int upper = microsecondsOf(m_timeUpper->text());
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
    r.exposureMode = m_exposure->currentIndex();
    if (r.clearFogAbility != 0) {
        r.clearFogEnable = m_clearFog->currentIndex() != 0 ? 1 : 0;
        r.clearFogLevel = m_clearFogLevel->text().toInt();
    }
    // A mount without picture modes, or a loaded mode the list lacks, keeps the loaded mode.
    if (r.fishEyeAbility != 0 && m_fishScene->currentIndex() >= 0)
        r.fishEyeScene = m_fishScene->currentData().toInt();
    CConfigPageBase::onSaveConfig();
    return true;
}

void CCameraParamConfig::onApply()
{
    save();
}

void CCameraParamConfig::onOK()
{
    if (save())
        emit returnToMainPanel();
}

void CCameraParamConfig::onCurrentIndexChangedScene(int index)
{
    for (QWidget* w : {static_cast<QWidget*>(m_timeLabel), static_cast<QWidget*>(m_timeLower),
                       static_cast<QWidget*>(m_timeDash), static_cast<QWidget*>(m_timeUpper),
                       static_cast<QWidget*>(m_timeUnit)})
        w->setVisible(index == 0);
}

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
