// The further network pages (3G, alarm centre, active registration, domain server, god-eye,
// keyboard, local SDK, phone and multimedia messages, push messages, SPVMN, P2P, VPN) on records
// the test writes: what each form shows, what a save writes back and what it refuses.
#include "gui/remoteconfig/network/NetworkPages.h"
#include "gui/remoteconfig/network/NetworkRecord.h"
#include "tests/gui/remoteconfig/network/NetworkTest.h"
#include "tests/support/PageTest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <functional>

using namespace nettest;
using namespace netrecord;

namespace {

// Looks the widget up by object name and class, so a right name with the wrong T counts as
// missing. A miss returns null after naming the widget in a warning; the callers use the pointer
// at once, so that warning is what explains the crash that follows.
template <typename T = QLineEdit> T* child(QWidget* page, const char* name)
{
    auto* w = page->findChild<T*>(name);
    if (!w)
        qWarning("no widget %s", name);
    return w;
}

// The array reference deduces N from the field, so the copy is bounded by the record's own layout.
// The whole field is zeroed first, which clears what scramble left there, and at most N - 1 bytes
// are copied: a 16-byte field takes 15 characters and a NUL.
template <size_t N> void setText(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

// Every byte of a record set to a pattern, as a device's reserved bytes might be.
void scramble(char* bytes, size_t size)
{
    // The values run from 0xA0 to 0xBE and start again after 31 bytes. None is zero, so switches
    // read as on and an unfilled text has no NUL inside its field. Neighbouring bytes differ, so a
    // write shifted by one byte shows up in a comparison.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char(0xA0 + i % 31);
}
template <typename Record> void scramble(Record& r)
{
    // Covers the whole object, padding included, so a page that loses bytes between the fields is
    // caught as well. A test must scramble first and set its fields afterwards.
    scramble(reinterpret_cast<char*>(&r), sizeof r);
}

// Builds a new page for each call; the caller owns it. The keys are the texts the data rows use in
// their "page" column, so a renamed key has to be changed there too.
std::unique_ptr<CConfigPageBase> makePage(const QString& name)
{
    static const QMap<QString, std::function<CConfigPageBase*()>> pages = {
        {"3G", [] { return new CNet3GConfig; }},
        {"alarm centre", [] { return new CNetAlarmCenterConfig; }},
        {"active registration", [] { return new CNetVELKConfig; }},
        {"domain server", [] { return new CNetDomainServerSetConfig; }},
        {"god-eye", [] { return new CNetGodEyeConfig; }},
        {"keyboard", [] { return new CNetKeyBoardConfig; }},
        {"local SDK", [] { return new CNetLocalSDKPlatformConfig; }},
        {"phone", [] { return new CNetPhoneConfig; }},
        {"MMS", [] { return new CNetPhoneMultiMediaMsgConfig; }},
        {"push message", [] { return new CNetPMSConfig; }},
        {"SPVMN", [] { return new CNetSPVMNConfig; }},
        {"P2P", [] { return new CNetTutkConfig; }},
        {"VPN", [] { return new CNetVPNConfig; }},
    };
    // An unlisted name yields an empty std::function, and calling that throws
    // std::bad_function_call instead of returning a null page.
    return std::unique_ptr<CConfigPageBase>(pages.value(name)());
}

// A page of the name on a scrambled record whose switches are on and whose slot names are all
// listed, delivered.
std::unique_ptr<CConfigPageBase> scrambledPage(const QString& name)
{
    auto page = makePage(name);
    char* bytes = page->configBuffer();
    const QByteArray none(page->configType() == kCodeAlarmCenter ? "NONE" : "None");
    // The pattern goes in before the slot names, because it covers the whole record and would
    // overwrite them. It also leaves every switch byte non-zero, which the pages read as on.
    scramble(bytes, size_t(page->configLength()));
    if (page->configType() == kCodeAlarmCenter) {
        // With the same offered name in every slot none is left out of the list, so a row in the
        // combo box equals the slot's number. The tests that select rows 2 and 4 depend on this.
        for (AlarmCenterSlot& s : recordOf<AlarmCenter>(page.get()).entries)
            setText(s.protocol, "GENERAL");
    }
    if (page->configType() == kCodeActiveRegister) {
        for (ActiveRegisterSlot& s : recordOf<ActiveRegister>(page.get()).entries)
            setText(s.type, "VELK");
    }
    // The page fills its form on delivery, so the buffer has to be complete by now.
    deliver(page.get());
    return page;
}

QList<QString> itemTexts(QComboBox* box)
{
    QList<QString> out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The pages keep the slot number as item data behind each row. It differs from the row as soon as
// an earlier slot is left out of the list.
QList<int> itemData(QComboBox* box)
{
    QList<int> out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemData(i).toInt();
    return out;
}

} // namespace

// Each test builds its own pages, fills the record buffer, delivers it and then works the widgets
// by object name. Most checks compare the saved bytes with a copy taken before the edit, so a
// stray write anywhere in the record fails the test, not only a wrong value in the edited field.
// Literal offsets in the checks are the records' layout and must follow a change to it.
class TestFurtherNetworkPages : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test calls init before each test function and each data row. The target is bound anew
        // to device 7 and channel -1, the pair that deliver passes along with a record; a page
        // takes only a record that matches.
        pagetest::reset();
        bindTarget();
    }

    // ---- Every page ----

    // A long text typed into a field is cut on a character boundary to the field less one byte
    // and ended; the field's bytes behind the NUL and everything outside the field stay.
    void noTextPassesItsField_data()
    {
        // Offset and width are the field's place in the saved record, in bytes. The last column
        // tells how the page encodes the text: Latin-1 with one byte for an é, or the local code
        // page with two.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("latin1");
        QTest::newRow("3G access point") << "3G"
                                         << "lineEditWirelessAP" << 8 << 64 << true;
        QTest::newRow("3G password") << "3G"
                                     << "lineEditPassWord" << 200 << 64 << true;
        // The active registration offsets are counted within a slot. They serve as record offsets
        // here because the page shows slot 0 after delivery.
        QTest::newRow("active registration user") << "active registration"
                                                  << "lineEditFtpUser" << 208 << 64 << true;
        QTest::newRow("active registration password") << "active registration"
                                                      << "lineEditPassWord" << 272 << 72 << true;
        QTest::newRow("domain server name") << "domain server"
                                            << "lineEditServerName" << 8 << 64 << false;
        QTest::newRow("domain server user") << "domain server"
                                            << "lineEditUserName" << 76 << 64 << false;
        QTest::newRow("domain server password") << "domain server"
                                                << "lineEditPassword" << 140 << 88 << false;
        // An odd width of 67 leaves 66 bytes for text, which is exactly 33 two-byte characters.
        // The 64-byte fields leave 63, so there 31 characters take 62 bytes and one byte stays
        // unused.
        QTest::newRow("god-eye main address") << "god-eye"
                                              << "lineEditMainAddress" << 1 << 67 << false;
        QTest::newRow("god-eye extra address") << "god-eye"
                                               << "lineEditExtraAddress" << 72 << 64 << false;
    }
    void noTextPassesItsField()
    {
        QFETCH(QString, page);
        QFETCH(QString, edit);
        QFETCH(int, offset);
        QFETCH(int, width);
        QFETCH(bool, latin1);
        auto p = scrambledPage(page);
        SaveLog saves(p.get());
        // The first save is the baseline. A save may normalise bytes nobody edited, such as
        // switches going back as 1, and comparing with this save instead of the delivered record
        // leaves only the effect of the edit.
        p->onSaveConfig();
        QCOMPARE(saves.count(), 1);
        const QByteArray unedited = saves.last();
        // A hundred characters are longer than the widest field listed, 88 bytes, in either
        // encoding: 100 bytes as Latin-1 and 200 as UTF-8.
        const QString typed = QString(100, QChar(0xE9));
        child(p.get(), qPrintable(edit))->setText(typed);
        p->onSaveConfig();
        QCOMPARE(saves.count(), 2);
        const QByteArray saved = saves.last();
        // Latin-1: one byte a character; the local code page (UTF-8): two, never one of them alone.
        const QByteArray expected =
            latin1 ? typed.left(width - 1).toLatin1() : typed.left((width - 1) / 2).toUtf8();
        QCOMPARE(saved.mid(offset, int(expected.size())), expected);
        // The NUL comes right behind the cut text, not at the field's last byte. For the god-eye
        // extra address at offset 72 the text takes 62 bytes, so the NUL is at 134.
        QCOMPARE(saved[offset + int(expected.size())], '\0');
        // The range includes the NUL but nothing after it. With offset 72 and 62 bytes of text, 72
        // to 134 may differ, while byte 135, still inside the field, must keep the device's value.
        for (int at : differingBytes(saved, unedited))
            QVERIFY2(at >= offset && at <= offset + int(expected.size()), qPrintable(QString::number(at)));
    }

    // Exercises the cutting function directly, without a page. maxBytes is the room for text
    // alone; the terminating NUL is the caller's concern.
    void textCutKeepsWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<bool>("latin1");
        QTest::addColumn<QByteArray>("cut");
        // Exactly as many bytes as allowed: nothing may be dropped at the limit itself.
        QTest::newRow("fits") << "abc" << 3 << false << QByteArray("abc");
        // The emoji is two UTF-16 units and four UTF-8 bytes. After "a" it would need 5 bytes and
        // 4 are allowed, so it goes as a whole. The "b" behind it would fit but must not move up,
        // since the result is a prefix of the text.
        QTest::newRow("a pair of surrogates stays whole")
            << QString("a") + QString::fromUcs4(U"\U0001F600") + "b" << 4 << false << QByteArray("a");
        // Five bytes hold two characters of two bytes each; the fifth byte stays unused instead of
        // taking half of the third character.
        QTest::newRow("two-byte characters")
            << QString(3, QChar(0xE9)) << 5 << false << QString(2, QChar(0xE9)).toUtf8();
        // Each character becomes one byte, so two bytes hold the é as 0xE9 and the euro sign as a
        // question mark; the x is cut.
        QTest::newRow("Latin-1, outside it a question mark")
            << QString("\u00e9\u20acx") << 2 << true << QByteArray("\xe9?");
        QTest::newRow("nothing") << "abc" << 0 << false << QByteArray();
    }
    void textCutKeepsWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, maxBytes);
        QFETCH(bool, latin1);
        QFETCH(QByteArray, cut);
        // The expected bytes of the rows that are not Latin-1 are written as UTF-8, so they hold
        // where the local 8-bit encoding is UTF-8.
        QCOMPARE(netpage::encodedCut(text, maxBytes,
                                     latin1 ? netpage::TextCodec::Latin1 : netpage::TextCodec::Local8Bit),
                 cut);
    }

    // Each page refuses a save before its record arrived, and takes no record of another code,
    // device or channel: its edits stay and it stays as it was.
    void pagesTakeTheirOwnRecordOnly_data()
    {
        // These names have to be keys of makePage. A page added there gets this check only when it
        // is listed here too.
        QTest::addColumn<QString>("page");
        for (const char* name :
             {"3G", "alarm centre", "active registration", "domain server", "god-eye", "keyboard",
              "local SDK", "phone", "MMS", "push message", "SPVMN", "P2P", "VPN"})
            QTest::newRow(name) << name;
    }
    void pagesTakeTheirOwnRecordOnly()
    {
        QFETCH(QString, page);
        auto p = makePage(page);
        // Disabled beforehand, so that the enabled state checked further down can only come from
        // the accepted record.
        p->setEnabled(false);
        SaveLog saves(p.get());
        p->onSaveConfig();
        QCOMPARE(saves.count(), 0);
        QCOMPARE(pagetest::toasts().last(), CConfigPageBase::notLoadedText());
        // The buffer is filled although no answer was announced yet. Bytes in the buffer alone
        // must not count as a loaded record; only a matching onUpdateConfig does.
        scramble(p->configBuffer(), size_t(p->configLength()));
        const int code = p->configType();
        // One part of the key is wrong in each call: first the code, then device 8 instead of 7,
        // then channel 4 instead of -1. A page that skipped one of the three comparisons would
        // load here.
        p->onUpdateConfig(code + 1, kDevice, kChannel, nullptr);
        p->onUpdateConfig(code, kDevice + 1, kChannel, nullptr);
        p->onUpdateConfig(code, kDevice, kChannel + 5, nullptr);
        QVERIFY(!p->recordLoaded());
        QVERIFY(!p->isEnabled());
        deliver(p.get());
        QVERIFY(p->recordLoaded());
        QVERIFY(p->isEnabled());
        // An edit survives another page's record.
        QList<QLineEdit*> edits;
        for (QLineEdit* e : p->findChildren<QLineEdit*>()) {
            // Picks an edit the user could type into. An input mask would reshape the "42" and
            // spoil the comparison. isHidden reports a hide on the widget itself, while isVisible
            // would also be false for every child of a page that is not shown.
            if (e->isEnabled() && !e->isReadOnly() && e->inputMask().isEmpty() && !e->isHidden())
                edits << e;
        }
        if (edits.isEmpty())
            return; // the push message and P2P pages show no edit
        edits.first()->setText("42");
        // The VPN page gets the god-eye code and the other pages the VPN code, so the code is
        // foreign to whichever page is under test. Refilling the form from the buffer would
        // replace the "42".
        p->onUpdateConfig(code == kCodeVpn ? kCodeGodEye : kCodeVpn, kDevice, kChannel, nullptr);
        QCOMPARE(edits.first()->text(), QString("42"));
    }

    // ---- 3G ----

    void dialupTypesAndAnUnlistedType()
    {
        // Type 9 lies past the six listed types and the switch is off. The form has to show both
        // without changing the record.
        auto page = loadedPage<CNet3GConfig, Dialup3g>([](Dialup3g& r) {
            scramble(r);
            r.enable = 0;
            r.type = 9;
            setText(r.apn, "internet");
            setText(r.user, "caf\xe9"); // Latin-1, as the page writes it
            r.ip = 0;
        });
        auto* type = child<QComboBox>(page.get(), "comboBoxWirelessType");
        QCOMPARE(itemTexts(type), (QList<QString>{"AUTO", "TD-SCDMA", "WCDMA", "CDMA1X", "GPRS", "EVDO"}));
        // No row stands for type 9. Selecting the first one instead would turn the type into AUTO
        // at the next save.
        QCOMPARE(type->currentIndex(), -1);
        QCOMPARE(child(page.get(), "lineEditUserName")->text(), QString("caf\u00e9"));
        QCOMPARE(child(page.get(), "lineEditPassWord")->echoMode(), QLineEdit::Password);
        // The blanks are removed because the address edit pads its octets to a fixed width.
        QCOMPARE(child(page.get(), "lineEditIPAddress")->text().remove(' '), QString("0.0.0.0"));
        QVERIFY(!type->isEnabled());
        QVERIFY(!child(page.get(), "lineEditWirelessAP")->isEnabled());
        // QByteArray copies the bytes, so this snapshot stays as delivered while saves write into
        // the page's buffer.
        const QByteArray loaded(page->configBuffer(), sizeof(Dialup3g));
        SaveLog saves(page.get());
        page->onSaveConfig();
        // Unedited, the record goes back byte for byte: type 9 as 9, the user name's byte 0xE9.
        QCOMPARE(saves.last(), loaded);
        QCOMPARE(saves.lastType(), int(kCode3g));

        child<QCheckBox>(page.get(), "checkBoxEnableWireless")->setChecked(true);
        QVERIFY(type->isEnabled());
        type->setCurrentIndex(5);
        // The user name goes out as Latin-1, which has no euro sign.
        child(page.get(), "lineEditUserName")->setText("user\u20ac"); // no Latin-1 form: a question mark
        child(page.get(), "lineEditIPAddress")->setText("127.0.0.3");
        page->onSaveConfig();
        const Dialup3g r = saves.lastRecord<Dialup3g>();
        QCOMPARE(r.type, 5);
        QCOMPARE(r.enable, uint8_t(1));
        QCOMPARE(QByteArray(r.user), QByteArray("user?"));
        // The address is compared byte by byte in memory order: the first octet is at the lowest
        // address, whatever the machine's byte order.
        const uint8_t ip[4] = {127, 0, 0, 3};
        QCOMPARE(std::memcmp(&r.ip, ip, 4), 0);
        // Four places may change: the switch at 0, the type at 4 to 7, the user name at 136 to 199
        // and the address at 264 to 267. The password from 200 on lies between two edited fields
        // and must come back untouched.
        for (int at : differingBytes(saves.last(), loaded))
            QVERIFY2(at == 0 || (at >= 4 && at < 8) || (at >= 136 && at < 200) || (at >= 264 && at < 268),
                     qPrintable(QString::number(at)));
    }

    // ---- Alarm centre and active registration: one slot at a time ----

    void slotListsShowTheOfferedSlots_data()
    {
        // Each row gives a name for every slot, the texts the list should show and the slot number
        // behind each text. The test indexes the names by slot, so a row with fewer names than
        // kRegistrationSlots would read past its list.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QList<int>>("slotNumbers");
        QTest::newRow("alarm centre") << "alarm centre" << QStringList{"NONE", "A", "NONE", "B", "C"}
                                      << QStringList{"A", "B", "C"} << QList<int>{1, 3, 4};
        // Only the exact text "NONE" takes a slot off the list. The lower-case "none" and the
        // empty name are listed, here as slots 0 and 2.
        QTest::newRow("alarm centre, other case")
            << "alarm centre" << QStringList{"none", "NONE", "", "NONE", "NONE"} << QStringList{"none", ""}
            << QList<int>{0, 2};
        QTest::newRow("alarm centre, none offered")
            << "alarm centre" << QStringList{"NONE", "NONE", "NONE", "NONE", "NONE"} << QStringList{}
            << QList<int>{};
        // This page shows the stored name "NanRui" as "IPServer", while "X" appears as it is. The
        // active registration's word for an unoffered slot is "None", in other letter case than
        // the alarm centre's.
        QTest::newRow("active registration")
            << "active registration" << QStringList{"None", "NanRui", "None", "X", "None"}
            << QStringList{"IPServer", "X"} << QList<int>{1, 3};
        QTest::newRow("active registration, none offered")
            << "active registration" << QStringList{"None", "None", "None", "None", "None"} << QStringList{}
            << QList<int>{};
    }
    void slotListsShowTheOfferedSlots()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, names);
        QFETCH(QStringList, listed);
        QFETCH(QList<int>, slotNumbers);
        auto p = makePage(page);
        const bool centre = p->configType() == kCodeAlarmCenter;
        const int slotSize = centre ? int(sizeof(AlarmCenterSlot)) : int(sizeof(ActiveRegisterSlot));
        scramble(p->configBuffer(), size_t(p->configLength()));
        for (int k = 0; k < kRegistrationSlots; ++k) {
            // The slots lie back to back from the start of the record, so slot k begins at k times
            // the slot size. Working with raw offsets lets one test serve both slot layouts.
            char* slot = p->configBuffer() + k * slotSize;
            slot[0] = 1;
            // Clears the name field behind the switch byte, bytes 1 to 67, so that strcpy leaves
            // no pattern bytes after the short name.
            std::memset(slot + 1, 0, 67);
            std::strcpy(slot + 1, names[k].toLatin1().constData());
            // The port shows which slot the form holds.
            const int32_t port = 1000 + k;
            // The port is at byte 136 of an alarm centre slot and at byte 204 of an active
            // registration slot.
            std::memcpy(slot + (centre ? 136 : 204), &port, 4);
        }
        deliver(p.get());
        auto* list = child<QComboBox>(p.get(), centre ? "comboBoxProtoType" : "comboBoxDDNSType");
        QCOMPARE(itemTexts(list), listed);
        // The rows have to carry the slot's number, not their own position: with slots 1, 3 and 4
        // offered, row 0 stands for slot 1. Otherwise an edit would land in a slot that is not
        // offered.
        QCOMPARE(itemData(list), slotNumbers);
        const char* portName = centre ? "lineEditFtpHostPort" : "lineEditHostPort";
        QLineEdit* port = child(p.get(), portName);
        // With no slot listed the form still shows slot 0, whose port is 1000.
        const int first = slotNumbers.isEmpty() ? 0 : slotNumbers.first();
        QCOMPARE(port->text(), QString::number(1000 + first));
        // The shown slot takes the save: the first listed one, or slot 0 when none is listed.
        const QByteArray loaded(p->configBuffer(), p->configLength());
        port->setText("2000");
        SaveLog saves(p.get());
        p->onSaveConfig();
        int32_t saved = 0;
        std::memcpy(&saved, saves.last().constData() + first * slotSize + (centre ? 136 : 204), 4);
        QCOMPARE(saved, 2000);
        // Dividing the offset by the slot size gives the slot it lies in, so this fails when a
        // save touches any slot but the shown one.
        for (int at : differingBytes(saves.last(), loaded))
            QVERIFY2(at / slotSize == first, qPrintable(QString::number(at)));
    }

    void slotEditsSurviveASwitchBetweenSlots_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("alarm centre") << "alarm centre";
        QTest::newRow("active registration") << "active registration";
    }
    void slotEditsSurviveASwitchBetweenSlots()
    {
        QFETCH(QString, page);
        // All slots are listed here, so the rows 0, 2 and 4 selected below are the slots of the
        // same numbers.
        auto p = scrambledPage(page);
        const bool centre = p->configType() == kCodeAlarmCenter;
        const int slotSize = centre ? int(sizeof(AlarmCenterSlot)) : int(sizeof(ActiveRegisterSlot));
        const int portAt = centre ? 136 : 204;
        const QByteArray loaded(p->configBuffer(), p->configLength());
        auto* list = child<QComboBox>(p.get(), centre ? "comboBoxProtoType" : "comboBoxDDNSType");
        QLineEdit* port = child(p.get(), centre ? "lineEditFtpHostPort" : "lineEditHostPort");
        QLineEdit* server = child(p.get(), centre ? "lineEditServerName" : "lineEditHostIP");
        // Leaving a slot has to store the form in that slot before the next one is shown. The path
        // edits slot 0, edits slot 2, passes slot 4 without an edit, and returns to see 1111 and
        // then 3333. Storing after the switch instead would put slot 0's port into slot 2.
        port->setText("1111");
        list->setCurrentIndex(2);
        port->setText("3333");
        server->setText("127.0.0.33");
        list->setCurrentIndex(4);
        list->setCurrentIndex(0);
        QCOMPARE(port->text(), QString("1111"));
        list->setCurrentIndex(2);
        QCOMPARE(port->text(), QString("3333"));
        SaveLog saves(p.get());
        p->onSaveConfig();
        const QByteArray saved = saves.last();
        // Reads from the saved record, not from the form, so it also covers slots that are not on
        // display at the save.
        auto portOf = [&](int slot) {
            int32_t v = 0;
            std::memcpy(&v, saved.constData() + slot * slotSize + portAt, 4);
            return v;
        };
        QCOMPARE(portOf(0), 1111);
        QCOMPARE(portOf(2), 3333);
        // Without a length QByteArray stops at the first NUL, so this also checks that the new
        // server text is terminated. The server is at byte 68 of an alarm centre slot and at byte
        // 136 of an active registration slot.
        QCOMPARE(QByteArray(saved.constData() + 2 * slotSize + (centre ? 68 : 136)),
                 QByteArray("127.0.0.33"));
        // Switch bytes go back as 1; texts, reserved bytes and the untouched slots as they came.
        for (int at : differingBytes(saved, loaded)) {
            // The position within the slot. An alarm centre slot has switches at bytes 0, 272 and
            // 273, an active registration slot only at byte 0; the pattern values there turn into
            // 1 once the page stores the slot.
            const int in = at % slotSize;
            const bool switches = in == 0 || (centre && (in == 272 || in == 273));
            // Slot 0 had only its port edited, slot 2 its port and its server. Slot 4 was merely
            // shown, so nothing but its switch bytes may differ.
            const bool edited =
                (at / slotSize == 0 && in >= portAt && in < portAt + 4) ||
                (at / slotSize == 2 && ((in >= portAt && in < portAt + 4) ||
                                        (in >= (centre ? 68 : 136) && in < (centre ? 136 : 204))));
            QVERIFY2(switches || edited, qPrintable(QString::number(at)));
            QVERIFY2(!(centre && (in >= 140 && in < 272)) && !(centre && in >= 274),
                     qPrintable(QString::number(at)));
            QVERIFY2(centre || in < 72 || in >= 136, qPrintable(QString::number(at)));
        }
        // A record arriving again shows the first slot without storing the form anywhere.
        port->setText("9999");
        // At this point the list is at slot 2 and the form holds an unsaved 9999. Refilling the
        // list moves its selection, and if that ran the usual store on a switch, the 9999 would be
        // written over the record that just arrived.
        std::memcpy(p->configBuffer(), loaded.constData(), size_t(loaded.size()));
        deliver(p.get());
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(QByteArray(p->configBuffer(), p->configLength()), loaded);
    }

    // ---- Domain server, god-eye, keyboard, local SDK ----

    void domainServerKeepsTheHeartOutOfTheRecord()
    {
        auto page = loadedPage<CNetDomainServerSetConfig, DomainServer>([](DomainServer& r) {
            scramble(r);
            r.enable = 0;
            setText(r.server, "domain.example.org");
            r.port = 5060;
        });
        QVERIFY(!child(page.get(), "lineEditServerName")->isEnabled());
        // The switch governs the server fields but not this edit, which stays usable while the
        // page is switched off.
        QVERIFY(child(page.get(), "lineEdit_3")->isEnabled());
        QCOMPARE(child(page.get(), "lineEditPassword")->echoMode(), QLineEdit::Password);
        const QByteArray loaded(page->configBuffer(), sizeof(DomainServer));
        child<QCheckBox>(page.get(), "checkBoxEnable")->setChecked(true);
        QVERIFY(child(page.get(), "lineEditServerName")->isEnabled());
        child(page.get(), "lineEdit_3")->setText("30");
        // A letter among the digits makes the text no number, and the save then writes 0 instead
        // of the leading 5.
        child(page.get(), "lineEditHostPort")->setText("5o60");
        SaveLog saves(page.get());
        page->onSaveConfig();
        QCOMPARE(saves.lastType(), int(kCodeDomainServer));
        QCOMPARE(saves.lastRecord<DomainServer>().port, 0);
        // 5060 is 0x13C4, so only the two low bytes of the port, at 72 and 73, change when it
        // becomes 0; the upper two were zero already. Byte 0 is the switch. The "30" typed into
        // lineEdit_3 leaves no trace in the record.
        QCOMPARE(differingBytes(saves.last(), loaded), (QList<int>{0, 72, 73})); // 5060 -> 0
        QCOMPARE(child(page.get(), "lineEdit_3")->text(), QString("30"));
    }

    void godEyeShowsAndSavesBothServers()
    {
        auto page = loadedPage<CNetGodEyeConfig, GodEye>([](GodEye& r) {
            scramble(r);
            r.enable = 1;
            setText(r.mainAddress, "127.0.0.42");
            r.mainPort = 6001;
            setText(r.extraAddress, "127.0.0.43");
            // The port is a signed number: -2 is shown as it is and has to survive a save, with no
            // clamping to the range of real ports.
            r.extraPort = -2;
        });
        QCOMPARE(child(page.get(), "lineEditMainAddress")->text(), QString("127.0.0.42"));
        QCOMPARE(child(page.get(), "lineEditExtraPort")->text(), QString("-2"));
        // This limit counts characters, not bytes. Sixty-four two-byte characters would need 128
        // bytes, so the cut at the save is still needed for the 67-byte field.
        QCOMPARE(child(page.get(), "lineEditMainAddress")->maxLength(), 64);
        QVERIFY(child(page.get(), "lineEditExtraPort")->isEnabled());
        child(page.get(), "lineEditExtraAddress")->setText("eye.example.org");
        SaveLog saves(page.get());
        page->onSaveConfig();
        const GodEye r = saves.lastRecord<GodEye>();
        QCOMPARE(QByteArray(r.extraAddress), QByteArray("eye.example.org"));
        QCOMPARE(QByteArray(r.mainAddress), QByteArray("127.0.0.42"));
        QCOMPARE(r.extraPort, -2);
        child<QCheckBox>(page.get(), "checkBoxEnable")->setChecked(false);
        QVERIFY(!child(page.get(), "lineEditMainPort")->isEnabled());
    }

    // The count is the device's own figure for its name table and may be wrong. The rows expect it
    // to be held between 0 and the table's 32 entries, and the chosen name to be looked up with
    // its letter case.
    void keyboardChoosesFromTheDevicesTables_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("selected");
        QTest::newRow("three, chosen") << 3 << "UDP" << 3 << 1;
        // "udp" does not match "UDP", so nothing is selected, and the save then stores an empty
        // name.
        QTest::newRow("other letter case") << 3 << "udp" << 3 << -1;
        QTest::newRow("none") << 0 << "TCP" << 0 << -1;
        QTest::newRow("negative") << -5 << "TCP" << 0 << -1;
        // Of the claimed 40 names 32 exist, and "T31" is the last of them. Reading on would take
        // bytes behind the table for names.
        QTest::newRow("past the table") << 40 << "T31" << 32 << 31;
    }
    void keyboardChoosesFromTheDevicesTables()
    {
        QFETCH(int, count);
        QFETCH(QString, chosen);
        QFETCH(int, listed);
        QFETCH(int, selected);
        // Capturing by reference works because loadedPage runs the fill before it returns.
        auto page = loadedPage<CNetKeyBoardConfig, Keyboard>([&](Keyboard& r) {
            scramble(r);
            r.enable = 1;
            r.transferCount = count;
            r.controlCount = 2;
            // Every entry gets a distinct name first; entries 0 and 1 are then replaced by the
            // names that the rows choose from.
            for (int k = 0; k < kKeyboardNames; ++k)
                setText(r.transferNames[k], qPrintable(QString("T%1").arg(k)));
            setText(r.transferNames[0], "TCP");
            setText(r.transferNames[1], "UDP");
            setText(r.controlNames[0], "NETIP");
            setText(r.controlNames[1], "PELCO-D");
            setText(r.transfer, qPrintable(chosen));
            setText(r.control, "PELCO-D");
            r.port = 8012;
            r.address = -7;
        });
        auto* transfer = child<QComboBox>(page.get(), "comboBoxTransferPro");
        QCOMPARE(transfer->count(), listed);
        QCOMPARE(transfer->currentIndex(), selected);
        QCOMPARE(child<QComboBox>(page.get(), "comboBoxProtocol")->currentText(), QString("PELCO-D"));
        QCOMPARE(child(page.get(), "lineEditAddress")->text(), QString("-7"));
        const QByteArray loaded(page->configBuffer(), sizeof(Keyboard));
        SaveLog saves(page.get());
        page->onSaveConfig();
        const QByteArray saved = saves.last();
        // From byte 48 on the record must come back as it was delivered. The name tables are the
        // device's offer, and a save changes only the choices in front of them.
        QCOMPARE(saved.mid(48), loaded.mid(48));
        // The chosen transfer name starts at byte 1 and the control name at byte 12. With no row
        // selected the name is written as an empty text.
        QCOMPARE(QByteArray(saved.constData() + 1), selected < 0 ? QByteArray() : chosen.toLatin1());
        QCOMPARE(QByteArray(saved.constData() + 12), QByteArray("PELCO-D"));
    }

    void keyboardRefusesAChoiceThatDoesNotFit()
    {
        auto page = loadedPage<CNetKeyBoardConfig, Keyboard>([](Keyboard& r) {
            scramble(r);
            r.enable = 1;
            r.transferCount = 2;
            setText(r.transferNames[0], "TCP");
            // The table can hold a name that the field for the choice cannot. The page refuses
            // such a choice, because a shortened name would no longer match any entry of the
            // table.
            setText(r.transferNames[1], "MULTICAST");
            setText(r.transfer, "TCP");
            r.controlCount = 0;
        });
        SaveLog saves(page.get());
        child<QComboBox>(page.get(), "comboBoxTransferPro")->setCurrentIndex(1);
        page->onSaveConfig();
        QCOMPARE(saves.count(), 0);
        QCOMPARE(pagetest::toasts().last(),
                 QString("The transfer protocol's name is too long for the device!"));
        // The refusal leaves the page's buffer as it was, with the former choice still in it.
        QCOMPARE(QByteArray(page->configBuffer() + 1), QByteArray("TCP"));
        // The scrambled bytes A8 A9 AA AB read as one little-endian number: the port still holds
        // the pattern.
        QCOMPARE(recordOf<Keyboard>(page.get()).port, int32_t(0xABAAA9A8));
        child<QCheckBox>(page.get(), "checkBox")->setChecked(false);
        QVERIFY(!child<QComboBox>(page.get(), "comboBoxTransferPro")->isEnabled());
        // A disabled combo box still takes a selection from code. With the short name chosen again
        // the save goes through, even though the page is now switched off.
        child<QComboBox>(page.get(), "comboBoxTransferPro")->setCurrentIndex(0);
        page->onSaveConfig();
        QCOMPARE(saves.count(), 1);
        // No control protocol listed: an empty text.
        QCOMPARE(saves.last()[12], '\0');
    }

    void localSdkSavesAsTyped()
    {
        auto page = loadedPage<CNetLocalSDKPlatformConfig, LocalSdk>([](LocalSdk& r) {
            scramble(r);
            // Any non-zero byte shows as on. The save writes a plain 1, which is why byte 0 is the
            // single difference further down.
            r.enable = 7;
            // The list has six entries, 0 to 5, so 6 selects none. An unedited save has to keep
            // the 6 instead of storing the -1 of the empty selection.
            r.isp = 6;
            setText(r.service, "sdk");
            setText(r.id, "id");
            setText(r.user, "platform");
            setText(r.password, "secret");
            r.ip = 0;
            r.port = 7660;
        });
        QVERIFY(child<QCheckBox>(page.get(), "checkBoxEnable")->isChecked());
        QCOMPARE(child<QComboBox>(page.get(), "comboBoxNetISP")->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(page.get(), "comboBoxNetISP")->count(), 6);
        QCOMPARE(child(page.get(), "lineEditIPAddress")->text(), QString("0.0.0.0"));
        QCOMPARE(child(page.get(), "lineEditPassWord")->echoMode(), QLineEdit::Password);
        QVERIFY(child(page.get(), "lineEditDeviceName")->isHidden());
        const QByteArray loaded(page->configBuffer(), sizeof(LocalSdk));
        // These edits and the radio buttons have no field in the record. Setting them must not
        // change the saved bytes.
        child(page.get(), "lineEditDeviceName")->setText("hidden");
        child(page.get(), "lineEditDomionID")->setText("hidden");
        for (QWidget* radio : page->findChildren<QWidget*>(QRegularExpression("^radioButton")))
            qobject_cast<QAbstractButton*>(radio)->setChecked(true);
        SaveLog saves(page.get());
        page->onSaveConfig();
        QCOMPARE(saves.lastRecord<LocalSdk>().enable, 1);
        QCOMPARE(saves.lastRecord<LocalSdk>().isp, 6);
        QCOMPARE(differingBytes(saves.last(), loaded), (QList<int>{0}));

        // The port field is 32 bits wide and the page checks no range, so 70000 is stored in full
        // and not wrapped to 4464.
        child(page.get(), "lineEditHostPort")->setText("70000");
        child(page.get(), "lineEditIPAddress")->setText("not an address");
        // Sixteen characters of two bytes make 32 bytes in UTF-8, the full width of the service
        // field, which leaves no room for a NUL.
        child(page.get(), "lineEditNetService")->setText(QString(16, QChar(0xE9)));
        child<QComboBox>(page.get(), "comboBoxNetISP")->setCurrentIndex(5);
        page->onSaveConfig();
        const LocalSdk r = saves.lastRecord<LocalSdk>();
        QCOMPARE(r.port, 70000);
        QCOMPARE(r.ip, 0);
        QCOMPARE(r.isp, 5);
        // The length is given because the full field has no terminator; without it the read would
        // run on into the bytes behind the field.
        QCOMPARE(QByteArray(r.service, 32), QString(16, QChar(0xE9)).toUtf8());
        QCOMPARE(QByteArray(r.id), QByteArray("id"));
        child<QCheckBox>(page.get(), "checkBoxEnable")->setChecked(false);
        for (const char* name :
             {"lineEditHostPort", "lineEditID", "lineEditNetService", "lineEditDeviceName"})
            QVERIFY2(!child(page.get(), name)->isEnabled(), name);
        QVERIFY(!child<QComboBox>(page.get(), "comboBoxNetISP")->isEnabled());
    }

    // ---- Phone message, multimedia message, push message ----

    void phoneNumbersFillTheirFields_data()
    {
        // The number fields are 16 bytes wide and may be used to the last byte, unlike most texts
        // here, which keep one byte for the NUL. Twenty digits are cut to the first 16.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("phone, 16 digits") << "phone"
                                          << "1234567890123456" << QByteArray("1234567890123456");
        QTest::newRow("phone, short") << "phone"
                                      << "5550100" << QByteArray("5550100");
        QTest::newRow("MMS, 16 digits") << "MMS"
                                        << "1234567890123456" << QByteArray("1234567890123456");
        QTest::newRow("MMS, 20 digits") << "MMS"
                                        << "12345678901234567890" << QByteArray("1234567890123456");
    }
    void phoneNumbersFillTheirFields()
    {
        QFETCH(QString, page);
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        auto p = scrambledPage(page);
        SaveLog saves(p.get());
        // Again a baseline save, so that only the second number's change is compared below.
        p->onSaveConfig();
        const QByteArray unedited = saves.last();
        child(p.get(), "lineEditPhoneNum2")->setText(typed);
        p->onSaveConfig();
        const QByteArray saved = saves.last();
        // The second number is bytes 17-32: a full one has no NUL, a short one is zero-filled.
        QCOMPARE(saved.mid(17, 16), stored + QByteArray(16 - stored.size(), '\0'));
        // Byte 0 is the switch and the first number takes bytes 1 to 16. A full 16 digits with a
        // NUL appended would spill into byte 33, the start of the third number.
        for (int at : differingBytes(saved, unedited))
            QVERIFY2(at >= 17 && at < 33, qPrintable(QString::number(at)));
    }

    void phoneAndMmsShowTheirRecords()
    {
        auto phone = loadedPage<CNetPhoneConfig, PhoneMessage>([](PhoneMessage& r) {
            scramble(r);
            r.enable = 0;
            setText(r.phone[0], "5550100");
            r.sendTimes = 3;
        });
        QCOMPARE(child(phone.get(), "lineEditPhoneNum1")->text(), QString("5550100"));
        QCOMPARE(child(phone.get(), "lineEditPhoneNum1")->maxLength(), 16);
        QVERIFY(!child(phone.get(), "lineEditSendTimes")->isEnabled());
        child<QCheckBox>(phone.get(), "checkBoxEnable")->setChecked(true);
        QVERIFY(child(phone.get(), "lineEditPhoneNum3")->isEnabled());
        const QByteArray loaded(phone->configBuffer(), sizeof(PhoneMessage));
        // An empty text counts as 0 and does not stop the save.
        child(phone.get(), "lineEditSendTimes")->setText("");
        SaveLog saves(phone.get());
        phone->onSaveConfig();
        QCOMPARE(saves.lastType(), int(kCodePhoneMessage));
        QCOMPARE(saves.lastRecord<PhoneMessage>().sendTimes, 0);
        // Three numbers of 16 bytes from byte 1 on end at byte 48. Bytes 49 to 51 belong to no
        // field of the form and must return as they came.
        QCOMPARE(saves.last().mid(49, 3), loaded.mid(49, 3));

        auto mms = loadedPage<CNetPhoneMultiMediaMsgConfig, PhoneMms>([](PhoneMms& r) {
            r.enable = 1;
            setText(r.gateway, "127.0.0.45");
            r.gatewayPort = 80;
            setText(r.mmsc, "mmsc.example.net");
            // As with the other ports, a negative value is shown and kept.
            r.mmscPort = -1;
        });
        for (const char* name : {"lineEditPhoneNum1", "lineEditGateWayDomain", "lineEditGateWayPort",
                                 "lineEditMmscDomain", "lineEditMmscPort"})
            QVERIFY2(child(mms.get(), name)->isEnabled(), name);
        QCOMPARE(child(mms.get(), "lineEditMmscDomain")->text(), QString("mmsc.example.net"));
        QCOMPARE(child(mms.get(), "lineEditMmscPort")->text(), QString("-1"));
        child(mms.get(), "lineEditGateWayPort")->setText("8080");
        SaveLog mmsSaves(mms.get());
        mms->onSaveConfig();
        // Only the gateway's port was edited; its address, stored separately, has to stay.
        QCOMPARE(mmsSaves.lastRecord<PhoneMms>().gatewayPort, 8080);
        QCOMPARE(QByteArray(mmsSaves.lastRecord<PhoneMms>().gateway), QByteArray("127.0.0.45"));
    }

    void pushMessageSavesTheSwitchOnly()
    {
        auto page = loadedPage<CNetPMSConfig, PushMessage>([](PushMessage& r) {
            scramble(r);
            r.enable = 1;
            r.subscribers = 3;
        });
        auto* enable = child<QCheckBox>(page.get(), "checkBoxEnable");
        QVERIFY(enable->isChecked());
        // The form has these widgets but the page hides them: the switch is the only thing the
        // user can change.
        for (const char* name : {"lineEditServerName", "lineEditHostPort"})
            QVERIFY2(child(page.get(), name)->isHidden(), name);
        QVERIFY(child<QLabel>(page.get(), "labelMaxSub")->isHidden());
        QVERIFY(child<QToolButton>(page.get(), "toolButtonClear")->isHidden());
        const QByteArray loaded(page->configBuffer(), sizeof(PushMessage));
        enable->setChecked(false);
        SaveLog saves(page.get());
        page->onSaveConfig();
        QCOMPARE(saves.lastType(), int(kCodePushMessage));
        // The switch of this record is at byte 4, not at byte 0 as in most of the others.
        QCOMPARE(differingBytes(saves.last(), loaded), QList<int>{4});

        // The clear: a 0 of the page's own under code 23; its answer sets the count.
        QSignalSpy clears(page.get(), &CNetPMSConfig::emitclearPhoneInfoNum);
        // The clear button is hidden, so its slot is called directly.
        page->onbtnClear();
        QCOMPARE(clears.count(), 1);
        QCOMPARE(clears.at(0).at(0).toInt(), int(kCodePushMessageClear));
        // The signal carries the address of the page's own member, not of a temporary, so the
        // value stays valid for as long as the page does.
        QCOMPARE(clears.at(0).at(1).value<char*>(), reinterpret_cast<const char*>(&page->clearValue()));
        QCOMPARE(clears.at(0).at(2).toInt(), 4);
        QCOMPARE(page->clearValue(), 0);
        // A negative result means the clear failed: the count stays 3, the label keeps its plain
        // text and no message appears.
        page->onUpdateNetPMSClearPhoneInfoNum(-4);
        QCOMPARE(recordOf<PushMessage>(page.get()).subscribers, 3);
        QCOMPARE(child<QLabel>(page.get(), "labelMaxSub")->text(), QString("MaxSub"));
        QVERIFY(pagetest::toasts().all().isEmpty());
        page->onUpdateNetPMSClearPhoneInfoNum(1);
        QCOMPARE(child<QLabel>(page.get(), "labelMaxSub")->text(), QString("MaxSub 0"));
        page->onSaveConfig();
        // After the successful clear the count at byte 228 goes from 3 to 0. Byte 4 still differs
        // because the switch was turned off earlier and the comparison is with the first record.
        QCOMPARE(differingBytes(saves.last(), loaded), (QList<int>{4, 228}));
    }

    // ---- SPVMN, P2P, VPN ----

    void spvmnSendsTheRecordAsItCame()
    {
        // Built by hand instead of through loadedPage, because the first save has to happen before
        // any record is delivered.
        auto page = std::make_unique<CNetSPVMNConfig>();
        SaveLog saves(page.get());
        page->onSaveConfig();
        QCOMPARE(saves.count(), 0);
        scramble(page->configBuffer(), kSpvmnSize);
        const QByteArray loaded(page->configBuffer(), int(kSpvmnSize));
        deliver(page.get());
        // Every edit is filled and the switch set, yet the save must equal the delivered bytes:
        // this page takes nothing from its form into the record.
        for (QLineEdit* e : page->findChildren<QLineEdit*>())
            e->setText("typed");
        child<QCheckBox>(page.get(), "checkBoxEnable")->setChecked(true);
        QCOMPARE(child(page.get(), "lineEditRegPasswd")->echoMode(), QLineEdit::Password);
        page->onSaveConfig();
        QCOMPARE(saves.lastType(), int(kCodeSpvmn));
        QCOMPARE(saves.last(), loaded);
    }

    void p2pShowsTheUidOnly()
    {
        auto page = std::make_unique<CNetTutkConfig>();
        Tutk& r = recordOf<Tutk>(page.get());
        scramble(r);
        r.enable = 1;
        // Copies the eight characters and the NUL only. setText would zero the rest of the field
        // and hide a save that drops the bytes behind the text.
        std::memcpy(r.uid, "UID-0001", 9); // the bytes behind its NUL stay the device's
        // The buffer is already filled here, so the edit staying empty shows that the page went by
        // the code and not by the buffer.
        page->onUpdateConfig(kCodeVpn, kDevice, kChannel, nullptr);
        QVERIFY(child(page.get(), "lineEditTUTKUUID")->text().isEmpty());
        deliver(page.get());
        QCOMPARE(child(page.get(), "lineEditTUTKUUID")->text(), QString("UID-0001"));
        QVERIFY(!child(page.get(), "lineEditTUTKUUID")->isEnabled());
        QVERIFY(child<QCheckBox>(page.get(), "checkBoxEnable")->isHidden());
        QVERIFY(child<QLabel>(page.get(), "labelEnable")->isHidden());
        const QByteArray loaded(page->configBuffer(), sizeof(Tutk));
        SaveLog saves(page.get());
        page->onSaveConfig();
        QCOMPARE(saves.last(), loaded);
    }

    void vpnServerByAddressOrName()
    {
        // Shared by both halves of the test, which differ only in byName. It scrambles first, so
        // on reuse it also wipes what the earlier saves wrote into the buffer.
        auto fill = [](Vpn& r, uint8_t byName) {
            scramble(r);
            r.byName = byName;
            r.enable = 1;
            setText(r.user, "vpnuser");
            setText(r.password, "vpnpass");
            setText(r.serverName, "vpn.example.org");
            r.port = 1723;
        };
        auto page = loadedPage<CNetVPNConfig, Vpn>([&](Vpn& r) { fill(r, 0); });
        QVERIFY(!child(page.get(), "lineEditHostIP")->isHidden());
        QVERIFY(child(page.get(), "lineEditServerName")->isHidden());
        QVERIFY(child(page.get(), "lineEditPort")->isHidden());
        // The record does hold a server name and port 1723. In address mode the form leaves both
        // edits empty, and the unedited save below shows that these blanks are not written back.
        QVERIFY(child(page.get(), "lineEditServerName")->text().isEmpty());
        QVERIFY(child(page.get(), "lineEditPort")->text().isEmpty());
        QVERIFY(child(page.get(), "lineEditIPAddress")->isReadOnly());
        QCOMPARE(child(page.get(), "lineEditPassword")->echoMode(), QLineEdit::Password);
        QVERIFY(child(page.get(), "lineEditHostIP")->isEnabled());
        const QByteArray loaded(page->configBuffer(), sizeof(Vpn));
        SaveLog saves(page.get());
        page->onSaveConfig();
        QCOMPARE(saves.last(), loaded);
        child(page.get(), "lineEditHostIP")->setText("127.0.0.47");
        // The user field is 64 bytes wide and takes 64 characters without a NUL, so the check
        // below reads it with an explicit length.
        child(page.get(), "lineEditUserName")->setText(QString(64, 'u'));
        page->onSaveConfig();
        const Vpn byAddress = saves.lastRecord<Vpn>();
        const uint8_t ip[4] = {127, 0, 0, 47};
        QCOMPARE(std::memcmp(&byAddress.ip, ip, 4), 0);
        QCOMPARE(QByteArray(byAddress.user, 64), QByteArray(64, 'u'));
        // The address takes bytes 8 to 11 and the user name bytes 12 to 75. A NUL written behind
        // the full name would land on byte 76 and fail here.
        for (int at : differingBytes(saves.last(), loaded))
            QVERIFY2((at >= 8 && at < 76), qPrintable(QString::number(at)));
        child<QCheckBox>(page.get(), "checkBoxEnable")->setChecked(false);
        QVERIFY(!child(page.get(), "lineEditHostIP")->isEnabled());
        QVERIFY(!child(page.get(), "lineEditUserName")->isEnabled());
        // This edit is read-only and stays enabled whatever the switch says.
        QVERIFY(child(page.get(), "lineEditIPAddress")->isEnabled());

        // The same page, a record by name.
        fill(recordOf<Vpn>(page.get()), 1);
        // Reusing the page shows that a delivery changes the form from address to name mode, and
        // that visibility is not fixed by the first record.
        deliver(page.get());
        QVERIFY(child(page.get(), "lineEditHostIP")->isHidden());
        QVERIFY(!child(page.get(), "lineEditServerName")->isHidden());
        QCOMPARE(child(page.get(), "lineEditServerName")->text(), QString("vpn.example.org"));
        QCOMPARE(child(page.get(), "lineEditPort")->text(), QString("1723"));
        // The port is shown but stays disabled although the switch is on, so a save has to return
        // 1723.
        QVERIFY(!child(page.get(), "lineEditPort")->isEnabled());
        const QByteArray byNameLoaded(page->configBuffer(), sizeof(Vpn));
        child(page.get(), "lineEditServerName")->setText("other.example.org");
        child(page.get(), "lineEditHostIP")->setText("127.0.0.48"); // hidden: not saved
        page->onSaveConfig();
        QCOMPARE(QByteArray(saves.lastRecord<Vpn>().serverName), QByteArray("other.example.org"));
        QCOMPARE(saves.lastRecord<Vpn>().port, 1723);
        // The server name takes bytes 144 to 207. The address typed into the hidden edit would
        // show up at 8 to 11.
        for (int at : differingBytes(saves.last(), byNameLoaded))
            QVERIFY2(at >= 144 && at < 208, qPrintable(QString::number(at)));
    }

    void slotSwitchGovernsTheSlotsFields()
    {
        // The record is not scrambled here, because the pattern would turn every slot's switch on.
        // Only slot 1 is enabled, so the first slot shown, slot 0, has its fields off.
        auto page = loadedPage<CNetAlarmCenterConfig, AlarmCenter>([](AlarmCenter& r) {
            for (AlarmCenterSlot& s : r.entries)
                setText(s.protocol, "GENERAL");
            r.entries[1].enable = 1;
        });
        QVERIFY(!child(page.get(), "lineEditServerName")->isEnabled());
        QVERIFY(!child<QCheckBox>(page.get(), "checkBoxEnableLogReport")->isEnabled());
        // Nothing but the selected slot changes, so the fields have to follow the switch of the
        // slot on display.
        child<QComboBox>(page.get(), "comboBoxProtoType")->setCurrentIndex(1);
        QVERIFY(child(page.get(), "lineEditServerName")->isEnabled());
        auto velk = loadedPage<CNetVELKConfig, ActiveRegister>([](ActiveRegister& r) {
            setText(r.entries[0].type, "VELK");
            r.entries[0].enable = 0;
        });
        QVERIFY(!child(velk.get(), "lineEditFtpUser")->isEnabled());
        QVERIFY(child(velk.get(), "lineEditDomainName")->isHidden());
        QVERIFY(child<QLabel>(velk.get(), "labelVelkTip")->isHidden());
        QCOMPARE(child(velk.get(), "lineEditPassWord")->echoMode(), QLineEdit::Password);
        // Ticking the box enables the fields at once, without a save or a new record.
        child<QCheckBox>(velk.get(), "checkBoxEnableDDNS")->setChecked(true);
        QVERIFY(child(velk.get(), "lineEditFtpUser")->isEnabled());
    }
};

// The test class is declared in this source file instead of a header, so its moc output has to be
// included at the end; without it the class's meta-object is undefined at link time.
PAGE_TEST(TestFurtherNetworkPages);
#include "test_further_pages.moc"
