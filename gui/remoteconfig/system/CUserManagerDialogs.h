#pragma once
// The dialogs of the device users page that change the device's own user database: modify a
// user (code 55), change a password (57), delete a group (59). Each works on a private copy of the
// page's user-manager record taken when it opens, sends its request through the facade, and is
// told the outcome by the page (which passes on only results for its device and the dialog's
// code). A request record is made fresh for every send and kept until its answer.
#include "gui/widgets/CFramelessDialog.h"
#include "platform/configrecords/DeviceUsers.h"

#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;
class QToolButton;

// The page's right names: the device's raw names and, at the same index, their display texts.
struct UserRightNames
{
    QStringList names;
    QStringList texts;
};

// The 100 right names of the device users page, in its table's order (the devices' own order,
// Replay_20 before Replay_16 included).
QStringList deviceUserRightNames();

// What the three dialogs share: the opening's device, channel and code, the private copy of the
// user database, and the request waiting for its answer.
class CUserManagerDialogBase : public CFramelessDialog
{
    Q_OBJECT

public:
    static constexpr int kTextBytes = configrecords::kUserTextSize - 1;

    long deviceId() const { return m_device; }
    int channel() const { return m_channel; }
    int configType() const { return m_configType; }
    // True from a send until its answer.
    bool awaitingResult() const { return m_pending != nullptr; }
    const configrecords::USER_MANAGE_INFO* copy() const { return m_copy.get(); }

protected:
    CUserManagerDialogBase(QWidget* parent, int width, int height);
    ~CUserManagerDialogBase() override;

    // A record's text field as a string, and a string into a field (cut to 31 bytes on a
    // character boundary, NUL-terminated).
    static QString fieldText(const char (&field)[configrecords::kUserTextSize]);
    static void putField(char (&field)[configrecords::kUserTextSize], const QString& text);

    // Takes device, channel and code and copies the page's record; false for a null record.
    bool open(long device, int channel, int configType, const char* userManagerInfo);
    int groupCount() const;
    int userCount() const;
    // Sends a fresh request of `length` bytes (kept until the answer); the caller fills it first.
    void send(std::unique_ptr<char[]> request, int length);
    // The answer to the request waiting; false (and nothing to do) when none waits.
    bool takeResult();
    // The two buttons of the bottom row, 90 x 30, centred.
    QToolButton* makeButton(const QString& text);
    // A line edit that takes at most `characters` characters and `kTextBytes` bytes in the local
    // 8-bit code page (typing stops there).
    QLineEdit* makeField(int characters, bool password);

    std::unique_ptr<configrecords::USER_MANAGE_INFO> m_copy;
    bool m_hideDefault = false;

private:
    long m_device = -1;
    int m_channel = -1;
    int m_configType = 0;
    std::unique_ptr<char[]> m_pending;
    int m_pendingLength = 0;
    // Requests may carry passwords: zeroed before they are freed.
    void dropPending();
};

class CUserManagerDeleteGroup : public CUserManagerDialogBase
{
    Q_OBJECT

public:
    explicit CUserManagerDeleteGroup(QWidget* parent = nullptr);
    ~CUserManagerDeleteGroup() override;

    // 0 for a null record, else 1 after filling the dialog.
    int setUserManagerInfo(long deviceID, int channel, int configType, char* userManagerInfo);

    QComboBox* groupBox() const { return m_group; }
    QLineEdit* groupNameEdit() const { return m_groupName; }
    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }

public slots:
    void onbtnOK();
    void onbtnCancel();
    void onGroupNameChanged(int index);
    void onUpdateDeleteGroupResult(int result);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* m_group = nullptr;
    QLineEdit* m_groupName = nullptr;
    QLabel* m_memoLabel = nullptr;
    QLineEdit* m_memo = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
    int m_deleting = -1;
};

class CUserManagerModifyPassword : public CUserManagerDialogBase
{
    Q_OBJECT

public:
    explicit CUserManagerModifyPassword(QWidget* parent = nullptr);
    ~CUserManagerModifyPassword() override;

    // -1 for a null record, else 1.
    int setUserManagerInfo(long deviceID, int channel, int configType, char* userManagerInfo);

    QComboBox* userBox() const { return m_user; }
    QLineEdit* oldPasswordEdit() const { return m_old; }
    QLineEdit* newPasswordEdit() const { return m_new; }
    QLineEdit* confirmPasswordEdit() const { return m_confirm; }
    QToolButton* okButton() const { return m_ok; }

public slots:
    void onbtnOK();
    void onbtnCancel();
    void onUpdateModifyPasswordResult(int result);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* m_user = nullptr;
    QLineEdit* m_old = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirm = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
};

class CUserManagerModifyUser : public CUserManagerDialogBase
{
    Q_OBJECT

public:
    explicit CUserManagerModifyUser(QWidget* parent = nullptr);
    ~CUserManagerModifyUser() override;

    // 0 for a null record, else 1 after filling the dialog.
    int setUserManagerInfo(long deviceID, int channel, int configType, char* userManagerInfo,
                           const UserRightNames& rightNames);

    // The name rule of the device: trimmed and in local 8-bit bytes, not empty, not starting with
    // '&', without '.', '[', ']', '%', '"' or '\'.
    static bool isValidUserName(const QString& name);

    QComboBox* userBox() const { return m_user; }
    QLineEdit* userEdit() const { return m_userName; }
    QLineEdit* memoEdit() const { return m_memo; }
    QComboBox* groupBox() const { return m_group; }
    QCheckBox* sharableBox() const { return m_sharable; }
    QCheckBox* selectAllBox() const { return m_selectAll; }
    QTableView* rightsView() const { return m_rights; }
    QStandardItemModel* rightsModel() const { return m_model; }
    QToolButton* modifyButton() const { return m_modify; }

public slots:
    void onbtnOK();
    void onbtnCancel();
    void onIsSelectAll(int state);
    void onUserNameChanged(int entry);
    void onGroupNameChanged(int group);
    void onUpdateModifyUserResult(int result);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showRights(int group, int user);
    QString rightText(const QString& name) const;

    QComboBox* m_user = nullptr;
    QLineEdit* m_userName = nullptr;
    QCheckBox* m_sharable = nullptr;
    QLineEdit* m_memo = nullptr;
    QComboBox* m_group = nullptr;
    QCheckBox* m_selectAll = nullptr;
    QTableView* m_rights = nullptr;
    QStandardItemModel* m_model = nullptr;
    QToolButton* m_modify = nullptr;
    QToolButton* m_cancel = nullptr;
    UserRightNames m_rightNames;
    int m_rightsGroup = -1; // the group whose rights the table lists
};
