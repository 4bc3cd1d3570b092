// The network pages the tab does not offer (NTP, mobile monitoring, UPnP, IP filter, Wi-Fi, IPv6)
// on records the test writes: what each form shows, what a save writes back and what it refuses.
#include "gui/remoteconfig/network/NetworkPages.h"
#include "tests/gui/remoteconfig/network/NetworkTest.h"
#include "tests/support/PageTest.h"
#include "tools/screens/ScreenCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <cstring>

using namespace nettest;
using namespace netrecord;

namespace {

// A missing name is logged and null comes back. The tests use the result at once, so the warning
// is the line that tells which name was wrong. T defaults to QLineEdit; the other widget types
// must be named, because findChild matches on type as well as on name.
template <typename T = QLineEdit> T* child(QWidget* page, const char* name)
{
    auto* w = page->findChild<T*>(name);
    if (!w)
        qWarning("no widget %s", name);
    return w;
}

// Copies the text and its terminator and leaves the bytes behind them alone, so a scrambled field
// keeps its pattern after the string. The text with its terminator must fit the field.
void setText(char* field, const char* text)
{
    std::strcpy(field, text);
}

// Host-order address -> record field (network order).
int32_t field(quint8 a, quint8 b, quint8 c, quint8 d)
{
    // The octets go into memory in the order they are written, whatever the host's byte order.
    // field(127, 0, 0, 1) is the bytes 7F 00 00 01, which a little-endian host reads as the
    // integer 0x0100007F. Compare record fields with field(), not with a host-order number.
    const quint8 bytes[4] = {a, b, c, d};
    int32_t v = 0;
    std::memcpy(&v, bytes, 4);
    return v;
}

// Every byte of a record set to a pattern, as a device's reserved bytes might be.
template <typename Record> void scramble(Record& r)
{
    // The pattern runs from 0xA0 to 0xBE and starts again at byte 31. No byte is zero, so a page
    // that clears or rebuilds reserved bytes shows up in a comparison. It also leaves strings
    // without a terminator, so call this first and set the fields afterwards.
    auto* bytes = reinterpret_cast<unsigned char*>(&r);
    for (size_t i = 0; i < sizeof r; ++i)
        bytes[i] = static_cast<unsigned char>(0xA0 + i % 31);
}

// The displayed texts of one column from the top row down, so one comparison checks the content,
// the order and the number of rows.
QStringList column(QTableView* table, int c)
{
    QStringList out;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        out << table->model()->index(row, c).data().toString();
    return out;
}

// Ticks a row as the user would. The check box sits on the item in column 0, and the table must be
// backed directly by a QStandardItemModel, since a proxy model would make the cast null.
void checkRow(QTableView* table, int row)
{
    auto* model = qobject_cast<QStandardItemModel*>(table->model());
    model->item(row, 0)->setCheckState(Qt::Checked);
}

} // namespace

class TestHostedNetworkPages : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pagetest::reset();
        bindTarget();
        CNetIPFiliter::setHostAddressSource([] { return QList<quint32>{0x7f000001u, 0x7f000063u}; });
    }
    // The address source is set on the class and not on one page, so it would outlast these tests
    // if it were not emptied here.
    void cleanupTestCase() { CNetIPFiliter::setHostAddressSource({}); }

    // ---- NTP ----

    void ntpShowsAndSavesItsRecord()
    {
        // The pattern goes in first, so the bytes after the server's terminator and the unset ones
        // hold something a careless save would change.
        auto page = loadedPage<CNetNTPConfig, Ntp>([](Ntp& r) {
            scramble(r);
            r.enable = 1;
            setText(r.server, "127.0.0.123");
            r.port = 123;
            r.updateMinutes = 60;
            r.timeZone = 13;
        });
        QCOMPARE(child(page.get(), "lineEditHostIP")->text(), QString("127.0.0.123"));
        QCOMPARE(child(page.get(), "lineEditHostPort")->text(), QString("123"));
        // The record's zone is an index into the list: 13 is GMT+08:00, and the 33 entries make 0
        // to 32 the valid range.
        QCOMPARE(child<QComboBox>(page.get(), "comboBoxTimeZone")->currentText(), QString("GMT+08:00"));
        QCOMPARE(child<QComboBox>(page.get(), "comboBoxTimeZone")->count(), 33);
        // A deep copy of the buffer as it was loaded. It must be taken before the save, which may
        // write into the same buffer.
        const QByteArray loaded(page->configBuffer(), sizeof(Ntp));
        SaveLog saves(page.get());
        page->onSaveConfig();
        QCOMPARE(saves.count(), 1);
        QCOMPARE(saves.lastType(), int(kCodeNtp));
        // Unchanged form: the device's record goes back byte for byte, the bytes after the
        // address's terminator included.
        QCOMPARE(saves.last(), loaded);

        // An emptied interval is saved as 0 and does not block the save. Switching NTP off greys
        // the fields, yet the record still goes out, with enable 0.
        child(page.get(), "lineEditUpdateInterval")->setText("");
        child<QCheckBox>(page.get(), "checkBoxEnableNtp")->setChecked(false);
        QVERIFY(!child(page.get(), "lineEditHostIP")->isEnabled());
        QVERIFY(!child<QComboBox>(page.get(), "comboBoxTimeZone")->isEnabled());
        page->onSaveConfig();
        QCOMPARE(saves.lastRecord<Ntp>().updateMinutes, 0);
        QCOMPARE(saves.lastRecord<Ntp>().enable, uint8_t(0));
        // The sign is kept: a negative interval reaches the record as typed, even with NTP
        // switched off.
        child(page.get(), "lineEditUpdateInterval")->setText("-15");
        page->onSaveConfig();
        QCOMPARE(saves.lastRecord<Ntp>().updateMinutes, -15);
    }

    void ntpZoneOutsideTheListGoesBackAsLoaded()
    {
        // 40 lies past the last index, 32, so the box has nothing to select and shows index -1.
        auto page = loadedPage<CNetNTPConfig, Ntp>([](Ntp& r) {
            setText(r.server, "127.0.0.123");
            r.timeZone = 40;
        });
        QCOMPARE(child<QComboBox>(page.get(), "comboBoxTimeZone")->currentIndex(), -1);
        SaveLog saves(page.get());
        // With no zone chosen the save must keep the 40 it loaded; writing the box's index would
        // send -1. Once the user picks an entry, its index replaces the old value.
        page->onSaveConfig();
        QCOMPARE(saves.lastRecord<Ntp>().timeZone, 40);
        child<QComboBox>(page.get(), "comboBoxTimeZone")->setCurrentIndex(32);
        page->onSaveConfig();
        QCOMPARE(saves.lastRecord<Ntp>().timeZone, 32);
    }

    // ---- Mobile monitoring and UPnP ----

    void mobileSwitchGovernsThePort()
    {
        auto page = loadedPage<CNetMobileConfig, Mobile>([](Mobile& r) {
            scramble(r);
            r.enable = 0;
            r.port = 34599;
        });
        QLineEdit* port = child(page.get(), "lineEditHostPort");
        // The switch only greys the port. The number stays visible and is saved with the switch
        // off, which the byte comparison below relies on.
        QVERIFY(!port->isEnabled());
        QCOMPARE(port->text(), QString("34599"));
        const QByteArray loaded(page->configBuffer(), sizeof(Mobile));
        SaveLog saves(page.get());
        page->onSaveConfig();
        QCOMPARE(saves.last(), loaded);
        child<QCheckBox>(page.get(), "checkBoxEnableMobile")->setChecked(true);
        QVERIFY(port->isEnabled());
        port->setText("8000");
        page->onSaveConfig();
        QCOMPARE(saves.lastRecord<Mobile>().enable, uint8_t(1));
        QCOMPARE(saves.lastRecord<Mobile>().port, 8000);
        // Byte 0 is the switch. Bytes 72 and 73 are the low half of the port, least significant
        // byte first: 34599 is 0x8727 and 8000 is 0x1F40, so both bytes change. Any other offset
        // in this list would mean the save touched something the user did not.
        QCOMPARE(differingBytes(saves.last(), loaded), (QList<int>{0, 72, 73}));
    }

    // The http column is the text expected in the form. The port is shown only when UPnP is on and
    // the device reports it as mapped; otherwise the form shows 0, although the record holds 80 in
    // every row.
    void upnpShowsMappedPortsAndSavesOnlyTheSwitch_data()
    {
        QTest::addColumn<int>("enable");
        QTest::addColumn<int>("mapped");
        QTest::addColumn<QString>("http");
        QTest::newRow("on, mapped") << 1 << 1 << "80";
        QTest::newRow("on, not mapped") << 1 << 0 << "0";
        QTest::newRow("off") << 0 << 1 << "0";
    }
    void upnpShowsMappedPortsAndSavesOnlyTheSwitch()
    {
        QFETCH(int, enable);
        QFETCH(int, mapped);
        QFETCH(QString, http);
        auto page = loadedPage<CNetUPNPConfig, Upnp>([&](Upnp& r) {
            r.enable = uint8_t(enable);
            r.mapped = uint8_t(mapped);
            r.reserved2[0] = 0x5a;
            r.httpPort = 80;
            r.tcpPort = 34567;
            r.mobilePort = 34599;
        });
        QCOMPARE(child(page.get(), "lineEditHttpPort")->text(), http);
        // The TCP port follows the same rule as the HTTP port, so its expected text is derived
        // from that column.
        QCOMPARE(child(page.get(), "lineEditTcpPort")->text(), http == "0" ? QString("0") : QString("34567"));
        const QByteArray loaded(page->configBuffer(), sizeof(Upnp));
        // Two edits, of which one may count: the typed 8080 must be ignored, and the switch is
        // turned to the opposite of its loaded state so that byte 0 is sure to differ.
        child(page.get(), "lineEditHttpPort")->setText("8080");
        child<QCheckBox>(page.get(), "checkBoxEnableUPNP")->setChecked(enable == 0);
        SaveLog saves(page.get());
        page->onSaveConfig();
        QCOMPARE(differingBytes(saves.last(), loaded), QList<int>{0});
        // The record keeps the port it was loaded with, neither the typed 8080 nor the 0 shown
        // when nothing is mapped.
        QCOMPARE(saves.lastRecord<Upnp>().httpPort, 80);
    }

    // ---- IPv6 ----

    void ipv6Checks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("toast"); // empty: saved
        QTest::newRow("same /64") << "2001:db8::10"
                                  << "64"
                                  << "2001:db8::1"
                                  << "";
        // The second groups are 0x0db8 and 0x0db9, which differ only in their last bit. That is
        // bit 32 of the address, so 31 leading bits agree where the prefix asks for 64.
        QTest::newRow("31 bits shared") << "2001:db8::10"
                                        << "64"
                                        << "2001:db9::1"
                                        << "Set prefix error";
        // A prefix that is not a number does not block the save, though this same pair of
        // addresses fails at 64 in the row above.
        QTest::newRow("prefix not a number") << "2001:db8::10"
                                             << "x"
                                             << "2001:db9::1"
                                             << "";
        // The address and the gateway are equal here, so the refusal can only come from the prefix
        // being out of range.
        QTest::newRow("prefix above 128") << "::1"
                                          << "129"
                                          << "::1"
                                          << "Set prefix error";
        // 128 is the largest prefix accepted. It needs every bit to agree, which only a gateway
        // equal to the address can give.
        QTest::newRow("gateway is the address") << "::1"
                                                << "128"
                                                << "::1"
                                                << "";
        QTest::newRow("empty address") << ""
                                       << "64"
                                       << "::1"
                                       << "IPv6 invalid";
        QTest::newRow("empty gateway") << "::1"
                                       << "64"
                                       << ""
                                       << "Gateway invalid";
        // An overlong text is refused as an address; it is not cut to fit the record.
        QTest::newRow("70 characters") << QString(70, '1') << "64"
                                       << "::1"
                                       << "IPv6 invalid";
    }
    void ipv6Checks()
    {
        QFETCH(QString, address);
        QFETCH(QString, prefix);
        QFETCH(QString, gateway);
        QFETCH(QString, toast);
        // Starts from a record that is valid in itself, so a refusal comes from the values typed
        // below. The short "::1" strings leave the pattern behind them in both text fields.
        auto page = loadedPage<CNetIpv6Config, Ipv6>([](Ipv6& r) {
            scramble(r);
            setText(r.address, "::1");
            setText(r.gateway, "::1");
            r.prefix = 64;
        });
        const QByteArray loaded(page->configBuffer(), sizeof(Ipv6));
        child(page.get(), "lineEditIpv6Address")->setText(address);
        child(page.get(), "lineEditEffctive")->setText(prefix);
        child(page.get(), "lineEditDefaultGateWay")->setText(gateway);
        SaveLog saves(page.get());
        page->onSaveConfig();
        // A refusal means that nothing was sent and that the last toast names the reason. The
        // checks after this block need a saved record, so the row ends here.
        if (!toast.isEmpty()) {
            QCOMPARE(saves.count(), 0);
            QCOMPARE(pagetest::toasts().last(), toast);
            return;
        }
        QCOMPARE(saves.count(), 1);
        const Ipv6 r = saves.lastRecord<Ipv6>();
        QCOMPARE(QString::fromLatin1(r.address), address);
        QCOMPARE(QString::fromLatin1(r.gateway), gateway);
        // Only bytes 33 to 160 and those from 164 on may change. Bytes 0 to 32 and the three at
        // 161 to 163 must go back with the pattern they were loaded with.
        for (int at : differingBytes(saves.last(), loaded))
            QVERIFY2((at >= 33 && at < 161) || at >= 164, qPrintable(QString::number(at)));
    }

    void ipv6SavesAsTypedAndShowsItsRecord()
    {
        auto page = loadedPage<CNetIpv6Config, Ipv6>([](Ipv6& r) {
            setText(r.address, "fd00::5");
            setText(r.gateway, "fd00::1");
            r.prefix = 48;
        });
        QCOMPARE(child(page.get(), "lineEditIpv6Address")->text(), QString("fd00::5"));
        QCOMPARE(child(page.get(), "lineEditEffctive")->text(), QString("48"));
        // The page has not been shown, and isVisible would be false for any widget in it. isHidden
        // is true only for a child that was hidden explicitly.
        QVERIFY(child<QLabel>(page.get(), "labelPrimaryDNS")->isHidden());
        // The capitals must survive the save: the address is stored as typed, not in a normalised
        // spelling. The gateway is in small letters and still passes the /48 check, so the two are
        // compared by value and not as text.
        child(page.get(), "lineEditIpv6Address")->setText("2001:DB8::10");
        child(page.get(), "lineEditDefaultGateWay")->setText("2001:db8::1");
        SaveLog saves(page.get());
        page->onSaveConfig();
        QCOMPARE(QByteArray(saves.lastRecord<Ipv6>().address), QByteArray("2001:DB8::10"));
        QCOMPARE(saves.lastRecord<Ipv6>().prefix, 48);
    }

    // ---- IP filter ----

    void ipFilterListsEachListOnItsOwn()
    {
        auto page = loadedPage<CNetIPFiliter, IpFilter>([](IpFilter& r) {
            r.enable = 1;
            r.reserved1[1] = 0x42;
            r.trusted[2] = field(127, 0, 0, 5);
            r.trusted[7] = field(127, 0, 0, 9);
        });
        auto* table = child<QTableView>(page.get(), "tableViewIPAddressList");
        auto* type = child<QComboBox>(page.get(), "comboBoxRestrictType");
        QCOMPARE(type->currentText(), QString("Black list"));
        QCOMPARE(table->model()->rowCount(), 0);
        // Index 0 is the black list and index 1 the trusted one. Going there, back and there again
        // shows that rows of one list do not stay behind in the other.
        type->setCurrentIndex(1);
        QCOMPARE(column(table, 1), (QStringList{"127.0.0.5", "127.0.0.9"}));
        type->setCurrentIndex(0);
        QCOMPARE(table->model()->rowCount(), 0);
        type->setCurrentIndex(1);
        // The first edit stores the list packed from slot 0.
        child(page.get(), "lineEditIPAddress")->setText("127.000.001.010");
        child<QToolButton>(page.get(), "toolButtonAddIPAddress")->click();
        // The address was typed as 127.000.001.010. Its octets are read as decimal whatever their
        // leading zeros, so the last is 10 and not the octal 8.
        QCOMPARE(column(table, 1), (QStringList{"127.0.0.5", "127.0.0.9", "127.0.1.10"}));
        QCOMPARE(page->workingCopy().trusted[0], field(127, 0, 0, 5));
        QCOMPARE(page->workingCopy().trusted[1], field(127, 0, 0, 9));
        QCOMPARE(page->workingCopy().trusted[2], field(127, 0, 1, 10));
        // The address from slot 7 moved to slot 1, so its old slot must be cleared or it would be
        // stored twice.
        QCOMPARE(page->workingCopy().trusted[7], 0);

        SaveLog saves(page.get());
        // Switching the filter off disables the table but does not drop the lists: the added
        // address is still in the saved record, and so is the reserved byte.
        child<QCheckBox>(page.get(), "checkBoxEnableIPFiliter")->setChecked(false);
        QVERIFY(!table->isEnabled());
        page->onSaveConfig();
        const IpFilter saved = saves.lastRecord<IpFilter>();
        QCOMPARE(saved.enable, uint8_t(0));
        QCOMPARE(saved.reserved1[1], uint8_t(0x42));
        QCOMPARE(saved.trusted[2], field(127, 0, 1, 10));
    }

    // At the page's own size, both columns show their titles and every address whole, and the
    // list does not scroll sideways, before and after an address is added through the field.
    void ipFilterListShowsBothColumnsWhole()
    {
        // Shown first, as the window shows a page: the showing asks for the record, which comes.
        auto page = std::make_unique<CNetIPFiliter>();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        // The record is filled in first and handed over by deliver afterwards; the page is enabled
        // once it has arrived.
        IpFilter& record = recordOf<IpFilter>(page.get());
        record.enable = 1;
        record.banned[0] = field(127, 168, 100, 200);
        record.banned[1] = field(127, 0, 0, 1);
        deliver(page.get());
        QVERIFY(page->isEnabled());
        // The fit of the columns depends on the width, so the checks below mean something only at
        // this size.
        QCOMPARE(page->size(), QSize(420, 400));
        auto* table = child<QTableView>(page.get(), "tableViewIPAddressList");
        // Gathers the screen checker's faults that mention the table, and adds one when the
        // columns together are wider than the viewport, which is when the list would scroll
        // sideways. An empty list means that both columns fit.
        const auto tableFaults = [&] {
            QStringList faults = screencheck::screenFaults(page.get()).filter("tableViewIPAddressList");
            if (table->horizontalHeader()->length() > table->viewport()->width())
                faults << QString("columns of %1 px in %2")
                              .arg(table->horizontalHeader()->length())
                              .arg(table->viewport()->width());
            return faults;
        };
        // The list fits its columns in the turn after its rows came.
        (void)QTest::qWaitFor([&] { return tableFaults().isEmpty(); }, 3000);
        // The wait only gives the layout time, and its result is dropped. This check decides, and
        // on failure it prints the faults that remain.
        QVERIFY2(tableFaults().isEmpty(), qPrintable(tableFaults().join('\n')));

        QLineEdit* address = child(page.get(), "lineEditIPAddress");
        // Real mouse and key events are used here instead of setText, so the field's own handling
        // of input is tested. Home puts the cursor before the first octet, wherever the click left
        // it.
        QTest::mouseClick(address, Qt::LeftButton, {}, QPoint(4, address->height() / 2));
        QTest::keyClick(address, Qt::Key_Home);
        // Twelve digits without dots fill the four octets in turn. The result has 15 characters,
        // the longest an IPv4 address can be, so it is a hard case for the column's width.
        QTest::keyClicks(address, "127255255254");
        QCOMPARE(address->text(), QString("127.255.255.254"));
        QTest::mouseClick(child<QToolButton>(page.get(), "toolButtonAddIPAddress"), Qt::LeftButton);
        QCOMPARE(column(table, 1), (QStringList{"127.168.100.200", "127.0.0.1", "127.255.255.254"}));
        (void)QTest::qWaitFor([&] { return tableFaults().isEmpty(); }, 3000);
        QVERIFY2(tableFaults().isEmpty(), qPrintable(tableFaults().join('\n')));
    }

    // The list column is the index of the restrict type: 0 adds to the banned list and 1 to the
    // trusted one.
    void ipFilterRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("toast");
        QTest::newRow("empty") << "" << 0 << "Please input IpAdress";
        QTest::newRow("two octets") << "127.0" << 0 << "Please input IpAdress";
        QTest::newRow("0.0.0.0") << "0.0.0.0" << 1 << "Please input IpAdress";
        // The second address that init gives as this computer's own.
        QTest::newRow("this computer") << "127.0.0.99" << 0 << "IP is HostIP!";
        // An address may stand in one list only, once. The toast names the list that already holds
        // it, not the one it was meant for.
        QTest::newRow("banned, into trusted") << "127.0.0.66" << 1 << "IP is existed in BannedList !";
        QTest::newRow("banned, into banned") << "127.0.0.66" << 0 << "IP is existed in BannedList !";
        QTest::newRow("trusted, into banned") << "127.0.0.7" << 0 << "IP is existed in TrustList !";
    }
    void ipFilterRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(int, list);
        QFETCH(QString, toast);
        auto page = loadedPage<CNetIPFiliter, IpFilter>([](IpFilter& r) {
            r.enable = 1;
            r.banned[0] = field(127, 0, 0, 66);
            r.trusted[0] = field(127, 0, 0, 7);
        });
        child<QComboBox>(page.get(), "comboBoxRestrictType")->setCurrentIndex(list);
        // A copy of the whole working record, so the comparison after the click also catches a
        // change to the other list or to a reserved byte.
        const QByteArray before(reinterpret_cast<const char*>(&page->workingCopy()), sizeof(IpFilter));
        child(page.get(), "lineEditIPAddress")->setText(typed);
        child<QToolButton>(page.get(), "toolButtonAddIPAddress")->click();
        QCOMPARE(pagetest::toasts().last(), toast);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&page->workingCopy()), sizeof(IpFilter)), before);
        // Each list holds its one address and shows it alone.
        QCOMPARE(child<QTableView>(page.get(), "tableViewIPAddressList")->model()->rowCount(), 1);
    }

    void ipFilterKeepsSixtyFourAndDeletesCheckedRows()
    {
        auto page = loadedPage<CNetIPFiliter, IpFilter>([](IpFilter& r) {
            r.enable = 1;
            for (int i = 0; i < kIpFilterSlots; ++i)
                r.banned[i] = field(127, 1, 0, quint8(i + 1));
            r.trusted[0] = field(127, 0, 0, 7);
        });
        auto* table = child<QTableView>(page.get(), "tableViewIPAddressList");
        child(page.get(), "lineEditIPAddress")->setText("127.2.0.1");
        child<QToolButton>(page.get(), "toolButtonAddIPAddress")->click();
        // A full list refuses a 65th address instead of showing a row it cannot store.
        QCOMPARE(pagetest::toasts().last(), QString("A list holds at most 64 addresses!"));
        QCOMPARE(table->model()->rowCount(), 64);
        // The last slot still holds its own address, so the refused one did not overwrite it.
        QCOMPARE(page->workingCopy().banned[63], field(127, 1, 0, 64));
        child<QComboBox>(page.get(), "comboBoxRestrictType")->setCurrentIndex(1);
        child<QToolButton>(page.get(), "toolButtonAddIPAddress")->click(); // the other list has room
        // The refused address was still in the field, so the second click adds it to the trusted
        // list, in the first free slot after 127.0.0.7.
        QCOMPARE(page->workingCopy().trusted[1], field(127, 2, 0, 1));
        child<QComboBox>(page.get(), "comboBoxRestrictType")->setCurrentIndex(0);

        // With no row ticked, delete only asks for a choice.
        child<QToolButton>(page.get(), "toolButtonDeleteIPaddress")->click();
        QCOMPARE(pagetest::toasts().last(), QString("Please select one item!"));
        checkRow(table, 0);
        checkRow(table, 2);
        child<QToolButton>(page.get(), "toolButtonDeleteIPaddress")->click();
        QCOMPARE(table->model()->rowCount(), 62);
        QCOMPARE(page->workingCopy().banned[0], field(127, 1, 0, 2));
        QCOMPARE(page->workingCopy().banned[1], field(127, 1, 0, 4));
        QCOMPARE(page->workingCopy().banned[61], field(127, 1, 0, 64));
        QCOMPARE(page->workingCopy().banned[62], 0);

        // Ticks the remaining 62 rows. Emptying a list must write zeros to the record, or the
        // deleted addresses would go back to the device; the trusted list is left as it was.
        for (int row = 0; row < table->model()->rowCount(); ++row)
            checkRow(table, row);
        child<QToolButton>(page.get(), "toolButtonDeleteIPaddress")->click();
        SaveLog saves(page.get());
        page->onSaveConfig();
        const IpFilter saved = saves.lastRecord<IpFilter>();
        for (int i = 0; i < kIpFilterSlots; ++i)
            QCOMPARE(saved.banned[i], 0);
        QCOMPARE(saved.trusted[0], field(127, 0, 0, 7));
    }

    // ---- Wi-Fi ----

    void wifiKeyTypeFollowsTheEncryption_data()
    {
        // Each row loads key type 0. Only WEP shows the choice and keeps that 0; with WPA2 or no
        // encryption the box is hidden and the save writes 1.
        QTest::addColumn<QString>("encryption");
        QTest::addColumn<bool>("keyTypeShown");
        QTest::addColumn<int>("savedKeyType");
        QTest::newRow("WEP, hex") << "WEP" << true << 0;
        QTest::newRow("WPA2") << "WPA2" << false << 1;
        QTest::newRow("none") << "" << false << 1;
    }
    void wifiKeyTypeFollowsTheEncryption()
    {
        QFETCH(QString, encryption);
        QFETCH(bool, keyTypeShown);
        QFETCH(int, savedKeyType);
        auto page = loadedPage<CNetWifiConfig, Wifi>([&](Wifi& r) {
            r.enable = 1;
            setText(r.ssid, "Lobby-AP");
            setText(r.encryption, encryption.toLatin1().constData());
            r.keyType = 0;
            setText(r.key, "0a1b2c3d4e");
            r.ip = field(127, 0, 0, 11);
            r.mask = field(255, 0, 0, 0);
            r.gateway = field(127, 0, 0, 1);
        });
        page->show(); // a show asks for the record again: it arrives as before
        deliver(page.get());
        // isVisible needs the whole chain of parents to be shown, hence the show above.
        QCOMPARE(child<QComboBox>(page.get(), "comboBoxKeyType")->isVisible(), keyTypeShown);
        // Before a search the box offers just the encryption from the record, so an empty one
        // leaves it without entries.
        QCOMPARE(child<QComboBox>(page.get(), "comboBoxEncrypType")->count(), encryption.isEmpty() ? 0 : 1);
        // The load sets the key type and keeps the key.
        QCOMPARE(child(page.get(), "lineEditPPPoEPassWord")->text(), QString("0a1b2c3d4e"));
        SaveLog saves(page.get());
        page->onSaveConfig();
        QCOMPARE(saves.lastRecord<Wifi>().keyType, savedKeyType);
        if (keyTypeShown) {
            // Changing the key type by hand empties the key, unlike the load above, which sets the
            // type and leaves the key in place.
            child<QComboBox>(page.get(), "comboBoxKeyType")->setCurrentIndex(1);
            QVERIFY(child(page.get(), "lineEditPPPoEPassWord")->text().isEmpty());
        }
    }

    void wifiSearchAnswersFillTheTable()
    {
        auto page = loadedPage<CNetWifiConfig, Wifi>([](Wifi& r) { setText(r.ssid, "x"); });
        QSignalSpy searches(page.get(), &CNetWifiConfig::emitSearchWifiDevices);
        child<QToolButton>(page.get(), "toolButtonSearch")->click();
        QCOMPARE(searches.count(), 1);
        // The signal carries the page's own search buffer, so an answer written there is where the
        // page will read it.
        QCOMPARE(searches.at(0).at(0).value<char*>(), page->searchBuffer());

        auto* found = reinterpret_cast<WifiSearch*>(page->searchBuffer());
        // 3 reads as Good and 5 as Excellent. 0 has no signal, and 7 and -1, outside the known
        // levels, must fall back to the same text.
        const int levels[] = {0, 3, 5, 7, -1};
        for (int k = 0; k < 5; ++k) {
            setText(found->entries[k].ssid, qPrintable(QString("AP%1").arg(k)));
            setText(found->entries[k].authMode, "WPA2-PSK");
            found->entries[k].level = levels[k];
        }
        found->count = 5;
        page->ongetSeviceWifiDevices(page->searchBuffer());
        auto* table = child<QTableView>(page.get(), "tableViewAPList");
        QCOMPARE(column(table, 0), (QStringList{"AP0", "AP1", "AP2", "AP3", "AP4"}));
        QCOMPARE(column(table, 2), (QStringList{"NoSignal", "Good", "Excellent", "NoSignal", "NoSignal"}));
        // An answer with no entries clears the rows of the one before.
        found->count = 0;
        page->ongetSeviceWifiDevices(page->searchBuffer());
        QCOMPARE(table->model()->rowCount(), 0);
        // A count past the buffer's 32 entries reads no further.
        found->count = 1000;
        page->ongetSeviceWifiDevices(page->searchBuffer());
        QCOMPARE(table->model()->rowCount(), kWifiAccessPoints);
        // A negative count is treated as an empty answer.
        found->count = -3;
        page->ongetSeviceWifiDevices(page->searchBuffer());
        QCOMPARE(table->model()->rowCount(), 0);
    }

    void wifiChosenAccessPointIsSaved()
    {
        // The loaded network uses WEP with key type 0. The one chosen later uses WPA2, so the
        // saved encryption and key type must both change.
        auto page = loadedPage<CNetWifiConfig, Wifi>([](Wifi& r) {
            scramble(r);
            r.enable = 1;
            r.dhcpOffered = 0;
            setText(r.ssid, "Old");
            setText(r.encryption, "WEP");
            r.keyType = 0;
            setText(r.key, "secret");
            r.ip = field(127, 0, 0, 11);
            r.mask = field(255, 255, 255, 0);
            r.gateway = field(127, 0, 0, 1);
        });
        page->show(); // a show asks for the record again: it arrives as before
        deliver(page.get());
        // The record says DHCP is not offered, so the page hides the switch for it.
        QVERIFY(child<QCheckBox>(page.get(), "checkBoxEnableNetDHCP")->isHidden());
        const QByteArray loaded(page->configBuffer(), sizeof(Wifi));
        auto* found = reinterpret_cast<WifiSearch*>(page->searchBuffer());
        found->count = 2;
        setText(found->entries[0].ssid, "Store-WEP");
        setText(found->entries[0].encryption, "WEP");
        setText(found->entries[1].ssid, "Lobby-AP");
        setText(found->entries[1].encryption, "WPA2");
        setText(found->entries[1].authMode, "WPA2-PSK");
        setText(found->entries[1].text, "lobby");
        page->ongetSeviceWifiDevices(page->searchBuffer());
        auto* table = child<QTableView>(page.get(), "tableViewAPList");
        // Row 1 is chosen and not row 0, so a page that took the first entry whatever was clicked
        // would fail.
        page->onClickedRow(table->model()->index(1, 0));
        QCOMPARE(child(page.get(), "lineEditSSID")->text(), QString("Lobby-AP"));
        QCOMPARE(child<QComboBox>(page.get(), "comboBoxEncrypType")->currentText(), QString("WPA2"));
        QVERIFY(!child<QComboBox>(page.get(), "comboBoxKeyType")->isVisible());
        child(page.get(), "lineEditSSID")->setText("typed later"); // the chosen entry wins
        child(page.get(), "lineEditPPPoEPassWord")->setText("new key");
        SaveLog saves(page.get());
        page->onSaveConfig();
        const Wifi r = saves.lastRecord<Wifi>();
        QCOMPARE(QByteArray(r.ssid), QByteArray("Lobby-AP"));
        QCOMPARE(QByteArray(r.encryption), QByteArray("WPA2"));
        QCOMPARE(QByteArray(r.authMode), QByteArray("WPA2-PSK"));
        QCOMPARE(QByteArray(r.apText), QByteArray("lobby"));
        QCOMPARE(QByteArray(r.key), QByteArray("new key"));
        // The AP index is saved as 0 although row 1 was chosen; it does not carry the row number.
        QCOMPARE(r.apIndex, 0);
        QCOMPARE(r.keyType, 1);
        // Bytes the page only reads go back as received.
        const QByteArray saved = saves.last();
        for (int at : {0, 1, 67, 2, 100})
            QCOMPARE(saved[at], loaded[at]);

        // A new answer forgets the row chosen from the old one.
        page->ongetSeviceWifiDevices(page->searchBuffer());
        QCOMPARE(page->chosenEntry(), -1);
        page->onClickedRow(table->model()->index(1, 0));
        // An invalid index, as from a click on no row, leaves the earlier choice in place.
        page->onClickedRow(QModelIndex());
        QCOMPARE(page->chosenEntry(), 1);
    }

    void wifiGatewayOutsideTheSubnetIsRefused_data()
    {
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<bool>("saved");
        QTest::newRow("other subnet") << "127.0.2.1" << false;
        QTest::newRow("same subnet") << "127.0.1.1" << true;
    }
    void wifiGatewayOutsideTheSubnetIsRefused()
    {
        QFETCH(QString, gateway);
        QFETCH(bool, saved);
        // Wi-Fi is on because a record with it off leaves the address field disabled.
        auto page = loadedPage<CNetWifiConfig, Wifi>([](Wifi& r) { r.enable = 1; });
        child(page.get(), "lineEditIPAddress")->setText("127.0.1.20");
        child(page.get(), "lineEditNetMask")->setText("255.255.255.0");
        child(page.get(), "lineEditDefaultGateWay")->setText(gateway);
        SaveLog saves(page.get());
        page->onSaveConfig();
        QCOMPARE(saves.count(), saved ? 1 : 0);
        if (!saved)
            QCOMPARE(pagetest::toasts().last(), QString("SetGatewayFailed!"));
        else
            QCOMPARE(saves.lastRecord<Wifi>().gateway, field(127, 0, 1, 1));
    }

    void wifiLoadWithWifiOffDisablesTheFields()
    {
        // The SSID field stays enabled with Wi-Fi off, while the address and the key are greyed.
        auto page = loadedPage<CNetWifiConfig, Wifi>([](Wifi& r) { r.enable = 0; });
        QVERIFY(!child(page.get(), "lineEditIPAddress")->isEnabled());
        QVERIFY(!child(page.get(), "lineEditPPPoEPassWord")->isEnabled());
        QVERIFY(child(page.get(), "lineEditSSID")->isEnabled());
    }

    // ---- Every page ----

    void savesWaitForTheRecord()
    {
        // The pages are built directly and not through loadedPage, so none of them has received a
        // record. A save now would send a buffer that did not come from the device.
        CNetNTPConfig ntp;
        CNetMobileConfig mobile;
        CNetUPNPConfig upnp;
        CNetIPFiliter filter;
        CNetWifiConfig wifi;
        CNetIpv6Config ipv6;
        for (CConfigPageBase* page :
             std::initializer_list<CConfigPageBase*>{&ntp, &mobile, &upnp, &filter, &wifi, &ipv6}) {
            SaveLog saves(page);
            page->onSaveConfig();
            // The class name tells which of the six pages failed, since they share this one check.
            QVERIFY2(saves.count() == 0, page->metaObject()->className());
        }
        QCOMPARE(pagetest::toasts().last(), CConfigPageBase::notLoadedText());
        // A record of another device is not this page's.
        ntp.onUpdateConfig(kCodeNtp, kDevice + 1, kChannel, nullptr);
        QVERIFY(!ntp.recordLoaded());
    }
};

PAGE_TEST(TestHostedNetworkPages);
#include "test_hosted_pages.moc"
