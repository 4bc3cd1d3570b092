// The record conventions of the network pages: addresses, texts, numbers and the port check.
#include "gui/remoteconfig/FormKit.h"
#include "gui/remoteconfig/network/NetworkRecord.h"
#include "tests/support/PageTest.h"

#include <QLineEdit>
#include <QTest>

using namespace netpage;

// Tests the helpers under the pages directly, mostly on plain buffers and records. Buffers are
// filled with a marker byte first, so the checks can tell a byte that was written from one that
// was left alone.
class TestNetworkRecords : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    // A row gives a text, whether it parses, and the four bytes expected in memory, first octet
    // first. The stored column is left empty for texts that are refused.
    void addressesParseAsDecimalOctets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QByteArray>("stored");
        const QByteArray lan = QByteArray::fromHex("7fa8010a");
        QTest::newRow("plain") << "127.168.1.10" << true << lan;
        QTest::newRow("leading zeros are decimal") << "127.168.001.010" << true << lan;
        // A field with an input mask pads short groups with blanks, so blanks beside the digits
        // are accepted and give the same bytes as the plain text.
        QTest::newRow("mask blanks") << "127.168.  1. 10" << true << lan;
        QTest::newRow("zero") << "0.0.0.0" << true << QByteArray(4, '\0');
        QTest::newRow("top") << "255.255.255.255" << true << QByteArray(4, '\xff');
        QTest::newRow("octet 256") << "256.1.1.1" << false << QByteArray();
        QTest::newRow("octet 999") << "1.999.1.1" << false << QByteArray();
        QTest::newRow("empty group") << "1..1.1" << false << QByteArray();
        QTest::newRow("no digits") << "..." << false << QByteArray();
        QTest::newRow("three groups") << "1.2.3" << false << QByteArray();
        QTest::newRow("five groups") << "1.2.3.4.5" << false << QByteArray();
        // The value would be 4, but a group may have three digits at most. The length is refused,
        // not the number.
        QTest::newRow("four digits") << "1.2.3.0004" << false << QByteArray();
        QTest::newRow("sign") << "1.2.3.+4" << false << QByteArray();
        QTest::newRow("hex") << "1.2.3.a" << false << QByteArray();
    }
    void addressesParseAsDecimalOctets()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QFETCH(QByteArray, stored);
        netrecord::NetCommon r{};
        // A known value in the field shows whether a refused text has changed it. Zero would not
        // do, as it is itself a valid address.
        r.ip = 0x5a5a5a5a;
        QCOMPARE(storeIPv4(&r.ip, text), parses);
        const QByteArray bytes(reinterpret_cast<const char*>(&r) + 68, 4);
        if (parses) {
            QCOMPARE(bytes.toHex(), stored.toHex());
            // Turns the stored value back into text and parses that again. The results are
            // compared and not the texts, because "001" comes back as "1".
            QCOMPARE(parseIPv4(ipv4Text(r.ip)), parseIPv4(text));
        } else {
            QCOMPARE(bytes.toHex(), QByteArray("5a5a5a5a")); // untouched
        }
    }

    void addressFieldsReadWhatTheMaskHolds()
    {
        QLineEdit edit;
        formkit::makeIPv4Field(&edit);
        // The value lies in memory as 7f a8 01 0a, which reads 127.168.1.10.
        edit.setText(ipv4Text(int32_t(0x0a01a87f)));
        QCOMPARE(edit.text(), QString("127.168.1.10"));
        edit.clear();
        // The mask keeps its dots when the field is cleared. An empty address is therefore "..."
        // and not an empty string, and it is the parser that has to refuse it.
        QCOMPARE(edit.text(), QString("..."));
        QVERIFY(!parseIPv4(edit.text()));
        // A part cannot be typed past 255: the keys after "99" have no room left in the first part.
        QTest::keyClicks(&edit, "999123045067");
        QCOMPARE(edit.text(), QString("99..."));
        QVERIFY(!parseIPv4(edit.text()));
    }

    void numbersReadAsDecimal()
    {
        QCOMPARE(signedOf(""), 0);
        QCOMPARE(signedOf("abc"), 0);
        QCOMPARE(signedOf("-12"), -12);
        QCOMPARE(unsignedOf("8554"), 8554u);
        QCOMPARE(unsignedOf(""), 0u);
        // A negative number gives 0 and does not wrap round to a huge unsigned value.
        QCOMPARE(unsignedOf("-3"), 0u);
    }

    // Three copies go into the same field, one after the other, so that each has to deal with what
    // the one before left. A text that fills the width gets no NUL, which is why such fields are
    // read back with fieldBytes() and their width.
    void fixedWidthCopiesFillTheField()
    {
        char field[8];
        std::memset(field, 'x', sizeof field);
        copyFixed(field, 8, "abcdefg"); // N-1 bytes: one NUL
        QCOMPARE(QByteArray(field, 8), QByteArray("abcdefg\0", 8));
        copyFixed(field, 8, "abcdefghij"); // N or more: N bytes, no NUL
        QCOMPARE(QByteArray(field, 8), QByteArray("abcdefgh"));
        copyFixed(field, 8, "ab"); // nothing of the longer value survives
        QCOMPARE(QByteArray(field, 8), QByteArray("ab\0\0\0\0\0\0", 8));
        // A field without a NUL is read to its width only.
        char record[12];
        // The y bytes stand directly behind the eight of the field, with no NUL between them. A
        // read that looked for a terminator would run on into them.
        std::memset(record, 'y', sizeof record);
        std::memcpy(record, "abcdefgh", 8);
        QCOMPARE(fieldBytes(record, 8), QByteArray("abcdefgh"));
    }

    void terminatedCopiesCutOnACharacterBoundary()
    {
        // The buffer is eight bytes longer than the width of 32 passed below, and those eight show
        // whether the copy stays inside it.
        char field[40];
        std::memset(field, 'z', sizeof field);
        copyTerminated(field, 32, QString(40, QLatin1Char('a')));
        QCOMPARE(QByteArray(field, 32), QByteArray(31, 'a') + QByteArray(1, '\0'));
        QCOMPARE(QByteArray(field + 32, 8), QByteArray(8, 'z')); // past the width: untouched
        // Two-byte characters: 15 fit in 31 bytes, the 16th is not split.
        copyTerminated(field, 32, QString(20, QChar(0xe4)));
        // With two bytes a character, 15 characters take 30 bytes. Byte 30 is left free because a
        // 16th would need bytes 30 and 31, and the last one belongs to the NUL. This counts on a
        // local encoding of UTF-8.
        QCOMPARE(fieldBytes(field, 32), QString(15, QChar(0xe4)).toLocal8Bit());
        QCOMPARE(QByteArray(field + 30, 2), QByteArray(2, '\0'));
    }

    void anUneditedFieldGoesBackByteForByte()
    {
        // Bytes that are not text in the local code page (a password set on the device).
        const QByteArray device("\xe9t\xe9-\xff", 5);
        char field[64] = {};
        std::memcpy(field, device.constData(), size_t(device.size()));
        QLineEdit edit;
        // The field has to remember the bytes it was shown, since its text alone could not give
        // them back. storeText() returns those bytes while the text is unedited and uses the text
        // once it has changed.
        showText(&edit, field);
        char saved[64];
        // Without the marker, bytes that storeText() skipped could be zero by chance and pass as
        // padding.
        std::memset(saved, 'q', sizeof saved);
        storeText(&edit, saved);
        QCOMPARE(QByteArray(saved, 64), QByteArray(field, 64));
        edit.setText("new");
        storeText(&edit, saved);
        QCOMPARE(fieldBytes(saved, 64), QByteArray("new"));
    }

    // An empty message means that the ports pass. The pairs among the four ports have their own
    // texts, while 34568 to 34570 give the general one.
    void portCheck_data()
    {
        QTest::addColumn<int>("tcp");
        QTest::addColumn<int>("http");
        QTest::addColumn<int>("rtsp");
        QTest::addColumn<int>("onvif");
        QTest::addColumn<bool>("onvifPresent");
        QTest::addColumn<QString>("message");
        QTest::newRow("distinct") << 34567 << 80 << 554 << 8899 << true << "";
        QTest::newRow("tcp = http") << 80 << 80 << 554 << 8899 << true << "TCP Port and Http Port Conflict";
        QTest::newRow("tcp = rtsp") << 554 << 80 << 554 << 8899 << true << "TCP Port and RTSP Port Conflict";
        QTest::newRow("tcp = onvif") << 8899 << 80 << 554 << 8899 << true
                                     << "TCP Port and Onvif Port Conflict";
        QTest::newRow("http = rtsp") << 34567 << 554 << 554 << 8899 << true
                                     << "Http Port and RTSP Port Conflict";
        QTest::newRow("rtsp = onvif")
            << 34567 << 80 << 8899 << 8899 << true << "RTSP Port and Onvif Port Conflict";
        // The ONVIF port equals the HTTP port 80, but the device has no ONVIF, so its port takes
        // no part in the comparison. The next row shows the same for a reserved number.
        QTest::newRow("no onvif: not compared") << 34567 << 80 << 554 << 80 << false << "";
        QTest::newRow("no onvif: not reserved") << 34567 << 80 << 554 << 34568 << false << "";
        QTest::newRow("34568") << 34568 << 80 << 554 << 8899 << true << "Port Conflict";
        QTest::newRow("34569 as http") << 34567 << 34569 << 554 << 8899 << true << "Port Conflict";
        QTest::newRow("34570 as rtsp") << 34567 << 80 << 34570 << 8899 << true << "Port Conflict";
        QTest::newRow("34570 as onvif") << 34567 << 80 << 554 << 34570 << true << "Port Conflict";
        // TCP and HTTP are equal here and also reserved. The general text must win, which fixes
        // the order of the two checks.
        QTest::newRow("reserved before pairs") << 34568 << 34568 << 554 << 8899 << true << "Port Conflict";
    }
    void portCheck()
    {
        QFETCH(int, tcp);
        QFETCH(int, http);
        QFETCH(int, rtsp);
        QFETCH(int, onvif);
        QFETCH(bool, onvifPresent);
        QFETCH(QString, message);
        netrecord::NetCommon r{};
        r.tcpPort = tcp;
        r.httpPort = http;
        r.rtspPort = rtsp;
        r.onvifPort = onvif;
        r.onvifPresent = onvifPresent ? 1 : 0;
        // The three results have to agree: the message from portConflict(), the verdict of
        // passesPortCheck(), and the toast that the second call shows. When the ports pass, the
        // last toast is empty because init() has cleared the earlier ones.
        QCOMPARE(portConflict(r), message);
        QCOMPARE(passesPortCheck(r), message.isEmpty());
        QCOMPARE(pagetest::toasts().last(), message);
    }
};

PAGE_TEST(TestNetworkRecords);
#include "test_network_records.moc"
