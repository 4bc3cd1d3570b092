// The channel manager's tabs, its mode, digital channel and status pages, the remote channel and
// network dialogs and the remote channel panel, on crafted records and answers fed through the
// configuration window as the library would hand them over.
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"

#include "gui/app/ClientSettings.h"
#include "gui/remoteconfig/ConfigPages.h"
#include "gui/remoteconfig/channel/CChannelManagerConfig.h"
#include "gui/remoteconfig/channel/CChannelModeConfig.h"
#include "gui/remoteconfig/channel/CDigitalChannelConfig.h"
#include "gui/remoteconfig/channel/CDigitalChannelStatusConfig.h"
#include "gui/remoteconfig/channel/CRemoteChannelCfgPanel.h"
#include "gui/remoteconfig/channel/CRemoteChannelDlg.h"
#include "gui/remoteconfig/channel/CRemoteNetSetDlg.h"
#include "gui/widgets/CLoadingTableView.h"
#include "tools/screens/ScreenCheck.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <functional>
#include <memory>

using namespace rctest;
using namespace configrecords;

namespace {

// The same id is bound to the window, put into ConfigTarget and given with each answer, so that
// the answers count as coming from the bound recorder.
constexpr long kDevice = 7;
constexpr int kChannel = -1; // the channel manager works on the whole recorder

// Fetched from the window at each call under the code 32 that openManager selects. The cast gives
// null if that page is of another class.
CChannelManagerConfig* manager()
{
    return qobject_cast<CChannelManagerConfig*>(window()->page(32));
}

QStringList items(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

QStringList tabTexts(const QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// Each row needs an item in the column asked for, because the item is used without a check for
// null.
QStringList column(const QStandardItemModel* model, int c)
{
    QStringList texts;
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->item(r, c)->text();
    return texts;
}

// Binds the recorder, sets what the panel knows of it and opens "Channel Manager".
void openManager(int deviceType, int digital)
{
    CDeviceConfigWidget* w = window();
    // Starts from the main panel, so that the selection at the end opens the manager anew even
    // when the test before left it in front.
    w->onReturnMainPanel();
    emit w->bindDeviceChannel(kDevice, kChannel);
    ConfigTarget.lDeviceID = kDevice;
    ConfigTarget.nChannel = kChannel;
    // The tabs are chosen from the type and the number of digital channels when the page opens, so
    // both are set before onFunctionSelected. Type 3 with 8 channels gives three tabs, type 1 with
    // 8 leaves out "Digital Channel", and 0 channels leaves "Channel Mode" alone.
    ConfigTarget.DeviceType = deviceType;
    ConfigTarget.DigitalChan = digital;
    w->onFunctionSelected(32);
}

// Clears the whole field first, so no old text remains behind the new one, and copies at most size
// - 1 bytes, which keeps the last byte as the terminator. A longer text is cut, and size must not
// be 0.
void put(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// Builds a slot as the record stores it. Fields not set here stay zero, among them the protocol.
// Type 0 is listed as "IPC" and type 4 as "NVR".
RemoteSourceEntry source(const char* address, const char* name, int type = 0)
{
    RemoteSourceEntry e{};
    put(e.address, sizeof e.address, address);
    put(e.configName, sizeof e.configName, name);
    put(e.userName, sizeof e.userName, "admin");
    e.deviceType = type;
    e.port = 34567;
    return e;
}

// Runs work once the next modal dialog is up (inside its own event loop).
void whenModal(std::function<void()> work)
{
    // The zero timer fires when an event loop next runs, which is the dialog's own while the
    // opening click is blocked. It therefore has to be set before that click, and the work has to
    // close the dialog, or the click never returns.
    QTimer::singleShot(0, [work] { work(); });
}

// The answer is written into the dialog's own buffer and that same buffer is named in the signal,
// as the library fills the memory it was given. It is cleared first, so fill sets just the offers
// it needs and the rest count as not offered.
void answerRemoteInfo(CRemoteChannelDlg* dlg,
                      const std::function<void(DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO&)>& fill)
{
    DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO& info = *dlg->remoteInfo();
    std::memset(&info, 0, sizeof info);
    fill(info);
    emit window()->updateDigRemoteChannelConfig(kDevice, -1, 62, reinterpret_cast<char*>(&info), 1);
}

// A recorder that offers the protocol choice, MAC, search by protocol and the network settings,
// with addresses of its own. Tests that need a poorer recorder start from zero or clear single
// fields after calling this.
void macRecorder(DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO& info)
{
    put(info.identification, sizeof info.identification, "SIM-NVR-8");
    info.protocolChoice = 1;
    info.macOffered = 1;
    info.searchByProtocol = 1;
    info.netConfigShown = 1;
    const uint8_t address[4] = {10, 0, 0, 10}, mask[4] = {255, 0, 0, 0}, gateway[4] = {10, 0, 0, 1};
    std::memcpy(info.address, address, 4);
    std::memcpy(info.mask, mask, 4);
    std::memcpy(info.gateway, gateway, 4);
}

// The dialog takes the codes from the client settings file, so the value is written out with
// sync() before a dialog is opened. The setting stays in the file, which is why init() sets it
// again before each test.
void setRestrictedCodes(const QString& codes)
{
    QSettings settings(clientSettingsPath(), QSettings::IniFormat);
    settings.setValue("Device/RestrictedProductCodes", codes);
    settings.sync();
}

} // namespace

// The tests share one window with its pages and dialog, so each begins by opening the manager or
// loading a record. Saves are followed by the command they were sent with: 61 for the digital
// channels and 69 for the modes. Reads use the same numbers, and 68 for the status.
class TestChannelManager : public QObject
{
    Q_OBJECT

    QList<int> m_saves;
    QMetaObject::Connection m_link[3];

    CDigitalChannelConfig* digital() { return manager()->digitalPage(); }
    CChannelModeConfig* modes() { return manager()->modePage(); }
    CDigitalChannelStatusConfig* status() { return manager()->statusPage(); }
    // A reference into the page's own buffer: writing through it changes what the page will save,
    // and reading it after an action shows the result without a save.
    DIGIT_CHANNEL_CONFIG_INFO& table() { return *digital()->record(); }

    // The digital channel page loaded with n channels numbered from offset + 1; channel c holds
    // sources[c] in its first slots.
    void loadChannels(int n, int offset, const QList<QList<RemoteSourceEntry>>& sources = {})
    {
        // At least one digital channel is announced even when the record lists none, because with
        // 0 the manager would not show this tab and Apply would go to another page.
        openManager(3, std::max(n, 1));
        DIGIT_CHANNEL_CONFIG_INFO& r = table();
        std::memset(&r, 0, sizeof r);
        r.channelCount = n;
        r.channelOffset = offset;
        r.decodeSupported = 1;
        for (int k = 0; k < 7; ++k)
            r.decodeLevels[k] = uint32_t(k + 1);
        // Channels beyond the given list stay all zero, so they are disabled and have no sources.
        for (int c = 0; c < sources.size(); ++c) {
            r.channels[c].enabled = 1;
            r.channels[c].tourTime = 30;
            for (int k = 0; k < sources[c].size(); ++k)
                r.channels[c].sources[k] = sources[c][k];
        }
        // The record is prepared in the buffer first and then reported as read. The page takes its
        // contents from there, so changes made later through table() do not reach the form until
        // it reads the record again.
        feedRead(kDevice, kChannel, 61, digital()->configBuffer(), int(sizeof r), 1);
        QVERIFY(digital()->loaded());
    }

private slots:
    void initTestCase()
    {
        // Connected once, as the pages last as long as the window. Just the command of each save
        // is noted; the tests look for the saved bytes in the page's buffer.
        for (CConfigPageBase* page : {static_cast<CConfigPageBase*>(manager()->digitalPage()),
                                      static_cast<CConfigPageBase*>(manager()->statusPage()),
                                      static_cast<CConfigPageBase*>(manager()->modePage())})
            connect(page, &CConfigPageBase::saveConfig, this,
                    [this](int type, char*, int) { m_saves << type; });
    }
    void init()
    {
        // Saves, toast and restricted codes are cleared before each test, since a leftover of any
        // of them would be taken for a result of the next one.
        m_saves.clear();
        clearToast();
        setRestrictedCodes(QString());
    }
    void cleanupTestCase() { dropWindow(); }

    void tabsFollowTheBoundDevice()
    {
        struct Case
        {
            int type, digital;
            QStringList tabs;
        };
        const Case cases[] = {
            {3, 8, {"Digital Channel", "Channel Status", "Channel Mode"}},
            {1, 8, {"Channel Status", "Channel Mode"}},
            {3, 0, {"Channel Mode"}},
        };
        // The cases run in one window after another, so tabs of the earlier device also have to
        // disappear, and the first tab must be in front each time.
        for (const Case& c : cases) {
            openManager(c.type, c.digital);
            QCOMPARE(tabTexts(manager()->tabs()), c.tabs);
            QCOMPARE(manager()->tabs()->currentIndex(), 0);
        }
        for (QToolButton* b : {manager()->applyButton(), manager()->okButton(), manager()->cancelButton()}) {
            QCOMPARE(b->objectName(), QString("CommonToolButton"));
            QCOMPARE(b->size(), QSize(80, 35));
        }
        // Cancel returns to the panel at once.
        QSignalSpy back(manager(), &CChannelManagerConfig::returnToMainPanel);
        manager()->cancelButton()->click();
        QCOMPARE(back.count(), 1);
    }

    void modesShowTheirGroupsAndTheModeInForce()
    {
        // With 0 digital channels "Channel Mode" is the single tab, so the Apply click below goes
        // to this page.
        openManager(3, 0);
        CHANNEL_MODE_CONFIG& r = *modes()->record();
        std::memset(&r, 0, sizeof r);
        r.modeCount = 3;
        // counts[3] fills the "1080P" column and counts[2] the "720P" column. counts[6] and
        // counts[38] hold the maximum and the default of the playback and get no column of their
        // own.
        r.modes[0].counts[3] = 8; // 1080P in every mode
        r.modes[1].counts[3] = 4;
        r.modes[2].counts[3] = 2;
        r.modes[1].counts[2] = 4; // 720P in one mode
        r.modes[2].counts[6] = 4; // playback: maximum 4, default 4
        r.modes[2].counts[38] = 4;
        r.modes[1].counts[6] = 8;
        r.modes[1].counts[38] = 2;
        r.modeInForce = 1;
        r.playbackValid = 1;
        feedRead(kDevice, kChannel, 69, modes()->configBuffer(), int(sizeof r), 1);
        // A column appears when some mode has a count for it. "1080P" from index 3 comes before
        // "720P" from index 2, and a mode without a count in a shown column displays ".".
        QCOMPARE(modes()->columnTitles(), (QStringList{" ", "1080P", "720P"}));
        QVERIFY(modes()->form().labelVirtualChannel->isHidden());
        QVERIFY(!modes()->form().labelNetChannel->isHidden());
        QCOMPARE(column(modes()->model(), 2), (QStringList{".", "4", "."}));
        // modeInForce counts from 0, so the value 1 checks the second row.
        QCOMPARE(modes()->model()->item(1, 0)->checkState(), Qt::Checked);
        QVERIFY(!modes()->form().labelPlaybackDefault->isHidden());
        // Mode 1 has a maximum of 8 and a default of 2. They differ, so the default gets a label
        // of its own.
        QCOMPARE(modes()->form().labelPlaybackDefaultNum->text(), QString("2"));

        // Clicking row 2 makes it the only checked row; default equal to maximum shows one label.
        modes()->onClickedDevicesTable(modes()->model()->index(2, 1));
        QCOMPARE(modes()->model()->item(1, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(modes()->model()->item(2, 0)->checkState(), Qt::Checked);
        QVERIFY(!modes()->form().labelPlayback->isHidden());
        QCOMPARE(modes()->form().labelPlsybackNum->text(), QString("4"));
        QVERIFY(modes()->form().labelPlaybackDefault->isHidden());
        manager()->applyButton()->click();
        QCOMPARE(m_saves, QList<int>{69});
        int32_t inForce = 0;
        // Read from the raw bytes at 2184 and not through the structure, so this also fixes the
        // place where the device expects the value.
        std::memcpy(&inForce, modes()->configBuffer() + 2184, 4);
        QCOMPARE(inForce, 2);

        // No click keeps the value; byte 0 clear hides the playback labels; a count of 0 in every
        // mode has no column; more than 32 modes list 32.
        r.modeInForce = 30;
        r.playbackValid = 0;
        r.modeCount = 40;
        feedRead(kDevice, kChannel, 69, modes()->configBuffer(), int(sizeof r), 1);
        QCOMPARE(modes()->model()->rowCount(), 32);
        for (QLabel* l : {modes()->form().labelPlayback, modes()->form().labelPlsybackNum,
                          modes()->form().labelPlaybackDefault, modes()->form().labelPlaybackDefaultNum})
            QVERIFY(l->isHidden());
        modes()->onSaveConfig();
        // 30 is within the 32 listed rows but nobody clicked, and the save must not replace it by
        // another row.
        QCOMPARE(r.modeInForce, 30);

        // A virtual group alone.
        std::memset(&r, 0, sizeof r);
        r.modeCount = 1;
        r.modes[0].counts[32] = 4; // D1
        feedRead(kDevice, kChannel, 69, modes()->configBuffer(), int(sizeof r), 1);
        QCOMPARE(modes()->columnTitles(), (QStringList{" ", "D1"}));
        QVERIFY(modes()->form().labelNetChannel->isHidden());
        QVERIFY(!modes()->form().labelVirtualChannel->isHidden());
    }

    void applyBeforeTheRecordSendsNothing()
    {
        // The test before loaded the mode page. Opening the manager anew must make that record
        // count as not loaded, or Apply would send one that was never read for this opening.
        openManager(3, 8);
        manager()->tabs()->setCurrentWidget(modes());
        manager()->applyButton()->click();
        manager()->tabs()->setCurrentWidget(digital());
        manager()->applyButton()->click();
        QVERIFY(m_saves.isEmpty());
    }

    void theChannelListFollowsCountAndOffset()
    {
        loadChannels(4, 4);
        // The numbers shown start at the offset plus 1, so 4 channels after an offset of 4 are 5
        // to 8. "All" is the last item and is left out when there is just one channel.
        QCOMPARE(items(digital()->form().comboBoxChannel), (QStringList{"5", "6", "7", "8", "All"}));
        loadChannels(1, 0);
        QCOMPARE(items(digital()->form().comboBoxChannel), (QStringList{"1"}));
        // No channels: "All" alone, and Apply sends the record as it came.
        loadChannels(0, 0);
        QCOMPARE(items(digital()->form().comboBoxChannel), (QStringList{"All"}));
        // Written into the record after loading, so the form does not know of it. If Apply copied
        // the form into channel 0 although there are no channels, the 77 would be lost.
        table().channels[0].enabled = 1;
        table().channels[0].tourTime = 77;
        const std::vector<char> before(digital()->configBuffer(),
                                       digital()->configBuffer() + sizeof(DIGIT_CHANNEL_CONFIG_INFO));
        manager()->applyButton()->click();
        QCOMPARE(m_saves, QList<int>{61});
        QVERIFY(std::memcmp(before.data(), digital()->configBuffer(), before.size()) == 0);
        // A count above 64 lists 64 channels.
        loadChannels(70, 0);
        // 64 channels and "All" make 65 items. The 70 given in the record must not lead past its
        // channel table.
        QCOMPARE(digital()->form().comboBoxChannel->count(), 65);
    }

    void addWritesTheNextSlotAndTheDialogDefaults()
    {
        // Channel 0 has no sources and channel 1 has two, so an addition at channel 1 goes to slot
        // 2 and one at channel 0 would go to slot 0.
        loadChannels(4, 0, {{}, {source("127.0.0.5", "one"), source("127.0.0.6", "two", 4)}});
        digital()->form().comboBoxChannel->setCurrentIndex(1);
        QCOMPARE(column(digital()->model(), 2), (QStringList{"IPC", "NVR"}));
        CRemoteChannelDlg* dlg = digital()->dialog();
        // What the dialog shows is stored here and compared after it has closed. A failing check
        // inside the callback would leave it before the closing click, and the dialog's event loop
        // would go on running.
        QString name, user, port, channel, stream;
        whenModal([&] {
            answerRemoteInfo(dlg, macRecorder);
            name = dlg->form().lineEditCfgName->text();
            user = dlg->form().lineEditUserName->text();
            port = dlg->form().lineEditPortNum->text();
            channel = dlg->form().lineEditRemoteChannel->text();
            stream = dlg->form().comboBoxStream->currentText();
            dlg->form().lineEditIPAddress->setText("127.0.0.9");
            dlg->form().toolButtonOk->click();
        });
        digital()->form().toolButtonAdd->click();
        // The proposed name counts the sources already there: two are held, so the third is
        // "chConfig3".
        QCOMPARE(QStringList({name, user, port, channel, stream}),
                 (QStringList{"chConfig3", "admin", "34567", "1", "MainStream"}));
        // Slot 2 of channel 1: byte 316 + 19,356 + 2 x 604.
        QCOMPARE(QString(digital()->configBuffer() + 316 + 19356 + 2 * 604 + 129), QString("127.0.0.9"));
        QCOMPARE(digital()->model()->rowCount(), 3);

        // An empty address adds nothing.
        whenModal([&] {
            answerRemoteInfo(dlg, macRecorder);
            dlg->form().toolButtonOk->click();
        });
        digital()->form().toolButtonAdd->click();
        QCOMPARE(digital()->model()->rowCount(), 3);
        // The next slot is checked as well as the table, because a row could be missing while the
        // record had already been written.
        QCOMPARE(table().channels[1].sources[3].address[0], '\0');

        // Adding at index 0 names the source "chConfig1".
        digital()->form().comboBoxChannel->setCurrentIndex(0);
        whenModal([&] {
            answerRemoteInfo(dlg, macRecorder);
            name = dlg->form().lineEditCfgName->text();
            dlg->form().toolButtonCancel->click();
        });
        digital()->form().toolButtonAdd->click();
        QCOMPARE(name, QString("chConfig1"));
        // Cancel closed this dialog, so channel 0 still has no source.
        QCOMPARE(digital()->model()->rowCount(), 0);
    }

    void addIsRefusedAtThirtyTwoSources()
    {
        QList<RemoteSourceEntry> full;
        for (int k = 0; k < 32; ++k)
            full << source(QString("127.0.1.%1").arg(k + 1).toLatin1().constData(), "s");
        // The record has 32 slots for each channel, so this channel is full and a further source
        // would have no place.
        loadChannels(2, 0, {full});
        QCOMPARE(digital()->model()->rowCount(), 32);
        // No whenModal is set up here. If a dialog did open, nothing would close it and the click
        // would not return.
        digital()->form().toolButtonAdd->click(); // no dialog runs
        QCOMPARE(digital()->model()->rowCount(), 32);
        QVERIFY(!toast().isEmpty());
    }

    void deleteClosesTheGapAndMovesTheSingleLinkChoice()
    {
        QList<RemoteSourceEntry> five;
        for (int k = 0; k < 5; ++k)
            five << source(QString("127.0.0.%1").arg(k + 1).toLatin1().constData(), "s");
        loadChannels(2, 0, {five, {source("127.0.0.99", "other")}});
        // selectedSource counts from 1 and 0 means that none is chosen, so 5 is the source in slot
        // 4. Deleting slot 2 moves it to slot 3, and the value has to become 4 to follow it.
        table().channels[0].selectedSource = 5; // the fifth source, one above the deleted one + 1
        // A copy of channel 1, compared after the deletion, because moving slots up one place too
        // far would pull in bytes of the next channel.
        const std::vector<char> other(reinterpret_cast<char*>(&table().channels[1]),
                                      reinterpret_cast<char*>(&table().channels[1]) +
                                          sizeof(DigitalChannelRecord));
        // Delete works on the row that was clicked last, so the row is chosen first; index 2 is
        // the third source.
        digital()->onClickedRow(digital()->model()->index(2, 1));
        digital()->form().toolButtonDelete->click();
        const DigitalChannelRecord& ch = table().channels[0];
        QCOMPARE(QString(ch.sources[2].address), QString("127.0.0.4"));
        QCOMPARE(QString(ch.sources[3].address), QString("127.0.0.5"));
        // The slot freed at the end has to be emptied too. Otherwise the last source would be in
        // the record twice, in slots 3 and 4.
        for (int k = 4; k < 32; ++k)
            QCOMPARE(ch.sources[k].address[0], '\0');
        QCOMPARE(ch.selectedSource, 4);
        QVERIFY(std::memcmp(other.data(), &table().channels[1], other.size()) == 0);
        // The remaining rows keep the numbers they had, so after a deletion a row's position and
        // its number no longer agree: the row at index 2 shows "4".
        QCOMPARE(column(digital()->model(), 0), (QStringList{"1", "2", "4", "5"}));
        // A deletion also drops the choice of the row, so a second click on Delete cannot remove
        // the source that moved up.
        QCOMPARE(digital()->selectedRow(), -1);
        // Delete with no row chosen since does nothing; deleting the chosen source clears the choice.
        digital()->form().toolButtonDelete->click();
        QCOMPARE(digital()->model()->rowCount(), 4);
        // The row at index 3 is slot 3, which selectedSource 4 names, so deleting it leaves no
        // source chosen and the value becomes 0.
        digital()->onClickedRow(digital()->model()->index(3, 1));
        digital()->form().toolButtonDelete->click();
        QCOMPARE(table().channels[0].selectedSource, 0);
    }

    void singleLinkKeepsOneCheckedRow()
    {
        loadChannels(2, 0, {{source("127.0.0.1", "a"), source("127.0.0.2", "b", 3)}});
        QStandardItemModel* m = digital()->model();
        // A real click first changes the check box and then reports the row. The test does both
        // steps in that order, because the slot reads the state it finds.
        m->item(1, 0)->setCheckState(Qt::Checked);
        digital()->onClickedRow(m->index(1, 0));
        QCOMPARE(table().channels[0].selectedSource, 2);
        m->item(0, 0)->setCheckState(Qt::Checked);
        digital()->onClickedRow(m->index(0, 0));
        QCOMPARE(table().channels[0].selectedSource, 1);
        // The page clears the other row itself, as single link allows one checked source.
        QCOMPARE(m->item(1, 0)->checkState(), Qt::Unchecked);
        // A checked source of type 3 sets "Zone Time" and locks it.
        m->item(1, 0)->setCheckState(Qt::Checked);
        digital()->onClickedRow(m->index(1, 0));
        // Going to the other channel and back makes the page fill the form from the record, and
        // the time setting then follows the type of the checked source.
        digital()->form().comboBoxChannel->setCurrentIndex(1);
        digital()->form().comboBoxChannel->setCurrentIndex(0);
        QCOMPARE(digital()->form().comboBoxTime->currentIndex(), 3);
        QVERIFY(!digital()->form().comboBoxTime->isEnabled());
    }

    void tourTimeAndSavingAll()
    {
        loadChannels(3, 0, {{source("127.0.0.1", "a")}, {source("127.0.0.2", "b")}});
        QLineEdit* tour = digital()->form().lineEditTourTime;
        digital()->form().comboBoxMode->setCurrentIndex(1);
        QVERIFY(!tour->isHidden());
        tour->setText("700");
        // Too large a value is cut to 600 at once, while one that is too small is raised to 10
        // when editing is finished, since a 5 may be the beginning of 50.
        QCOMPARE(tour->text(), QString("600"));
        tour->setText("5");
        emit tour->editingFinished();
        QCOMPARE(tour->text(), QString("10"));

        // Choosing "All" drops the shown channel's edits; saving it copies channel 0's record over
        // the others.
        digital()->form().comboBoxChannel->setCurrentIndex(3);
        // The mode set to 1 for the first channel has not been saved, so index 0 shows that the
        // change of channel dropped it.
        QCOMPARE(digital()->form().comboBoxMode->currentIndex(), 0);
        digital()->form().comboBoxMode->setCurrentIndex(1);
        digital()->form().checkBoxEnable->setChecked(false);
        manager()->applyButton()->click();
        QCOMPARE(m_saves, QList<int>{61});
        for (int c = 1; c < 3; ++c) {
            QVERIFY(std::memcmp(&table().channels[0], &table().channels[c], sizeof(DigitalChannelRecord)) ==
                    0);
            QCOMPARE(QString(table().channels[c].sources[0].address), QString("127.0.0.1"));
        }
        QCOMPARE(table().channels[0].enabled, uint8_t(0));
        QCOMPARE(table().channels[0].linkMode, 1);
    }

    void theDialogBuildsItsListsFromTheRecorder()
    {
        loadChannels(2, 0, {{source("127.0.0.1", "a")}});
        CRemoteChannelDlg* dlg = digital()->dialog();
        QStringList protocols, filters;
        bool protocolOn = true, filterOn = true;
        whenModal([&] {
            // protocolChoice and searchByProtocol stay 0 in this answer, so both lists are filled
            // but cannot be changed.
            answerRemoteInfo(dlg, [](DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO& i) {
                put(i.identification, sizeof i.identification, "SIM");
            });
            protocols = items(dlg->form().comboBoxProtocol);
            filters = items(dlg->form().comboBoxProtocol1);
            protocolOn = dlg->form().comboBoxProtocol->isEnabled();
            filterOn = dlg->form().comboBoxProtocol1->isEnabled();
            dlg->form().toolButtonCancel->click();
        });
        digital()->form().toolButtonAdd->click();
        QCOMPARE(protocols, (QStringList{"KORVEL", "ONVIF"}));
        QCOMPARE(filters, (QStringList{"KORVEL", "ONVIF", "All"}));
        QVERIFY(!protocolOn);
        QVERIFY(!filterOn);

        // A restricted product code in the identification text: "TCP" alone, stored as 0.
        setRestrictedCodes("XB9,QZ7");
        whenModal([&] {
            answerRemoteInfo(dlg, [](DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO& i) {
                put(i.identification, sizeof i.identification, "NVR-QZ7-16");
                i.protocolChoice = 1;
            });
            protocols = items(dlg->form().comboBoxProtocol);
            protocolOn = dlg->form().comboBoxProtocol->isEnabled();
            dlg->form().lineEditIPAddress->setText("127.0.0.8");
            dlg->form().toolButtonOk->click();
        });
        digital()->form().toolButtonAdd->click();
        QCOMPARE(protocols, QStringList{"TCP"});
        QVERIFY(!protocolOn);
        // Channel 0 already had one source, so the new one is in slot 1. Its 0 is the value for
        // "TCP", although "TCP" is also item 0 of a list that normally starts otherwise.
        QCOMPARE(table().channels[0].sources[1].protocol, 0);
    }

    void editingNatAndTypeThreeSources()
    {
        // Protocol 3 identifies the source by a serial number and not by an address. The dialog
        // then hides the port, the search and its table, and has 34567 in the port field in place
        // of the stored 9000.
        RemoteSourceEntry nat = source("SERIAL0001", "n");
        nat.protocol = 3;
        nat.port = 9000;
        RemoteSourceEntry locked = source("127.0.0.3", "t", 3);
        loadChannels(2, 0, {{nat, locked}});
        CRemoteChannelDlg* dlg = digital()->dialog();
        QString port, label;
        bool portShown = true, searchShown = true, tableShown = true;
        whenModal([&] {
            answerRemoteInfo(dlg, [](DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO& i) {
                i.protocolChoice = 1;
                i.natOffered = 1;
            });
            port = dlg->form().lineEditPortNum->text();
            label = dlg->form().labelIPAddress->text();
            portShown = !dlg->form().lineEditPortNum->isHidden();
            searchShown = !dlg->form().toolButtonSearch->isHidden();
            tableShown = !dlg->form().tableViewDevice->isHidden();
            dlg->form().toolButtonCancel->click();
        });
        digital()->onDoubleClickedRow(digital()->model()->index(0, 1));
        QCOMPARE(port, QString("34567"));
        QCOMPARE(label, QString("SeriesID"));
        QVERIFY(!portShown && !searchShown && !tableShown);
        // The differing port in the dialog must not reach the record unless OK is pressed.
        QCOMPARE(table().channels[0].sources[0].port, 9000); // Cancel leaves the source

        int disabled = 0;
        whenModal([&] {
            answerRemoteInfo(dlg, macRecorder);
            const auto& f = dlg->form();
            for (QWidget* w :
                 {static_cast<QWidget*>(f.toolButtonSearch), static_cast<QWidget*>(f.comboBoxDevType),
                  static_cast<QWidget*>(f.lineEditRemoteChannel), static_cast<QWidget*>(f.lineEditIPAddress),
                  static_cast<QWidget*>(f.toolButtonNetCommonConfig),
                  static_cast<QWidget*>(f.comboBoxProtocol)})
                disabled += w->isEnabled() ? 0 : 1;
            f.toolButtonOk->click();
        });
        digital()->onDoubleClickedRow(digital()->model()->index(1, 1));
        QCOMPARE(disabled, 6);
        QCOMPARE(table().channels[0].sources[1].deviceType, 3);
    }

    void searchResults()
    {
        loadChannels(2, 0, {{}});
        CRemoteChannelDlg* dlg = digital()->dialog();
        QStandardItemModel* results = dlg->resultModel();
        // Sends a search result as the window would pass it on. The dialog has to recognise its
        // own buffer, so the callers choose which one is named.
        auto emitSearch = [&](char* buffer, int flag) {
            emit window()->updateDigRemoteChannelSearchDevice(kDevice, 0, 63, buffer, 1, flag);
        };
        QStringList addresses, localKinds;
        int emptyRows = -1, foundRows = -1;
        bool enabledAfter = false, pendingRefused = false;
        QString chosenProtocol, chosenLabel, chosenAddress, onvifProtocol;
        bool macNetConfig = false, onvifNetConfig = true;
        whenModal([&] {
            answerRemoteInfo(dlg, macRecorder);
            // Search by protocol: a count of 0 gives an empty, enabled table.
            dlg->onbtnSearch();
            // While a search is waiting the table is disabled, so no row of the old results can be
            // chosen. The pending state has to end with each kind of answer, or no further search
            // could start.
            QVERIFY(dlg->searchPending());
            QVERIFY(!dlg->form().tableViewDevice->isEnabled());
            dlg->foundDevices()->count = 0;
            emitSearch(reinterpret_cast<char*>(dlg->foundDevices()), 129);
            emptyRows = results->rowCount();
            enabledAfter = dlg->form().tableViewDevice->isEnabled();
            // A failed search ends the wait too, so the next one may start.
            dlg->onbtnSearch();
            // The last argument 0 reports the read as failed, where a good answer has 1.
            feedRead(kDevice, -1, 63, reinterpret_cast<char*>(dlg->foundDevices()), 129, 0);
            enabledAfter = enabledAfter && !dlg->searchPending() && dlg->form().tableViewDevice->isEnabled();
            // A count past 256 lists 256.
            dlg->onbtnSearch();
            SDK_NetDevList& list = *dlg->foundDevices();
            // The count comes from the answer and is larger than the table of 256 devices. It has
            // to be limited before the devices are read. Two entries are filled, and the empty
            // ones are listed as well.
            list.count = 1000;
            for (int j = 0; j < 2; ++j) {
                put(list.devices[j].net.name, 64, j ? "Onvif cam" : "Mac cam");
                const uint8_t a[4] = {127, 0, 0, uint8_t(20 + j)};
                std::memcpy(list.devices[j].net.address, a, 4);
                list.devices[j].devicePort = 34567;
                // Kind 2 is chosen as "MAC" and kind 1 as "ONVIF". For a MAC device the address
                // field takes the hardware address in place of the network address.
                list.devices[j].kind = j ? 1 : 2;
                put(list.devices[j].mac, sizeof list.devices[j].mac,
                    j ? "00:00:00:00:00:21" : "00:00:00:00:00:20");
            }
            emitSearch(reinterpret_cast<char*>(dlg->foundDevices()), 65536);
            foundRows = results->rowCount();
            dlg->onClickedRow(results->index(0, 1));
            chosenProtocol = dlg->form().comboBoxProtocol->currentText();
            chosenLabel = dlg->form().labelIPAddress->text();
            chosenAddress = dlg->form().lineEditIPAddress->text();
            // The network settings can be opened for the MAC device and not for the ONVIF one, so
            // the button has to be set anew with each chosen row.
            macNetConfig = dlg->form().toolButtonNetCommonConfig->isEnabled();
            dlg->onClickedRow(results->index(1, 1));
            onvifProtocol = dlg->form().comboBoxProtocol->currentText();
            onvifNetConfig = dlg->form().toolButtonNetCommonConfig->isEnabled();
            dlg->form().toolButtonCancel->click();
        });
        digital()->form().toolButtonAdd->click();
        QCOMPARE(emptyRows, 0);
        QVERIFY(enabledAfter);
        QCOMPARE(foundRows, 256);
        QCOMPARE(chosenProtocol, QString("MAC"));
        QCOMPARE(chosenLabel, QString("MACAddress"));
        QCOMPARE(chosenAddress, QString("00:00:00:00:00:20"));
        QVERIFY(macNetConfig);
        QCOMPARE(onvifProtocol, QString("ONVIF"));
        QVERIFY(!onvifNetConfig);
        QCOMPARE(results->rowCount(), 0); // Cancel empties the table

        // The local search: three cameras by key, a repeated address once (the later), no zero row;
        // an answer for another buffer, or a second search while one waits, changes nothing.
        whenModal([&] {
            answerRemoteInfo(
                dlg, [](DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO& i) { macRecorder(i), i.searchByProtocol = 0; });
            dlg->onbtnSearch();
            char* buffer = dlg->localSearchBuffer();
            // If the second call started a new search, the buffer could be replaced while the
            // first answer is still to be written into it. The unchanged pointer shows that it was
            // refused.
            dlg->onbtnSearch(); // refused: the first is waiting
            pendingRefused = dlg->localSearchBuffer() == buffer && dlg->searchPending();
            auto* nets = reinterpret_cast<SDK_CONFIG_NET_COMMON*>(buffer);
            // The second and the fourth camera have the same address, so four entries give three
            // rows. The fourth replaces the second, and the rows are ordered by address: cam3 at
            // .10, cam2 at .20 and cam0 at .30.
            const uint8_t last[4][4] = {{127, 0, 0, 30}, {127, 0, 0, 10}, {127, 0, 0, 20}, {127, 0, 0, 10}};
            for (int i = 0; i < 4; ++i) {
                std::memcpy(nets[i].address, last[i], 4);
                nets[i].devicePort = 34567;
                put(nets[i].name, 64, QString("cam%1").arg(i).toLatin1().constData());
            }
            // A buffer of the same size but not the dialog's own. The answer is ignored because of
            // where it lies, so the search goes on waiting.
            std::vector<char> other(size_t(kLocalSearchBytes), 0);
            emitSearch(other.data(), -1);
            QVERIFY(dlg->searchPending());
            // The window passes the recorder's answer whatever channel the search named.
            feedRead(kDevice, 5, 63, buffer, -1, 1);
            addresses = column(results, 3);
            localKinds = column(results, 1);
            dlg->form().toolButtonCancel->click();
        });
        digital()->form().toolButtonAdd->click();
        QVERIFY(pendingRefused);
        QCOMPARE(addresses, (QStringList{"127.0.0.10", "127.0.0.20", "127.0.0.30"}));
        QCOMPARE(localKinds, (QStringList{"cam3", "cam2", "cam0"}));
    }

    // After a search, at the dialog's own size, every column of the found devices shows its title
    // and its MAC texts and addresses whole without sideways scrolling; a name longer than its
    // column keeps the whole name in its tip.
    void foundDevicesShowEveryColumnWhole()
    {
        loadChannels(2, 0, {{}});
        CRemoteChannelDlg* dlg = digital()->dialog();
        QStandardItemModel* results = dlg->resultModel();
        // The first two names are of ordinary length; the third cannot fit its column and shows
        // that the tip has the whole text.
        const QStringList names{"Gate Camera 1080p", "Yard Camera H.265",
                                "Loading dock camera at the north gate entrance, 4K main stream"};
        QSize size;
        QString scroll;
        QStringList faults, tips;
        whenModal([&] {
            answerRemoteInfo(dlg, macRecorder);
            // Searches with a click on the button and not through the slot, so the table is in the
            // state a user would see.
            QTest::mouseClick(dlg->form().toolButtonSearch, Qt::LeftButton);
            SDK_NetDevList& list = *dlg->foundDevices();
            list.count = int(names.size());
            for (int j = 0; j < list.count; ++j) {
                put(list.devices[j].net.name, 64, names[j].toLatin1().constData());
                const uint8_t a[4] = {192, 168, 100, uint8_t(200 + j)};
                std::memcpy(list.devices[j].net.address, a, 4);
                list.devices[j].devicePort = 34567;
                put(list.devices[j].mac, sizeof list.devices[j].mac,
                    QString("00:12:31:a0:00:0%1").arg(j).toLatin1().constData());
            }
            emit window()->updateDigRemoteChannelSearchDevice(
                kDevice, 0, 63, reinterpret_cast<char*>(dlg->foundDevices()), 1, 65536);
            // The table fits its columns in the turn after its rows came.
            const auto tableFaults = [dlg] {
                return screencheck::screenFaults(dlg).filter("tableViewDevice");
            };
            // Waits up to three seconds for the faults of the table to disappear and notes them
            // only if they stay. The message then names what was still wrong at the end.
            if (!QTest::qWaitFor([&] { return tableFaults().isEmpty(); }, 3000))
                faults = tableFaults();
            QTableView* table = dlg->form().tableViewDevice;
            QHeaderView* header = table->horizontalHeader();
            size = dlg->size();
            // Columns wider in total than the visible area would need a horizontal scroll bar, so
            // the two widths are compared and reported together.
            if (header->length() > table->viewport()->width())
                scroll =
                    QString("columns of %1 px in %2").arg(header->length()).arg(table->viewport()->width());
            for (int r = 0; r < results->rowCount(); ++r)
                tips << results->item(r, 1)->toolTip();
            dlg->form().toolButtonCancel->click();
        });
        digital()->form().toolButtonAdd->click();
        // The fixed size makes sure the columns fit because they were laid out well and not
        // because the dialog grew.
        QCOMPARE(size, QSize(549, 665));
        QVERIFY2(scroll.isEmpty(), qPrintable(scroll));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QCOMPARE(tips, names);
    }

    void theNetworkDialogBuildsTheAddressChange()
    {
        CRemoteNetSetDlg dlg;
        const uint8_t mask[4] = {255, 0, 0, 0}, gateway[4] = {127, 0, 0, 1}, recorder[4] = {127, 0, 0, 10};
        SDK_CONFIG_NET_COMMON earlier{};
        put(earlier.name, 64, "Earlier");
        put(earlier.mac, sizeof earlier.mac, "00:11:22:33:44:55");
        // Puts a full record into the dialog first. The change to address-only mode afterwards has
        // to drop its name and MAC, which the empty fields of the request confirm.
        dlg.setRecordMode(earlier);
        dlg.setAccount("admin", "pw");
        dlg.setAddressOnlyMode("127.0.0.7", mask, gateway);
        dlg.setKind(3);
        dlg.setChannel(2);
        dlg.setRecorderNetwork(recorder, mask, gateway);
        dlg.show();
        QCOMPARE(dlg.form().lineEditIPAddress->text(), QString("127.0.0.7"));
        QCOMPARE(dlg.form().lineEditNetMask->text(), QString("255.0.0.0"));
        dlg.onbtnOK();
        SDK_IPSetCfg request{};
        // Taking the request hands the password over once: the caller's copy has it and the
        // dialog's own copy is zeroed, so a second taking would not find it.
        dlg.takeRequest(&request);
        QCOMPARE(request.kind, 3);
        QCOMPARE(request.channel, 2);
        // Five consecutive integers from byte 84 on, the last at 84 + 4 x 4 = 100. Reading them by
        // position fixes the order in the request as well as the values.
        const int32_t expected[] = {80, 34567, 8443, 34562, 10};
        for (int i = 0; i < 5; ++i) {
            int32_t v = 0;
            std::memcpy(&v, reinterpret_cast<char*>(&request) + 84 + 4 * i, 4);
            QCOMPARE(v, expected[i]);
        }
        QCOMPARE(request.net.name[0], '\0');
        QCOMPARE(request.net.mac[0], '\0');
        QCOMPARE(request.one, 1);
        QCOMPARE(QString(request.password), QString("pw"));
        QCOMPARE(dlg.request().password[0], '\0'); // taken: the dialog's copy is zeroed

        dlg.onBtnAuto();
        // The proposal is the recorder's own address plus one, .10 + 1 = .11, and replaces what
        // the field held.
        QCOMPARE(dlg.form().lineEditIPAddress->text(), QString("127.0.0.11"));
        // A last part of 255 has no successor in one byte. The button then leaves the field as it
        // is and does not carry over or wrap to 0.
        const uint8_t top[4] = {127, 0, 0, 255};
        dlg.setRecorderNetwork(top, mask, gateway);
        dlg.form().lineEditIPAddress->setText("127.0.0.7");
        dlg.onBtnAuto();
        QCOMPARE(dlg.form().lineEditIPAddress->text(), QString("127.0.0.7"));
        dlg.form().lineEditIPAddress->setText("300.1.1.1");
        dlg.onbtnOK();
        // A part of the address is stored in one byte, so 300 is kept as 300 - 256 = 44.
        QCOMPARE(dlg.request().net.address[0], uint8_t(44));

        // A user name longer than the record's 31 bytes is refused, not cut.
        dlg.setAccount(QString(40, 'u'), "pw");
        // The dialog was already accepted by the earlier OK calls. Setting the result back to 0
        // makes an acceptance of the long name visible.
        dlg.setResult(0);
        dlg.onbtnOK();
        QCOMPARE(dlg.result(), 0);
        dlg.hide();
    }

    // The remote source and remote network dialogs end their title band at #979797, as every
    // dialog of the channel pages does: row 34 is e9 blended towards 97 by (34.5 / 65).
    void theSourceDialogsEndTheirBandInTheChannelPagesGrey()
    {
        loadChannels(2, 0, {{}});
        CRemoteNetSetDlg network;
        for (QDialog* dialog :
             {static_cast<QDialog*>(digital()->dialog()), static_cast<QDialog*>(&network)}) {
            const QImage image = dialog->grab().toImage();
            // Half a pixel is added to row 34 because a gradient is evaluated at the middle of the
            // pixel, over a band of 65 rows.
            const double t = 34.5 / 65.0;
            // Both end colours are tried, and the second must not match. For 0x97 the row works
            // out at 189 and for 0x9e at 193, so with a tolerance of 1 on each side one grey
            // cannot pass for the other.
            for (const auto& [end, matches] : {std::pair{0x97, true}, std::pair{0x9e, false}}) {
                const int expected = int(0xe9 + (end - 0xe9) * t + 0.5);
                const QColor shown = image.pixelColor(6, 34);
                QVERIFY2((qAbs(shown.red() - expected) <= 1) == matches,
                         qPrintable(QStringLiteral("%1: %2 against %3")
                                        .arg(dialog->metaObject()->className())
                                        .arg(shown.name())
                                        .arg(expected)));
            }
        }
    }

    void theDialogRefusesTooLongTexts()
    {
        loadChannels(2, 0, {{}});
        CRemoteChannelDlg* dlg = digital()->dialog();
        bool stayed = false;
        QString pasted;
        QString pasteToast, okToast;
        whenModal([&] {
            answerRemoteInfo(dlg, macRecorder);
            dlg->form().lineEditIPAddress->setText("127.0.0.5");
            // 40 two-byte characters pasted: the name keeps the 31 that fit its 63 bytes, and says so.
            QLineEdit* name = dlg->form().lineEditCfgName;
            name->setFocus();
            name->selectAll();
            QGuiApplication::clipboard()->setText(QString(40, QChar(0x00fc)));
            clearToast();
            // Pastes through the keyboard, since the cut to whole characters is made on user
            // input. Each of these characters takes two bytes: 31 make 62 and a 32nd would make
            // 64, above the 63 allowed.
            QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
            pasted = name->text();
            pasteToast = toast();
            // Given whole, 80 bytes for a 64-byte name are refused by OK with the limit.
            name->setText(QString(40, QChar(0x00e9)));
            clearToast();
            dlg->form().toolButtonOk->click();
            okToast = toast();
            // Noted before Cancel closes the dialog: a refused OK has to leave it open with the
            // entered text.
            stayed = dlg->isVisible();
            dlg->form().toolButtonCancel->click();
        });
        digital()->form().toolButtonAdd->click();
        const QString limit(
            "CfgName Maximum character limit is 63 bytes (a character outside ASCII takes 2 to 4)");
        QCOMPARE(pasted, QString(31, QChar(0x00fc)));
        QCOMPARE(pasteToast, limit);
        QCOMPARE(okToast, limit);
        QVERIFY(stayed);
        QCOMPARE(digital()->model()->rowCount(), 0);
    }

    void statusShowsTranslatedStates()
    {
        // Type 1 has no "Digital Channel" tab, so the status page is the first one and in front.
        openManager(1, 4);
        SDK_NetDecorderChnStatusAll& r = *status()->record();
        std::memset(&r, 0, sizeof r);
        const char* rows[][4] = {{"D01", "0x0", "0x0", "Connected"},
                                 {"D02", "1920x1080", "0x0/0x0", "connected"},
                                 {"D03", "Unknown", "Unknown", "NoConfig"}};
        for (int i = 0; i < 3; ++i) {
            put(r.channels[i].name, 64, rows[i][0]);
            put(r.channels[i].maxResolution, 50, rows[i][1]);
            put(r.channels[i].currentResolution, 50, rows[i][2]);
            put(r.channels[i].state, 50, rows[i][3]);
        }
        feedRead(kDevice, kChannel, 68, status()->configBuffer(), int(sizeof r), 1);
        QStandardItemModel* m = status()->model();
        QCOMPARE(m->rowCount(), 3);
        // A size of "0x0" and the text "Unknown" are both shown as "UnKnown", while a real size is
        // left alone. In a pair such as "0x0/0x0" the two halves are translated separately.
        QCOMPARE(column(m, 1), (QStringList{"UnKnown", "1920x1080", "UnKnown"}));
        QCOMPARE(column(m, 2), (QStringList{"UnKnown", "UnKnown/UnKnown", "UnKnown"}));
        // The states stay in the case in which they came, so "Connected" and "connected" are both
        // possible.
        QCOMPARE(column(m, 3), (QStringList{"Connected", "connected", "NoConfig"}));
        // Every channel named: 64 rows and no more.
        for (auto& s : r.channels)
            put(s.name, 64, "D");
        // The earlier table had three rows. The second read must replace them and not add to them,
        // and must stop at the 64 channels of the record.
        feedRead(kDevice, kChannel, 68, status()->configBuffer(), int(sizeof r), 1);
        QCOMPARE(m->rowCount(), 64);
    }

    void thePanelIsAPlainForm()
    {
        CRemoteChannelCfgPanel panel;
        panel.show();
        QCOMPARE(panel.m_lbCfgName->text(), QString("CofigureName"));
        QVERIFY(panel.m_lbProtocal->isHidden());
        QVERIFY(panel.m_cmbProtocol->isHidden());
        QCOMPARE(items(panel.m_cmbDevType), (QStringList{"IPC", "DVR", "HVR"}));
        QCOMPARE(panel.m_lePassword->echoMode(), QLineEdit::Password);
        // A channel past the last cannot be typed.
        QString text = "33";
        int pos = 0;
        QCOMPARE(panel.m_leChannel->validator()->validate(text, pos), QValidator::Invalid);
        text = "32";
        QCOMPARE(panel.m_leChannel->validator()->validate(text, pos), QValidator::Acceptable);
        text = "1a";
        QCOMPARE(panel.m_lePort->validator()->validate(text, pos), QValidator::Invalid);
        panel.m_btnOk->click();
        // OK leaves the panel open, and it is Cancel that closes it with the result Rejected.
        QVERIFY(panel.isVisible());
        panel.m_btnCancel->click();
        QCOMPARE(panel.result(), int(QDialog::Rejected));
        QVERIFY(!panel.isVisible());
    }
};

LIVEVIEW_TEST(TestChannelManager);
#include "test_channel_pages.moc"
