#pragma once
// The device tree panel: groups, devices and channels from the shared tree models, and on the
// live-view pages the list of saved views. It turns clicks, double clicks, check-box changes and
// context-menu commands into signals carrying a device id and a channel; the page that embeds it
// decides what to do with them. The tree mode, fixed at construction, picks the model and what
// each gesture means:
//   0 live-view pages          6 tour project dialog
//   1 playback search (device) 7 device configuration window
//   2 playback search (local)  8 record-plan device assignment
//   3 alarm-linkage plan forms 4, 5 no user
#include <QFrame>
#include <QList>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>

class CMyListView;
class FilterWidget;
class QAction;
class QMenu;
class QSignalMapper;
class QStandardItemModel;
class QToolButton;

// Where a tree operation comes from: the live-view page applies its automatic stream rule to a
// double click and keeps the stream the menu asked for.
enum Triggered_Source
{
    Triggered_DoubleClick = 0,
    Triggered_Menu = 1,
};

// One checked channel of the checkable tree; channel 0 stands for a single-channel device.
struct sCheckedChannel
{
    long deviceID = 0;
    int channel = 0;
    bool operator==(const sCheckedChannel& other) const
    {
        return deviceID == other.deviceID && channel == other.channel;
    }
};

// Operation codes of the tree (also the data of its context-menu actions).
namespace TreeOp {
enum : int
{
    PlayMain = 0,
    PlayExtra = 1,
    Stop = 2,
    PlayDeviceMain = 3,
    PlayDeviceExtra = 4,
    StopDevice = 5,
    Reboot = 8,
    SyncTime = 9,
    RemoveGroup = 10,
    Talk = 11,
    Config = 12,
    SyncGroupTime = 13,
    AddToRecordPlan = 14,
};
} // namespace TreeOp

class CDeviceTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit CDeviceTreeView(QWidget* parent);

    // Makes the index current and reports it as a left click.
    void clickIndex(const QModelIndex& index);

signals:
    void leftClicked(QModelIndex index);
    void rightClicked(QModelIndex index);
    void checkChanged(QModelIndex index);
    void triggerBackContext();
    void dragStart();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int m_pressX = 0;
    int m_pressY = 0;
};

class CDeviceTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CDeviceTreeDelegate(QTreeView* view);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeView* m_view;
};

class CDeviceTree : public QFrame
{
    Q_OBJECT

public:
    CDeviceTree(QWidget* parent, int treeMode);

    int treeMode() const { return m_treeMode; }
    CDeviceTreeView* view() const { return m_view; }
    FilterWidget* filterWidget() const { return m_filter; }
    // The shared model this tree shows (model 0 or the checkable model 1).
    QStandardItemModel* model() const;
    QModelIndex lastIndex() const { return m_lastIndex; }

    void selectDevice(long deviceID);

    // Adds the context-menu entries of the item to the menu (each action's data is its
    // operation code) and stores the item as the one menu commands act on.
    void fillContextMenu(QMenu* menu, const QModelIndex& index);

    // How a context menu runs: modally at the cursor unless a test puts its own runner here
    // (the runner may trigger one of the menu's actions). An empty function restores the default.
    using MenuRunner = std::function<void(QMenu*)>;
    static void setMenuRunner(MenuRunner runner);
    static void runMenu(QMenu* menu);

signals:
    void realPlay(long lDeviceID, int nChannel, int nStream, int nSource);
    void stopRealPlay(long lDeviceID, int nChannel);
    void playDevice(long lDeviceID, int nStream);
    void stopDevice(long lDeviceID);
    void rebootDevice(long lDeviceID);
    void synDeviceTime(long lDeviceID);
    void syncDeviceTimeByGroup(long lGroupID);
    void removeGroup(long lGroupID);
    void talk(long lDeviceID);
    void config(long lDeviceID);
    void GetRecordDevice(long lDeviceID, int nChannel);
    void GetRecordLocal(long lDeviceID, int nChannel);
    void channelClicked(long lDeviceID, int nChannel);
    void changedCheck(QModelIndex index);
    void clearSourcetable();
    void doubleClickedChannel(long lDeviceID, int nChannel);
    void addDeviceToRecordPlan(long lDeviceID, int nChannel, QString strName);

public slots:
    void onCommand(QAction* action);
    void onDeviceOperation(int nType, long id, int channel, Triggered_Source emSource);
    void onDoubleClicked(const QModelIndex& index);
    void onLeftClicked(const QModelIndex& index);
    void onRightClicked(const QModelIndex& index);
    void onCheckChanged(const QModelIndex& index);
    void onRowsInsert(const QModelIndex& parent, int first, int last);

private:
    int m_treeMode;
    FilterWidget* m_filter = nullptr;
    CDeviceTreeView* m_view = nullptr;
    // A persistent index: the shared models drop rows under the panel at any time.
    QPersistentModelIndex m_lastIndex;
};

class CDeviceTreeWidget : public QFrame
{
    Q_OBJECT

public:
    CDeviceTreeWidget(QWidget* parent, int treeMode);

    int treeMode() const { return m_treeMode; }
    CDeviceTree* tree() const { return m_tree; }
    CMyListView* viewList() const { return m_viewList; }
    QToolButton* devicesButton() const { return m_devicesButton; }
    QToolButton* viewButton() const { return m_viewButton; }

    // Every checked channel of the checkable tree, in tree order; empty when none is checked.
    QList<sCheckedChannel> getCheckedChannels() const;
    void selectDevice(long deviceID);

signals:
    void realPlay(long lDeviceID, int nChannel, int nStream, int nSource);
    void stopRealPlay(long lDeviceID, int nChannel);
    void playDevice(long lDeviceID, int nStream);
    void stopDevice(long lDeviceID);
    void rebootDevice(long lDeviceID);
    void synDeviceTime(long lDeviceID);
    void syncDeviceTimeByGroup(long lGroupID);
    void talk(long lDeviceID);
    void removeGroup(long lGroupID);
    void channelClicked(long lDeviceID, int nChannel);
    void doubleClickedChannel(long lDeviceID, int nChannel);
    void clearSourcetable();
    void addDeviceToRecordPlan(long lDeviceID, int nChannel, QString strName);
    void channelSelected(long lDeviceID, int nChannel);
    void noticeHasSelectedChannels(bool has);
    void changedChannelCheck(long lDeviceID, int nChannel);
    void doubleClickedView(int viewID);

public slots:
    void onGetSelectedChannels();
    void onChangedCheck(const QModelIndex& index);
    void onChangeDeviceTreeStatue(int) {}
    void onViewRowDoubleClicked(const QModelIndex& index);
    void onViewRowClicked(const QModelIndex& index);
    void onViewRightClicked(const QModelIndex& index);
    void onViewCommand(int command);
    void onSelectDeviceChannel(long deviceID, int channel);

private:
    int m_treeMode;
    QToolButton* m_devicesButton = nullptr;
    CDeviceTree* m_tree = nullptr;
    QToolButton* m_viewButton = nullptr;
    CMyListView* m_viewList = nullptr;
    QAction* m_removeAction = nullptr;
    QSignalMapper* m_mapper = nullptr;
    QPersistentModelIndex m_viewIndex;
};
