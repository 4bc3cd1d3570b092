/*
 * Lays out the playback controls, passes the operator's clicks on as signals and shows the state
 * that the page reports back. Some of its signals run inwards: the page emits or forwards
 * emitChangedPausedStyle and emitChangedStopedStyle on the panel, and the constructor ties them to
 * the play and stop buttons. The play state and the two window numbers are kept as members, from
 * which showPlayTip and showWindows rebuild their texts. The last split chosen is remembered apart
 * from the split box, so that leaving full screen can select it again.
 */
#include "gui/playback/CPlaybackToolBtnPanel.h"

#include "gui/app/Skin.h"
#include "gui/playback/PlaybackRecords.h"
#include "gui/widgets/Choosers.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

// Fills the group's height exactly: 52 pixels less the layout's margins of 2 above and 2 below.
constexpr int kButtonSize = 48;

// Normal and disabled pictures, or (for the play button) the play and pause pictures as the
// unchecked and checked states.
QIcon transportIcon(const QString& normal, const QString& other, bool checkedState)
{
    QIcon icon;
    icon.addFile(skinPath() + normal, QSize(), QIcon::Normal, QIcon::Off);
    // Only a checkable button reaches the On state, so the second picture of a plain button is
    // tied to being disabled instead.
    if (checkedState)
        icon.addFile(skinPath() + other, QSize(), QIcon::Normal, QIcon::On);
    else
        icon.addFile(skinPath() + other, QSize(), QIcon::Disabled, QIcon::Off);
    return icon;
}

// One stands on each side of the buttons and label, and the two share the spare width, which keeps
// that block near the middle.
QFrame* expandingFrame(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return frame;
}

// The mark a speed gives its button: slower speeds on the slow button, faster on the fast one.
QString slowMark(int speed)
{
    // Speeds are counted against 1024 as normal, so 128 is 128/1024, an eighth. Normal and faster
    // speeds get no mark here.
    switch (speed) {
    case 128:
        return QStringLiteral(" X1/8");
    case 256:
        return QStringLiteral(" X1/4");
    case 512:
        return QStringLiteral(" X1/2");
    default:
        return QString();
    }
}

// Here 4096/1024 gives X4. The page sends a file's speed to both buttons, so at most one of them
// carries a mark: 512 marks the slow one and clears the fast one.
QString fastMark(int speed)
{
    switch (speed) {
    case 2048:
        return QStringLiteral(" X2");
    case 4096:
        return QStringLiteral(" X4");
    case 8192:
        return QStringLiteral(" X8");
    default:
        return QString();
    }
}

} // namespace

CPlaybackToolBtnPanel::CPlaybackToolBtnPanel(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_viewBox = new QComboBox(this);
    m_viewBox->setMinimumWidth(80);
    m_syncPlayBox = new QCheckBox(tr("Sync Play"), this);
    m_syncPlayBox->setFixedWidth(100);
    m_spacerLabel = new QLabel(this);
    m_spacerLabel->setFixedWidth(100);
    // Connected before the items go in: inserting "File" already hides the time view's controls.
    connect(m_viewBox, &QComboBox::currentIndexChanged, this,
            &CPlaybackToolBtnPanel::emitChangeRecordPanelType);
    connect(m_viewBox, &QComboBox::currentIndexChanged, this, &CPlaybackToolBtnPanel::onPlayModeChanged);
    // An item's index is the type sent on, 0 for the list and 1 for the time view, so the order of
    // these two lines matters to the receivers.
    m_viewBox->addItem(tr("File"));
    m_viewBox->addItem(tr("Time"));
    connect(m_syncPlayBox, &QCheckBox::stateChanged, this, &CPlaybackToolBtnPanel::changeSynPlayState);

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("VToolBtnPanelGroup"));
    group->setFixedSize(400, 52);
    // A plain strip: the style's group frame and title room would leave the 48-pixel buttons no
    // room in the panel's 52 pixels.
    group->setStyleSheet(QStringLiteral("QGroupBox#VToolBtnPanelGroup{border:none;margin:0px;padding:0px;}"));
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->setContentsMargins(0, 2, 0, 2);
    m_buttonGroup = new QButtonGroup(this);
    // An exclusive group would not let a click uncheck the play button, which has to change
    // between two states.
    m_buttonGroup->setExclusive(false);
    struct Spec
    {
        const char* toolTip;
        const char* normal;
        const char* other;
    };
    // The order must follow the Button enum, since the loop's index becomes the button's id in the
    // group. The tool tips are only marked for translation here and translated in the loop.
    const Spec specs[] = {
        {QT_TR_NOOP("Open File"), "/buttons/OpenFile.png", nullptr},
        {QT_TR_NOOP("Slow"), "/buttons/SlowNormal.png", "/buttons/SlowDisabled.png"},
        {QT_TR_NOOP("Play"), "/buttons/PlayNormal.png", "/buttons/PauseNormal.png"},
        {QT_TR_NOOP("Fast"), "/buttons/FastNormal.png", "/buttons/FastDisabled.png"},
        {QT_TR_NOOP("Stop"), "/buttons/StopNormal.png", "/buttons/StopDisabled.png"},
    };
    for (int id = 0; id < 5; ++id) {
        auto* button = new QToolButton(group);
        button->setObjectName(QStringLiteral("VToolBtn"));
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setIconSize(QSize(kButtonSize, kButtonSize));
        button->setToolTip(tr(specs[id].toolTip));
        const QString normal = QLatin1String(specs[id].normal);
        // "Open File" has no second picture, so its normal one serves for the disabled state as
        // well.
        button->setIcon(specs[id].other
                            ? transportIcon(normal, QLatin1String(specs[id].other), id == PlayButton)
                            : transportIcon(normal, normal, false));
        // A click turns this button over before clicked is sent, whatever the playback then does;
        // the page therefore reports the real state afterwards through emitChangedPausedStyle.
        if (id == PlayButton) {
            button->setCheckable(true);
            button->setChecked(true);
        }
        m_buttonGroup->addButton(button, id);
        groupLayout->addWidget(button);
    }

    m_splitBox = new QComboBox(this);
    m_splitBox->setMinimumWidth(80);
    m_splitBox->addItems({tr("Split 1"), tr("Split 4"), tr("Split 9"), tr("Full Screen")});
    m_splitBox->setCurrentIndex(1);
    // Set by hand to match "Split 4", because onWndModeChanged is not connected yet.
    m_wndModeIndex = 1;

    layout->addWidget(m_viewBox, 0, Qt::AlignBottom);
    layout->addSpacing(10);
    layout->addWidget(m_syncPlayBox, 0, Qt::AlignBottom);
    layout->addWidget(expandingFrame(this));
    layout->addWidget(group);
    m_windowsLabel = new QLabel(this);
    m_windowsLabel->setObjectName(QStringLiteral("PlaybackWindowsLabel"));
    m_windowsLabel->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(m_windowsLabel);
    layout->addWidget(expandingFrame(this));
    layout->addWidget(m_spacerLabel);
    layout->addWidget(m_splitBox, 0, Qt::AlignBottom);

    connect(button(OpenFileButton), &QToolButton::clicked, this, &CPlaybackToolBtnPanel::onOpenFile);
    connect(button(SlowButton), &QToolButton::clicked, this, &CPlaybackToolBtnPanel::slow);
    connect(button(PlayButton), &QToolButton::clicked, this, &CPlaybackToolBtnPanel::playOrPause);
    connect(button(FastButton), &QToolButton::clicked, this, &CPlaybackToolBtnPanel::fast);
    connect(button(StopButton), &QToolButton::clicked, this, &CPlaybackToolBtnPanel::stop);
    connect(this, &CPlaybackToolBtnPanel::emitChangedPausedStyle, this,
            &CPlaybackToolBtnPanel::onPlayOrPauseState);
    // The value goes straight to setEnabled: true makes the stop button usable.
    connect(this, &CPlaybackToolBtnPanel::emitChangedStopedStyle, button(StopButton),
            &QToolButton::setEnabled);
    // Connected after the selection is set: construction announces no split.
    connect(m_splitBox, &QComboBox::currentIndexChanged, this, &CPlaybackToolBtnPanel::onWndModeChanged);
    connect(this, &CPlaybackToolBtnPanel::setCurWndMode, m_splitBox, &QComboBox::setCurrentIndex);
}

// Gives null for an id outside the Button enum; the callers in this class pass enum values and do
// not check.
QToolButton* CPlaybackToolBtnPanel::button(int id) const
{
    return qobject_cast<QToolButton*>(m_buttonGroup->button(id));
}

void CPlaybackToolBtnPanel::onOpenFile()
{
    // Only the label is translated; the file patterns stay outside tr so that no translation can
    // alter them.
    const QString path = kit::chooseOpenFile(this, tr("Open File"), QDir::currentPath(),
                                             tr("Record File") + QStringLiteral(" (*.h264 *.avi)"));
    if (path.isEmpty())
        return;
    // The page hands the path to the library in a fixed record field; a path that would not fit
    // there whole (too many characters, or too many bytes in its 8-bit form) is refused.
    if (!playback::localPathFits(path)) {
        showMessage(tr("Open file failed, the record file path was too long"));
        return;
    }
    emit emitPlayLocalFile(path);
}

void CPlaybackToolBtnPanel::onWndModeChanged(int index)
{
    if (index < 0 || index > 3)
        return;
    // Full screen is no split: m_wndModeIndex keeps the last real one for onSetWndModeNum.
    if (index == 3) {
        emit emitMaximizeWindow(true);
        return;
    }
    // The index gives the windows per side: 0, 1 and 2 become 1, 4 and 9 windows.
    m_wndModeIndex = index;
    emit changeWindowMode((index + 1) * (index + 1));
}

void CPlaybackToolBtnPanel::onPlayModeChanged(int index)
{
    // The spacer is as wide as the check box, 100 pixels, and they come and go together, so the
    // buttons keep their balance in both views.
    m_syncPlayBox->setVisible(index == 1);
    m_spacerLabel->setVisible(index == 1);
}

void CPlaybackToolBtnPanel::onSlowedSpeed(int speed)
{
    // Built from the bare word each time, so a new mark replaces the old one and a speed of 1024
    // removes it.
    button(SlowButton)->setToolTip(tr("Slow") + slowMark(speed));
}

void CPlaybackToolBtnPanel::onFastedSpeed(int speed)
{
    button(FastButton)->setToolTip(tr("Fast") + fastMark(speed));
}

void CPlaybackToolBtnPanel::onPlayOrPauseState(bool bPause)
{
    // True means that a click would play, which covers a window with nothing playing as well as a
    // paused one. setChecked does not send clicked, so a report never comes back as a command.
    m_offersPlay = bPause;
    button(PlayButton)->setChecked(!bPause);
    showPlayTip();
}

void CPlaybackToolBtnPanel::setPlayWindow(int number)
{
    // The page subtracts its first window before calling: with 256 as the first, window 258
    // arrives as 3.
    m_playWindow = number;
    showPlayTip();
}

void CPlaybackToolBtnPanel::setNextWindow(int number)
{
    m_nextWindow = number;
    // The play button's tip does not name this window, so only the label is rebuilt.
    showWindows();
}

void CPlaybackToolBtnPanel::showPlayTip()
{
    // The buttons may act on another window than the one the next row goes to: the tip says
    // which window a click starts, pauses or resumes.
    const QString action = m_offersPlay ? tr("Play") : tr("Pause");
    // While window 2 plays the tip reads "Pause (window 2)"; with no window named it is the bare
    // action.
    button(PlayButton)
        ->setToolTip(m_playWindow > 0 ? tr("%1 (window %2)").arg(action).arg(m_playWindow) : action);
    showWindows();
}

void CPlaybackToolBtnPanel::showWindows()
{
    // Short, so that the row of buttons keeps its room at the window's default size; the tool tip
    // says it whole.
    QStringList lines;
    QStringList whole;
    if (m_playWindow > 0) {
        lines << tr("Buttons: %1").arg(m_playWindow);
        whole << tr("The buttons act on window %1.").arg(m_playWindow);
    }
    if (m_nextWindow > 0) {
        lines << tr("Next row: %1").arg(m_nextWindow);
        whole << tr("The next row plays in window %1.").arg(m_nextWindow);
    }
    // With 2 and 3 set, the label shows "Buttons: 2" above "Next row: 3". A number of 0 leaves its
    // line out, and with both at 0 the label and its tip are empty.
    m_windowsLabel->setText(lines.join(QLatin1Char('\n')));
    m_windowsLabel->setToolTip(whole.join(QLatin1Char(' ')));
}

void CPlaybackToolBtnPanel::onSetWndModeNum()
{
    // After "Split 9" and then "Full Screen" this sends 2, which puts the box back on "Split 9";
    // that change runs onWndModeChanged and announces 9 windows again.
    emit setCurWndMode(m_wndModeIndex);
}

CPlaybacktoolDate::CPlaybacktoolDate(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    // The editor belongs to this widget and is deleted with it; no pointer to it is kept.
    layout->addWidget(new QDateEdit(this));
}
