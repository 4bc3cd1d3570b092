/*
 * Shows a device's user accounts in a table and starts the operations that change them.
 * onUpdateConfig takes in the first read of the record and remembers its device and channel, which
 * later requests reuse. A button either opens a dialog on a copy of that record or, for Delete
 * User, sends the request from here. Answers come back through onUpdateUserManagerResult, which
 * passes them to the dialogs by signal and calls onRefrush after a success; the fresh record then
 * arrives in onUpdateUserManagerInfo and refills the table.
 */
#include "gui/remoteconfig/system/CUserManagerConfig.h"

#include "gui/app/GlobalLogic.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

using namespace configrecords;

namespace {

// These codes go out as the type of a request and come back as nType in its result, so the switch
// in onUpdateUserManagerResult depends on the same values. 52 is the type the page registers with
// its base, 60 the one onRefrush uses to read the record again.
constexpr int kUserManager = 52;
constexpr int kAddUser = 53;
constexpr int kAddGroup = 54;
constexpr int kModifyUser = 55;
constexpr int kModifyGroup = 56;
constexpr int kModifyPassword = 57;
constexpr int kDeleteUser = 58;
constexpr int kDeleteGroup = 59;
constexpr int kUserManagerInfo = 60;

// One entry of the button column. A null slot means the button is created but hidden and left
// unconnected.
struct Button
{
    const char* objectName;
    const char* text;
    void (CUserManagerConfig::*slot)();
};

// The array order is the order of the buttons from top to bottom. QT_TRANSLATE_NOOP only marks the
// texts for translation; the constructor calls tr() on them, because this table is initialised
// before a translator can be installed.
const Button kButtons[] = {
    {"toolButtonModUser", QT_TRANSLATE_NOOP("CUserManagerConfig", "ModUser"),
     &CUserManagerConfig::onModifyUser},
    {"toolButtonModGroup", QT_TRANSLATE_NOOP("CUserManagerConfig", "ModGroup"),
     &CUserManagerConfig::onModifyGroup},
    {"toolButtonModPassword", QT_TRANSLATE_NOOP("CUserManagerConfig", "ModPassword"),
     &CUserManagerConfig::onModifyPassword},
    {"toolButtonAddUser", QT_TRANSLATE_NOOP("CUserManagerConfig", "AddUser"), &CUserManagerConfig::onAddUser},
    {"toolButtonAddGroup", QT_TRANSLATE_NOOP("CUserManagerConfig", "AddGroup"),
     &CUserManagerConfig::onAddGroup},
    {"toolButtonDeleteUser", QT_TRANSLATE_NOOP("CUserManagerConfig", "DeleteUser"),
     &CUserManagerConfig::onDeleteUser},
    {"toolButtonDeleteGroup", QT_TRANSLATE_NOOP("CUserManagerConfig", "DeleteGroup"),
     &CUserManagerConfig::onDeleteGroup},
    {"toolButtonRefrush", QT_TRANSLATE_NOOP("CUserManagerConfig", "Refresh"), &CUserManagerConfig::onRefrush},
    {"toolButtonCancel", QT_TRANSLATE_NOOP("CUserManagerConfig", "Cancel"), nullptr},
};

// strnlen stops at the end of the field, so a name that fills it without a terminating NUL is
// still read within bounds.
QString nameOf(const char (&field)[kUserTextSize])
{
    return QString::fromLocal8Bit(field, int(strnlen(field, sizeof field)));
}

// The caller owns the item until appendRow hands it to the model.
QStandardItem* centred(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

CUserManagerConfig::CUserManagerConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CUserManagerConfig");
    // The base gets the address of the pointer, not a buffer. This class never assigns m_record
    // itself, yet userCount() and groupCount() read through it without a null check, so it must be
    // set before they run.
    setConfigType(kUserManager, &m_record, int(sizeof(USER_MANAGE_INFO)));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(40, 40, 40, 40);
    m_table = new QTableView(this);
    m_table->setObjectName("tableViewUser");
    m_table->setFixedSize(450, 460);
    grid->addWidget(m_table, 0, 0, 2, 1, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    for (const Button& b : kButtons) {
        auto* button = new QToolButton(this);
        button->setObjectName(b.objectName);
        button->setText(tr(b.text));
        button->setFixedSize(90, 30);
        column->addWidget(button);
        // The hidden entry keeps its own object name, since it leaves the loop before the shared
        // name is set below.
        if (!b.slot) {
            button->hide();
            continue;
        }
        // The connected buttons all share one object name, so the individual name moves to the
        // formName property, where button() looks for it.
        button->setObjectName("CommonToolButton");
        button->setProperty("formName", QString::fromLatin1(b.objectName));
        connect(button, &QToolButton::clicked, this, b.slot);
    }
    column->addStretch();
    grid->addLayout(column, 0, 1, 2, 1);
    grid->setColumnStretch(2, 1);

    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels({tr("No."), tr("User Name"), tr("Group")});
    m_table->setModel(m_model);
    m_table->setColumnWidth(0, 40);
    m_table->setColumnWidth(1, 200);
    m_table->setColumnWidth(2, 200);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);

    // The dialogs are created once, hidden, and reused; each opening fills them anew from the
    // current record.
    m_groupDialog = new CUserManagerAddGroup(this);
    m_groupDialog->hide();
    m_addUserDialog = new CUserManagerAddUser(this);
    m_addUserDialog->hide();
    m_deleteGroupDialog = new CUserManagerDeleteGroup(this);
    m_deleteGroupDialog->hide();
    m_passwordDialog = new CUserManagerModifyPassword(this);
    m_passwordDialog->hide();
    m_modifyUserDialog = new CUserManagerModifyUser(this);
    m_modifyUserDialog->hide();
    m_rightNames = buildRightNameTable();

    // Each result signal goes to the one dialog that sends that kind of request. The group dialog
    // has two connections because it serves both adding and modifying.
    connect(this, &CUserManagerConfig::updateAddUserResult, m_addUserDialog,
            &CUserManagerAddUser::onUpdateAddUserResult);
    connect(this, &CUserManagerConfig::updateAddGroupResult, m_groupDialog,
            &CUserManagerAddGroup::onUpdateAddGroupResult);
    connect(this, &CUserManagerConfig::updateModifyGroupResult, m_groupDialog,
            &CUserManagerAddGroup::onUpdateModifyGroupResult);
    connect(this, &CUserManagerConfig::updateModifyUserResult, m_modifyUserDialog,
            &CUserManagerModifyUser::onUpdateModifyUserResult);
    connect(this, &CUserManagerConfig::updateModifyPasswordResult, m_passwordDialog,
            &CUserManagerModifyPassword::onUpdateModifyPasswordResult);
    connect(this, &CUserManagerConfig::updateDeleteGroupResult, m_deleteGroupDialog,
            &CUserManagerDeleteGroup::onUpdateDeleteGroupResult);
}

// Destroying the unique_ptr would free a request still awaiting its result without wiping it, so
// it is dropped explicitly first.
CUserManagerConfig::~CUserManagerConfig()
{
    dropDeleteRequest();
}

// Builds the texts in the order of the keys, so index i means the same right in both lists. A key
// without a translation comes back from translate() unchanged and is shown as it is.
RightNameTable CUserManagerConfig::buildRightNameTable()
{
    RightNameTable table;
    table.names = deviceUserRightNames();
    for (const QString& key : table.names)
        table.texts << QCoreApplication::translate("CUserManagerConfig", key.toUtf8().constData());
    return table;
}

QToolButton* CUserManagerConfig::button(const char* objectName) const
{
    // Checks both the property and the object name, because the hidden button has no formName.
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->property("formName").toString() == QLatin1String(objectName) ||
            b->objectName() == QLatin1String(objectName))
            return b;
    return nullptr;
}

// The count comes from the record, so it is clamped before it bounds a loop over the fixed array:
// a userNum of -3 gives 0, and one above kMaxUsers gives kMaxUsers.
int CUserManagerConfig::userCount() const
{
    return std::clamp(int(m_record->userNum), 0, kMaxUsers);
}

int CUserManagerConfig::groupCount() const
{
    return std::clamp(int(m_record->groupNum), 0, kMaxGroups);
}

// Accepts only an update of this page's type for the current target. The device and channel are
// stored here because the later requests and the result filter use them, even if ConfigTarget has
// moved on since.
void CUserManagerConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != configType() || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    m_device = lDeviceID;
    m_channel = nChannel;
    // The account named "default" is listed only when the channel is -1.
    m_hideDefault = nChannel != -1;
    fillUserTable();
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CUserManagerConfig::onSaveConfig()
{
    // Every change is an operation of its own: Apply and OK send nothing here.
}

// Rebuilds the whole table from m_record. Rows are not record indexes once "default" is skipped:
// for default, admin, guest the table shows admin as No. 1 and guest as No. 2, while their indexes
// are 1 and 2 counted from 0.
void CUserManagerConfig::fillUserTable()
{
    m_model->removeRows(0, m_model->rowCount());
    for (int u = 0; u < userCount(); ++u) {
        const USER_INFO& user = m_record->users[u];
        const QString name = nameOf(user.name);
        if (m_hideDefault && name == QStringLiteral("default"))
            continue;
        const QString group = nameOf(user.groupName);
        auto* number = centred(QString::number(m_model->rowCount() + 1));
        // The tooltip also serves as data: onDeleteUser reads the name of the selected row from
        // it.
        number->setData(name, Qt::ToolTipRole);
        number->setData(group, Qt::StatusTipRole);
        m_model->appendRow({number, centred(name), centred(group)});
    }
}

// m_record itself is the receive buffer, so it has to stay allocated until the answer arrives.
void CUserManagerConfig::onRefrush()
{
    if (CGlobalLogic* facade = CGlobalLogic::instance())
        facade->getDeviceConfig(m_device, m_channel, kUserManagerInfo, m_record,
                                int(sizeof(USER_MANAGE_INFO)), -1);
}

void CUserManagerConfig::onUpdateUserManagerInfo(long, int, int, char* pConfig, int)
{
    // The answer may point at m_record, which onRefrush passed as the buffer; then there is
    // nothing to copy, and memcpy must not be given overlapping ranges. A null pointer just
    // redraws the table from the present record.
    if (pConfig && pConfig != reinterpret_cast<char*>(m_record))
        std::memcpy(m_record, pConfig, sizeof(USER_MANAGE_INFO));
    fillUserTable();
}

// Opens the dialog only while fewer than kMaxUsers - 1 users are stored and the page is visible.
// exec() runs its own event loop, so results still reach this page and are passed on while the
// dialog is open.
void CUserManagerConfig::onAddUser()
{
    if (userCount() >= kMaxUsers - 1) {
        showMessage(tr("The number of users isn't more than 60 !"));
        return;
    }
    if (!isVisible())
        return;
    m_addUserDialog->setWindowTitle(tr("Add User Dlg"));
    if (m_addUserDialog->setUserManageInfo(m_device, m_channel, kAddUser, m_record, &m_rightNames) > 0)
        m_addUserDialog->exec();
}

void CUserManagerConfig::onAddGroup()
{
    if (groupCount() >= kMaxGroups - 1) {
        showMessage(tr("The number of groups isn't more than 50 !"));
        return;
    }
    if (isVisible() &&
        m_groupDialog->setUserManageInfo(m_device, m_channel, kAddGroup, m_record, &m_rightNames) > 0) {
        m_groupDialog->setWindowTitle(tr("Add Group Dlg"));
        m_groupDialog->exec();
    }
}

// Uses the same dialog as onAddGroup; the code passed in selects between adding and modifying.
void CUserManagerConfig::onModifyGroup()
{
    if (isVisible() &&
        m_groupDialog->setUserManageInfo(m_device, m_channel, kModifyGroup, m_record, &m_rightNames) > 0) {
        m_groupDialog->setWindowTitle(tr("Modify Group Dlg"));
        m_groupDialog->exec();
    }
}

void CUserManagerConfig::onModifyUser()
{
    if (!isVisible())
        return;
    m_modifyUserDialog->setWindowTitle(tr("Modify User Dlg"));
    if (m_modifyUserDialog->setUserManagerInfo(m_device, m_channel, kModifyUser,
                                               reinterpret_cast<char*>(m_record), m_rightNames) > 0)
        m_modifyUserDialog->exec();
}

void CUserManagerConfig::onModifyPassword()
{
    // The test is for more than 0 because this dialog reports a missing record with -1, not 0.
    if (isVisible() && m_passwordDialog->setUserManagerInfo(m_device, m_channel, kModifyPassword,
                                                            reinterpret_cast<char*>(m_record)) > 0) {
        m_passwordDialog->setWindowTitle(tr("Modify Password Dlg"));
        m_passwordDialog->exec();
    }
}

void CUserManagerConfig::onDeleteGroup()
{
    if (isVisible() && m_deleteGroupDialog->setUserManagerInfo(m_device, m_channel, kDeleteGroup,
                                                               reinterpret_cast<char*>(m_record)) > 0) {
        m_deleteGroupDialog->setWindowTitle(tr("Delete Group Dlg"));
        m_deleteGroupDialog->exec();
    }
}

void CUserManagerConfig::onDeleteUser()
{
    const QModelIndexList selected = m_table->selectionModel()->selectedIndexes();
    const int row = selected.isEmpty() ? -1 : selected.last().row();
    if (row < 0 || row >= m_model->rowCount()) {
        showMessage(tr("Please Select One User!"));
        return;
    }
    // The user is looked up by name because a hidden "default" shifts the rows: with default,
    // admin in the record, row 0 is admin but its index is 1. The first user with that name is
    // taken.
    const QString name = m_model->item(row, 0)->data(Qt::ToolTipRole).toString();
    int user = -1;
    for (int u = 0; u < userCount() && user < 0; ++u)
        if (nameOf(m_record->users[u].name) == name)
            user = u;
    if (user < 0)
        user = row;
    if (user >= userCount())
        return;
    // Only answer 0, the Yes button, goes on to the deletion.
    if (CMessageBox::question(window(), tr("Prompt"), tr("Are you sure to delete this User?"), tr("Yes"),
                              tr("No")) != 0)
        return;
    // The request is a separate copy that outlives this call, since a re-read can overwrite
    // m_record in the meantime. An earlier request is wiped before it is replaced.
    dropDeleteRequest();
    m_deleteRequest = std::make_unique<USER_INFO>();
    std::memcpy(m_deleteRequest.get(), &m_record->users[user], sizeof(USER_INFO));
    if (CGlobalLogic* facade = CGlobalLogic::instance())
        facade->setDeviceConfig(m_device, m_channel, kDeleteUser, m_deleteRequest.get(),
                                int(sizeof(USER_INFO)));
}

// Overwrites the request before freeing it; explicit_bzero is used because a plain memset just
// before a free may be optimised away. Calling it with no request does nothing.
void CUserManagerConfig::dropDeleteRequest()
{
    if (m_deleteRequest)
        explicit_bzero(m_deleteRequest.get(), sizeof(USER_INFO));
    m_deleteRequest.reset();
}

void CUserManagerConfig::onUpdateUserManagerResult(long lDeviceID, int, int nType, int nResult)
{
    // Another device's operation is not this page's: no toast, no dialog closes, no re-read.
    if (lDeviceID != m_device)
        return;
    switch (nType) {
    case kAddUser:
        emit updateAddUserResult(nResult);
        break;
    case kAddGroup:
        emit updateAddGroupResult(nResult);
        break;
    case kModifyUser:
        emit updateModifyUserResult(nResult);
        break;
    case kModifyGroup:
        emit updateModifyGroupResult(nResult);
        break;
    case kModifyPassword:
        emit updateModifyPasswordResult(nResult);
        break;
    case kDeleteUser:
        dropDeleteRequest();
        showMessage(nResult > 0 ? tr("Delete User Success!") : tr("Delete User Failed!"));
        break;
    case kDeleteGroup:
        emit updateDeleteGroupResult(nResult);
        break;
    default:
        return;
    }
    // Runs after the dialog has handled its result. A failure changes nothing here, and a type not
    // listed above has already returned.
    if (nResult > 0)
        onRefrush();
}
