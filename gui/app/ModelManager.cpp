// The manager itself: the twelve models with their headers, the connections to the facade, the
// lookups and the two device slots that touch several model families.
#include "gui/app/ModelManager.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalData.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/KeptBuffers.h"

#include <QStandardItemModel>

namespace {

CModelManager* g_instance = nullptr;

} // namespace

// Builds the manager on first use. g_instance is set only once the constructor has returned, so
// nothing the constructor runs may call instance(): it would start building a second manager. The
// pointer is tested without a lock, so two threads must not make the first call at once.
CModelManager* CModelManager::instance()
{
    if (!g_instance)
        g_instance = new CModelManager;
    return g_instance;
}

// The pointer stays set while the destructor runs and is null afterwards, so a later instance()
// builds a new manager. Model pointers obtained from getModel() end with the old one.
void CModelManager::releaseInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

CModelManager::CModelManager()
{
    // The manager is the parent of each model, so Qt deletes them with it and getModel() only
    // lends them out.
    m_deviceTreeModel = new QStandardItemModel(this);
    m_checkTreeModel = new QStandardItemModel(this);
    m_tvwallDigitalTreeModel = new QStandardItemModel(this);
    m_tvwallAnalogTreeModel = new QStandardItemModel(this);
    m_lanSearchModel = new QStandardItemModel(this);
    m_deviceListModel = new QStandardItemModel(this);
    m_viewListModel = new QStandardItemModel(this);
    m_alarmConfigTreeModel = new QStandardItemModel(this);
    m_alarmListModel = new QStandardItemModel(this);
    m_emapModel = new QStandardItemModel(this);
    m_planListModel = new QStandardItemModel(this);
    m_batchUpgradeModel = new QStandardItemModel(this);

    // The first call of the facade: creating the manager creates it and starts the library.
    CGlobalLogic* logic = CGlobalLogic::instance();
    // The vendor column exists only when getVendorCap() is above 1. It moves "Group" in the LAN
    // search model from column 4 to column 5, so code that addresses that column by number has to
    // consult this flag.
    m_hasVendorColumn = logic->getVendorCap() > 1;
    // The column over the cloud id or serial number is named by the application setting.
    const QString cloudName = cachedCloudName();
    QStringList lanHeaders{QString(), tr("Name"), cloudName, tr("IP/Port")};
    if (m_hasVendorColumn)
        lanHeaders << tr("Vendor");
    lanHeaders << tr("Group");
    // Setting the labels also gives the empty model its columns. The texts are translated here
    // once, so a translator installed later does not change them by itself.
    m_lanSearchModel->setHorizontalHeaderLabels(lanHeaders);
    m_deviceListModel->setHorizontalHeaderLabels(
        {QString(), tr("Name"), cloudName, tr("IP/Port"), tr("Group"), tr("Status"), tr("Operation")});
    m_alarmListModel->setHorizontalHeaderLabels(
        {tr("No."), tr("Processing Status"), tr("Alarm Type"), tr("Time"), tr("Device"), tr("Channel")});
    m_planListModel->setHorizontalHeaderLabels({tr("Plan Name"), tr("Plan Description"), tr("Operation")});
    m_batchUpgradeModel->setHorizontalHeaderLabels({QString(), tr("Device Name"), tr("Device Status"),
                                                    tr("Device Type"), tr("Group"), tr("Upgrade Progress"),
                                                    tr("Result")});
    m_unprocessedAlarmNum = 0;

    // Check boxes propagate only when a check state changed: a new icon, text or play state
    // of a checked device must not re-check the channels the user unchecked under it.
    connect(m_checkTreeModel, &QStandardItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex&, const QList<int>& roles) {
                // An empty role list means that anything may have changed, so it counts as a check
                // state change.
                if (roles.isEmpty() || roles.contains(Qt::CheckStateRole))
                    onTreeItemChanged(m_checkTreeModel->itemFromIndex(topLeft));
            });
    // This connection leads from the manager to the facade, those below lead the other way. They
    // are made after the models and headers exist, so a slot finds them ready; a signal the facade
    // sent before its connection was made is not received.
    connect(this, &CModelManager::getChannelName, logic, &CGlobalLogic::onGetChannelName);
    connect(logic, &CGlobalLogic::updateChannelNames, this, &CModelManager::onUpdateChannelName);
    connect(logic, &CGlobalLogic::updateFishEyeEnable, this, &CModelManager::onUpdateFishEyeEnable);
    connect(logic, &CGlobalLogic::outputModeConfigChanged, this, &CModelManager::onOutputModeConfigChanged);
    connect(logic, &CGlobalLogic::groupAdded, this, &CModelManager::onGroupAdded);
    connect(logic, &CGlobalLogic::deviceAdded, this, &CModelManager::onDeviceAdded);
    connect(logic, &CGlobalLogic::deviceRemoved, this, &CModelManager::onDeviceRemoved);
    connect(logic, &CGlobalLogic::groupRemoved, this, &CModelManager::onGroupRemoved);
    connect(logic, &CGlobalLogic::deviceConnected, this, &CModelManager::onDeviceConnected);
    connect(logic, &CGlobalLogic::deviceDisconected, this, &CModelManager::onDeviceDisconnected);
    connect(logic, &CGlobalLogic::realPlayStarted, this, &CModelManager::onRealPlayStarted);
    connect(logic, &CGlobalLogic::realPlayStoped, this, &CModelManager::onRealPlayStoped);
    connect(logic, &CGlobalLogic::viewProjectAdded, this, &CModelManager::onViewProjectAdded);
    // The list is read whole again when the user's data is reloaded: it starts empty each time.
    connect(logic, &CGlobalLogic::clearViewProjects, this, &CModelManager::onClearViewProjects);
    connect(logic, &CGlobalLogic::searchedOneDevice, this, &CModelManager::onDeviceSearched);
    connect(logic, &CGlobalLogic::updateDeviceStatus, this, &CModelManager::onDeviceStatusChanged);
    connect(logic, &CGlobalLogic::updateDeviceInfo, this, &CModelManager::onUpdateDeviceInfo);
    // A queued connection has to copy its arguments, which needs their types to be known to Qt.
    qRegisterMetaType<Pelko_LogInfo>("Pelko_LogInfo");
    connect(logic, &CGlobalLogic::alarmInfo, this, &CModelManager::onAlarmInfo);
}

// The buffers are moved out here because the members are destroyed right after this body; one left
// in m_channelNameBuffers would be freed with it.
CModelManager::~CModelManager()
{
    // A channel-name read not answered yet may still be written by the library.
    for (auto& pending : m_channelNameBuffers)
        CKeptBuffers::keep(std::move(pending.second));
}

// findGroupItem() and findDeviceItem() use the result without a null test, so each type they let
// through needs a case here.
QStandardItemModel* CModelManager::getModel(int type) const
{
    switch (type) {
    case MODEL_DEVICE_TREE:
        return m_deviceTreeModel;
    case MODEL_CHECK_TREE:
        return m_checkTreeModel;
    case MODEL_TVWALL_DIGITAL_TREE:
        return m_tvwallDigitalTreeModel;
    case MODEL_TVWALL_ANALOG_TREE:
        return m_tvwallAnalogTreeModel;
    case MODEL_ALARM_CONFIG_TREE:
        return m_alarmConfigTreeModel;
    case MODEL_LAN_SEARCH:
        return m_lanSearchModel;
    case MODEL_DEVICE_LIST:
        return m_deviceListModel;
    case MODEL_VIEW_LIST:
        return m_viewListModel;
    case MODEL_ALARM_LIST:
        return m_alarmListModel;
    case MODEL_EMAP:
        return m_emapModel;
    case MODEL_PLAN_LIST:
        return m_planListModel;
    case MODEL_BATCH_UPGRADE:
        return m_batchUpgradeModel;
    default:
        return nullptr;
    }
}

// Groups are top rows with NodeKind 0. A role that was never set also reads as 0, so a top row of
// another kind must set its NodeKind to be told apart.
QStandardItem* CModelManager::findGroupItem(int type, long groupID) const
{
    // Relies on the tree types forming one unbroken range between these two values; a model type
    // with another layout must stay outside it.
    if (type < MODEL_DEVICE_TREE || type > MODEL_ALARM_CONFIG_TREE)
        return nullptr;
    const QStandardItemModel* model = getModel(type);
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem* item = model->item(row);
        if (item && item->data(ModelRole::NodeKind).toInt() == 0 &&
            item->data(ModelRole::Id).toLongLong() == groupID)
            return item;
    }
    return nullptr;
}

// In the trees a device (NodeKind 1) is looked for exactly one level below the top rows; in the
// two flat lists the item in column 0 carries the id. The first match is returned, and a type of
// neither sort gives null.
QStandardItem* CModelManager::findDeviceItem(int type, long deviceID) const
{
    if (type >= MODEL_DEVICE_TREE && type <= MODEL_ALARM_CONFIG_TREE) {
        const QStandardItemModel* model = getModel(type);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QStandardItem* group = model->item(row);
            if (!group)
                continue;
            for (int child = 0; child < group->rowCount(); ++child) {
                QStandardItem* item = group->child(child);
                if (item && item->data(ModelRole::NodeKind).toInt() == 1 &&
                    item->data(ModelRole::Id).toLongLong() == deviceID)
                    return item;
            }
        }
        return nullptr;
    }
    if (type == MODEL_DEVICE_LIST || type == MODEL_BATCH_UPGRADE) {
        const QStandardItemModel* model = getModel(type);
        for (int row = 0; row < model->rowCount(); ++row) {
            QStandardItem* item = model->item(row, 0);
            if (item && item->data(ModelRole::Id).toLongLong() == deviceID)
                return item;
        }
    }
    return nullptr;
}

// kind is the NodeKind wanted, which keeps children with equal numbers but different kinds apart.
// For a single-channel device without rows the device item comes back whatever channel and kind
// were asked for, so the Id of the result may be the device's and not a channel number.
QStandardItem* CModelManager::findChannelItem(int type, long deviceID, int channel, int kind) const
{
    QStandardItem* device = findDeviceItem(type, deviceID);
    if (!device)
        return nullptr;
    // A single-channel device stands for its only channel.
    if (device->rowCount() == 0 && device->data(ModelRole::NoChannelRows).toInt() == 1)
        return device;
    for (int row = 0; row < device->rowCount(); ++row) {
        QStandardItem* item = device->child(row);
        if (item && item->data(ModelRole::NodeKind).toInt() == kind &&
            item->data(ModelRole::Id).toInt() == channel)
            return item;
    }
    return nullptr;
}

void CModelManager::onDeviceAdded(Pelko_DeviceInfo device)
{
    // Serves only to ask whether the device is known; the rows and the state below are filled from
    // the device passed in.
    Pelko_DeviceInfo known;
    initDeviceInfo(&known);
    // Only a device the library knows gets rows.
    if (CGlobalLogic::instance()->getDeviceInfo(device.ID, &known) <= 0)
        return;
    addDeviceToTrees(device);
    addDeviceToLists(device);
    sDeviceState state;
    state.vendor = device.Vendor;
    state.deviceID = device.ID;
    state.talking = false;
    CGlobalData::instance()->addDeviceState(state);
}

void CModelManager::onDeviceRemoved(Pelko_DeviceInfo device)
{
    removeDeviceFromTrees(device);
    // Sent between the two removals: a directly connected slot runs right here, before the list
    // rows and the device state are taken away.
    emit removeDevice(device.ID);
    removeDeviceFromLists(device.ID);
    CGlobalData::instance()->removeDeviceState(device.ID);
}

void CModelManager::onVideoChannelRecordStatusChannged(long, int, int) {}
