/*
 * Adds a device or edits a stored one through a single form. loadDeviceInfo() fills the form
 * according to m_deviceID, where -1 means an add, and runs at construction, at each show and after
 * each successful save. The login type decides which address fields are visible, and that
 * visibility is itself state: shownLoginType() reads it back when saving. onSaveDeviceInfo()
 * checks the fields, then either adds the device or overwrites the edited parts of its stored
 * record, and the buttons act on its result.
 */
#include "gui/devices/CDeviceEditDlg.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/devices/DeviceTexts.h"
#include "gui/widgets/BoundedNumber.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The login types of the combo's entries.
constexpr int kLoginAddress = 0;
// These numbers are also read from and written to the record's LoginType, so changing one would
// make stored devices open as another type.
constexpr int kLoginCloud = 2;
constexpr int kLoginUuid = 4;
constexpr int kLoginIpv6 = 5;

void showPair(QWidget* label, QWidget* field, bool on)
{
    label->setVisible(on);
    field->setVisible(on);
}

// Width of the group list: it follows the longest name's local 8-bit bytes in steps of ten.
int groupListWidth(int longestBytes)
{
    // A longest name of ten three-byte characters counts 30 bytes and gives 350; above 55 bytes
    // the width stays at 650.
    if (longestBytes <= 25)
        return 250;
    if (longestBytes <= 35)
        return 350;
    if (longestBytes <= 45)
        return 450;
    if (longestBytes <= 55)
        return 550;
    return 650;
}

} // namespace

CDeviceEditDlg::CDeviceEditDlg(QWidget* parent) : CFramelessDialog(parent, Family::Pale)
{
    setObjectName(QStringLiteral("DeviceEditDlg"));
    setContentsMargins(6, 38, 6, 6);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("CEditDeviceDlg"));
    form->resize(481, 424);
    outer->addWidget(form);
    setWindowTitle(tr("Add Device"));
    auto* grid = new QGridLayout(form);
    grid->setSpacing(10);
    grid->setContentsMargins(11, 11, 11, 11);

    // Puts a label and its field on one grid row and returns the label, so that rows which come
    // and go with the login type can be hidden together with their label.
    auto addRow = [&](int row, const char* labelName, const QString& text, QWidget* field,
                      const char* fieldName) {
        auto* label = new QLabel(text, form);
        label->setObjectName(QLatin1String(labelName));
        field->setObjectName(QLatin1String(fieldName));
        field->setMinimumHeight(25);
        field->setMaximumSize(250, 25);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        return label;
    };
    // A length of 0 keeps QLineEdit's own limit, for fields bounded by kit::limitBytes() or
    // checked by fieldsFit() at the save.
    auto lineEdit = [&](int maxLength) {
        auto* edit = new QLineEdit(form);
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        return edit;
    };
    // Name, user and password go into 64-byte record fields: 31 characters, and no more than the
    // 63 bytes the field holds (21 characters of a three-byte script).
    m_name = lineEdit(0);
    kit::limitBytes(m_name, CDeviceTexts::kTextBytes, 31, tr("Device name"));
    addRow(0, "label_4", tr("Device Name:"), m_name, "DeviceName");
    m_group = new QComboBox(form);
    addRow(1, "label_8", tr("Group:"), m_group, "Group");
    m_loginType = new QComboBox(form);
    addRow(2, "label_5", tr("Login Type:"), m_loginType, "LoginType");
    m_address = lineEdit(64);
    m_addressLabel = addRow(3, "labelAddr", tr("IP/Domain:"), m_address, "IPorDomain");
    m_port = lineEdit(5);
    // Five digits also allow numbers such as 70000, so the range is bounded apart from the length.
    // onSaveDeviceInfo() asks numberRefusal() about the same field.
    kit::boundNumber(m_port, 1, 65535, tr("Port"));
    m_portLabel = addRow(4, "labelPort", tr("Port:"), m_port, "Port");
    m_cloudId = lineEdit(16);
    // Lets only hexadecimal digits in. Which lengths are complete is decided at the save, since
    // every shorter text must be allowed while typing.
    m_cloudId->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9a-fA-F]+$")), m_cloudId));
    m_cloudIdLabel = addRow(5, "labelCloudID", cachedCloudName(), m_cloudId, "CloudID");
    // The login type combo has no entry for a UUID or an IPv6 address: these two rows show up only
    // for a stored device that uses one.
    m_uuid = lineEdit(0);
    m_uuidLabel = addRow(6, "labelUUID", tr("UID"), m_uuid, "lineEditUUID");
    m_ipv6 = lineEdit(0);
    m_ipv6Label = addRow(7, "labelIPV6Address", tr("IPV6 Address"), m_ipv6, "lineEditIPV6Address");
    m_user = lineEdit(0);
    kit::limitBytes(m_user, CDeviceTexts::kTextBytes, 31, tr("User name"));
    addRow(8, "label_2", tr("UserName:"), m_user, "UserName");
    m_password = lineEdit(0);
    kit::limitBytes(m_password, CDeviceTexts::kTextBytes, 31, tr("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    addRow(9, "label_3", tr("Password:"), m_password, "Password");
    m_vendor = new QComboBox(form);
    m_vendorLabel = addRow(10, "labelVendor", tr("Vendor:"), m_vendor, "comboBoxVendor");

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    m_saveAndContinue = new QToolButton(form);
    m_saveAndContinue->setObjectName(QStringLiteral("SaveAndContinueBtn"));
    m_saveAndContinue->setText(tr("Save And Continue"));
    m_saveAndContinue->setMinimumSize(130, 35);
    m_ok = new QToolButton(form);
    m_ok->setObjectName(QStringLiteral("AcceptBtn"));
    m_ok->setText(tr("OK"));
    m_ok->setMinimumSize(80, 33);
    m_cancel = new QToolButton(form);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_cancel->setText(tr("Cancel"));
    m_cancel->setMinimumSize(80, 33);
    // All three buttons end up with this shared object name, which replaces the ones set above.
    for (QToolButton* button : {m_saveAndContinue, m_ok, m_cancel}) {
        buttons->addWidget(button);
        button->setObjectName(QStringLiteral("CommonToolButton"));
    }
    grid->addLayout(buttons, 11, 0, 1, 2);

    QWidget* order[] = {m_name, m_group,    m_loginType, m_address,         m_port, m_cloudId,
                        m_user, m_password, m_vendor,    m_saveAndContinue, m_ok,   m_cancel};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The order matters: loadDeviceInfo() selects the address entry as index 0 and the cloud entry
    // as index 1.
    m_loginType->addItem(tr("IP/Domain"), kLoginAddress);
    m_loginType->addItem(cachedCloudName(), kLoginCloud);
    const int mask = CGlobalLogic::instance()->getVendorCap();
    const struct
    {
        int bit;
        QString text;
        int vendor;
    } vendors[] = {{0x1, getDefaultVendor(), 0},    {0x4, QStringLiteral("HK"), 2},
                   {0x8, QStringLiteral("DH"), 3},  {0x2, tr("Onvif"), 1},
                   {0x20, QStringLiteral("JC"), 5}, {0x40, QStringLiteral("iCatch"), 6}};
    // Offers the vendors whose bit is set in the library's mask, in the order of the table. A mask
    // of 0x5 has bits 0x1 and 0x4, which gives the entries for vendors 0 and 2.
    for (const auto& v : vendors) {
        if (mask & v.bit)
            m_vendor->addItem(v.text, v.vendor);
    }
    m_vendor->setCurrentIndex(0);
    // With one entry there is nothing to choose. The hidden combo still supplies its vendor number
    // to onSaveDeviceInfo().
    if (m_vendor->count() <= 1)
        showPair(m_vendorLabel, m_vendor, false);
    showPair(m_cloudIdLabel, m_cloudId, false);
    showPair(m_uuidLabel, m_uuid, false);
    showPair(m_ipv6Label, m_ipv6, false);

    connect(m_ok, &QToolButton::clicked, this, &CDeviceEditDlg::onAccept);
    connect(m_cancel, &QToolButton::clicked, this, &CDeviceEditDlg::onCancel);
    connect(m_saveAndContinue, &QToolButton::clicked, this, &CDeviceEditDlg::onSaveAndContinue);
    connect(m_loginType, &QComboBox::currentIndexChanged, this, &CDeviceEditDlg::onSelectedLoginType);
    // textEdited fires for the user's edits only, so the setText() calls in loadDeviceInfo() do
    // not copy an address over the device name.
    for (QLineEdit* field : {m_address, m_cloudId, m_uuid, m_ipv6})
        connect(field, &QLineEdit::textEdited, this, &CDeviceEditDlg::onAddrChanged);
    // textChanged also fires for setText(), so a name copied from the address by onAddrChanged()
    // goes through the same character check.
    connect(m_name, &QLineEdit::textChanged, this, &CDeviceEditDlg::onDeviceNameChanged);
    m_deviceID = -1;
    // Comes after the combos are filled and the slots connected, because it selects entries and
    // relies on those slots to follow.
    loadDeviceInfo();
}

// Does nothing for a type the combo does not offer, as findData() then gives -1; setting that
// index would leave the combo without a selection.
void CDeviceEditDlg::selectLoginType(int type)
{
    const int index = m_loginType->findData(type);
    if (index >= 0)
        m_loginType->setCurrentIndex(index);
}

void CDeviceEditDlg::loadDeviceInfo()
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    // The groups are read anew at each load, so the list follows groups added or removed since.
    // Clearing it drops the selection, which both branches below set again.
    m_group->clear();
    int longest = 0;
    for (const CDeviceTexts::Group& group : CDeviceTexts::groups()) {
        m_group->addItem(group.name, qlonglong(group.id));
        longest = std::max(longest, int(group.name.toLocal8Bit().size()));
    }
    m_group->view()->setMinimumWidth(groupListWidth(longest));

    if (m_deviceID == -1) {
        setWindowTitle(tr("Add Device"));
        m_saveAndContinue->show();
        m_loginType->setEnabled(true);
        m_loginType->setCurrentIndex(0);
        // Called directly because setCurrentIndex(0) emits nothing when the index is already 0,
        // and the fields of an earlier edit would stay visible.
        showFieldsOf(kLoginAddress);
        m_port->setText(getDefaultPort());
        m_user->setText(getDefaultUser());
        m_password->setText(getDefaultPwd());
        for (QLineEdit* field : {m_name, m_address, m_cloudId, m_uuid, m_ipv6})
            field->clear();
        m_group->setCurrentIndex(0);
        m_vendor->setEnabled(true);
        m_lastValidName.clear();
    } else {
        m_vendor->setEnabled(false);
        setWindowTitle(tr("Edit Device"));
        m_saveAndContinue->hide();
        Pelko_DeviceInfo device;
        std::memset(&device, 0, sizeof device);
        if (logic->getDeviceInfo(m_deviceID, &device) <= 0) {
            showMessage(tr("Read Device Info Error!"));
        } else {
            // findData() gives -1 for a vendor that is not offered; max() turns that into the
            // first entry.
            m_vendor->setCurrentIndex(std::max(0, m_vendor->findData(device.Vendor)));
            // A stored login type of -1 is shown as a plain address; onSaveDeviceInfo() leaves the
            // -1 in the record.
            switch (device.LoginType) {
            case -1:
            case kLoginAddress:
            case kLoginCloud:
                selectLoginType(device.LoginType == kLoginCloud ? kLoginCloud : kLoginAddress);
                showFieldsOf(device.LoginType == kLoginCloud ? kLoginCloud : kLoginAddress);
                break;
            case kLoginUuid:
            case kLoginIpv6:
                // The combo finds no entry for these types and keeps its index, so showFieldsOf()
                // alone makes the type visible to shownLoginType().
                selectLoginType(device.LoginType);
                showFieldsOf(device.LoginType);
                break;
            default:
                m_loginType->setCurrentIndex(0);
                break;
            }
            m_port->setText(QString::number(device.Port));
            m_user->setText(CDeviceTexts::fieldText(device.UserName));
            // Decoded as it is written (local 8-bit): read as Latin-1, a password of other letters
            // than ASCII would be stored back changed by the next OK.
            m_password->setText(CDeviceTexts::fieldText(device.Password));
            m_name->setText(CDeviceTexts::fieldText(device.Name));
            // strnlen() bounds the read at 64 bytes, so a field filled to its end without a
            // terminating zero is not read past.
            const QString address = QString::fromLatin1(device.Address, int(strnlen(device.Address, 64)));
            const QString cloudId = QString::fromLatin1(device.CloudID, int(strnlen(device.CloudID, 64)));
            m_address->setText(address);
            m_cloudId->setText(cloudId);
            // The library keeps a UUID in the cloud ID field and an IPv6 address in the address.
            m_uuid->setText(device.LoginType == kLoginUuid ? cloudId : QString());
            m_ipv6->setText(device.LoginType == kLoginIpv6 ? address : QString());
            // Only a device of vendor 0 may change its login type; for the others the combo is
            // locked.
            m_loginType->setEnabled(device.Vendor == 0);
            // A device whose group is no longer in the list shows the first group, and a save then
            // stores that one.
            m_group->setCurrentIndex(std::max(0, m_group->findData(qlonglong(device.GroupID))));
            m_lastValidName = m_name->text();
        }
    }

    // Comes last because both branches above set the login type's index and enabled state, which a
    // cloud account overrides: the cloud entry is fixed and the group cannot be changed.
    if (CDeviceTexts::isCloudLogin()) {
        m_group->setEnabled(false);
        m_loginType->setCurrentIndex(1);
        m_loginType->setEnabled(false);
        if (m_deviceID != -1)
            m_cloudId->setEnabled(false);
    }
}

// Shows the rows of one login type and hides the others. The port belongs to two types, address
// and IPv6. shownLoginType() depends on the UUID and IPv6 rows being hidden for all other types.
void CDeviceEditDlg::showFieldsOf(int loginType)
{
    showPair(m_addressLabel, m_address, loginType == kLoginAddress);
    showPair(m_portLabel, m_port, loginType == kLoginAddress || loginType == kLoginIpv6);
    showPair(m_cloudIdLabel, m_cloudId, loginType == kLoginCloud);
    showPair(m_uuidLabel, m_uuid, loginType == kLoginUuid);
    showPair(m_ipv6Label, m_ipv6, loginType == kLoginIpv6);
    if (loginType == kLoginCloud)
        m_cloudIdLabel->setText(cachedCloudName());
}

int CDeviceEditDlg::shownLoginType() const
{
    // A device stored with a UUID or an IPv6 address keeps its login type: the combo offers
    // neither, but its fields are the ones shown.
    if (!m_uuid->isHidden())
        return kLoginUuid;
    // isHidden() tells whether the field itself was hidden. isVisible() would also be false while
    // the whole dialog is not on screen, and the stored type would be lost.
    if (!m_ipv6->isHidden())
        return kLoginIpv6;
    return m_loginType->currentData().toInt();
}

// Choosing an entry for a stored UUID or IPv6 device hides its special field, and from then on
// shownLoginType() follows the combo.
void CDeviceEditDlg::onSelectedLoginType(int index)
{
    const int type = m_loginType->itemData(index).toInt();
    if (type == kLoginAddress || type == kLoginCloud || type == kLoginUuid || type == kLoginIpv6)
        showFieldsOf(type);
}

// Lets the device name follow the address while the name is still the beginning of what is typed.
// With the name "192.1", typing "192.16" makes the name "192.16"; a name such as "Door" stays. An
// empty name is the beginning of any text and is filled at once. Deleting characters does not
// shorten the name, because the typed text is then no longer than it.
void CDeviceEditDlg::onAddrChanged(const QString& text)
{
    const QByteArray name = m_name->text().trimmed().toLocal8Bit();
    const QByteArray typed = text.toLocal8Bit();
    if (name.size() < typed.size() && typed.startsWith(name))
        m_name->setText(text);
}

void CDeviceEditDlg::onCloudIDChanged(const QString& text)
{
    onAddrChanged(text);
}

void CDeviceEditDlg::onDeviceNameChanged(const QString& text)
{
    if (!CDeviceTexts::hasRefusedNameChar(text)) {
        m_lastValidName = text;
        return;
    }
    showMessage(CDeviceTexts::refusedNameText());
    // Puts back the last accepted name. This emits textChanged and enters the slot again, where
    // the accepted name passes the test and ends the recursion.
    m_name->setText(m_lastValidName);
}

// Refuses the first text that is too long for its record field. The device name is tested earlier
// in onSaveDeviceInfo(), and the cloud ID is held to 16 characters by its line edit. The literals
// are only marked for translation in the table; tr() translates them when a message is needed.
bool CDeviceEditDlg::fieldsFit()
{
    const struct
    {
        QLineEdit* field;
        const char* name;
    } fields[] = {{m_address, QT_TR_NOOP("IP/Domain")},
                  {m_uuid, QT_TR_NOOP("UID")},
                  {m_ipv6, QT_TR_NOOP("IPV6 Address")},
                  {m_user, QT_TR_NOOP("User name")},
                  {m_password, QT_TR_NOOP("Password")}};
    for (const auto& f : fields) {
        if (!CDeviceTexts::fitsField(f.field->text())) {
            showMessage(CDeviceTexts::limitText(tr(f.name)));
            return false;
        }
    }
    return true;
}

// Returns true only when the library took the device. Each refusal shows its message and returns
// before the library is asked to store anything, with the form left as typed.
bool CDeviceEditDlg::onSaveDeviceInfo()
{
    const int loginType = shownLoginType();
    const long group = m_group->currentData().toLongLong();
    QString address = m_address->text();
    const int port = m_port->text().toInt();
    const QString name = m_name->text();
    const QString cloudId = m_cloudId->text();
    const QString password = m_password->text();
    const QString uuid = m_uuid->text();
    const QString ipv6 = m_ipv6->text();
    QString key;

    if (name.isEmpty()) {
        showMessage(tr("Device name is Empty!"));
        return false;
    }
    if (!CDeviceTexts::fitsField(name)) {
        showMessage(CDeviceTexts::limitText(tr("Device name")));
        return false;
    }
    switch (loginType) {
    case kLoginCloud:
        // The validator allows any number of hex digits up to 16; only 10, 12 or 16 make a
        // complete ID.
        if (cloudId.size() != 10 && cloudId.size() != 12 && cloudId.size() != 16) {
            showMessage(tr("Wrong serial format!"));
            return false;
        }
        // The ID 0123456789 becomes the key 0123456789_000000000000. Only addDevice() uses the
        // key; an edit writes the bare ID into the record.
        key = QStringLiteral("%1_000000000000").arg(cloudId);
        break;
    case kLoginUuid:
        if (uuid.isEmpty()) {
            showMessage(tr("Input UUID!"));
            return false;
        }
        key = uuid;
        break;
    case kLoginIpv6:
        if (ipv6.isEmpty()) {
            showMessage(tr("Input ipv6 address!"));
            return false;
        }
        // An IPv6 address travels in the address field, which is where loadDeviceInfo() reads it
        // back from.
        address = ipv6;
        break;
    case kLoginAddress:
        if (address.isEmpty()) {
            showMessage(tr("Input IP or Domain!"));
            return false;
        }
        break;
    default:
        break;
    }
    // The port goes to the device as it is shown: a number a device can listen on.
    if (loginType == kLoginAddress || loginType == kLoginIpv6) {
        const QString refusal = kit::numberRefusal(m_port);
        if (!refusal.isEmpty()) {
            showMessage(refusal);
            return false;
        }
    }
    if (m_user->text().isEmpty()) {
        showMessage(tr("User name is Empty!"));
        return false;
    }
    if (!fieldsFit())
        return false;
    const int vendor = m_vendor->currentData().toInt();

    CGlobalLogic* logic = CGlobalLogic::instance();
    int result;
    // The device as the lists know it: its stored name for an edit, the new one for an add.
    QString known = name;
    if (m_deviceID > 0) {
        // The edit starts from the stored record, so the parts this form does not change, such as
        // the vendor, go back as they were.
        Pelko_DeviceInfo device;
        initDeviceInfo(&device);
        logic->getDeviceInfo(m_deviceID, &device);
        known = CDeviceTexts::fieldText(device.Name);
        CDeviceTexts::copyField(device.UserName, m_user->text());
        CDeviceTexts::copyField(device.Password, password);
        CDeviceTexts::copyField(device.Name, name);
        CDeviceTexts::copyField(device.Address, address);
        // A record with login type -1 keeps both that type and its cloud ID. For the others the
        // cloud ID field takes the UUID of a UUID device, else the cloud ID from the form.
        if (device.LoginType != -1) {
            device.LoginType = loginType;
            if (loginType == kLoginAddress || loginType == kLoginIpv6 || loginType == kLoginCloud)
                CDeviceTexts::copyField(device.CloudID, cloudId);
            else if (loginType == kLoginUuid)
                CDeviceTexts::copyField(device.CloudID, uuid);
        }
        device.Port = port;
        device.GroupID = int32_t(group);
        result = logic->editDevice(m_deviceID, &device);
    } else {
        result =
            logic->addDevice(group, loginType, address, port, key, m_user->text(), password, name, vendor);
    }
    if (result <= 0) {
        CDeviceTexts::tellRefusal(result, known, m_deviceID <= 0);
        return false;
    }
    // After an add this clears the form for the next device; after an edit it shows the record as
    // the library now holds it.
    loadDeviceInfo();
    return true;
}

void CDeviceEditDlg::onSaveAndContinue()
{
    if (!onSaveDeviceInfo())
        return;
    // The fields are cleared for the next device, which starts with its name: the keyboard goes
    // there, not on in the field typed last, and comes back to the dialog if the save took it.
    m_name->setFocus(Qt::OtherFocusReason);
    if (!isActiveWindow())
        activateWindow();
}

void CDeviceEditDlg::onAccept()
{
    // The dialog closes only after a successful save, so a refused entry can be corrected in
    // place.
    if (onSaveDeviceInfo())
        accept();
}

void CDeviceEditDlg::onCancel()
{
    reject();
}

void CDeviceEditDlg::keyPressEvent(QKeyEvent* event)
{
    // Only Enter does something here: Escape must not throw away what was typed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        onAccept();
    // Every key is accepted and the base class is not called, so QDialog's own key handling does
    // not run for keys that reach the dialog.
    event->accept();
}

void CDeviceEditDlg::showEvent(QShowEvent* event)
{
    // Loaded before the base class shows the dialog, so it appears with the current groups and the
    // device that m_deviceID names now.
    loadDeviceInfo();
    CFramelessDialog::showEvent(event);
    // The dialog is kept and shown again for each add or edit: each run starts with the keyboard
    // in its name field, not wherever the last run left it (a list, a button).
    if (!event->spontaneous())
        m_name->setFocus(Qt::OtherFocusReason);
}
