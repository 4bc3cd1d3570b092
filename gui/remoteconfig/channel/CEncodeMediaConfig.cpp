/*
 * Edits the main and extra stream settings of one channel directly inside the device's encode
 * record. onUpdateConfig fills the widgets from the record; after that the change slots write
 * resolution, quality, frame rate and stream control back at once and ask for new bit rates, while
 * the remaining fields are collected in onSaveConfig. Answers arrive in onUpdateQualifiedRate and
 * onUpdateEncodeBitRateValue, and the latter may also run recomputeExtraStream to narrow what the
 * extra stream can choose. m_loaded is the shared gate: while it is false, the combo slots ignore
 * changes, so lists can be refilled without touching the record. A save goes through only if
 * m_loadedFor matches the current binding.
 */
#include "gui/remoteconfig/channel/CEncodeMediaConfig.h"

#include "gui/app/FuncWidgetManager.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/channel/EncodeBudget.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <algorithm>
#include <cstring>

using configrecords::ChannelEncodeRecord;
using configrecords::ENCODE_CONFIG_INFO;
using configrecords::kEncodeChannels;
using configrecords::kEncodeCodecs;
using configrecords::kEncodeResolutions;
using configrecords::StreamEncodeBlock;

namespace {

// The type handed to the base class at construction; onUpdateConfig drops records of another type.
constexpr int kEncodeType = 39;

// Indexed by the codec number in the record, so the order is fixed. The macro only marks the texts
// for translation; fillCompression translates them when the list is built.
const char* const kCodecNames[kEncodeCodecs] = {
    QT_TRANSLATE_NOOP("CEncodeMediaConfig", "DIVX MPEG4"),
    QT_TRANSLATE_NOOP("CEncodeMediaConfig", "MS MPEG4"),
    QT_TRANSLATE_NOOP("CEncodeMediaConfig", "MPEG2"),
    QT_TRANSLATE_NOOP("CEncodeMediaConfig", "MPEG1"),
    QT_TRANSLATE_NOOP("CEncodeMediaConfig", "H.263"),
    QT_TRANSLATE_NOOP("CEncodeMediaConfig", "MJPG"),
    QT_TRANSLATE_NOOP("CEncodeMediaConfig", "FCC MPEG4"),
    QT_TRANSLATE_NOOP("CEncodeMediaConfig", "H.264"),
    QT_TRANSLATE_NOOP("CEncodeMediaConfig", "H.265"),
};

// Indexed by the resolution number in the record, which is also the bit number in the budget's
// mask of allowed resolutions. Inserting a name in the middle would shift the meaning of all those
// after it.
const char* const kResolutionNames[kEncodeResolutions] = {
    "D1",         "HD1", "BCIF", "CIF",         "QCIF",  "VGA",  "QVGA", "SVCD", "QQVGA", "ND1", "AHD-L/960H",
    "AHD-M/720P", "960", "UXGA", "AHD-H/1080P", "WUXGA", "2.5M", "3M",   "5M",   "1080N", "4M",  "6M",
    "8M",         "12M", "4K",   "720N",        "RES1",  "RES2", "RES3", "RES4", "RES5",  "RES6"};

// The record counts quality from 1, so "Worst" is stored as 1 and "Best" as 6.
const char* const kQualities[] = {
    QT_TRANSLATE_NOOP("CEncodeMediaConfig", "Worst"),   QT_TRANSLATE_NOOP("CEncodeMediaConfig", "Worse"),
    QT_TRANSLATE_NOOP("CEncodeMediaConfig", "General"), QT_TRANSLATE_NOOP("CEncodeMediaConfig", "Good"),
    QT_TRANSLATE_NOOP("CEncodeMediaConfig", "Better"),  QT_TRANSLATE_NOOP("CEncodeMediaConfig", "Best")};

// A frame-rate list never grows past this, whatever a record claims.
constexpr int kMostFrameRates = 240;

// One encoding profile: the text in the list and the number saved with it.
struct Profile
{
    const char* name;
    // Kept as item data in the per-channel list and written to profileCode on save.
    int code;
};
// The order carries meaning twice: the position plus 1 is a channel's profileIndex, and the
// position itself is the bit number in profileMask.
const Profile kProfiles[] = {{QT_TRANSLATE_NOOP("CEncodeMediaConfig", "baseline"), 51},
                             {QT_TRANSLATE_NOOP("CEncodeMediaConfig", "main profile"), 41},
                             {QT_TRANSLATE_NOOP("CEncodeMediaConfig", "high profile"), 40}};

QComboBox* newCombo(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    return combo;
}

QLabel* newLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

} // namespace

// Creates the widgets as children of the page, which therefore deletes them, and places them in
// one grid: captions in column 0, the main stream in column 1, the extra stream in column 3.
void CEncodeMediaConfig::Form::setupUi(QWidget* page)
{
    page->setObjectName("CEncodeMediaConfig");
    page->resize(839, 497);
    grid = new QGridLayout(page);
    label = newLabel(page, "label");
    label->setAlignment(Qt::AlignCenter);
    label_16 = newLabel(page, "label_16");
    label_16->setAlignment(Qt::AlignCenter);
    label_2 = newLabel(page, "label_2");
    label_3 = newLabel(page, "label_3");
    label_8 = newLabel(page, "label_8");
    label_4 = newLabel(page, "label_4");
    label_5 = newLabel(page, "label_5");
    label_6 = newLabel(page, "label_6");
    label_7 = newLabel(page, "label_7");
    label_9 = newLabel(page, "label_9");
    labelStaticEncode = newLabel(page, "labelStaticEncode");
    comboBoxCompressionMain = newCombo(page, "comboBoxCompressionMain");
    comboBoxCompressionExtra = newCombo(page, "comboBoxCompressionExtra");
    comboBoxResolutionMain = newCombo(page, "comboBoxResolutionMain");
    comboBoxResolutionExtra = newCombo(page, "comboBoxResolutionExtra");
    comboBoxQualityMain = newCombo(page, "comboBoxQualityMain");
    comboBoxQualityExtra = newCombo(page, "comboBoxQualityExtra");
    comboBoxFPSMain = newCombo(page, "comboBoxFPSMain");
    comboBoxFPSExtra = newCombo(page, "comboBoxFPSExtra");
    comboBoxStreamCtrlMain = newCombo(page, "comboBoxStreamCtrlMain");
    comboBoxStreamCtrlExtra = newCombo(page, "comboBoxStreamCtrlExtra");
    comboBoxBitRateMain = newCombo(page, "comboBoxBitRateMain");
    comboBoxBitRateExtra = newCombo(page, "comboBoxBitRateExtra");
    comboBoxIFrameInterMain = newCombo(page, "comboBoxIFrameInterMain");
    comboBoxIFrameInterExtra = newCombo(page, "comboBoxIFrameInterExtra");
    comboBoxStaticEncodeMain = newCombo(page, "comboBoxStaticEncodeMain");
    checkBoxVideoMain = new QCheckBox(page);
    checkBoxVideoMain->setObjectName("checkBoxVideoMain");
    checkBoxVideoMain->setChecked(true);
    // The user cannot switch off the main stream's video here; the box shows what the record
    // holds, and a save writes that back.
    checkBoxVideoMain->setEnabled(false);
    checkBoxAudioMain = new QCheckBox(page);
    checkBoxAudioMain->setObjectName("checkBoxAudioMain");
    checkBoxVideoExtra = new QCheckBox(page);
    checkBoxVideoExtra->setObjectName("checkBoxVideoExtra");
    checkBoxAudioExtra = new QCheckBox(page);
    checkBoxAudioExtra->setObjectName("checkBoxAudioExtra");
    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName("horizontalLayout_2");
    horizontalLayout_2->addWidget(checkBoxVideoMain);
    horizontalLayout_2->addWidget(checkBoxAudioMain);
    horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setObjectName("horizontalLayout_3");
    horizontalLayout_3->addWidget(checkBoxVideoExtra);
    horizontalLayout_3->addWidget(checkBoxAudioExtra);
    spacer = new QFrame(page);
    spacer->setObjectName("frame");
    // The only widget in column 2, so its width is what keeps the two streams' columns apart.
    spacer->setMinimumWidth(40);

    grid->addWidget(label, 3, 1);
    grid->addWidget(label_16, 3, 3);
    // One entry per setting that has a combo for both streams; the row numbers are grid rows.
    const struct
    {
        int row;
        QLabel* caption;
        QComboBox* main;
        QComboBox* extra;
    } rows[] = {{4, label_2, comboBoxCompressionMain, comboBoxCompressionExtra},
                {5, label_3, comboBoxResolutionMain, comboBoxResolutionExtra},
                {6, label_8, comboBoxQualityMain, comboBoxQualityExtra},
                {7, label_4, comboBoxFPSMain, comboBoxFPSExtra},
                {8, label_5, comboBoxStreamCtrlMain, comboBoxStreamCtrlExtra},
                {9, label_6, comboBoxBitRateMain, comboBoxBitRateExtra},
                {10, label_7, comboBoxIFrameInterMain, comboBoxIFrameInterExtra}};
    for (const auto& row : rows) {
        grid->addWidget(row.caption, row.row, 0);
        grid->addWidget(row.main, row.row, 1);
        grid->addWidget(row.extra, row.row, 3);
        row.main->setMinimumWidth(140);
        row.extra->setMinimumWidth(140);
    }
    grid->addWidget(spacer, 7, 2);
    grid->addWidget(label_9, 11, 0);
    grid->addLayout(horizontalLayout_2, 11, 1);
    grid->addLayout(horizontalLayout_3, 11, 3);
    grid->addWidget(labelStaticEncode, 15, 0);
    grid->addWidget(comboBoxStaticEncodeMain, 15, 1);
    // The empty row 16 and the empty column 4 take all spare space, which keeps the form packed in
    // the top left corner.
    grid->setRowStretch(16, 1);
    grid->setColumnStretch(4, 1);
    // Has to come last, since it sets the text of every label and they must all exist by then.
    retranslateUi(page);
}

// Sets the captions only. Form has no tr of its own, so the page's is used, which gives the texts
// the same translation context as the name tables above. Combo items are not renewed here.
void CEncodeMediaConfig::Form::retranslateUi(QWidget*)
{
    label->setText(CEncodeMediaConfig::tr("Main Stream"));
    label_16->setText(CEncodeMediaConfig::tr("Extra Stream"));
    label_2->setText(CEncodeMediaConfig::tr("Compression"));
    label_3->setText(CEncodeMediaConfig::tr("Resolution"));
    label_8->setText(CEncodeMediaConfig::tr("Quality"));
    label_4->setText(CEncodeMediaConfig::tr("FPS"));
    label_5->setText(CEncodeMediaConfig::tr("Stream Control"));
    label_6->setText(CEncodeMediaConfig::tr("BitRate(Kb/s)"));
    label_7->setText(CEncodeMediaConfig::tr("I Frame Interval"));
    label_9->setText(CEncodeMediaConfig::tr("Video/Audio"));
    labelStaticEncode->setText(CEncodeMediaConfig::tr("Static Encode Config"));
}

CEncodeMediaConfig::CEncodeMediaConfig(QWidget* parent) : CConfigPageBase(parent)
{
    m_ui.setupUi(this);
    // The base receives the address of m_record, and this class assigns the pointer nowhere else,
    // so this must precede any access to the record.
    setConfigType(kEncodeType, &m_record, int(sizeof(ENCODE_CONFIG_INFO)));
    for (QComboBox* combo : {m_ui.comboBoxQualityMain, m_ui.comboBoxQualityExtra}) {
        for (const char* quality : kQualities)
            combo->addItem(tr(quality));
    }
    for (QComboBox* combo : {m_ui.comboBoxStreamCtrlMain, m_ui.comboBoxStreamCtrlExtra}) {
        combo->addItem(tr("CBR"));
        combo->addItem(tr("VBR"));
    }
    for (QComboBox* combo : {m_ui.comboBoxIFrameInterMain, m_ui.comboBoxIFrameInterExtra}) {
        // Item 0 stands for an interval of 2 and item 10 for 12, hence the offset of 2 wherever
        // this list is read or set.
        for (int interval = 2; interval <= 12; ++interval)
            combo->addItem(QString::number(interval));
    }
    // The profile row stays hidden until fillProfiles finds something to offer.
    m_ui.labelStaticEncode->hide();
    m_ui.comboBoxStaticEncodeMain->hide();

    connect(m_ui.checkBoxVideoExtra, &QCheckBox::stateChanged, this,
            &CEncodeMediaConfig::onExtraVideoCheckStateChanged);
    // These eight lists act on the record as soon as they change. Compression, bit rate and
    // I-frame interval are left out because their lists are read only at save time. Connecting
    // after the fills above also keeps the first inserted items from calling the slots.
    const struct
    {
        QComboBox* combo;
        void (CEncodeMediaConfig::*slot)(int);
    } changes[] = {
        {m_ui.comboBoxResolutionMain, &CEncodeMediaConfig::onChangeCurrentIndexResolutionMain},
        {m_ui.comboBoxQualityMain, &CEncodeMediaConfig::onChangeCurrentIndexQualityMain},
        {m_ui.comboBoxFPSMain, &CEncodeMediaConfig::onChangeCurrentIndexFPSMain},
        {m_ui.comboBoxStreamCtrlMain, &CEncodeMediaConfig::onChangeCurrentIndexStreamCtrlMain},
        {m_ui.comboBoxResolutionExtra, &CEncodeMediaConfig::onChangeCurrentIndexResolutionExtra},
        {m_ui.comboBoxQualityExtra, &CEncodeMediaConfig::onChangeCurrentIndexQualityExtra},
        {m_ui.comboBoxFPSExtra, &CEncodeMediaConfig::onChangeCurrentIndexFPSExtra},
        {m_ui.comboBoxStreamCtrlExtra, &CEncodeMediaConfig::onChangeCurrentIndexStreamCtrlExtra},
    };
    for (const auto& s : changes)
        connect(s.combo, &QComboBox::currentIndexChanged, this, s.slot);
}

CEncodeMediaConfig::~CEncodeMediaConfig() = default;

// A count of zero or less in the record refuses every channel; a count of 16 admits 0 to 15.
bool CEncodeMediaConfig::channelInRecord(int channel) const
{
    return channel >= 0 && channel < std::min(kEncodeChannels, m_record->channelCount);
}

// The clamp only keeps the array access in bounds; it does not make the channel a valid one, which
// is what channelInRecord decides. The result is writable although the method is const, because it
// refers into the record and not into this object.
ChannelEncodeRecord& CEncodeMediaConfig::channelRecord() const
{
    return m_record->channels[std::clamp(m_channel, 0, kEncodeChannels - 1)];
}

// Any stream number other than 0 means the extra stream.
StreamEncodeBlock& CEncodeMediaConfig::block(int stream) const
{
    return stream == 0 ? channelRecord().main : channelRecord().extra;
}

void CEncodeMediaConfig::showEvent(QShowEvent* event)
{
    // Whatever was loaded before counts as stale from here on: edits are ignored and a save is
    // refused until onUpdateConfig has accepted a record again.
    m_loaded = false;
    m_loadedFor.clear();
    // The window binds before the panel updates the target, and shows the page in between.
    const auto* window = qobject_cast<CDeviceConfigWidget*>(
        CFuncWidgetManager::instance()->existingWidget(FuncWidget_DeviceConfig));
    // Without an open configuration window the channel comes from the shared target.
    const int channel = window ? window->boundChannel() : ConfigTarget.nChannel;
    if (event->type() == QEvent::Show && (channel < 0 || channel >= kEncodeChannels)) {
        // A whole-device binding has no channel record: nothing to read, nothing to save.
        CLoadingWidget::showEvent(event);
        // CConfigPageBase's handler is skipped on this path, and the page is disabled after the
        // CLoadingWidget handler so that this state is the one that remains.
        setDisabled(true);
        return;
    }
    CConfigPageBase::showEvent(event);
}

// ---- Load ----

void CEncodeMediaConfig::fillCompression(QComboBox* combo, const int32_t* offered, int32_t current)
{
    // Lists only the codecs whose flag is set and keeps the codec number as item data, because
    // list positions and codec numbers differ. With codecs 5, 7 and 8 offered and 7 in use, the
    // items are MJPG, H.264 and H.265 and item 1 becomes current.
    combo->clear();
    int currentIndex = -1;
    for (int codec = 0; codec < kEncodeCodecs; ++codec) {
        if (!offered[codec])
            continue;
        combo->addItem(tr(kCodecNames[codec]), codec);
        if (codec == current && currentIndex < 0)
            currentIndex = combo->count() - 1;
    }
    if (currentIndex >= 0)
        combo->setCurrentIndex(currentIndex);
}

// The items carry no number of their own. offeredResolutionAt finds it again by walking the same
// flags in the same order, so the list and the flags have to change together.
void CEncodeMediaConfig::fillResolution(QComboBox* combo, const int32_t* offered, int32_t current)
{
    combo->clear();
    for (int r = 0; r < kEncodeResolutions; ++r) {
        if (!offered[r])
            continue;
        combo->addItem(tr(kResolutionNames[r]));
        if (r == current)
            combo->setCurrentIndex(combo->count() - 1);
    }
}

// Item n stands for n + 1 frames per second, and callers rely on that offset. A maximum of zero or
// less leaves the list empty.
void CEncodeMediaConfig::fillFrameRates(QComboBox* combo, int maximum)
{
    combo->clear();
    const int count = std::clamp(maximum, 0, kMostFrameRates);
    for (int fps = 1; fps <= count; ++fps)
        combo->addItem(QString::number(fps));
}

// Offers profiles in one of two ways: the full table with a setting per channel, or the subset
// named by a device-wide mask. If neither applies, the list stays empty and the row is hidden.
// m_channel must already be valid, since it indexes the record.
void CEncodeMediaConfig::fillProfiles()
{
    QComboBox* combo = m_ui.comboBoxStaticEncodeMain;
    combo->clear();
    if (m_record->profilePerChannel) {
        for (const Profile& p : kProfiles)
            combo->addItem(tr(p.name), p.code);
        // The stored index counts from 1; a 0 becomes -1, which selects nothing.
        combo->setCurrentIndex(m_record->profiles[m_channel].profileIndex - 1);
    } else if (m_record->profileMask >= 1 && m_record->profileMask <= 7) {
        // A mask of 5 has bits 0 and 2 set and lists "baseline" and "high profile".
        for (int bit = 0; bit < 3; ++bit) {
            if (m_record->profileMask & (1u << bit))
                combo->addItem(tr(kProfiles[bit].name));
        }
        const bool single = combo->count() == 1;
        // profileCurrent is a position in this shortened list and not a bit number. With just one
        // profile offered, that one is selected whatever the record says.
        combo->setCurrentIndex(single ? 0 : m_record->profileCurrent);
    }
    // onSaveConfig looks at this flag and leaves the profile fields of the record alone when
    // nothing was offered.
    m_profileShown = combo->count() > 0;
    m_ui.labelStaticEncode->setVisible(m_profileShown);
    combo->setVisible(m_profileShown);
}

// Shows a freshly arrived record. Answers for another type, device or channel are dropped. The
// values are read through m_record, while pConfig is only handed on to the base class. The
// bit-rate lists are not filled here; they come with the rate answers.
void CEncodeMediaConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != configType() || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    m_ui.labelStaticEncode->hide();
    m_ui.comboBoxStaticEncodeMain->hide();
    // Stays false during all the fills below, so the combo slots they trigger neither write to the
    // record nor send queries.
    m_loaded = false;
    m_loadedFor.clear();
    // A channel the record has no settings for stays disabled: nothing is shown, asked or saved.
    if (!channelInRecord(nChannel))
        return;
    // Set only after the check above, because block and fillProfiles index the record with it.
    m_channel = nChannel;
    // A change made before this load is gone with its record.
    m_budgetPending = false;
    m_requery = false;
    // Keeps the channel's settings as they were before any edit; queryFrameChange sends this
    // format as the old one.
    std::memcpy(&m_recordCopy, &channelRecord(), sizeof m_recordCopy);
    const StreamEncodeBlock& main = block(0);
    const StreamEncodeBlock& extra = block(1);

    fillCompression(m_ui.comboBoxCompressionMain, m_record->mainCompressionEnable, main.format.compression);
    fillCompression(m_ui.comboBoxCompressionExtra, m_record->extraCompressionEnable,
                    extra.format.compression);
    fillResolution(m_ui.comboBoxResolutionMain, m_record->mainResolutionEnable, main.format.resolution);
    fillResolution(m_ui.comboBoxResolutionExtra, m_record->extraResolutionEnable, extra.format.resolution);
    // Quality counts from 1 in the record and from 0 in the list.
    m_ui.comboBoxQualityMain->setCurrentIndex(main.format.quality - 1);
    m_ui.comboBoxQualityExtra->setCurrentIndex(extra.format.quality - 1);

    const struct
    {
        QComboBox* combo;
        int maximum;
        int fps;
    } rates[] = {{m_ui.comboBoxFPSMain, m_record->mainFpsMax, main.format.fps},
                 {m_ui.comboBoxFPSExtra, m_record->extraFpsMax, extra.format.fps}};
    for (const auto& rate : rates) {
        fillFrameRates(rate.combo, rate.maximum);
        // With a maximum of 25, a rate of 15 selects item 14, and a rate of 30 selects the last
        // item, 24. Only the display is limited here, since the slot that writes the rate is still
        // gated.
        rate.combo->setCurrentIndex(rate.fps < rate.maximum ? rate.fps - 1 : rate.maximum - 1);
    }

    for (int stream = 0; stream < 2; ++stream) {
        QComboBox* control = stream == 0 ? m_ui.comboBoxStreamCtrlMain : m_ui.comboBoxStreamCtrlExtra;
        control->setCurrentIndex(block(stream).format.streamCtrl);
        // Called directly because the change slot, which would normally do this, returns early
        // while loading.
        setStreamControl(stream, control->currentIndex());
    }
    m_ui.comboBoxIFrameInterMain->setCurrentIndex(main.format.iFrameInterval - 2);
    m_ui.comboBoxIFrameInterExtra->setCurrentIndex(extra.format.iFrameInterval - 2);

    m_ui.checkBoxVideoMain->setChecked(main.videoEnable != 0);
    m_ui.checkBoxAudioMain->setChecked(main.audioEnable != 0);
    m_ui.checkBoxVideoExtra->setChecked(extra.videoEnable != 0);
    m_ui.checkBoxAudioExtra->setChecked(extra.audioEnable != 0);
    if (extra.videoEnable == 0)
        m_ui.checkBoxAudioExtra->setChecked(false);
    // Must follow the stream control setup, because it reads that list to choose between bit rate
    // and quality. The explicit call is needed since a checkbox whose state did not change sends
    // no signal.
    enableExtraControls(extra.videoEnable != 0);
    m_ui.checkBoxAudioExtra->setEnabled(extra.videoEnable > 0);

    fillProfiles();

    // From here on a change in a combo is taken as the user's and goes into the record.
    m_loaded = true;
    // Notes which device and channel the widgets now show; the save compares this with the
    // binding.
    m_loadedFor.accept(lDeviceID, nChannel);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

// ---- Save ----

void CEncodeMediaConfig::onSaveConfig()
{
    // Refuses when nothing was loaded, or when the page has since been bound to something else, so
    // that one channel's widgets are not written over another's settings.
    if (!m_loadedFor.matchesBinding()) {
        refuseNotLoaded();
        return;
    }
    // Resolution, quality and frame rate are not collected here because their slots have already
    // written them.
    StreamEncodeBlock& main = block(0);
    StreamEncodeBlock& extra = block(1);
    main.format.streamCtrl = m_ui.comboBoxStreamCtrlMain->currentIndex();
    extra.format.streamCtrl = m_ui.comboBoxStreamCtrlExtra->currentIndex();
    // A list without a current item keeps the rate the device gave.
    for (int stream = 0; stream < 2; ++stream) {
        QComboBox* rates = bitRateComboFor(stream);
        if (rates->currentIndex() >= 0)
            block(stream).format.bitRate = rates->currentText().toInt();
    }
    // Turns the list position back into the interval: item 0 is 2, item 10 is 12.
    main.format.iFrameInterval = m_ui.comboBoxIFrameInterMain->currentIndex() + 2;
    extra.format.iFrameInterval = m_ui.comboBoxIFrameInterExtra->currentIndex() + 2;
    main.videoEnable = m_ui.checkBoxVideoMain->isChecked() ? 1 : 0;
    main.audioEnable = m_ui.checkBoxAudioMain->isChecked() ? 1 : 0;
    extra.videoEnable = m_ui.checkBoxVideoExtra->isChecked() ? 1 : 0;
    extra.audioEnable = m_ui.checkBoxAudioExtra->isChecked() ? 1 : 0;
    if (m_profileShown) {
        QComboBox* profile = m_ui.comboBoxStaticEncodeMain;
        // The channel's index counts from 1, whereas profileCurrent below takes the plain list
        // position.
        m_record->profiles[m_channel].profileIndex = profile->currentIndex() + 1;
        m_record->profiles[m_channel].profileCode = profile->currentData().toInt();
        m_record->profileCurrent = profile->currentIndex();
    }
    // The codec number comes from the item data, since the position depends on which codecs are
    // offered.
    main.format.compression = m_ui.comboBoxCompressionMain->currentData().toInt();
    extra.format.compression = m_ui.comboBoxCompressionExtra->currentData().toInt();
    // The saved state becomes the new "before" for later frame-rate queries.
    std::memcpy(&m_recordCopy, &channelRecord(), sizeof m_recordCopy);
    CConfigPageBase::onSaveConfig();
}

// ---- Changes ----

void CEncodeMediaConfig::enableExtraControls(bool on)
{
    // The extra stream's video box is left out, as it must stay usable to switch the stream on
    // again.
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui.checkBoxAudioExtra, m_ui.comboBoxBitRateExtra,
                                                      m_ui.comboBoxFPSExtra, m_ui.comboBoxIFrameInterExtra,
                                                      m_ui.comboBoxQualityExtra, m_ui.comboBoxResolutionExtra,
                                                      m_ui.comboBoxStreamCtrlExtra})
        w->setEnabled(on);
    if (on) {
        // The loop has just enabled both bit rate and quality, but only one applies: item 0, CBR,
        // uses the bit rate and VBR uses the quality.
        const bool constant = m_ui.comboBoxStreamCtrlExtra->currentIndex() == 0;
        m_ui.comboBoxBitRateExtra->setEnabled(constant);
        m_ui.comboBoxQualityExtra->setEnabled(!constant);
    }
}

QComboBox* CEncodeMediaConfig::bitRateComboFor(int stream) const
{
    return stream == 0 ? m_ui.comboBoxBitRateMain : m_ui.comboBoxBitRateExtra;
}

// Makes either the bit rate or the quality editable, never both: index 0 (CBR) opens the bit rate,
// any other index the quality.
void CEncodeMediaConfig::setStreamControl(int stream, int index)
{
    QComboBox* rates = bitRateComboFor(stream);
    QComboBox* quality = stream == 0 ? m_ui.comboBoxQualityMain : m_ui.comboBoxQualityExtra;
    rates->setEnabled(index == 0);
    quality->setEnabled(index != 0);
}

// Asks for the rates that suit the record as it stands, so callers write their change first. The
// receiver gets a pointer into a member array, which stays valid after this call but is cleared by
// the next query that uses it.
void CEncodeMediaConfig::query(int stream, int* values)
{
    if (!values) {
        m_queryValues.fill(0);
        values = m_queryValues.data();
    }
    emit getCodeStearmValue(configBuffer(), m_channel, stream, values);
}

void CEncodeMediaConfig::queryFrameChange(int stream)
{
    // The format before the change, as last loaded or saved. The query names the bound channel:
    // its answer is accepted for the bound channel only.
    StreamEncodeBlock& before = stream == 0 ? m_recordCopy.main : m_recordCopy.extra;
    // The new frame rate is already in the record at this point, so the receiver gets both states:
    // the record with the change and the format without it.
    m_queryValues.fill(0);
    emit getCodeStreamValueByFrameChanged(configBuffer(), m_channel, reinterpret_cast<char*>(&before.format),
                                          stream, m_queryValues.data());
}

// Turns a list position into a resolution number by counting only the set flags. With 0, 3 and 11
// offered, position 2 gives 11 and position 3 gives -1.
int CEncodeMediaConfig::offeredResolutionAt(const int32_t* offered, int index)
{
    int position = 0;
    for (int r = 0; r < kEncodeResolutions; ++r) {
        if (!offered[r])
            continue;
        if (position == index)
            return r;
        ++position;
    }
    return -1;
}

void CEncodeMediaConfig::onChangeCurrentIndexCompressionMain(int) {}

void CEncodeMediaConfig::onChangeCurrentIndexResolutionMain(int index)
{
    // Clearing a list reports index -1, and refills run with m_loaded off; neither is a choice by
    // the user.
    if (index < 0 || !m_loaded)
        return;
    // Lowered before the query and raised only after it returns. An answer delivered while query
    // is still running therefore just fills the rates, and the next one after it triggers the
    // recompute.
    m_budgetPending = false;
    const int r = offeredResolutionAt(m_record->mainResolutionEnable, index);
    if (r < 0)
        return;
    block(0).format.resolution = r;
    query(0);
    m_budgetPending = true;
}

void CEncodeMediaConfig::onChangeCurrentIndexResolutionExtra(int index)
{
    if (index < 0 || !m_loaded)
        return;
    m_budgetPending = false;
    const int r = offeredResolutionAt(m_record->extraResolutionEnable, index);
    if (r < 0)
        return;
    block(1).format.resolution = r;
    // Clears the mark of an earlier re-query, so an ordinary change by the user goes out without
    // it.
    m_extraValues.fill(0);
    if (m_requery) {
        m_extraValues[configrecords::kRequeryEntry] = 1;
        // Used up here, so the mark applies to one query only.
        m_requery = false;
    }
    query(1, m_extraValues.data());
    m_budgetPending = true;
}

void CEncodeMediaConfig::onChangeCurrentIndexQualityMain(int index)
{
    if (index < 0 || !m_loaded)
        return;
    // Item 3, "Good", is stored as 4.
    block(0).format.quality = index + 1;
    query(0);
}

void CEncodeMediaConfig::onChangeCurrentIndexQualityExtra(int index)
{
    if (index < 0 || !m_loaded)
        return;
    block(1).format.quality = index + 1;
    query(1);
}

void CEncodeMediaConfig::onChangeCurrentIndexFPSMain(int index)
{
    if (index < 0 || !m_loaded)
        return;
    // Item 24 is stored as 25 frames per second. The record is changed before the query because
    // the query sends it as the new state.
    block(0).format.fps = index + 1;
    queryFrameChange(0);
}

void CEncodeMediaConfig::onChangeCurrentIndexFPSExtra(int index)
{
    if (index < 0 || !m_loaded)
        return;
    block(1).format.fps = index + 1;
    queryFrameChange(1);
}

void CEncodeMediaConfig::onChangeCurrentIndexStreamCtrlMain(int index)
{
    if (index < 0 || !m_loaded)
        return;
    // Switches the editable field first, then stores the mode and asks for rates under it.
    setStreamControl(0, index);
    block(0).format.streamCtrl = index;
    query(0);
}

void CEncodeMediaConfig::onChangeCurrentIndexStreamCtrlExtra(int index)
{
    if (index < 0 || !m_loaded)
        return;
    setStreamControl(1, index);
    block(1).format.streamCtrl = index;
    query(1);
}

// Runs during loading too, which does no harm to the record: it changes widgets only, and the
// boxes are read at save time. Switching the video off also clears the audio box, so no audio is
// saved for an extra stream without video.
void CEncodeMediaConfig::onExtraVideoCheckStateChanged(int state)
{
    if (state == 0)
        m_ui.checkBoxAudioExtra->setChecked(false);
    enableExtraControls(state != 0);
    m_ui.checkBoxAudioExtra->setEnabled(state > 0);
}

// ---- Answers ----

void CEncodeMediaConfig::fillBitRateCombo(QComboBox* combo, const int* values, int threshold)
{
    // Fills the list from an answer and selects the first rate that is at least the threshold. The
    // first value of zero or less ends the list. Rates of 256, 512, 1024 and 2048 with a threshold
    // of 1000 select item 2, which is 1024.
    if (!combo || !values)
        return;
    combo->clear();
    int current = -1;
    for (int i = 0; i < configrecords::kSuggestedRates && values[i] > 0; ++i) {
        combo->addItem(QString::number(values[i]));
        // The loop skips no value, so i is also the item's position in the list.
        if (current < 0 && values[i] >= threshold)
            current = i;
    }
    // No rate reaches the threshold: the sixth item, if there is one, else none.
    combo->setCurrentIndex(current >= 0 ? current : (combo->count() > 5 ? 5 : -1));
}

void CEncodeMediaConfig::onUpdateQualifiedRate(int stream, char* values)
{
    QComboBox* combo = bitRateComboFor(stream);
    const int stored = block(stream == 0 ? 0 : 1).format.bitRate;
    fillBitRateCombo(combo, reinterpret_cast<const int*>(values), stored);
    // These are the suggestions for the rate the device holds. A rate the device holds that is
    // not among them (chosen for other settings, or set elsewhere) is shown as it is: showing the
    // next suggestion instead would change it without a word at the next save. Without any
    // suggestion the list stays empty and a save keeps the rate.
    if (!combo || !values || stored <= 0 || combo->count() == 0 ||
        combo->findText(QString::number(stored)) >= 0)
        return;
    // Finds the first item that is not smaller, which keeps an ascending list ascending. With 1024
    // and 2048 suggested and 1500 stored, 1500 goes in at position 1; a rate above all others goes
    // to the end.
    int at = 0;
    while (at < combo->count() && combo->itemText(at).toInt() < stored)
        ++at;
    combo->insertItem(at, QString::number(stored));
    combo->setCurrentIndex(at);
}

void CEncodeMediaConfig::onUpdateEncodeBitRateValue(int stream, char* values, int status)
{
    // Here the threshold is the status from the answer and not the stored rate, so the selection
    // follows the changed settings; a save then takes the selected rate.
    fillBitRateCombo(bitRateComboFor(stream), reinterpret_cast<const int*>(values), status);
    if (m_budgetPending) {
        recomputeExtraStream();
        // Cleared after the recompute on purpose. The recompute selects an extra resolution, whose
        // slot sends a query and raises the flag again; left up, the answer to that query would
        // start another recompute, and so on.
        m_budgetPending = false;
    }
}

// ---- Encode power ----

void CEncodeMediaConfig::recomputeExtraStream()
{
    // Reached from a rate answer, which may come in after the page has dropped its record.
    if (!m_loaded || !channelInRecord(m_channel))
        return;
    StreamEncodeBlock& extra = block(1);
    const encodebudget::ExtraBudget b = encodebudget::computeExtraBudget(*m_record, m_channel);
    extra.format.resolution = b.extraResolution;
    const int ceiling = b.ceiling;
    int limit = b.fpsLimit;
    enableExtraControls(extra.videoEnable != 0);
    if (!b.fits)
        return; // nothing fits: the extra stream's lists and fields stay as they are
    // A copy and not a reference: the selections below run the change slots, which write into
    // extra.format, and the wanted values have to survive that.
    const configrecords::SDK_VIDEO_FORMAT s = extra.format;
    if (s.resolution < 0 || s.resolution >= kEncodeResolutions)
        return;

    // Silences the slots while both lists are rebuilt; switched on again before the selections,
    // which are meant to reach them.
    m_loaded = false;
    m_ui.comboBoxResolutionExtra->clear();
    const uint32_t ceilingCost = encodebudget::cost(ceiling);
    for (int i = 0; i < kEncodeResolutions; ++i) {
        // A resolution is listed if it costs no more than the ceiling and its bit is set in the
        // allowed mask.
        const bool listed = encodebudget::cost(i) <= ceilingCost && (b.allowed & (1u << i));
        if (listed)
            m_ui.comboBoxResolutionExtra->addItem(kResolutionNames[i]);
        // The flags are rewritten together with the list; otherwise offeredResolutionAt would turn
        // a position into the wrong resolution.
        m_record->extraResolutionEnable[i] = listed ? 1 : 0;
    }
    limit = std::clamp(limit, 0, kMostFrameRates);
    // A list that already has the right length is kept, together with its current item.
    if (m_ui.comboBoxFPSExtra->count() != limit)
        fillFrameRates(m_ui.comboBoxFPSExtra, limit);
    m_loaded = true;

    // Selecting an item that is already current sends no signal. Going through -1, which the slot
    // ignores, makes sure the selection below is noticed and sends its query.
    m_ui.comboBoxResolutionExtra->setCurrentIndex(-1);
    // Counts the listed resolutions to find the position of the wanted one. If 3 and 4 are listed
    // and 4 is wanted, the position is 1.
    int position = -1;
    int flagged = 0;
    for (int i = 0; i < kEncodeResolutions; ++i) {
        if (!m_record->extraResolutionEnable[i])
            continue;
        if (i == s.resolution)
            position = flagged;
        ++flagged;
    }
    if (position >= 0) {
        // Tells the slot, which runs inside setCurrentIndex, to mark its query as a re-query. The
        // flag is lowered afterwards in case the slot did not use it up.
        m_requery = true;
        m_ui.comboBoxResolutionExtra->setCurrentIndex(position);
        m_requery = false;
        extra.format.resolution = s.resolution;
    } else {
        // The wanted resolution is no longer listed, so the first one takes its place, and the
        // slot stores that choice in the record.
        m_ui.comboBoxResolutionExtra->setCurrentIndex(0);
    }

    // Keeps the rate if it is below the limit, else uses the limit. With a limit of 12, a rate of
    // 10 selects item 9, while 25 selects item 11 and becomes 12.
    if (s.fps < limit) {
        m_ui.comboBoxFPSExtra->setCurrentIndex(s.fps - 1);
        extra.format.fps = s.fps;
    } else {
        m_ui.comboBoxFPSExtra->setCurrentIndex(limit - 1);
        // Stored directly as well, since the slot runs only when the selected item changes.
        extra.format.fps = limit;
    }

    // The remaining settings are put back from the copy, record first and then list, so a slot
    // that does run finds the values already in place.
    extra.format.streamCtrl = s.streamCtrl;
    m_ui.comboBoxStreamCtrlExtra->setCurrentIndex(s.streamCtrl);
    extra.format.quality = s.quality;
    m_ui.comboBoxQualityExtra->setCurrentIndex(s.quality - 1);
    extra.format.iFrameInterval = s.iFrameInterval;
    // The interval list starts at 2, so an interval of 2 selects item 0.
    m_ui.comboBoxIFrameInterExtra->setCurrentIndex(s.iFrameInterval - 2);
}
