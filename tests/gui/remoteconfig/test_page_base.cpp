// The configuration page base: its record buffer, the show protocol with the window, the result
// toasts and the two helpers.
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"

#include "gui/remoteconfig/CDeviceConfigPanel.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace rctest;

// Exercises CConfigPageBase partly alone and partly attached to the shared configuration window. A
// page allocates its record through setConfigType, asks for it with getConfig when shown, stays
// disabled until an answer for its own type arrives, and turns result codes into toast texts. The
// tests stand in for the window by emitting its signals or calling the page's handlers directly
// with a type and a result. The last tests cover the two static or free helpers, which need no
// page. The toast is cleared before each test so that a leftover text cannot satisfy a check.
class TestConfigPageBase : public QObject
{
    Q_OBJECT

private slots:
    void init() { clearToast(); }

    void theRecordIsAllocatedOnceZeroFilled()
    {
        CConfigPageBase page;
        QCOMPARE(page.configBuffer(), nullptr);
        // Without an address to store the record in, the call must change nothing: no buffer, and
        // type and length still 0.
        page.setConfigType(49, static_cast<char**>(nullptr), 528);
        QCOMPARE(page.configBuffer(), nullptr);
        QCOMPARE(page.configType(), 0);
        QCOMPARE(page.configLength(), 0);

        struct Record
        {
            unsigned char bytes[528];
        };
        Record* record = nullptr;
        page.setConfigType(49, &record, 528);
        QVERIFY(record != nullptr);
        // The caller's pointer and the page's buffer are one block of memory, so what is written
        // through the typed record is what the page sends and receives.
        QCOMPARE(reinterpret_cast<char*>(record), page.configBuffer());
        QCOMPARE(page.configType(), 49);
        QCOMPARE(page.configLength(), 528);
        QVERIFY(std::all_of(record->bytes, record->bytes + 528, [](unsigned char b) { return b == 0; }));
    }

    void aPageShownFiveTimesKeepsOneConnectionOfEachPair()
    {
        CDeviceConfigWidget* w = window();
        // The window is shared with other code and may already have receivers, so the counts are
        // taken before the page exists and only the difference is checked.
        const int before[] = {windowReceivers(SIGNAL(updateConfig(int, long, int, char*))),
                              windowReceivers(SIGNAL(notifySaveConfigResult(int, int))),
                              windowReceivers(SIGNAL(notifyUpdateConfigResult(int, int))),
                              windowReceivers(SIGNAL(readAnswered(const char*)))};
        CountingPage page(w, 45, 2720);
        auto reads = std::make_unique<QSignalSpy>(&page, &CConfigPageBase::getConfig);
        // Connections made on every show without a guard would pile up to five here, and a single
        // answer from the window would then be handled five times.
        for (int i = 0; i < 5; ++i) {
            page.show();
            // The page is locked and covered from the moment it is shown, since no answer to its
            // read has come yet.
            QVERIFY(!page.isEnabled());
            QVERIFY(page.overlay()->isVisible());
            page.hide();
        }
        QCOMPARE(reads->count(), 5);
        QCOMPARE(reads->at(0).at(0).toInt(), 45);
        // Cast to void* because QCOMPARE compares char pointers as strings; the test is about the
        // same address, not equal content.
        QCOMPARE(static_cast<void*>(reads->at(0).at(1).value<char*>()),
                 static_cast<void*>(page.configBuffer()));
        QCOMPARE(reads->at(0).at(2).toInt(), 2720);
        reads.reset();                          // the spy is a receiver too
        QCOMPARE(page.getConfigReceivers(), 2); // the window, and the page's note of a read on its way
        QCOMPARE(page.saveConfigReceivers(), 1);
        QCOMPARE(windowReceivers(SIGNAL(updateConfig(int, long, int, char*))), before[0] + 1);
        QCOMPARE(windowReceivers(SIGNAL(notifySaveConfigResult(int, int))), before[1] + 1);
        QCOMPARE(windowReceivers(SIGNAL(notifyUpdateConfigResult(int, int))), before[2] + 1);
        QCOMPARE(windowReceivers(SIGNAL(readAnswered(const char*))), before[3] + 1);
        // Each of the window's notifications reaches the page once.
        emit w->updateConfig(45, 0, 0, page.configBuffer());
        emit w->notifyUpdateConfigResult(45, -4);
        emit w->notifySaveConfigResult(45, 1);
        QCOMPARE(page.updates, 1);
        QCOMPARE(page.updateResults, QList<int>{-4});
        QCOMPARE(page.savedResults, QList<int>{1});
    }

    void theMainPanelWaitsWithoutItsOverlay()
    {
        CDeviceConfigWidget* w = window();
        // Leaving the panel for a function and returning makes the panel show itself again, which
        // starts a new wait.
        w->onFunctionSelected(22);
        w->onReturnMainPanel();
        QVERIFY(w->panel()->isVisible());
        QVERIFY(!w->panel()->isEnabled());
        // The panel is disabled while it waits, like other pages, but unlike them it does not put
        // its overlay up.
        QVERIFY(!w->panel()->overlay()->isVisible());
    }

    void anotherPagesTypeChangesNothing()
    {
        CountingPage page(nullptr, 45, 2720);
        page.show();
        page.onNotifyUpdateResult(46, -4);
        // The qualified name runs the base class's own handler and no override of it.
        page.CConfigPageBase::onUpdateConfig(46, 0, 0, nullptr);
        page.onNotifySavedResult(46, 1);
        QVERIFY(!page.isEnabled());
        QCOMPARE(toast(), QString());
        // The same call with the page's own type unlocks it, which shows that the calls above were
        // ignored because of type 46 and not for another reason.
        page.CConfigPageBase::onUpdateConfig(45, 0, 0, nullptr);
        QVERIFY(page.isEnabled());
    }

    void resultToasts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("save");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        // The text is made of a name for the type, the operation and the outcome: type 45 gives
        // Motion Detect, a read gives Get Config and -4 gives Timeout.
        QTest::newRow("motion read timeout") << 45 << false << -4 << "Motion Detect Get Config Timeout";
        // Type 49 has no name, so the text begins with the space that would have followed it.
        QTest::newRow("unnamed save success") << 49 << true << 1 << " Save Config Success";
        // Type 35 with -40 on a save replaces the whole text. The next two rows show that this
        // depends on both operation and type: a read of 35 and a save of 37 get the general
        // unknown error.
        QTest::newRow("record time") << 35 << true << -40 << "this time  must be greater than 0 seconds";
        QTest::newRow("record read has no name") << 35 << false << -40 << " Get Config Unknow Error";
        QTest::newRow("system save -40") << 37 << true << -40 << "System Save Config Unknow Error";
        // Names for reading and saving are looked up separately: type 66 is Config when read and
        // Auto Maintain when saved.
        QTest::newRow("maintenance read") << 66 << false << 0 << "Config Get Config Unknow Error";
        QTest::newRow("maintenance save") << 66 << true << -4 << "Auto Maintain Save Config Timeout";
        QTest::newRow("export read") << 67 << false << -3 << "Export Config Get Config Offline";
        QTest::newRow("user manager save has no name") << 52 << true << 1 << " Save Config Success";
        // -100 counts as a success, with a note about the reboot added to the text.
        QTest::newRow("reboot save") << 2 << true << -100
                                     << "TCP/IP Save Config Success,Take effect affter reboot device";
    }

    void resultToasts()
    {
        QFETCH(int, type);
        QFETCH(bool, save);
        QFETCH(int, result);
        QFETCH(QString, text);
        CountingPage page(nullptr, type, 16);
        page.show();
        if (save)
            page.onNotifySavedResult(type, result);
        else
            page.onNotifyUpdateResult(type, result);
        QCOMPARE(toast(), text);
        // A failed read enables the page; a save leaves the state alone.
        QCOMPARE(page.isEnabled(), !save);
    }

    void comboFlags_data()
    {
        // data holds the items' values, any is the expected return value, and first is the start
        // of the buffer, one byte per item.
        QTest::addColumn<QList<int>>("data");
        QTest::addColumn<bool>("any");
        QTest::addColumn<QByteArray>("first");
        // The low byte of -1 is 0xff and is stored as such, but the return value does not count it
        // as a set flag.
        QTest::newRow("-1 is stored, not set") << QList<int>{-1} << false << QByteArray("\xff", 1);
        // The explicit length is needed because a zero byte would otherwise end the string and
        // leave the array empty.
        QTest::newRow("0") << QList<int>{0} << false << QByteArray("\x00", 1);
        QTest::newRow("1") << QList<int>{1} << true << QByteArray("\x01", 1);
        QTest::newRow("0 and 1") << QList<int>{0, 1} << true << QByteArray("\x00\x01", 2);
        // 0x101 is 257; only its low byte, 0x01, fits into the flag.
        QTest::newRow("low byte only") << QList<int>{0x101} << true << QByteArray("\x01", 1);
    }

    void comboFlags()
    {
        QFETCH(QList<int>, data);
        QFETCH(bool, any);
        QFETCH(QByteArray, first);
        QComboBox box;
        for (int value : data)
            box.addItem(QString::number(value), value);
        // The buffer starts out full of 0x55, so a byte the helper fails to write shows up.
        QByteArray flags(128, '\x55');
        QCOMPARE(CConfigPageBase::comboFlagsToBuffer(flags.data(), &box), any);
        QCOMPARE(flags.left(first.size()), first);
        // The rest has to be cleared: with two items, bytes 0 and 1 hold the flags and the other
        // 126 are zero.
        QCOMPARE(flags.mid(first.size()), QByteArray(128 - first.size(), '\0'));
    }

    void comboFlagsOfANullBoxAreZero()
    {
        QByteArray flags(128, '\x55');
        // A null box is treated like an empty one: the result is false and all 128 bytes are still
        // cleared.
        QVERIFY(!CConfigPageBase::comboFlagsToBuffer(flags.data(), nullptr));
        QCOMPARE(flags, QByteArray(128, '\0'));
    }

    void comboFlagsReadAtMost128Items()
    {
        QComboBox box;
        for (int i = 0; i < 200; ++i)
            box.addItem(QString::number(i), 1);
        // Exactly 128 bytes: a write past them is a heap overflow the sanitizer runs see.
        std::unique_ptr<char[]> flags(new char[128]);
        QVERIFY(CConfigPageBase::comboFlagsToBuffer(flags.get(), &box));
        // The first 128 of the 200 items fill the buffer, and the remaining 72 are left out.
        QCOMPARE(QByteArray(flags.get(), 128), QByteArray(128, '\x01'));
    }

    void networkOrderSwapsTheBytes()
    {
        QCOMPARE(toNetworkOrder(0x01020304), 0x04030201);
        QCOMPARE(toNetworkOrder(toNetworkOrder(0x01020304)), 0x01020304);
        QCOMPARE(toNetworkOrder(int(0xC0A80001)), 0x0100A8C0);
        // With the top bit set the int is negative, and a plain right shift would drag ones into
        // the upper bytes. Swapping gives 0x0201FF80, and swapping again must restore the start
        // value exactly.
        QCOMPARE(toNetworkOrder(toNetworkOrder(int(0x80FF0102))), int(0x80FF0102));
    }
};

LIVEVIEW_TEST(TestConfigPageBase);
#include "test_page_base.moc"
