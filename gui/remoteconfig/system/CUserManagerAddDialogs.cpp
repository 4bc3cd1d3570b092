/*
 * Implements the dialogs that add or modify a user group and add a user. Both work alike:
 * setUserManageInfo opens the dialog on a user database record and fills the form from m_copy, OK
 * checks the input and builds a zeroed fixed-size request, and send takes that request over. The
 * outcome arrives later in a result slot, which closes the dialog on success and leaves it open
 * for another try otherwise. The rights table carries no keys of its own: a row's position is the
 * index into the rights array it was filled from, so rows must not be reordered.
 */
#include "gui/remoteconfig/system/CUserManagerAddDialogs.h"
#include "gui/remoteconfig/FormKit.h"

#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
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

// The operation code given at opening decides the group dialog's mode: 56 edits an existing group,
// any other code fills the form for a new one. The result slots accept an answer only under their
// own code.
constexpr int kAddGroup = 54;
constexpr int kModifyGroup = 56;

// The device's rule on names: trimmed and in local 8-bit bytes, not empty, not starting with '&',
// without '.', '[', ']', '%', '"' or '\'.
bool validName(const QString& text)
{
    // The test works on encoded bytes, not characters. In a multi-byte code page such as GBK a
    // character's second byte can equal '[' or '\', and such a name is refused as well.
    const QByteArray bytes = text.trimmed().toLocal8Bit();
    // The empty test comes first so that at(0) has a byte to read. Because of the trimming, blanks
    // alone count as empty and "  &a" is still refused for its '&'.
    if (bytes.isEmpty() || bytes.at(0) == '&')
        return false;
    for (const char c : bytes)
        if (c == '.' || c == '[' || c == ']' || c == '%' || c == '"' || c == '\\')
            return false;
    return true;
}

// names and texts are parallel lists. A key that is not listed, or whose position has no text, is
// shown as it is, so every right gets a readable row even without a table.
QString rightText(const RightNameTable& names, const QString& key)
{
    const int at = names.names.indexOf(key);
    return at >= 0 && at < names.texts.size() ? names.texts.at(at) : key;
}

// The header texts are translated in the dialog's own context.
QTableView* rightsView(QWidget* parent, QStandardItemModel* model, const char* context)
{
    model->setHorizontalHeaderLabels(
        {QCoreApplication::translate(context, "No."), QCoreApplication::translate(context, "Authority")});
    auto* view = new QTableView(parent);
    view->setObjectName("tableViewRight");
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    // Shows the header's arrow, but sorting is not enabled on the view. The OK handlers match row
    // numbers to array positions, so sorting the rows would send the wrong rights.
    view->horizontalHeader()->setSortIndicatorShown(true);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setColumnWidth(0, 70);
    view->setColumnWidth(1, 300);
    return view;
}

// The tick box sits on the number cell in column 0, which is where checkAll and rowChecked look
// for it. The number is for display and starts at 1, while rows count from 0.
void appendRight(QStandardItemModel* model, int number, const QString& text, bool checked)
{
    auto* first = new QStandardItem(QString::number(number));
    first->setTextAlignment(Qt::AlignCenter);
    first->setCheckable(true);
    first->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    auto* second = new QStandardItem(text);
    second->setTextAlignment(Qt::AlignCenter);
    model->appendRow({first, second});
}

// Takes the state as QCheckBox::stateChanged delivers it, an int; anything but Unchecked, partly
// checked included, ticks all rows.
void checkAll(QStandardItemModel* model, int state)
{
    for (int r = 0; r < model->rowCount(); ++r)
        model->item(r, 0)->setCheckState(state == Qt::Unchecked ? Qt::Unchecked : Qt::Checked);
}

// A row without an item in column 0 counts as not ticked.
bool rowChecked(QStandardItemModel* model, int row)
{
    return model->item(row, 0) && model->item(row, 0)->checkState() == Qt::Checked;
}

// The layout is created without a parent and belongs to the caller until addLayout takes it over.
// The stretches at both ends keep the buttons centred.
QHBoxLayout* buttonRow(QToolButton* ok, QToolButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addSpacing(40);
    row->addWidget(cancel);
    row->addStretch();
    return row;
}

// Sets a minimum size and not a fixed one, so a longer translation can widen the label.
QLabel* fixedLabel(QWidget* parent, const QString& text, const char* name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setMinimumSize(75, 25);
    return label;
}

} // namespace

// ---- Group ----

CUserManagerAddGroup::CUserManagerAddGroup(QWidget* parent) : CUserManagerDialogBase(parent, 522, 647)
{
    setObjectName("CUserManagerAddGroup");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 60, 40, 40);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    m_groupNameLabel = fixedLabel(this, tr("GroupName"), "labelGroupName");
    m_groupName = new QComboBox(this);
    m_groupName->setObjectName("comboBoxGroupName");
    m_groupName->setFixedWidth(110);
    m_group = makeField(15, false);
    m_group->setObjectName("lineEditGroup");
    m_group->setFixedSize(110, 25);
    m_memo = makeField(25, false);
    m_memo->setObjectName("lineEditDescribe");
    m_memo->setFixedSize(170, 25);
    m_selectAll = formkit::checkBox(this, "checkBoxSelectAll", tr("SelectAll"));
    grid->addWidget(m_groupNameLabel, 0, 0);
    grid->addWidget(m_groupName, 0, 1);
    grid->addWidget(fixedLabel(this, tr("Group"), "labelGroup"), 1, 0);
    grid->addWidget(m_group, 1, 1);
    grid->addWidget(fixedLabel(this, tr("Memo"), "labelDescribe"), 2, 0);
    grid->addWidget(m_memo, 2, 1, 1, 2);
    grid->addWidget(m_selectAll, 3, 0);
    grid->setColumnStretch(2, 1);
    outer->addLayout(grid);
    m_model = new QStandardItemModel(0, 2, this);
    m_rights = rightsView(this, m_model, "CUserManagerAddGroup");
    outer->addWidget(m_rights, 1);
    m_ok = makeButton(tr("OK"));
    m_cancel = makeButton(tr("Cancel"));
    outer->addSpacing(16);
    outer->addLayout(buttonRow(m_ok, m_cancel));

    connect(m_ok, &QToolButton::clicked, this, &CUserManagerAddGroup::onbtnOK);
    connect(m_cancel, &QToolButton::clicked, this, &CUserManagerAddGroup::onbtnCancel);
    connect(m_selectAll, &QCheckBox::stateChanged, this, &CUserManagerAddGroup::onIsSelectAll);
    // currentIndexChanged has more than one overload in Qt 5; qOverload selects the one that
    // passes the index.
    connect(m_groupName, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CUserManagerAddGroup::onGroupNameChanged);
}

CUserManagerAddGroup::~CUserManagerAddGroup() = default;

bool CUserManagerAddGroup::checkName(const QString& text)
{
    if (validName(text))
        return true;
    showMessage(tr("group name can not contain .[ ] %\\   can not begin with &, also can not be empty"));
    return false;
}

// Returns 0 when the base class refuses to open on this record, with the form left as it was, and
// 1 once the form is filled. The steps depend on their order: names first, as the rows are
// labelled from them, then the rows, then the ticks.
int CUserManagerAddGroup::setUserManageInfo(long deviceId, int channel, int code,
                                            const USER_MANAGE_INFO* record, const RightNameTable* names)
{
    if (!open(deviceId, channel, code, reinterpret_cast<const char*>(record)))
        return 0;
    m_names = names ? *names : RightNameTable{};
    {
        // Without the blocker, unticking the box would run onIsSelectAll on the rows of the
        // previous opening.
        const QSignalBlocker blocker(m_selectAll);
        m_selectAll->setChecked(false);
    }
    const bool modify = code == kModifyGroup;
    {
        // clear and addItem change the current index, and each change would call loadGroup while
        // the table still holds the old rows. The signals are blocked here and loadGroup is called
        // once at the end.
        const QSignalBlocker blocker(m_groupName);
        m_groupName->clear();
        if (modify) {
            for (int g = 0; g < groupCount(); ++g) {
                // Items are added in record order, so the combo box index is also the index into
                // m_copy->groups. The name is stored as item data too, from where onbtnOK takes
                // it.
                const QString name = fieldText(m_copy->groups[g].name);
                m_groupName->addItem(name, name);
            }
            m_groupName->setCurrentIndex(m_groupName->count() > 0 ? 0 : -1);
        }
    }
    m_groupNameLabel->setVisible(modify);
    m_groupName->setVisible(modify);
    m_model->removeRows(0, m_model->rowCount());
    // The count comes from the record, so it is limited to the size of the rights array before it
    // is used as a loop bound.
    const int rights = std::clamp(int(m_copy->rightNum), 0, kMaxRights);
    for (int r = 0; r < rights; ++r)
        appendRight(m_model, r + 1, rightText(m_names, fieldText(m_copy->rights[r])), false);
    // Sets ticks on existing rows, so it has to follow the loop that adds them. When adding a
    // group the index has no meaning beyond not being negative.
    loadGroup(0);
    return 1;
}

// Fills the fields and ticks for one of three cases: a new group starts empty with all rights
// ticked, a modify without a group at this index is empty with none ticked, and an existing group
// shows its own name, memo and rights.
void CUserManagerAddGroup::loadGroup(int index)
{
    // The combo box reports -1 when it has no current item.
    if (index < 0 || !m_copy)
        return;
    if (configType() != kModifyGroup) {
        m_group->clear();
        m_memo->clear();
        checkAll(m_model, Qt::Checked);
        return;
    }
    if (index >= groupCount()) {
        m_group->clear();
        m_memo->clear();
        checkAll(m_model, Qt::Unchecked);
        return;
    }
    const USER_GROUP_INFO& group = m_copy->groups[index];
    m_group->setText(fieldText(group.name));
    m_memo->setText(fieldText(group.memo));
    const int held = std::clamp(int(group.rightNum), 0, kMaxRights);
    // The table lists all rights of the device while the group holds just its own, so they are
    // matched by name and not by position. With device rights a, b, c, d and a group holding d and
    // b, rows 1 and 3 are ticked.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QString name = fieldText(m_copy->rights[r]);
        bool granted = false;
        for (int k = 0; k < held && !granted; ++k)
            granted = fieldText(group.rights[k]) == name;
        m_model->item(r, 0)->setCheckState(granted ? Qt::Checked : Qt::Unchecked);
    }
}

void CUserManagerAddGroup::onGroupNameChanged(int index)
{
    loadGroup(index);
}

void CUserManagerAddGroup::onIsSelectAll(int state)
{
    checkAll(m_model, state);
}

void CUserManagerAddGroup::onbtnOK()
{
    if (!m_copy || !checkName(m_group->text()))
        return;
    const bool modify = configType() == kModifyGroup;
    // Modifying sends a larger structure, which wraps the group together with the name it had
    // before.
    const size_t length = modify ? sizeof(CONF_MODIFYGROUP) : sizeof(USER_GROUP_INFO);
    auto request = std::make_unique<char[]>(length);
    // Unused rights and the rest of each text field go out as zeros.
    std::memset(request.get(), 0, length);
    USER_GROUP_INFO* group = reinterpret_cast<USER_GROUP_INFO*>(request.get());
    if (modify) {
        auto* change = reinterpret_cast<CONF_MODIFYGROUP*>(request.get());
        // Names the group to change by its name in the record, while group->name below takes the
        // edited text. Renaming "ops" to "staff" sends groupName "ops" and group.name "staff".
        putField(change->groupName, m_groupName->currentData().toString());
        // Redirects the pointer to the group inside the wrapper, so the code below fills either
        // structure in the same way.
        group = &change->group;
    }
    putField(group->memo, m_memo->text());
    putField(group->name, m_group->text());
    group->rightNum = 0;
    // Ticked rights are packed to the front: rows 0 and 3 become rights[0] and rights[1], and
    // rightNum ends at 2. It serves as the write position during the loop.
    for (int r = 0; r < m_model->rowCount() && group->rightNum < kMaxRights; ++r) {
        if (!rowChecked(m_model, r))
            continue;
        // Copies the device's own key from the record, not the translated text in the table. The
        // last byte is then set to zero, so a key that fills its field still ends.
        std::memcpy(group->rights[group->rightNum], m_copy->rights[r], kUserTextSize);
        group->rights[group->rightNum][kUserTextSize - 1] = 0;
        ++group->rightNum;
    }
    // The buffer's ownership passes to send, so request must not be used after this line.
    send(std::move(request), int(length));
}

void CUserManagerAddGroup::onbtnCancel()
{
    close();
}

// Shared by the add and modify answers. A result above 0 is success and closes the dialog, -1 is
// reported as an unknown error, and any other value, 0 included, as failure. The last two keep the
// dialog open with the input in place.
void CUserManagerAddGroup::showResult(int result, const QString& success, const QString& failure)
{
    // A result that takeResult does not accept is ignored, without a message and without closing
    // the dialog.
    if (!takeResult())
        return;
    if (result > 0) {
        showMessage(success);
        accept();
    } else if (result == -1) {
        showMessage(tr("Unknown Error!"));
    } else {
        showMessage(failure);
    }
}

void CUserManagerAddGroup::onUpdateAddGroupResult(int result)
{
    // The code test keeps the answer to a modify from being reported as an added group;
    // onUpdateModifyGroupResult makes the reverse test.
    if (configType() == kAddGroup)
        showResult(result, tr("Add Group Success!"), tr("Add Group Failed!"));
}

void CUserManagerAddGroup::onUpdateModifyGroupResult(int result)
{
    if (configType() == kModifyGroup)
        showResult(result, tr("Modify Group Success!"), tr("Modify Group Failed!"));
}

// ---- User ----

CUserManagerAddUser::CUserManagerAddUser(QWidget* parent) : CUserManagerDialogBase(parent, 549, 679)
{
    setObjectName("CUserManagerAddUser");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 60, 40, 40);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    m_userName = makeField(15, false);
    m_userName->setObjectName("lineEditUserName");
    m_userName->setFixedSize(120, 25);
    m_sharable = formkit::checkBox(this, "checkBoxSharable", tr("Sharable"));
    m_sharable->setChecked(true);
    m_password = makeField(16, true);
    m_password->setObjectName("lineEditUserPassword");
    m_confirm = makeField(16, true);
    m_confirm->setObjectName("lineEditConfirmPassword");
    m_memo = makeField(25, false);
    m_memo->setObjectName("lineEditDescribe");
    m_group = new QComboBox(this);
    m_group->setObjectName("comboBoxGroup");
    m_selectAll = formkit::checkBox(this, "checkBoxSelectAll", tr("SelectAll"));
    for (QLineEdit* edit : {m_password, m_confirm, m_memo})
        edit->setFixedSize(120, 25);
    m_group->setFixedSize(120, 25);
    grid->addWidget(fixedLabel(this, tr("UserName"), "labelUserName"), 0, 0);
    grid->addWidget(m_userName, 0, 1);
    grid->addWidget(m_sharable, 0, 2, 1, 2);
    grid->addWidget(fixedLabel(this, tr("UserPassword"), "labelUserPassword"), 1, 0);
    grid->addWidget(m_password, 1, 1);
    grid->addWidget(fixedLabel(this, tr("ConfirmPassword"), "labelConfirmPassword"), 1, 2);
    grid->addWidget(m_confirm, 1, 3);
    grid->addWidget(fixedLabel(this, tr("Memo"), "labelDescribe"), 2, 0);
    grid->addWidget(m_memo, 2, 1);
    grid->addWidget(fixedLabel(this, tr("Group"), "labelGroup"), 3, 0);
    grid->addWidget(m_group, 3, 1);
    grid->addWidget(m_selectAll, 4, 0);
    outer->addLayout(grid);
    m_model = new QStandardItemModel(0, 2, this);
    m_rights = rightsView(this, m_model, "CUserManagerAddUser");
    outer->addWidget(m_rights, 1);
    m_ok = makeButton(tr("OK"));
    m_cancel = makeButton(tr("Cancel"));
    outer->addSpacing(16);
    outer->addLayout(buttonRow(m_ok, m_cancel));

    connect(m_ok, &QToolButton::clicked, this, &CUserManagerAddUser::onbtnOK);
    connect(m_cancel, &QToolButton::clicked, this, &CUserManagerAddUser::onbtnCancel);
    connect(m_selectAll, &QCheckBox::stateChanged, this, &CUserManagerAddUser::onIsSelectAll);
    connect(m_group, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CUserManagerAddUser::onGroupNameChanged);
}

CUserManagerAddUser::~CUserManagerAddUser() = default;

bool CUserManagerAddUser::checkName(const QString& text)
{
    if (validName(text))
        return true;
    showMessage(tr("user name can not contain .[ ] %\\  can not begin with &, also can not be empty"));
    return false;
}

// Resets the form for a new user, so nothing typed in an earlier opening, passwords included, is
// left over. Returns 0 without touching the form when the base class refuses to open, otherwise 1.
int CUserManagerAddUser::setUserManageInfo(long deviceId, int channel, int code,
                                           const USER_MANAGE_INFO* record, const RightNameTable* names)
{
    if (!open(deviceId, channel, code, reinterpret_cast<const char*>(record)))
        return 0;
    {
        const QSignalBlocker blocker(m_selectAll);
        m_selectAll->setChecked(false);
    }
    m_sharable->setChecked(true);
    m_names = names ? *names : RightNameTable{};
    m_userName->clear();
    m_password->clear();
    m_confirm->clear();
    m_memo->clear();
    {
        // Holds back the index changes while the list is rebuilt; the rights are loaded by the
        // direct call below, when all groups are in place.
        const QSignalBlocker blocker(m_group);
        m_group->clear();
        for (int g = 0; g < groupCount(); ++g) {
            const QString name = fieldText(m_copy->groups[g].name);
            m_group->addItem(name, name);
        }
        m_group->setCurrentIndex(m_group->count() > 0 ? 0 : -1);
    }
    onGroupNameChanged(m_group->currentIndex());
    return 1;
}

// Rebuilds the table from the chosen group's rights, so a user can be given at most what the group
// holds. Ticks the operator changed are lost when another group is chosen.
void CUserManagerAddUser::onGroupNameChanged(int index)
{
    if (index < 0 || !m_copy)
        return;
    m_model->removeRows(0, m_model->rowCount());
    if (index >= groupCount())
        return;
    const USER_GROUP_INFO& group = m_copy->groups[index];
    const int rights = std::clamp(int(group.rightNum), 0, kMaxRights);
    const int known = std::clamp(int(m_copy->rightNum), 0, kMaxRights);
    // Row k has to stand for group.rights[k], which is why a right unknown to the device is still
    // given a row: skipping it would shift all later rows against the array that onbtnOK copies
    // from.
    for (int k = 0; k < rights; ++k) {
        const QString name = fieldText(group.rights[k]);
        // A right the device's own list does not hold is offered unchecked.
        bool listed = false;
        for (int r = 0; r < known && !listed; ++r)
            listed = fieldText(m_copy->rights[r]) == name;
        appendRight(m_model, k + 1, rightText(m_names, name), listed);
    }
}

void CUserManagerAddUser::onIsSelectAll(int state)
{
    checkAll(m_model, state);
}

void CUserManagerAddUser::onbtnOK()
{
    if (!m_copy || !checkName(m_userName->text()))
        return;
    // Compared before the request is built, so on a mismatch nothing is sent and the entries
    // remain for correction.
    if (m_password->text() != m_confirm->text()) {
        showMessage(tr("The Password is not the same with the Confirm Password !"));
        return;
    }
    auto request = std::make_unique<char[]>(sizeof(USER_INFO));
    std::memset(request.get(), 0, sizeof(USER_INFO));
    auto* user = reinterpret_cast<USER_INFO*>(request.get());
    putField(user->memo, m_memo->text());
    putField(user->name, m_userName->text());
    putField(user->password, m_password->text());
    putField(user->groupName, m_group->currentData().toString());
    user->sharable = m_sharable->isChecked() ? 1 : 0;
    user->rightNum = 0;
    const int index = m_group->currentIndex();
    // Without a chosen group the request goes out with no rights and rightNum 0.
    if (index >= 0 && index < groupCount()) {
        const USER_GROUP_INFO& group = m_copy->groups[index];
        // k walks the group's rights and rightNum the user's, so unticked rows leave no gaps: with
        // rows 0 and 2 ticked, rights 0 and 2 of the group become rights 0 and 1 of the user.
        // rightNum cannot pass k, so the limit on k covers both arrays.
        for (int k = 0; k < m_model->rowCount() && k < kMaxRights; ++k) {
            if (!rowChecked(m_model, k))
                continue;
            std::memcpy(user->rights[user->rightNum], group.rights[k], kUserTextSize);
            user->rights[user->rightNum][kUserTextSize - 1] = 0;
            ++user->rightNum;
        }
    }
    send(std::move(request), int(sizeof(USER_INFO)));
}

void CUserManagerAddUser::onbtnCancel()
{
    // Emptied before closing, so the passwords do not stay in the fields of a closed dialog.
    clearPasswords();
    close();
}

void CUserManagerAddUser::clearPasswords()
{
    m_password->clear();
    m_confirm->clear();
}

// Needs no code test, as this dialog has a single kind of request. The passwords are cleared only
// on success; after a failure they stay, and the user can press OK again without retyping them.
void CUserManagerAddUser::onUpdateAddUserResult(int result)
{
    if (!takeResult())
        return;
    if (result > 0) {
        showMessage(tr("Add User Success!"));
        clearPasswords();
        accept();
    } else if (result == -1) {
        showMessage(tr("Unknown Error!"));
    } else {
        showMessage(tr("Add User Failed!"));
    }
}
