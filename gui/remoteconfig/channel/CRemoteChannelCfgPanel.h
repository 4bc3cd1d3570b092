#pragma once
// CRemoteChannelCfgPanel: a plain form for one remote source of a digital channel (name, device
// type, protocol, remote channel, stream, address, port, user and password) with its own caption
// bar. It loads and writes no record: OK leaves it open, Cancel closes it. The remote channel
// dialog is what the program uses for this job; the panel is kept as a form of its own.
#include <QDialog>
#include <QString>

class CDialogTitle;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CRemoteChannelCfgPanel : public QDialog
{
    Q_OBJECT

public:
    explicit CRemoteChannelCfgPanel(QWidget* parent = nullptr);

    CDialogTitle* m_titlebar = nullptr;
    QLabel* m_lbCfgName = nullptr;
    QLineEdit* m_leCfgName = nullptr;
    QLabel* m_lbDevType = nullptr;
    QComboBox* m_cmbDevType = nullptr;
    QLabel* m_lbProtocal = nullptr;
    QComboBox* m_cmbProtocol = nullptr;
    QLabel* m_lbChannel = nullptr;
    QLineEdit* m_leChannel = nullptr;
    QLabel* m_lbStream = nullptr;
    QComboBox* m_cmbStreamType = nullptr;
    QLabel* m_lbIP = nullptr;
    QLineEdit* m_leIp = nullptr;
    QLabel* m_lbPort = nullptr;
    QLineEdit* m_lePort = nullptr;
    QLabel* m_lbUserName = nullptr;
    QLineEdit* m_leUserName = nullptr;
    QLabel* m_lbPassWord = nullptr;
    QLineEdit* m_lePassword = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;

public slots:
    void onOk();
    void onCancel();

private:
    QString m_text;
};
