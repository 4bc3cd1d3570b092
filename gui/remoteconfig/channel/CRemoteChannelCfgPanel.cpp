/*
 * Builds the whole form in the constructor: first the window's look and its caption bar, then the
 * labels and inputs, then the layouts, and last the two button connections. The widgets are
 * children of the dialog, which deletes them, and they are kept in public members, so other code
 * can fill or read them directly. None of the methods here reads an input back.
 */
#include "gui/remoteconfig/channel/CRemoteChannelCfgPanel.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/Skin.h"
#include "gui/remoteconfig/FormKit.h"
#include "gui/widgets/CTitleBar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

CRemoteChannelCfgPanel::CRemoteChannelCfgPanel(QWidget* parent) : QDialog(parent)
{
    setObjectName("CRemoteChannelCfgPanel");
    setWindowTitle("CRemoteChannelCfgPanel");
    // Without a system frame the window has no caption of its own, so m_titlebar supplies one, and
    // the style sheet's one-pixel border marks the edge.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setStyleSheet("QDialog{border:1px solid black;}");
    resize(300, 280);

    m_titlebar = new CDialogTitle(this);
    m_titlebar->setObjectName("m_titlebar");
    m_titlebar->setMinimumHeight(20);
    m_titlebar->setMaximumHeight(22);
    m_titlebar->setSkinPath(appDirectory() + "/skin");
    m_titlebar->setTitleColor(skinColor(5));
    // windowTitle() is read at this moment, so setWindowTitle has to run earlier.
    m_titlebar->setTitle(windowTitle());
    m_titlebar->maxButton()->hide();

    using formkit::Menu;
    m_lbCfgName = formkit::label(this, "m_lbCfgName", tr("CofigureName"));
    m_leCfgName = formkit::lineEdit(this, "m_leCfgName", 0, Menu::Own);
    m_lbDevType = formkit::label(this, "m_lbDevType", tr("DeviceType"));
    m_cmbDevType = formkit::choiceBox(this, "m_cmbDevType", {"IPC", "DVR", "HVR"});
    m_lbProtocal = formkit::label(this, "m_lbProtocal", tr("Protocal"));
    m_cmbProtocol = formkit::choiceBox(this, "m_cmbProtocol", {"KORVEL", "ONVIF"});
    // The protocol pair is created and placed in the grid but kept hidden. A hidden widget takes
    // no room, and the stream pair one row below still holds columns 2 and 3 open.
    m_lbProtocal->hide();
    m_cmbProtocol->hide();
    m_lbChannel = formkit::label(this, "m_lbChannel", tr("RemoteChannel"));
    m_leChannel = formkit::numberEdit(this, "m_leChannel", 1, 32, tr("RemoteChannel"), 0, Menu::Own);
    m_lbStream = formkit::label(this, "m_lbStream", tr("Stream"));
    m_cmbStreamType = formkit::choiceBox(this, "m_cmbStreamType", {tr("Main Stream"), tr("Extern Stream")});
    m_lbIP = formkit::label(this, "m_lbIP", tr("IP"));
    m_leIp = formkit::lineEdit(this, "m_leIp", 0, Menu::Own);
    m_lbPort = formkit::label(this, "m_lbPort", tr("Port"));
    m_lePort = formkit::numberEdit(this, "m_lePort", 0, 65535, tr("Port"), 0, Menu::Own);
    m_lbUserName = formkit::label(this, "m_lbUserName", tr("UserName"));
    m_leUserName = formkit::lineEdit(this, "m_leUserName", 0, Menu::Own);
    m_lbPassWord = formkit::label(this, "m_lbPassWord", tr("PassWord"));
    m_lePassword = formkit::passwordEdit(this, "m_lePassword", 0, Menu::Own);
    m_btnOk = new QPushButton(tr("Ok"), this);
    m_btnOk->setObjectName("m_btnOk");
    m_btnCancel = new QPushButton(tr("Cancel"), this);
    m_btnCancel->setObjectName("m_btnCancel");
    for (QPushButton* b : {m_btnOk, m_btnCancel})
        b->setFixedSize(60, 21);

    // Made without a parent because the dialog can carry only one top layout, which is the outer
    // one below; addLayout then hands this grid over to it.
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
    // The one-pixel margins at the left, top and right keep the caption bar from covering the
    // border drawn by the style sheet.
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
