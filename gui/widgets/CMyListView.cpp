/*
 * Turns right-button presses in a list into a signal and looks up icons among the built-in
 * pictures.
 */
#include "gui/widgets/CMyListView.h"

#include <QFile>
#include <QIcon>
#include <QMouseEvent>

CMyListView::CMyListView(QWidget* parent) : QListView(parent) {}

void CMyListView::mousePressEvent(QMouseEvent* event)
{
    QListView::mousePressEvent(event);
    const QModelIndex index = currentIndex();
    // The base class has handled the press by now, so the current index is up to date. A second
    // button held down fails the comparison.
    if (event->buttons() == Qt::RightButton && index.isValid())
        emit rightClicked(index);
}

QIcon createIconSet(const QString& name)
{
    for (const QString& folder :
         {QStringLiteral(":/Resources/images/"), QStringLiteral(":/Resources/images/win/")}) {
        const QString path = folder + name;
        if (QFile::exists(path))
            return QIcon(path);
    }
    return QIcon();
}

QIcon createDefaultIconSet()
{
    return QIcon(QStringLiteral(":/Resources/images/default.png"));
}
