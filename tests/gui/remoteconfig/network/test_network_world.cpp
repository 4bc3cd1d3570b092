// The network tab in the configuration window, bound to the demo world's recorder: what its pages
// show of the device, and what their saves and the mail test do to it.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/KeptBuffers.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/network/CNetworkConfig.h"
#include "gui/remoteconfig/network/NetworkPages.h"
#include "gui/widgets/CMessageBox.h"
#include "platform/configrecords/Network.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/support/ConfigPageHarness.h"
#include "tests/support/PageTest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <functional>

namespace {

// Upper limit in milliseconds for the waits in this file. They poll and return as soon as their
// condition holds, so a generous limit costs time only when a case fails.
constexpr int kWait = 10000;
// The simulator's own number for the recorder. It goes to devsim::World calls, while the window
// and its signals take the handle from lobby(); the two must not be swapped.
constexpr int kLobbyInWorld = 1;

// Looks the handle up on each call instead of storing it. The same value binds the window and is
// compared with the device argument of its signals.
long lobby()
{
    return pagetest::device("Lobby");
}

// Finds a line edit anywhere below the page by its object name. An unknown name gives null, and
// the callers use the result directly, so the names passed here must match those the pages set.
QLineEdit* edit(QWidget* page, const char* name)
{
    return page->findChild<QLineEdit*>(name);
}

// The device's stored record of a net service; empty when it was never saved.
std::vector<uint8_t> stored(int command)
{
    // The last argument must be the same -1 that the putConfigRecord calls in this file pass, so
    // that a record put there is the one read here.
    return devsim::World::instance().configRecord(kLobbyInWorld, command, -1);
}

// A record of the service with every byte random, as a device's reserved bytes may be, then the
// fields a page shows made what the device would hold there.
template <typename Record, typename Fix> std::vector<uint8_t> deviceRecord(quint32 seed, Fix fix)
{
    // The bytes come from a generator with a fixed seed, so a failure repeats exactly and two
    // calls with the same seed agree in each byte their fix functions leave alone. The local SDK
    // case depends on this.
    std::vector<uint8_t> bytes(sizeof(Record));
    QRandomGenerator random(seed);
    for (uint8_t& b : bytes)
        b = uint8_t(random.bounded(256));
    // The record is copied out, fixed and copied back, so the fix function works with named fields
    // and overrides the random bytes only where it writes. Copying this way needs a Record that is
    // plain data.
    Record r;
    std::memcpy(&r, bytes.data(), sizeof r);
    fix(r);
    std::memcpy(bytes.data(), &r, sizeof r);
    return bytes;
}

template <size_t N> void cleanText(char (&field)[N], const char* text)
{
    // Clears the whole field before copying at most N - 1 characters, so the text ends in a NUL
    // and zeros fill the rest. Cases that want random bytes after the NUL use memcpy instead.
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

// The offsets at which two records of the same length differ.
QList<int> differingBytes(const QByteArray& a, const QByteArray& b)
{
    QList<int> at;
    // Only the common length is compared, so a caller that cares about missing or extra bytes has
    // to check the sizes first, as the push message case does.
    for (int i = 0; i < qMin(a.size(), b.size()); ++i) {
        if (a[i] != b[i])
            at << i;
    }
    return at;
}

// The SPVMN record: the library's layout, carried whole.
struct SpvmnBytes
{
    // One array without named fields, so deviceRecord can fill it and nothing in a test depends on
    // where the library keeps a value.
    uint8_t bytes[netrecord::kSpvmnSize];
};

// Lays the four parts of an address in memory in the order they are written, whatever the
// machine's byte order. netOrder(127, 0, 0, 1) is the bytes 7F 00 00 01, which a little-endian
// machine reads as the integer 0x0100007F.
int32_t netOrder(quint8 a, quint8 b, quint8 c, quint8 d)
{
    const quint8 bytes[4] = {a, b, c, d};
    int32_t v = 0;
    std::memcpy(&v, bytes, 4);
    return v;
}

} // namespace

// Drives the real configuration window against a simulated recorder and checks both ends: the
// texts in the widgets and the bytes the simulator holds. Qt Test runs the private slots in the
// order they are declared, with init() before each case, and one harness serves them all. Offered
// pages are reached through showTab(), the others through the harness's host(). Requests are
// answered later, so a case waits for a toast, a label or the simulator's write counter before it
// reads a stored record. A case that binds another device has to bind Lobby again if later ones
// need it.
class TestNetworkWorld : public QObject
{
    Q_OBJECT

private:
    // Owned by this class: made in initTestCase() and deleted in cleanupTestCase(). The cases
    // borrow its window and the pages it hosts.
    confighost::ConfigPageHarness* m_host = nullptr;

    // The network tab of the bound device in front, its tab of the row shown and loaded.
    template <typename Page> Page* showTab(int row)
    {
        // Returns null on failure instead of using QVERIFY, because that macro leaves a function
        // with a plain return and so fits only void functions. Each caller verifies the pointer
        // itself. The number 17 selects the network tab here and in tab().
        auto* tab = qobject_cast<CNetworkConfig*>(m_host->showFunction(17));
        if (!tab)
            return nullptr;
        // The row and the Page type have to agree. A page of another class makes the cast give
        // null, which is reported with its row.
        auto* page = qobject_cast<Page*>(tab->page(row));
        if (!page) {
            qWarning("no page in row %d", row);
            return nullptr;
        }
        tab->tabs()->setCurrentWidget(page);
        // Settled and loaded are separate conditions: after a failed read the page is enabled
        // again but holds no record, as the DAS timeout case shows. Only a page with the device's
        // values may go back to the caller.
        if (!m_host->waitSettled(page, kWait) || !page->recordLoaded()) {
            qWarning("row %d: enabled %d loaded %d", row, page->isEnabled(), page->recordLoaded());
            return nullptr;
        }
        return page;
    }
    // Looks the tab up without bringing it to the front or waiting for a read, unlike showTab(). A
    // case calls it once the tab has been shown.
    CNetworkConfig* tab() const { return qobject_cast<CNetworkConfig*>(m_host->window()->page(17)); }
    bool toastShown(const QString& text)
    {
        // Polls because the device's answer, and the toast it causes, come after the click that
        // asked for them has returned.
        return pagetest::waitUntil([&] { return pagetest::toasts().contains(text); }, kWait);
    }

private slots:
    void initTestCase()
    {
        m_host = new confighost::ConfigPageHarness;
        // Each showTab() and host() call relies on a bound device, so if this fails the run stops
        // here: Qt Test skips the cases when initTestCase() fails.
        QVERIFY(m_host->bind(lobby(), -1));
    }
    void init() { pagetest::reset(); }
    void cleanupTestCase()
    {
        // dropWindow() is static and can therefore run after the harness is gone. The widget
        // manager's instance is released last.
        delete m_host;
        confighost::ConfigPageHarness::dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    // Checks the values the simulated recorder starts with, so it has to run before the cases that
    // save a new gateway or RTSP port.
    void theRecordersNetworkIsShown()
    {
        auto* tcpip = showTab<CNetTCPIPConfig>(CNetworkConfig::RowTCPIP);
        QVERIFY(tcpip);
        QStringList titles;
        for (int i = 0; i < tab()->tabs()->count(); ++i)
            titles << tab()->tabs()->tabText(i);
        // The whole list is compared, so a tab added, removed, renamed or moved fails here.
        QCOMPARE(titles, (QStringList{"TCP/IP", "DAS", "Cloud", "Email", "FTP", "DDNS", "PPPOE", "RTSP"}));
        QCOMPARE(edit(tcpip, "lineEditIP")->text(), QString("127.0.0.11"));
        QCOMPARE(edit(tcpip, "lineEditTCPPort")->text(), QString("34567"));
        QCOMPARE(edit(tcpip, "lineEditHttpPort")->text(), QString("80"));
        QCOMPARE(edit(tcpip, "lineEditOnvifPort")->text(), QString("8899"));
        QCOMPARE(edit(tcpip, "lineEditMAC")->text(), QString("00:12:31:a0:00:01"));
        auto* rtsp = showTab<CNetRTSPConfig>(CNetworkConfig::RowRTSP);
        QVERIFY(rtsp);
        QCOMPARE(edit(rtsp, "lineEditPort")->text(), QString("554"));
        auto* cloud = showTab<CNetQuorCloudConfig>(CNetworkConfig::RowCloud);
        QVERIFY(cloud);
        QCOMPARE(edit(cloud, "lineEditMTU")->text(), QString("1500"));
    }

    // A round trip through the device: type, apply, wait for the success toast, then show the page
    // again and look at what it reads.
    void aSavedGatewayIsReadBack()
    {
        auto* tcpip = showTab<CNetTCPIPConfig>(CNetworkConfig::RowTCPIP);
        QVERIFY(tcpip);
        edit(tcpip, "lineEditGateway")->setText("127.0.0.254");
        tab()->applyButton()->click();
        QVERIFY(toastShown("TCP/IP Save Config Success"));
        edit(tcpip, "lineEditGateway")->setText("127.0.0.9");
        tcpip = showTab<CNetTCPIPConfig>(CNetworkConfig::RowTCPIP);
        QVERIFY(tcpip);
        QCOMPARE(edit(tcpip, "lineEditGateway")->text(), QString("127.0.0.254"));
    }

    // Leaves an unsaved edit on one page and applies another. The TCP/IP settings live in the
    // common network record and RTSP in a service record, and only the second may change.
    void anRtspSaveReachesTheRtspServiceOnly()
    {
        auto* tcpip = showTab<CNetTCPIPConfig>(CNetworkConfig::RowTCPIP);
        QVERIFY(tcpip);
        // Taken before any edit, so the comparison after the save covers the whole common record
        // and not only the address typed below.
        const std::vector<uint8_t> common = stored(SENDRA_CMD_NET_COMMON);
        edit(tcpip, "lineEditIP")->setText("127.0.0.99"); // not saved
        auto* rtsp = showTab<CNetRTSPConfig>(CNetworkConfig::RowRTSP);
        QVERIFY(rtsp);
        edit(rtsp, "lineEditPort")->setText("8554");
        tab()->applyButton()->click();
        QVERIFY(toastShown("RTSP Save Config Success"));
        // The command for a net service is the base command plus the service's number. The
        // simulator keeps one record per command, which is why the common record can be checked
        // separately.
        const std::vector<uint8_t> service = stored(SENDRA_CMD_NET_SERVICE + netrecord::kServiceRtsp);
        QCOMPARE(int(service.size()), int(netrecord::kRtspBlockSize));
        int32_t port = 0;
        // The port is a four-byte integer at offset 72 of the block. It is copied out because a
        // pointer into a byte vector need not be aligned for an int32_t.
        std::memcpy(&port, service.data() + 72, 4);
        QCOMPARE(port, 8554);
        QVERIFY(stored(SENDRA_CMD_NET_COMMON) == common);
        rtsp = showTab<CNetRTSPConfig>(CNetworkConfig::RowRTSP);
        QCOMPARE(edit(rtsp, "lineEditPort")->text(), QString("8554"));
    }

    // Runs the mail test against a recorder that accepts it and then against a camera that does
    // not, following the status label and the button through both.
    void theMailTestAsksTheDevice()
    {
        auto* email = showTab<CNetEmailConfig>(CNetworkConfig::RowEmail);
        QVERIFY(email);
        auto* status = email->findChild<QLabel*>("labelStatus");
        auto* test = email->findChild<QPushButton*>("pushButtonTest");
        QCheckBox* enable = email->findChild<QCheckBox*>("checkBoxEnable");
        enable->setChecked(true);
        edit(email, "lineEditPassword")->setText("mail-secret");
        test->click();
        // Checked straight after the click, before the event loop can deliver an answer: the page
        // has to show the waiting text and lock the button at once.
        QCOMPARE(status->text(), QString("Checking..."));
        QVERIFY(!test->isEnabled());
        // This wait runs the event loop, which lets the answer in. Afterwards the button is usable
        // again and no test is counted as pending.
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Test Success!"), kWait);
        QVERIFY(test->isEnabled());
        QCOMPARE(email->pendingTests(), 0);
        // The test uses the values typed on the page without saving them, so no save toast may
        // appear among those shown during this case.
        for (const QString& shown : pagetest::toasts().all())
            QVERIFY2(!shown.contains("Save Config"), qPrintable(shown));
        // The test is kept nowhere, and is no save.
        QVERIFY(stored(SENDRA_CMD_NET_SERVICE + netrecord::kServiceEmailTest).empty());
        // The enable box and password were changed on the page, yet the email service still has no
        // stored record, since nothing up to here has saved that page.
        QVERIFY(stored(SENDRA_CMD_NET_SERVICE + netrecord::kServiceEmail).empty());

        // The camera's mail server takes no test mail.
        QVERIFY(m_host->bind(pagetest::device("Gate"), -1));
        // The page is fetched again after binding, so that it is settled and loaded for the camera
        // before the test button is used.
        email = showTab<CNetEmailConfig>(CNetworkConfig::RowEmail);
        QVERIFY(email);
        email->findChild<QCheckBox*>("checkBoxEnable")->setChecked(true);
        email->findChild<QPushButton*>("pushButtonTest")->click();
        QTRY_COMPARE_WITH_TIMEOUT(email->findChild<QLabel*>("labelStatus")->text(),
                                  QString("Connect Server Failed!"), kWait);
        // The later cases expect Lobby in the window and read its records through kLobbyInWorld.
        QVERIFY(m_host->bind(lobby(), -1));
    }

    // The dynamic DNS entries are saved as one block even though the page shows one at a time. The
    // case edits the second and checks that the rest of the block goes back as it was read.
    void aDdnsSaveChangesTheShownEntryOnly()
    {
        auto* ddns = showTab<CNetDDNSConfig>(CNetworkConfig::RowDDNS);
        QVERIFY(ddns);
        auto* types = ddns->findChild<QComboBox*>("comboBoxDDNSType");
        QCOMPARE(types->count(), 3);
        // QByteArray copies the bytes, so this stays the state before the edit even when the page
        // changes its own buffer for the save.
        const QByteArray loaded(ddns->configBuffer() + netrecord::kDdnsEntriesOffset,
                                int(netrecord::kDdnsEntriesSize));
        types->setCurrentIndex(1);
        edit(ddns, "lineEditDomain")->setText("second.example.net");
        tab()->applyButton()->click();
        QVERIFY(toastShown("DDNS Save Config Success"));
        const std::vector<uint8_t> entries = stored(SENDRA_CMD_NET_SERVICE + netrecord::kServiceDdnsEntries);
        QCOMPARE(int(entries.size()), int(netrecord::kDdnsEntriesSize));
        const QByteArray saved(reinterpret_cast<const char*>(entries.data()), int(entries.size()));
        for (int at = 0; at < saved.size(); ++at) {
            // An entry takes 336 bytes, so the one at index 1 covers offsets 336 to 671. A
            // difference anywhere else means another entry was touched.
            if (saved[at] != loaded[at])
                QVERIFY2(at >= 336 && at < 672, qPrintable(QString("byte %1 of the entries").arg(at)));
        }
        // The domain starts 66 bytes into its entry, at offset 336 + 66 = 402 of the block.
        // Building the QByteArray from a bare pointer stops at the NUL, so only the text is
        // compared.
        QCOMPARE(QByteArray(saved.constData() + 336 + 66), QByteArray("second.example.net"));
    }

    // The pages the tab does not offer, hosted as an offered page would be: each shows the
    // device's record and what it saves is what the device then holds.
    void hostedPagesSaveThroughTheLibrary()
    {
        using namespace netrecord;
        auto savedOf = [](int service) { return stored(SENDRA_CMD_NET_SERVICE + service); };
        auto writes = [] { return devsim::World::instance().stats(kLobbyInWorld).configWrites; };
        auto save = [&](CConfigPageBase* page) {
            // The count is read before the save starts, so a write that happens at once is noticed
            // too. Waiting for it to rise matters, because the stored record would otherwise still
            // be the old one or empty.
            const int before = writes();
            page->onSaveConfig();
            return pagetest::waitUntil([&] { return writes() > before; }, kWait);
        };

        auto* ntp = m_host->host<CNetNTPConfig>();
        QVERIFY(confighost::ConfigPageHarness::waitLoaded(ntp, kWait) && ntp->recordLoaded());
        QCOMPARE(edit(ntp, "lineEditHostIP")->text(), QString("127.0.0.123"));
        // The record stores the index of the chosen time zone, so choosing item 13 has to arrive
        // as 13. The port, which the case leaves alone, must still be 123.
        ntp->findChild<QComboBox*>("comboBoxTimeZone")->setCurrentIndex(13);
        QVERIFY(save(ntp));
        Ntp n{};
        std::memcpy(&n, savedOf(kServiceNtp).data(), sizeof n);
        QCOMPARE(n.timeZone, 13);
        QCOMPARE(n.port, 123);

        auto* upnp = m_host->host<CNetUPNPConfig>();
        QVERIFY(confighost::ConfigPageHarness::waitLoaded(upnp, kWait) && upnp->recordLoaded());
        QCOMPARE(edit(upnp, "lineEditTcpPort")->text(), QString("34567"));
        upnp->findChild<QCheckBox*>("checkBoxEnableUPNP")->setChecked(false);
        QVERIFY(save(upnp));
        // The first byte is the switch just turned off. The second comes from the device and has
        // to survive the save.
        QCOMPARE(savedOf(kServiceUpnp)[0], uint8_t(0));
        QCOMPARE(savedOf(kServiceUpnp)[1], uint8_t(1)); // the device's mapping flag went back

        auto* mobile = m_host->host<CNetMobileConfig>();
        QVERIFY(confighost::ConfigPageHarness::waitLoaded(mobile, kWait) && mobile->recordLoaded());
        QCOMPARE(edit(mobile, "lineEditHostPort")->text(), QString("34599"));

        auto* ipv6 = m_host->host<CNetIpv6Config>();
        QVERIFY(confighost::ConfigPageHarness::waitLoaded(ipv6, kWait) && ipv6->recordLoaded());
        QCOMPARE(edit(ipv6, "lineEditIpv6Address")->text(), QString("::1"));
        // Address and gateway are edited while the prefix is not, so the 64 checked below can only
        // be the value the device sent.
        edit(ipv6, "lineEditIpv6Address")->setText("fd00::11");
        edit(ipv6, "lineEditDefaultGateWay")->setText("fd00::1");
        QVERIFY(save(ipv6));
        Ipv6 v6{};
        std::memcpy(&v6, savedOf(kServiceIpv6).data(), sizeof v6);
        QCOMPARE(QByteArray(v6.address), QByteArray("fd00::11"));
        QCOMPARE(v6.prefix, 64);

        auto* filter = m_host->host<CNetIPFiliter>();
        QVERIFY(confighost::ConfigPageHarness::waitLoaded(filter, kWait) && filter->recordLoaded());
        auto* list = filter->findChild<QTableView*>("tableViewIPAddressList");
        // The device starts with two banned addresses, one to a row, and column 1 shows the
        // address. A newly added one therefore goes to index 2 of the record's table.
        QCOMPARE(list->model()->rowCount(), 2);
        QCOMPARE(list->model()->index(0, 1).data().toString(), QString("127.0.0.66"));
        filter->findChild<QCheckBox*>("checkBoxEnableIPFiliter")->setChecked(true);
        edit(filter, "lineEditIPAddress")->setText("127.0.0.68");
        filter->findChild<QToolButton*>("toolButtonAddIPAddress")->click();
        QVERIFY(save(filter));
        IpFilter f{};
        std::memcpy(&f, savedOf(kServiceIpFilter).data(), sizeof f);
        QCOMPARE(f.enable, uint8_t(1));
        const uint8_t added[4] = {127, 0, 0, 68};
        // Compared as bytes because an address is stored in the order it is written, 127, 0, 0,
        // 68, and an integer comparison would depend on the machine.
        QCOMPARE(std::memcmp(&f.banned[2], added, 4), 0);
        // Adding to the banned list must not disturb the trusted one, so its first entry is
        // compared with the page's working copy.
        QCOMPARE(f.trusted[0], filter->workingCopy().trusted[0]);
        m_host->window()->onReturnMainPanel();
    }

    // The further pages show what the device answers for their services.
    void furtherPagesShowTheDevicesRecords()
    {
        auto loaded = [](CConfigPageBase* page) {
            return confighost::ConfigPageHarness::waitLoaded(page, kWait) && page->recordLoaded();
        };
        // Returns the items in list order, so the comparisons below check the order and number of
        // choices as well as their names.
        auto texts = [](QComboBox* box) {
            QStringList out;
            for (int i = 0; i < box->count(); ++i)
                out << box->itemText(i);
            return out;
        };
        auto* dial = m_host->host<CNet3GConfig>();
        QVERIFY(loaded(dial));
        QCOMPARE(edit(dial, "lineEditWirelessDialNum")->text(), QString("*99#"));
        QCOMPARE(dial->findChild<QComboBox*>("comboBoxWirelessType")->currentText(), QString("WCDMA"));
        auto* centre = m_host->host<CNetAlarmCenterConfig>();
        QVERIFY(loaded(centre));
        // Only two choices are expected here: whatever else the slots of the record hold must not
        // turn up in the list.
        QCOMPARE(texts(centre->findChild<QComboBox*>("comboBoxProtoType")), (QStringList{"GENERAL", "CMS"}));
        auto* velk = m_host->host<CNetVELKConfig>();
        QVERIFY(loaded(velk));
        QCOMPARE(texts(velk->findChild<QComboBox*>("comboBoxDDNSType")), (QStringList{"IPServer", "VELK"}));
        QCOMPARE(edit(velk, "lineEditFtpUser")->text(), QString("lobby-nvr"));
        auto* keyboard = m_host->host<CNetKeyBoardConfig>();
        QVERIFY(loaded(keyboard));
        QCOMPARE(texts(keyboard->findChild<QComboBox*>("comboBoxTransferPro")),
                 (QStringList{"TCP", "UDP", "MCAST"}));
        QCOMPARE(keyboard->findChild<QComboBox*>("comboBoxProtocol")->currentText(), QString("NETIP"));
        auto* vpn = m_host->host<CNetVPNConfig>();
        QVERIFY(loaded(vpn));
        QCOMPARE(edit(vpn, "lineEditServerName")->text(), QString("vpn.example.org"));
        QCOMPARE(edit(vpn, "lineEditPort")->text(), QString("1723"));
        auto* p2p = m_host->host<CNetTutkConfig>();
        QVERIFY(loaded(p2p));
        QCOMPARE(edit(p2p, "lineEditTUTKUUID")->text(), QString("LobbyNVR"));
        m_host->window()->onReturnMainPanel();
    }

    // The push message page through the tab: its switch alone is saved, and its clear empties the
    // device's phone list under the clear's own code.
    void pushMessageClearsThroughTheTab()
    {
        using namespace netrecord;
        auto* tab = qobject_cast<CNetworkConfig*>(m_host->showFunction(17));
        QVERIFY(tab);
        auto* pms = m_host->host<CNetPMSConfig>();
        // The tab does not offer this page and so has not wired it. The clear further down is
        // answered through the tab, so this connection has to exist first.
        tab->connectPushMessage(pms);
        QVERIFY(confighost::ConfigPageHarness::waitLoaded(pms, kWait) && pms->recordLoaded());
        auto* maxSub = pms->findChild<QLabel*>("labelMaxSub");
        // A copy of the record as it was read, taken before the switch is changed, since the
        // page's buffer no longer holds that state after the save.
        const QByteArray loaded(pms->configBuffer(), int(sizeof(PushMessage)));
        QCOMPARE(reinterpret_cast<const PushMessage*>(loaded.constData())->subscribers, 3);
        auto writes = [] { return devsim::World::instance().stats(kLobbyInWorld).configWrites; };
        int before = writes();
        pms->findChild<QCheckBox*>("checkBoxEnable")->setChecked(false);
        pms->onSaveConfig();
        QVERIFY(pagetest::waitUntil([&] { return writes() > before; }, kWait));
        const std::vector<uint8_t> saved = stored(SENDRA_CMD_NET_SERVICE + kServicePushMessage);
        QCOMPARE(int(saved.size()), int(sizeof(PushMessage)));
        const QByteArray savedBytes(reinterpret_cast<const char*>(saved.data()), int(saved.size()));
        // Byte 4 is the enable flag, the only thing changed. The list has one element, so a
        // difference in the subscriber count or a reserved byte would fail as well.
        QCOMPARE(differingBytes(savedBytes, loaded), QList<int>{4});

        // The save's answer, with no page name for this code.
        QVERIFY(toastShown(" Save Config Success"));
        // A failed clear changes nothing and says nothing.
        pagetest::toasts().clear();
        // Sends the window's signal by hand with a negative result, as a failed clear would. The
        // label keeps its plain text without a number and the buffer keeps its 3 subscribers.
        emit m_host->window()->updateNetPMSClearPhoneInfoNum(-4);
        QCOMPARE(maxSub->text(), QString("MaxSub"));
        QCOMPARE(reinterpret_cast<const PushMessage*>(pms->configBuffer())->subscribers, 3);
        QVERIFY(pagetest::toasts().all().isEmpty());

        before = writes();
        pms->onbtnClear();
        // The label changes only when the device has answered, so waiting for it makes sure the
        // write is over before the stored records are read.
        QTRY_COMPARE_WITH_TIMEOUT(maxSub->text(), QString("MaxSub 0"), kWait);
        QVERIFY(writes() > before);
        // The clear is a write of its own, with a record of four zero bytes under its own service
        // number, separate from the push message record.
        QCOMPARE(stored(SENDRA_CMD_NET_SERVICE + kServicePushMessageClear), std::vector<uint8_t>(4, 0));
        PushMessage onDevice{};
        std::memcpy(&onDevice, stored(SENDRA_CMD_NET_SERVICE + kServicePushMessage).data(), sizeof onDevice);
        // The simulator applies the clear to the push message record too: the count drops to 0,
        // while the switch stays off as the earlier save left it.
        QCOMPARE(onDevice.subscribers, 0);
        QCOMPARE(onDevice.enable, uint8_t(0));
        // The page has to bring its own buffer in line, otherwise its next save would send the old
        // count of 3 back to the device.
        QCOMPARE(reinterpret_cast<const PushMessage*>(pms->configBuffer())->subscribers, 0);
        for (const QString& shown : pagetest::toasts().all())
            QVERIFY2(!shown.contains("Save Config"), qPrintable(shown));
        m_host->window()->onReturnMainPanel();
    }

    // Each page the tab does not offer, given a record with random reserved bytes, saves it back
    // unedited byte for byte.
    void hostedPagesSaveAnUneditedRecordByteForByte()
    {
        using namespace netrecord;
        // One row of the table. The page name is only for failure messages, and the host function
        // is called when the row's turn comes, because the page must not load before its record is
        // in the simulator.
        struct Case
        {
            const char* page;
            int service;
            std::vector<uint8_t> record;
            std::function<CConfigPageBase*()> host;
            std::vector<uint8_t> expected = {}; // empty: the record itself
        };
        // Each record mixes random bytes with fields set to values the page can show. A page that
        // rebuilds its record from its widgets, instead of changing what it loaded, loses the
        // random bytes and fails.
        const std::vector<Case> cases = {
            {"NTP", kServiceNtp,
             deviceRecord<Ntp>(1,
                               [](Ntp& r) {
                                   r.enable = 1;
                                   // The text has 11 characters, so 12 bytes include its NUL. A
                                   // page that clears the field before writing the same text back
                                   // would change the bytes behind it.
                                   std::memcpy(r.server, "127.0.0.123",
                                               12); // the bytes after its NUL stay random
                                   r.timeZone = 41;
                               }),
             [this] { return m_host->host<CNetNTPConfig>(); }},
            {"mobile", kServiceMobile, deviceRecord<Mobile>(2, [](Mobile& r) { r.enable = 0; }),
             [this] { return m_host->host<CNetMobileConfig>(); }},
            {"UPnP", kServiceUpnp, deviceRecord<Upnp>(3, [](Upnp& r) { r.enable = 1; }),
             [this] { return m_host->host<CNetUPNPConfig>(); }},
            {"IP filter", kServiceIpFilter, deviceRecord<IpFilter>(4, [](IpFilter& r) { r.enable = 1; }),
             [this] { return m_host->host<CNetIPFiliter>(); }},
            {"Wi-Fi", kServiceWifi,
             deviceRecord<Wifi>(5,
                                [](Wifi& r) {
                                    r.enable = 1;
                                    cleanText(r.ssid, "Lobby-AP");
                                    cleanText(r.encryption, "WEP");
                                    r.keyType = 0;
                                    // Ten hexadecimal digits, matching key type 0, which the
                                    // search case below shows to be hexadecimal.
                                    cleanText(r.key, "0a1b2c3d4e");
                                    r.ip = netOrder(127, 0, 0, 11);
                                    r.mask = netOrder(255, 0, 0, 0);
                                    r.gateway = netOrder(127, 0, 0, 1);
                                }),
             [this] { return m_host->host<CNetWifiConfig>(); }},
            {"IPv6", kServiceIpv6,
             deviceRecord<Ipv6>(6,
                                [](Ipv6& r) {
                                    cleanText(r.address, "fd00::11");
                                    cleanText(r.gateway, "fd00::1");
                                    r.prefix = 64;
                                }),
             [this] { return m_host->host<CNetIpv6Config>(); }},
            {"3G", kService3g,
             deviceRecord<Dialup3g>(7,
                                    [](Dialup3g& r) {
                                        r.enable = 1;
                                        r.type = 9; // no item of the list: goes back as it came
                                        // Nine bytes are the eight letters and the NUL; what
                                        // follows in the field stays random and has to come back
                                        // too.
                                        std::memcpy(r.apn, "internet", 9);
                                        // The byte E9 is an accented e in Latin-1 but not valid
                                        // UTF-8 when it stands alone. The page has to return this
                                        // one byte and not a replacement or a two-byte form.
                                        std::memcpy(r.user, "caf\xe9", 5);
                                        r.ip = netOrder(127, 0, 0, 3);
                                    }),
             [this] { return m_host->host<CNet3GConfig>(); }},
            {"alarm centre", kServiceAlarmCenter,
             deviceRecord<AlarmCenter>(8,
                                       [](AlarmCenter& r) {
                                           // Repeated names, and one that is neither GENERAL nor
                                           // CMS, check that slots go back in place under their
                                           // own names. The array has five names, so
                                           // kRegistrationSlots may not be larger than that.
                                           const char* names[] = {"NONE", "GENERAL", "NONE", "CMS", "X"};
                                           for (int k = 0; k < kRegistrationSlots; ++k) {
                                               AlarmCenterSlot& s = r.entries[k];
                                               std::memcpy(s.protocol, names[k], std::strlen(names[k]) + 1);
                                               std::memcpy(s.server, "127.0.0.40", 11);
                                               // Gives 0, 1, 0, 1, 0, so the enabled slots are the
                                               // ones named GENERAL and CMS.
                                               s.enable = uint8_t(k % 2);
                                               s.alarmReport = 1;
                                               s.logReport = 0;
                                           }
                                       }),
             [this] { return m_host->host<CNetAlarmCenterConfig>(); }},
            {"active registration", kServiceActiveRegister,
             deviceRecord<ActiveRegister>(9,
                                          [](ActiveRegister& r) {
                                              // The same arrangement as for the alarm centre, but
                                              // with each slot enabled, so the flag gives no hint
                                              // which slots matter. Here too the array must cover
                                              // kRegistrationSlots.
                                              const char* names[] = {"None", "NanRui", "None", "X", "None"};
                                              for (int k = 0; k < kRegistrationSlots; ++k) {
                                                  ActiveRegisterSlot& s = r.entries[k];
                                                  std::memcpy(s.type, names[k], std::strlen(names[k]) + 1);
                                                  std::memcpy(s.server, "127.0.0.41", 11);
                                                  s.enable = 1;
                                              }
                                          }),
             [this] { return m_host->host<CNetVELKConfig>(); }},
            {"domain server", kServiceDomainServer,
             deviceRecord<DomainServer>(10, [](DomainServer& r) { r.enable = 1; }),
             [this] { return m_host->host<CNetDomainServerSetConfig>(); }},
            {"god-eye", kServiceGodEye, deviceRecord<GodEye>(11, [](GodEye& r) { r.enable = 0; }),
             [this] { return m_host->host<CNetGodEyeConfig>(); }},
            {"keyboard", kServiceKeyboard,
             deviceRecord<Keyboard>(12,
                                    [](Keyboard& r) {
                                        r.enable = 1;
                                        // Two transfer names are given and the chosen one, TCP, is
                                        // the second. Matching by name has to find it at index 1
                                        // and not settle for the first item.
                                        r.transferCount = 2;
                                        cleanText(r.transferNames[0], "UDP");
                                        cleanText(r.transferNames[1], "TCP");
                                        r.controlCount = 40; // read no further than the table
                                        // Only the name at index 3 is cleaned. The others in the
                                        // table stay random bytes, which the page has to get past
                                        // to find the chosen protocol.
                                        cleanText(r.controlNames[3], "PELCO-D");
                                        std::memcpy(r.transfer, "TCP", 4);
                                        std::memcpy(r.control, "PELCO-D", 8);
                                    }),
             [this] { return m_host->host<CNetKeyBoardConfig>(); }},
            {"local SDK", kServiceLocalSdk,
             deviceRecord<LocalSdk>(13,
                                    [](LocalSdk& r) {
                                        // The one case in which the saved record differs from the
                                        // loaded one, which is why it has an expected record of
                                        // its own.
                                        r.enable = 7;
                                        r.isp = 6;
                                        cleanText(r.service, "sdk");
                                        cleanText(r.id, "id-1");
                                        cleanText(r.user, "platform");
                                        cleanText(r.password, "secret");
                                    }),
             [this] { return m_host->host<CNetLocalSDKPlatformConfig>(); },
             deviceRecord<LocalSdk>(13,
                                    [](LocalSdk& r) {
                                        // Seed 13 again gives the same random bytes as the loaded
                                        // record, so the two differ in this field alone: 7 goes in
                                        // and 1 comes back.
                                        r.enable = 1; // any non-zero value is on, saved as 1
                                        r.isp = 6;
                                        cleanText(r.service, "sdk");
                                        cleanText(r.id, "id-1");
                                        cleanText(r.user, "platform");
                                        cleanText(r.password, "secret");
                                    })},
            {"phone", kServicePhoneMessage,
             deviceRecord<PhoneMessage>(14,
                                        [](PhoneMessage& r) {
                                            r.enable = 1;
                                            cleanText(r.phone[0], "5550100");
                                            // Sixteen digits copied without a NUL after them, so
                                            // the page cannot count on a terminator when it reads
                                            // the number. The neighbours are a short number and an
                                            // empty one.
                                            std::memcpy(r.phone[1], "1234567890123456", 16);
                                            cleanText(r.phone[2], "");
                                        }),
             [this] { return m_host->host<CNetPhoneConfig>(); }},
            {"MMS", kServicePhoneMms,
             deviceRecord<PhoneMms>(15,
                                    [](PhoneMms& r) {
                                        r.enable = 0;
                                        for (auto& phone : r.phone)
                                            cleanText(phone, "5550100");
                                        cleanText(r.gateway, "127.0.0.45");
                                        cleanText(r.mmsc, "mmsc.example.net");
                                    }),
             [this] { return m_host->host<CNetPhoneMultiMediaMsgConfig>(); }},
            {"push message", kServicePushMessage,
             deviceRecord<PushMessage>(16, [](PushMessage& r) { r.enable = 1; }),
             [this] { return m_host->host<CNetPMSConfig>(); }},
            {"SPVMN", kServiceSpvmn, deviceRecord<SpvmnBytes>(17, [](SpvmnBytes&) {}),
             [this] { return m_host->host<CNetSPVMNConfig>(); }},
            {"P2P", kServiceTutk,
             deviceRecord<Tutk>(18,
                                [](Tutk& r) {
                                    r.enable = 1;
                                    std::memcpy(r.uid, "UID-0001", 9); // the bytes after its NUL stay random
                                }),
             [this] { return m_host->host<CNetTutkConfig>(); }},
            {"VPN by name", kServiceVpn,
             deviceRecord<Vpn>(19,
                               [](Vpn& r) {
                                   // With byName set the server is given as text, so serverName
                                   // has to be a proper string. The next case is the counterpart.
                                   r.byName = 1;
                                   r.enable = 1;
                                   cleanText(r.user, "vpnuser");
                                   cleanText(r.password, "vpnpass");
                                   cleanText(r.serverName, "vpn.example.org");
                               }),
             [this] { return m_host->host<CNetVPNConfig>(); }},
            {"VPN by address", kServiceVpn,
             deviceRecord<Vpn>(20,
                               [](Vpn& r) {
                                   // Here the server is given by address, and serverName keeps its
                                   // random bytes. The page must send them back although they are
                                   // no readable text.
                                   r.byName = 0;
                                   r.enable = 0;
                                   cleanText(r.user, "vpnuser");
                                   cleanText(r.password, "vpnpass");
                               }),
             [this] { return m_host->host<CNetVPNConfig>(); }},
        };
        for (const Case& c : cases) {
            const int command = SENDRA_CMD_NET_SERVICE + c.service;
            // The record has to be in the simulator before the page is hosted, because hosting is
            // what makes the page read.
            devsim::World::instance().putConfigRecord(kLobbyInWorld, command, -1, c.record);
            CConfigPageBase* page = c.host();
            QVERIFY2(confighost::ConfigPageHarness::waitLoaded(page, kWait) && page->recordLoaded(), c.page);
            // Counted after the load and before the save, so any rise comes from the save below.
            // Without waiting for it, the comparison would find the record just put there and pass
            // without a save.
            const int writes = devsim::World::instance().stats(kLobbyInWorld).configWrites;
            page->onSaveConfig();
            QVERIFY2(pagetest::waitUntil(
                         [&] { return devsim::World::instance().stats(kLobbyInWorld).configWrites > writes; },
                         kWait),
                     c.page);
            // Compares the whole record, length included. An empty expected record stands for the
            // loaded one.
            QVERIFY2(stored(command) == (c.expected.empty() ? c.record : c.expected), c.page);
        }
        m_host->window()->onReturnMainPanel();
    }

    // The Wi-Fi page asks the device for access points through the tab, as an offered page
    // would, and takes one over into the record it saves.
    void wifiSearchesThroughTheTab()
    {
        auto* tab = qobject_cast<CNetworkConfig*>(m_host->showFunction(17));
        QVERIFY(tab);
        auto* wifi = m_host->host<CNetWifiConfig>();
        // Has to be done before the search button is clicked, since the request for access points
        // leaves through the tab and its answer comes back the same way.
        tab->connectWifiSearch(wifi);
        QVERIFY(confighost::ConfigPageHarness::waitLoaded(wifi, kWait) && wifi->recordLoaded());
        QCOMPARE(edit(wifi, "lineEditSSID")->text(), QString("Lobby-AP"));
        // The address field can show blanks between its parts, so they are removed before
        // comparing.
        QCOMPARE(edit(wifi, "lineEditIPAddress")->text().remove(' '), QString("127.0.0.11"));
        auto* table = wifi->findChild<QTableView*>("tableViewAPList");
        wifi->findChild<QToolButton*>("toolButtonSearch")->click();
        // The table fills when the answer arrives, so the rows may only be used after all three
        // are there.
        QVERIFY(pagetest::waitUntil([&] { return table->model()->rowCount() == 3; }, kWait));
        QCOMPARE(table->model()->index(1, 0).data().toString(), QString("Store-WEP"));
        QCOMPARE(table->model()->index(0, 2).data().toString(), QString("VeryGood"));
        // Calls the page's slot directly with the second row, Store-WEP. That choice supplies the
        // name and encryption checked in the saved record, while the key is typed below.
        wifi->onClickedRow(table->model()->index(1, 0));
        wifi->findChild<QCheckBox*>("checkBoxEnableWifi")->setChecked(true);
        edit(wifi, "lineEditPPPoEPassWord")->setText("0a1b2c3d4e");
        const int writes = devsim::World::instance().stats(kLobbyInWorld).configWrites;
        wifi->onSaveConfig();
        const int command = SENDRA_CMD_NET_SERVICE + netrecord::kServiceWifi;
        QVERIFY(pagetest::waitUntil(
            [&] { return devsim::World::instance().stats(kLobbyInWorld).configWrites > writes; }, kWait));
        netrecord::Wifi w{};
        std::memcpy(&w, stored(command).data(), sizeof w);
        // QByteArray built from a character field stops at the first NUL, so these comparisons
        // look at the text and not at the bytes behind it.
        QCOMPARE(QByteArray(w.ssid), QByteArray("Store-WEP"));
        QCOMPARE(QByteArray(w.encryption), QByteArray("WEP"));
        QCOMPARE(QByteArray(w.apText), QByteArray("store"));
        QCOMPARE(w.keyType, 0); // hexadecimal, as the WEP access point was chosen
        QCOMPARE(QByteArray(w.key), QByteArray("0a1b2c3d4e"));
        m_host->window()->onReturnMainPanel();
    }

    // A Wi-Fi page that goes while its search is on the way leaves the search buffer to the
    // library, which still writes the answer into it.
    void aSearchOnItsWayOutlivesItsPage()
    {
        auto* tab = qobject_cast<CNetworkConfig*>(m_host->showFunction(17));
        QVERIFY(tab);
        auto* wifi = m_host->host<CNetWifiConfig>();
        tab->connectWifiSearch(wifi);
        QVERIFY(confighost::ConfigPageHarness::waitLoaded(wifi, kWait));
        // The spy listens to the window, which outlives the page, and is set up before the search
        // so that a quick answer is not missed.
        QSignalSpy answered(m_host->window(), &CDeviceConfigWidget::getSeviceWifiDevices);
        const int kept = CKeptBuffers::count();
        wifi->findChild<QToolButton*>("toolButtonSearch")->click();
        // Deleted straight after the click, with no return to the event loop in between, so the
        // search is still under way when its page goes.
        delete wifi;
        // One more buffer is kept than before. Freeing it with the page would let the library
        // write its answer into released memory.
        QCOMPARE(CKeptBuffers::count(), kept + 1);
        // wait() reports only a signal that arrives while it is waiting, so the count covers one
        // that came earlier.
        QVERIFY(answered.wait(kWait) || answered.count() == 1);
        m_host->window()->onReturnMainPanel();
    }

    // The Wi-Fi SSID and key are texts of the local code page both ways: a name beyond Latin-1
    // shows as the device holds it and, left alone, goes back as it came; a key typed beyond
    // Latin-1 reaches the device whole.
    void wifiTextsAreInTheLocalCodePage()
    {
        using namespace netrecord;
        const int command = SENDRA_CMD_NET_SERVICE + kServiceWifi;
        // Kept so that the record can be put back at the end, as this case replaces it with one of
        // its own.
        const std::vector<uint8_t> before = stored(command);
        // The name mixes an accented Latin letter with a Greek one, and the key mixes Cyrillic
        // with the euro sign. Where the local encoding is UTF-8 both take 12 bytes, although they
        // have 10 and 6 characters.
        const QString ssid = QStringLiteral("Caf\u00e9-\u03a9mega");
        const QString typed = QStringLiteral("\u043a\u043b\u044e\u0447-\u20ac");
        devsim::World::instance().putConfigRecord(kLobbyInWorld, command, -1,
                                                  deviceRecord<Wifi>(21, [&](Wifi& r) {
                                                      r.enable = 1;
                                                      cleanText(r.ssid, ssid.toLocal8Bit().constData());
                                                      cleanText(r.encryption, "WPA2");
                                                      cleanText(r.key, "old key");
                                                      r.ip = netOrder(127, 0, 0, 11);
                                                      r.mask = netOrder(255, 0, 0, 0);
                                                      r.gateway = netOrder(127, 0, 0, 1);
                                                  }));
        auto* wifi = m_host->host<CNetWifiConfig>();
        QVERIFY(confighost::ConfigPageHarness::waitLoaded(wifi, kWait) && wifi->recordLoaded());
        QCOMPARE(edit(wifi, "lineEditSSID")->text(), ssid);
        QLineEdit* key = edit(wifi, "lineEditPPPoEPassWord");
        QCOMPARE(key->text(), QString("old key"));
        // The old key is removed with real key presses, as a user would do it. setText() would
        // bypass the field's validator and would not emit textEdited, so it would not show that
        // such a key can be typed.
        key->setFocus();
        QTest::keyClick(key, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(key, Qt::Key_Backspace);
        // Each of these characters fits in one QChar, so one key event carries one whole
        // character.
        for (const QChar c : typed) // keys of a keyboard beyond Latin-1: each with its text
            QTest::sendKeyEvent(QTest::Click, key, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(key->text(), typed);
        const int writes = devsim::World::instance().stats(kLobbyInWorld).configWrites;
        wifi->onSaveConfig();
        QVERIFY(pagetest::waitUntil(
            [&] { return devsim::World::instance().stats(kLobbyInWorld).configWrites > writes; }, kWait));
        Wifi w{};
        std::memcpy(&w, stored(command).data(), sizeof w);
        // The name was never touched, so its bytes must equal those put into the record. The key
        // is compared in the same encoding, which shows that no character was replaced on the way.
        QCOMPARE(QByteArray(w.ssid), ssid.toLocal8Bit());
        QCOMPARE(QByteArray(w.key), typed.toLocal8Bit());
        delete wifi;
        // An empty copy means the service had no record before, so there is nothing to put back.
        if (!before.empty())
            devsim::World::instance().putConfigRecord(kLobbyInWorld, command, -1, before);
        m_host->window()->onReturnMainPanel();
    }

    // A page that no panel function shows, hosted on its own: it reads through the window and
    // gets the window's relays.
    void aHostedPageReadsAndHearsTheWindow()
    {
        auto* das = m_host->host<CNetDASConfig>();
        QVERIFY(confighost::ConfigPageHarness::waitLoaded(das, kWait));
        QVERIFY(das->recordLoaded());
        QCOMPARE(edit(das, "lineEditSerialNO")->text(), QString("LobbyNVR"));
        auto* email = m_host->host<CNetEmailConfig>();
        QVERIFY(confighost::ConfigPageHarness::waitLoaded(email, kWait));
        // The label is checked right after the emit with no wait, so the relay from the window to
        // the page has to deliver at once. The arguments name the bound device, and the final 1
        // means success.
        emit m_host->window()->updateNetEmailTestResult(lobby(), -1, 1);
        QCOMPARE(email->findChild<QLabel*>("labelStatus")->text(), QString("Test Success!"));
        // Hosting the page has already connected its relays. A second call makes no new ones and
        // returns 0, so the page does not hear a signal twice.
        QCOMPARE(confighost::ConfigPageHarness::connectRelays(m_host->window(), email), 0); // made once
        m_host->window()->onReturnMainPanel();
        delete das;
        delete email;
    }

    void aDasReadThatTimesOutSaysSo()
    {
        // Another page is brought to the front first, so that switching to DAS below starts its
        // read only after the fault is set.
        QVERIFY(showTab<CNetTCPIPConfig>(CNetworkConfig::RowTCPIP));
        // The fault is for the DAS read: no other read of the window may be on its way to meet it.
        QVERIFY(pagetest::waitUntil([&] { return m_host->window()->readsInFlight() == 0; }, kWait));
        // The fault hits the next configuration call, whichever page makes it. The code -10005 is
        // the one the page reports as a timeout.
        devsim::World::instance().failNextCall(kLobbyInWorld, -10005, devsim::Op::Config);
        // Fetched from the tab directly, because showTab() returns null for a page whose record
        // did not load, which is exactly the state wanted here.
        auto* das = qobject_cast<CNetDASConfig*>(tab()->page(CNetworkConfig::RowDAS));
        QVERIFY(das);
        tab()->tabs()->setCurrentWidget(das);
        QVERIFY(toastShown("DAS Get Config Timeout"));
        QVERIFY(das->isEnabled());
        QVERIFY(!das->recordLoaded());
        // The page can be used again after the failure, but it has to show that its values did not
        // come from the device.
        QVERIFY(das->readFailedNotice() && das->readFailedNotice()->isVisible());
        // Zeros are not the device's settings: Apply reads them again first, then saves them.
        tab()->applyButton()->click();
        // Read straight after the click: the page announces that it is reading again before any
        // answer is in. The argument says that a save is to follow that read.
        QCOMPARE(pagetest::toasts().last(),
                 CConfigPageBase::readingAgainText(CConfigPageBase::OnceRead::Save));
        // DAS has had no stored record so far, so one turning up means the delayed save has gone
        // out after the new read.
        QVERIFY(pagetest::waitUntil(
            [&] { return !stored(SENDRA_CMD_NET_SERVICE + netrecord::kServiceDas).empty(); }, kWait));
        QVERIFY(das->recordLoaded());
        QCOMPARE(edit(das, "lineEditSerialNO")->text(), QString("LobbyNVR"));
    }

    // Last: the recorder restarts.
    void aSaveNeedingARestartAsksAndRestarts()
    {
        auto* tcpip = showTab<CNetTCPIPConfig>(CNetworkConfig::RowTCPIP);
        QVERIFY(tcpip);
        const int reboots = devsim::World::instance().stats(kLobbyInWorld).reboots;
        QString title;
        QString text;
        // The hook acts for one box only and removes itself first. It notes the title and text
        // before pressing Yes, since the box may be gone once it is answered.
        CMessageBox::setAnswerHook([&](CMessageBox* box) {
            CMessageBox::setAnswerHook(nullptr);
            title = box->windowTitle();
            text = box->textLabel()->text();
            for (QAbstractButton* b : box->textButtons()) {
                if (b->text() == QLatin1String("Yes"))
                    b->click();
            }
        });
        // The spy starts before the save, so the connection after the restart is caught even if it
        // comes quickly.
        pagetest::GuiThreadSpy connected(CGlobalLogic::instance(), &CGlobalLogic::deviceConnected);
        // Makes the save end with the code that the window treats as saved but needing a restart,
        // which leads to the question checked below.
        devsim::World::instance().failNextCall(kLobbyInWorld, -11400, devsim::Op::Config);
        tab()->okButton()->click();
        // The text is filled in by the hook, so a non-empty one means that the box has appeared
        // and been answered.
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), kWait);
        CMessageBox::setAnswerHook(nullptr);
        QCOMPARE(title, QString("Prompt"));
        // The expected text is put together from its parts and has to match the program's wording
        // letter for letter, its spelling included.
        QCOMPARE(text, QString("Save Config") + "Success,Take effect affter reboot device" + "," +
                           "Whether to restart immediately?");
        QTRY_COMPARE_WITH_TIMEOUT(devsim::World::instance().stats(kLobbyInWorld).reboots, reboots + 1, kWait);
        // Back before the next case.
        QVERIFY(pagetest::waitUntil(
            [&] {
                // Other devices may connect as well, so the first argument of each signal is
                // compared with Lobby's handle. The next case needs the recorder online again in
                // order to restart it.
                for (const QVariantList& args : connected) {
                    if (args.at(0).toLongLong() == lobby())
                        return true;
                }
                return false;
            },
            kWait));
    }

    // A result that arrives after the window was bound to another device restarts the device the
    // result came from.
    void theRestartGoesToTheDeviceThatAnswered()
    {
        const int gateInWorld = 2;
        QVERIFY(m_host->bind(pagetest::device("Gate"), -1));
        const int lobbyReboots = devsim::World::instance().stats(kLobbyInWorld).reboots;
        pagetest::answerNextBox("Yes");
        // Calls the window's slot directly with Lobby's handle while Gate is bound, which stands
        // for an answer that comes late. The result -100 leads to the restart question, which the
        // prepared Yes answers.
        m_host->window()->onDeviceConfigSaved(lobby(), -1, netrecord::kCodeNetCommon, -100);
        QTRY_COMPARE_WITH_TIMEOUT(devsim::World::instance().stats(kLobbyInWorld).reboots, lobbyReboots + 1,
                                  kWait);
        // Checked after Lobby's restart has been seen, when the request has already been carried
        // out. Going by the bound device instead of the handle in the result would have restarted
        // Gate.
        QCOMPARE(devsim::World::instance().stats(gateInWorld).reboots, 0);
    }
};

// The class has Q_OBJECT and is defined in a source file, so the moc output has to be included
// below it for its slots and meta-object to be built.
PAGE_TEST(TestNetworkWorld);
#include "test_network_world.moc"
