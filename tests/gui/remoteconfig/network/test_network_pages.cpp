// The network tab and its pages on records the test writes, as the library would: what each form
// shows, what a save writes back and what it refuses.
#include "gui/remoteconfig/network/CNetworkConfig.h"
#include "gui/remoteconfig/network/NetworkPages.h"
#include "tests/gui/remoteconfig/network/NetworkTest.h"
#include "tests/support/PageTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <functional>

using namespace nettest;
using netrecord::NetCommon;

namespace {

// Finds a line edit by its object name, at whatever depth it sits in the page. The callers use the
// result without a null test, so the warning puts the missing name in the log before the null
// pointer is used.
QLineEdit* edit(QWidget* page, const char* name)
{
    auto* e = page->findChild<QLineEdit*>(name);
    if (!e)
        qWarning("no line edit %s", name);
    return e;
}

// Unlike edit(), this gives no warning: a wrong name comes back as null and shows at the caller's
// first use.
QCheckBox* box(QWidget* page, const char* name)
{
    return page->findChild<QCheckBox*>(name);
}

// Carries a page class as an ordinary argument. A generic lambda has no convenient way to be
// called with an explicit template argument, so passwordsGoBackByteForByte passes Tag<Page>{} and
// reads the class back with decltype.
template <typename T> struct Tag
{
    using type = T;
};

// Writes the text and its NUL with no check of the width, so the caller has to pass a text that
// fits. Bytes after the NUL keep what they held; tests that compare whole fields clear or fill
// them first.
void putText(char* field, const char* text)
{
    std::strcpy(field, text);
}

// A net-common record as a device sends it.
void deviceNetCommon(NetCommon& r)
{
    // This flag and the next decide whether the TCP/IP form shows its DHCP box and its ONVIF port.
    // Both are on here, and tcpipWithoutOnvifLeavesItOut turns them off.
    r.dhcpOffered = 1;
    r.onvifPresent = 1;
    // Addresses lie in the record in network order, so on a little-endian host the first octet is
    // the lowest byte: 0x0b00007f is stored as 7f 00 00 0b. The mask 0x000000ff is stored as ff 00
    // 00 00, which reads 255.0.0.0.
    r.ip = int32_t(0x0b00007f); // 127.0.0.11
    r.mask = int32_t(0x000000ff);
    r.gateway = int32_t(0x0100007f);
    // The four ports, 80, 34567, 8899 and 554, differ from one another and avoid 34568 to 34570. A
    // form loaded from this record therefore passes the port check until a test changes something.
    r.httpPort = 80;
    r.tcpPort = 34567;
    r.transPolicy = 1;
    putText(r.mac, "00:12:31:a0:00:01");
    r.primaryDns = int32_t(0x3500007f);
    r.secondaryDns = int32_t(0x0100007f);
    r.onvifPort = 8899;
    r.rtspOn = 1;
    r.rtspPort = 554;
}

// Builds a loaded TCP/IP page from the device record. The change runs after the defaults are set,
// so a test names just the fields it cares about and its values win. With no argument the
// std::function is empty, which is why it is tested before the call.
std::unique_ptr<CNetTCPIPConfig> tcpipPage(const std::function<void(NetCommon&)>& change = {})
{
    return loadedPage<CNetTCPIPConfig, NetCommon>([&](NetCommon& r) {
        deviceNetCommon(r);
        if (change)
            change(r);
    });
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Most tests follow one path: fill a record, load it into a page, edit the
// widgets, call onSaveConfig() and look at the bytes SaveLog caught or at the last toast. The
// offsets in the tests are positions in the raw record, so a change of a record's layout breaks
// them on purpose.
class TestNetworkPages : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each data row. Toasts of an earlier
    // case and a target bound by it, such as device type 2 in the policy test, therefore do not
    // reach the next one.
    void init()
    {
        pagetest::reset();
        bindTarget();
    }

    // ---- TCP/IP ----

    void tcpipShowsTheRecord()
    {
        auto page = tcpipPage();
        QCOMPARE(edit(page.get(), "lineEditIP")->text(), QString("127.0.0.11"));
        QCOMPARE(edit(page.get(), "lineEditSubmask")->text(), QString("255.0.0.0"));
        QCOMPARE(edit(page.get(), "lineEditTCPPort")->text(), QString("34567"));
        QCOMPARE(edit(page.get(), "lineEditHttpPort")->text(), QString("80"));
        QCOMPARE(edit(page.get(), "lineEditOnvifPort")->text(), QString("8899"));
        QCOMPARE(edit(page.get(), "lineEditMAC")->text(), QString("00:12:31:a0:00:01"));
        auto* policy = page->findChild<QComboBox*>("comboBoxTransPolicy");
        QCOMPARE(policy->count(), 3); // device type 1: no "TransMission"
        QCOMPARE(policy->currentIndex(), 1);
        QVERIFY(page->isEnabled());
    }

    // The record is changed behind the form's back, so any refresh would show 1234. The three
    // notices each miss the page's own key in one part: the device, then the channel, then the
    // config type, 10 being the type the RTSP page saves under. The field must go on showing
    // 34567.
    void tcpipRecordsForOthersAreIgnored()
    {
        auto page = tcpipPage();
        recordOf<NetCommon>(page.get()).tcpPort = 1234;
        page->onUpdateConfig(2, kDevice + 1, kChannel, nullptr);
        page->onUpdateConfig(2, kDevice, 0, nullptr);
        page->onUpdateConfig(10, kDevice, kChannel, nullptr);
        QCOMPARE(edit(page.get(), "lineEditTCPPort")->text(), QString("34567"));
    }

    // Both spellings have to give the bytes 7f a8 01 0a. Reading "010" as octal would give 8 and
    // store 08 in the last byte, so the second one guards the decimal reading.
    void tcpipAddressesStoreInNetworkOrder()
    {
        for (const char* typed : {"127.168.1.10", "127.168.001.010"}) {
            auto page = tcpipPage();
            SaveLog saves(page.get());
            edit(page.get(), "lineEditIP")->setText(typed);
            page->onSaveConfig();
            QCOMPARE(saves.count(), 1);
            QCOMPARE(saves.lastType(), 2);
            // The IP address takes bytes 68 to 71 of the record.
            QCOMPARE(saves.last().mid(68, 4).toHex(), QByteArray("7fa8010a"));
        }
    }

    void tcpipSaveTouchesOnlyItsFields()
    {
        // Every byte of the record set, reserved ones included.
        auto page = loadedPage<CNetTCPIPConfig, NetCommon>([](NetCommon& r) {
            // Gives neighbouring bytes different values: byte 0 is 3, byte 1 is 10, byte 2 is 17.
            // A byte that is zeroed, shifted or copied from its neighbour during the save then
            // shows up in the comparison.
            auto* bytes = reinterpret_cast<unsigned char*>(&r);
            for (size_t i = 0; i < sizeof r; ++i)
                bytes[i] = static_cast<unsigned char>(i * 7 + 3);
            // The ports need real, distinct values. The pattern would give numbers outside 1 to
            // 65535, which the fields clamp, and the save would then differ from the load for a
            // reason this test is not about.
            r.httpPort = 80;
            r.tcpPort = 34567;
            r.onvifPort = 8899;
            r.rtspPort = 554;
        });
        // Copied before the save, because the page writes the form back into this same buffer.
        const QByteArray loaded(page->configBuffer(), page->configLength());
        SaveLog saves(page.get());
        edit(page.get(), "lineEditGateway")->setText("127.1.2.3");
        edit(page.get(), "lineEditTCPPort")->setText("4000");
        // Toggled and not set to a fixed state, since the pattern decides how the box loads: byte
        // 112 starts as 112 * 7 + 3 = 787, or 19 after the cut to one byte, and a toggle changes
        // it either way.
        page->findChild<QCheckBox*>("checkBoxEnableHSD")->toggle();
        page->onSaveConfig();
        QCOMPARE(saves.count(), 1);
        // The byte ranges the form is allowed to write. An offset outside them belongs to a field
        // this page does not show or to reserved space, and has to come back as the device sent
        // it.
        auto mayChange = [](int at) {
            return (at >= 68 && at <= 87) || (at >= 108 && at <= 112) || at == 148 ||
                   (at >= 280 && at <= 287) || (at >= 512 && at <= 515);
        };
        const QList<int> changed = differingBytes(loaded, saves.last());
        for (int at : changed)
            QVERIFY2(mayChange(at), qPrintable(QString("byte %1 changed").arg(at)));
        // The three edits must show at these offsets. Without this line a save that wrote nothing
        // back would pass the loop above.
        QVERIFY(changed.contains(76) && changed.contains(84) && changed.contains(112));
        // The policy the list does not hold (7 * 108 + 3 ...) goes back as loaded.
        QCOMPARE(saves.last().mid(108, 4), loaded.mid(108, 4));
    }

    // Each row spoils one field of a record that is otherwise valid, so the toast can come from
    // that field alone. The texts are compared exactly, odd spellings such as "Submask" included.
    void tcpipRefusals_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<QString>("toast");
        // The typed 80 meets the HTTP port 80 of the device record. The next two rows do the same
        // with the RTSP port 554 and the ONVIF port 8899.
        QTest::newRow("tcp = http") << "lineEditTCPPort"
                                    << "80" << false << "TCP Port and Http Port Conflict";
        QTest::newRow("tcp = rtsp") << "lineEditTCPPort"
                                    << "554" << false << "TCP Port and RTSP Port Conflict";
        QTest::newRow("tcp = onvif") << "lineEditTCPPort"
                                     << "8899" << false << "TCP Port and Onvif Port Conflict";
        // 34568, 34569 and 34570 are refused whatever the other ports are, with a toast that names
        // no service. The three rows try one in the TCP, the HTTP and the ONVIF field.
        QTest::newRow("34568") << "lineEditTCPPort"
                               << "34568" << false << "Port Conflict";
        QTest::newRow("34569") << "lineEditHttpPort"
                               << "34569" << false << "Port Conflict";
        QTest::newRow("34570") << "lineEditOnvifPort"
                               << "34570" << false << "Port Conflict";
        QTest::newRow("256.1.1.1") << "lineEditIP"
                                   << "256.1.1.1" << false << "IP address error";
        // With DHCP on the address fields are disabled, yet a save still checks them. An empty
        // address is refused in this state too.
        QTest::newRow("empty IP with DHCP on") << "lineEditIP"
                                               << "" << true << "IP address error";
        QTest::newRow("empty gateway with DHCP on") << "lineEditGateway"
                                                    << "" << true << "Gateway address error";
        QTest::newRow("mask") << "lineEditSubmask"
                              << "255.255.0.999" << false << "Submask address error";
        QTest::newRow("dns 2") << "lineEditSecDNS"
                               << "1.2.3" << false << "DNS address error";
    }
    void tcpipRefusals()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, dhcp);
        QFETCH(QString, toast);
        // The flag goes into the record before the load, so the form starts in that state and no
        // click on the box is needed.
        auto page = tcpipPage([&](NetCommon& r) { r.dhcpOn = dhcp ? 1 : 0; });
        // DHCP locks the gateway against typing. The setText() below still works, because a
        // disabled line edit refuses the user but not the program.
        QCOMPARE(edit(page.get(), "lineEditGateway")->isEnabled(), !dhcp);
        SaveLog saves(page.get());
        edit(page.get(), qPrintable(field))->setText(text);
        page->onSaveConfig();
        QCOMPARE(saves.count(), 0);
        QCOMPARE(pagetest::toasts().last(), toast);
    }

    // The refused range starts at 34568, so 34567 is an ordinary port. The TCP port moves to 9000
    // first, as its usual 34567 would clash with the value typed into the HTTP field.
    void tcpip34567Passes()
    {
        auto page = tcpipPage([](NetCommon& r) { r.tcpPort = 9000; });
        SaveLog saves(page.get());
        edit(page.get(), "lineEditHttpPort")->setText("34567");
        page->onSaveConfig();
        QCOMPARE(saves.count(), 1);
        QCOMPARE(saves.lastRecord<NetCommon>().httpPort, 34567);
    }

    void tcpipWithoutOnvifLeavesItOut()
    {
        // The record still holds an ONVIF port and DHCP is on, although neither is offered. That
        // makes it visible whether the save takes the hidden widgets' values or the device's.
        auto page = tcpipPage([](NetCommon& r) {
            r.onvifPresent = 0;
            r.onvifPort = 8899;
            r.dhcpOffered = 0;
            r.dhcpOn = 1;
        });
        // isHidden() tells whether the widget itself was hidden. A test of !isVisible() would
        // prove nothing here, since it also holds for a child of a page that is not on screen.
        QVERIFY(edit(page.get(), "lineEditOnvifPort")->isHidden());
        QVERIFY(page->findChild<QLabel*>("labelOnvifPort")->isHidden());
        QVERIFY(box(page.get(), "checkBoxEnableDHCP")->isHidden());
        SaveLog saves(page.get());
        // The hidden field holds the HTTP port: neither compared nor saved.
        edit(page.get(), "lineEditOnvifPort")->setText("80");
        page->onSaveConfig();
        QCOMPARE(saves.count(), 1);
        const NetCommon saved = saves.lastRecord<NetCommon>();
        // The field says 80 and the HTTP port is 80 as well, so a comparison would have refused
        // the save and a write would have stored 80. The loaded 8899 shows that neither happened.
        QCOMPARE(saved.onvifPort, 8899);
        QCOMPARE(int(saved.dhcpOn), 1); // the hidden box keeps the device's value
    }

    // The fields hold themselves between 1 and 65535 as their text changes, before a save comes
    // into it. A loaded 0 becomes 1, a cleared field becomes 1, and 70000 becomes 65535.
    void tcpipPortFieldsStayInRange()
    {
        auto page = tcpipPage([](NetCommon& r) { r.httpPort = 0; });
        QCOMPARE(edit(page.get(), "lineEditHttpPort")->text(), QString("1"));
        QLineEdit* tcp = edit(page.get(), "lineEditTCPPort");
        tcp->clear();
        QCOMPARE(tcp->text(), QString("1"));
        QLineEdit* onvif = edit(page.get(), "lineEditOnvifPort");
        onvif->setText("70000");
        QCOMPARE(onvif->text(), QString("65535"));
    }

    void tcpipPolicyOutsideTheListGoesBackAsLoaded()
    {
        // This device type's list has three entries, index 0 to 2, so policy 3 has no entry and
        // the box stands at -1. The save must keep the loaded 3 and not write the -1.
        auto page = tcpipPage([](NetCommon& r) { r.transPolicy = 3; });
        QCOMPARE(page->findChild<QComboBox*>("comboBoxTransPolicy")->currentIndex(), -1);
        SaveLog saves(page.get());
        page->onSaveConfig();
        QCOMPARE(saves.lastRecord<NetCommon>().transPolicy, 3);

        // The target is bound before the next page is made, since the list depends on the device
        // type. With four entries, the same policy 3 now selects the last one.
        bindTarget(2); // a device type that offers "TransMission"
        auto camera = tcpipPage([](NetCommon& r) { r.transPolicy = 3; });
        auto* policy = camera->findChild<QComboBox*>("comboBoxTransPolicy");
        QCOMPARE(policy->count(), 4);
        QCOMPARE(policy->currentText(), QString("TransMission"));
    }

    // ---- RTSP ----

    void rtspRefusesAPortOfAnotherService()
    {
        auto page = loadedPage<CNetRTSPConfig, NetCommon>(deviceNetCommon);
        QLineEdit* port = edit(page.get(), "lineEditPort");
        QCOMPARE(port->text(), QString("554"));
        SaveLog saves(page.get());
        port->setText("80");
        page->onSaveConfig();
        QCOMPARE(saves.count(), 0);
        QCOMPARE(pagetest::toasts().last(), QString("Http Port and RTSP Port Conflict"));
        // A refusal leaves the page usable: the same page saves once the port is free. The box is
        // cleared as well, which locks the port field, but the typed 8554 is still saved along
        // with the 0 for the box.
        port->setText("8554");
        box(page.get(), "checkBoxEnable")->setChecked(false);
        QVERIFY(!port->isEnabled());
        page->onSaveConfig();
        QCOMPARE(saves.count(), 1);
        QCOMPARE(saves.lastType(), 10);
        QCOMPARE(saves.lastRecord<NetCommon>().rtspPort, 8554);
        QCOMPARE(int(saves.lastRecord<NetCommon>().rtspOn), 0);
    }

    void rtspClearedPortShowsOne()
    {
        auto page = loadedPage<CNetRTSPConfig, NetCommon>(deviceNetCommon);
        QLineEdit* port = edit(page.get(), "lineEditPort");
        // Deletes the text with a key press, as a user would. The field fills in 1 as soon as it
        // is empty, so it is not left blank while the user types.
        port->selectAll();
        QTest::keyClick(port, Qt::Key_Backspace);
        QCOMPARE(port->text(), QString("1"));
    }

    // ---- DAS, cloud, PPPoE ----

    void dasWritesItsFields()
    {
        auto page = loadedPage<CNetDASConfig, netrecord::Das>([](netrecord::Das& r) {
            r.enable = 1;
            putText(r.serial, "LONG-SERIAL-NUMBER-0001");
            putText(r.server, "127.0.0.30");
            r.port = 9500;
        });
        QCOMPARE(edit(page.get(), "lineEditSerialNO")->text(), QString("LONG-SERIAL-NUMBER-0001"));
        SaveLog saves(page.get());
        edit(page.get(), "lineEditSerialNO")->setText("S1");
        edit(page.get(), "lineEditServerPort")->clear();
        box(page.get(), "checkBoxEnable")->setChecked(false);
        QVERIFY(!edit(page.get(), "lineEditServerAddr")->isEnabled());
        page->onSaveConfig();
        QCOMPARE(saves.count(), 1);
        const QByteArray saved = saves.last();
        // The serial field is 64 bytes at offset 200. The two new characters must be followed by
        // 62 zeros, so that nothing of the longer loaded serial is left behind them.
        QCOMPARE(saved.mid(200, 64), QByteArray("S1") + QByteArray(62, '\0'));
        // A cleared port is saved as 0 here, unlike on the TCP/IP page, where an emptied port
        // field turns into 1.
        QCOMPARE(saved.mid(68, 4), QByteArray(4, '\0'));
        QCOMPARE(saved.mid(1, 10), QByteArray("127.0.0.30"));
        QCOMPARE(int(saved[0]), 0);
    }

    void cloudKeepsItsReservedBytes()
    {
        auto page = loadedPage<CNetQuorCloudConfig, netrecord::Cloud>([](netrecord::Cloud& r) {
            auto* bytes = reinterpret_cast<unsigned char*>(&r);
            // Makes the bytes no widget shows recognisable. Bytes 1 to 3, between the flag and the
            // MTU, and those from 8 on must come back unchanged.
            for (size_t i = 0; i < sizeof r; ++i)
                bytes[i] = static_cast<unsigned char>(0xA0 + i);
            r.enable = 1;
            r.mtu = 1400;
        });
        const QByteArray loaded(page->configBuffer(), page->configLength());
        SaveLog saves(page.get());
        edit(page.get(), "lineEditMTU")->setText("1500");
        page->onSaveConfig();
        const QByteArray saved = saves.last();
        // 1500 is 0x05dc, stored with the low byte first as dc 05 00 00.
        QCOMPARE(saved.mid(4, 4).toHex(), QByteArray("dc050000"));
        QCOMPARE(saved.mid(1, 3), loaded.mid(1, 3));
        QCOMPARE(saved.mid(8), loaded.mid(8));
        // A second save on the same page: an empty MTU is stored as 0, over the 1500 of the first
        // save.
        edit(page.get(), "lineEditMTU")->clear();
        page->onSaveConfig();
        QCOMPARE(saves.last().mid(4, 4), QByteArray(4, '\0'));
    }

    // Unlike the TCP/IP page, this one does not refuse an address it cannot read. It saves zeros
    // and shows no toast, so both the single save and the empty toast list are checked.
    void pppoeSavesABadAddressAsZero()
    {
        auto page = loadedPage<CNetPPOEConfig, netrecord::Pppoe>([](netrecord::Pppoe& r) {
            auto* bytes = reinterpret_cast<unsigned char*>(&r);
            // The values run from 0x40 to 0x71, so no byte of the pattern is zero and a cleared
            // one stands out.
            for (size_t i = 0; i < sizeof r; ++i)
                bytes[i] = static_cast<unsigned char>(0x40 + i % 50);
            r.enable = 1;
            // The pattern has to go before the name is written, as putText() ends at the NUL and
            // would leave pattern bytes behind it.
            std::memset(r.user, 0, sizeof r.user);
            putText(r.user, "dialer");
            r.ip = int32_t(0x0100007f);
        });
        const QByteArray loaded(page->configBuffer(), page->configLength());
        QLineEdit* ip = edit(page.get(), "lineEditIP");
        QCOMPARE(ip->text(), QString("127.0.0.1"));
        QVERIFY(ip->isEnabled());
        // The load leaves the address open while PPPoE is on. Switching the box off and on again
        // does not return to that state: the address stays locked, though the box is checked as
        // before.
        box(page.get(), "checkBoxEnable")->setChecked(false);
        box(page.get(), "checkBoxEnable")->setChecked(true);
        QVERIFY(!ip->isEnabled()); // until the next load
        SaveLog saves(page.get());
        ip->setText("999.1.1.1");
        page->onSaveConfig();
        QCOMPARE(saves.count(), 1);
        QCOMPARE(pagetest::toasts().all(), QStringList());
        const QByteArray saved = saves.last();
        QCOMPARE(saved.mid(208, 4), QByteArray(4, '\0'));
        // Bytes 1 to 75 and 204 to 207 lie outside what the form writes, so they are compared with
        // the loaded copy.
        QCOMPARE(saved.mid(1, 75), loaded.mid(1, 75));
        QCOMPARE(saved.mid(204, 4), loaded.mid(204, 4));
    }

    // Passwords of the pages that have one go back as the device sent them when left alone.
    void passwordsGoBackByteForByte()
    {
        // 0xe4 and 0xff do not form valid UTF-8 here, so on a host with that encoding a trip
        // through QString would change them. The length is given so that the array holds exactly
        // these five bytes.
        const QByteArray device("p\xe4ss\xff", 5);
        struct Case
        {
            const char* name;
            std::function<std::unique_ptr<CConfigPageBase>()> make;
            int offset;
        };
        // Returns a factory for one page class. The argument is there for its type alone, and the
        // offset says where that page's record keeps the password.
        auto make = [&](auto tag, int offset) {
            using Page = typename decltype(tag)::type;
            // Captures by value, because the factory is stored in a Case and runs after this call
            // has returned.
            return [device, offset] {
                bindTarget();
                auto page = std::make_unique<Page>();
                // Writes straight into the page's buffer, since the four pages have different
                // record types and share nothing but the raw bytes. The delivery below then loads
                // the form from it.
                std::memcpy(page->configBuffer() + offset, device.constData(), size_t(device.size()));
                page->configBuffer()[0] = 1;
                deliver(page.get());
                return std::unique_ptr<CConfigPageBase>(std::move(page));
            };
        };
        const Case cases[] = {
            {"DAS", make(Tag<CNetDASConfig>{}, 136), 136},
            {"PPPoE", make(Tag<CNetPPOEConfig>{}, 140), 140},
            {"Email", make(Tag<CNetEmailConfig>{}, 140), 140},
            {"FTP", make(Tag<CNetFTPConfig>{}, 140), 140},
        };
        for (const Case& c : cases) {
            auto page = c.make();
            SaveLog saves(page.get());
            page->onSaveConfig();
            QVERIFY2(saves.count() == 1, c.name);
            // Compares the full 64 bytes of the field: the device's five followed by 59 zeros.
            // Bytes left over behind the password would fail the test as well.
            QVERIFY2(saves.last().mid(c.offset, 64) == device + QByteArray(64 - device.size(), '\0'), c.name);
        }
    }

    // ---- E-mail ----

    void emailRecipientStaysInItsField()
    {
        auto page = loadedPage<CNetEmailConfig, netrecord::Email>([](netrecord::Email& r) {
            r.enable = 1;
            std::memset(r.recipient, 'R', sizeof r.recipient);
            // The device's "none" stands for no recipient: the form shows an empty field. Saving
            // it gives 32 zeros, so neither the word nor the R bytes behind it return.
            putText(r.recipient, "none");
            r.recipient[5] = 'R';
        });
        const QByteArray loaded(page->configBuffer(), page->configLength());
        QLineEdit* recipient = edit(page.get(), "lineEditRecipient");
        QCOMPARE(recipient->text(), QString());
        SaveLog saves(page.get());
        page->onSaveConfig();
        QCOMPARE(saves.last().mid(273, 32), QByteArray(32, '\0'));
        QCOMPARE(saves.last().mid(305, 288), loaded.mid(305, 288));

        // Forty characters do not fit. The save keeps 31 and a NUL, so the stored text stays
        // terminated within its 32 bytes.
        recipient->setText(QString(40, QLatin1Char('m')));
        page->onSaveConfig();
        QCOMPARE(saves.last().mid(273, 32), QByteArray(31, 'm') + QByteArray(1, '\0'));
        QCOMPARE(saves.last().mid(305, 288), loaded.mid(305, 288));
    }

    // For the device under test, 1 is the success and the other three results give the same
    // failure text, 0 and the negative ones alike. An answer that names another device ends the
    // test with its own text.
    void emailTestShowsItsAnswer_data()
    {
        QTest::addColumn<long>("device");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("status");
        QTest::newRow("success") << kDevice << 1 << "Test Success!";
        QTest::newRow("refused") << kDevice << -11613 << "Connect Server Failed!";
        QTest::newRow("no answer") << kDevice << 0 << "Connect Server Failed!";
        QTest::newRow("reboot code") << kDevice << -100 << "Connect Server Failed!";
        QTest::newRow("another device") << kDevice + 1 << 1 << "Checking Failed!";
    }
    // Follows one mail test through its states: idle, waiting with the button locked, then
    // answered. The button has to open again after a failure too, or the user could not try a
    // second time.
    void emailTestShowsItsAnswer()
    {
        QFETCH(long, device);
        QFETCH(int, result);
        QFETCH(QString, status);
        auto page = loadedPage<CNetEmailConfig, netrecord::Email>([](netrecord::Email& r) { r.enable = 1; });
        auto* test = page->findChild<QPushButton*>("pushButtonTest");
        auto* label = page->findChild<QLabel*>("labelStatus");
        SaveLog saves(page.get());
        QVERIFY(test->isEnabled());
        QCOMPARE(label->text(), QString());
        edit(page.get(), "lineEditSMTPServerAddr")->setText("127.0.0.25");
        test->click();
        QCOMPARE(label->text(), QString("Checking..."));
        QVERIFY(!test->isEnabled());
        // The answer arrives later and separately, so the page counts the tests still open. The
        // count has to be back at 0 once the answer is in.
        QCOMPARE(page->pendingTests(), 1);
        QCOMPARE(saves.count(), 0); // a test is no save
        // The record holds the form now.
        QCOMPARE(QByteArray(page->configBuffer() + 4), QByteArray("127.0.0.25"));
        page->onUpdateNetEmailTestResult(device, kChannel, result);
        QCOMPARE(label->text(), status);
        QVERIFY(test->isEnabled());
        QCOMPARE(page->pendingTests(), 0);
        // A fresh load clears the old result, which would otherwise stand beside settings it was
        // not made with.
        deliver(page.get());
        QCOMPARE(label->text(), QString());
    }

    void emailEnableDrivesItsFields()
    {
        // The record is left as it is, so Enable starts off and the fields and the test button
        // must be locked. Checking the box then opens them without a new load.
        auto page = loadedPage<CNetEmailConfig, netrecord::Email>([](netrecord::Email&) {});
        for (const char* name : {"lineEditSMTPServerAddr", "lineEditRecipient", "lineEditPassword"})
            QVERIFY2(!edit(page.get(), name)->isEnabled(), name);
        QVERIFY(!page->findChild<QPushButton*>("pushButtonTest")->isEnabled());
        box(page.get(), "checkBoxEnable")->setChecked(true);
        QVERIFY(page->findChild<QPushButton*>("pushButtonTest")->isEnabled());
        QVERIFY(box(page.get(), "checkBoxSafeConnection")->isEnabled());
    }

    // ---- FTP ----

    void ftpAnonymousKeepsTheAccount()
    {
        auto page = loadedPage<CNetFTPConfig, netrecord::Ftp>([](netrecord::Ftp& r) {
            r.enable = 1;
            r.anonymous = 1;
            putText(r.user, "upload");
            putText(r.password, "secret");
            r.port = 21;
        });
        // After a load the account follows Enable alone.
        QVERIFY(edit(page.get(), "lineEditUserName")->isEnabled());
        // The box is already checked after the load, and setting it to the state it has would send
        // no signal. Clearing it first makes the second call a real change, and that change locks
        // the account.
        box(page.get(), "checkBoxAnonymous")->setChecked(false);
        box(page.get(), "checkBoxAnonymous")->setChecked(true);
        QVERIFY(!edit(page.get(), "lineEditUserName")->isEnabled());
        QVERIFY(!edit(page.get(), "lineEditPassword")->isEnabled());
        SaveLog saves(page.get());
        // The path field takes 260 bytes from offset 208, so 259 characters and the NUL are the
        // longest text that fits whole.
        const QString path(259, QLatin1Char('p'));
        edit(page.get(), "lineEditRemotePath")->setText(path);
        page->onSaveConfig();
        const QByteArray saved = saves.last();
        // The account is locked but not dropped: name and password go back as loaded. The explicit
        // length of 7 takes the NUL into the comparison.
        QCOMPARE(saved.mid(76, 7), QByteArray("upload\0", 7));
        QCOMPARE(saved.mid(140, 7), QByteArray("secret\0", 7));
        QCOMPARE(int(saved[204]), 1);
        QCOMPARE(saved.mid(208, 260), path.toLatin1() + QByteArray(1, '\0'));
    }

    // The unit of Max File Len stands right after its narrow field, wherever the column's widest
    // field ends.
    void ftpUnitStandsBesideItsField()
    {
        auto page = loadedPage<CNetFTPConfig, netrecord::Ftp>([](netrecord::Ftp& r) {
            r.enable = 1;
            r.maxFileMb = 1024;
        });
        // The positions mean something only after the layout has run at a known size, so the page
        // is shown and the test waits for the window.
        page->resize(760, 420);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QLineEdit* field = edit(page.get(), "lineEditMaxFileLen");
        auto* unit = page->findChild<QLabel*>(QStringLiteral("labelMB"));
        QVERIFY(unit && unit->isVisible());
        // Both rectangles are brought into the page's coordinates, because a widget's own position
        // counts from its parent and the two need not share one.
        const QRect fieldAt(field->mapTo(page.get(), QPoint(0, 0)), field->size());
        const QRect unitAt(unit->mapTo(page.get(), QPoint(0, 0)), unit->size());
        // QRect::right() is left + width - 1, so two widgets that touch have a gap of 1. A gap of
        // 0 or less would mean that they overlap.
        const int gap = unitAt.left() - fieldAt.right();
        QVERIFY2(gap > 0 && gap <= 12, qPrintable(QString::number(gap)));
        // Two pixels are allowed, as the field and the label differ in height and their centres
        // are rounded.
        QVERIFY(std::abs(unitAt.center().y() - fieldAt.center().y()) <= 2);
        QCOMPARE(unit->text(), QStringLiteral("MB"));
    }

    void ftpPortClampsWhileTyping()
    {
        auto page = loadedPage<CNetFTPConfig, netrecord::Ftp>([](netrecord::Ftp& r) {
            r.enable = 1;
            r.port = 0;
        });
        QLineEdit* port = edit(page.get(), "lineEditServerPort");
        QCOMPARE(port->text(), QString("1"));
        port->setText("21");
        port->selectAll();
        QTest::keyClick(port, Qt::Key_Backspace);
        QCOMPARE(port->text(), QString("1"));
        // Five characters are the limit for the file length, so the field takes at most 99999.
        QCOMPARE(edit(page.get(), "lineEditMaxFileLen")->maxLength(), 5);
    }

    // ---- DDNS ----

    void ddnsListsTheDevicesTypes()
    {
        auto page = loadedPage<CNetDDNSConfig, netrecord::Ddns>([](netrecord::Ddns& r) {
            r.typeCount = 3;
            putText(r.typeNames[0], "Oray");
            putText(r.typeNames[1], "DynDNS");
            putText(r.typeNames[2], "NO-IP");
            // Gives the entries different domains, so the text in the field tells which entry the
            // form is showing.
            for (int k = 0; k < 3; ++k) {
                r.entries[k].enable = 1;
                putText(r.entries[k].domain, qPrintable(QString("host%1.example.net").arg(k)));
            }
        });
        const QByteArray loaded(page->configBuffer(), page->configLength());
        auto* types = page->findChild<QComboBox*>("comboBoxDDNSType");
        QCOMPARE(types->count(), 3);
        QCOMPARE(types->itemText(1), QString("DynDNS"));
        QLineEdit* domain = edit(page.get(), "lineEditDomain");
        QCOMPARE(domain->text(), QString("host0.example.net"));
        domain->setText("edited.example.net");
        types->setCurrentIndex(1);
        QCOMPARE(domain->text(), QString("host1.example.net"));
        types->setCurrentIndex(0);
        QCOMPARE(domain->text(), QString("host0.example.net")); // the edit is gone
        // Entry 1 is now in front and gets two edits, the domain and the box. The edit of entry 0
        // was dropped above and must not turn up in the save.
        types->setCurrentIndex(1);
        domain->setText("second.example.net");
        box(page.get(), "checkBoxEnable")->setChecked(false);
        QVERIFY(!domain->isEnabled());
        SaveLog saves(page.get());
        page->onSaveConfig();
        QCOMPARE(saves.lastType(), 8);
        const QList<int> changed = differingBytes(loaded, saves.last());
        QVERIFY(!changed.isEmpty());
        // The entries start at offset 324 and take 336 bytes each, so entry 1 covers bytes 660 to
        // 995. Its first byte is the enable flag, which the last line of the test reads.
        const int entry1 = 324 + 336;
        for (int at : changed)
            QVERIFY2(at >= entry1 && at < entry1 + 336, qPrintable(QString("byte %1").arg(at)));
        QCOMPARE(int(saves.last()[entry1]), 0);
    }

    // The count comes from the device and is not taken as it stands. A count of 9 is cut to the 5
    // names the list can show, and -1 gives an empty list. With no entry chosen there is nothing
    // to write, so that page saves nothing.
    void ddnsCountsOutsideTheRecord()
    {
        auto many = loadedPage<CNetDDNSConfig, netrecord::Ddns>([](netrecord::Ddns& r) { r.typeCount = 9; });
        QCOMPARE(many->findChild<QComboBox*>("comboBoxDDNSType")->count(), 5);
        auto none = loadedPage<CNetDDNSConfig, netrecord::Ddns>([](netrecord::Ddns& r) { r.typeCount = -1; });
        QCOMPARE(none->findChild<QComboBox*>("comboBoxDDNSType")->count(), 0);
        SaveLog saves(none.get());
        none->onSaveConfig();
        QCOMPARE(saves.count(), 0);
    }

    // ---- Every page ----

    void aPageWithoutItsRecordSavesNothing()
    {
        const std::function<CConfigPageBase*()> makers[] = {
            [] { return new CNetTCPIPConfig; }, [] { return new CNetRTSPConfig; },
            [] { return new CNetDASConfig; },   [] { return new CNetQuorCloudConfig; },
            [] { return new CNetPPOEConfig; },  [] { return new CNetEmailConfig; },
            [] { return new CNetFTPConfig; },   [] { return new CNetDDNSConfig; },
        };
        for (const auto& make : makers) {
            std::unique_ptr<CConfigPageBase> page(make());
            const QByteArray name = page->metaObject()->className();
            SaveLog saves(page.get());
            // Toasts of the page before are removed, so the count of 3 below belongs to this page
            // alone.
            pagetest::toasts().clear();
            page->onSaveConfig(); // never loaded
            deliver(page.get());
            page->show(); // a read on its way
            page->onSaveConfig();
            deliver(page.get());
            // The page had been loaded just before, so this shows that a failed read takes the
            // loaded state away again. The delivery at the end of the loop brings it back.
            page->onNotifyUpdateResult(page->configType(), -4); // the read failed: zeros
            page->onSaveConfig();
            QVERIFY2(saves.count() == 0, name);
            QVERIFY2(pagetest::toasts().all().count(CConfigPageBase::notLoadedText()) == 3, name);
            deliver(page.get());
            QVERIFY2(page->recordLoaded(), name);
        }
        // The mail test too.
        CNetEmailConfig email;
        email.onbtnTest();
        QCOMPARE(email.pendingTests(), 0);
        QCOMPARE(pagetest::toasts().last(), CConfigPageBase::notLoadedText());
    }

    void noPasswordInTheDebugOutput()
    {
        // A message handler is a plain function pointer, so the lambda can capture nothing and has
        // to reach the list through static storage. A static list outlives the test, hence the
        // clear().
        static QStringList output;
        output.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { output << text; });
        auto page = loadedPage<CNetDASConfig, netrecord::Das>([](netrecord::Das& r) {
            r.enable = 1;
            putText(r.password, "das-secret");
            putText(r.serial, "SERIAL-77");
        });
        // The load and the save both run while the handler is in place, as either could write the
        // record's texts to the log.
        page->onSaveConfig();
        // The handler goes back before the checks. A failing QVERIFY2 returns from the function,
        // and the handler would otherwise stay in place for the tests that follow.
        qInstallMessageHandler(previous);
        for (const QString& line : output)
            QVERIFY2(!line.contains("das-secret") && !line.contains("SERIAL-77"), qPrintable(line));
    }

    // ---- The tab ----

    void tabsFollowTheAbilities()
    {
        // The flags start at zero, so no optional page is offered and the first show has TCP/IP
        // alone.
        SDK_SystemFunction abilities{};
        // Kept for the end of the test: the target is global, while the abilities live only as
        // long as this function.
        SDK_SystemFunction* before = ConfigTarget.pSystemFunction;
        ConfigTarget.pSystemFunction = &abilities;
        CNetworkConfig tab;
        tab.resize(800, 500);
        auto titles = [&] {
            QStringList t;
            for (int i = 0; i < tab.tabs()->count(); ++i)
                t << tab.tabs()->tabText(i);
            return t;
        };
        tab.show();
        QCOMPARE(titles(), QStringList{"TCP/IP"});
        // A page that is not offered does not exist yet. It is made when its ability first
        // appears.
        QVERIFY(!tab.page(CNetworkConfig::RowFTP));
        tab.hide();
        // Seven flags bring seven more tabs, and byte 34 is the one for FTP. The tab reads them
        // when it is shown, which is why each change in this test stands between a hide() and a
        // show().
        for (int byte : {24, 25, 28, 34, 41, 44, 47})
            abilities.flags[byte] = 1;
        tab.show();
        QCOMPARE(titles(), (QStringList{"TCP/IP", "DAS", "Cloud", "Email", "FTP", "DDNS", "PPPOE", "RTSP"}));
        QCOMPARE(tab.tabs()->currentIndex(), 0);
        CConfigPageBase* ftp = tab.page(CNetworkConfig::RowFTP);
        QVERIFY(qobject_cast<CNetFTPConfig*>(ftp));
        // Marks this page object. The text comes back at the end only if the page was put aside
        // and not built anew.
        edit(ftp, "lineEditRemotePath")->setText("/kept");
        tab.hide();
        abilities.flags[34] = 0;
        tab.show();
        QVERIFY(!titles().contains("FTP"));
        QVERIFY(ftp->isHidden());
        tab.hide();
        abilities.flags[34] = 1;
        tab.show();
        QCOMPARE(tab.page(CNetworkConfig::RowFTP), ftp);
        // FTP returns to index 4, after Email and before DDNS, and is not added at the end.
        QCOMPARE(tab.tabs()->widget(4), ftp);
        QCOMPARE(edit(ftp, "lineEditRemotePath")->text(), QString("/kept"));
        ConfigTarget.pSystemFunction = before;
    }

    // Cancel returns to the main panel without a save, Apply saves and stays, and OK does both. OK
    // returns even when the page refuses the save, so the signal is counted apart from the saves.
    void buttonsActOnThePageInFront()
    {
        CNetworkConfig tab;
        tab.show();
        auto* tcpip = tab.page(CNetworkConfig::RowTCPIP);
        SaveLog saves(tcpip);
        QSignalSpy back(&tab, &CNetworkConfig::returnToMainPanel);
        tab.cancelButton()->click();
        QCOMPARE(back.count(), 1);
        QCOMPARE(saves.count(), 0);
        // The page needs a record before Apply can save, since an unloaded page refuses. It is
        // filled in place and then delivered.
        deviceNetCommon(recordOf<NetCommon>(tcpip));
        deliver(tcpip);
        tab.applyButton()->click();
        QCOMPARE(saves.count(), 1);
        QCOMPARE(back.count(), 1);
        edit(tcpip, "lineEditIP")->setText("256.0.0.1");
        tab.okButton()->click(); // refused, and back to the panel all the same
        QCOMPARE(saves.count(), 1);
        QCOMPARE(back.count(), 2);
        QCOMPARE(pagetest::toasts().last(), QString("IP address error"));
        for (QToolButton* b : {tab.applyButton(), tab.okButton(), tab.cancelButton()}) {
            QCOMPARE(b->objectName(), QString("CommonToolButton"));
            QCOMPARE(b->size(), QSize(80, 35));
        }
    }

    void theTabDeclaresItsSignals()
    {
        const QMetaObject& meta = CNetworkConfig::staticMetaObject;
        int signalCount = 0;
        int slotCount = 0;
        // methodOffset() skips the methods inherited from the base classes, so the tab's own
        // declarations are counted. Moc lists a signal with default arguments once more for each
        // shorter form, and those count too. Adding or removing a signal or slot means changing
        // the numbers below.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            signalCount += meta.method(i).methodType() == QMetaMethod::Signal;
            slotCount += meta.method(i).methodType() == QMetaMethod::Slot;
        }
        QCOMPARE(signalCount, 40);
        QCOMPARE(slotCount, 3);
    }

    void emptyFormsAreNamedAfterTheirClass()
    {
        COverPlayDisPlayWidget overlay;
        CNetDHCPConfig dhcp;
        CNetMultiCast multicast;
        // The three forms have no fields of their own to test. They must still carry their class
        // name as object name and window title, and start at 400 by 300.
        for (QWidget* form : std::initializer_list<QWidget*>{&overlay, &dhcp, &multicast}) {
            const QString name = form->metaObject()->className();
            QCOMPARE(form->objectName(), name);
            QCOMPARE(form->windowTitle(), name);
            QCOMPARE(form->size(), QSize(400, 300));
        }
    }
};

PAGE_TEST(TestNetworkPages);
#include "test_network_pages.moc"
