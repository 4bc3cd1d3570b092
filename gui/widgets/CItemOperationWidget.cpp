/*
 * Lays out child widgets left to right with no gaps or margins; one tag is kept for the whole row,
 * the last one passed.
 */
#include "gui/widgets/CItemOperationWidget.h"

#include <QHBoxLayout>

CItemOperationWidget::CItemOperationWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName("ItemOperationWidget");
    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void CItemOperationWidget::addWidget(QWidget* widget, int tag)
{
    if (!widget)
        return;
    m_layout->addWidget(widget);
    widget->setParent(this);
    m_tag = tag;
}
