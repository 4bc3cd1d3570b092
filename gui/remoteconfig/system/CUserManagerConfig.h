#pragma once
// CUserManagerConfig: the "User Manager" tab of the tool manager, the device's own user accounts
// and groups. Each show reads the whole user database (code 52) and lists the users; every change
// is an operation of its own (codes 53 to 59) sent by the page (Delete User) or by one of its five
// dialogs, and after each success the page reads the database again (code 60). Nothing is saved
// through the page's save. Results come from the window for any device: only those of the
// device the page last read act (the others toast nothing and close no dialog).
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/system/CUserManagerAddDialogs.h"

#include <memory>

class QStandardItemModel;
class QTableView;
class QToolButton;

class CUserManagerConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CUserManagerConfig(QWidget* parent = nullptr);
    ~CUserManagerConfig() override;

    // The 100 right names and their texts (translated in this class's context).
    static RightNameTable buildRightNameTable();

    const RightNameTable& rightNameTable() const { return m_rightNames; }
    configrecords::USER_MANAGE_INFO* record() const { return m_record; }
    long deviceId() const { return m_device; }
    int channel() const { return m_channel; }
    QTableView* userTable() const { return m_table; }
    QStandardItemModel* userModel() const { return m_model; }
    QToolButton* button(const char* objectName) const;
    CUserManagerAddGroup* groupDialog() const { return m_groupDialog; }
    CUserManagerAddUser* addUserDialog() const { return m_addUserDialog; }
    CUserManagerDeleteGroup* deleteGroupDialog() const { return m_deleteGroupDialog; }
    CUserManagerModifyPassword* passwordDialog() const { return m_passwordDialog; }
    CUserManagerModifyUser* modifyUserDialog() const { return m_modifyUserDialog; }

signals:
    void updateDeleteGroupResult(int result);
    void updateAddUserResult(int result);
    void updateAddGroupResult(int result);
    void updateModifyGroupResult(int result);
    void updateModifyUserResult(int result);
    void updateModifyPasswordResult(int result);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onUpdateUserManagerResult(long lDeviceID, int nChannel, int nType, int nResult);
    void onAddUser();
    void onAddGroup();
    void onModifyUser();
    void onModifyGroup();
    void onModifyPassword();
    void onDeleteUser();
    void onDeleteGroup();
    void onRefrush();
    void onUpdateUserManagerInfo(long lDeviceID, int nChannel, int nType, char* pConfig, int nResult);

private:
    void fillUserTable();
    int userCount() const;
    int groupCount() const;
    void dropDeleteRequest();

    configrecords::USER_MANAGE_INFO* m_record = nullptr;
    long m_device = -1;
    int m_channel = -1;
    bool m_hideDefault = false;
    RightNameTable m_rightNames;
    QTableView* m_table = nullptr;
    QStandardItemModel* m_model = nullptr;
    CUserManagerAddGroup* m_groupDialog = nullptr;
    CUserManagerAddUser* m_addUserDialog = nullptr;
    CUserManagerDeleteGroup* m_deleteGroupDialog = nullptr;
    CUserManagerModifyPassword* m_passwordDialog = nullptr;
    CUserManagerModifyUser* m_modifyUserDialog = nullptr;
    std::unique_ptr<configrecords::USER_INFO> m_deleteRequest; // kept until its result
};
