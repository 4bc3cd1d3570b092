#pragma once
// CModelManager: the shared item models through which pages show devices, groups, channels, LAN
// search results, saved views and alarms. Pages ask for a model by its Model_Type and put a view
// on it; the manager keeps every model in step with the facade's signals, so one library event
// updates every page that shows it. Everything here runs in the GUI thread.
#include "gui/app/PelkoMetaTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class QStandardItem;
class QStandardItemModel;

enum Model_Type
{
    MODEL_DEVICE_TREE = 0,
    MODEL_CHECK_TREE = 1,
    MODEL_TVWALL_DIGITAL_TREE = 2,
    MODEL_TVWALL_ANALOG_TREE = 3,
    MODEL_ALARM_CONFIG_TREE = 4,
    MODEL_LAN_SEARCH = 5,
    MODEL_DEVICE_LIST = 6,
    MODEL_VIEW_LIST = 7,
    MODEL_ALARM_LIST = 8,
    MODEL_EMAP = 9,
    MODEL_PLAN_LIST = 10,
    MODEL_BATCH_UPGRADE = 11,
};

// Item roles of the shared models, counted from Qt::UserRole. (Qt 6's UserRole is 256; the
// offsets are what pages rely on.) Which item carries which is written beside each builder.
namespace ModelRole {
enum : int
{
    ViewIdOrProcessed = Qt::UserRole + 1, // view id (saved views); processed flag (alarm list, column 1)
    Name = Qt::UserRole + 2,              // display name (trees); identity key (device lists)
    Id = Qt::UserRole + 3,                // group, device or channel id (trees); device id (lists)
    NodeKind = Qt::UserRole + 4,          // 0 group, 1 device, 2 channel
    NoChannelRows = Qt::UserRole + 5,     // 1 on a single-channel device shown without channel rows
    Online = Qt::UserRole + 6,            // device: online flag; channel: its device's id
    DeviceType = Qt::UserRole + 7,
    ModelNumber = Qt::UserRole + 8, // the model a row of the TV-wall trees belongs to (2 or 3)
    DeviceName = Qt::UserRole + 9,  // device name (device list); address (LAN list)
    Address = Qt::UserRole + 10,
    Port = Qt::UserRole + 11,
    CloudId = Qt::UserRole + 12, // cloud id or serial number
    Mac = Qt::UserRole + 13,
    Vendor = Qt::UserRole + 14,
    ListDeviceType = Qt::UserRole + 15,
    Status = Qt::UserRole + 16,      // device status (batch upgrade); 0 on LAN results
    LanReserved = Qt::UserRole + 17, // -1 on LAN results
    UserName = Qt::UserRole + 18,
    Password = Qt::UserRole + 19,
    GroupId = Qt::UserRole + 20,
    Playing = Qt::UserRole + 21, // playing flag of a channel or a single-channel device
    Stream = Qt::UserRole + 30,  // 0 main, 1 extra, 2 none
    Mask = Qt::UserRole + 33,
    Gateway = Qt::UserRole + 34,
    FishEye = Qt::UserRole + 44,
    FishEyeValue = Qt::UserRole + 45,
    OfflineReason = Qt::UserRole + 46, // device (trees): why its last login failed; empty otherwise
};
} // namespace ModelRole

class CModelManager : public QObject
{
    Q_OBJECT

public:
    static CModelManager* instance();
    static void releaseInstance();

    QStandardItemModel* getModel(int type) const;
    QStandardItem* findGroupItem(int type, long groupID) const;
    QStandardItem* findDeviceItem(int type, long deviceID) const;
    QStandardItem* findChannelItem(int type, long deviceID, int channel, int kind) const;
    QString channelName(long deviceID, int channel);
    void setChildrenCheckState(QStandardItem* item, bool checked);

    // Channel-name requests whose answer has not arrived yet (each owns a 4096-byte buffer).
    int pendingChannelNameRequests() const { return int(m_channelNameBuffers.size()); }

signals:
    void updateUnprocessedAlarmNum(int total, int unprocessed);
    void getChannelName(long deviceID, char* names);
    void removeDevice(long deviceID);

public slots:
    void onTreeItemChanged(QStandardItem* item);
    void onTreeCheckChildChanged(QStandardItem* item);
    void onDeviceAdded(Pelko_DeviceInfo device);
    void onDeviceRemoved(Pelko_DeviceInfo device);
    void onGroupRemoved(long groupID);
    void onUpdateDeviceInfo(Pelko_DeviceInfo device);
    void onGroupAdded(Pelko_DeviceGroupInfo group);
    void onDeviceConnected(long deviceID);
    void onDeviceDisconnected(long deviceID);
    void onRealPlayStarted(long deviceID, int channel, int stream);
    void onRealPlayStoped(long deviceID, int channel);
    void onVideoChannelRecordStatusChannged(long deviceID, int channel, int status);
    void onDeviceSearched(Pelko_LanDeviceInfo info, int ipv6);
    void onDeviceStatusChanged(long deviceID, int state);
    void onStartSearchDevice();
    void onViewProjectAdded(int id, QString name);
    void onClearViewProjects();
    void onAlarmInfo(Pelko_LogInfo alarm);
    void onProcessSatusChanged(int row, bool processed);
    void onClearList();
    void onUpdateChannelName(long deviceID, char* names, int result);
    void onOutputModeConfigChanged(long deviceID, int value);
    void onUpdateFishEyeEnable(long deviceID, bool enabled, int value, int condition);

private:
    CModelManager();
    ~CModelManager() override;

    // Tree steps (device trees, models 0-4).
    void addDeviceToTrees(const Pelko_DeviceInfo& device);
    void removeDeviceFromTrees(const Pelko_DeviceInfo& device);
    void updateDeviceInTrees(const Pelko_DeviceInfo& device);
    // Moves a device's row to the record's group (when the tree knows it) and refreshes its texts.
    void placeDeviceRow(int type, QStandardItem* item, const Pelko_DeviceInfo& device);
    // The trees' device rows say why the device's last login failed (state < 0), or nothing.
    void showLoginResultInTrees(long deviceID, int state);
    void enterTvwallDevice(int type, const Pelko_DeviceInfo& device, const QString& icon);
    void requestChannelNames(long deviceID);

    // List steps (device list and batch upgrade, models 6 and 11).
    void addDeviceToLists(const Pelko_DeviceInfo& device);
    void removeDeviceFromLists(long deviceID);
    void updateDeviceInLists(const Pelko_DeviceInfo& device);
    QString groupText(long groupID);

    int countUnprocessedAlarms() const;
    const QStringList& alarmKindTexts();
    const QStringList& alarmStateWords();

    QStandardItemModel* m_deviceTreeModel = nullptr;
    QStandardItemModel* m_checkTreeModel = nullptr;
    QStandardItemModel* m_tvwallDigitalTreeModel = nullptr;
    QStandardItemModel* m_tvwallAnalogTreeModel = nullptr;
    QStandardItemModel* m_lanSearchModel = nullptr;
    QStandardItemModel* m_deviceListModel = nullptr;
    QStandardItemModel* m_viewListModel = nullptr;
    QStandardItemModel* m_alarmConfigTreeModel = nullptr;
    QStandardItemModel* m_alarmListModel = nullptr;
    QStandardItemModel* m_emapModel = nullptr;
    QStandardItemModel* m_planListModel = nullptr;
    QStandardItemModel* m_batchUpgradeModel = nullptr;
    int m_unprocessedAlarmNum = 0;

    bool m_hasVendorColumn = false;
    QStringList m_alarmKindTexts;
    QStringList m_alarmStateWords;
    // The library writes a request's names on its own thread until it answers; the buffer is
    // ours until then and is released with the answer, whatever the answer says.
    std::map<char*, std::unique_ptr<char[]>> m_channelNameBuffers;
};
