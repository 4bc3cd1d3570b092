#pragma once
// The dialogs of the device users page that add: a group (code 54), which the same dialog also
// changes (code 56), and a user (code 53). Each works on a private copy of the page's record taken
// when the page prepares it, sends its request through the facade and is told the outcome by the
// page. Names follow the device's rule (checkName); every text field stops at 31 bytes of the
// local 8-bit form, so nothing is cut on its way into the 32-byte fields.
#include "gui/remoteconfig/system/CUserManagerDialogs.h"

// The right names the page lends its dialogs: the device's spelling (keys) and, at the same
// index, the display text (labels).
using RightNameTable = UserRightNames;

class CUserManagerAddGroup : public CUserManagerDialogBase
{
    Q_OBJECT

public:
    explicit CUserManagerAddGroup(QWidget* parent = nullptr);
    ~CUserManagerAddGroup() override;

    // 0 without a record; else 1 after filling the dialog for code 54 (add) or 56 (modify).
    int setUserManageInfo(long deviceId, int channel, int code, const configrecords::USER_MANAGE_INFO* record,
                          const RightNameTable* names);

    // The device's group name rule; refused names show the group-name toast.
    static bool checkName(const QString& text);

    QLabel* groupNameLabel() const { return m_groupNameLabel; }
    QComboBox* groupNameBox() const { return m_groupName; }
    QLineEdit* groupEdit() const { return m_group; }
    QLineEdit* memoEdit() const { return m_memo; }
    QCheckBox* selectAllBox() const { return m_selectAll; }
    QStandardItemModel* rightsModel() const { return m_model; }
    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }

public slots:
    void onbtnOK();
    void onbtnCancel();
    void onIsSelectAll(int state);
    void onGroupNameChanged(int index);
    void onUpdateAddGroupResult(int result);
    void onUpdateModifyGroupResult(int result);

private:
    void loadGroup(int index);
    void showResult(int result, const QString& success, const QString& failure);

    QLabel* m_groupNameLabel = nullptr;
    QComboBox* m_groupName = nullptr;
    QLineEdit* m_group = nullptr;
    QLineEdit* m_memo = nullptr;
    QCheckBox* m_selectAll = nullptr;
    QTableView* m_rights = nullptr;
    QStandardItemModel* m_model = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
    RightNameTable m_names;
};

class CUserManagerAddUser : public CUserManagerDialogBase
{
    Q_OBJECT

public:
    explicit CUserManagerAddUser(QWidget* parent = nullptr);
    ~CUserManagerAddUser() override;

    // 0 without a record; else 1 after filling the dialog.
    int setUserManageInfo(long deviceId, int channel, int code, const configrecords::USER_MANAGE_INFO* record,
                          const RightNameTable* names);

    // The device's user name rule; refused names show the user-name toast.
    static bool checkName(const QString& text);

    QLineEdit* userNameEdit() const { return m_userName; }
    QCheckBox* sharableBox() const { return m_sharable; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* confirmEdit() const { return m_confirm; }
    QLineEdit* memoEdit() const { return m_memo; }
    QComboBox* groupBox() const { return m_group; }
    QCheckBox* selectAllBox() const { return m_selectAll; }
    QStandardItemModel* rightsModel() const { return m_model; }
    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }

public slots:
    void onbtnOK();
    void onbtnCancel();
    void onIsSelectAll(int state);
    void onUpdateAddUserResult(int result);
    void onGroupNameChanged(int index);

private:
    // The typed passwords stay no longer than the dialog needs them.
    void clearPasswords();

    QLineEdit* m_userName = nullptr;
    QCheckBox* m_sharable = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QLineEdit* m_memo = nullptr;
    QComboBox* m_group = nullptr;
    QCheckBox* m_selectAll = nullptr;
    QTableView* m_rights = nullptr;
    QStandardItemModel* m_model = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
    RightNameTable m_names;
};
