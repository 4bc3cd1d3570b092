#include "gui/remoteconfig/ConfigPages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

CUnbuiltConfigPage::CUnbuiltConfigPage(QWidget* parent, const QString& className, int type, int length)
    : CConfigPageBase(parent), m_className(className)
{
    setObjectName(className);
    char* record = nullptr;
    setConfigType(type, &record, length);

    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(tr("%1 is not in this build").arg(className), this);
    note->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(note);
    m_return = new QPushButton(tr("Return"), this);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_return);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    connect(m_return, &QPushButton::clicked, this, &CUnbuiltConfigPage::returnToMainPanel);
}

// Configuration types and record lengths of the pages.
COutputModeConfig::COutputModeConfig(QWidget* parent)
    : CUnbuiltConfigPage(parent, "COutputModeConfig", 40, 1376640)
{
}
CCameraParamConfig::CCameraParamConfig(QWidget* parent)
    : CUnbuiltConfigPage(parent, "CCameraParamConfig", 43, 23288)
{
}
CRecordConfig::CRecordConfig(QWidget* parent) : CUnbuiltConfigPage(parent, "CRecordConfig", 35, 1372) {}
CSnapConfig::CSnapConfig(QWidget* parent) : CUnbuiltConfigPage(parent, "CSnapConfig", 36, 1356) {}
CToolManagerConfig::CToolManagerConfig(QWidget* parent)
    : CUnbuiltConfigPage(parent, "CToolManagerConfig", 66, 3084)
{
}
CVDMotionDetect::CVDMotionDetect(QWidget* parent) : CUnbuiltConfigPage(parent, "CVDMotionDetect", 45, 2720) {}
CVDVideoLoss::CVDVideoLoss(QWidget* parent) : CUnbuiltConfigPage(parent, "CVDVideoLoss", 47, 2576) {}

void COutputModeConfig::onUpdateCapturePic(QString path)
{
    m_picture = path;
}

void COutputModeConfig::onDeviceChanged(long, int) {}

CVideoDetectConfig::CVideoDetectConfig(QWidget* parent) : QWidget(parent)
{
    setObjectName("CVideoDetectConfig");
    m_tabs = new QTabWidget(this);
    m_motion = new CVDMotionDetect(m_tabs);
    m_blind = new CVDBlindDetect(this);
    m_videoLoss = new CVDVideoLoss(m_tabs);
    for (CUnbuiltConfigPage* tab :
         {static_cast<CUnbuiltConfigPage*>(m_motion), static_cast<CUnbuiltConfigPage*>(m_videoLoss)})
        tab->returnButton()->hide();
    // Each tab stays hidden until offerTabs puts it into the tab widget.
    for (QWidget* tab : {static_cast<QWidget*>(m_motion), static_cast<QWidget*>(m_blind),
                         static_cast<QWidget*>(m_videoLoss)})
        tab->hide();

    m_apply = new QPushButton(tr("Apply"), this);
    m_ok = new QPushButton(tr("OK"), this);
    m_cancel = new QPushButton(tr("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    connect(m_apply, &QPushButton::clicked, this, &CVideoDetectConfig::onApply);
    connect(m_ok, &QPushButton::clicked, this, &CVideoDetectConfig::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &CVideoDetectConfig::returnToMainPanel);
    offerTabs();
}

void CVideoDetectConfig::offerTabs()
{
    const SDK_SystemFunction* ability = ConfigTarget.pSystemFunction;
    auto offered = [&](int byte) { return ability && ability->has(byte); };
    struct Tab
    {
        CConfigPageBase* page;
        int byte;
        QString title;
    };
    const Tab tabs[] = {
        {m_motion, kAbilityMotionDetect, tr("Motion Detect")},
        {m_blind, kAbilityCameraMasking, tr("Camera Masking")},
        {m_videoLoss, kAbilityVideoLoss, tr("Video Loss")},
    };
    int position = 0;
    for (const Tab& tab : tabs) {
        const int at = m_tabs->indexOf(tab.page);
        if (offered(tab.byte)) {
            if (at < 0)
                m_tabs->insertTab(position, tab.page, tab.title);
            ++position;
        } else if (at >= 0) {
            m_tabs->removeTab(at);
            tab.page->hide();
        }
    }
}

void CVideoDetectConfig::showEvent(QShowEvent* event)
{
    offerTabs();
    QWidget::showEvent(event);
}

void CVideoDetectConfig::onApply()
{
    if (auto* page = qobject_cast<CConfigPageBase*>(m_tabs->currentWidget()))
        page->onSaveConfig();
}

void CVideoDetectConfig::onOk()
{
    onApply();
    emit returnToMainPanel();
}
