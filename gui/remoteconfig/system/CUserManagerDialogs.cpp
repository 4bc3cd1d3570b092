/*
 * Provides the base shared by the user-management dialogs and three of them: delete a group,
 * change a password, modify a user. The page fills a dialog through setUserManagerInfo, where
 * open() takes a private copy of the record and the target of later requests. OK builds a
 * fixed-size request and passes it to send(), which keeps the buffer until the page delivers the
 * result. Each result slot first asks takeResult() whether this dialog is waiting at all. A new
 * opening must come before any sending, because send() uses the device, channel and code that
 * open() stored.
 */
#include "gui/remoteconfig/system/CUserManagerDialogs.h"
#include "gui/remoteconfig/FormKit.h"

#include "gui/app/GlobalLogic.h"
#include "gui/widgets/ByteLimit.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

using namespace configrecords;

namespace {

// The length is bounded by the field size, so a field with no NUL in it is not read past its end.
QString textOfField(const char (&field)[kUserTextSize])
{
    return QString::fromLocal8Bit(field, int(strnlen(field, sizeof field)));
}

// The local 8-bit form of a text, cut to 31 bytes on a character boundary, NUL-terminated.
void putTextField(char (&field)[kUserTextSize], const QString& text)
{
    // The field is cleared first because the copy below adds no terminator. "admin" writes 5 bytes
    // and leaves 27 zeros; even the longest text of 31 bytes leaves the last byte 0.
    std::memset(field, 0, sizeof field);
    const QByteArray bytes = kit::fittingPrefix(text, int(sizeof field) - 1).toLocal8Bit();
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

constexpr int kGroupCount = kMaxGroups;
constexpr int kUserCount = kMaxUsers;

} // namespace

// Returns the 100 right names in a fixed order: 14 single names, Monitor_01 to Monitor_32 at
// indexes 14 to 45, 8 more names, the Replay entries at 54 to 85 and 14 closing names. The display
// texts are paired with them by index, so a table built from this list must keep its order.
QStringList deviceUserRightNames()
{
    QStringList names = {"Account",      "AlarmConfig",   "AlarmIO",        "AutoMaintain",   "Backup",
                         "ChannelTitle", "CommConfig",    "CtrlPanel",      "DefaultConfig",  "DelLog",
                         "EncodeConfig", "GeneralConfig", "ModifyLanguage", "ModifyVideoMode"};
    // The number is padded to two digits, so 7 gives Monitor_07; the lookup compares whole strings
    // and would not match Monitor_7.
    for (int k = 1; k <= 32; ++k)
        names << QStringLiteral("Monitor_%1").arg(k, 2, 10, QLatin1Char('0'));
    names << "NetConfig"
          << "OutputConfig"
          << "PTZControl"
          << "PtzConfig"
          << "QueryLog"
          << "TourConfig"
          << "Record"
          << "RecordConfig";
    for (int k = 1; k <= 15; ++k)
        names << QStringLiteral("Replay_%1").arg(k, 2, 10, QLatin1Char('0'));
    // The order is not numeric here: Replay_16 comes after Replay_20, which puts it at index 73
    // and Replay_17 at 69.
    names << "Replay_17"
          << "Replay_18"
          << "Replay_19"
          << "Replay_20"
          << "Replay_16";
    for (int k = 21; k <= 32; ++k)
        names << QStringLiteral("Replay_%1").arg(k);
    names << "ShutDown"
          << "StorageManager"
          << "SysInfo"
          << "SysUpgrade"
          << "Talk_01"
          << "VideoConfig"
          << "IPCCamera"
          << "DigitalManager"
          << "ColorConfig"
          << "TVadjustConfig"
          << "AlarmOutConfig"
          << "Monitor"
          << "Replay"
          << "ImExport";
    return names;
}

// ---- The shared part ----

CUserManagerDialogBase::CUserManagerDialogBase(QWidget* parent, int width, int height)
    : CFramelessDialog(parent, Family::Deep)
{
    setFixedSize(width, height);
    centreOnScreen();
}

// A dialog destroyed while its request is unanswered still wipes that request.
CUserManagerDialogBase::~CUserManagerDialogBase()
{
    dropPending();
}

QString CUserManagerDialogBase::fieldText(const char (&field)[kUserTextSize])
{
    return textOfField(field);
}

void CUserManagerDialogBase::putField(char (&field)[kUserTextSize], const QString& text)
{
    putTextField(field, text);
}

// Wipes and frees the request. send(), takeResult() and the destructor all go through here, so no
// request buffer is released unwiped. With nothing pending it has no effect.
void CUserManagerDialogBase::dropPending()
{
    if (m_pending && m_pendingLength > 0)
        explicit_bzero(m_pending.get(), size_t(m_pendingLength)); // not left out as a dead store
    m_pending.reset();
    m_pendingLength = 0;
}

// Starts a session on a record, which must be a complete USER_MANAGE_INFO. A null record returns
// false and leaves the earlier target and copy as they were.
bool CUserManagerDialogBase::open(long device, int channel, int configType, const char* userManagerInfo)
{
    if (!userManagerInfo)
        return false;
    m_device = device;
    m_channel = channel;
    m_configType = configType;
    // The dialog works on its own copy, so a re-read by the page while the dialog is open does not
    // change what its lists and indexes refer to.
    m_copy = std::make_unique<USER_MANAGE_INFO>();
    std::memcpy(m_copy.get(), userManagerInfo, sizeof(USER_MANAGE_INFO));
    m_hideDefault = channel != -1;
    return true;
}

// Gives 0 before the first open() and otherwise limits the record's count to the size of the
// array, so loops and index checks built on it stay in bounds.
int CUserManagerDialogBase::groupCount() const
{
    return m_copy ? std::clamp(int(m_copy->groupNum), 0, kGroupCount) : 0;
}

int CUserManagerDialogBase::userCount() const
{
    return m_copy ? std::clamp(int(m_copy->userNum), 0, kUserCount) : 0;
}

// Takes over the request and sends it to the target stored by open(). The length must match the
// buffer, since dropPending() later wipes that many bytes.
void CUserManagerDialogBase::send(std::unique_ptr<char[]> request, int length)
{
    // Kept until its answer: the library never reads a record a later OK has rewritten.
    dropPending();
    m_pending = std::move(request);
    m_pendingLength = length;
    if (CGlobalLogic* facade = CGlobalLogic::instance())
        facade->setDeviceConfig(m_device, m_channel, m_configType, m_pending.get(), length);
}

// Returns true once for each request sent and releases it. The page passes on results by device
// and type only, so a result that arrives when this dialog has nothing pending is ignored by its
// caller.
bool CUserManagerDialogBase::takeResult()
{
    if (!m_pending)
        return false;
    dropPending();
    return true;
}

QToolButton* CUserManagerDialogBase::makeButton(const QString& text)
{
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setObjectName(QStringLiteral("CommonToolButton"));
    button->setFixedSize(90, 30);
    return button;
}

// Limits both characters and bytes, because a character can take several bytes in the local
// encoding: 16 two-byte characters need 32 bytes, one more than fits beside the NUL.
QLineEdit* CUserManagerDialogBase::makeField(int characters, bool password)
{
    auto* edit = new QLineEdit(this);
    kit::limitBytes(edit, kTextBytes, characters);
    if (password)
        formkit::makePasswordField(edit);
    return edit;
}

namespace {

// The equal stretches on both sides centre the pair. The row has no parent until the caller adds
// it to a layout, which then owns it.
QHBoxLayout* buttonRow(QToolButton* first, QToolButton* second)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(first);
    row->addSpacing(20);
    row->addWidget(second);
    row->addStretch();
    return row;
}

// Installs a vertical layout on the dialog and returns the grid inside it. The constructors rely
// on this when they cast layout() to QVBoxLayout to add their buttons; the stretch added last
// keeps those buttons at the bottom.
QGridLayout* formGrid(QWidget* dialog)
{
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(40, 60, 40, 40);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(20);
    outer->addLayout(grid);
    outer->addStretch();
    return grid;
}

} // namespace

// ---- Delete group ----

CUserManagerDeleteGroup::CUserManagerDeleteGroup(QWidget* parent) : CUserManagerDialogBase(parent, 484, 267)
{
    QGridLayout* grid = formGrid(this);
    m_group = new QComboBox(this);
    m_group->setFixedSize(110, 25);
    m_groupName = makeField(16, false);
    m_groupName->setFixedSize(110, 25);
    m_memoLabel = new QLabel(tr("Memo"), this);
    m_memo = makeField(25, false);
    m_memo->setFixedSize(200, 25);
    grid->addWidget(new QLabel(tr("Group"), this), 0, 0);
    grid->addWidget(m_group, 0, 1);
    grid->addWidget(new QLabel(tr("GroupName"), this), 1, 0);
    grid->addWidget(m_groupName, 1, 1);
    grid->addWidget(m_memoLabel, 2, 0);
    grid->addWidget(m_memo, 2, 1);
    // The memo row is created and kept filled by onGroupNameChanged but is not shown.
    m_memoLabel->hide();
    m_memo->hide();
    m_ok = makeButton(tr("OK"));
    m_cancel = makeButton(tr("Cancel"));
    static_cast<QVBoxLayout*>(layout())->addLayout(buttonRow(m_ok, m_cancel));
    connect(m_ok, &QToolButton::clicked, this, &CUserManagerDeleteGroup::onbtnOK);
    connect(m_cancel, &QToolButton::clicked, this, &CUserManagerDeleteGroup::onbtnCancel);
    connect(m_group, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CUserManagerDeleteGroup::onGroupNameChanged);
}

CUserManagerDeleteGroup::~CUserManagerDeleteGroup() = default;

// Fills the list so that entry i is group i of the copy; the other methods use the list index
// directly as the group index. Returns 0 without a record, else 1.
int CUserManagerDeleteGroup::setUserManagerInfo(long deviceID, int channel, int configType,
                                                char* userManagerInfo)
{
    if (!open(deviceID, channel, configType, userManagerInfo))
        return 0;
    // clear() and the first addItem() change the current index; with signals on, the change slot
    // would run while the list is half filled.
    const QSignalBlocker blocker(m_group);
    m_group->clear();
    for (int g = 0; g < groupCount(); ++g) {
        const QString name = fieldText(m_copy->groups[g].name);
        m_group->addItem(name, name);
    }
    m_group->setCurrentIndex(m_group->count() > 0 ? 0 : -1);
    // The blocker is still active, so the fields are filled by a direct call. With no groups the
    // index is -1 and the call clears them.
    onGroupNameChanged(m_group->currentIndex());
    return 1;
}

void CUserManagerDeleteGroup::onGroupNameChanged(int index)
{
    if (index < 0 || index >= groupCount()) {
        m_groupName->clear();
        m_memo->clear();
        return;
    }
    m_groupName->setText(fieldText(m_copy->groups[index].name));
    m_memo->setText(fieldText(m_copy->groups[index].memo));
}

// Sends the selected group exactly as it stands in the copy; text typed into the name or memo
// field plays no part.
void CUserManagerDeleteGroup::onbtnOK()
{
    const int index = m_group->currentIndex();
    if (index < 0 || index >= groupCount())
        return;
    auto request = std::make_unique<char[]>(sizeof(USER_GROUP_INFO));
    std::memcpy(request.get(), &m_copy->groups[index], sizeof(USER_GROUP_INFO));
    // The index is remembered because the selection can change before the result arrives.
    m_deleting = index;
    send(std::move(request), int(sizeof(USER_GROUP_INFO)));
}

void CUserManagerDeleteGroup::onbtnCancel()
{
    close();
}

// The dialog stays open after a success, so another group can be deleted. The page's re-read does
// not reach this copy, so the deleted group is removed from it here.
void CUserManagerDeleteGroup::onUpdateDeleteGroupResult(int result)
{
    if (!takeResult())
        return;
    if (result <= 0) {
        showMessage(tr("Delete Group Failed!"));
        return;
    }
    showMessage(tr("Delete Group Success!"));
    // Every later group moves up one place, so list entry i stays group i of the copy.
    const int count = groupCount();
    if (m_deleting >= 0 && m_deleting < count) {
        // With 4 groups and group 1 deleted, group 2 moves to place 1 and group 3 to place 2;
        // place 3 is then cleared and the count becomes 3.
        for (int g = m_deleting; g + 1 < count; ++g)
            std::memcpy(&m_copy->groups[g], &m_copy->groups[g + 1], sizeof(USER_GROUP_INFO));
        std::memset(&m_copy->groups[count - 1], 0, sizeof(USER_GROUP_INFO));
        m_copy->groupNum = count - 1;
        // Removing the current entry would call the change slot at once; blocking leaves a single
        // refresh at the end, after the copy and the list agree again.
        const QSignalBlocker blocker(m_group);
        m_group->removeItem(m_deleting);
        m_group->setCurrentIndex(m_group->count() > 0 ? 0 : -1);
    }
    m_deleting = -1;
    // Shows the first remaining group, or clears the fields when none is left.
    onGroupNameChanged(m_group->currentIndex());
}

void CUserManagerDeleteGroup::showEvent(QShowEvent* event)
{
    CFramelessDialog::showEvent(event);
}

// ---- Change password ----

CUserManagerModifyPassword::CUserManagerModifyPassword(QWidget* parent)
    : CUserManagerDialogBase(parent, 448, 314)
{
    QGridLayout* grid = formGrid(this);
    m_user = new QComboBox(this);
    m_user->setFixedSize(120, 25);
    m_old = makeField(16, true);
    m_new = makeField(16, true);
    m_confirm = makeField(16, true);
    grid->addWidget(new QLabel(tr("UserName"), this), 0, 0);
    grid->addWidget(m_user, 0, 1);
    const QString labels[3] = {tr("Old Password"), tr("New Password"), tr("Confirm Password")};
    QLineEdit* fields[3] = {m_old, m_new, m_confirm};
    for (int k = 0; k < 3; ++k) {
        fields[k]->setFixedSize(150, 25);
        grid->addWidget(new QLabel(labels[k], this), k + 1, 0);
        grid->addWidget(fields[k], k + 1, 1);
    }
    m_ok = makeButton(tr("OK"));
    m_cancel = makeButton(tr("Cancel"));
    static_cast<QVBoxLayout*>(layout())->addLayout(buttonRow(m_ok, m_cancel));
    connect(m_ok, &QToolButton::clicked, this, &CUserManagerModifyPassword::onbtnOK);
    connect(m_cancel, &QToolButton::clicked, this, &CUserManagerModifyPassword::onbtnCancel);
}

CUserManagerModifyPassword::~CUserManagerModifyPassword() = default;

// Returns -1 without a record, unlike the 0 of the other dialogs here. The three password fields
// are emptied so that nothing typed in an earlier opening remains.
int CUserManagerModifyPassword::setUserManagerInfo(long deviceID, int channel, int configType,
                                                   char* userManagerInfo)
{
    if (!open(deviceID, channel, configType, userManagerInfo))
        return -1;
    m_old->clear();
    m_new->clear();
    m_confirm->clear();
    m_user->clear();
    for (int u = 0; u < userCount(); ++u) {
        const QString name = fieldText(m_copy->users[u].name);
        if (m_hideDefault && name == QStringLiteral("default"))
            continue;
        // The name is also the entry's data and is what the request carries, so it does not matter
        // that skipping "default" shifts entries against record indexes.
        m_user->addItem(name, name);
    }
    return 1;
}

// Checks only that the two new entries agree. The old password is not verified here but travels in
// the request for the device to judge.
void CUserManagerModifyPassword::onbtnOK()
{
    if (m_new->text() != m_confirm->text()) {
        showMessage(tr("The New Password is not the same with the Confirm Password !"));
        return;
    }
    auto request = std::make_unique<char[]>(sizeof(CONF_MODIFY_PSW));
    auto* record = reinterpret_cast<CONF_MODIFY_PSW*>(request.get());
    std::memset(record, 0, sizeof *record);
    putField(record->userName, m_user->currentData().toString());
    putField(record->oldPassword, m_old->text());
    putField(record->newPassword, m_new->text());
    // The request holds both passwords as typed; from here the base owns it and wipes it when the
    // result is taken or another request replaces it.
    send(std::move(request), int(sizeof(CONF_MODIFY_PSW)));
}

void CUserManagerModifyPassword::onbtnCancel()
{
    close();
}

// Closes the dialog only on success; after a failure it stays open with its entries for another
// try. -1 has a message of its own, and 0 and other negative values share the general one.
void CUserManagerModifyPassword::onUpdateModifyPasswordResult(int result)
{
    if (!takeResult())
        return;
    if (result > 0) {
        showMessage(tr("Modify Password Success!"));
        accept();
    } else if (result == -1) {
        showMessage(tr("Unknown Error!"));
    } else {
        showMessage(tr("Modify Password Failed!"));
    }
}

void CUserManagerModifyPassword::showEvent(QShowEvent* event)
{
    CFramelessDialog::showEvent(event);
}

// ---- Modify user ----

CUserManagerModifyUser::CUserManagerModifyUser(QWidget* parent) : CUserManagerDialogBase(parent, 590, 677)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(60, 60, 99, 20);
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(12);
    m_user = new QComboBox(this);
    m_userName = makeField(16, false);
    m_sharable = new QCheckBox(tr("Sharable"), this);
    m_memo = makeField(25, false);
    m_group = new QComboBox(this);
    m_selectAll = new QCheckBox(tr("SelectAll"), this);
    form->addWidget(new QLabel(tr("UserName"), this), 0, 0);
    form->addWidget(m_user, 0, 1);
    form->addWidget(new QLabel(tr("User"), this), 1, 0);
    form->addWidget(m_userName, 1, 1);
    form->addWidget(m_sharable, 1, 2);
    form->addWidget(new QLabel(tr("Memo"), this), 2, 0);
    form->addWidget(m_memo, 2, 1);
    form->addWidget(new QLabel(tr("Group"), this), 3, 0);
    form->addWidget(m_group, 3, 1);
    form->addWidget(m_selectAll, 4, 0);
    outer->addLayout(form);
    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({tr("No."), tr("Authority")});
    m_rights = new QTableView(this);
    m_rights->setModel(m_model);
    m_rights->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rights->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rights->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rights->verticalHeader()->hide();
    // This only draws the indicator; sorting is not enabled, and must not be, because onbtnOK
    // takes row r to be right r of the group.
    m_rights->horizontalHeader()->setSortIndicatorShown(true);
    m_rights->horizontalHeader()->setStretchLastSection(true);
    m_rights->setColumnWidth(0, 70);
    m_rights->setColumnWidth(1, 300);
    outer->addWidget(m_rights, 1);
    m_modify = new QToolButton(this);
    m_modify->setText(tr("Modify"));
    m_modify->setObjectName(QStringLiteral("CommonToolButton"));
    m_modify->setFixedSize(81, 31);
    m_cancel = new QToolButton(this);
    m_cancel->setText(tr("Cancel"));
    m_cancel->setObjectName(QStringLiteral("CommonToolButton"));
    m_cancel->setFixedSize(81, 31);
    outer->addSpacing(20);
    outer->addLayout(buttonRow(m_modify, m_cancel));
    connect(m_modify, &QToolButton::clicked, this, &CUserManagerModifyUser::onbtnOK);
    connect(m_cancel, &QToolButton::clicked, this, &CUserManagerModifyUser::onbtnCancel);
    connect(m_selectAll, &QCheckBox::stateChanged, this, &CUserManagerModifyUser::onIsSelectAll);
    connect(m_user, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CUserManagerModifyUser::onUserNameChanged);
    connect(m_group, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CUserManagerModifyUser::onGroupNameChanged);
}

CUserManagerModifyUser::~CUserManagerModifyUser() = default;

// Judges the trimmed name, so " &bob" is refused like "&bob", while "a&b" passes because & is
// barred only at the start. The test runs on bytes: in an encoding such as GBK the second byte of
// a character can equal a backslash or bracket, and such a name is refused too.
bool CUserManagerModifyUser::isValidUserName(const QString& name)
{
    const QByteArray bytes = name.trimmed().toLocal8Bit();
    if (bytes.isEmpty() || bytes.at(0) == '&')
        return false;
    for (const char c : bytes)
        if (c == '.' || c == '[' || c == ']' || c == '%' || c == '"' || c == '\\')
            return false;
    return true;
}

// Resets the dialog for a new opening and shows the first listed user. Returns 0 without a record,
// else 1.
int CUserManagerModifyUser::setUserManagerInfo(long deviceID, int channel, int configType,
                                               char* userManagerInfo, const UserRightNames& rightNames)
{
    if (!open(deviceID, channel, configType, userManagerInfo))
        return 0;
    {
        // Without the blocker, unticking the box would run onIsSelectAll on the rows left from the
        // last opening.
        const QSignalBlocker blocker(m_selectAll);
        m_selectAll->setChecked(false);
    }
    m_sharable->setChecked(true);
    m_rightNames = rightNames;
    {
        const QSignalBlocker blocker(m_user);
        m_user->clear();
        for (int u = 0; u < userCount(); ++u) {
            const QString name = fieldText(m_copy->users[u].name);
            if (m_hideDefault && name == QStringLiteral("default"))
                continue;
            // The entry carries the record index, because a skipped "default" shifts the
            // positions: in default, admin the entry 0 is admin with data 1.
            m_user->addItem(name, u);
        }
        m_user->setCurrentIndex(m_user->count() > 0 ? 0 : -1);
    }
    // Called by hand because the selection above was made with signals blocked.
    onUserNameChanged(0);
    return 1;
}

// Turns the device's spelling into the display text at the same index. A right missing from the
// table is shown under its raw name.
QString CUserManagerModifyUser::rightText(const QString& name) const
{
    const int at = m_rightNames.names.indexOf(name);
    return at >= 0 && at < m_rightNames.texts.size() ? m_rightNames.texts.at(at) : name;
}

// Lists the rights of the group and ticks those the user also holds. For a group with Backup,
// Monitor_01, Replay_01 and a user holding Monitor_01, three rows appear and only the second is
// ticked. A user's right that the group lacks gets no row, so it cannot be sent back either.
void CUserManagerModifyUser::showRights(int group, int user)
{
    m_model->removeRows(0, m_model->rowCount());
    // onbtnOK reads the right names from this group, so the index has to be set together with the
    // rows it describes.
    m_rightsGroup = group;
    if (group < 0 || group >= groupCount() || user < 0 || user >= userCount())
        return;
    const USER_GROUP_INFO& g = m_copy->groups[group];
    const USER_INFO& u = m_copy->users[user];
    // Both counts come from the record and are limited to the size of the rights arrays.
    const int rights = std::clamp(int(g.rightNum), 0, kMaxRights);
    const int userRights = std::clamp(int(u.rightNum), 0, kMaxRights);
    for (int r = 0; r < rights; ++r) {
        const QString name = fieldText(g.rights[r]);
        auto* number = new QStandardItem(QString::number(r + 1));
        number->setTextAlignment(Qt::AlignCenter);
        number->setCheckable(true);
        bool held = false;
        // Stops at the first match; the comparison uses the raw names, not the translated texts.
        for (int k = 0; k < userRights && !held; ++k)
            held = fieldText(u.rights[k]) == name;
        number->setCheckState(held ? Qt::Checked : Qt::Unchecked);
        auto* text = new QStandardItem(rightText(name));
        text->setTextAlignment(Qt::AlignCenter);
        // Keeps the device's spelling beside the translated text.
        text->setData(name, Qt::UserRole);
        m_model->appendRow({number, text});
    }
}

// Loads the chosen user's name, memo, group and rights from the copy. Edits made for the
// previously shown user are not kept.
void CUserManagerModifyUser::onUserNameChanged(int entry)
{
    if (entry < 0)
        return;
    const int user = entry < m_user->count() ? m_user->itemData(entry).toInt() : 0;
    if (user < 0 || user >= userCount())
        return;
    const USER_INFO& u = m_copy->users[user];
    m_userName->setText(fieldText(u.name));
    m_memo->setText(fieldText(u.memo));
    // The user's group; group 0 when none has its name.
    int group = -1;
    {
        // Refilling the list would otherwise run onGroupNameChanged and build the rights table
        // before the right group is selected; showRights is called once below instead.
        const QSignalBlocker blocker(m_group);
        m_group->clear();
        const QString groupName = fieldText(u.groupName);
        for (int g = 0; g < groupCount(); ++g) {
            const QString name = fieldText(m_copy->groups[g].name);
            m_group->addItem(name, name);
            if (group < 0 && name == groupName)
                group = g;
        }
        if (group < 0)
            group = 0;
        m_group->setCurrentIndex(m_group->count() > 0 ? group : -1);
    }
    // With no groups, -1 empties the table and leaves no group for onbtnOK to take rights from.
    showRights(m_group->count() > 0 ? group : -1, user);
}

// Rebuilds the rights for the newly chosen group; ticks set by hand are replaced by what the copy
// says the user holds.
void CUserManagerModifyUser::onGroupNameChanged(int group)
{
    // Table and group index are reset before the checks, so an early return cannot leave rows
    // belonging to another group.
    m_model->removeRows(0, m_model->rowCount());
    m_rightsGroup = -1;
    const int entry = m_user->currentIndex();
    if (group < 0 || entry < 0)
        return;
    // The user the list names now; by position when no user has that name.
    int user = -1;
    for (int u = 0; u < userCount() && user < 0; ++u)
        if (fieldText(m_copy->users[u].name) == m_user->currentText())
            user = u;
    if (user < 0)
        user = m_user->itemData(entry).toInt();
    showRights(group, user);
}

// Any state other than unchecked ticks all rows. There is no link back: changing a single row
// leaves the box as it is.
void CUserManagerModifyUser::onIsSelectAll(int state)
{
    for (int r = 0; r < m_model->rowCount(); ++r)
        m_model->item(r, 0)->setCheckState(state == Qt::Unchecked ? Qt::Unchecked : Qt::Checked);
}

// Builds a complete user record from the form, not just the changed values, and puts the old name
// beside it.
void CUserManagerModifyUser::onbtnOK()
{
    if (!isValidUserName(m_userName->text())) {
        showMessage(tr("user name can not contain .[ ] %\\  can not begin with &, also can not be empty"));
        return;
    }
    auto request = std::make_unique<char[]>(sizeof(CONF_MODIFYUSER));
    auto* record = reinterpret_cast<CONF_MODIFYUSER*>(request.get());
    std::memset(record, 0, sizeof *record);
    // The old name comes from the list, not from the edit field, so the request still names the
    // existing account when the user is being renamed.
    putField(record->oldName, m_user->currentText());
    USER_INFO& info = record->user;
    putField(info.name, m_userName->text());
    putField(info.memo, m_memo->text());
    putField(info.groupName, m_group->currentData().toString());
    const int user = m_user->currentIndex() >= 0 ? m_user->currentData().toInt() : -1;
    // The form does not show this value, so it is carried over from the copy; otherwise the
    // request would send it as zero.
    if (user >= 0 && user < userCount())
        info.reserved = m_copy->users[user].reserved;
    info.sharable = m_sharable->isChecked() ? 1 : 0;
    info.rightNum = 0;
    const USER_GROUP_INFO* group =
        m_rightsGroup >= 0 && m_rightsGroup < groupCount() ? &m_copy->groups[m_rightsGroup] : nullptr;
    // Ticked rights are packed without gaps: with rows 0 and 2 ticked, right 0 goes to place 0,
    // right 2 to place 1, and rightNum ends at 2. With no valid group, no rights are sent.
    for (int r = 0; r < m_model->rowCount() && group && info.rightNum < kMaxRights; ++r) {
        if (m_model->item(r, 0)->checkState() != Qt::Checked)
            continue;
        // Copies the raw bytes from the group, so the name goes back exactly as it came, without a
        // conversion through the local encoding. The last byte is then forced to 0 in case the
        // source had no terminator.
        std::memcpy(info.rights[info.rightNum], group->rights[r], kUserTextSize);
        info.rights[info.rightNum][kUserTextSize - 1] = 0;
        ++info.rightNum;
    }
    // The whole request: the library stages only the length it is given.
    send(std::move(request), int(sizeof(CONF_MODIFYUSER)));
}

void CUserManagerModifyUser::onbtnCancel()
{
    close();
}

// Success closes the dialog; any failure leaves it open with the form unchanged, so OK can be
// pressed again.
void CUserManagerModifyUser::onUpdateModifyUserResult(int result)
{
    if (!takeResult())
        return;
    if (result > 0) {
        showMessage(tr("Modify User Success!"));
        accept();
    } else if (result == -1) {
        showMessage(tr("Unknown Error!"));
    } else {
        showMessage(tr("Modify User Failed!"));
    }
}

void CUserManagerModifyUser::showEvent(QShowEvent* event)
{
    CFramelessDialog::showEvent(event);
}
