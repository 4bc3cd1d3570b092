/*
 * Building the page also loads the accounts, through the list's constructor.
 */
#include "gui/users/CUserManageWidget.h"

#include "gui/users/CUserListWidget.h"

#include <QStackedLayout>

CUserManageWidget::CUserManageWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UserManageWidget"));
    // Installed on the page itself, so the list fills it.
    auto* stack = new QStackedLayout(this);
    m_list = new CUserListWidget(this);
    stack->addWidget(m_list);
}
