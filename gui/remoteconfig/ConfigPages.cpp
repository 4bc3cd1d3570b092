/*
 * Gives pages without a form of their own the configuration type and record length their area
 * needs: the base class receives both, while the page shows only a centred note above a Return
 * button.
 */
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
    // Only this local takes the record pointer, since nothing on such a page reads the record.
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
    // The click leaves as the page's own signal, so a listener needs no access to the button.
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

void COutputModeConfig::onUpdateCapturePic(QString path)
{
    // Each path replaces the one before.
    m_picture = path;
}

void COutputModeConfig::onDeviceChanged(long, int) {}
