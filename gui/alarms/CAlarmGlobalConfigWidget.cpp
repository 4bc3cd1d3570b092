/*
 * Builds the form that turns each kind of alarm and its sound on or off, and moves its values to
 * and from the client settings. The constructor makes four like rows from one table, so the
 * handlers reach a row's controls through its Row index. A show runs load(), which fills the form
 * from the settings; onApply() goes the other way and writes the switches and the pre-record time.
 * The play handlers take the path from the row's file box, so they depend on load() having filled
 * it.
 */
#include "gui/alarms/CAlarmGlobalConfigWidget.h"

#include "gui/alarms/AlarmSounds.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalData.h"
#include "gui/widgets/BoundedNumber.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QToolButton>

namespace {

// What differs from row to row of the form.
struct RowSpec
{
    // The four fields ending in Name are Qt object names for the row's controls; none of them is a
    // label or a path.
    const char* showName;
    // Source text for tr(), which translates it when the row is built.
    const char* showText;
    const char* soundName;
    const char* fileName;
    const char* playName;
    const char* soundFile; // in the alarm sound folder
};

// The order must follow the Row enum, because m_rows[r] is built from kRows[r]: BlindRow is 1, so
// Camera Masking has to stand second. With two entries swapped, a switch would be stored under the
// other kind's setting. The context given to QT_TRANSLATE_NOOP must stay the class name, or tr()
// will not find the translations.
const RowSpec kRows[CAlarmGlobalConfigWidget::RowCount] = {
    {"checkBoxEnableMotionDetect", QT_TRANSLATE_NOOP("CAlarmGlobalConfigWidget", "Motion Detect"),
     "checkBoxEnableMDSound", "lineEditSoundFileMD", "toolButtonPlayMDSound", "motion.wav"},
    {"checkBoxBlindDetect", QT_TRANSLATE_NOOP("CAlarmGlobalConfigWidget", "Camera Masking"),
     "checkBoxBDSound", "lineEditSoundFileBD", "toolButtonPlayBDSound", "cover.wav"},
    {"checkBoxEnableVideoLoss", QT_TRANSLATE_NOOP("CAlarmGlobalConfigWidget", "Video Loss"),
     "checkBoxEnableVLSound", "lineEditSoundFileVL", "toolButtonPlayVLSound", "lost.wav"},
    {"checkBoxEnableIOAlarm", QT_TRANSLATE_NOOP("CAlarmGlobalConfigWidget", "IO Alarm"),
     "checkBoxEnableIOASound", "lineEditSoundFileIOA", "toolButtonPlayIOASound", "outAlarm.wav"},
};

} // namespace

CAlarmGlobalConfigWidget::CAlarmGlobalConfigWidget(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    for (int r = 0; r < RowCount; ++r) {
        const RowSpec& spec = kRows[r];
        FormRow& row = m_rows[r];
        row.show = new QCheckBox(tr(spec.showText), this);
        row.show->setObjectName(QLatin1String(spec.showName));
        row.show->setMinimumWidth(150);
        row.sound = new QCheckBox(tr("Sound"), this);
        row.sound->setObjectName(QLatin1String(spec.soundName));
        row.file = new QLineEdit(this);
        row.file->setObjectName(QLatin1String(spec.fileName));
        // The user cannot type a path here, but the play handlers still read the text of the
        // disabled box.
        row.file->setEnabled(false);
        row.file->setMinimumWidth(450);
        row.file->setMaximumWidth(400);
        row.play = new QToolButton(this);
        row.play->setObjectName(QLatin1String(spec.playName));
        row.play->setText(tr("Play"));
        // Each row spans the same grid columns: 0 to 2 the kind's switch, 3 the sound switch, 4
        // and 5 the file, 6 the play button.
        grid->addWidget(row.show, r, 0, 1, 3);
        grid->addWidget(row.sound, r, 3);
        grid->addWidget(row.file, r, 4, 1, 2);
        grid->addWidget(row.play, r, 6);
    }
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 7);

    m_record = new QCheckBox(tr("Alarm occurs, start the video record"), this);
    m_record->setObjectName(QStringLiteral("checkBoxAlarmRecord"));
    // The grid rows from here down are fixed numbers that start right after the four alarm rows (0
    // to 3). A further entry in Row would land on this one unless 4 to 7 move down with it.
    grid->addWidget(m_record, 4, 0, 1, 6);
    m_preRecordLabel = new QLabel(tr("PreRecord:"), this);
    m_preRecordLabel->setObjectName(QStringLiteral("label"));
    grid->addWidget(m_preRecordLabel, 5, 0);
    m_preRecord = new QLineEdit(this);
    m_preRecord->setObjectName(QStringLiteral("lineEditPreRecord"));
    m_preRecord->setMaximumWidth(40);
    grid->addWidget(m_preRecord, 5, 1);
    m_secondsLabel = new QLabel(tr("seconds"), this);
    m_secondsLabel->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(m_secondsLabel, 5, 2, 1, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 5);

    auto* applyRow = new QHBoxLayout;
    applyRow->setSpacing(6);
    // Equal expanding spacers on both sides keep the Apply button in the middle.
    applyRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_apply = new QToolButton(this);
    m_apply->setObjectName(QStringLiteral("toolButtonApply"));
    m_apply->setText(tr("Apply"));
    m_apply->setMinimumSize(80, 35);
    applyRow->addWidget(m_apply);
    applyRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(applyRow, 7, 0, 1, 7);

    // The skin's style sheet styles the buttons by these names.
    m_apply->setObjectName(QStringLiteral("CommonToolButton"));
    for (const FormRow& row : m_rows)
        row.play->setObjectName(QStringLiteral("SoundToolButton"));

    kit::boundNumber(m_preRecord, 0, 10, tr("PreRecord"));
    // Matches the unchecked m_record by hand: stateChanged is emitted only on a change, so the
    // slot does not run for the initial state.
    m_preRecord->setEnabled(false);
    // Explicitly hidden children stay hidden when Qt shows their parent, so showing the page does
    // not bring these back.
    m_record->hide();
    m_preRecordLabel->hide();
    m_preRecord->hide();
    m_secondsLabel->hide();

    // Connected before the first load(), so a stored "on" that load() puts into m_record also
    // enables the pre-record box.
    connect(m_record, &QCheckBox::stateChanged, this, &CAlarmGlobalConfigWidget::onAlarmRecordStateChanged);
    connect(m_apply, &QToolButton::clicked, this, &CAlarmGlobalConfigWidget::onApply);
    connect(m_rows[MotionRow].play, &QToolButton::clicked, this, &CAlarmGlobalConfigWidget::onPlaySoundMD);
    connect(m_rows[VideoLossRow].play, &QToolButton::clicked, this, &CAlarmGlobalConfigWidget::onPlaySoundVL);
    connect(m_rows[BlindRow].play, &QToolButton::clicked, this, &CAlarmGlobalConfigWidget::onPlaySoundBD);
    connect(m_rows[IOAlarmRow].play, &QToolButton::clicked, this,
            &CAlarmGlobalConfigWidget::onPlaySoundIOAlarm);
}

void CAlarmGlobalConfigWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Reading at each show, not once in the constructor, picks up settings changed elsewhere while
    // the page was hidden.
    load();
}

// Overwrites the whole form from the settings. It writes nothing back: the only slot its
// setChecked() calls can reach is the one that enables the pre-record box.
void CAlarmGlobalConfigWidget::load()
{
    m_rows[MotionRow].show->setChecked(getMotionDetect());
    m_rows[VideoLossRow].show->setChecked(getVideoLoss());
    m_rows[BlindRow].show->setChecked(getBlindDetect());
    m_rows[IOAlarmRow].show->setChecked(getIOAlarm());
    m_rows[MotionRow].sound->setChecked(getSoundMD());
    m_rows[VideoLossRow].sound->setChecked(getSoundVL());
    m_rows[BlindRow].sound->setChecked(getSoundBD());
    m_rows[IOAlarmRow].sound->setChecked(getSoundIOAlarm());
    m_record->setChecked(getAlarmRecord());
    // The time is written back as it is shown: one stored out of its bounds is shown within them.
    kit::setBoundedNumber(m_preRecord, getPreRecordTime());
    // The files the program plays for each kind; whatever the boxes held is replaced.
    const QString dir = CGlobalData::instance()->getSoundDir();
    // Folder and file name are joined with no separator added, so the folder text has to end in
    // one: "sounds/" and "motion.wav" give "sounds/motion.wav".
    for (int r = 0; r < RowCount; ++r)
        m_rows[r].file->setText(dir + QLatin1String(kRows[r].soundFile));
}

// Checks first and writes after, so a refused number leaves every setting as it was. The sound
// file paths are not among the stored values.
void CAlarmGlobalConfigWidget::onApply()
{
    // No number out of its bounds is stored.
    const QString refusal = kit::everyBoundedNumberRefusal(this);
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return;
    }
    // Every key is written, changed or not; each setter says whether its write reached the file.
    bool written = setMotionDetect(m_rows[MotionRow].show->isChecked());
    // The setter stands left of && on purpose. With "written && setVideoLoss(...)", one failed
    // write would make the short circuit skip all later setters; this way each one runs and a
    // single failure still leaves written false.
    written = setVideoLoss(m_rows[VideoLossRow].show->isChecked()) && written;
    written = setBlindDetect(m_rows[BlindRow].show->isChecked()) && written;
    written = setIOAlarm(m_rows[IOAlarmRow].show->isChecked()) && written;
    written = setSoundMD(m_rows[MotionRow].sound->isChecked()) && written;
    written = setSoundVL(m_rows[VideoLossRow].sound->isChecked()) && written;
    written = setSoundBD(m_rows[BlindRow].sound->isChecked()) && written;
    written = setSoundIOAlarm(m_rows[IOAlarmRow].sound->isChecked()) && written;
    written = setAlarmRecord(m_record->isChecked()) && written;
    written = setPreRecordTime(m_preRecord->text().toInt()) && written;
    // The switches hold for this run either way; the toast says whether they will hold after it.
    showMessage(written ? tr("Success!") : tr("Save Failed!"));
}

// Like the three play handlers below, it passes on the text of its row's box as it stands, which
// is empty until the first load().
void CAlarmGlobalConfigWidget::onPlaySoundMD()
{
    alarms::listen(m_rows[MotionRow].file->text());
}

void CAlarmGlobalConfigWidget::onPlaySoundVL()
{
    alarms::listen(m_rows[VideoLossRow].file->text());
}

void CAlarmGlobalConfigWidget::onPlaySoundBD()
{
    alarms::listen(m_rows[BlindRow].file->text());
}

void CAlarmGlobalConfigWidget::onPlaySoundIOAlarm()
{
    alarms::listen(m_rows[IOAlarmRow].file->text());
}

// Runs for changes made by the user and by load() alike, so the pre-record box follows the switch
// in both cases.
void CAlarmGlobalConfigWidget::onAlarmRecordStateChanged(int state)
{
    m_preRecord->setEnabled(state == Qt::Checked);
}

// Shared by the four browse slots. A path put into the row's box lasts only until the next load()
// sets the fixed file again, since onApply() does not store it.
void CAlarmGlobalConfigWidget::browse(Row row)
{
    alarms::chooseSoundInto(m_rows[row].file, this, tr("Select Sound File"), tr("Sound File"));
}

void CAlarmGlobalConfigWidget::onBrowseSoundMD()
{
    browse(MotionRow);
}

void CAlarmGlobalConfigWidget::onBrowseSoundVL()
{
    browse(VideoLossRow);
}

void CAlarmGlobalConfigWidget::onBrowseSoundBD()
{
    browse(BlindRow);
}

void CAlarmGlobalConfigWidget::onBrowseSoundIOAlarm()
{
    browse(IOAlarmRow);
}
