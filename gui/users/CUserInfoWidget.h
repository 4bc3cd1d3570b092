#pragma once
// CUserInfoWidget: the card of one client account on the users page. It shows the account's
// picture, name and masked password; an administrator renames the account or changes its password
// in the card's edit mode and opens the account's rights dialog from its picture. The remove
// button asks the list to remove the account. Names and passwords cross in the local 8-bit form
// (UTF-8) and fit the record's 64-byte fields whole.
#include "PelkoClient.h"
#include "gui/app/PelkoMetaTypes.h"

#include <QString>
#include <QWidget>

class CUserAuthorityWidget;
class QLabel;
class QLineEdit;
class QToolButton;

class CUserInfoWidget : public QWidget
{
    Q_OBJECT

public:
    // Longest text a name or password field takes, in characters.
    static constexpr int kMaxChars = 32;

    explicit CUserInfoWidget(QWidget* parent);

    void loadUser(const Pelko_UserInfo& user);
    Pelko_UserInfo userInfo() const { return m_user; }
    bool isEditMode() const { return m_editing; }

    // The name rule: trimmed and in the local 8-bit form, a name passes when it is empty, or does
    // not begin with "&" and holds none of the characters a file name or the store cannot take.
    // A failing name shows its toast.
    bool checkUserName(const QString& name);

    // The bytes of text in the local 8-bit form, cut at a character boundary to fit a 64-byte field
    // with its terminator.
    static QByteArray fieldText(const QString& text);

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* confirmEdit() const { return m_confirm; }
    QLabel* confirmMark() const { return m_confirmMark; }
    QToolButton* userButton() const { return m_userButton; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }
    QToolButton* removeButton() const { return m_remove; }
    QToolButton* loginMark() const { return m_loginMark; }
    CUserAuthorityWidget* authorityDialog() const { return m_authority; }

signals:
    void showUserAuthority(Pelko_UserInfo user);
    void removeUser(long id);

public slots:
    void onEditPassword();
    void onOK();
    void onCancel();
    void onEditUserAuthority();
    void onConfirmPasswordChanged(const QString& text);
    void onPasswordChanged(const QString& text);
    void onRemove();
    void onSetUserInfo(Pelko_UserInfo user);
    void onEditUserName(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    void setEditMode(bool editing);
    void showMatch(bool match);
    void restoreFields();

    Pelko_UserInfo m_user{};
    QString m_lastValidName;
    bool m_editing = false;
    QToolButton* m_userButton = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QToolButton* m_edit = nullptr;
    QLabel* m_confirmLabel = nullptr;
    QLineEdit* m_confirm = nullptr;
    QLabel* m_confirmMark = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
    QToolButton* m_remove = nullptr;
    QToolButton* m_loginMark = nullptr;
    CUserAuthorityWidget* m_authority = nullptr;
};
