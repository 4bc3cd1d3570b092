#pragma once
// CUserManageWidget: function page 15, "User Manager", the client's own accounts. It hosts the
// user list.
#include <QWidget>

class CUserListWidget;

class CUserManageWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CUserManageWidget(QWidget* parent);

    CUserListWidget* userList() const { return m_list; }

private:
    CUserListWidget* m_list = nullptr;
};
