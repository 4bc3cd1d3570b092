#pragma once
// CUserAuthorityWidget: the frameless modal dialog "User Rights" of one client account. It shows
// rights 0-9 of the account's word as ten checkable rows; OK hands the record back with the word
// rebuilt from the rows (bits 10 and above cleared), Cancel hands nothing back. An administrator's
// rights are shown read-only. The dialog stores nothing; its card does.
#include "PelkoClient.h"
#include "gui/app/PelkoMetaTypes.h"
#include "gui/widgets/CFramelessDialog.h"

#include <QStringList>

class QCheckBox;
class QStandardItemModel;
class QTableView;
class QToolButton;

class CUserAuthorityWidget : public CFramelessDialog
{
    Q_OBJECT

public:
    static constexpr int kRights = 10;

    explicit CUserAuthorityWidget(QWidget* parent);

    QTableView* table() const { return m_table; }
    QStandardItemModel* model() const { return m_model; }
    QCheckBox* selectAll() const { return m_selectAll; }
    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }
    // The record as loaded (its Right as loaded until OK rebuilds it).
    Pelko_UserInfo userInfo() const { return m_user; }
    // The word the rows give now: bit i for each checked row i.
    int checkedRights() const;

signals:
    void setUserInfo(Pelko_UserInfo user);

public slots:
    void onShowUserAuthority(Pelko_UserInfo user);
    void onBtnOk();
    void onBtnCancel();
    void onStateChangded(int state);

protected:
    // Keeps the place the constructor gave the dialog.
    void showEvent(QShowEvent* event) override;

private:
    QStringList m_rightNames;
    QTableView* m_table = nullptr;
    QCheckBox* m_selectAll = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
    QStandardItemModel* m_model = nullptr;
    Pelko_UserInfo m_user{};
};
