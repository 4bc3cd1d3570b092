#include "gui/remoteconfig/channel/CRemoteChannelCfgPanel.h"
#include "gui/widgets/BoundedNumber.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/Skin.h"
#include "gui/widgets/CTitleBar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

CRemoteChannelCfgPanel::CRemoteChannelCfgPanel(QWidget* parent) : QDialog(parent)
{
    setObjectName("CRemoteChannelCfgPanel");
    setWindowTitle("CRemoteChannelCfgPanel");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setStyleSheet("QDialog{border:1px solid black;}");
    resize(300, 280);

    m_titlebar = new CDialogTitle(this);
    m_titlebar->setObjectName("m_titlebar");
    m_titlebar->setMinimumHeight(20);
    m_titlebar->setMaximumHeight(22);
    m_titlebar->setSkinPath(appDirectory() + "/skin");
    m_titlebar->setTitleColor(skinColor(5));
    m_titlebar->setTitle(windowTitle());
    m_titlebar->maxButton()->hide();

    auto label = [&](QLabel*& l, const char* name, const QString& text) {
        l = new QLabel(text, this);
        l->setObjectName(name);
    };
    auto edit = [&](QLineEdit*& e, const char* name) {
        e = new QLineEdit(this);
        e->setObjectName(name);
    };
    label(m_lbCfgName, "m_lbCfgName", tr("CofigureName"));
    edit(m_leCfgName, "m_leCfgName");
    label(m_lbDevType, "m_lbDevType", tr("DeviceType"));
    m_cmbDevType = new QComboBox(this);
    m_cmbDevType->setObjectName("m_cmbDevType");
    m_cmbDevType->addItems({"IPC", "DVR", "HVR"});
    label(m_lbProtocal, "m_lbProtocal", tr("Protocal"));
    m_cmbProtocol = new QComboBox(this);
    m_cmbProtocol->setObjectName("m_cmbProtocol");
    m_cmbProtocol->addItems({"KORVEL", "ONVIF"});
    m_lbProtocal->hide();
    m_cmbProtocol->hide();
    label(m_lbChannel, "m_lbChannel", tr("RemoteChannel"));
    edit(m_leChannel, "m_leChannel");
    kit::boundNumber(m_leChannel, 1, 32, tr("RemoteChannel"));
    label(m_lbStream, "m_lbStream", tr("Stream"));
    m_cmbStreamType = new QComboBox(this);
    m_cmbStreamType->setObjectName("m_cmbStreamType");
    m_cmbStreamType->addItems({tr("Main Stream"), tr("Extern Stream")});
    label(m_lbIP, "m_lbIP", tr("IP"));
    edit(m_leIp, "m_leIp");
    label(m_lbPort, "m_lbPort", tr("Port"));
    edit(m_lePort, "m_lePort");
    m_lePort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]+$"), m_lePort));
    label(m_lbUserName, "m_lbUserName", tr("UserName"));
    edit(m_leUserName, "m_leUserName");
    label(m_lbPassWord, "m_lbPassWord", tr("PassWord"));
    edit(m_lePassword, "m_lePassword");
    m_lePassword->setEchoMode(QLineEdit::Password);
    m_btnOk = new QPushButton(tr("Ok"), this);
    m_btnOk->setObjectName("m_btnOk");
    m_btnCancel = new QPushButton(tr("Cancel"), this);
    m_btnCancel->setObjectName("m_btnCancel");
    for (QPushButton* b : {m_btnOk, m_btnCancel})
        b->setFixedSize(60, 21);

    auto* grid = new QGridLayout;
    grid->addWidget(m_lbCfgName, 0, 0);
    grid->addWidget(m_leCfgName, 0, 1, 1, 3);
    grid->addWidget(m_lbDevType, 1, 0);
    grid->addWidget(m_cmbDevType, 1, 1);
    grid->addWidget(m_lbProtocal, 1, 2);
    grid->addWidget(m_cmbProtocol, 1, 3);
    grid->addWidget(m_lbChannel, 2, 0);
    grid->addWidget(m_leChannel, 2, 1);
    grid->addWidget(m_lbStream, 2, 2);
    grid->addWidget(m_cmbStreamType, 2, 3);
    grid->addWidget(m_lbIP, 3, 0);
    grid->addWidget(m_leIp, 3, 1, 1, 3);
    grid->addWidget(m_lbPort, 4, 0);
    grid->addWidget(m_lePort, 4, 1);
    grid->addWidget(m_lbUserName, 5, 0);
    grid->addWidget(m_leUserName, 5, 1, 1, 3);
    grid->addWidget(m_lbPassWord, 6, 0);
    grid->addWidget(m_lePassword, 6, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    grid->addLayout(buttons, 7, 0, 1, 4);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 8);
    outer->addWidget(m_titlebar);
    outer->addLayout(grid);

    connect(m_btnOk, &QPushButton::clicked, this, &CRemoteChannelCfgPanel::onOk);
    connect(m_btnCancel, &QPushButton::clicked, this, &CRemoteChannelCfgPanel::onCancel);
}

void CRemoteChannelCfgPanel::onOk() {}

void CRemoteChannelCfgPanel::onCancel()
{
    reject();
}
