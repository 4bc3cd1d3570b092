// The device trees and device lists following real devices of a simulated world: logins, channel
// counts, channel names, previews, check boxes and removal.
#include "models_fixture.h"

#include "gui/app/GlobalData.h"
#include "gui/app/KeptBuffers.h"

#include <cstring>

namespace {

using guitest::dumpModel;
using namespace ModelRole;

const QByteArray kWorld = R"({
  "settings": { "failDelayMs": 5 },
  "devices": [
    { "id": 1, "name": "Recorder", "address": "127.0.0.41", "mac": "00:12:31:a0:00:41", "deviceType": 0,
      "analogChannels": 4 },
    { "id": 2, "name": "Gate", "address": "127.0.0.42", "mac": "00:12:31:a0:00:42", "deviceType": 2,
      "online": false },
    { "id": 3, "name": "Vault", "address": "127.0.0.43", "mac": "00:12:31:a0:00:43", "deviceType": 2,
      "users": [ { "name": "admin", "password": "vault-pass" } ] },
    { "id": 4, "name": "Archive", "address": "127.0.0.44", "mac": "00:12:31:a0:00:44", "deviceType": 1,
      "analogChannels": 0, "digitalChannels": 128 },
    { "id": 5, "name": "Decoder", "address": "127.0.0.45", "mac": "00:12:31:a0:00:45", "deviceType": 3,
      "analogChannels": 0, "digitalChannels": 2 },
    { "id": 6, "name": "Porch", "address": "127.0.0.46", "port": 8080, "vendor": 1, "deviceType": 2,
      "users": [ { "name": "admin", "password": "porch-pass" } ] }
  ]
})";

class TreesOnWorld : public guitest::ModelsOnWorld
{
protected:
    void SetUp() override
    {
        start(kWorld);
        // The test answers the channel-name requests itself, as the library would: it keeps the
        // buffers the manager hands out and feeds the answer event with them.
        QObject::disconnect(manager, &CModelManager::getChannelName, logic, &CGlobalLogic::onGetChannelName);
        QObject::connect(manager, &CModelManager::getChannelName, manager, [this](long device, char* names) {
            requests.append({device, names});
        });
    }

    long addOnline(const QString& address, const QString& name)
    {
        const long id = addByAddress(address, name);
        EXPECT_GT(id, 0);
        EXPECT_TRUE(waitConnected(id)) << rec->lines().join(QLatin1Char('|')).toStdString();
        rec->settle();
        return id;
    }

    // The last name request for the device, answered with these names.
    void answerNames(long device, const QList<QByteArray>& names, int result = 1)
    {
        char* buffer = nullptr;
        for (const auto& r : requests)
            if (r.first == device)
                buffer = r.second;
        ASSERT_NE(buffer, nullptr);
        for (int j = 0; j < names.size(); ++j)
            std::memcpy(buffer + 64 * j, names[j].constData(),
                        size_t(std::min<qsizetype>(names[j].size(), 64)));
        rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_CHANNEL_NAMES, device, 0, result, buffer);
        rec->settle();
    }

    QList<QPair<long, char*>> requests;
};

TEST_F(TreesOnWorld, FourChannelRecorderComesOnlineAndTakesItsChannelNames)
{
    const long id = addOnline(QStringLiteral("127.0.0.41"), QStringLiteral("Recorder"));
    const QStringList channels = {QStringLiteral("    Channel1 <Channel_Disconnected.png>"),
                                  QStringLiteral("    Channel2 <Channel_Disconnected.png>"),
                                  QStringLiteral("    Channel3 <Channel_Disconnected.png>"),
                                  QStringLiteral("    Channel4 <Channel_Disconnected.png>")};
    EXPECT_ROWS(dump(MODEL_DEVICE_TREE), QStringList({QStringLiteral("Site <Group.png>"),
                                                      QStringLiteral("  Recorder <DVR_Connected.png>")}) +
                                             channels);
    EXPECT_ROWS(dump(MODEL_CHECK_TREE),
                QStringList({QStringLiteral("[ ] Site <Group.png>"),
                             QStringLiteral("  [ ] Recorder <DVR_Connected.png>"),
                             QStringLiteral("    [ ] Channel1 <Channel_Disconnected.png>"),
                             QStringLiteral("    [ ] Channel2 <Channel_Disconnected.png>"),
                             QStringLiteral("    [ ] Channel3 <Channel_Disconnected.png>"),
                             QStringLiteral("    [ ] Channel4 <Channel_Disconnected.png>")}));
    EXPECT_ROWS(dump(MODEL_TVWALL_DIGITAL_TREE), QStringList({QStringLiteral("Site <Group.png>")}));
    EXPECT_ROWS(
        dump(MODEL_TVWALL_ANALOG_TREE),
        QStringList({QStringLiteral("Site <Group.png>"), QStringLiteral("  Recorder <DVR_Connected.png>")}) +
            channels);
    EXPECT_ROWS(
        dump(MODEL_ALARM_CONFIG_TREE),
        QStringList({QStringLiteral("Site <Group.png>"), QStringLiteral("  Recorder <DVR_Connected.png>")}));

    // The roles pages read off the live tree and the TV-wall tree.
    const QList<int> roles{Name,       Id,          NodeKind, NoChannelRows, Online,
                           DeviceType, ModelNumber, GroupId,  Stream};
    const QString site = QString::number(group);
    const QString dev = QString::number(id);
    EXPECT_ROWS(
        dump(MODEL_DEVICE_TREE, roles).mid(0, 3),
        QStringList(
            {QStringLiteral("Site <Group.png> {+2=Site +3=%1 +4=0}").arg(site),
             QStringLiteral("  Recorder <DVR_Connected.png> {+2=Recorder +3=%1 +4=1 +5=0 +6=1 +7=0 +20=%2}")
                 .arg(dev, site),
             QStringLiteral("    Channel1 <Channel_Disconnected.png> {+3=0 +4=2 +5=0 +6=%1 +30=2}")
                 .arg(dev)}));
    EXPECT_ROWS(
        dump(MODEL_TVWALL_ANALOG_TREE, roles).mid(0, 3),
        QStringList(
            {QStringLiteral("Site <Group.png> {+2=Site +3=%1 +4=0 +8=3}").arg(site),
             QStringLiteral("  Recorder <DVR_Connected.png> {+2=Recorder +3=%1 +4=1 +5=0 +6=1 +7=0 +8=3 "
                            "+20=%2}")
                 .arg(dev, site),
             QStringLiteral("    Channel1 <Channel_Disconnected.png> {+3=0 +4=2 +5=0 +6=%1 +8=3 +30=2}")
                 .arg(dev)}));

    // The device's own channel names replace the texts in the live, check and analog trees.
    ASSERT_EQ(manager->pendingChannelNameRequests(), 1);
    answerNames(id, {"Front", "Back", "Yard", "Hall"});
    EXPECT_EQ(manager->pendingChannelNameRequests(), 0);
    const QStringList named = {QStringLiteral("Front"), QStringLiteral("Back"), QStringLiteral("Yard"),
                               QStringLiteral("Hall")};
    for (int type : {MODEL_DEVICE_TREE, MODEL_CHECK_TREE, MODEL_TVWALL_ANALOG_TREE}) {
        QStandardItem* device = manager->findDeviceItem(type, id);
        ASSERT_NE(device, nullptr) << type;
        QStringList texts;
        for (int row = 0; row < device->rowCount(); ++row) {
            texts << device->child(row)->text();
            EXPECT_ROWS(device->child(row)->toolTip(), device->child(row)->text());
        }
        EXPECT_ROWS(texts, named) << type;
    }
    EXPECT_ROWS(manager->channelName(id, 2), QStringLiteral("Yard"));
    EXPECT_ROWS(manager->channelName(id, 4), QStringLiteral("Channel5"));
    EXPECT_ROWS(manager->channelName(id + 100, 0), QStringLiteral("Channel1"));
}

TEST_F(TreesOnWorld, SingleChannelDeviceOfflineShowsNoChannelRows)
{
    const long id = addByAddress(QStringLiteral("127.0.0.42"), QStringLiteral("Gate"));
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitLogin(id));
    rec->settle();
    // The row says why the device is offline: its login's result.
    EXPECT_ROWS(dump(MODEL_DEVICE_TREE),
                QStringList({QStringLiteral("Site <Group.png>"),
                             QStringLiteral("  Gate (Timeout) <IPC_Disconnected.png>")}));
    EXPECT_ROWS(dump(MODEL_CHECK_TREE),
                QStringList({QStringLiteral("[ ] Site <Group.png>"),
                             QStringLiteral("  [ ] Gate (Timeout) <IPC_Disconnected.png>")}));
    EXPECT_ROWS(manager->findDeviceItem(MODEL_DEVICE_TREE, id)->toolTip(), QStringLiteral("Gate (Timeout)"));
    EXPECT_ROWS(manager->findDeviceItem(MODEL_DEVICE_TREE, id)->data(Name).toString(),
                QStringLiteral("Gate"));
    EXPECT_ROWS(dump(MODEL_ALARM_CONFIG_TREE), dump(MODEL_DEVICE_TREE));
    // The TV-wall trees take a device only once it has been online.
    EXPECT_ROWS(dump(MODEL_TVWALL_ANALOG_TREE), QStringList({QStringLiteral("Site <Group.png>")}));
    // A single-channel device stands for its only channel.
    QStandardItem* device = manager->findDeviceItem(MODEL_DEVICE_TREE, id);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->data(NoChannelRows).toInt(), 1);
    EXPECT_EQ(manager->findChannelItem(MODEL_DEVICE_TREE, id, 3, 2), device);
    EXPECT_ROWS(manager->channelName(id, 0), QStringLiteral("Channel1"));

    // A later login tells its own result: a success leaves the name alone; a preview marks the
    // device item itself.
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, id, 0, 1);
    rec->settle();
    EXPECT_ROWS(manager->findDeviceItem(MODEL_DEVICE_TREE, id)->text(), QStringLiteral("Gate"));
    EXPECT_ROWS(manager->findDeviceItem(MODEL_CHECK_TREE, id)->toolTip(), QStringLiteral("Gate"));
    rec->feed(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_OPENED, id, 0, 0);
    rec->settle();
    EXPECT_ROWS(dump(MODEL_CHECK_TREE, {Playing, Stream}).value(1),
                QStringLiteral("  [ ] Gate <IPC_RealPlayed.png> {+21=1 +30=0}"));
    rec->feed(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_STOPPED, id, 0, 0);
    rec->settle();
    EXPECT_ROWS(dump(MODEL_DEVICE_TREE, {Playing, Stream}).value(1),
                QStringLiteral("  Gate <IPC_Connected.png> {+21=0 +30=2}"));
}

// A refused password reads the same on the row whichever protocol the device speaks.
TEST_F(TreesOnWorld, WrongPasswordNamesItsCauseOnTheRowForEveryProtocol)
{
    const struct
    {
        int vendor;
        const char* address;
        int port;
        const char* name;
    } cases[] = {{0, "127.0.0.43", 34567, "Vault"}, {1, "127.0.0.46", 8080, "Porch"}};
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const long id = logic->addDevice(group, 0, QString::fromLatin1(c.address), c.port, QString(),
                                         QStringLiteral("admin"), QStringLiteral("wrong"), name, c.vendor);
        ASSERT_GT(id, 0) << c.name;
        ASSERT_TRUE(waitLogin(id)) << c.name;
        rec->settle();
        Pelko_DeviceInfo info;
        initDeviceInfo(&info);
        ASSERT_EQ(logic->getDeviceInfo(id, &info), 1);
        EXPECT_EQ(info.LoginResult, PELKO_CLIENT_ERROR_INVALID_PASSWORD) << c.name;
        EXPECT_ROWS(manager->findDeviceItem(MODEL_DEVICE_TREE, id)->text(), name + " (Invalid Password)");
    }
}

TEST_F(TreesOnWorld, SecondConnectionRebuildsOnlyTheCheckAndAnalogTrees)
{
    const long id = addOnline(QStringLiteral("127.0.0.41"), QStringLiteral("Recorder"));
    answerNames(id, {"Front", "Back", "Yard", "Hall"});
    // Channel 2 plays on the extra stream; a channel beyond the rows changes nothing.
    rec->feed(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_OPENED, id, 1, 1);
    rec->feed(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_OPENED, id, 9, 0);
    rec->settle();
    const QStringList playing = dump(MODEL_DEVICE_TREE, {Playing, Stream});
    EXPECT_ROWS(playing.value(3), QStringLiteral("    Back <Channel_Connected.png> {+21=1 +30=1}"));
    EXPECT_EQ(dumpModel(model(MODEL_DEVICE_TREE)).size(), 6);

    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, id, 0, 1);
    rec->settle();
    EXPECT_ROWS(dump(MODEL_DEVICE_TREE, {Playing, Stream}), playing);
    for (int type : {MODEL_CHECK_TREE, MODEL_TVWALL_ANALOG_TREE}) {
        QStandardItem* device = manager->findDeviceItem(type, id);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->rowCount(), 4);
        EXPECT_ROWS(device->child(1)->text(), QStringLiteral("Channel2")) << type;
        EXPECT_EQ(manager->findDeviceItem(MODEL_TVWALL_ANALOG_TREE, id)->parent()->rowCount(), 1);
    }
    // The preview ends: the live tree shows the channel idle again.
    rec->feed(PELKO_EVENT_KIND_STREAM, PELKO_EVENT_STREAM_STOPPED, id, 1, 0);
    rec->settle();
    EXPECT_ROWS(dump(MODEL_DEVICE_TREE, {Playing, Stream}).value(3),
                QStringLiteral("    Back <Channel_Disconnected.png> {+21=0 +30=2}"));
}

TEST_F(TreesOnWorld, DisconnectEmptiesOnlyTheLiveTree)
{
    const long id = addOnline(QStringLiteral("127.0.0.41"), QStringLiteral("Recorder"));
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOST, id, 0, 0);
    rec->settle();
    EXPECT_ROWS(dump(MODEL_DEVICE_TREE, {Online}),
                QStringList({QStringLiteral("Site <Group.png>"),
                             QStringLiteral("  Recorder <DVR_Disconnected.png> {+6=0}")}));
    EXPECT_EQ(manager->findDeviceItem(MODEL_CHECK_TREE, id)->rowCount(), 4);
    EXPECT_EQ(manager->findDeviceItem(MODEL_TVWALL_ANALOG_TREE, id)->rowCount(), 4);
    EXPECT_ROWS(dump(MODEL_DEVICE_LIST).value(0).section(QStringLiteral(" | "), 5, 5),
                QStringLiteral("Offline"));
}

TEST_F(TreesOnWorld, CheckBoxesCascadeDownAndAStateChangeKeepsTheUsersChoice)
{
    const long id = addOnline(QStringLiteral("127.0.0.41"), QStringLiteral("Recorder"));
    QStandardItem* site = manager->findGroupItem(MODEL_CHECK_TREE, group);
    ASSERT_NE(site, nullptr);
    site->setCheckState(Qt::Checked);
    EXPECT_ROWS(dump(MODEL_CHECK_TREE),
                QStringList({QStringLiteral("[x] Site <Group.png>"),
                             QStringLiteral("  [x] Recorder <DVR_Connected.png>"),
                             QStringLiteral("    [x] Channel1 <Channel_Disconnected.png>"),
                             QStringLiteral("    [x] Channel2 <Channel_Disconnected.png>"),
                             QStringLiteral("    [x] Channel3 <Channel_Disconnected.png>"),
                             QStringLiteral("    [x] Channel4 <Channel_Disconnected.png>")}));
    QStandardItem* device = manager->findDeviceItem(MODEL_CHECK_TREE, id);
    device->child(2)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(device->checkState(), Qt::Checked);
    EXPECT_EQ(device->child(2)->checkState(), Qt::Unchecked);

    // The device goes offline: its icon changes, but the channel the user unchecked stays so.
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOST, id, 0, 0);
    rec->settle();
    EXPECT_EQ(device->icon().name(), QStringLiteral("/icons/DVR_Disconnected.png"));
    EXPECT_EQ(device->child(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(device->child(1)->checkState(), Qt::Checked);

    // Unchecking the device clears all its channels; the last channel checked checks it again.
    device->setCheckState(Qt::Unchecked);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(device->child(row)->checkState(), Qt::Unchecked) << row;
    for (int row = 0; row < 4; ++row)
        device->child(row)->setCheckState(Qt::Checked);
    EXPECT_EQ(device->checkState(), Qt::Checked);
}

TEST_F(TreesOnWorld, ChannelNameAnswerIsReadWithinItsBuffer)
{
    const long id = addOnline(QStringLiteral("127.0.0.44"), QStringLiteral("Archive"));
    ASSERT_EQ(manager->findDeviceItem(MODEL_DEVICE_TREE, id)->rowCount(), 128);
    // 64 names of 64 bytes without a terminator fill the whole 4096 bytes.
    QList<QByteArray> names;
    for (int j = 0; j < 64; ++j)
        names << QByteArray(64, char('A' + j % 26));
    answerNames(id, names);
    QStandardItem* device = manager->findDeviceItem(MODEL_DEVICE_TREE, id);
    EXPECT_ROWS(device->child(0)->text(), QString(64, QLatin1Char('A')));
    EXPECT_ROWS(device->child(63)->text(), QString(64, QLatin1Char('A' + 63 % 26)));
    EXPECT_ROWS(device->child(64)->text(), QStringLiteral("Channel65"));
    EXPECT_ROWS(device->child(127)->text(), QStringLiteral("Channel128"));
    EXPECT_EQ(manager->pendingChannelNameRequests(), 0);
}

TEST_F(TreesOnWorld, IgnoredNameAnswersStillReleaseTheirBuffer)
{
    const long id = addOnline(QStringLiteral("127.0.0.41"), QStringLiteral("Recorder"));
    manager->onOutputModeConfigChanged(id, 0);
    ASSERT_EQ(manager->pendingChannelNameRequests(), 2);
    // A failed answer, and an answer for a device the library no longer knows.
    answerNames(id, {"Nope"}, 0);
    EXPECT_EQ(manager->pendingChannelNameRequests(), 1);
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_CHANNEL_NAMES, id + 100, 0, 1,
              requests.first().second);
    rec->settle();
    EXPECT_EQ(manager->pendingChannelNameRequests(), 0);
    EXPECT_ROWS(manager->findDeviceItem(MODEL_DEVICE_TREE, id)->child(0)->text(), QStringLiteral("Channel1"));
}

TEST_F(TreesOnWorld, UnansweredNameBuffersOutliveTheModelsUntilTheLibraryEnds)
{
    addOnline(QStringLiteral("127.0.0.41"), QStringLiteral("Recorder"));
    ASSERT_EQ(manager->pendingChannelNameRequests(), 1);
    // The models go first: the library may still write the answer into the buffer.
    CModelManager::releaseInstance();
    EXPECT_EQ(CKeptBuffers::count(), 1);
    CGlobalLogic::releaseInstance();
    EXPECT_EQ(CKeptBuffers::count(), 0);
    manager = CModelManager::instance();
}

TEST_F(TreesOnWorld, DecoderEntersTheDigitalTreeOnce)
{
    const long id = addOnline(QStringLiteral("127.0.0.45"), QStringLiteral("Decoder"));
    rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, id, 0, 1);
    rec->settle();
    EXPECT_ROWS(dump(MODEL_TVWALL_DIGITAL_TREE, {DeviceType, ModelNumber}),
                QStringList({QStringLiteral("Site <Group.png> {+8=2}"),
                             QStringLiteral("  Decoder <DVR_Connected.png> {+7=3 +8=2}")}));
    EXPECT_ROWS(dump(MODEL_TVWALL_ANALOG_TREE), QStringList({QStringLiteral("Site <Group.png>")}));
}

TEST_F(TreesOnWorld, DeviceListsFollowLoginsRenamesAndRemoval)
{
    const long recorder = addOnline(QStringLiteral("127.0.0.41"), QStringLiteral("Recorder"));
    const long vault =
        addByAddress(QStringLiteral("127.0.0.43"), QStringLiteral("Vault"), QStringLiteral("wrong"));
    ASSERT_GT(vault, 0);
    ASSERT_TRUE(waitLogin(vault));
    rec->settle();
    EXPECT_ROWS(
        dump(MODEL_DEVICE_LIST, {Id, DeviceName, Address, Port, GroupId}),
        QStringList(
            {QStringLiteral(
                 "[ ] {+3=%1 +9=Recorder +10=127.0.0.41 +11=34567 +20=%2} | Recorder | Not Available | "
                 "127.0.0.41:34567 | Site | Connected | -")
                 .arg(recorder)
                 .arg(group),
             QStringLiteral("[ ] {+3=%1 +9=Vault +10=127.0.0.43 +11=34567 +20=%2} | Vault | Not Available | "
                            "127.0.0.43:34567 | Site | Invalid Password | -")
                 .arg(vault)
                 .arg(group)}));
    EXPECT_ROWS(
        dump(MODEL_BATCH_UPGRADE, {Id, Status}),
        QStringList(
            {QStringLiteral("[ ] {+3=%1 +16=1} | Recorder | Connected | DVR | Site | - | ").arg(recorder),
             QStringLiteral("[ ] {+3=%1 +16=-7} | Vault | Invalid Password | IPC | Site | - | ")
                 .arg(vault)}));

    // A rename reaches both lists and leaves the status texts.
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    ASSERT_EQ(logic->getDeviceInfo(recorder, &info), 1);
    std::strcpy(info.Name, "Yard recorder");
    emit logic->updateDeviceInfo(info);
    EXPECT_ROWS(model(MODEL_DEVICE_LIST)->item(0, 1)->text(), QStringLiteral("Yard recorder"));
    EXPECT_ROWS(model(MODEL_DEVICE_LIST)->item(0, 5)->text(), QStringLiteral("Connected"));
    EXPECT_ROWS(model(MODEL_BATCH_UPGRADE)->item(0, 1)->text(), QStringLiteral("Yard recorder"));
    EXPECT_ROWS(manager->findDeviceItem(MODEL_DEVICE_TREE, recorder)->text(),
                QStringLiteral("Yard recorder"));

    // Each managed device has its runtime entry, which goes with the device.
    ASSERT_NE(CGlobalData::instance()->findDeviceState(recorder), nullptr);
    EXPECT_EQ(CGlobalData::instance()->findDeviceState(recorder)->vendor, 0);
    EXPECT_FALSE(CGlobalData::instance()->findDeviceState(recorder)->talking);

    // Removal takes the device out of every model and tells the device manager page.
    QList<long> removed;
    QObject::connect(manager, &CModelManager::removeDevice, manager, [&](long id) { removed << id; });
    ASSERT_GE(logic->removeDevice(recorder), 0);
    EXPECT_EQ(removed, QList<long>({recorder}));
    EXPECT_EQ(manager->findDeviceItem(MODEL_DEVICE_LIST, recorder), nullptr);
    EXPECT_EQ(manager->findDeviceItem(MODEL_BATCH_UPGRADE, recorder), nullptr);
    for (int type = MODEL_DEVICE_TREE; type <= MODEL_ALARM_CONFIG_TREE; ++type)
        EXPECT_EQ(manager->findDeviceItem(type, recorder), nullptr) << type;
    EXPECT_EQ(CGlobalData::instance()->findDeviceState(recorder), nullptr);
    EXPECT_NE(CGlobalData::instance()->findDeviceState(vault), nullptr);
    EXPECT_NE(manager->findDeviceItem(MODEL_DEVICE_LIST, vault), nullptr);
    EXPECT_NE(manager->findDeviceItem(MODEL_DEVICE_TREE, vault), nullptr);
}

TEST_F(TreesOnWorld, DevicesMoveBetweenGroupsAndGoWithTheirGroup)
{
    // The built-in default group has no name of its own.
    Pelko_DeviceGroupInfo fallback;
    std::memset(&fallback, 0, sizeof fallback);
    emit logic->groupAdded(fallback);
    const long gate = logic->addDevice(0, 0, QStringLiteral("127.0.0.42"), 34567, QString(),
                                       QStringLiteral("admin"), QString(), QStringLiteral("Gate"), 0);
    ASSERT_GT(gate, 0);
    const long yard = logic->addGroup(QStringLiteral("Yard"));
    ASSERT_GT(yard, 0);
    EXPECT_ROWS(dump(MODEL_ALARM_CONFIG_TREE),
                QStringList({"Site <Group.png>", "Default Group <Group.png>", "  Gate <IPC_Disconnected.png>",
                             "Yard <Group.png>"}));
    EXPECT_ROWS(model(MODEL_DEVICE_LIST)->item(0, 4)->text(), QStringLiteral("Default Group"));
    EXPECT_ROWS(model(MODEL_BATCH_UPGRADE)->item(0, 4)->text(), QStringLiteral("Default Group"));

    // A new group id moves the device; an unknown one leaves it where it is.
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    ASSERT_EQ(logic->getDeviceInfo(gate, &info), 1);
    info.GroupID = yard;
    emit logic->updateDeviceInfo(info);
    info.GroupID = 9999;
    emit logic->updateDeviceInfo(info);
    for (int type : {MODEL_DEVICE_TREE, MODEL_CHECK_TREE, MODEL_ALARM_CONFIG_TREE}) {
        QStandardItem* item = manager->findDeviceItem(type, gate);
        ASSERT_NE(item, nullptr) << type;
        EXPECT_EQ(item->parent(), manager->findGroupItem(type, yard)) << type;
        EXPECT_EQ(item->data(GroupId).toLongLong(), yard) << type;
    }

    // Removing a group takes its devices out of the trees.
    emit logic->groupRemoved(yard);
    for (int type = MODEL_DEVICE_TREE; type <= MODEL_ALARM_CONFIG_TREE; ++type) {
        EXPECT_EQ(manager->findGroupItem(type, yard), nullptr) << type;
        EXPECT_EQ(manager->findDeviceItem(type, gate), nullptr) << type;
    }
}

TEST_F(TreesOnWorld, FishEyeStateReachesTheDeviceAndItsChannels)
{
    const long id = addOnline(QStringLiteral("127.0.0.41"), QStringLiteral("Recorder"));
    // The event carries the value, the condition and the flag.
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_FISH_EYE, id, 3, 1, nullptr, nullptr, 1);
    rec->settle();
    EXPECT_ROWS(dump(MODEL_TVWALL_ANALOG_TREE, {FishEye, FishEyeValue}).mid(1, 2),
                QStringList({"  Recorder <DVR_Connected.png> {+44=true +45=3}",
                             "    Channel1 <Channel_Disconnected.png> {+44=true +45=3}"}));
    // Without the condition the flag reads off.
    rec->feed(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_FISH_EYE, id, 4, 0, nullptr, nullptr, 1);
    rec->settle();
    EXPECT_ROWS(dump(MODEL_DEVICE_TREE, {FishEye, FishEyeValue}).value(1),
                QStringLiteral("  Recorder <DVR_Connected.png> {+44=false +45=4}"));
    EXPECT_ROWS(dump(MODEL_ALARM_CONFIG_TREE, {FishEye}).value(1),
                QStringLiteral("  Recorder <DVR_Connected.png>"));
}

TEST_F(TreesOnWorld, RemovalTakesTheDeviceFromTheGroupThatHoldsIt)
{
    const long gate = addByAddress(QStringLiteral("127.0.0.42"), QStringLiteral("Gate"));
    const long vault =
        addByAddress(QStringLiteral("127.0.0.43"), QStringLiteral("Vault"), QStringLiteral("wrong"));
    ASSERT_GT(gate, 0);
    ASSERT_GT(vault, 0);
    // The gate is moved to a group the trees do not know yet, so it stays under "Site"; then
    // that group arrives with a device of its own.
    Pelko_DeviceInfo moved;
    initDeviceInfo(&moved);
    ASSERT_EQ(logic->getDeviceInfo(gate, &moved), 1);
    moved.GroupID = 77;
    emit logic->updateDeviceInfo(moved);
    Pelko_DeviceGroupInfo late;
    std::memset(&late, 0, sizeof late);
    late.ID = 77;
    std::strcpy(late.Name, "Late");
    emit logic->groupAdded(late);
    Pelko_DeviceInfo other;
    initDeviceInfo(&other);
    ASSERT_EQ(logic->getDeviceInfo(vault, &other), 1);
    other.GroupID = 77;
    emit logic->updateDeviceInfo(other);
    const QStringList before = dump(MODEL_ALARM_CONFIG_TREE);
    EXPECT_ROWS(before, QStringList({"Site <Group.png>", "  Gate <IPC_Disconnected.png>", "Late <Group.png>",
                                     "  Vault <IPC_Disconnected.png>"}));
    // The record names group 77: the gate's row goes from "Site", and the vault under "Late" stays.
    emit logic->deviceRemoved(moved);
    EXPECT_ROWS(dump(MODEL_ALARM_CONFIG_TREE),
                QStringList({"Site <Group.png>", "Late <Group.png>", "  Vault <IPC_Disconnected.png>"}));
}

// Every device tree holds one row per device, the trees agreeing on its group, whatever the
// order in which the library's events and the operator's edits reach the trees. The steps of a
// script: "login", "lost" and "edited" are events of the library for the recorder, queued as its
// callback queues them; "group" moves the recorder to the other group and "address" sends it to
// an address nobody answers or back, both through the library; "readd" removes the recorder and
// adds it again; "reload" reads all devices from the library again; "settle" lets what is queued
// arrive.
class DeviceRowsAfterEvents : public TreesOnWorld, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(DeviceRowsAfterEvents, OneRowPerDeviceUnderOneGroupInEveryTree)
{
    const QString home = QStringLiteral("127.0.0.41");
    const QString away = QStringLiteral("127.0.0.49");
    long id = addOnline(home, QStringLiteral("Recorder"));
    const long yard = logic->addGroup(QStringLiteral("Yard"));
    ASSERT_GT(yard, 0);
    qsizetype loginFrom = -1; // the recorder logs in again after the line of this index
    int records = 0;          // record events the library sends for the recorder from here on
    qsizetype start = rec->lines().size();
    auto edit = [&](auto change) {
        Pelko_DeviceInfo info;
        initDeviceInfo(&info);
        ASSERT_EQ(logic->getDeviceInfo(id, &info), 1);
        change(info);
        ASSERT_EQ(logic->editDevice(id, &info), PELKO_CLIENT_SUCCESS);
        ++records;
    };
    for (const QString& step : QString::fromLatin1(GetParam()).split(QLatin1Char(','))) {
        if (step == QLatin1String("login")) {
            rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOGIN, id, 0, 1);
            ++records;
        } else if (step == QLatin1String("lost")) {
            rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_LOST, id, 0, 0);
        } else if (step == QLatin1String("edited")) {
            rec->feed(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_EDITED, id, 0, 1);
            ++records;
        } else if (step == QLatin1String("group")) {
            edit([&](Pelko_DeviceInfo& info) { info.GroupID = info.GroupID == yard ? group : yard; });
        } else if (step == QLatin1String("address")) {
            edit([&](Pelko_DeviceInfo& info) {
                const bool atHome = QString::fromLatin1(info.Address) == home;
                std::strcpy(info.Address, (atHome ? away : home).toLatin1().constData());
                loginFrom = atHome ? -1 : rec->lines().size();
            });
        } else if (step == QLatin1String("readd")) {
            ASSERT_GE(logic->removeDevice(id), 0);
            id = addByAddress(home, QStringLiteral("Recorder"));
            ASSERT_GT(id, 0);
            loginFrom = start = rec->lines().size();
            records = 0;
        } else if (step == QLatin1String("reload")) {
            logic->loadDevices();
        } else {
            ASSERT_EQ(step, QLatin1String("settle"));
            rec->settle();
        }
    }
    // Everything the steps set off has arrived: the record events and the new login, if any.
    const auto arrived = [&] {
        const QStringList seen = rec->lines().mid(start);
        if (seen.filter(QStringLiteral("updateDeviceInfo %1").arg(id)).size() < records)
            return false;
        return loginFrom < 0 ||
               rec->lines().mid(loginFrom).contains(QStringLiteral("deviceConnected %1").arg(id));
    };
    ASSERT_TRUE(guitest::waitFor(arrived, 15000))
        << rec->lines().mid(start).join(QLatin1Char('|')).toStdString();
    rec->settle();

    // The recorder has analogue channels and has been online: it has one row in every tree but
    // the digital TV-wall tree, and the trees agree on its group.
    const QString place = manager->findDeviceItem(MODEL_DEVICE_TREE, id)
                              ? manager->findDeviceItem(MODEL_DEVICE_TREE, id)->parent()->text()
                              : QString();
    for (int type = MODEL_DEVICE_TREE; type <= MODEL_ALARM_CONFIG_TREE; ++type) {
        QStringList rows;
        for (int g = 0; g < model(type)->rowCount(); ++g) {
            const QStandardItem* groupItem = model(type)->item(g);
            for (int r = 0; r < groupItem->rowCount(); ++r) {
                const QStandardItem* item = groupItem->child(r);
                if (item->data(NodeKind).toInt() == 1 && item->data(Id).toLongLong() == id)
                    rows << groupItem->text();
            }
        }
        const QStringList expected = type == MODEL_TVWALL_DIGITAL_TREE ? QStringList() : QStringList({place});
        EXPECT_EQ(rows, expected) << "model " << type << ": "
                                  << dump(type).join(QLatin1Char('|')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Orderings, DeviceRowsAfterEvents,
                         ::testing::Values(
                             // A login handled after the move, another one after the first
                             // login's older record.
                             "login,group", "login,group,login", "login,group,settle,login,group,login",
                             // The record first, then the login.
                             "group,settle,login",
                             // A loss, the move and a late record.
                             "lost,group,login,edited", "lost,login,group,login,edited",
                             // The address edited away and back around a move.
                             "login,address,group,login,address", "address,settle,login,group,address",
                             // Removed, added again, moved and its address edited twice.
                             "readd,login,group,login,address,address", "readd,settle,group,login,edited",
                             // A second reading of the devices.
                             "reload", "login,group,reload"));

} // namespace
