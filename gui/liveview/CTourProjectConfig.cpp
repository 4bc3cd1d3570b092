/*
 * Edits a single tour project record that stays in m_project for the whole life of the dialog.
 * loadProject fills the record, the grid labels and the two editors; after that, channel and view
 * picks from the device tree write their bindings straight into the record and relabel the window.
 * The window count, stay time and name live only in their widgets until store() checks them and
 * copies them over. m_editedIndex decides whether store() appends or edits, so it has to be
 * settled before a save. The plan name form at the end shares none of this state.
 */
#include "gui/liveview/CTourProjectConfig.h"

#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/widgets/BoundedNumber.h"
#include "gui/widgets/ByteLimit.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <cstring>
#include <iterator>

namespace {

// The dialog walks the record's window entries with this bound, and the grid is set up for the
// same number, so a window index serves for both.
constexpr int kWindows = 64;
// The largest view that can be taken over; it equals the highest split count on the tool bar.
constexpr int kMaxViewWindows = 16;
constexpr int kMinStayTime = 15;
constexpr int kMaxStayTime = 120;

// The name in the local code page, cut on a character boundary so that it keeps its terminating
// NUL inside the record's 64 bytes.
void copyName(char (&field)[64], const QString& text)
{
    // The array comes in by reference, so sizeof gives its full 64 bytes and the text is cut to
    // 63. Clearing the field first leaves a NUL behind the copied bytes and no rest of a longer
    // earlier name.
    const QByteArray bytes = kit::fittingPrefix(text, int(sizeof field) - 1).toLocal8Bit();
    std::memset(field, 0, sizeof field);
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

// The length is searched within the field only, so a name that fills all 64 bytes without a NUL is
// still read no further than its end.
QString nameOf(const char (&field)[64])
{
    return QString::fromLocal8Bit(field, int(qstrnlen(field, sizeof field)));
}

} // namespace

CTourProjectConfig::CTourProjectConfig(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The record is plain data without a constructor of its own. Zeroed, it has isValid at 0 in
    // every window entry, so nothing counts as bound before a project is loaded.
    std::memset(&m_project, 0, sizeof m_project);
    // Equal minimum and maximum sizes fix the dialog at 800 by 480.
    setMinimumSize(800, 480);
    setMaximumSize(800, 480);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Name:"), this), 0, 0);
    m_name = new QLineEdit(this);
    m_name->setContextMenuPolicy(Qt::NoContextMenu);
    // 32 characters, and no more than the 63 bytes the record's name field holds.
    kit::limitBytes(m_name, int(sizeof m_project.Name) - 1, 32, tr("Name"));
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(new QLabel(tr("StayTime:"), this), 0, 2);
    m_stay = new QLineEdit(QStringLiteral("15"), this);
    m_stay->setContextMenuPolicy(Qt::NoContextMenu);
    kit::boundNumber(m_stay, kMinStayTime, kMaxStayTime, tr("Stay time"));
    grid->addWidget(m_stay, 0, 3);
    grid->addWidget(new QLabel(tr("(Seconds)"), this), 0, 4);
    m_tree = new CDeviceTreeWidget(this, 6);
    m_tree->setMinimumSize(200, 200);
    m_tree->setMaximumWidth(200);
    m_tree->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    grid->addWidget(m_tree, 0, 5, 2, 2);

    m_grid = new CVideoWnd(this);
    m_grid->init(5, kWindows, 6);
    m_grid->SetShowWndNum(kWindows);
    m_grid->SetShowWndNum(4);
    m_grid->setStyleSheet(QStringLiteral("#CVideoWnd{background-color:rgb(92,101,118);}"));
    grid->addWidget(m_grid, 1, 0, 1, 5);

    // The counts are used twice by the panel: as the number in a button's icon and tool tip, and
    // as the value its click sends.
    static const int kSplits[] = {1, 4, 6, 8, 9, 16};
    m_toolBar = new CVToolBtnPanel(kSplits, int(std::size(kSplits)), this, true);
    m_toolBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_toolBar->setMaximumHeight(50);
    m_toolBar->setObjectName(QStringLiteral("VToolBtnPanel"));
    grid->addWidget(m_toolBar, 3, 0, 1, 4);

    auto* buttons = new QHBoxLayout;
    auto* leftFiller = new QFrame(this);
    leftFiller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    buttons->addWidget(leftFiller);
    m_continue = new QPushButton(tr("Save And Continue"), this);
    m_continue->setMinimumSize(120, 35);
    m_save = new QPushButton(tr("Save"), this);
    m_save->setFixedSize(75, 35);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setFixedSize(75, 35);
    for (QPushButton* button : {m_continue, m_save, m_cancel}) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setObjectName(QStringLiteral("CommonToolButton"));
        // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in the name
        // or stay field would press one of them and could save a half-edited project.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    auto* rightFiller = new QFrame(this);
    rightFiller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    buttons->addWidget(rightFiller);
    grid->addLayout(buttons, 3, 4, 1, 3);

    // The split count goes directly from tool bar to grid. The record learns of it only in
    // store(), which asks the grid.
    connect(m_toolBar, &CVToolBtnPanel::changeWindowMode, m_grid, &CVideoWnd::SetShowWndNum);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(m_save, &QPushButton::clicked, this, &CTourProjectConfig::onSave);
    connect(m_continue, &QPushButton::clicked, this, &CTourProjectConfig::onContinue);
    connect(m_tree, &CDeviceTreeWidget::realPlay, this, &CTourProjectConfig::onBindChannel);
    connect(m_tree, &CDeviceTreeWidget::doubleClickedView, this, &CTourProjectConfig::onBindView);
    connect(m_grid, &CVideoWnd::wndBtnClicked, this, &CTourProjectConfig::onVideoOpration);
}

// The widgets are children of the dialog, so Qt deletes them along with it.
CTourProjectConfig::~CTourProjectConfig() = default;

// Channels count from 0 in the record and from 1 on screen: channel 0, stream 0 of a device named
// Gate reads "Gate - 1 - Main Stream", or "Gate - Main Stream" for type 2. A stream other than 0
// is labelled as the sub stream.
QString CTourProjectConfig::channelLabel(const Pelko_DeviceInfo& device, int channel, int stream)
{
    const QString name = nameOf(device.Name);
    QString label = device.DeviceType == 2 ? name + QStringLiteral(" - ")
                                           : QStringLiteral("%1 - %2 - ").arg(name).arg(channel + 1);
    return label + (stream == 0 ? tr("Main Stream") : tr("Sub Stream"));
}

// Reads the text back from the window's surface instead of building it from the record; a window
// the grid cannot find gives an empty string.
QString CTourProjectConfig::windowLabel(int window) const
{
    CVideoWidget* w = m_grid->widgetByWnd(m_grid->wndAt(window));
    return w ? w->surface()->statusText() : QString();
}

void CTourProjectConfig::setWindowLabel(int window, const QString& text)
{
    m_grid->setWndText(m_grid->wndAt(window), text);
}

// Resets the label and the record entry together, so that the two keep agreeing. The index is not
// checked here; callers must pass 0 to 63.
void CTourProjectConfig::clearWindow(int window)
{
    setWindowLabel(window, tr("Unbinding Channel"));
    std::memset(&m_project.WndInfo[window], 0, sizeof m_project.WndInfo[window]);
}

// Replaces the whole edit state, dropping unsaved changes. A negative index starts a new project
// with 4 windows, a stay of 15 seconds and a numbered name.
void CTourProjectConfig::loadProject(int tourIndex)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (tourIndex < 0) {
        m_editedIndex = -1;
        // The number is the stored count plus one: with 3 projects stored, the new one is offered
        // as "Project 4".
        copyName(m_project.Name,
                 QStringLiteral("%1 %2").arg(tr("Project")).arg(logic->getTourProjectsCount() + 1));
        m_project.StayTime = kMinStayTime;
        m_project.WindowMode = 4;
        std::memset(m_project.WndInfo, 0, sizeof m_project.WndInfo);
        // The library gives the key when the project is added. Until then the record names no
        // stored project, so the projectEdited of its save cannot retitle another project's tile.
        m_project.TourIndex = -1;
    } else {
        std::memset(&m_project, 0, sizeof m_project);
        if (logic->getTourProject(tourIndex, &m_project) > 0)
            m_editedIndex = tourIndex;
    }
    // All 64 entries are gone through, not just those the window count shows, because the operator
    // may switch to a larger split later and would then see the others.
    for (int i = 0; i < kWindows; ++i) {
        const Pelko_ProjectWndInfo& entry = m_project.WndInfo[i];
        if (!entry.isValid) {
            setWindowLabel(i, tr("Unbinding Channel"));
            continue;
        }
        Pelko_DeviceInfo device;
        std::memset(&device, 0, sizeof device);
        if (logic->getDeviceInfo(entry.DeviceID, &device) > 0)
            setWindowLabel(i, channelLabel(device, entry.Channel, entry.Stream));
    }
    m_grid->SetShowWndNum(m_project.WindowMode);
    m_name->setText(nameOf(m_project.Name));
    // A stay stored out of its bounds (by an older program) is offered within them.
    kit::setBoundedNumber(m_stay, m_project.StayTime);
}

// Everything is checked before the label or the record is touched, so a refusal leaves the window
// with its former binding. Only the duplicate case shows a message; an unknown device or a bad
// index just returns false.
bool CTourProjectConfig::bindChannel(int window, long deviceID, int channel, int stream)
{
    if (window < 0 || window >= kWindows)
        return false;
    Pelko_DeviceInfo device;
    std::memset(&device, 0, sizeof device);
    if (CGlobalLogic::instance()->getDeviceInfo(deviceID, &device) <= 0)
        return false;
    for (int i = 0; i < kWindows; ++i) {
        const Pelko_ProjectWndInfo& entry = m_project.WndInfo[i];
        // The stream is left out of the comparison: with channel 2 bound as main stream in window
        // 0, its sub stream is refused in window 5. The window being bound is skipped, so it can
        // switch streams on its own channel. Windows beyond the shown count are compared too.
        if (i != window && entry.isValid && entry.DeviceID == deviceID && entry.Channel == channel) {
            showMessage(tr("Channel has been binded!"));
            return false;
        }
    }
    setWindowLabel(window, channelLabel(device, channel, stream));
    Pelko_ProjectWndInfo& entry = m_project.WndInfo[window];
    entry.isValid = 1;
    entry.DeviceID = int32_t(deviceID);
    entry.Channel = channel;
    entry.Stream = stream;
    return true;
}

void CTourProjectConfig::onBindChannel(long deviceID, int channel, int stream, int)
{
    // Before the operator picked a window the first one takes the channel.
    int window = m_grid->activeIndex();
    if (window < 0) {
        window = 0;
        m_grid->SetActiveWnd(window);
    }
    // The active window moves on only after a successful bind, so several double-clicks fill the
    // grid in turn, while a refused channel leaves the same window ready for another choice.
    if (bindChannel(window, deviceID, channel, stream))
        m_grid->ActiveNext(false);
}

// Both refusals come before anything is cleared, so an unknown or too large view leaves the
// current bindings as they were.
void CTourProjectConfig::onBindView(int viewId)
{
    Pelko_ViewProjectInfo view;
    std::memset(&view, 0, sizeof view);
    if (CGlobalLogic::instance()->getViewProject(viewId, &view) <= 0)
        return;
    if (view.WindowMode > kMaxViewWindows) {
        showMessage(QStringLiteral("%1 %2").arg(tr("Max Window Num is")).arg(kMaxViewWindows));
        return;
    }
    // Clearing has to come before binding: bindChannel refuses a channel another window holds, so
    // an old binding in window 5 would block the same channel for the view's window 0.
    for (int i = 0; i < kWindows; ++i)
        clearWindow(i);
    m_grid->SetShowWndNum(view.WindowMode);
    for (int i = 0; i < view.WindowMode; ++i) {
        // Going through bindChannel applies the same checks as a single pick. An entry it refuses
        // leaves that window unbound and the loop carries on with the next.
        const Pelko_ProjectWndInfo& entry = view.WndInfo[i];
        if (entry.isValid)
            bindChannel(i, entry.DeviceID, entry.Channel, entry.Stream);
    }
}

// clearWindow indexes the record without a check, so an index outside 0 to 63 is dropped here.
void CTourProjectConfig::onUnBindWindow(int index)
{
    if (index >= 0 && index < kWindows)
        clearWindow(index);
}

// The grid reports window buttons by render handle, which is turned back into an index first. The
// stop button means unbind in this dialog; other buttons are ignored.
void CTourProjectConfig::onVideoOpration(void* handle, Btn_Type_EX button)
{
    if (button == Btn_Stop)
        onUnBindWindow(m_grid->indexOfWnd(handle));
}

int CTourProjectConfig::store()
{
    bool number = false;
    const int stay = m_stay->text().toInt(&number);
    // Empty or non-numeric text fails the conversion and gets the same message as a stay that is
    // too short, such as 14. A value such as 130 passes here and is left to the bounds check
    // below.
    if (!number || stay < kMinStayTime) {
        showMessage(tr("stay time max more than 15 seconds"));
        return 0;
    }
    // Nor is a stay above the top ever stored, however the field came to hold it.
    const QString refusal = kit::numberRefusal(m_stay);
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return 0;
    }
    // The channel bindings are in the record already, so only the window count, stay time and name
    // are collected here.
    m_project.WindowMode = m_grid->requestedWndNum();
    m_project.StayTime = stay;
    const QString name = m_name->text();
    // The quote is looked for before copyName, so a refused name does not reach the record.
    if (name.contains(QLatin1Char('\''))) {
        showMessage(tr("name can't contains American single quotes!"));
        return 0;
    }
    copyName(m_project.Name, name);
    CGlobalLogic* logic = CGlobalLogic::instance();
    const int result = m_editedIndex < 0 ? logic->appendTourProject(m_project)
                                         : logic->editTourProject(m_editedIndex, m_project);
    // A refused save keeps the dialog and the operator's edits, and leaves the tile as stored.
    if (result <= 0)
        showMessage(QStringLiteral("%1: %2").arg(tr("Save failed"), CGlobalLogic::errorString(result)));
    return result;
}

// The signal goes out only once the project is stored, and a failed store returns early with the
// dialog still open.
void CTourProjectConfig::onSave()
{
    if (store() <= 0)
        return;
    emit projectEdited(m_project);
    close();
}

void CTourProjectConfig::onContinue()
{
    if (store() <= 0)
        return;
    // The next save must append a new project, even if the one just stored was an edit of an
    // existing one.
    m_editedIndex = -1;
    // This has to come before loadProject, which overwrites m_project with the next blank project.
    emit projectEdited(m_project);
    loadProject(m_editedIndex);
}

// ---- plan name form --------------------------------------------------------------------------

CTourSchemeDlg::CTourSchemeDlg(QWidget* parent) : QDialog(parent)
{
    resize(362, 283);
    setObjectName(QStringLiteral("CTourSchemeDlg"));
    setWindowTitle(QStringLiteral("CTourSchemeDlg"));
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("widget"));
    // The dialog itself has no layout, so the holder keeps this fixed rectangle when the dialog is
    // resized.
    holder->setGeometry(20, 20, 337, 268);
    auto* grid = new QGridLayout(holder);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* planLabel = new QLabel(tr("Plan name:"), holder);
    planLabel->setObjectName(QStringLiteral("lbPlanName"));
    grid->addWidget(planLabel, 0, 0);
    m_planName = new QLineEdit(holder);
    m_planName->setObjectName(QStringLiteral("lePlanName"));
    grid->addWidget(m_planName, 0, 1, 1, 3);
    auto* descriptionLabel = new QLabel(tr("Description:"), holder);
    descriptionLabel->setObjectName(QStringLiteral("lbDescription"));
    grid->addWidget(descriptionLabel, 1, 0);
    m_description = new QTextEdit(holder);
    m_description->setObjectName(QStringLiteral("teDescription"));
    grid->addWidget(m_description, 1, 1, 2, 3);
    // The vertical spacer takes the height beside the text box and keeps the label at its top; the
    // horizontal one pushes the two buttons to the right.
    grid->addItem(new QSpacerItem(20, 168, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    grid->addItem(new QSpacerItem(68, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 3, 0, 1, 2);
    auto* ok = new QPushButton(tr("OK"), holder);
    ok->setObjectName(QStringLiteral("btnOK"));
    grid->addWidget(ok, 3, 2);
    auto* cancel = new QPushButton(tr("Cancel"), holder);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    grid->addWidget(cancel, 3, 3);
    connect(ok, &QPushButton::clicked, this, &CTourSchemeDlg::onOKBtnClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Ends the dialog with the Accepted result, where Cancel ends it with Rejected.
void CTourSchemeDlg::onOKBtnClicked()
{
    accept();
}
