/*
 * Fills three combo boxes from a loaded encode record and writes the chosen values back into the
 * same record. onUpdateConfig rebuilds the lists on each accepted load, because the offered sizes
 * and intervals depend on the record's video standard, its resolution mask and the device type.
 * Each item carries the record's own value as its data, so onSaveConfig copies the current data
 * without interpreting labels. showEvent forgets the loaded target and onUpdateConfig sets it
 * again, which keeps a save from going through in between.
 */
#include "gui/remoteconfig/channel/CEncodeSnapShotConfig.h"
#include "gui/remoteconfig/FormKit.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QShowEvent>

namespace {

constexpr int kSnapshotType = 41;
// Must equal the number of table rows and stay within 32, because each row index is also a bit
// position in a 32-bit mask.
constexpr int kSnapshotResolutions = 19;

// A null ntsc means the row has one entry that serves both standards.
struct SnapResolution
{
    const char* pal;
    uint32_t palPixels;
    const char* ntsc;
    uint32_t ntscPixels;
};

// The row index is both the resolution code in the record and the bit number in its mask, so rows
// cannot be reordered: CIF is row 3, code 3, mask bit 0x8.
const SnapResolution kSnapResolutions[kSnapshotResolutions] = {
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "D1(704x576)"), 405504,
     QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "D1(704x480)"), 337920},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "HD1(704x288)"), 202752,
     QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "HD1(704x240)"), 168960},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "BCIF(352x576)"), 202752,
     QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "BCIF(352x480)"), 168960},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "CIF(352x288)"), 101376,
     QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "CIF(352x240)"), 84480},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "QCIF(176x144)"), 25344,
     QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "QCIF(176x120)"), 21120},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "VGA(640x480)"), 307200, nullptr, 0},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "QVGA(320x240)"), 76800, nullptr, 0},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "SVCD(480x480)"), 230400, nullptr, 0},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "QQVGA(160x128)"), 20480, nullptr, 0},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "ND1(240*192)"), 46080, nullptr, 0},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "960H(928*576)"), 533376, nullptr, 0},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "720P(1280*720)"), 921600, nullptr, 0},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "1.3M(1280*960)"), 1228800, nullptr, 0},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "UXGA(1600*1200)"), 1920000, nullptr, 0},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "1080P(1920*1080)"), 2073600, nullptr, 0},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "WUXGA(1920*1200)"), 2304000, nullptr, 0},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "2.5M(480x480)"), 2635776, nullptr, 0},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "3M(160x128)"), 3145728, nullptr, 0},
    {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "5M(2592*1944)"), 5271552, nullptr, 0},
};

const char* const kQualities[] = {QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "Worst"),
                                  QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "Worse"),
                                  QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "General"),
                                  QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "Good"),
                                  QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "Better"),
                                  QT_TRANSLATE_NOOP("CEncodeSnapShotConfig", "Best")};

// The name and pixels of snapshot resolution i under the standard (NTSC rows without their own
// entry are the PAL ones).
const char* nameOf(int i, bool pal)
{
    // The || binds tighter than the ?:, so the PAL name is taken for PAL and also for a row with a
    // null ntsc.
    return pal || !kSnapResolutions[i].ntsc ? kSnapResolutions[i].pal : kSnapResolutions[i].ntsc;
}
uint32_t pixelsOf(int i, bool pal)
{
    // Uses the same test as nameOf, so a label and the size compared for it come from the same
    // column.
    return pal || !kSnapResolutions[i].ntsc ? kSnapResolutions[i].palPixels : kSnapResolutions[i].ntscPixels;
}

// Selects the item whose data is `value`; the first item when none is.
void selectData(QComboBox* combo, int value)
{
    const int at = combo->findData(value);
    // findData gives -1 when nothing matches. An empty box has no item 0 to fall back on, so it is
    // left with no selection.
    combo->setCurrentIndex(at >= 0 ? at : (combo->count() > 0 ? 0 : -1));
}

} // namespace

void CEncodeSnapShotConfig::Form::setupUi(QWidget* page)
{
    page->setObjectName("CEncodeSnapShotConfig");
    page->resize(389, 214);
    grid = new QGridLayout(page);
    label = formkit::label(page, "label", QString());
    label_2 = formkit::label(page, "label_2", QString());
    label_3 = formkit::label(page, "label_3", QString());
    label_4 = formkit::label(page, "label_4", QString());
    comboBoxResolution = formkit::choiceBox(page, "comboBoxResolution", {}, 100);
    comboBoxQuality = formkit::choiceBox(page, "comboBoxQuality", {}, 100);
    comboBoxInterval = formkit::choiceBox(page, "comboBoxInterval", {}, 100);
    grid->addWidget(label, 0, 0);
    grid->addWidget(comboBoxResolution, 0, 1);
    grid->addWidget(label_2, 1, 0);
    grid->addWidget(comboBoxQuality, 1, 1);
    grid->addWidget(label_3, 2, 0);
    grid->addWidget(comboBoxInterval, 2, 1);
    grid->addWidget(label_4, 2, 2);
    // The labels are created empty and get their text here, so this has to follow their creation.
    retranslateUi(page);
}

void CEncodeSnapShotConfig::Form::retranslateUi(QWidget*)
{
    label->setText(CEncodeSnapShotConfig::tr("Resolution"));
    label_2->setText(CEncodeSnapShotConfig::tr("Quality"));
    label_3->setText(CEncodeSnapShotConfig::tr("Snap Interval"));
    label_4->setText(CEncodeSnapShotConfig::tr("S"));
}

CEncodeSnapShotConfig::CEncodeSnapShotConfig(QWidget* parent) : CConfigPageBase(parent)
{
    m_ui.setupUi(this);
    // The base gets the address of the record pointer and the record's size. This class does not
    // assign m_record itself, so it must point to a record before a load or save uses it.
    setConfigType(kSnapshotType, &m_record, int(sizeof(configrecords::ENCODE_CONFIG_INFO)));
}

void CEncodeSnapShotConfig::showEvent(QShowEvent* event)
{
    // Cleared before the base call, so a load accepted during that call still counts afterwards.
    m_loadedFor.clear();
    CConfigPageBase::showEvent(event);
}

void CEncodeSnapShotConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    // An answer for another record type, or for a target that is no longer bound, must not
    // overwrite the lists.
    if (nType != configType() || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    const configrecords::SDK_VIDEO_FORMAT& r0 = m_record->channels[0].main.format;
    const bool pal = m_record->videoStandard == 0;
    // The second mask counts only when the first is zero.
    const uint32_t mask =
        m_record->snapResolutionMask ? m_record->snapResolutionMask : m_record->snapResolutionMaskAlt;
    // A resolution past the table has no size to compare with: every offered size is listed.
    const bool bounded = r0.resolution >= 0 && r0.resolution < kSnapshotResolutions;
    // Sizes larger than the record's current one are left out. A PAL record at CIF gives 101376,
    // so QVGA (76800) can be listed and VGA (307200) cannot, even if its mask bit is set.
    const uint32_t ceiling = bounded ? pixelsOf(r0.resolution, pal) : 0;
    // Every load fills the lists anew, so without clearing them the items would pile up.
    m_ui.comboBoxResolution->clear();
    for (int i = 0; i < kSnapshotResolutions; ++i) {
        if ((!bounded || pixelsOf(i, pal) <= ceiling) && (mask & (1u << i)))
            m_ui.comboBoxResolution->addItem(tr(nameOf(i, pal)), i);
    }
    selectData(m_ui.comboBoxResolution, r0.resolution);

    m_ui.comboBoxQuality->clear();
    // The record counts qualities from 1: "Worst" is stored as 1 and "Best" as 6.
    for (int q = 0; q < 6; ++q)
        m_ui.comboBoxQuality->addItem(tr(kQualities[q]), q + 1);
    selectData(m_ui.comboBoxQuality, r0.quality);

    QComboBox* interval = m_ui.comboBoxInterval;
    interval->clear();
    // Whole seconds are stored negated in fps. This device type offers 5 to 120 in single steps,
    // then 300 to 3600 in steps of 300, so 10 minutes is stored as -600.
    if (ConfigTarget.DeviceType == 2) {
        for (int seconds = 5; seconds <= 120; ++seconds)
            interval->addItem(QString::number(seconds), -seconds);
        for (int seconds = 300; seconds <= 3600; seconds += 300)
            interval->addItem(QString::number(seconds), -seconds);
    } else {
        // Positive values are pictures per second: half a second is 2 and one second is 1. From
        // two seconds on the negated form is used.
        interval->addItem("0.5", 2);
        interval->addItem("1", 1);
        for (int seconds = 2; seconds <= 5; ++seconds)
            interval->addItem(QString::number(seconds), -seconds);
    }
    selectData(interval, r0.fps);

    // Accepted only once the boxes show this target's values, since onSaveConfig relies on it.
    m_loadedFor.accept(lDeviceID, nChannel);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CEncodeSnapShotConfig::onSaveConfig()
{
    // Without a load for the bound target the boxes may hold another device's values, so nothing
    // is written.
    if (!m_loadedFor.matchesBinding()) {
        refuseNotLoaded();
        return;
    }
    configrecords::SDK_VIDEO_FORMAT& r0 = m_record->channels[0].main.format;
    r0.resolution = m_ui.comboBoxResolution->currentData().toInt();
    r0.quality = m_ui.comboBoxQuality->currentData().toInt();
    r0.fps = m_ui.comboBoxInterval->currentData().toInt();
    CConfigPageBase::onSaveConfig();
}
