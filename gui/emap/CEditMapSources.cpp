/*
 * Builds a small form in code, lets the user fill in a picture path and a map name, and hands both
 * out in one signal once neither is empty. The buttons reach their slots through their object
 * names, so the names set in the constructor are part of the logic. A refused OK leaves the dialog
 * open with its entries kept; Cancel closes it without a signal.
 */
#include "gui/emap/CEditMapSources.h"

#include "gui/widgets/Choosers.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

CEditMapSources::CEditMapSources(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CEditMapSources"));
    resize(443, 124);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* label = new QLabel(tr("Picture"), this);
    label->setObjectName(QStringLiteral("label"));
    grid->addWidget(label, 0, 0);
    m_filepath = new QLineEdit(this);
    m_filepath->setObjectName(QStringLiteral("filepath"));
    // Not typed by hand: the path comes from on_browse_clicked or setPath.
    m_filepath->setReadOnly(true);
    m_filepath->setContextMenuPolicy(Qt::NoContextMenu);
    grid->addWidget(m_filepath, 0, 1, 1, 3);
    auto* browse = new QPushButton(tr("Browse"), this);
    browse->setObjectName(QStringLiteral("browse"));
    grid->addWidget(browse, 0, 4);
    auto* label2 = new QLabel(tr("Name"), this);
    label2->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(label2, 1, 0);
    m_mapName = new QLineEdit(this);
    m_mapName->setObjectName(QStringLiteral("mapName"));
    m_mapName->setMaximumWidth(150);
    m_mapName->setContextMenuPolicy(Qt::NoContextMenu);
    m_mapName->setMaxLength(16);
    grid->addWidget(m_mapName, 1, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(cancel);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(buttons, 2, 0, 1, 5);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Pairs the child named "ok" with on_ok_clicked, and likewise "browse" and "cancel". It
    // searches the children that exist now, so it has to come after they are created and named; a
    // renamed button would still compile but do nothing.
    QMetaObject::connectSlotsByName(this);
}

CEditMapSources::~CEditMapSources() = default;

void CEditMapSources::setPath(const QString& path)
{
    m_filepath->setText(path);
}

void CEditMapSources::on_browse_clicked()
{
    // The chooser's result replaces the old path even when it is empty; on_ok_clicked then refuses
    // it.
    m_filepath->setText(kit::chooseOpenFile(this, tr("Browse"), QDir::currentPath(),
                                            QStringLiteral("*.png *.xpm *.jpg *.bmp")));
}

void CEditMapSources::on_ok_clicked()
{
    m_path = m_filepath->text();
    m_name = m_mapName->text();
    if (m_path.isEmpty()) {
        showMessage(tr("The path of picture is empty!"));
        return;
    }
    if (m_name.isEmpty()) {
        showMessage(tr("The name of picture is empty!"));
        return;
    }
    // Emitted before accept(), so a directly connected receiver runs while the dialog is still
    // open.
    emit addMap(m_path, m_name);
    accept();
}

void CEditMapSources::on_cancel_clicked()
{
    reject();
}
