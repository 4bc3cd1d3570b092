/*
 * Shows groups, devices and channels as a tree and turns clicks, check marks and menu commands on
 * its rows into signals. The view reports mouse actions, the frame around it reads the row's data
 * roles and decides by tree mode what they mean, and onDeviceOperation emits the matching signal
 * for double clicks and menu commands alike. The outer panel passes signals on, adds a list of
 * views, and walks the check marks to report the checked channels. The models come from
 * CModelManager. The last row acted on is remembered, because a menu command arrives without its
 * row.
 */
#include "gui/liveview/CDeviceTreeWidget.h"

#include "gui/app/GlobalData.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/liveview/FilterWidget.h"
#include "gui/widgets/CMyListView.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalMapper>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Width in pixels, from the left edge of a row's content, in which a release toggles the check
// mark.
constexpr int kCheckStripWidth = 25;
// Stands for a row that plays nothing; in the Stream role 0 is the main stream and 1 the extra
// stream.
constexpr int kStreamNone = 2;
constexpr int kVendorOwn = 0;
constexpr int kVendorDahua = 3;

enum NodeKind
{
    NodeGroup = 0,
    NodeDevice = 1,
    NodeChannel = 2,
};

// A missing role or an invalid index reads as 0, which is NodeGroup, so callers check the index
// first.
int nodeKind(const QModelIndex& index)
{
    return index.data(ModelRole::NodeKind).toInt();
}

long idOf(const QModelIndex& index)
{
    return long(index.data(ModelRole::Id).toLongLong());
}

// On a channel item the device id sits where a device item keeps its online flag.
long parentDeviceOf(const QModelIndex& index)
{
    return long(index.data(ModelRole::Online).toLongLong());
}

// Such a device has no channel rows below it; the row stands for its only channel, which is played
// as channel 0.
bool isSingleChannel(const QModelIndex& index)
{
    return index.data(ModelRole::NoChannelRows).toInt() == 1;
}

// Meaningful on device rows only: on a channel row this role holds the device id, and any positive
// id would pass as online.
bool isOnline(const QModelIndex& index)
{
    return index.data(ModelRole::Online).toInt() > 0;
}

bool isPlaying(const QModelIndex& index)
{
    return index.data(ModelRole::Playing).toInt() != 0;
}

// Modes 0, 6, 7 and 8 show the plain device tree and the others the one with check marks. Whether
// the panel offers the view list is a separate question: mode 3 has check marks and the list, mode
// 8 has neither.
bool usesCheckableModel(int mode)
{
    return mode != 0 && mode != 6 && mode != 7 && mode != 8;
}

bool hasViewList(int mode)
{
    return mode != 1 && mode != 2 && mode != 7 && mode != 8;
}

// The device's protocol and talk state as the global UI state knows them; the model's copy of
// the vendor when the device has no entry there yet.
struct DeviceRunState
{
    int vendor = kVendorOwn;
    bool talking = false;
};

DeviceRunState runStateOf(long deviceID, const QModelIndex& item)
{
    // An entry in the global state wins over the row in full; without one only the vendor can come
    // from the row, and talking stays false.
    DeviceRunState state;
    if (const sDeviceState* known = CGlobalData::instance()->findDeviceState(deviceID)) {
        state.vendor = known->vendor;
        state.talking = known->talking;
    } else if (item.data(ModelRole::Vendor).isValid()) {
        state.vendor = item.data(ModelRole::Vendor).toInt();
    }
    return state;
}

// The code travels in the action's data, from which onCommand reads it back, so the translated
// text plays no part in choosing the operation.
QAction* addCommand(QMenu* menu, const QString& text, int code)
{
    QAction* action = menu->addAction(text);
    action->setData(code);
    return action;
}

QAction* addCheckableCommand(QMenu* menu, const QString& text, int code, bool checked)
{
    QAction* action = addCommand(menu, text, code);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

CDeviceTree::MenuRunner& menuRunner()
{
    // One runner serves every tree in the process; while it is empty, runMenu shows the menu
    // itself.
    static CDeviceTree::MenuRunner runner;
    return runner;
}

// Walks the checkable model: groups in row order, their devices in row order. A device that is
// fully checked (or, with wholeGroups, sits in a fully checked group) gives all its channels.
QList<sCheckedChannel> walkChecked(const QStandardItemModel* model, bool wholeGroups)
{
    QList<sCheckedChannel> out;
    if (!model)
        return out;
    for (int g = 0; g < model->rowCount(); ++g) {
        const QStandardItem* group = model->item(g);
        if (!group || group->data(ModelRole::NodeKind).toInt() != NodeGroup)
            continue;
        const bool groupChecked = wholeGroups && group->checkState() == Qt::Checked;
        for (int d = 0; d < group->rowCount(); ++d) {
            const QStandardItem* device = group->child(d);
            if (!device)
                continue;
            const long id = long(device->data(ModelRole::Id).toLongLong());
            // A device taken whole is expanded without looking at the marks of its rows: device 12
            // with four channel rows gives (12, 0) to (12, 3), and as a device without channel
            // rows it gives just (12, 0).
            if (groupChecked || device->checkState() == Qt::Checked) {
                if (device->data(ModelRole::NoChannelRows).toInt() == 1)
                    out.append({id, 0});
                else
                    for (int c = 0; c < device->rowCount(); ++c)
                        out.append({id, c});
                continue;
            }
            // A partly checked device is not equal to Qt::Checked and lands here. The row position
            // serves as the channel number, so channel rows must stand in channel order without
            // gaps.
            for (int c = 0; c < device->rowCount(); ++c) {
                const QStandardItem* channel = device->child(c);
                if (channel && channel->checkState() == Qt::Checked)
                    out.append({id, c});
            }
        }
    }
    return out;
}

} // namespace

// ---- the view --------------------------------------------------------------------------------

CDeviceTreeView::CDeviceTreeView(QWidget* parent) : QTreeView(parent) {}

// Selects a row from code in the way a left press does: the row becomes current first, then the
// same signal goes out.
void CDeviceTreeView::clickIndex(const QModelIndex& index)
{
    setCurrentIndex(index);
    emit leftClicked(index);
}

void CDeviceTreeView::mousePressEvent(QMouseEvent* event)
{
    // The base class runs first because it moves the current index to the pressed row, which is
    // what the code below reads.
    QTreeView::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        m_pressX = at.x();
        m_pressY = at.y();
    }
    const QModelIndex current = currentIndex();
    // A press beside the current row (on empty space, or on an expander) is no click on it.
    if (current.isValid() && !visualRect(current).contains(at))
        return;
    // buttons() holds everything pressed at the moment, so the comparison lets through a single
    // held button; with left and right down together neither signal goes out.
    if (event->buttons() == Qt::RightButton) {
        // With no row under it and none current, a right press is no click on a row: its release
        // asks for the menu of the empty space (triggerBackContext) instead.
        if (current.isValid())
            emit rightClicked(current);
    } else if (event->buttons() == Qt::LeftButton) {
        // An index that is not valid is sent too; onLeftClicked stores it and so forgets the row
        // remembered before.
        emit leftClicked(current);
    }
}

void CDeviceTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (index.isValid() && index.data(Qt::CheckStateRole).isValid()) {
        const QRect item = visualRect(index);
        // The strip is 26 pixels wide with its left edge included: for a row whose content starts
        // at x = 30, x from 30 to 55 toggles the mark and 56 does not.
        const QRect strip(item.left(), item.top(), kCheckStripWidth + 1, item.height());
        if (strip.contains(at)) {
            const auto old = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
            const Qt::CheckState state = old == Qt::Unchecked ? Qt::Checked : Qt::Unchecked;
            // The model is changed before the signal, so listeners read the new state. A partly
            // checked row becomes unchecked. The base class is left out for this release, as its
            // delegate could toggle a user-checkable item a second time.
            model()->setData(index, int(state), Qt::CheckStateRole);
            emit checkChanged(index);
            return;
        }
    }
    if (event->button() == Qt::RightButton && !index.isValid()) {
        emit triggerBackContext();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void CDeviceTreeView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        const QPoint moved = event->position().toPoint() - QPoint(m_pressX, m_pressY);
        // The distance is the sum of both axes: with a start distance of 10, a move from (40, 30)
        // to (46, 35) makes 11 and counts as a drag. The signal goes out on each such move while
        // the button stays down, not once per press.
        if (moved.manhattanLength() >= QApplication::startDragDistance()) {
            emit dragStart();
            // A listener that ran a drag has seen the button let go: the release went to the
            // drag, not to the view. The press ends here; handed on, this move would start a
            // selection by dragging that the next press on another row is taken for part of.
            if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
                setState(NoState);
                return;
            }
        }
    }
    QTreeView::mouseMoveEvent(event);
}

// ---- the delegate ----------------------------------------------------------------------------

CDeviceTreeDelegate::CDeviceTreeDelegate(QTreeView* view) : QStyledItemDelegate(view), m_view(view)
{
    QFont font = m_view->font();
    font.setPointSize(10);
    m_view->setFont(font);
}

QSize CDeviceTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(20);
    return size;
}

// ---- the tree frame --------------------------------------------------------------------------

CDeviceTree::CDeviceTree(QWidget* parent, int treeMode) : QFrame(parent), m_treeMode(treeMode)
{
    setObjectName(QStringLiteral("DeviceTreeFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 5, 3, 3);
    layout->setSpacing(5);

    // The filter box is built but nothing feeds it in this version; it stays hidden.
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(0);
    m_filter = new FilterWidget(this, 1);
    m_filter->setFixedHeight(20);
    filterRow->addWidget(m_filter);
    layout->addLayout(filterRow);
    m_filter->hide();

    m_view = new CDeviceTreeView(this);
    m_view->setIndentation(15);
    // The view does not take ownership of a delegate; this one lives as long as the view because
    // it is created as its child.
    m_view->setItemDelegate(new CDeviceTreeDelegate(m_view));
    layout->addWidget(m_view);

    QStandardItemModel* shown = model();
    m_view->setModel(shown);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setAutoExpandDelay(800);
    m_view->setAnimated(true);
    m_view->setHeaderHidden(true);
    // Opens the rows present now; onRowsInsert opens the parents of those that come later.
    m_view->expandAll();
    m_view->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_view->setDragEnabled(false);
    m_view->setAcceptDrops(false);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);

    connect(m_view, &QTreeView::doubleClicked, this, &CDeviceTree::onDoubleClicked);
    connect(m_view, &CDeviceTreeView::leftClicked, this, &CDeviceTree::onLeftClicked);
    connect(m_view, &CDeviceTreeView::rightClicked, this, &CDeviceTree::onRightClicked);
    connect(m_view, &CDeviceTreeView::checkChanged, this, &CDeviceTree::onCheckChanged);
    connect(shown, &QAbstractItemModel::rowsInserted, this, &CDeviceTree::onRowsInsert);
    // This signal goes straight to the global logic and is not passed on by the outer panel.
    connect(this, &CDeviceTree::config, CGlobalLogic::instance(), &CGlobalLogic::config);
}

QStandardItemModel* CDeviceTree::model() const
{
    return CModelManager::instance()->getModel(usesCheckableModel(m_treeMode) ? MODEL_CHECK_TREE
                                                                              : MODEL_DEVICE_TREE);
}

void CDeviceTree::setMenuRunner(MenuRunner runner)
{
    menuRunner() = std::move(runner);
}

// The callers here keep the menu on the stack, so a runner has to be done with it when it returns,
// as exec() is.
void CDeviceTree::runMenu(QMenu* menu)
{
    if (menuRunner())
        menuRunner()(menu);
    else
        menu->exec(QCursor::pos());
}

void CDeviceTree::selectDevice(long deviceID)
{
    // The lookup is in the plain tree. In the modes that show the checkable one the item belongs
    // to another model, and nothing is selected.
    QStandardItem* item = CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, deviceID);
    if (!item || item->model() != m_view->model())
        return;
    m_view->clickIndex(item->index());
}

void CDeviceTree::onRowsInsert(const QModelIndex& parent, int, int)
{
    m_view->expand(parent);
}

void CDeviceTree::onLeftClicked(const QModelIndex& index)
{
    m_lastIndex = index;
    if (!index.isValid())
        return;
    const long device = parentDeviceOf(index);
    const int channel = index.data(ModelRole::Id).toInt();
    switch (m_treeMode) {
    case 1:
        emit GetRecordDevice(device, channel);
        return;
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
        emit GetRecordLocal(device, channel);
        return;
    case 0:
    case 6:
    case 7:
        break;
    default:
        return;
    }
    switch (nodeKind(index)) {
    case NodeChannel:
        emit channelClicked(device, channel);
        break;
    case NodeDevice:
        // Device 12, when online, is sent as (12, 0) if it has a single channel and as (12, -1) if
        // it has several. An offline device is sent as device 0, as a group is.
        emit channelClicked(isOnline(index) ? idOf(index) : 0, isSingleChannel(index) ? 0 : -1);
        break;
    default:
        emit channelClicked(0, -1);
        break;
    }
}

void CDeviceTree::onDoubleClicked(const QModelIndex& index)
{
    if (m_treeMode != 0 && m_treeMode != 6 && m_treeMode != 8)
        return;
    m_lastIndex = index;
    if (!index.isValid())
        return;
    long device = 0;
    int channel = 0;
    bool playing = false;
    switch (nodeKind(index)) {
    case NodeChannel:
        device = parentDeviceOf(index);
        channel = index.data(ModelRole::Id).toInt();
        playing = isPlaying(index);
        break;
    case NodeDevice:
        // A multi-channel device only expands or collapses.
        if (!isSingleChannel(index))
            return;
        if (m_treeMode != 6 && !isOnline(index))
            return;
        device = idOf(index);
        playing = isPlaying(index);
        break;
    case NodeGroup:
        if (m_treeMode == 0)
            return;
        break;
    default:
        return;
    }
    // In mode 0 a double click works as a switch. On channel 2 of device 12 it ends in realPlay
    // for main stream 0, and once the row is marked as playing the next one ends in
    // stopRealPlay(12, 2). In mode 6 it asks to play either way.
    int op = TreeOp::PlayMain;
    if (m_treeMode == 8)
        op = TreeOp::AddToRecordPlan;
    else if (m_treeMode == 0 && playing)
        op = TreeOp::Stop;
    onDeviceOperation(op, device, channel, Triggered_DoubleClick);
}

void CDeviceTree::onCheckChanged(const QModelIndex& index)
{
    m_lastIndex = index;
    if (m_treeMode == 3 || m_treeMode == 4 || m_treeMode == 5) {
        // The clear goes out before changedCheck, because that makes the panel send the whole list
        // of checked channels again; the other way round the fresh list would be cleared.
        emit clearSourcetable();
        emit changedCheck(index);
    }
}

// Fills the menu for a row and shows nothing itself. An empty menu means that the row has no
// commands, and onRightClicked relies on that. The row is remembered for onCommand.
void CDeviceTree::fillContextMenu(QMenu* menu, const QModelIndex& index)
{
    m_lastIndex = index;
    if (!index.isValid() || (m_treeMode != 0 && m_treeMode != 6))
        return;
    const bool live = m_treeMode == 0;
    const int kind = nodeKind(index);
    if (kind == NodeGroup) {
        if (idOf(index) != 0)
            addCommand(menu, tr("Remove"), TreeOp::RemoveGroup);
        addCommand(menu, tr("Sync all device System Time"), TreeOp::SyncGroupTime);
        return;
    }
    if (kind == NodeDevice && !isSingleChannel(index)) {
        if (!live || !isOnline(index))
            return;
        const long device = idOf(index);
        const DeviceRunState state = runStateOf(device, index);
        addCommand(menu, tr("OpenAll By Main Stream"), TreeOp::PlayDeviceMain);
        addCommand(menu, tr("OpenAll By Sub Stream"), TreeOp::PlayDeviceExtra);
        addCommand(menu, tr("CloseAll Channels"), TreeOp::StopDevice);
        addCommand(menu, tr("Reboot Device"), TreeOp::Reboot);
        addCommand(menu, tr("Sync The System Time"), TreeOp::SyncTime);
        if (state.vendor == kVendorOwn)
            addCheckableCommand(menu, tr("Talk"), TreeOp::Talk, state.talking);
        addCommand(menu, tr("Config"), TreeOp::Config);
        return;
    }
    if (kind == NodeDevice && !isOnline(index))
        return;
    if (kind != NodeDevice && kind != NodeChannel)
        return;
    QAction* mainStream = addCheckableCommand(menu, tr("Main Stream"), TreeOp::PlayMain, false);
    QAction* extraStream = addCheckableCommand(menu, tr("Extra Stream"), TreeOp::PlayExtra, false);
    if (!live)
        return;
    // A row without a stream value counts as playing nothing, so neither entry is marked and Close
    // is left out. A value of 1 marks Extra Stream and adds Close.
    const int stream =
        index.data(ModelRole::Stream).isValid() ? index.data(ModelRole::Stream).toInt() : kStreamNone;
    mainStream->setChecked(stream == 0);
    extraStream->setChecked(stream == 1);
    if (stream != kStreamNone)
        addCommand(menu, tr("Close"), TreeOp::Stop);
    // Channel rows stop here: the commands below act on a device, and for a device with several
    // channels they stand on its own row.
    if (kind != NodeDevice)
        return;
    const long device = idOf(index);
    const DeviceRunState state = runStateOf(device, index);
    if (state.vendor != kVendorOwn && state.vendor != kVendorDahua)
        return;
    addCommand(menu, tr("Reboot Device"), TreeOp::Reboot);
    addCommand(menu, tr("Sync The System Time"), TreeOp::SyncTime);
    addCheckableCommand(menu, tr("Talk"), TreeOp::Talk, state.talking);
    addCommand(menu, tr("Config"), TreeOp::Config);
}

void CDeviceTree::onRightClicked(const QModelIndex& index)
{
    if (m_treeMode != 0 && m_treeMode != 6)
        return;
    QMenu menu(this);
    fillContextMenu(&menu, index);
    if (menu.actions().isEmpty())
        return;
    connect(&menu, &QMenu::triggered, this, &CDeviceTree::onCommand);
    runMenu(&menu);
}

void CDeviceTree::onCommand(QAction* action)
{
    if (!action || !m_lastIndex.isValid())
        return;
    const QModelIndex index = m_lastIndex;
    const int kind = nodeKind(index);
    if (m_treeMode == 0 && kind != NodeGroup && kind != NodeDevice && kind != NodeChannel)
        return;
    // On a group or device row the Id role is already the id to act on. On a channel row it is the
    // channel number, so the device id has to come from the other role: channel 2 of device 12
    // gives id 12 and channel 2.
    long id = idOf(index);
    int channel = 0;
    if (kind == NodeChannel) {
        id = parentDeviceOf(index);
        channel = index.data(ModelRole::Id).toInt();
    }
    onDeviceOperation(action->data().toInt(), id, channel, Triggered_Menu);
}

// Double clicks and menu commands meet here, one signal for each code. id is a group id for
// RemoveGroup and SyncGroupTime and a device id for the others; emSource is used by the two play
// commands only.
void CDeviceTree::onDeviceOperation(int nType, long id, int channel, Triggered_Source emSource)
{
    switch (nType) {
    case TreeOp::PlayMain:
        emit realPlay(id, channel, 0, emSource);
        break;
    case TreeOp::PlayExtra:
        emit realPlay(id, channel, 1, emSource);
        break;
    case TreeOp::Stop:
        emit stopRealPlay(id, channel);
        break;
    case TreeOp::PlayDeviceMain:
        emit playDevice(id, 0);
        break;
    case TreeOp::PlayDeviceExtra:
        emit playDevice(id, 1);
        break;
    case TreeOp::StopDevice:
        emit stopDevice(id);
        break;
    case TreeOp::Reboot:
        emit rebootDevice(id);
        break;
    case TreeOp::SyncTime:
        emit synDeviceTime(id);
        break;
    case TreeOp::RemoveGroup:
        // Removing a group removes its devices: only a user who may manage devices asks for it.
        if (CGlobalLogic::instance()->getUserPower(Pelko_UserRight_DeviceManger) != 1) {
            showMessage(tr("No Power!"));
            break;
        }
        emit removeGroup(id);
        break;
    case TreeOp::Talk:
        emit talk(id);
        break;
    case TreeOp::Config:
        emit config(id);
        break;
    case TreeOp::SyncGroupTime:
        emit syncDeviceTimeByGroup(id);
        break;
    // In mode 8 the channel's row supplies the name, and a device missing from the plain tree
    // cancels the command. Without a row for the channel, as on a single-channel device, the name
    // stays empty.
    case TreeOp::AddToRecordPlan: {
        QString name;
        if (m_treeMode == 8) {
            QStandardItem* device = CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, id);
            if (!device)
                break;
            if (channel >= 0 && channel < device->rowCount() && device->child(channel))
                name = device->child(channel)->text();
        }
        emit addDeviceToRecordPlan(id, channel, name);
        break;
    }
    default:
        break;
    }
}

// ---- the panel -------------------------------------------------------------------------------

CDeviceTreeWidget::CDeviceTreeWidget(QWidget* parent, int treeMode) : QFrame(parent), m_treeMode(treeMode)
{
    setObjectName(QStringLiteral("DeviceTreeWidget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto titleButton = [this](const QString& text) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("DeviceTreeTitleButton"));
        button->setText(text);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFixedHeight(25);
        return button;
    };
    m_devicesButton = titleButton(tr("Devices"));
    layout->addWidget(m_devicesButton);
    m_tree = new CDeviceTree(this, treeMode);
    layout->addWidget(m_tree);
    m_viewButton = titleButton(tr("View"));
    layout->addWidget(m_viewButton);

    m_viewList = new CMyListView(this);
    m_viewList->setObjectName(QStringLiteral("ViewProjectTable"));
    m_viewList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_viewList->setModel(CModelManager::instance()->getModel(MODEL_VIEW_LIST));
    m_viewList->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    layout->addWidget(m_viewList);
    m_viewList->hide();

    m_removeAction = new QAction(tr("Remove"), this);
    m_mapper = new QSignalMapper(this);
    connect(m_removeAction, &QAction::triggered, m_mapper, qOverload<>(&QSignalMapper::map));
    m_mapper->setMapping(m_removeAction, 0);
    connect(m_mapper, &QSignalMapper::mappedInt, this, &CDeviceTreeWidget::onViewCommand);

    connect(m_devicesButton, &QToolButton::clicked, this, [this] {
        m_tree->show();
        m_viewList->hide();
    });
    connect(m_viewButton, &QToolButton::clicked, this, [this] {
        m_tree->hide();
        m_viewList->show();
    });

    connect(m_tree, &CDeviceTree::realPlay, this, &CDeviceTreeWidget::realPlay);
    connect(m_tree, &CDeviceTree::stopRealPlay, this, &CDeviceTreeWidget::stopRealPlay);
    connect(m_tree, &CDeviceTree::playDevice, this, &CDeviceTreeWidget::playDevice);
    connect(m_tree, &CDeviceTree::stopDevice, this, &CDeviceTreeWidget::stopDevice);
    connect(m_tree, &CDeviceTree::rebootDevice, this, &CDeviceTreeWidget::rebootDevice);
    connect(m_tree, &CDeviceTree::synDeviceTime, this, &CDeviceTreeWidget::synDeviceTime);
    connect(m_tree, &CDeviceTree::syncDeviceTimeByGroup, this, &CDeviceTreeWidget::syncDeviceTimeByGroup);
    connect(m_tree, &CDeviceTree::talk, this, &CDeviceTreeWidget::talk);
    connect(m_tree, &CDeviceTree::removeGroup, this, &CDeviceTreeWidget::removeGroup);
    connect(m_tree, &CDeviceTree::channelClicked, this, &CDeviceTreeWidget::channelClicked);
    connect(m_tree, &CDeviceTree::doubleClickedChannel, this, &CDeviceTreeWidget::doubleClickedChannel);
    connect(m_tree, &CDeviceTree::clearSourcetable, this, &CDeviceTreeWidget::clearSourcetable);
    connect(m_tree, &CDeviceTree::addDeviceToRecordPlan, this, &CDeviceTreeWidget::addDeviceToRecordPlan);
    connect(m_tree, &CDeviceTree::changedCheck, this, &CDeviceTreeWidget::onChangedCheck);
    connect(m_viewList, &QAbstractItemView::doubleClicked, this, &CDeviceTreeWidget::onViewRowDoubleClicked);
    connect(m_viewList, &QAbstractItemView::clicked, this, &CDeviceTreeWidget::onViewRowClicked);
    connect(m_viewList, &CMyListView::rightClicked, this, &CDeviceTreeWidget::onViewRightClicked);

    // Without the headings the user has no button to reach the list, so the tree stays in view.
    if (!hasViewList(treeMode)) {
        m_devicesButton->hide();
        m_viewButton->hide();
        m_viewList->hide();
    }
}

// Reads the checkable model whatever mode this panel has. A checked group alone does not count
// here; its devices or channels need their own marks.
QList<sCheckedChannel> CDeviceTreeWidget::getCheckedChannels() const
{
    return walkChecked(CModelManager::instance()->getModel(MODEL_CHECK_TREE), false);
}

void CDeviceTreeWidget::selectDevice(long deviceID)
{
    m_tree->selectDevice(deviceID);
}

void CDeviceTreeWidget::onGetSelectedChannels()
{
    const QList<sCheckedChannel> checked =
        walkChecked(CModelManager::instance()->getModel(MODEL_CHECK_TREE), false);
    if (checked.isEmpty()) {
        showMessage(tr("Select Some Channels Please!"));
        return;
    }
    // The channels go out one by one and the notice comes last, when a listener has them all. With
    // nothing checked there is a message instead and no signal.
    for (const sCheckedChannel& entry : checked)
        emit channelSelected(entry.deviceID, entry.channel);
    emit noticeHasSelectedChannels(true);
}

// The changed row is ignored and the whole tree walked, since clearSourcetable went out just
// before. Here a fully checked group does count. Removing the last mark therefore brings up the
// message.
void CDeviceTreeWidget::onChangedCheck(const QModelIndex&)
{
    const QList<sCheckedChannel> checked =
        walkChecked(CModelManager::instance()->getModel(MODEL_CHECK_TREE), true);
    if (checked.isEmpty()) {
        showMessage(tr("Select Some Channels Please!"));
        return;
    }
    for (const sCheckedChannel& entry : checked)
        emit changedChannelCheck(entry.deviceID, entry.channel);
    emit noticeHasSelectedChannels(true);
}

void CDeviceTreeWidget::onViewRowDoubleClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    m_viewIndex = index;
    emit doubleClickedView(index.data(ModelRole::ViewIdOrProcessed).toInt());
}

void CDeviceTreeWidget::onViewRowClicked(const QModelIndex& index)
{
    m_viewIndex = index;
}

void CDeviceTreeWidget::onViewRightClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // Kept for onViewCommand, which gets a command number but no row.
    m_viewIndex = index;
    QMenu menu(this);
    menu.addAction(m_removeAction);
    CDeviceTree::runMenu(&menu);
}

void CDeviceTreeWidget::onViewCommand(int command)
{
    if (command != 0 || !m_viewIndex.isValid())
        return;
    const int viewID = m_viewIndex.data(ModelRole::ViewIdOrProcessed).toInt();
    // The row goes only after the global logic reports a result above 0, so a failed removal
    // leaves the list unchanged.
    if (CGlobalLogic::instance()->removeViewProject(viewID) <= 0)
        return;
    if (auto* model = const_cast<QAbstractItemModel*>(m_viewIndex.model()))
        model->removeRow(m_viewIndex.row(), m_viewIndex.parent());
}

void CDeviceTreeWidget::onSelectDeviceChannel(long deviceID, int channel)
{
    QStandardItem* item =
        CModelManager::instance()->findChannelItem(MODEL_DEVICE_TREE, deviceID, channel, NodeChannel);
    // Only the current row moves: unlike clickIndex this sends no leftClicked, so a selection made
    // elsewhere does not come back as a user's click.
    if (item && item->model() == m_tree->view()->model())
        m_tree->view()->setCurrentIndex(item->index());
}
