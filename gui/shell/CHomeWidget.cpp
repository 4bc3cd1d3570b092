/*
 * Stacks three button groups in a scrolling column and passes their clicks on as one signal. The
 * panels' clicks go through onFuctionSelected, which replaces the "new monitor" id with a concrete
 * live-view page before selectedFuction is emitted.
 */
#include "gui/shell/CHomeWidget.h"

#include "gui/app/FuncWidgetManager.h"
#include "gui/widgets/CButtonPanel.h"

#include <QVBoxLayout>

CHomeWidget::CHomeWidget(QWidget* parent) : CDropWidget(parent)
{
    setObjectName(QStringLiteral("HomeWidget"));
    QVBoxLayout* layout = nullptr;
    // Sets layout through the pointer, so it has to run before the panels are created and added.
    QWidget* column = CButtonPanel::scrollingColumn(this, &layout);
    m_general = new CButtonPanel(column);
    m_config = new CButtonPanel(column);
    m_extensions = new CButtonPanel(column);
    const std::pair<CButtonPanel*, QString> panels[] = {{m_general, tr("General Functions")},
                                                        {m_config, tr("Config Manager")},
                                                        {m_extensions, tr("Extensions")}};
    for (const auto& [panel, title] : panels) {
        panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        panel->setTitle(title);
        layout->addWidget(panel);
        connect(panel, &CButtonPanel::btnClicked, this, &CHomeWidget::onFuctionSelected);
    }
}

// The null for a group outside 0 to 2 is what lets addFunction refuse it.
CButtonPanel* CHomeWidget::panel(int group) const
{
    switch (group) {
    case 0:
        return m_general;
    case 1:
        return m_config;
    case 2:
        return m_extensions;
    default:
        return nullptr;
    }
}

int CHomeWidget::addFunction(int group, const QString& text, const QString& tip, const QIcon& icon, int id,
                             const QString& picture)
{
    CButtonPanel* target = panel(group);
    if (!target)
        return -1;
    return target->addButton(text, tip, icon, id, QSize(100, 100), picture);
}

void CHomeWidget::onFuctionSelected(int id)
{
    if (id == FuncWidget_NewMonitor) {
        // The next free live-view page; with all four open, the last one.
        const int index = CFuncWidgetManager::instance()->allocMonitorPage(1);
        // Relies on consecutive live-view ids: index 2 gives FuncWidget_Monitor1 + 2. Other ids
        // pass through unchanged.
        id = index < 0 ? FuncWidget_Monitor4 : index + FuncWidget_Monitor1;
    }
    emit selectedFuction(id);
}
