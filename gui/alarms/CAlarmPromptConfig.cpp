/*
 * Builds the prompt form from a table with one entry per sound row and saves it back through the
 * same table. The constructor reads the stored values, fills the widgets and wires the buttons.
 * The slots for single rows only pass their row number on to browse() or listen(), which work on
 * that row's path box. Edits stay in the widgets until onApply() writes them in one call. The
 * table, the widget rows and both slot arrays are indexed by Row, so they must keep the same
 * order.
 */
#include "gui/alarms/CAlarmPromptConfig.h"

#include "gui/alarms/AlarmSounds.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/UserFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The constructor reads and onApply() writes through these same keys, so a renamed key changes on
// both sides at once.
const QString kLinkVideoTypeKey = QStringLiteral("AlarmSoundPath/AlarmLinkVideoType");
const QString kLoopKey = QStringLiteral("AlarmSoundPath/isLoop");

// What sets one sound row apart. The two texts are kept in the source language and go through tr()
// where they are used; the key is used as it stands.
struct RowSpec
{
    const char* label;
    const char* fileWord; // the chooser's filter starts with it
    const char* key;
};

// The order must follow Row, since the entries are found by index alone. QT_TRANSLATE_NOOP only
// marks a text for the translation tools, and its context has to be the class name because the
// later tr() looks there. A new Row value without an entry here would leave null pointers in its
// row.
const RowSpec kRows[CAlarmPromptConfig::RowCount] = {
    {QT_TRANSLATE_NOOP("CAlarmPromptConfig", "Camera Masking:"),
     QT_TRANSLATE_NOOP("CAlarmPromptConfig", "Camera Masking File"), "AlarmSoundPath/CameraMaskingPath"},
    {QT_TRANSLATE_NOOP("CAlarmPromptConfig", "Motion Detect:"),
     QT_TRANSLATE_NOOP("CAlarmPromptConfig", "Motion Detect File"), "AlarmSoundPath/MotionDetectPath"},
    {QT_TRANSLATE_NOOP("CAlarmPromptConfig", "Video Loss:"),
     QT_TRANSLATE_NOOP("CAlarmPromptConfig", "Video Loss File"), "AlarmSoundPath/VideoLossPath"},
    {QT_TRANSLATE_NOOP("CAlarmPromptConfig", "Disk Full:"),
     QT_TRANSLATE_NOOP("CAlarmPromptConfig", "Disk Full File"), "AlarmSoundPath/DiskFullPath"},
    {QT_TRANSLATE_NOOP("CAlarmPromptConfig", "Disk Error:"),
     QT_TRANSLATE_NOOP("CAlarmPromptConfig", "Disk Error File"), "AlarmSoundPath/DiskErrorPath"},
    {QT_TRANSLATE_NOOP("CAlarmPromptConfig", "External:"),
     QT_TRANSLATE_NOOP("CAlarmPromptConfig", "External File"), "AlarmSoundPath/ExternalPath"},
};

// An empty widget that takes up spare width in the layout; the vertical policy decides how
// strongly it also claims spare height. The parent owns it.
QWidget* filler(QWidget* parent, QSizePolicy::Policy vertical)
{
    auto* widget = new QWidget(parent);
    widget->setSizePolicy(QSizePolicy::Expanding, vertical);
    return widget;
}

} // namespace

CAlarmPromptConfig::CAlarmPromptConfig(QWidget* parent) : QWidget(parent)
{
    // The logged-in user's file; a user name that could lead out of the users' folder reads the
    // defaults.
    const QString user = loggedInUserName();
    // Captures user by reference, so it must not outlive the constructor, for example in a
    // connection.
    auto stored = [&user](const QString& key, const QVariant& fallback) {
        return userSetting(user, key, fallback);
    };

    auto* grid = new QGridLayout(this);
    auto* linkLabel = new QLabel(tr("Link video type:"), this);
    linkLabel->setFixedSize(150, 25);
    grid->addWidget(linkLabel, 0, 0);
    m_linkVideoType = new QComboBox(this);
    m_linkVideoType->addItems({tr("Main Stream"), tr("Sub Stream")});
    m_linkVideoType->setFixedSize(100, 35);
    // The index itself is the stored value, 0 for the main stream and 1 for the sub stream, so
    // reordering the items would change the meaning of saved settings. The items have to be in the
    // box before the index is set.
    m_linkVideoType->setCurrentIndex(stored(kLinkVideoTypeKey, 0).toInt());
    grid->addWidget(m_linkVideoType, 0, 1);
    grid->addWidget(filler(this, QSizePolicy::Preferred), 0, 2, 1, 3);

    auto* indent = new QWidget(this);
    indent->setFixedSize(150, 25);
    grid->addWidget(indent, 1, 0);
    m_openVideo = new QCheckBox(tr("Open Video"), this);
    grid->addWidget(m_openVideo, 1, 1);
    m_loopPlay = new QCheckBox(tr("Loop Play"), this);
    // Stored as a number; anything but 0 ticks the box, and a missing entry leaves it clear.
    m_loopPlay->setChecked(stored(kLoopKey, 0).toInt() != 0);
    grid->addWidget(m_loopPlay, 1, 2);
    grid->addWidget(filler(this, QSizePolicy::Expanding), 1, 3, 1, 3);

    for (int r = 0; r < RowCount; ++r) {
        // Grid rows 0 and 1 are taken by the controls above, so the sounds fill rows 2
        // (CameraMaskingRow) to 7 (ExternalRow, 2 + 5).
        const int gridRow = 2 + r;
        FormRow& row = m_rows[r];
        auto* label = new QLabel(tr(kRows[r].label), this);
        label->setFixedSize(150, 25);
        grid->addWidget(label, gridRow, 0);
        row.path = new QLineEdit(stored(QLatin1String(kRows[r].key), QString()).toString(), this);
        // The path box spans columns 1 and 2, which puts the two buttons in columns 3 and 4.
        grid->addWidget(row.path, gridRow, 1, 1, 2);
        row.browse = new QPushButton(tr("Browse"), this);
        row.browse->setFixedSize(80, 35);
        grid->addWidget(row.browse, gridRow, 3);
        row.listen = new QToolButton(this);
        row.listen->setText(tr("Listen"));
        row.listen->setFixedSize(80, 35);
        grid->addWidget(row.listen, gridRow, 4);
    }
    // These row numbers are fixed and fit six sounds, the last of them in row 7. A seventh would
    // land in row 8, so the fillers and the button row at 10 would have to move down.
    grid->addWidget(filler(this, QSizePolicy::Expanding), 8, 0, 1, 3);
    grid->addWidget(filler(this, QSizePolicy::Expanding), 9, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(filler(this, QSizePolicy::Preferred));
    m_apply = new QToolButton(this);
    m_apply->setText(tr("Apply"));
    m_default = new QToolButton(this);
    m_default->setText(tr("Default"));
    for (QToolButton* button : {m_apply, m_default}) {
        // Both buttons carry the same object name, so a lookup by that name cannot tell them
        // apart.
        button->setObjectName(QStringLiteral("CommonToolButton"));
        button->setFixedSize(80, 35);
        buttons->addWidget(button);
    }
    buttons->addWidget(filler(this, QSizePolicy::Preferred));
    grid->addLayout(buttons, 10, 0, 1, 4);

    using Slot = void (CAlarmPromptConfig::*)();
    // Indexed by Row like kRows; a swapped entry would open the chooser for another row's path.
    // The slots take no argument, and Qt drops the checked flag that clicked() sends.
    const Slot browseSlots[RowCount] = {
        &CAlarmPromptConfig::onOpenCameraMaskingFilePath, &CAlarmPromptConfig::onOpenMotionDetectFilePath,
        &CAlarmPromptConfig::onOpenVideoLossFilePath,     &CAlarmPromptConfig::onOpenDiskFullFilePath,
        &CAlarmPromptConfig::onOpenDiskErrorFilePath,     &CAlarmPromptConfig::onOpenExternalFilePath};
    const Slot listenSlots[RowCount] = {
        &CAlarmPromptConfig::onListenSoundCameraMasking, &CAlarmPromptConfig::onListenSoundMotionDetect,
        &CAlarmPromptConfig::onListenSoundVideoLoss,     &CAlarmPromptConfig::onListenSoundDiskFull,
        &CAlarmPromptConfig::onListenSoundDiskError,     &CAlarmPromptConfig::onListenSoundExternal};
    for (int r = 0; r < RowCount; ++r) {
        connect(m_rows[r].browse, &QPushButton::clicked, this, browseSlots[r]);
        connect(m_rows[r].listen, &QToolButton::clicked, this, listenSlots[r]);
    }
    connect(m_apply, &QToolButton::clicked, this, &CAlarmPromptConfig::onApply);
    connect(m_default, &QToolButton::clicked, this, &CAlarmPromptConfig::onsettingDefault);
}

// Hands the row's line edit itself to the chooser. No settings key goes with it: the path is
// stored by onApply().
void CAlarmPromptConfig::browse(Row row)
{
    alarms::chooseSoundInto(m_rows[row].path, this, tr("Open File"), tr(kRows[row].fileWord));
}

// Uses the text in the box at this moment, so a path can be tried before it is applied.
void CAlarmPromptConfig::listen(Row row)
{
    alarms::listen(m_rows[row].path->text());
}

void CAlarmPromptConfig::onOpenCameraMaskingFilePath()
{
    browse(CameraMaskingRow);
}

void CAlarmPromptConfig::onOpenMotionDetectFilePath()
{
    browse(MotionDetectRow);
}

void CAlarmPromptConfig::onOpenVideoLossFilePath()
{
    browse(VideoLossRow);
}

void CAlarmPromptConfig::onOpenDiskFullFilePath()
{
    browse(DiskFullRow);
}

void CAlarmPromptConfig::onOpenDiskErrorFilePath()
{
    browse(DiskErrorRow);
}

void CAlarmPromptConfig::onOpenExternalFilePath()
{
    browse(ExternalRow);
}

void CAlarmPromptConfig::onListenSoundCameraMasking()
{
    listen(CameraMaskingRow);
}

void CAlarmPromptConfig::onListenSoundMotionDetect()
{
    listen(MotionDetectRow);
}

void CAlarmPromptConfig::onListenSoundVideoLoss()
{
    listen(VideoLossRow);
}

void CAlarmPromptConfig::onListenSoundDiskFull()
{
    listen(DiskFullRow);
}

void CAlarmPromptConfig::onListenSoundDiskError()
{
    listen(DiskErrorRow);
}

void CAlarmPromptConfig::onListenSoundExternal()
{
    listen(ExternalRow);
}

void CAlarmPromptConfig::onApply()
{
    // The loop flag is written as 1 or 0, the form the constructor reads back with toInt().
    QList<QPair<QString, QVariant>> values{{kLinkVideoTypeKey, m_linkVideoType->currentIndex()},
                                           {kLoopKey, m_loopPlay->isChecked() ? 1 : 0}};
    // With the two values above this makes eight pairs. An empty path box is written as well, so
    // clearing a box and applying replaces the earlier path with empty text.
    for (int r = 0; r < RowCount; ++r)
        values.append({QLatin1String(kRows[r].key), m_rows[r].path->text()});
    setUserSettings(loggedInUserName(), values);
}

void CAlarmPromptConfig::onsettingDefault() {}
