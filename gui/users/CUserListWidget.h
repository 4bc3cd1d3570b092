#pragma once
// CUserListWidget: the "User List" group of the users page: one row with a card per client
// account, in the store's order, then the button that adds an operator account (hidden from the
// fifth card on) and a filler taking the rest of the row.
#include "PelkoClient.h"
#include "gui/app/PelkoMetaTypes.h"

#include <QList>
#include <QWidget>

class CUserInfoWidget;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QToolButton;

class CUserListWidget : public QWidget
{
    Q_OBJECT

public:
    // The row shows the add button only while it holds fewer cards.
    static constexpr int kMaxCards = 5;
    // Names tried for a new operator: "operator", then "operator2" up to this number.
    static constexpr int kMaxOperatorNumber = 254;

    explicit CUserListWidget(QWidget* parent);

    QToolButton* addButton() const { return m_add; }
    QGroupBox* group() const { return m_group; }
    int cardCount() const { return m_count; }
    // The cards in the row, in order.
    QList<CUserInfoWidget*> cards() const;

public slots:
    void onUserAdded(Pelko_UserInfo user);
    void onAddUser();
    void onUserRemoved(long id);

private:
    QGroupBox* m_group = nullptr;
    QHBoxLayout* m_row = nullptr;
    QToolButton* m_add = nullptr;
    QFrame* m_filler = nullptr;
    int m_count = 0;
};
