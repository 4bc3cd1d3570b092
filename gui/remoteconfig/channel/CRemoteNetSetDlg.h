#pragma once
// CRemoteNetSetDlg: the small dialog in which the operator sets the address, mask and gateway of a
// device on a recorder's network, usually one its search found. OK builds the 220-byte address
// change (SDK_IPSetCfg, configuration code 64); the remote channel dialog sends it. Two modes:
// record mode edits a found device's network record; address-only mode knows only an address text.
#include "gui/widgets/CFramelessDialog.h"
#include "platform/configrecords/Channels.h"

#include <QString>

class QLabel;
class QLineEdit;
class QToolButton;

class CRemoteNetSetDlg : public CFramelessDialog
{
    Q_OBJECT

public:
    struct Form
    {
        QLabel* labelIPAddress = nullptr;
        QLineEdit* lineEditIPAddress = nullptr;
        QLabel* labelNetMask = nullptr;
        QLineEdit* lineEditNetMask = nullptr;
        QLabel* labelDefaultGateWay = nullptr;
        QLineEdit* lineEditDefaultGateWay = nullptr;
        QToolButton* toolButtonAuto = nullptr;
        QToolButton* toolButtonOK = nullptr;
        QToolButton* toolButtonCancel = nullptr;
    };

    explicit CRemoteNetSetDlg(QWidget* parent = nullptr);
    ~CRemoteNetSetDlg() override;

    const Form& form() const { return m_ui; }

    // The inputs of one run, set before exec().
    void setAccount(const QString& user, const QString& password);
    void setRecordMode(const configrecords::SDK_CONFIG_NET_COMMON& record);
    // Address-only mode: the record starts zeroed, so no earlier device's name or MAC goes out.
    void setAddressOnlyMode(const QString& address, const uint8_t mask[4], const uint8_t gateway[4]);
    void setKind(int kind) { m_kind = kind; }
    void setRecorderNetwork(const uint8_t address[4], const uint8_t mask[4], const uint8_t gateway[4]);
    void setChannel(int channel) { m_channel = channel; }
    bool addressOnly() const { return m_addressOnly; }

    // The address change an accepted run built; taking it zeroes the dialog's copy (it holds a
    // password).
    void takeRequest(configrecords::SDK_IPSetCfg* out);
    const configrecords::SDK_IPSetCfg& request() const { return m_request; }

    // "a.b.c.d" of four bytes, first octet first.
    static QString dotted(const uint8_t bytes[4]);
    // The text split at its first three dots, each part's low 8 bits (a part that is no number: 0).
    static void parseDotted(const QString& text, uint8_t out[4]);

public slots:
    void onbtnOK();
    void onbtnCancel();
    void onBtnAuto();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Form m_ui;
    bool m_addressOnly = true;
    configrecords::SDK_CONFIG_NET_COMMON m_record{};
    QString m_addressText;
    uint8_t m_mask[4] = {};
    uint8_t m_gateway[4] = {};
    uint8_t m_recorderAddress[4] = {};
    uint8_t m_recorderMask[4] = {};
    uint8_t m_recorderGateway[4] = {};
    QString m_user;
    QString m_password;
    int m_channel = 0;
    int m_kind = 0;
    configrecords::SDK_IPSetCfg m_request{};
};
