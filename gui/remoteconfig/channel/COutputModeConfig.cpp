/*
 * Edits what is laid over a channel's picture: its name, the channel and time titles and the
 * region masks, plus some device-wide settings. onDeviceChanged sets the channel index,
 * onUpdateConfig then fills the controls and places boxes over a snapshot, and onSaveConfig turns
 * the boxes back into record values. The record holds positions as fractions of 8192 of the
 * picture, while the boxes use page pixels. The place a box got on load is remembered, so only
 * boxes that moved have their corners rewritten. Saving needs a finished load for the bound
 * target.
 */
#include "gui/remoteconfig/channel/COutputModeConfig.h"
#include "gui/remoteconfig/FormKit.h"

#include "PelkoClient.h"
#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/channel/CChannelNameSet.h"
#include "gui/remoteconfig/channel/COverplayOSDWidget.h"
#include "gui/widgets/ByteLimit.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QShowEvent>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <memory>

using configrecords::GENERAL_CONFIG_INFO;
using configrecords::OUTPUT_MODE_CONFIG_INFO;
using configrecords::OUTPUT_MODE_PAGE_BUFFER;
using configrecords::OVERLAY_AREA;

namespace {

constexpr int kOverlayType = 40;
// The picture's full width or height in record units: a left of 4096 on a 500 pixel wide picture
// is pixel 250.
constexpr int kScale = 8192;
constexpr int kTitleHeight = 24;
constexpr int kNameBytes = 42;

QString nameAt(const OUTPUT_MODE_CONFIG_INFO& r, int k)
{
    // The length is bounded because a name that fills its field may have no terminating zero. The
    // index k is not checked here, so callers clamp it first.
    const char* name = r.channelNames[k];
    return QString::fromLocal8Bit(name, int(strnlen(name, configrecords::kChannelNameSize)));
}

// Title boxes are sized by bytes in the local encoding, not by characters, so a character that
// takes two bytes gets twice the width.
int localBytes(const QString& text)
{
    return int(text.toLocal8Bit().size());
}

} // namespace

COutputModeConfig::COutputModeConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("COutputModeConfig");
    // The buffer holds more than the overlay record: its general part supplies the date and time
    // for the time title.
    setConfigType(kOverlayType, &m_buffer, int(sizeof(OUTPUT_MODE_PAGE_BUFFER)));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    m_form = new QWidget(this);
    m_form->setObjectName("CEncodeOverlayConfig");
    grid->addWidget(m_form, 0, 0, 4, 12);
    const char* context = "CEncodeOverlayConfig";
    // The inner form's texts are looked up under their own translation context. The Apply, OK and
    // Cancel buttons below use the class's tr() instead.
    auto tr_ = [context](const char* text) { return QCoreApplication::translate(context, text); };

    auto* form = new QGridLayout(m_form);
    form->setContentsMargins(20, 20, 20, 0);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(12);
    m_video = formkit::label(m_form, "Video", tr_("Video"));
    // The fixed size keeps the pixel-to-record conversions stable between load and save, and keeps
    // their divisors from being zero.
    m_video->setFixedSize(500, 350);
    m_video->setFrameShape(QFrame::Box);
    m_video->setAlignment(Qt::AlignCenter);
    form->addWidget(m_video, 0, 0, 9, 1, Qt::AlignTop | Qt::AlignLeft);

    m_nameLabel = formkit::label(m_form, "label", tr_("Channel Name"));
    m_name = formkit::lineEdit(m_form, "lineEditChannelName", 0, formkit::Menu::Own);
    // Typing and pasting stop at the page's 42 bytes and say so; a longer name of the record (the
    // device's own, or one of the names dialog) is shown and saved back whole.
    kit::limitBytes(m_name, kNameBytes, 0, tr_("Channel Name"));
    m_nameSettingLabel = formkit::label(m_form, "label_2", tr_("Channel Name"));
    m_nameSetting = formkit::button(m_form, tr_("Setting"), "toolButtonChannelNameSetting");
    m_transparencyLabel = formkit::label(m_form, "label_4", tr_("Transparency"));
    m_transparency = new QSlider(Qt::Horizontal, m_form);
    m_transparency->setObjectName("horizontalSliderTransparency");
    // The slider holds its value to this range, so what onSaveConfig writes is also within 128 to
    // 255.
    m_transparency->setRange(128, 255);
    m_transparencyValue = formkit::label(m_form, "label_5", tr_("175"));
    m_maskCheck = formkit::checkBox(m_form, "checkBoxReginMaskOverLay", tr_("Region Mask Overlay"));
    m_addMask = formkit::button(m_form, tr_("+"), "toolButtonAddReginMask");
    m_addMask->setEnabled(false);
    m_channelCheck = formkit::checkBox(m_form, "checkBoxEnableChannel", tr_("Channel Display"));
    m_timeCheck = formkit::checkBox(m_form, "checkBoxEnableTime", tr_("Time Display"));
    m_recordStatus = formkit::checkBox(m_form, "checkBoxRecordStatus", tr_("Record Status"));
    m_alarmStatus = formkit::checkBox(m_form, "checkBoxAlarmStatus", tr_("Alarm Status"));
    m_antiShake = formkit::checkBox(m_form, "checkBoxAntiShake", tr_("Anti Shake"));

    form->addWidget(m_nameLabel, 0, 1);
    form->addWidget(m_name, 0, 2, 1, 2);
    form->addWidget(m_nameSettingLabel, 1, 1);
    form->addWidget(m_nameSetting, 1, 2);
    form->addWidget(m_transparencyLabel, 2, 1);
    form->addWidget(m_transparency, 2, 2);
    form->addWidget(m_transparencyValue, 2, 3);
    form->addWidget(m_maskCheck, 3, 1, 1, 2);
    form->addWidget(m_addMask, 3, 3);
    form->addWidget(m_channelCheck, 4, 1, 1, 2);
    form->addWidget(m_timeCheck, 5, 1, 1, 2);
    form->addWidget(m_recordStatus, 6, 1, 1, 2);
    form->addWidget(m_alarmStatus, 7, 1, 1, 2);
    form->addWidget(m_antiShake, 8, 1, 1, 2);
    form->setColumnStretch(4, 1);
    form->setRowStretch(9, 1);

    QToolButton* buttons[] = {formkit::commonButton(this, tr("Apply")), formkit::commonButton(this, tr("OK")),
                              formkit::commonButton(this, tr("Cancel"))};
    for (int i = 0; i < 3; ++i)
        grid->addWidget(buttons[i], 7, 9 + i);
    connect(buttons[0], &QToolButton::clicked, this, &COutputModeConfig::onApply);
    connect(buttons[1], &QToolButton::clicked, this, &COutputModeConfig::onOK);
    connect(buttons[2], &QToolButton::clicked, this, &COutputModeConfig::onCancel);
    connect(m_addMask, &QToolButton::clicked, this, &COutputModeConfig::onAddReginMask);
    // These check box slots also run when onUpdateConfig calls setChecked and the state changes,
    // not just on a click.
    connect(m_maskCheck, &QCheckBox::stateChanged, this, &COutputModeConfig::onReginMaskStateChanged);
    connect(m_channelCheck, &QCheckBox::stateChanged, this, &COutputModeConfig::onChannelStateChanegd);
    connect(m_timeCheck, &QCheckBox::stateChanged, this, &COutputModeConfig::onTimeStateChanged);
    connect(m_name, &QLineEdit::textChanged, this, &COutputModeConfig::onChannelNameChanged);
    connect(m_nameSetting, &QToolButton::clicked, this, &COutputModeConfig::onChannelNameSetting);
    // Whoever asks for a snapshot in this page's name, the page takes only that one picture.
    connect(this, &COutputModeConfig::capture, this, [this] {
        // Notes which target the picture was asked for. A negative channel counts as channel 0,
        // the same mapping onUpdateCapturePic uses when it compares.
        m_pictureDevice = ConfigTarget.lDeviceID;
        m_pictureChannel = ConfigTarget.nChannel < 0 ? 0 : ConfigTarget.nChannel;
    });
}

// The title and mask boxes are children of the page, not of the video label, so the label's area
// is mapped into page coordinates.
QRect COutputModeConfig::pictureRect() const
{
    return QRect(m_video->mapTo(this, QPoint(0, 0)), m_video->size());
}

// Builds the time title from the loaded date and time without zero padding. With separator 1, date
// format 0 and time format 1, 5 March 2024 at 14:07:09 becomes "2024-3-5 2:7:9 PM". An unknown
// separator, date format or time format leaves its part empty, and the space between date and time
// stays.
QString COutputModeConfig::timeTitleText(const GENERAL_CONFIG_INFO& g)
{
    QString separator;
    switch (g.dateSeparator) {
    case 0:
        separator = QStringLiteral(".");
        break;
    case 1:
        separator = QStringLiteral("-");
        break;
    case 2:
        separator = QStringLiteral("/");
        break;
    default:
        break;
    }
    const QString y = QString::number(g.year), m = QString::number(g.month), d = QString::number(g.day);
    QString date;
    switch (g.dateFormat) {
    case 0:
        date = y + separator + m + separator + d;
        break;
    case 1:
        date = m + separator + d + separator + y;
        break;
    case 2:
        date = d + separator + m + separator + y;
        break;
    default:
        break;
    }
    QString time;
    if (g.timeFormat == 0) {
        time = QStringLiteral("%1:%2:%3").arg(g.hour).arg(g.minute).arg(g.second);
    } else if (g.timeFormat == 1) {
        // Noon is 12 PM, midnight 12 AM.
        const int hour = g.hour % 12 == 0 ? 12 : g.hour % 12;
        time = QStringLiteral("%1:%2:%3 %4")
                   .arg(hour)
                   .arg(g.minute)
                   .arg(g.second)
                   .arg(g.hour >= 12 ? QStringLiteral("PM") : QStringLiteral("AM"));
    }
    return date + QLatin1Char(' ') + time;
}

void COutputModeConfig::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored, and need no new snapshot.
    if (!event->spontaneous())
        emit capture();
    CConfigPageBase::showEvent(event);
}

void COutputModeConfig::onUpdateCapturePic(QString path)
{
    const int bound = ConfigTarget.nChannel < 0 ? 0 : ConfigTarget.nChannel;
    const bool asked =
        m_pictureDevice > 0 && m_pictureDevice == ConfigTarget.lDeviceID && m_pictureChannel == bound;
    // Any arriving picture uses up the request, even one that does not match, so a later picture
    // is ignored until capture is emitted again.
    m_pictureDevice = 0;
    if (!asked)
        return;
    m_picture = path;
    QPixmap picture(path);
    if (picture.isNull())
        return;
    // Stretched to the whole label without keeping proportions, so that record fractions apply
    // directly to the label's width and height.
    m_video->setPixmap(picture.scaled(m_video->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// Has to run before onUpdateConfig for the new target, which reads m_channelIndex to pick the
// channel's entries. If the device info is not available, the index is still updated and the mask
// controls keep their visibility.
void COutputModeConfig::onDeviceChanged(long device, int channel)
{
    m_device = device;
    m_channelIndex = channel < 0 ? 0 : channel;
    Pelko_DeviceInfo info{};
    if (CGlobalLogic::instance()->getDeviceInfo(device, &info) != 1)
        return;
    m_maskCheck->setVisible(info.AnalogChan > 0);
    m_addMask->setVisible(info.AnalogChan > 0);
}

COverplayOSDWidget* COutputModeConfig::titleBox(int kind)
{
    // A reference to the member pointer, so the box created below is stored in m_channelBox or
    // m_timeBox and reused on later calls.
    COverplayOSDWidget*& box = kind == 0 ? m_channelBox : m_timeBox;
    if (!box)
        box = new COverplayOSDWidget(this, kind);
    return box;
}

// Sizes the box to its text, converts the record corner to pixels and pulls the box back inside
// the right and bottom edges. On a 500 pixel wide picture, left 8000 gives pixel 488. A five-byte
// name at 10 pixels per byte is 50 wide, so it ends up at 450. The pixel position can therefore
// differ from the record's, which is why callers note the anchor afterwards.
void COutputModeConfig::placeTitle(COverplayOSDWidget* box, const OVERLAY_AREA& area, const QString& text,
                                   int pixelsPerByte, bool shown)
{
    const QRect v = pictureRect();
    box->resize(pixelsPerByte * localBytes(text), kTitleHeight);
    int px = std::max(0, int(int64_t(v.width()) * area.left / kScale));
    int py = std::max(0, int(int64_t(v.height()) * area.top / kScale));
    px = std::min(px, v.width() - box->width());
    py = std::min(py, v.height() - kTitleHeight);
    box->move(v.x() + px, v.y() + py);
    box->setBoundsAndText(v.x(), v.y(), v.width(), v.height(), text);
    box->setVisible(shown);
    if (shown)
        box->raise();
}

void COutputModeConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != kOverlayType || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    OUTPUT_MODE_CONFIG_INFO& r = record();
    // Keeps the index inside the record's channel arrays, whatever onDeviceChanged stored.
    const int k = std::clamp(m_channelIndex, 0, configrecords::kOverlayChannels - 1);

    // 1. Which controls the binding offers.
    QWidget* const channelControls[] = {m_nameLabel, m_name,      m_channelCheck,
                                        m_timeCheck, m_maskCheck, m_addMask};
    QWidget* const deviceControls[] = {m_transparencyLabel, m_transparency, m_transparencyValue,
                                       m_recordStatus,      m_alarmStatus,  m_antiShake};
    auto show = [](QWidget* const* list, size_t n, bool on) {
        for (size_t i = 0; i < n; ++i)
            list[i]->setVisible(on);
    };
    const int channel = ConfigTarget.nChannel;
    // Channels are numbered analog first, then digital. With 4 analog and 2 digital channels, 0 to
    // 3 get the channel controls, 4 and 5 just the name, and -1 the device-wide ones. Any higher
    // number leaves the visibility as it was.
    if (r.offerAllControls != 0) {
        show(channelControls, 6, true);
        show(deviceControls, 6, true);
    } else if (channel < 0) {
        show(channelControls, 6, false);
        show(deviceControls, 6, true);
    } else if (channel < r.analogChannelCount) {
        show(channelControls, 6, true);
        show(deviceControls, 6, false);
    } else if (channel < r.analogChannelCount + r.digitalChannelCount) {
        // Relies on the order of channelControls: the first two entries are the name label and its
        // edit.
        show(channelControls, 2, true);
        show(channelControls + 2, 4, false);
        show(deviceControls, 6, false);
    }
    m_nameSettingLabel->hide();
    m_nameSetting->hide();

    // 2. The name; the edit's check refuses what the device's field cannot take.
    if (!m_name->isHidden())
        m_name->setText(nameAt(r, k));

    // 3, 4. The titles.
    OVERLAY_AREA& channelArea = *r.area(k, configrecords::kOverlayChannelTitle);
    OVERLAY_AREA& timeArea = *r.area(k, configrecords::kOverlayTimeTitle);
    // isHidden tells the control's own state, as chosen above. isVisible would also be false while
    // the page itself is not on screen.
    if (!m_channelCheck->isHidden()) {
        m_channelCheck->setChecked(channelArea.enable != 0);
        // Placed after setChecked, whose slot may already have created and shown the box without a
        // position.
        placeTitle(titleBox(0), channelArea, nameAt(r, k), 10, m_channelCheck->isChecked());
        // The anchor after placing is what writeTitle compares with to see whether the title was
        // moved.
        m_channelPlaced = m_channelBox->anchor();
    } else if (m_channelBox) {
        m_channelBox->hide();
    }
    if (!m_timeCheck->isHidden()) {
        m_timeCheck->setChecked(timeArea.enable != 0);
        placeTitle(titleBox(1), timeArea, timeTitleText(m_buffer->general), 8, m_timeCheck->isChecked());
        m_timePlaced = m_timeBox->anchor();
    } else if (m_timeBox) {
        m_timeBox->hide();
    }

    // 5. Device-wide values.
    m_transparency->setValue(r.transparency);
    m_transparencyValue->setText(QString::number(r.transparency));
    m_recordStatus->setChecked(r.recordStatusEnable != 0);
    m_alarmStatus->setChecked(r.alarmStatusEnable != 0);
    m_antiShake->setChecked(r.antiShakeEnable != 0);

    // 6. The region masks.
    if (!m_addMask->isHidden()) {
        bool any = false;
        for (int e = 0; e < configrecords::kOverlayMasks; ++e)
            any = any || r.area(k, e)->enable != 0;
        // Has to come before the boxes are placed: when this clears the check, its slot hides all
        // of them.
        m_maskCheck->setChecked(any);
        // Set directly as well, because the slot does not run when the check state stays the same.
        m_addMask->setEnabled(any);
        const QRect v = pictureRect();
        for (int e = 0; e < configrecords::kOverlayMasks; ++e) {
            CRegionalCoverageWidget*& box = m_masks[size_t(e)];
            if (!box)
                box = new CRegionalCoverageWidget(v.left(), v.top(), v.right(), v.bottom(), this);
            const OVERLAY_AREA& a = *r.area(k, e);
            // An empty rectangle matches no box on screen, so a mask added later has its corners
            // written on save.
            m_maskPlaced[size_t(e)] = QRect();
            if (a.enable != 0) {
                const QPoint first(v.x() + int(int64_t(v.width()) * a.left / kScale),
                                   v.y() + int(int64_t(v.height()) * a.top / kScale));
                // The record's right and bottom lie just past the mask, while QRect includes its
                // last pixel, hence the -1. On a 500 pixel wide picture, left 2048 and right 4096
                // cover pixels 125 to 249.
                const QPoint last(v.x() + int(int64_t(v.width()) * a.right / kScale) - 1,
                                  v.y() + int(int64_t(v.height()) * a.bottom / kScale) - 1);
                box->setGeometry(QRect(first, last));
                box->show();
                box->raise();
                m_maskPlaced[size_t(e)] = box->geometry();
            } else {
                box->hide();
            }
        }
    } else {
        for (CRegionalCoverageWidget* box : m_masks)
            if (box)
                box->hide();
    }

    // 7.
    connect(m_transparency, &QSlider::valueChanged, this, &COutputModeConfig::onSliderValueChanged,
            Qt::UniqueConnection);
    // Marks the controls as holding this target's values, which onSaveConfig checks before it
    // writes them.
    m_loaded.accept(lDeviceID, nChannel);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

// Connected on load with a unique connection, so repeated loads do not make it run several times
// per change.
void COutputModeConfig::onSliderValueChanged(int value)
{
    m_transparencyValue->setText(QString::number(value));
}

// Runs for typed text and for names set by a load. Rejected text is replaced by the last accepted
// one. That setText calls this slot again, and the comparison with m_lastName ends it there.
void COutputModeConfig::onChannelNameChanged(QString text)
{
    if (text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('"'))) {
        showMessage(tr("Unsupport character"));
        m_name->setText(m_lastName);
        return;
    }
    if (text == m_lastName)
        return;
    m_lastName = text;
    if (m_channelBox) {
        const QRect v = pictureRect();
        m_channelBox->resize(std::min(10 * localBytes(text), v.width()), kTitleHeight);
        // A box grown past the picture's right edge moves back onto it.
        const int right = v.x() + v.width() - m_channelBox->width();
        // With the name grown from 4 to 8 bytes, a box 450 pixels into a 500 pixel wide picture is
        // now 80 wide and moves back to 420.
        if (m_channelBox->x() > right)
            m_channelBox->move(std::max(v.x(), right), m_channelBox->y());
        m_channelBox->setBoundsAndText(v.x(), v.y(), v.width(), v.height(), text);
    }
}

void COutputModeConfig::onChannelStateChanegd(int state)
{
    // titleBox creates the box if there is none yet, so m_channelBox can be used below without a
    // check.
    titleBox(0)->setVisible(state != 0);
    if (state != 0)
        m_channelBox->raise();
}

void COutputModeConfig::onTimeStateChanged(int state)
{
    titleBox(1)->setVisible(state != 0);
    if (state != 0)
        m_timeBox->raise();
}

// Clearing the check hides every mask. Setting it again just enables the add button, and masks
// come back one at a time through it.
void COutputModeConfig::onReginMaskStateChanged(int state)
{
    m_addMask->setEnabled(state != 0);
    if (state == 0)
        for (CRegionalCoverageWidget* box : m_masks)
            if (box)
                box->hide();
}

// Shows the first hidden mask where it last stood. With all masks shown, or before a load has
// created them, it does nothing.
void COutputModeConfig::onAddReginMask()
{
    for (CRegionalCoverageWidget* box : m_masks) {
        if (box && box->isHidden()) {
            box->show();
            box->raise();
            return;
        }
    }
}

void COutputModeConfig::writeTitleBitmap()
{
    QImage shot = m_channelBox->grab().toImage();
    // On a scaled display the grab has more pixels than the widget's logical size, so it is
    // brought back to that size before conversion.
    if (shot.size() != m_channelBox->size())
        shot = shot.scaled(m_channelBox->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const TitleBitmap bitmap = titleBitmap(shot);
    // A bitmap too big for its field leaves the old width, height and bits together, so the three
    // keep describing the same picture.
    if (bitmap.bits.size() > configrecords::kTitleBitmapRoom)
        return;
    OUTPUT_MODE_CONFIG_INFO& r = record();
    r.titleBitmapWidth = bitmap.width;
    r.titleBitmapHeight = bitmap.height;
    std::memcpy(r.titleBitmap, bitmap.bits.constData(), size_t(bitmap.bits.size()));
}

// Pixels are coarser than record units, so writing back an unmoved title would shift it: left 1000
// on a 500 pixel wide picture shows at 61, which converts back to 999.
void COutputModeConfig::writeTitle(COverplayOSDWidget* box, QPoint placed, OVERLAY_AREA& area)
{
    // A title the operator left where the load put it keeps its record corner.
    if (!box || box->anchor() == placed)
        return;
    const QRect v = pictureRect();
    area.left = (box->anchor().x() - v.x()) * kScale / v.width();
    area.top = (box->anchor().y() - v.y()) * kScale / v.height();
}

// Copies the controls into the loaded record and then lets the base class save it. Channel
// controls that are hidden for this binding leave their record fields untouched.
void COutputModeConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    if (!m_loaded.matchesBinding()) {
        refuseNotLoaded();
        return;
    }
    OUTPUT_MODE_CONFIG_INFO& r = record();
    const int k = std::clamp(m_channelIndex, 0, configrecords::kOverlayChannels - 1);
    if (!m_name->isHidden()) {
        if (m_channelBox)
            writeTitleBitmap();
        // Cut to one byte less than the field, which leaves room for the terminating zero.
        const QByteArray name = CChannelNameSet::cutName(m_name->text(), configrecords::kChannelNameSize - 1);
        // Clears the whole field first, because the copy brings no terminator: "Gate" over
        // "Entrance" would otherwise read "Gateance".
        std::memset(r.channelNames[k], 0, configrecords::kChannelNameSize);
        std::memcpy(r.channelNames[k], name.constData(), size_t(name.size()));
    }
    if (!m_channelCheck->isHidden()) {
        OVERLAY_AREA& a = *r.area(k, configrecords::kOverlayChannelTitle);
        a.enable = m_channelCheck->isChecked() ? 1 : 0;
        if (m_channelCheck->isChecked())
            writeTitle(m_channelBox, m_channelPlaced, a);
    }
    if (!m_timeCheck->isHidden()) {
        OVERLAY_AREA& a = *r.area(k, configrecords::kOverlayTimeTitle);
        // When the title is switched off, just the flag changes. The corner stays in the record
        // for the next time it is switched on.
        a.enable = m_timeCheck->isChecked() ? 1 : 0;
        if (m_timeCheck->isChecked())
            writeTitle(m_timeBox, m_timePlaced, a);
    }
    // The device-wide values are written whether or not their controls are shown. This relies on
    // onUpdateConfig filling them in both cases.
    r.transparency = m_transparency->value();
    r.recordStatusEnable = m_recordStatus->isChecked() ? 1 : 0;
    r.alarmStatusEnable = m_alarmStatus->isChecked() ? 1 : 0;
    r.antiShakeEnable = m_antiShake->isChecked() ? 1 : 0;
    if (!m_addMask->isHidden()) {
        const QRect v = pictureRect();
        for (int e = 0; e < configrecords::kOverlayMasks; ++e) {
            CRegionalCoverageWidget* box = m_masks[size_t(e)];
            if (!box)
                continue;
            OVERLAY_AREA& a = *r.area(k, e);
            // A hidden box means the mask is off. Its corners stay in the record.
            if (box->isHidden()) {
                a.enable = 0;
                continue;
            }
            a.enable = 1;
            // A mask the operator left alone keeps its record corners.
            const QRect g = box->geometry();
            if (g == m_maskPlaced[size_t(e)])
                continue;
            a.left = (g.left() - v.x()) * kScale / v.width();
            a.top = (g.top() - v.y()) * kScale / v.height();
            // The +1 undoes the -1 of the load: last pixel 249 on a 500 pixel wide picture gives
            // 250 * 8192 / 500 = 4096.
            a.right = (g.right() - v.x() + 1) * kScale / v.width();
            a.bottom = (g.bottom() - v.y() + 1) * kScale / v.height();
            m_maskPlaced[size_t(e)] = g;
        }
        // Also switches off masks that have no box, which the loop above skips.
        if (!m_maskCheck->isChecked())
            for (int e = 0; e < configrecords::kOverlayMasks; ++e)
                r.area(k, e)->enable = 0;
    }
    // What was written is now the record's: a second save leaves the boxes' corners alone too.
    if (m_channelBox)
        m_channelPlaced = m_channelBox->anchor();
    if (m_timeBox)
        m_timePlaced = m_timeBox->anchor();
    // Called last, so the base class finds the record complete.
    CConfigPageBase::onSaveConfig();
}

// Edits the names of all the device's channels in a dialog and puts them into the record when it
// is accepted. They are not saved until Apply or OK.
void COutputModeConfig::onChannelNameSetting()
{
    OUTPUT_MODE_CONFIG_INFO& r = record();
    const int count =
        std::clamp(r.analogChannelCount + r.digitalChannelCount, 0, configrecords::kOverlayChannels);
    // Owned here, so the dialog is deleted on both ways out instead of staying with its parent
    // window.
    std::unique_ptr<CChannelNameSet> dialog(new CChannelNameSet(window()));
    dialog->setChannelNames(&r.channelNames[0][0], count);
    // The height grows by 35 pixels for every two channels: 16 channels give 8 * 35 + 100 = 380.
    dialog->resize(550, (count / 2) * 35 + 100);
    if (dialog->exec() != QDialog::Accepted)
        return;
    dialog->channelNames(&r.channelNames[0][0]);
    // The edit has to follow the record, since onSaveConfig writes its text over this channel's
    // name and would undo the dialog's change.
    if (!m_name->isHidden())
        m_name->setText(nameAt(r, std::clamp(m_channelIndex, 0, configrecords::kOverlayChannels - 1)));
}

void COutputModeConfig::onApply()
{
    onSaveConfig();
}

// Returns to the main panel whether or not onSaveConfig refused, as it reports no result.
void COutputModeConfig::onOK()
{
    onSaveConfig();
    emit returnToMainPanel();
}

// Leaves without copying the controls into the record. Names already accepted in the names dialog
// stay in it.
void COutputModeConfig::onCancel()
{
    emit returnToMainPanel();
}
