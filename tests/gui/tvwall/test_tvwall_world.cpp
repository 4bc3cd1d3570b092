// The decoder preview and the TV-wall page on the demo world through the real library, logged in
// with both wall decoders and the gate camera online: the preview's channel texts, cameras bound
// into the decoders' digital-channel records, the page's schemes in the user's file, its menus and
// the wall following the decoders' connection.
#include "TvWallTest.h"
#include "gui/app/AppDirectory.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/StoreNotice.h"
#include "gui/app/UserFolder.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/liveview/FilterWidget.h"
#include "gui/tvwall/CDecCofingPanel.h"
#include "gui/tvwall/CDecoderDisplayBox.h"
#include "gui/tvwall/CXmlDecoderPreProgramManager.h"
#include "gui/tvwall/DigitChannelConfig.h"
#include "gui/tvwall/QTVWallScene.h"
#include "gui/tvwall/TvWallDialogs.h"
#include "gui/widgets/CMessageBox.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/support/FaultyFolder.h"
#include "tests/support/PageTest.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QGraphicsView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <functional>
#include <memory>

using namespace tvwalltest;

namespace {

// Ids by which the simulated world knows the decoders. They go to devsim::World only; the
// program's own calls take the ids that decoder23() and decoder9() look up, and the two kinds must
// not be mixed.
constexpr int kDecoder23InWorld = 31;
constexpr int kDecoder9InWorld = 32;
constexpr int kRecordSize = int(sizeof(DIGIT_CHANNEL_CONFIG_INFO));

// The three lookups go by device name, so the names have to match those main() puts in the
// options.
long decoder23()
{
    return pagetest::device(QStringLiteral("Wall Decoder 2+3"));
}
long decoder9()
{
    return pagetest::device(QStringLiteral("Wall Decoder 9"));
}
long gateCamera()
{
    return pagetest::device(QStringLiteral("Gate Camera 1080p"));
}

// The decoder's digital-channel record as the world keeps it.
std::unique_ptr<DIGIT_CHANNEL_CONFIG_INFO> worldRecord(int worldId)
{
    // The record is zeroed first, so if the world holds fewer bytes than the struct, the rest
    // reads as zero and two copies can be compared with memcmp.
    auto record = std::make_unique<DIGIT_CHANNEL_CONFIG_INFO>();
    std::memset(static_cast<void*>(record.get()), 0, sizeof *record);
    const std::vector<uint8_t> bytes =
        devsim::World::instance().configRecord(worldId, SENDRA_CMD_DIGITAL_CHANNEL, -1);
    // The smaller of the two sizes is copied, so a longer record in the world can't run past the
    // struct.
    std::memcpy(static_cast<void*>(record.get()), bytes.data(), std::min(bytes.size(), sizeof *record));
    return record;
}

// Sends the record through the program's own configuration call, not straight into the world.
// Tests then wait until worldRecord() shows the change before they go on.
bool storeRecord(long decoder, DIGIT_CHANNEL_CONFIG_INFO* record)
{
    return CGlobalLogic::instance()->setDeviceConfig_V2(decoder, -1, kDigitChannelConfigType, record,
                                                        kRecordSize) >= 0;
}

// Drops are aimed at the render frame inside a video window. The result is null when the preview
// has no video widget at that index.
QWidget* renderFrameOf(CDecoderDisplayBox* box, int index)
{
    CVideoWidget* window = box->videoWnd()->widgetByWnd(box->videoWnd()->wndAt(index));
    return window ? reinterpret_cast<QWidget*>(window->renderFrame()) : nullptr;
}

bool isZero(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
}

// Adds a camera with the user name "admin" as the user interface would and returns its device id;
// callers take a value above 0 as success. The login comes later, so a test that needs the camera
// online polls loggedIn().
long addCamera(const QString& address, const QString& password, const QString& name)
{
    return CGlobalLogic::instance()->addDevice(0, 0, address, 34567, QString(), QStringLiteral("admin"),
                                               password, name, 0);
}

// Knowing the device is not enough: the login handle must be above 0 as well. Made to be polled,
// since it doesn't wait itself.
bool loggedIn(long device)
{
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    return CGlobalLogic::instance()->getDeviceInfo(device, &info) == 1 && info.LoginHandle > 0;
}

// The texts of the popup menu that open() shows; the menu is closed unanswered, or answered with
// the action of that text.
QStringList menuTexts(const std::function<void()>& open, const QString& choose = QString())
{
    // open() has to block until its menu closes, because only then does the timer get to run while
    // the menu is up. If open() returns without that, the list comes back empty.
    QStringList texts;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [&texts, poll, choose] {
        // The active popup is preferred; the loop over the top-level widgets finds a visible menu
        // that Qt doesn't report as the active popup.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!menu && top->isVisible())
                menu = qobject_cast<QMenu*>(top);
        }
        // No menu yet: the timer keeps running and looks again at its next tick.
        if (!menu)
            return;
        // Stopped before the answer, because a triggered action may run an event loop of its own,
        // and another tick would then add the texts a second time.
        poll->stop();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            texts << action->text();
            if (action->text() == choose)
                chosen = action;
        }
        if (chosen)
            menu->setActiveAction(chosen), chosen->trigger();
        // Closing happens with or without a chosen action, which lets the menu's loop end and
        // open() return.
        menu->close();
    });
    poll->start(10);
    open();
    // The timer's lambda holds a reference to the local list, so the timer must be gone before
    // this function returns.
    delete poll;
    return texts;
}

QString schemeFile()
{
    return loggedInUserFolder() + QStringLiteral("/DecoderXml.xml");
}

// QVERIFY returns from this helper only. If the file can't be opened the test is marked as failed,
// but the calling test function still goes on.
void writeSchemeFile(const QByteArray& text)
{
    QFile file(schemeFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A missing or unreadable file reads as empty, so checks that a text is absent also hold when
// there is no file at all.
QByteArray readSchemeFile()
{
    QFile file(schemeFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test calls init() before and cleanup() after each test slot, so each test gets a new preview
// box on a world that was just reset. The tests change a decoder's record or drop rows on the box,
// then compare the box's texts, the toasts and the record in the world.
class TestDecoderPreview : public QObject
{
    Q_OBJECT

    std::unique_ptr<CDecoderDisplayBox> m_box;

private slots:
    void init()
    {
        pagetest::reset();
        m_box = std::make_unique<CDecoderDisplayBox>();
        m_box->resize(800, 600);
        m_box->show();
    }
    // Runs after a failed test too, so no box is left over when the next init() resets the world.
    void cleanup() { m_box.reset(); }

    void windowsFollowTheDecodersChannels()
    {
        QVERIFY(m_box->showDecoder(decoder9()));
        QCOMPARE(m_box->videoWnd()->requestedWndNum(), 9);
        // This decoder has two analog channels and then three digital ones. Five channels take a
        // split of 8, so windows 0 and 1 are analog, 2 to 4 digital, and 5 to 7 have no channel
        // behind them.
        QVERIFY(m_box->showDecoder(decoder23()));
        QCOMPARE(m_box->videoWnd()->requestedWndNum(), 8);
        QCOMPARE(m_box->wndText(0), QStringLiteral("Analog Channel"));
        QCOMPARE(m_box->wndText(1), QStringLiteral("Analog Channel"));
        QCOMPARE(m_box->wndText(2), QStringLiteral("UnEnable"));
        QVERIFY(pagetest::toasts().all().isEmpty());

        // An unknown id gives false and a toast.
        QVERIFY(!m_box->showDecoder(9999));
        QCOMPARE(
            pagetest::toasts().last(),
            QStringLiteral(
                "The device's id is not existing!Please delete this PreProgram and add the device again!"));
        QCOMPARE(m_box->wndText(0), QStringLiteral("Analog Channel")); // the last decoder's texts stay
    }

    void channelTextsShowWhatEachChannelIsSetTo()
    {
        // Starting from the decoder's present record keeps everything the test doesn't set, such
        // as channel 8, which is expected to read "UnEnable".
        auto record = worldRecord(kDecoder9InWorld);
        // The last argument counts connections from 1, with 0 for none, so value n stands for
        // sources[n - 1]. That is why channel 3 with 2 fills sources[1], and channel 7 with 32
        // fills sources[31].
        auto set = [&](int k, int enable, int linkMode, int single) {
            record->channels[k].enabled = uint8_t(enable);
            record->channels[k].linkMode = linkMode;
            record->channels[k].selectedSource = single;
        };
        set(0, 1, 0, 40); // past the 32 connections
        set(1, 1, 1, 0);
        set(2, 1, 1, 2);
        set(3, 1, 0, 2);
        std::strcpy(record->channels[3].sources[1].address, "127.0.0.12");
        record->channels[3].sources[1].remoteChannel = 0;
        set(4, 0, 0, 1);
        set(5, 1, 0, 0);
        set(6, 1, 0, 1); // connection 1 without an address
        set(7, 1, 0, 32);
        std::strcpy(record->channels[7].sources[31].address, "127.0.0.13");
        // Remote channels are stored from 0 and shown from 1, so 2 here becomes ":3" in the
        // expected text.
        record->channels[7].sources[31].remoteChannel = 2;
        QVERIFY(storeRecord(decoder9(), record.get()));
        // The preview reads the decoder's record, so it must not be opened before the new one has
        // arrived. The last channel changed serves as the sign.
        QVERIFY(pagetest::waitUntil(
            [&] { return worldRecord(kDecoder9InWorld)->channels[7].selectedSource == 32; }));

        QVERIFY(m_box->showDecoder(decoder9()));
        // A disabled channel reads "UnEnable" whatever else it holds, as channel 4 shows. For an
        // enabled one the link mode comes next: mode 1 gives the tour text even with connection 2
        // selected. Only in mode 0 does the selected connection count, and it needs a number from
        // 1 to 32 and an address, otherwise the text is "Not Configured".
        const QStringList expected = {QStringLiteral("Not Configured"),  QStringLiteral("UnEnable"),
                                      QStringLiteral("Tour Configured"), QStringLiteral("127.0.0.12:1"),
                                      QStringLiteral("UnEnable"),        QStringLiteral("Not Configured"),
                                      QStringLiteral("Not Configured"),  QStringLiteral("127.0.0.13:3"),
                                      QStringLiteral("UnEnable")};
        QStringList texts;
        for (int i = 0; i < 9; ++i)
            texts << m_box->wndText(i);
        QCOMPARE(texts, expected);
    }

    void dropsOutsideTheDigitalChannelsAreRefused()
    {
        QVERIFY(m_box->showDecoder(decoder23()));
        const auto before = worldRecord(kDecoder23InWorld);
        auto camera = rowsData({channelRow(gateCamera(), 0)});
        // The drop is accepted as an event, hence true, although nothing is bound. The refusal
        // shows only in the toast and in the unchanged record.
        QVERIFY(dropOnWidget(renderFrameOf(m_box.get(), 0), camera.get()));
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("This channel is an analog channel."));
        // Windows with no channel behind them. The toasts are cleared on each pass so that exactly
        // one message per drop can be checked.
        for (int window : {5, 6, 7}) {
            pagetest::toasts().clear();
            dropOnWidget(renderFrameOf(m_box.get(), window), camera.get());
            QCOMPARE(pagetest::toasts().all(),
                     QStringList{QStringLiteral("Set channel failed, check channel is exist.")});
        }
        // Rows that are neither cameras nor channels bind nothing, and the user hears why.
        pagetest::toasts().clear();
        // Unlike a camera on the wrong window, a decoder's row is turned down at the drop itself,
        // so the result is false.
        QVERIFY(
            !dropOnWidget(renderFrameOf(m_box.get(), 2),
                          rowsData({deviceRow(decoder9(), QStringLiteral("Wall Decoder 9"), 3, 2)}).get()));
        QCOMPARE(pagetest::toasts().all(),
                 QStringList{QStringLiteral(
                     "Only a camera or a channel of a device can be bound to a decoder's channel.")});
        // All bytes of the record are compared, so none of the refused drops may have changed even
        // a field that no text shows.
        QCOMPARE(std::memcmp(worldRecord(kDecoder23InWorld).get(), before.get(), sizeof *before), 0);
    }

    void aDroppedCameraBecomesTheChannelsSingleConnection()
    {
        // Channel 1 runs connections in turn and carries bytes of its own: both stay.
        auto preset = worldRecord(kDecoder23InWorld);
        // The lock byte and the reserved byte are values the binding has no business with; they
        // are looked for again after the drops. A write that built the record anew instead of
        // changing the present one would lose them.
        preset->syncLock = 0x5a;
        preset->channels[1].linkMode = 2;
        preset->channels[1].reserved2[0] = 0x77;
        // An old entry beyond the first one. It has to be gone after the drop, as the camera
        // becomes the only connection.
        preset->channels[1].sources[5].inUse = 1;
        std::strcpy(preset->channels[1].sources[5].address, "127.0.0.99");
        QVERIFY(storeRecord(decoder23(), preset.get()));
        QVERIFY(
            pagetest::waitUntil([&] { return worldRecord(kDecoder23InWorld)->channels[1].linkMode == 2; }));

        QVERIFY(m_box->showDecoder(decoder23()));
        // The gate camera's channel row on window 2 (digital channel 0), its device row on window 3.
        QVERIFY(dropOnWidget(renderFrameOf(m_box.get(), 2), rowsData({channelRow(gateCamera(), 0)}).get()));
        // A device row names no channel, yet it binds the camera's first one, with the same result
        // as the channel row above.
        QVERIFY(dropOnWidget(
            renderFrameOf(m_box.get(), 3),
            rowsData({deviceRow(gateCamera(), QStringLiteral("Gate Camera 1080p"), 2, 3)}).get()));
        QVERIFY(pagetest::toasts().all().isEmpty());
        // Straight after a drop the window shows the camera's name. The record has no place for it
        // in these checks, so a reopened preview shows the address instead, as the end of this
        // test proves.
        QCOMPARE(m_box->wndText(2), QStringLiteral("Gate Camera 1080p:1"));
        QCOMPARE(m_box->wndText(3), QStringLiteral("Gate Camera 1080p:1"));

        const auto record = worldRecord(kDecoder23InWorld);
        QCOMPARE(record->syncLock, uint8_t(0x5a));
        // Both channels must hold the same entry, whether it came from a channel row or a device
        // row, and whether or not the channel had connections before.
        for (int k : {0, 1}) {
            const DIGIT_CHANNEL_CFG& channel = record->channels[k];
            QCOMPARE(int(channel.enabled), 1);
            // Connection 1 is sources[0], the entry checked next.
            QCOMPARE(channel.selectedSource, 1);
            QCOMPARE(int(channel.timeSync), 1);
            const REMOTE_CHANNEL_CFG& entry = channel.sources[0];
            QCOMPARE(int(entry.inUse), 1);
            QCOMPARE(QByteArray(entry.userName), QByteArray("admin"));
            QCOMPARE(QByteArray(entry.password), QByteArray(""));
            QCOMPARE(QByteArray(entry.address), QByteArray("127.0.0.12"));
            QCOMPARE(entry.protocol, 0);
            QCOMPARE(entry.port, 34567);
            QCOMPARE(entry.remoteChannel, 0);
            QCOMPARE(QByteArray(entry.configName), QByteArray("Auto"));
            QCOMPARE(entry.deviceType, 0);
            QCOMPARE(entry.stream, 1);
            // Every entry after the first must be zero, which on channel 1 includes the sources[5]
            // set up above.
            for (int e = 1; e < kRemoteConfigCount; ++e)
                QVERIFY(isZero(&channel.sources[e], sizeof(REMOTE_CHANNEL_CFG)));
        }
        // The binding leaves the link mode alone, so channel 0 stays at 0 and channel 1 at 2.
        QCOMPARE(record->channels[0].linkMode, 0);
        QCOMPARE(record->channels[1].linkMode, 2);
        QCOMPARE(record->channels[1].reserved2[0], uint8_t(0x77));

        // A new preview reads the channel back from the decoder.
        QVERIFY(m_box->showDecoder(decoder23()));
        // Channel 1 has the same single connection as channel 0, but its link mode is still 2, and
        // the mode decides the text before the connection does.
        QCOMPARE(m_box->wndText(2), QStringLiteral("127.0.0.12:1"));
        QCOMPARE(m_box->wndText(3), QStringLiteral("Tour Configured"));
    }

    void offlineCamerasAreRefusedAndPasswordsStayOutOfLogs()
    {
        const long spare =
            addCamera(QStringLiteral("127.0.0.18"), QString(), QStringLiteral("Spare Camera (off)"));
        const long yard = addCamera(QStringLiteral("127.0.0.13"), QStringLiteral("yard1234"),
                                    QStringLiteral("Yard Camera H.265"));
        QVERIFY(spare > 0 && yard > 0);
        // Only a camera that is logged in can be bound, and logging in takes time after the device
        // is added. The 15000 is an upper limit; the wait ends as soon as the login is there.
        QVERIFY(pagetest::waitUntil([&] { return loggedIn(yard); }, 15000));

        QVERIFY(m_box->showDecoder(decoder9()));
        const auto before = worldRecord(kDecoder9InWorld);
        // The result is true again although the camera is refused, so the toast and the unchanged
        // record are what tell the two cases apart.
        QVERIFY(dropOnWidget(renderFrameOf(m_box.get(), 4), rowsData({channelRow(spare, 0)}).get()));
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("The device is not Online.")});
        QCOMPARE(std::memcmp(worldRecord(kDecoder9InWorld).get(), before.get(), sizeof *before), 0);

        QVERIFY(dropOnWidget(renderFrameOf(m_box.get(), 4), rowsData({channelRow(yard, 0)}).get()));
        QCOMPARE(m_box->wndText(4), QStringLiteral("Yard Camera H.265:1"));
        const auto record = worldRecord(kDecoder9InWorld);
        // The decoder needs the password to reach the camera, so it does belong in the record.
        // This also shows that the password really went through the program before the logs are
        // searched for it.
        QCOMPARE(QByteArray(record->channels[4].sources[0].password), QByteArray("yard1234"));

        // Neither the program's logs nor the decoder's own log hold the password.
        QDirIterator files(appDirectory(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // Other files are skipped: only those ending in .log or .txt are taken as logs here.
            if (!path.endsWith(QLatin1String(".log")) && !path.endsWith(QLatin1String(".txt")))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("yard1234"), qPrintable(path));
        }
        for (const devsim::LogEntry& entry : devsim::World::instance().logs(kDecoder9InWorld))
            QVERIFY(entry.content.find("yard1234") == std::string::npos);
    }

    void theSyncBoxSetsTheDecodersSplit()
    {
        QVERIFY(m_box->showDecoder(decoder9()));
        // The box is clicked before the split changes, so that the change to 16 reaches the
        // decoder as well. No toast may appear on the way.
        m_box->syncWndModeBox()->click();
        m_box->changePageNo(16);
        QCOMPARE(m_box->videoWnd()->requestedWndNum(), 16);
        QVERIFY(pagetest::toasts().all().isEmpty());
    }
};
PAGE_TEST(TestDecoderPreview);

// The page reads the scheme file when it is built, so a test that needs schemes writes the file
// first and makes the page afterwards. Most checks then compare three things that must agree: the
// selector, the wall's scene and the file.
class TestTvWallPage : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pagetest::reset();
        // Without this, schemes saved by one test would be there in the next.
        QFile::remove(schemeFile());
    }

    void anEmptyStoreOffersNewAndNewOpensTheSchemeForEditing()
    {
        CDecCofingPanel page;
        // The page is never shown in this test, so isVisible() would be false for every button.
        // isHidden() tells whether the page itself has hidden the button.
        QVERIFY(!page.newButton()->isHidden());
        QVERIFY(page.modifyButton()->isHidden());
        QVERIFY(page.deleteButton()->isHidden());
        QVERIFY(page.saveButton()->isHidden());

        QString proposed;
        // The answer has to be set up before the click, because the dialog opens and closes inside
        // click().
        pagetest::answerNextDialog<CInputDialog>([&](CInputDialog* d) {
            proposed = d->lineEdit()->text();
            d->okButton()->click();
        });
        page.newButton()->click();
        QCOMPARE(proposed, QStringLiteral("New Scheme 1"));
        QCOMPARE(page.comboBox()->count(), 1);
        QVERIFY(page.currentPreProgram());
        QCOMPARE(page.currentPreProgram()->name, QStringLiteral("New Scheme 1"));
        // A new scheme opens in edit status and counts as unsaved; until it is saved, "save" takes
        // the place of "new".
        QVERIFY(page.scene()->editStatus());
        QVERIFY(page.isUnsaved());
        QVERIFY(!page.saveButton()->isHidden());
        QVERIFY(page.newButton()->isHidden());

        // A decoder dropped on the new scheme, then saved.
        dropOnScene(page.scene(), {100, 50},
                    rowsData({deviceRow(decoder9(), QStringLiteral("Wall Decoder 9"), 3, 2)}).get());
        page.saveButton()->click();
        QVERIFY(!page.scene()->editStatus());
        QVERIFY(!page.isUnsaved());
        const QByteArray text = readSchemeFile();
        // Saving marks the scheme on the wall as the used one, so it is written with used="1".
        QVERIFY2(text.contains("<PROGRAM id=\"1\" name=\"New Scheme 1\" used=\"1\">"), text.constData());
        QVERIFY(text.contains(QByteArray("devID=\"") + QByteArray::number(qlonglong(decoder9())) + "\""));

        // With 1 and 2 taken, 3 is proposed; a cancelled dialog makes nothing.
        page.store()->addPreProgram(QStringLiteral("New Scheme 2"));
        pagetest::answerNextDialog<CInputDialog>([&](CInputDialog* d) {
            proposed = d->lineEdit()->text();
            d->cancelButton()->click();
        });
        page.newButton()->click();
        QCOMPARE(proposed, QStringLiteral("New Scheme 3"));
        QCOMPARE(page.comboBox()->count(), 1);
        // No hook is left waiting, so both dialogs really opened.
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
    }

    void theHigherOfTwoUsedSchemesIsShownAndAloneUsedAfterASave()
    {
        // Schemes 1 and 2 are both marked as used, and the window in scheme 2 belongs to device
        // 777, which the device list doesn't have.
        writeSchemeFile(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><PPRPROGRAM>"
            "<PROGRAM id=\"1\" name=\"Front\" used=\"1\" />"
            "<PROGRAM id=\"2\" name=\"Back\" used=\"1\">"
            "<WND devID=\"777\" name=\"Gone decoder\" left=\"10\" top=\"10\" right=\"109\" bottom=\"89\" />"
            "</PROGRAM><PROGRAM id=\"3\" name=\"Side\" used=\"0\" /><GLOBAL index=\"4\" /></PPRPROGRAM>");
        CDecCofingPanel page;
        QCOMPARE(page.comboBox()->count(), 3);
        QCOMPARE(page.comboBox()->currentText(), QStringLiteral("Back"));
        QVERIFY(page.currentPreProgram());
        QCOMPARE(page.currentPreProgram()->id, 2u);
        // A window whose device is unknown is still put on the wall, so the user can see it and
        // remove it.
        QCOMPARE(page.scene()->decoderCount(), 1);
        QVERIFY(!page.scene()->editStatus());
        QVERIFY(!page.modifyButton()->isHidden());
        page.onModify();
        QVERIFY(page.scene()->editStatus());
        page.saveButton()->click();
        const QByteArray text = readSchemeFile();
        // Saving scheme 2 takes the mark off scheme 1, so just one used="1" is left of the two in
        // the file.
        QCOMPARE(text.count("used=\"1\""), 1);
        QVERIFY(text.contains("<PROGRAM id=\"2\" name=\"Back\" used=\"1\">"));

        // A preview of a decoder the device list lacks says so and stays hidden.
        page.onShowDecoderDisplay(777);
        // The box has been made by now, but it stays hidden because it couldn't show the decoder.
        QVERIFY(page.displayBox() && !page.displayBox()->isVisible());
        QCOMPARE(
            pagetest::toasts().last(),
            QStringLiteral(
                "The device's id is not existing!Please delete this PreProgram and add the device again!"));

        // Deleting the shown scheme moves to its neighbour; the wall holds nothing of the old one.
        page.deleteButton()->click();
        QCOMPARE(page.comboBox()->count(), 2);
        QVERIFY(page.currentPreProgram());
        QVERIFY(page.currentPreProgram()->id != 2u);
        // The scene holds a pointer to its scheme, so after a delete it must point to the newly
        // chosen one and not to the one that is gone.
        QCOMPARE(page.scene()->preProgram(), page.currentPreProgram());
        // No save is pressed here; the delete writes the file itself.
        QVERIFY(!readSchemeFile().contains("name=\"Back\""));
    }

    void leavingANewUnsavedSchemeAsksToSaveIt()
    {
        writeSchemeFile(
            "<PPRPROGRAM><PROGRAM id=\"1\" name=\"Front\" used=\"1\" /><GLOBAL index=\"2\" /></PPRPROGRAM>");
        CDecCofingPanel page;
        pagetest::answerNextDialog<CInputDialog>([](CInputDialog* d) { d->okButton()->click(); });
        page.newButton()->click();
        QCOMPARE(page.comboBox()->count(), 2);
        QCOMPARE(page.comboBox()->currentText(), QStringLiteral("New Scheme 1"));
        QString question;
        // The question comes up inside setCurrentIndex(), so its answer must be ready before the
        // index changes.
        pagetest::answerNextBox(QStringLiteral("Cancel"), &question);
        page.comboBox()->setCurrentIndex(0);
        QCOMPARE(question,
                 QStringLiteral("Current Scheme has not been saved, do you want to save it or not?"));
        // "Cancel" refuses the save, not the change of scheme: the page goes on to "Front", and
        // the new scheme stays in the selector without being in the file.
        QCOMPARE(page.comboBox()->count(), 2);
        QCOMPARE(page.currentPreProgram()->name, QStringLiteral("Front"));
        QVERIFY(!readSchemeFile().contains("New Scheme 1")); // not written by the cancel
        // Deleting the last schemes leaves only "New".
        page.deleteButton()->click();
        page.deleteButton()->click();
        QCOMPARE(page.comboBox()->count(), 0);
        QVERIFY(!page.currentPreProgram());
        QVERIFY(!page.newButton()->isHidden());
        QVERIFY(page.modifyButton()->isHidden());
        QVERIFY(page.deleteButton()->isHidden());
    }

    void menusOfferPreviewAndDeleteInEditStatus()
    {
        CDecCofingPanel page;
        // The right click below needs a real position in the tree, so here the page is given a
        // size and shown.
        page.resize(1000, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // A right click on a decoder in the tree.
        CMyFilterTreeView* tree = page.decoderTree();
        QModelIndex decoderIndex;
        // A std::function is used because the search calls itself for the children of each row,
        // which a plain lambda held by auto could not do.
        std::function<void(const QModelIndex&)> find = [&](const QModelIndex& parent) {
            for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
                const QModelIndex index = tree->model()->index(row, 0, parent);
                // The row must match in both the device id and the device type 3. The search runs
                // on after a match.
                if (index.data(ModelRole::Id).toLongLong() == decoder9() &&
                    index.data(ModelRole::DeviceType).toInt() == 3)
                    decoderIndex = index;
                find(index);
            }
        };
        find(QModelIndex());
        QVERIFY(decoderIndex.isValid());
        // Scrolling opens the row's parents and brings it into view. Without it visualRect() could
        // be empty or lie outside the viewport, and the click would miss.
        tree->scrollTo(decoderIndex);
        const QPoint at = tree->visualRect(decoderIndex).center();
        QStringList texts = menuTexts([&] {
            QTest::mousePress(tree->viewport(), Qt::RightButton, {}, at);
            QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, at);
        });
        QCOMPARE(texts, QStringList{QStringLiteral("Preview")});
        // The id of the decoder the menu was for is set back to -1 once the menu has closed.
        QCOMPARE(page.menuDecoderId(), -1L);

        // On the wall: "Preview" in view status, "Delete" too in edit status.
        pagetest::answerNextDialog<CInputDialog>([](CInputDialog* d) { d->okButton()->click(); });
        page.newButton()->click();
        dropOnScene(page.scene(), {100, 50},
                    rowsData({deviceRow(decoder9(), QStringLiteral("Wall Decoder 9"), 3, 2)}).get());
        QVERIFY(page.scene()->decoderItem(decoder9()));
        // The signal is emitted directly, so this part depends on no position on the wall. The
        // emit returns only when the menu has closed, and "Delete" has done its work by then.
        texts = menuTexts([&] { emit page.scene()->rightClicked(decoder9()); }, QStringLiteral("Delete"));
        QCOMPARE(texts, (QStringList{QStringLiteral("Preview"), QStringLiteral("Delete")}));
        QVERIFY(!page.scene()->decoderItem(decoder9()));
        // The delete takes the window out of the scheme at once, not only its item off the wall.
        QVERIFY(page.currentPreProgram()->windows.isEmpty());
        page.saveButton()->click();
        // The save ended edit status, so "Delete" is no longer offered. The decoder is no longer
        // on the wall either; the menu works from the id alone.
        texts = menuTexts([&] { emit page.scene()->rightClicked(decoder9()); });
        QCOMPARE(texts, QStringList{QStringLiteral("Preview")});

        // "Preview" opens the box over the wall; hiding the page hides it, showing it does not bring it back.
        menuTexts([&] { emit page.scene()->rightClicked(decoder9()); }, QStringLiteral("Preview"));
        QVERIFY(page.displayBox());
        QVERIFY(page.displayBox()->isVisible());
        QCOMPARE(page.displayBox()->size(), QSize(800, 600));
        QCOMPARE(page.displayBox()->videoWnd()->requestedWndNum(), 9);
        page.hide();
        QVERIFY(!page.displayBox()->isVisible());
        page.show();
        QVERIFY(!page.displayBox()->isVisible());
    }

    void wallItemsFollowTheDecodersConnection()
    {
        CDecCofingPanel page;
        pagetest::answerNextDialog<CInputDialog>([](CInputDialog* d) { d->okButton()->click(); });
        page.newButton()->click();
        dropOnScene(page.scene(), {300, 200},
                    rowsData({deviceRow(decoder23(), QStringLiteral("Wall Decoder 2+3"), 3, 2)}).get());
        // The same item is watched through both changes, so the page must recolour it and not put
        // a new one in its place.
        CDecoderItem* item = page.scene()->decoderItem(decoder23());
        QVERIFY(item);
        QCOMPARE(item->color(), kDecoderConnected);
        // The world takes its own id for the decoder here, while the wall's item was looked up by
        // the program's device id.
        devsim::World::instance().setOnline(kDecoder23InWorld, false);
        // The program has to notice the lost connection, and later log in again, in its own time.
        // Both limits are upper bounds for polling, not fixed delays.
        QVERIFY(pagetest::waitUntil([&] { return item->color() == kDecoderDisconnected; }, 20000));
        devsim::World::instance().setOnline(kDecoder23InWorld, true);
        QVERIFY(pagetest::waitUntil([&] { return item->color() == kDecoderConnected; }, 30000));
    }

    void thePageFactoryMakesThePage()
    {
        // The page must be registered first, as getWidget() is then asked for it by its type id
        // alone.
        CDecCofingPanel::registerPage();
        QWidget* made = CFuncWidgetManager::instance()->getWidget(FuncWidget_Decoder);
        QVERIFY(qobject_cast<CDecCofingPanel*>(made));
    }
};
PAGE_TEST(TestTvWallPage);

// The page on a user's folder that turned read-only (a read-only bind mount over it) while the page
// works: a save or a delete the file did not keep is told, naming it and why, once until the file
// is written again; the page shows what the file holds: a save that failed stays in edit status
// with "save" offered, a delete that failed keeps the scheme. A class of its own: the notice tells
// a store's fault once a session.
class TestTvWallNotKept : public QObject
{
    Q_OBJECT

    static void press(QAbstractButton* button)
    {
        // On a hidden button QVERIFY leaves the helper before the click. The test is marked as
        // failed, but its own function goes on.
        QVERIFY(button->isVisible());
        pagetest::windowClick(button, Qt::LeftButton, button->rect().center());
    }

    // Chooses the selector's entry of that text as a user does: a click opens the list, the arrow
    // keys go to the entry and Return takes it.
    static void choose(QComboBox* box, const QString& text)
    {
        const int wanted = box->findText(text);
        // findText() gives -1 for an unknown text; stopping here keeps the loop below from looking
        // for a row that can't be reached.
        QVERIFY(wanted >= 0);
        pagetest::windowClick(box, Qt::LeftButton, box->rect().center());
        QAbstractItemView* list = box->view();
        // The list opens some time after the click, and keys sent before that would not reach it.
        QVERIFY(pagetest::waitUntil([&] { return list->isVisible(); }));
        while (list->currentIndex().row() != wanted) {
            const int row = list->currentIndex().row();
            QTest::keyClick(list, row < wanted ? Qt::Key_Down : Qt::Key_Up);
            // Each key must move the selection. If one doesn't, the helper gives up here instead
            // of looping for ever.
            QVERIFY(list->currentIndex().row() != row);
        }
        QTest::keyClick(list, Qt::Key_Return);
    }

private slots:
    void init()
    {
        pagetest::reset();
        // The file is written while the folder can still be written to; each test puts the fault
        // in later.
        writeSchemeFile(
            "<PPRPROGRAM><PROGRAM id=\"1\" name=\"Front\" used=\"1\" /><GLOBAL index=\"2\" /></PPRPROGRAM>");
    }

    void aSaveOrDeleteTheFolderDidNotKeepIsTold()
    {
        CDecCofingPanel page;
        page.resize(1000, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.comboBox()->currentText(), QStringLiteral("Front"));
        press(page.modifyButton());
        QVERIFY(page.scene()->editStatus());
        QVERIFY(dropOnScene(page.scene(), {100, 50},
                            rowsData({deviceRow(decoder9(), QStringLiteral("Wall Decoder 9"), 3, 2)}).get()));
        // The drop changed the scheme in memory only. This copy of the file is what must still be
        // there after the lost saves.
        const QByteArray kept = readSchemeFile();
        pagetest::toasts().clear();

        auto folder = std::make_unique<FaultyFolder>(loggedInUserFolder(), FaultyFolder::Kind::ReadOnly);
        // Makes sure that writing really fails in this folder; otherwise the checks below would be
        // testing an ordinary save.
        QVERIFY(folder->failing());
        // The reason in the message comes from the folder helper, so the expected text follows the
        // kind of fault.
        const QString told = QStringLiteral("Not saved because %1: changes to the TV wall's pre-programs.")
                                 .arg(folder->expectedReason());
        press(page.saveButton());
        QVERIFY(pagetest::waitUntil([&] { return pagetest::toasts().contains(told); }));
        QCOMPARE(readSchemeFile(), kept);
        // Nothing looks saved: the page stays in edit status, "save" offered again.
        QVERIFY(page.scene()->editStatus());
        QVERIFY(page.isModifying());
        QVERIFY(page.saveButton()->isVisible());
        QVERIFY(!page.modifyButton()->isVisible());
        // Told once: a second save lost in the same fault is not told again.
        press(page.saveButton());
        // Notices may still be on their way, so they are flushed before counting; a second one
        // would be seen here.
        CStoreNotice::flush();
        QCOMPARE(pagetest::toasts().all().count(told), 1);
        QCOMPARE(readSchemeFile(), kept);

        // Writable again: the same press keeps the scheme, and the page leaves edit status.
        folder->restore();
        // The successful write also ends the fault for the notice: the next loss will be told
        // again, as the delete below shows.
        press(page.saveButton());
        QVERIFY(
            readSchemeFile().contains(QByteArray("devID=\"") + QByteArray::number(qlonglong(decoder9()))));
        QVERIFY(!page.scene()->editStatus());
        QVERIFY(page.deleteButton()->isVisible());

        // A delete the file does not keep is told anew; the scheme stays where the file has it.
        QVERIFY(folder->fail());
        const QByteArray saved = readSchemeFile();
        press(page.deleteButton());
        // Two in all: one from the first lost save and one from this delete. The second lost save
        // added none.
        QVERIFY(pagetest::waitUntil([&] { return pagetest::toasts().all().count(told) == 2; }));
        QCOMPARE(readSchemeFile(), saved);
        QCOMPARE(page.comboBox()->count(), 1);
        QCOMPARE(page.comboBox()->currentText(), QStringLiteral("Front"));
        QVERIFY(page.currentPreProgram());
        // The store must still have the scheme as well; otherwise the next successful save would
        // drop it from the file without the user asking again.
        QCOMPARE(page.store()->preProgramMap().size(), size_t(1));
        QCOMPARE(page.scene()->preProgram(), page.currentPreProgram());
        QCOMPARE(page.scene()->decoderCount(), 1);

        // Writable again: the delete goes through.
        folder->restore();
        // The same press as before now succeeds, so the failed delete left nothing behind that
        // blocks another try.
        press(page.deleteButton());
        QCOMPARE(page.comboBox()->count(), 0);
        QVERIFY(!readSchemeFile().contains("name=\"Front\""));
    }

    // Leaving a new scheme the user chose to save, when the file did not keep it: the user is told,
    // and the selector goes back to the new scheme, still in edit status with "save" offered.
    void aNewSchemeTheFolderDidNotKeepStaysWhenAnotherIsChosen()
    {
        CDecCofingPanel page;
        page.resize(1000, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        pagetest::answerNextDialog<CInputDialog>([](CInputDialog* d) { d->okButton()->click(); });
        press(page.newButton());
        QCOMPARE(page.comboBox()->currentText(), QStringLiteral("New Scheme 1"));
        QVERIFY(dropOnScene(page.scene(), {100, 50},
                            rowsData({deviceRow(decoder9(), QStringLiteral("Wall Decoder 9"), 3, 2)}).get()));
        // Kept as a pointer so that later checks can tell that the page went back to this very
        // object, with its window, and not to a copy read from the file.
        sPreProgram* fresh = page.currentPreProgram();
        const QByteArray kept = readSchemeFile();
        pagetest::toasts().clear();
        // Every question is answered "OK" with a press on it, and counted.
        QStringList asked;
        // This hook stays in place for both choices below, so the list shows how often the user
        // was asked. It is set before the first choice, because the question appears while the
        // selector changes.
        CMessageBox::setAnswerHook([&asked](CMessageBox* box) {
            asked << box->textLabel()->text();
            for (QAbstractButton* b : box->textButtons()) {
                if (b->text() == QLatin1String("OK"))
                    pagetest::windowClick(b, Qt::LeftButton, b->rect().center());
            }
        });

        auto folder = std::make_unique<FaultyFolder>(loggedInUserFolder(), FaultyFolder::Kind::ReadOnly);
        QVERIFY(folder->failing());
        const QString told = QStringLiteral("Not saved because %1: changes to the TV wall's pre-programs.")
                                 .arg(folder->expectedReason());
        // The order behind this one choice is: the question, "OK", a save that fails, the notice,
        // and the selector put back on the new scheme.
        choose(page.comboBox(), QStringLiteral("Front"));
        QVERIFY(pagetest::waitUntil([&] { return pagetest::toasts().contains(told); }));
        QCOMPARE(asked, QStringList{QStringLiteral(
                            "Current Scheme has not been saved, do you want to save it or not?")});
        QCOMPARE(readSchemeFile(), kept);
        // Nothing is lost: the selector, the wall and the buttons stay on the new scheme.
        QCOMPARE(page.comboBox()->count(), 2);
        QCOMPARE(page.comboBox()->currentText(), QStringLiteral("New Scheme 1"));
        QCOMPARE(page.currentPreProgram(), fresh);
        QCOMPARE(page.scene()->preProgram(), fresh);
        QCOMPARE(page.scene()->decoderCount(), 1);
        QVERIFY(page.scene()->editStatus());
        QVERIFY(page.isModifying());
        QVERIFY(page.isUnsaved());
        QVERIFY(page.saveButton()->isVisible());
        QVERIFY(!page.newButton()->isVisible());
        // "Front" is marked as used in the file, but in memory the mark must stay off, since the
        // page never went over to it.
        QVERIFY(!page.store()->findPreProgram(1)->used);

        // Writable again: choosing "Front" asks again, and this time the new scheme is kept.
        folder->restore();
        choose(page.comboBox(), QStringLiteral("Front"));
        // The change is polled for, because the question and the save come between the key press
        // and the new entry.
        QVERIFY(
            pagetest::waitUntil([&] { return page.comboBox()->currentText() == QLatin1String("Front"); }));
        // The first "OK" was not remembered as an answer: the scheme was still unsaved, so the
        // question came a second time.
        QCOMPARE(asked.size(), 2);
        QVERIFY(!page.scene()->editStatus());
        QVERIFY(!page.isUnsaved());
        const QByteArray text = readSchemeFile();
        QVERIFY2(text.contains("name=\"New Scheme 1\""), text.constData());
        QVERIFY(text.contains(QByteArray("devID=\"") + QByteArray::number(qlonglong(decoder9()))));
        // The save that worked adds no notice, so the one from the lost save is still the only
        // one.
        QCOMPARE(pagetest::toasts().all().count(told), 1);
    }
};
PAGE_TEST(TestTvWallNotKept);

int main(int argc, char** argv)
{
    // These three devices are the ones the tests look up by name. The tests add further cameras
    // themselves when they need them, so that the rest of the tests don't depend on those.
    pagetest::Options options;
    options.world = QStringLiteral(PELKO_DEMO_WORLD);
    options.devices = {{QStringLiteral("127.0.0.31"), 34567, QStringLiteral("Wall Decoder 2+3")},
                       {QStringLiteral("127.0.0.32"), 34567, QStringLiteral("Wall Decoder 9")},
                       {QStringLiteral("127.0.0.12"), 34567, QStringLiteral("Gate Camera 1080p")}};
    return pagetest::run(argc, argv, options);
}

#include "test_tvwall_world.moc"
