// The device dialog, the group dialog, the modify-IP editor and the table delegates, each built
// on its own against the logged-in library.
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/devices/CAddGroupDlg.h"
#include "gui/devices/CDeviceEditDlg.h"
#include "gui/devices/CModifyIPWidget.h"
#include "gui/devices/DeviceDelegates.h"
#include "gui/devices/DeviceTexts.h"
#include "gui/widgets/ByteLimit.h"
#include "tests/gui/devices/DevicesTest.h"
#include "tests/support/TypeText.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>
#include <QValidator>
#include <cstring>

using namespace devicestest;

namespace {

// Returns the entries in the order of the box, so comparing the result checks the order as well as
// the texts.
QStringList comboTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// An add form filled for a device at the address that no other device has.
void fillAddForm(CDeviceEditDlg& dialog, const QString& name, const QString& address)
{
    dialog.nameEdit()->setText(name);
    dialog.addressEdit()->setText(address);
}

} // namespace

// Without an id the dialog adds a device; after setDeviceID() it edits the stored one. The library
// is shared by the tests and refuses a second device with the same name or address, so a test that
// adds a device removes it again, and one that changes Gate puts it back.
class TestDeviceEditDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void anEmptyNameIsRefusedBeforeAnythingElse()
    {
        CDeviceEditDlg dialog;
        // With the user emptied as well, two fields are missing, yet one toast appears and it is
        // about the name. Once the name is given the address is asked for, so the checks run in
        // that order and stop at the first failure.
        dialog.userEdit()->clear();
        QVERIFY(!dialog.onSaveDeviceInfo());
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Device name is Empty!")});
        pagetest::toasts().clear();
        dialog.nameEdit()->setText(QStringLiteral("Cam"));
        QVERIFY(!dialog.onSaveDeviceInfo());
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Input IP or Domain!")});
    }

    void cloudIdsAreSentAsKeysAndCheckedForLength()
    {
        CDeviceEditDlg dialog;
        dialog.show();
        // Entry 1 is the cloud login, which shows the cloud id field in place of address and port.
        dialog.loginTypeBox()->setCurrentIndex(1);
        QVERIFY(dialog.cloudIdEdit()->isVisible());
        QVERIFY(!dialog.addressEdit()->isVisible());
        QVERIFY(!dialog.portEdit()->isVisible());
        // Only hex digits can be typed.
        QTest::keyClicks(dialog.cloudIdEdit(), QStringLiteral("a1g!B2"));
        // The g and the exclamation mark are dropped and the letters keep their case, so "a1g!B2"
        // leaves "a1B2".
        QCOMPARE(dialog.cloudIdEdit()->text(), QStringLiteral("a1B2"));
        dialog.nameEdit()->setText(QStringLiteral("Cloud box"));
        // Eleven hex digits consist of permitted characters, so it is the length that the save
        // refuses. The same text without its last digit is accepted below.
        dialog.cloudIdEdit()->setText(QStringLiteral("a1b2c3d4e5f"));
        QVERIFY(!dialog.onSaveDeviceInfo());
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Wrong serial format!"));

        // The spy must exist before the save, because the signal's record is where the test learns
        // the new device's id.
        pagetest::GuiThreadSpy added(CGlobalLogic::instance(), &CGlobalLogic::deviceAdded);
        dialog.cloudIdEdit()->setText(QStringLiteral("a1b2c3d4e5"));
        QVERIFY(dialog.onSaveDeviceInfo());
        QCOMPARE(added.count(), 1);
        const auto device = added.at(0).at(0).value<Pelko_DeviceInfo>();
        // The login type is stored as its own number and not as the box's index: entry 1 becomes
        // 2.
        QCOMPARE(device.LoginType, 2);
        QCOMPARE(QByteArray(device.CloudID), QByteArray("a1b2c3d4e5"));
        QCOMPARE(storedName(device.ID), QStringLiteral("Cloud box"));
        // Saved: the form is empty again for the next device.
        QVERIFY(dialog.nameEdit()->text().isEmpty());
        CGlobalLogic::instance()->removeDevice(device.ID);
    }

    void refusedNameCharactersBringTheLastNameBack()
    {
        CDeviceEditDlg dialog;
        QTest::keyClicks(dialog.nameEdit(), QStringLiteral("Cam"));
        for (const char* refused : {"?", "\\", "/", "*", "\"", "<", ">", "|", "'"}) {
            // Clearing in each round lets the comparison show that one refused key brings exactly
            // one toast.
            pagetest::toasts().clear();
            QTest::keyClicks(dialog.nameEdit(), QLatin1String(refused));
            // The earlier text comes back whole: the refused character is gone and "Cam" is
            // neither shortened nor cleared.
            QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("Cam"));
            QCOMPARE(pagetest::toasts().all(),
                     QStringList{QStringLiteral("Device name can't contains ?\\/*\"<>|'")});
        }
    }

    void namesAreMeasuredInLocalBytes()
    {
        CDeviceEditDlg dialog;
        dialog.show();
        const QString limit =
            QStringLiteral("Device name Maximum character limit is 31 characters, 63 bytes (a "
                           "character outside ASCII takes 2 to 4)");
        // Name, user and password say their limit, in characters and in the record's bytes.
        for (QLineEdit* field : {dialog.nameEdit(), dialog.userEdit(), dialog.passwordEdit()}) {
            // 31 is the limit for typing. The record's 63 bytes are a second limit, and whichever
            // is reached first stops the input.
            QCOMPARE(kit::characterLimit(field), 31);
            QVERIFY2(field->toolTip().contains(QStringLiteral("31 characters and 63 bytes")),
                     qPrintable(field->toolTip()));
        }
        // 22 three-byte characters are 66 bytes: typing stops after the 21st, which fills 63 of them,
        // and says why.
        pelko::test::typeText(dialog.nameEdit(), QString(22, QChar(0x4e2d)));
        QCOMPARE(dialog.nameEdit()->text(), QString(21, QChar(0x4e2d)));
        QCOMPARE(pagetest::toasts().last(), limit);
        // 31 two-byte characters are 62 bytes and fit; the 32nd character is stopped by the field.
        pagetest::toasts().clear();
        const QString name(31, QChar(0xe9));
        dialog.nameEdit()->clear();
        pelko::test::typeText(dialog.nameEdit(), name);
        QCOMPARE(dialog.nameEdit()->text(), name);
        QVERIFY(pagetest::toasts().all().isEmpty());
        // The name has 62 bytes, so this one-byte letter would still fit the record with 63. It is
        // the count of 31 characters that stops it.
        QTest::keyClicks(dialog.nameEdit(), QStringLiteral("x"));
        QCOMPARE(dialog.nameEdit()->text(), name);
        QCOMPARE(pagetest::toasts().last(), limit);
        dialog.addressEdit()->setText(QStringLiteral("127.0.0.91"));
        pagetest::GuiThreadSpy added(CGlobalLogic::instance(), &CGlobalLogic::deviceAdded);
        QVERIFY(dialog.onSaveDeviceInfo());
        QCOMPARE(added.count(), 1);
        const long id = added.at(0).at(0).value<Pelko_DeviceInfo>().ID;
        // Read back from the library, the 62 bytes come out as the same 31 characters, so nothing
        // was cut between field and record.
        QCOMPARE(storedName(id), name);
        CGlobalLogic::instance()->removeDevice(id);
    }

    // A stored name longer than the 31 characters typing takes (the record holds 63 bytes) is
    // shown whole, cannot be made longer, and OK stores it as it was.
    void aLongStoredNameIsKeptWholeByOk()
    {
        const long gate = pagetest::device(QStringLiteral("Gate"));
        // Reads the record, replaces the name and stores the rest as it was. The comma operator
        // puts the copy between reading and storing inside one condition, so a record that could
        // not be read is not written back.
        const auto rename = [gate](const QString& name) {
            Pelko_DeviceInfo info;
            initDeviceInfo(&info);
            return CGlobalLogic::instance()->getDeviceInfo(gate, &info) > 0 &&
                   (CDeviceTexts::copyField(info.Name, name),
                    CGlobalLogic::instance()->editDevice(gate, &info) > 0);
        };
        // QVERIFY and QCOMPARE return from the function when they fail, so the name is put back by
        // a guard and not by a last line. The guard refers to rename and is declared after it, so
        // it runs while rename still exists.
        const auto back = qScopeGuard([&] { rename(QStringLiteral("Gate")); });
        // 40 letters are 40 bytes: more than the 31 characters typing takes, but well within the
        // record's 63 bytes.
        const QString letters(40, QLatin1Char('g'));
        QVERIFY(rename(letters));
        QCOMPARE(storedName(gate), letters);
        CDeviceEditDlg dialog;
        dialog.setDeviceID(int(gate));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLineEdit* name = dialog.nameEdit();
        QCOMPARE(name->text(), letters);
        name->setFocus();
        // The cursor goes behind the last letter and nothing stays selected, so the next key would
        // lengthen the name and not replace it.
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClicks(name, QStringLiteral("h"));
        QCOMPARE(name->text(), letters);
        QCOMPARE(
            pagetest::toasts().all(),
            QStringList{QStringLiteral("Device name Maximum character limit is 31 characters, 63 bytes (a "
                                       "character outside ASCII takes 2 to 4)")});
        // OK has to accept the name although it is over the typing limit. The dialog closing shows
        // that the save was not refused.
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(storedName(gate), letters);
    }

    // A password of other letters than ASCII is shown as it was typed and stored back unchanged
    // by OK.
    void aStoredPasswordOfOtherLettersIsKeptByOk()
    {
        const long gate = pagetest::device(QStringLiteral("Gate"));
        // Writes the bytes straight into the record, past the dialog, so the test controls exactly
        // what is stored. It returns false when the record cannot be read or stored.
        const auto setPassword = [gate](const QByteArray& password) {
            Pelko_DeviceInfo info;
            initDeviceInfo(&info);
            if (CGlobalLogic::instance()->getDeviceInfo(gate, &info) <= 0)
                return false;
            // Zeroed first, so that a shorter password leaves no tail of the old one. The copy
            // below brings no terminator and relies on these zeros, which means the password has
            // to be shorter than the field.
            std::memset(info.Password, 0, sizeof info.Password);
            std::memcpy(info.Password, password.constData(), size_t(password.size()));
            return CGlobalLogic::instance()->editDevice(gate, &info) > 0;
        };
        const auto storedPassword = [gate] {
            Pelko_DeviceInfo info;
            initDeviceInfo(&info);
            CGlobalLogic::instance()->getDeviceInfo(gate, &info);
            // The length is bounded by the field, so a password that fills it without a terminator
            // is still read correctly.
            return QByteArray(info.Password, int(strnlen(info.Password, sizeof info.Password)));
        };
        // Read before the guard is made, since the guard writes this value back when the test
        // ends.
        const QByteArray before = storedPassword();
        const auto back = qScopeGuard([&] { setPassword(before); });
        // Eight characters, but ten bytes in UTF-8, because the two umlauts take two bytes each.
        const QString password = QStringLiteral("p\u00e4ssw\u00f6rd");
        QVERIFY(setPassword(password.toUtf8()));
        CDeviceEditDlg dialog;
        dialog.setDeviceID(int(gate));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // text() gives the real characters even though the field paints dots. Eight of them must
        // appear; bytes taken one by one would give ten.
        QCOMPARE(dialog.passwordEdit()->text(), password);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // Compared as bytes, so a password saved again in another encoding would fail here even if
        // it looked the same in the field.
        QCOMPARE(storedPassword(), password.toUtf8());
    }

    // 40 characters given to the name field, pasted or set whole: a paste keeps what the field
    // takes and says its limit; a name set whole stays whole, and OK stores it when it fits the
    // record or refuses it by the record's limit. Never a cut name in silence.
    void fortyCharacterNamesAreStoredWholeOrRefusedAloud_data()
    {
        // "given" goes into the name field, by paste or by setText(); "shown" is what the field
        // must then hold. "toast" is the expected message, empty when none is looked for, and
        // "stored" tells whether OK adds the device.
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("stored");
        // 40 umlauts are 80 bytes and exceed the record's 63, while 31 of them are 62 bytes and
        // fit. The 40 plain letters below are 40 bytes and fit whole.
        const QString umlauts(40, QChar(0xfc));
        const QString letters(40, QLatin1Char('k'));
        const QString typingLimit = QStringLiteral("Device name Maximum character limit is 31 characters, 63 "
                                                   "bytes (a character outside ASCII takes 2 to 4)");
        const QString recordLimit = QStringLiteral(
            "Device name Maximum character limit is 63 bytes (a character outside ASCII takes 2 to 4)");
        QTest::newRow("40 u-umlauts pasted") << umlauts << true << umlauts.left(31) << typingLimit << true;
        QTest::newRow("40 letters pasted") << letters << true << letters.left(31) << typingLimit << true;
        // The two rows that set the name differ just in bytes: 80 are refused by the record's
        // limit, 40 are stored although typing would have stopped at 31.
        QTest::newRow("40 u-umlauts set") << umlauts << false << umlauts << recordLimit << false;
        QTest::newRow("40 letters set") << letters << false << letters << QString() << true;
    }
    void fortyCharacterNamesAreStoredWholeOrRefusedAloud()
    {
        QFETCH(QString, given);
        QFETCH(bool, paste);
        QFETCH(QString, shown);
        QFETCH(QString, toast);
        QFETCH(bool, stored);
        CDeviceEditDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Typing an address also writes it into the name field, so the name is emptied after this
        // and not before.
        QTest::keyClicks(dialog.addressEdit(), QStringLiteral("127.0.0.96"));
        QLineEdit* name = dialog.nameEdit();
        name->setFocus();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_Delete);
        // Drops messages raised while the form was being prepared, so the toast looked for below
        // comes from the name under test.
        pagetest::toasts().clear();
        if (paste) {
            // The text takes the user's way, through the clipboard and Ctrl+V, so the field's
            // handling of pasted text runs. setText() in the other branch goes around it.
            QGuiApplication::clipboard()->setText(given);
            QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        } else {
            name->setText(given);
        }
        QCOMPARE(name->text(), shown);
        pagetest::GuiThreadSpy added(CGlobalLogic::instance(), &CGlobalLogic::deviceAdded);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        // An empty expectation skips this check; it does not demand that there were no toasts.
        if (!toast.isEmpty())
            QVERIFY2(pagetest::toasts().all().contains(toast),
                     qPrintable(pagetest::toasts().all().join('|')));
        QCOMPARE(added.count(), stored ? 1 : 0);
        QCOMPARE(dialog.isVisible(), !stored);
        // A refused name sent no signal, so there is no record at index 0 to read and no device to
        // remove.
        if (!stored)
            return;
        const long id = added.at(0).at(0).value<Pelko_DeviceInfo>().ID;
        // Compared with what the field showed and not with what was given, because a paste was
        // already shortened to 31 characters in plain sight.
        QCOMPARE(storedName(id), shown);
        CGlobalLogic::instance()->removeDevice(id);
    }

    void overlongFieldsAreRefusedByName()
    {
        CDeviceEditDlg dialog;
        // 64 letters are one byte more than the address takes; the next attempt uses 63 and must
        // get past the length check.
        fillAddForm(dialog, QStringLiteral("Long"), QString(64, QLatin1Char('a')));
        QVERIFY(!dialog.onSaveDeviceInfo());
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("IP/Domain Maximum character limit is 63 bytes (a "
                                                           "character outside ASCII takes 2 to 4)"));
        dialog.addressEdit()->setText(QString(63, QLatin1Char('a')));
        pagetest::toasts().clear();
        // The address fits; the library then says what it thinks of the host.
        const bool saved = dialog.onSaveDeviceInfo();
        // Other refusals are allowed here; just the length message must not appear for 63 letters.
        for (const QString& toast : pagetest::toasts().all())
            QVERIFY2(!toast.startsWith(QStringLiteral("IP/Domain Maximum")), qPrintable(toast));
        // The test does not fix whether the library accepts this host. If it was stored, the
        // device is found by its address and removed, so both outcomes leave the list as it was.
        if (saved) {
            const int row = rowWith(deviceModel(), ModelRole::Address, QString(63, QLatin1Char('a')));
            QVERIFY(row >= 0);
            CGlobalLogic::instance()->removeDevice(
                long(deviceModel()->item(row, 0)->data(ModelRole::Id).toLongLong()));
        }
    }

    void aRefusedAddShowsTheLibrarysText()
    {
        CDeviceEditDlg dialog;
        // Each attempt breaks one rule: first a new name at Lobby's address, then Lobby's name at
        // a free address. The text therefore shows which rule refused it.
        fillAddForm(dialog, QStringLiteral("Second lobby"), QStringLiteral("127.0.0.11"));
        QVERIFY(!dialog.onSaveDeviceInfo());
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Device IP Is Exist"));
        fillAddForm(dialog, QStringLiteral("Lobby"), QStringLiteral("127.0.0.92"));
        QVERIFY(!dialog.onSaveDeviceInfo());
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Device Name Is Exist"));
        // The library's code for a full device list.
        QVERIFY(CDeviceTexts::refusalText(-100).contains(QStringLiteral("1000")));
    }

    void theVendorsOfTheLibrarysMask()
    {
        QCOMPARE(CGlobalLogic::instance()->getVendorCap(), 143);
        CDeviceEditDlg dialog;
        QCOMPARE(comboTexts(dialog.vendorBox()),
                 (QStringList{getDefaultVendor(), QStringLiteral("HK"), QStringLiteral("DH"),
                              QStringLiteral("Onvif")}));
        // The vendor's number is kept as item data and differs from its position: entry 3 carries
        // 1. Code that saves the vendor has to use the data and not the index.
        QCOMPARE(dialog.vendorBox()->itemData(3).toInt(), 1);
        QCOMPARE(getDefaultVendor(), QStringLiteral("Quor"));
        // The second entry is compared with cachedCloudName() because the cloud login's name is
        // obtained at run time and not fixed in the dialog.
        QCOMPARE(comboTexts(dialog.loginTypeBox()),
                 (QStringList{QStringLiteral("IP/Domain"), cachedCloudName()}));
    }

    void escapeKeepsTheDialogAndEnterSaves()
    {
        CDeviceEditDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A QDialog closes on Escape by default, so staying visible shows that this dialog handles
        // the key itself.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        fillAddForm(dialog, QStringLiteral("By enter"), QStringLiteral("127.0.0.93"));
        pagetest::GuiThreadSpy added(CGlobalLogic::instance(), &CGlobalLogic::deviceAdded);
        // The key goes to the address field and not to the dialog, so this covers Enter while the
        // user is still typing in the form.
        QTest::keyClick(dialog.addressEdit(), Qt::Key_Return);
        QCOMPARE(added.count(), 1);
        QVERIFY(!dialog.isVisible());
        // Accepted tells the caller that a device was saved; being hidden alone would also fit a
        // cancelled dialog.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        CGlobalLogic::instance()->removeDevice(added.at(0).at(0).value<Pelko_DeviceInfo>().ID);
    }

    void theNameFollowsTheAddressUntilItIsChanged()
    {
        CDeviceEditDlg dialog;
        // The address is typed and not set, and in two parts, to show that the name follows each
        // edit and not just the first one.
        QTest::keyClicks(dialog.addressEdit(), QStringLiteral("127.0"));
        QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("127.0"));
        QTest::keyClicks(dialog.addressEdit(), QStringLiteral(".0.5"));
        QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("127.0.0.5"));
        dialog.nameEdit()->setText(QStringLiteral("Mine"));
        // The address is now 127.0.0.51. The name no longer equals the address it followed, so it
        // stays as the user left it.
        QTest::keyClicks(dialog.addressEdit(), QStringLiteral("1"));
        QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("Mine"));
    }

    // The port is a number a device can listen on, as it is typed and at the save.
    void thePortIsBoundedAsTypedAndSaved()
    {
        CDeviceEditDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        fillAddForm(dialog, QStringLiteral("Port test"), QStringLiteral("127.0.0.94"));
        QLineEdit* port = dialog.portEdit();
        // What is typed, what the field keeps of it, and whether that is a port the save takes. In
        // "70000" the last zero would pass 65535, so 7000 stays; "8a0b0" loses its letters and
        // leaves 800. A zero or an empty field can be left while typing and is refused at the
        // save.
        const struct
        {
            const char* keys;
            const char* kept;
            bool saved;
        } rows[] = {{"70000", "7000", true}, {"8a0b0", "800", true}, {"0", "0", false}, {"", "", false}};
        pagetest::GuiThreadSpy added(CGlobalLogic::instance(), &CGlobalLogic::deviceAdded);
        for (const auto& row : rows) {
            // Select all and Delete empty the field by keys, so the next row starts from nothing
            // and still goes through the field's input checks.
            port->setFocus();
            QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(port, Qt::Key_Delete);
            QTest::keyClicks(port, QString::fromLatin1(row.keys));
            QCOMPARE(port->text(), QString::fromLatin1(row.kept));
            // An accepted port would close the dialog, and the later rows need it open. For these
            // rows the test ends with what the field kept.
            if (row.saved)
                continue;
            pagetest::toasts().clear();
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            QCOMPARE(pagetest::toasts().all(),
                     QStringList{QStringLiteral("Port must be a number from 1 to 65535")});
            QVERIFY(dialog.isVisible());
            // The spy covers the whole loop, so zero means that none of the refused ports reached
            // the library.
            QCOMPARE(added.count(), 0);
        }
        // The last row left the field empty, so these keys make up the whole port.
        QTest::keyClicks(port, QStringLiteral("8000"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(added.count(), 1);
        const auto device = added.at(0).at(0).value<Pelko_DeviceInfo>();
        QCOMPARE(device.Port, 8000);
        CGlobalLogic::instance()->removeDevice(device.ID);
    }

    void editModeShowsAndStoresTheDevice()
    {
        const long gate = pagetest::device(QStringLiteral("Gate"));
        CDeviceEditDlg dialog;
        dialog.setDeviceID(int(gate));
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Device"));
        // Visibility counts only because the dialog was shown above; a hidden dialog would report
        // its buttons as not visible too.
        QVERIFY(!dialog.saveAndContinueButton()->isVisible());
        QVERIFY(!dialog.vendorBox()->isEnabled());
        QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("Gate"));
        QCOMPARE(dialog.addressEdit()->text(), QStringLiteral("127.0.0.12"));
        QCOMPARE(dialog.portEdit()->text(), QStringLiteral("34567"));
        QCOMPARE(dialog.groupBox()->currentText(), QStringLiteral("Site"));
        QVERIFY(dialog.passwordEdit()->echoMode() == QLineEdit::Password);
        dialog.nameEdit()->setText(QStringLiteral("Gate east"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(storedName(gate), QStringLiteral("Gate east"));
        QVERIFY(!dialog.isVisible());
        // Gate gets its old name back for the other tests. The record is read again first, so
        // storing it changes the name and nothing else.
        Pelko_DeviceInfo info;
        initDeviceInfo(&info);
        QVERIFY(CGlobalLogic::instance()->getDeviceInfo(gate, &info) > 0);
        CDeviceTexts::copyField(info.Name, QStringLiteral("Gate"));
        QVERIFY(CGlobalLogic::instance()->editDevice(gate, &info) > 0);
    }

    void theFramelessWindowPaintsItsBandAndMoves()
    {
        CDeviceEditDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The mask leaves the corner pixel out and keeps the centre, which means the window's
        // corner is cut off while its body is whole.
        QVERIFY(!dialog.mask().contains(QPoint(0, 0)));
        QVERIFY(dialog.mask().contains(QPoint(dialog.width() / 2, dialog.height() / 2)));
        const QImage picture = dialog.grab().toImage();
        // Both points lie inside the top margin of 38 pixels, at heights 3 and 33. The band runs
        // from light to darker, so the upper one has more red.
        const QColor top = picture.pixelColor(20, 3);
        const QColor bottom = picture.pixelColor(20, 33);
        QVERIFY2(top.red() > bottom.red() && top.red() > 0xd0, qPrintable(top.name() + " " + bottom.name()));
        QCOMPARE(dialog.contentsMargins(), QMargins(6, 38, 6, 6));
        // A press on the band drags the window (the offscreen platform cannot move it itself).
        const QPoint before = dialog.pos();
        QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(20, 10));
        // Built by hand so that it reports the left button as held during the move, which is how a
        // drag differs from a plain move.
        QMouseEvent move(QEvent::MouseMove, QPointF(60, 40), dialog.mapToGlobal(QPointF(60, 40)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &move);
        QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(60, 40));
        // From the press at (20, 10) to the move at (60, 40) is 40 to the right and 30 down, and
        // the window must move by just that.
        QCOMPARE(dialog.pos(), before + QPoint(40, 30));
    }
};
PAGE_TEST(TestDeviceEditDialog);

// A name that the dialog itself refuses leaves it open with the text kept. A name that reaches the
// library closes it on Save, even when the library refuses it; Save and Continue adds the group,
// empties the field and stays open.
class TestGroupDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void namesAreCheckedBeforeTheyAreAdded()
    {
        CAddGroupDlg dialog;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Group"));
        QCOMPARE(dialog.size(), QSize(350, 200));
        const struct
        {
            QString name;
            QString toast;
        } cases[] = {
            {QString(), QStringLiteral("Input group name!")},
            {QStringLiteral("Bob's"), QStringLiteral("Group name can't contains American single quotes!")},
        };
        // One dialog serves both cases, which works because a refusal leaves it open. The toasts
        // are cleared so that each case sees its own message.
        for (const auto& c : cases) {
            pagetest::toasts().clear();
            dialog.nameEdit()->setText(c.name);
            QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
            QCOMPARE(pagetest::toasts().all(), QStringList{c.toast});
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.nameEdit()->text(), c.name);
        }
    }

    // The group record holds 63 bytes of the name: typing and pasting stop at the last whole
    // character that fits and say so, and what the field holds is stored whole.
    void longNamesStopAtTheLastCharacterThatFits()
    {
        CAddGroupDlg dialog;
        dialog.show();
        QLineEdit* name = dialog.nameEdit();
        // 63 characters are possible when they take one byte each; for wider characters the byte
        // limit is reached sooner.
        QCOMPARE(kit::characterLimit(name), 63);
        QVERIFY2(name->toolTip().contains(QStringLiteral("At most 63 bytes")), qPrintable(name->toolTip()));
        const QString limit = QStringLiteral(
            "Group name Maximum character limit is 63 bytes (a character outside ASCII takes 2 to 4)");
        const QString face = QString::fromUcs4(U"\U0001F600", 1); // four bytes, two UTF-16 units
        // What fits into 63 bytes: 21 characters of three bytes fill them exactly. Of the
        // four-byte ones 15 make 60 bytes, and a sixteenth would need 64. After 62 letters one
        // byte is free, too little for a three-byte character, so that one is dropped whole and
        // not split.
        const struct
        {
            const char* what;
            QString input;
            bool paste;
            QString kept;
        } cases[] = {
            {"300 letters pasted", QString(300, QLatin1Char('g')), true, QString(63, QLatin1Char('g'))},
            {"64 letters typed", QString(64, QLatin1Char('g')), false, QString(63, QLatin1Char('g'))},
            {"22 three-byte characters typed", QString(22, QChar(0x4e2d)), false, QString(21, QChar(0x4e2d))},
            {"40 three-byte characters pasted", QString(40, QChar(0x4e2d)), true, QString(21, QChar(0x4e2d))},
            {"four-byte characters pasted", face.repeated(20), true, face.repeated(15)},
            {"a three-byte character after 62 letters", QString(62, QLatin1Char('g')) + QChar(0x4e2d), false,
             QString(62, QLatin1Char('g'))},
        };
        pagetest::GuiThreadSpy added(CGlobalLogic::instance(), &CGlobalLogic::groupAdded);
        for (const auto& c : cases) {
            name->clear();
            pagetest::toasts().clear();
            if (c.paste) {
                QGuiApplication::clipboard()->setText(c.input);
                QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
            } else {
                pelko::test::typeText(name, c.input);
            }
            QCOMPARE(name->text(), c.kept);
            // Looked up in the list and not compared with it, since input typed past the limit may
            // say so more than once.
            QVERIFY2(pagetest::toasts().all().contains(limit), c.what);
            // What the field shows is what the library stores, byte for byte.
            QTest::mouseClick(dialog.saveAndContinueButton(), Qt::LeftButton);
            QVERIFY2(pagetest::toasts().all().contains(QStringLiteral("Added Success!")), c.what);
            QCOMPARE(added.count(), 1);
            const Pelko_DeviceGroupInfo group = added.at(0).at(0).value<Pelko_DeviceGroupInfo>();
            // Emptied after the record is copied out, so that the count of one holds in each
            // round.
            added.clear();
            QCOMPARE(QByteArray(group.Name), c.kept.toUtf8());
            Pelko_DeviceGroupInfo stored;
            std::memset(&stored, 0, sizeof stored);
            // Asked from the library by id, because the signal's record alone would not show what
            // was stored.
            QCOMPARE(CGlobalLogic::instance()->getGroupInfo(group.ID, &stored), 1);
            QCOMPARE(QByteArray(stored.Name), c.kept.toUtf8());
            // Two pairs of cases keep the same name, the 63 letters and the 21 three-byte
            // characters. Without the removal the second of a pair would be refused as an existing
            // group.
            CGlobalLogic::instance()->removeGroup(group.ID);
        }
    }

    void saveAndContinueAddsAndEmptiesTheField()
    {
        pagetest::GuiThreadSpy added(CGlobalLogic::instance(), &CGlobalLogic::groupAdded);
        CAddGroupDlg dialog;
        dialog.show();
        // Exactly the limit of 63 bytes, and set whole instead of typed, so it shows that the save
        // accepts the longest name and not just that the field stops there.
        const QString longest(63, QLatin1Char('h'));
        dialog.nameEdit()->setText(longest);
        QTest::mouseClick(dialog.saveAndContinueButton(), Qt::LeftButton);
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Added Success!")});
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.nameEdit()->text().isEmpty());
        QCOMPARE(added.count(), 1);
        // QByteArray reads up to the first zero, so equality also shows that the record ends the
        // name properly after 63 bytes.
        QCOMPARE(QByteArray(added.at(0).at(0).value<Pelko_DeviceGroupInfo>().Name), longest.toLatin1());
    }

    // Its buttons are tool buttons: Enter in the name field presses Save, Enter on a button that
    // has the focus presses that one.
    void enterPressesSaveOrTheFocusedButton_data()
    {
        // "focus" picks the widget that gets the key, the name field or Save and Continue.
        // "staysOpen" tells the buttons apart: Save closes the dialog, the other one keeps it.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("name field, Return") << "name" << int(Qt::Key_Return) << false;
        QTest::newRow("name field, keypad Enter") << "name" << int(Qt::Key_Enter) << false;
        QTest::newRow("Save and Continue, Return") << "continue" << int(Qt::Key_Return) << true;
    }
    void enterPressesSaveOrTheFocusedButton()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, staysOpen);
        pagetest::GuiThreadSpy added(CGlobalLogic::instance(), &CGlobalLogic::groupAdded);
        CAddGroupDlg dialog;
        dialog.show();
        dialog.activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus check further down depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.nameEdit()->setFocus();
        // The row's tag makes the name different in each run. The groups stay in the library, and
        // a repeated name would be refused.
        const QString name = QStringLiteral("Entered %1").arg(QTest::currentDataTag());
        QTest::keyClicks(dialog.nameEdit(), name);
        QWidget* target = dialog.nameEdit();
        if (focus == QLatin1String("continue")) {
            target = dialog.saveAndContinueButton();
            target->setFocus();
        }
        QCOMPARE(QApplication::focusWidget(), target);
        // The keypad's Enter comes with its own modifier, as from a real keyboard, so a handler
        // that demands no modifiers would miss it.
        QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(added.count(), 1);
        QCOMPARE(QByteArray(added.at(0).at(0).value<Pelko_DeviceGroupInfo>().Name), name.toLatin1());
        QCOMPARE(dialog.isVisible(), staysOpen);
    }

    void anExistingNameIsRefusedAndSaveCloses()
    {
        pagetest::GuiThreadSpy added(CGlobalLogic::instance(), &CGlobalLogic::groupAdded);
        CAddGroupDlg dialog;
        dialog.show();
        // "Site" passes the dialog's own checks and is refused by the library, which already has a
        // group of that name. Save closes the dialog all the same.
        dialog.nameEdit()->setText(QStringLiteral("Site"));
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Group name exist!")});
        QVERIFY(!dialog.isVisible());
        QCOMPARE(added.count(), 0);
    }
};
PAGE_TEST(TestGroupDialog);

// The editor widgets of the device tables and the delegates that make them. The tests call the
// delegate's methods directly on small models of their own, without a table view, so they see just
// what the delegate moves between cell and editor.
class TestDeviceEditors : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void addressFieldsTakeFourPartsUpTo255()
    {
        CModifyIPWidget editor;
        for (QLineEdit* field : {editor.ipEdit(), editor.submaskEdit(), editor.gatewayEdit()}) {
            // A 0 in an input mask permits a digit without requiring it, so the mask fixes the
            // four groups but would let 256 through. The validator is what bounds each part.
            QCOMPARE(field->inputMask(), QStringLiteral("000.000.000.000"));
            const QValidator* validator = field->validator();
            QVERIFY(validator);
            const struct
            {
                const char* text;
                bool acceptable;
            } cases[] = {{"127.0.0.2", true}, {"255.255.255.0", true}, {"256.1.1.1", false},
                         {"1.1.1", false},    {"1.1.1.300", false},    {"0.0.0.0", true}};
            for (const auto& c : cases) {
                // validate() takes its text and position by reference and may change them, so each
                // case works on a copy.
                QString text = QLatin1String(c.text);
                int pos = 0;
                // Intermediate counts as refused here too: an unfinished "1.1.1" must not be
                // saved, even if more typing could complete it.
                QCOMPARE(validator->validate(text, pos) == QValidator::Acceptable, c.acceptable);
            }
        }
        QCOMPARE(editor.passwordEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(editor.userEdit()->text(), QStringLiteral("admin"));
        // A fresh editor belongs to no row; setEditorData() gives it one.
        QCOMPARE(editor.row(), -1);
    }

    void theDelegateFillsTheEditorFromTheRowAndCentresIt()
    {
        QWidget page;
        CItemModifyIPDelegate delegate(&page);
        QStandardItemModel model;
        // The visible text joins address and port, so the separate values are stored in roles and
        // the editor is filled from those.
        auto* where = new QStandardItem(QStringLiteral("127.0.0.50:34567"));
        where->setData(QStringLiteral("127.0.0.50"), ModelRole::Address);
        where->setData(34567, ModelRole::Port);
        where->setData(QStringLiteral("SER1"), ModelRole::CloudId);
        where->setData(QStringLiteral("00:12:31:a0:00:50"), ModelRole::Mac);
        where->setData(QStringLiteral("255.0.0.0"), ModelRole::Mask);
        where->setData(QStringLiteral("127.0.0.1"), ModelRole::Gateway);
        // An empty row comes first, so the tested index is row 1. That cannot be confused with a
        // row number left at zero.
        model.appendRow(new QStandardItem);
        model.setItem(1, 0, where);
        const QModelIndex index = model.index(1, 0);
        QStyleOptionViewItem option;
        option.rect = QRect(100, 40, 124, 22);
        QWidget viewport;
        QWidget* editor = delegate.createEditor(&viewport, option, index);
        auto* ip = qobject_cast<CModifyIPWidget*>(editor);
        QVERIFY(ip);
        // The editor becomes a child of the page and not of the viewport it was offered. At 170 by
        // 154 it is much larger than a cell, and a child widget is clipped at its parent's edges.
        QCOMPARE(editor->parentWidget(), &page);
        delegate.setEditorData(editor, index);
        QCOMPARE(ip->row(), 1);
        // The key joins serial number and MAC address with an underscore.
        QCOMPARE(ip->key(), QStringLiteral("SER1_00:12:31:a0:00:50"));
        QCOMPARE(ip->ip(), QStringLiteral("127.0.0.50"));
        QCOMPARE(ip->port(), 34567);
        QCOMPARE(ip->submask(), QStringLiteral("255.0.0.0"));
        QCOMPARE(ip->gateway(), QStringLiteral("127.0.0.1"));
        delegate.updateEditorGeometry(editor, option, index);
        // The editor is centred on the cell's width: (124 - 170) / 2 is -23, which moves the left
        // edge from 100 to 77. The top edge stays at the cell's 40.
        QCOMPARE(editor->geometry(), QRect(100 - 23, 40, 170, 154));
        // The model changes only through ipSaved.
        delegate.setModelData(editor, &model, index);
        QCOMPARE(where->text(), QStringLiteral("127.0.0.50:34567"));
    }

    void thePortIsBoundedAsTypedAndSaved()
    {
        CModifyIPWidget editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QSignalSpy saved(&editor, &CModifyIPWidget::ipSaved);
        // The key fits no device, so a change that did get through would not touch the demo world.
        editor.setKey(QStringLiteral("NOSUCH_00:00:00:00:00:00"));
        editor.setPort(34567);
        QLineEdit* port = editor.portEdit();
        port->setFocus();
        QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
        // The typed digits replace the selected port. The fifth 9 would make 99999, above 65535,
        // so the field keeps four.
        QTest::keyClicks(port, QStringLiteral("99999"));
        QCOMPARE(port->text(), QStringLiteral("9999"));
        QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(port, Qt::Key_Delete);
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        // The whole list is compared: the port's message stands alone, without a refusal from the
        // library for the unknown key. The port is therefore checked before the library is asked.
        QCOMPARE(pagetest::toasts().all(),
                 QStringList{QStringLiteral("Port must be a number from 1 to 65535")});
        QCOMPARE(saved.count(), 0);
    }

    void aRefusedChangeShowsTheLibrarysText()
    {
        CModifyIPWidget editor;
        QSignalSpy saved(&editor, &CModifyIPWidget::ipSaved);
        editor.setKey(QStringLiteral("NOSUCH_00:00:00:00:00:00"));
        editor.setIP(QStringLiteral("127.0.0.60"));
        editor.setPort(34567);
        editor.setSubmask(QStringLiteral("255.0.0.0"));
        editor.setGateway(QStringLiteral("127.0.0.1"));
        // The same change is first asked of the library directly to get its code. The test then
        // expects that code's text in the toast, without fixing which refusal it is.
        const int code = CGlobalLogic::instance()->modifyIPWithoutLogin(
            "NOSUCH_00:00:00:00:00:00", "127.0.0.60", 34567, "255.0.0.0", "127.0.0.1", "admin", "");
        // A code above zero would be a success, and the comparison with an error text below would
        // make no sense.
        QVERIFY(code <= 0);
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QCOMPARE(pagetest::toasts().all(), QStringList{CGlobalLogic::errorString(code)});
        QCOMPARE(saved.count(), 0);
    }

    void theGroupComboListsGroupsAndWritesTheId()
    {
        CItemCBGroupDelegate delegate;
        QStandardItemModel model;
        auto* cell = new QStandardItem(QStringLiteral("Site"));
        // The id is left at 0 although the text says "Site". The editor still selects "Site", so
        // the current entry is found by the cell's text and not by its id.
        cell->setData(0, ModelRole::GroupId);
        model.appendRow(cell);
        const QModelIndex index = model.index(0, 0);
        QWidget parent;
        QWidget* editor = delegate.createEditor(&parent, QStyleOptionViewItem(), index);
        auto* combo = qobject_cast<QComboBox*>(editor);
        QVERIFY(combo);
        QVERIFY(comboTexts(combo).contains(QStringLiteral("Default Group")));
        delegate.setEditorData(editor, index);
        QCOMPARE(combo->currentText(), QStringLiteral("Site"));
        // The box keeps each group's id as item data, which is where setModelData() can take it
        // from when it writes text and id to the cell.
        const long site = combo->currentData().toLongLong();
        QVERIFY(site > 0);
        combo->setCurrentIndex(combo->findText(QStringLiteral("Default Group")));
        delegate.setModelData(editor, &model, index);
        QCOMPARE(cell->text(), QStringLiteral("Default Group"));
        QCOMPARE(cell->data(ModelRole::GroupId).toLongLong(), 0);
        // A text that no group has selects nothing.
        cell->setText(QStringLiteral("site"));
        delegate.setEditorData(editor, index);
        QCOMPARE(combo->currentIndex(), -1);
    }

    void theNameEditorCarriesItsRow()
    {
        CItemDeviceNameDelegate delegate;
        QStandardItemModel model(4, 2);
        model.setItem(3, 1, new QStandardItem(QStringLiteral("Yard")));
        const QModelIndex index = model.index(3, 1);
        QWidget parent;
        // The parent widget owns the editor and deletes it at the end of the test. A null result
        // of the cast would mean the delegate made another kind of widget.
        auto* edit = qobject_cast<QLineEdit*>(delegate.createEditor(&parent, QStyleOptionViewItem(), index));
        QVERIFY(edit);
        delegate.setEditorData(edit, index);
        QCOMPARE(edit->text(), QStringLiteral("Yard"));
        edit->clear();
        // The placeholder holds the row number, counted from zero, so whoever receives the editor
        // can tell which row it belongs to. It shows up once the text is empty and does not mix
        // with the name.
        QCOMPARE(edit->placeholderText(), QStringLiteral("3"));
        edit->setText(QStringLiteral("Yard west"));
        delegate.setModelData(edit, &model, index);
        QCOMPARE(model.item(3, 1)->text(), QStringLiteral("Yard west"));
    }
};
PAGE_TEST(TestDeviceEditors);

#include "test_device_dialogs.moc"
