#pragma once
// The login dialog: a frameless dialog with a painted title band and rounded corners that logs a
// client user in through the facade, remembering the password enciphered when asked. The account
// kind is not offered as a choice: it comes from the remembered login.
#include "gui/widgets/FramelessLook.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

class CLoginDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CLoginDlg(QWidget* parent = nullptr);

    static QString getLoginLicence();
    void setLoginButtonText(const QString& text);

    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QCheckBox* rememberBox() const { return m_remember; }
    QComboBox* accountBox() const { return m_account; }
    QToolButton* loginButton() const { return m_accept; }
    QToolButton* exitButton() const { return m_cancel; }
    QLabel* registerLabel() const { return m_register; }
    QLabel* noAccountLabel() const { return m_noAccount; }

public slots:
    bool onAccept();
    void onCancel();
    void onAccountTypeChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();

    QLabel* m_accountCaption = nullptr;
    QComboBox* m_account = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_remember = nullptr;
    QLabel* m_noAccount = nullptr;
    QLabel* m_register = nullptr;
    QToolButton* m_accept = nullptr;
    QToolButton* m_cancel = nullptr;
    QLabel* m_licence = nullptr;
};
