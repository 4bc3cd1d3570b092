#pragma once
// CDeviceEditDlg: adds a device by hand (device id -1) or changes an added one. The device manager
// page keeps one and sets the device id before each run. A frameless dialog that paints its own
// title band and moves by any spot its fields do not cover.
#include "gui/widgets/CFramelessDialog.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

class CDeviceEditDlg : public CFramelessDialog
{
    Q_OBJECT

public:
    explicit CDeviceEditDlg(QWidget* parent = nullptr);

    void setDeviceID(int id) { m_deviceID = id; }
    int deviceID() const { return m_deviceID; }
    void loadDeviceInfo();
    // Selects the login-type entry of that type; with none the selection stays.
    void selectLoginType(int type);

    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* groupBox() const { return m_group; }
    QComboBox* loginTypeBox() const { return m_loginType; }
    QLineEdit* addressEdit() const { return m_address; }
    QLineEdit* portEdit() const { return m_port; }
    QLineEdit* cloudIdEdit() const { return m_cloudId; }
    QLineEdit* uuidEdit() const { return m_uuid; }
    QLineEdit* ipv6Edit() const { return m_ipv6; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QComboBox* vendorBox() const { return m_vendor; }
    QLabel* vendorLabel() const { return m_vendorLabel; }
    QToolButton* saveAndContinueButton() const { return m_saveAndContinue; }
    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }

public slots:
    void onAccept();
    void onCancel();
    bool onSaveDeviceInfo();
    void onSelectedLoginType(int index);
    void onAddrChanged(const QString& text);
    void onDeviceNameChanged(const QString& text);
    void onCloudIDChanged(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Shows the fields of a login type: 0 address, 2 cloud ID, 4 UUID, 5 IPv6 address.
    void showFieldsOf(int loginType);
    // The login type the shown fields stand for.
    int shownLoginType() const;
    // The first text field whose local 8-bit form does not fit the device record, after its toast.
    bool fieldsFit();
    // "Save And Continue": a device saved, the next one is typed from its name on.
    void onSaveAndContinue();

    int m_deviceID = -1;
    QString m_lastValidName;

    QLineEdit* m_name = nullptr;
    QComboBox* m_group = nullptr;
    QComboBox* m_loginType = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLineEdit* m_address = nullptr;
    QLabel* m_portLabel = nullptr;
    QLineEdit* m_port = nullptr;
    QLabel* m_cloudIdLabel = nullptr;
    QLineEdit* m_cloudId = nullptr;
    QLabel* m_uuidLabel = nullptr;
    QLineEdit* m_uuid = nullptr;
    QLabel* m_ipv6Label = nullptr;
    QLineEdit* m_ipv6 = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_vendorLabel = nullptr;
    QComboBox* m_vendor = nullptr;
    QToolButton* m_saveAndContinue = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
};
