#include "tools/screens/ScreenCheck.h"
#include "gui/widgets/CTitleBar.h"
#include "tools/screens/Contrast.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QStyleOptionToolButton>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <algorithm>

namespace screencheck {
namespace {

// Antialiased text may reach a pixel past its advance; one pixel is not a fault.
constexpr int kSlack = 1;

QString nameOf(const QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char('#') + w->objectName();
    return name;
}

QString pathOf(const QWidget* w, const QWidget* root)
{
    QString path = nameOf(w);
    for (const QWidget* p = w->parentWidget(); p && w != root; p = p->parentWidget()) {
        path = nameOf(p) + QLatin1Char('/') + path;
        if (p == root)
            break;
    }
    return path;
}

QString fault(const QWidget* w, const QWidget* root, const QString& text, QSize need, QSize room)
{
    return QStringLiteral("%1: text \"%2\" needs %3 x %4, has %5 x %6")
        .arg(pathOf(w, root), QString(text).replace(QLatin1Char('\n'), QStringLiteral("\\n")))
        .arg(need.width())
        .arg(need.height())
        .arg(room.width())
        .arg(room.height());
}

// Width: the text's advance against the room the widget gives it. Height: the lines' boxes, less
// the descent of the last line, which is empty but for the tails of a few letters (a button's
// padding often takes that part and the text still shows whole).
bool fits(const QWidget* w, QSize need, QSize room)
{
    return need.width() <= room.width() + kSlack &&
           need.height() - w->fontMetrics().descent() <= room.height() + kSlack;
}

// A plain label draws its text inside its contents rectangle less its margin; a label of rich
// text or of wrapped lines is measured by its own size hint for its width.
QString labelFault(const QLabel* label, const QWidget* root)
{
    if (label->text().isEmpty() || !label->pixmap().isNull() || label->movie())
        return {};
    QSize room = label->size();
    QSize need;
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (label->wordWrap()) {
        need = QSize(room.width(), label->heightForWidth(room.width()));
    } else if (rich) {
        need = label->sizeHint();
    } else {
        const int margin = label->margin();
        room = label->contentsRect().adjusted(margin, margin, -margin, -margin).size();
        need = label->fontMetrics().size(Qt::TextExpandTabs, label->text());
    }
    return fits(label, need, room) ? QString() : fault(label, root, label->text(), need, room);
}

QSize textSize(const QAbstractButton* button)
{
    return button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
}

// The rectangle a tool button draws its label in, as the common style does: inside its frame, less
// the room of a menu arrow.
QString toolButtonFault(const QToolButton* button, const QWidget* root)
{
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.rect = button->rect();
    option.subControls = QStyle::SC_ToolButton;
    if (button->popupMode() == QToolButton::MenuButtonPopup)
        option.subControls |= QStyle::SC_ToolButtonMenu;
    option.features = button->popupMode() == QToolButton::MenuButtonPopup
                          ? QStyleOptionToolButton::MenuButtonPopup
                          : QStyleOptionToolButton::None;
    const Qt::ToolButtonStyle style = button->toolButtonStyle();
    const bool hasIcon = !button->icon().isNull();
    if (style == Qt::ToolButtonIconOnly && hasIcon)
        return {};
    QRect room =
        button->style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, button);
    const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    room.adjust(frame, frame, -frame, -frame);
    QSize need = textSize(button);
    const QSize icon = hasIcon ? button->iconSize() : QSize();
    if (hasIcon && style == Qt::ToolButtonTextUnderIcon)
        need = QSize(std::max(need.width(), icon.width()), need.height() + icon.height());
    else if (hasIcon && style == Qt::ToolButtonTextBesideIcon)
        need = QSize(need.width() + icon.width() + 4, std::max(need.height(), icon.height()));
    return fits(button, need, room.size()) ? QString()
                                           : fault(button, root, button->text(), need, room.size());
}

// Push buttons, check boxes and radio buttons: the style names the rectangle of their label.
QString buttonFault(const QAbstractButton* button, const QWidget* root)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        element = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton*>(button))
        return {};
    const QRect room = button->style()->subElementRect(element, &option, button);
    QSize need = textSize(button);
    if (!button->icon().isNull())
        need = QSize(need.width() + button->iconSize().width() + 4,
                     std::max(need.height(), button->iconSize().height()));
    return fits(button, need, room.size()) ? QString()
                                           : fault(button, root, button->text(), need, room.size());
}

bool managedBy(const QLayout* layout, const QWidget* w)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || managedBy(item->layout(), w))
            return true;
    }
    return false;
}

void walk(const QWidget* w, const QWidget* root, QStringList& out)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        const QString f = labelFault(label, root);
        if (!f.isEmpty())
            out << f;
    } else if (const auto* tool = qobject_cast<const QToolButton*>(w)) {
        if (!tool->text().isEmpty()) {
            const QString f = toolButtonFault(tool, root);
            if (!f.isEmpty())
                out << f;
        }
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        if (!button->text().isEmpty()) {
            const QString f = buttonFault(button, root);
            if (!f.isEmpty())
                out << f;
        }
    }

    QList<const QWidget*> laidOut;
    for (const QObject* child : w->children()) {
        const auto* c = qobject_cast<const QWidget*>(child);
        if (!c || c->isWindow() || !c->isVisible())
            continue;
        walk(c, root, out);
        if (c->mask().isEmpty() && managedBy(w->layout(), c) && !c->geometry().isEmpty())
            laidOut << c;
    }
    for (int i = 0; i < laidOut.size(); ++i) {
        for (int j = i + 1; j < laidOut.size(); ++j) {
            const QRect common = laidOut[i]->geometry().intersected(laidOut[j]->geometry());
            if (!common.isEmpty()) {
                out << QStringLiteral("%1 and %2 overlap by %3 x %4")
                           .arg(pathOf(laidOut[i], root), nameOf(laidOut[j]))
                           .arg(common.width())
                           .arg(common.height());
            }
        }
    }
}

// The title of a window, as its caption shows it whole or not.
// - A window of the program's own caption (a dialog title bar): the title painted in the bar's
//   title font, where its alignment puts it, lies inside the bar and clear of the bar's buttons.
// - A window the window manager frames: its caption holds the title beside the manager's icon and
//   buttons; a window narrower than the title and that room shows the title cut short.
void titleFaults(const QWidget* window, QStringList& out)
{
    for (const CDialogTitle* bar : window->findChildren<CDialogTitle*>()) {
        if (!bar->isVisible() || bar->window() != window || bar->title().isEmpty())
            continue;
        const QFontMetrics metrics(bar->titleFont());
        const QSize text(metrics.horizontalAdvance(bar->title()), metrics.height());
        const QRect at = QStyle::alignedRect(bar->layoutDirection(), Qt::Alignment(bar->titleAlignment()),
                                             text, bar->rect());
        QString under;
        for (const QToolButton* button : bar->findChildren<QToolButton*>()) {
            if (button->isVisible() && button->geometry().intersects(at))
                under = nameOf(button);
        }
        if (at.left() < 0 || at.right() > bar->width() - 1 + kSlack || !under.isEmpty())
            out << QStringLiteral("%1: title \"%2\" needs %3 px, %4")
                       .arg(pathOf(bar, window), bar->title())
                       .arg(text.width())
                       .arg(under.isEmpty() ? QStringLiteral("the bar has %1").arg(bar->width())
                                            : QStringLiteral("runs under %1").arg(under));
    }
    const QString title = window->windowTitle();
    if (title.isEmpty() || (window->windowFlags() & Qt::FramelessWindowHint) ||
        (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog))
        return;
    QFont bold = QApplication::font();
    bold.setWeight(QFont::Bold);
    const int need = QFontMetrics(bold).horizontalAdvance(title) + kCaptionRoom;
    if (need > window->width())
        out << QStringLiteral("%1: title \"%2\" needs a window of %3 px in its caption, has %4")
                   .arg(nameOf(window), title)
                   .arg(need)
                   .arg(window->width());
}

} // namespace

QStringList faults(const QWidget* root)
{
    QStringList out;
    if (root && root->isVisible()) {
        walk(root, root, out);
        if (root->isWindow())
            titleFaults(root, out);
    }
    return out;
}

namespace {

// Large text in WCAG's sense: 3:1 is the least a text may have against its ground.
constexpr double kLeastContrast = 3.0;

// Shown to the user: visible, and not under a sibling painted over it at its centre.
bool seen(const QWidget* w, const QWidget* window)
{
    if (!w->isVisible() || w->width() < 4 || w->height() < 4)
        return false;
    const QPoint centre = w->mapTo(window, w->rect().center());
    if (!window->rect().contains(centre))
        return false;
    const QWidget* top = window->childAt(centre);
    return top == w || (top && w->isAncestorOf(top));
}

// The rectangle a button draws its text in: its text's box centred in its label's room, so the
// face's border and picture are not taken for the text.
QRect buttonTextRect(const QAbstractButton* button)
{
    QRect room = button->rect();
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.rect = push->rect();
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    }
    const QSize text = textSize(button).boundedTo(room.size());
    return QStyle::alignedRect(button->layoutDirection(), Qt::AlignCenter, text, room);
}

QRect textRect(const QWidget* w);

void contrastFaults(QWidget* window, const QImage& picture, QStringList& out)
{
    const auto judge = [&](const QWidget* w, const QString& text, const QRect& part) {
        const double c = textContrast(widgetPicture(picture, window, w, part));
        if (c < kLeastContrast)
            out << QStringLiteral("%1: text \"%2\" at %3:1 against its ground")
                       .arg(pathOf(w, window), text)
                       .arg(c, 0, 'f', 2);
    };
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().trimmed().isEmpty() || !label->pixmap().isNull() || label->movie() ||
            !seen(label, window))
            continue;
        judge(label, label->text(), label->contentsRect());
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // Check and radio boxes are judged by their label's text only where they have one; a
        // button showing a picture is read by its picture.
        if (button->text().trimmed().isEmpty() || !seen(button, window) ||
            qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))
            continue;
        // A push button's picture lies beside its text, and a tool button's may lie under it:
        // only a text of its own band is judged.
        const auto* tool = qobject_cast<const QToolButton*>(button);
        if (!button->icon().isNull() && (!tool || tool->toolButtonStyle() != Qt::ToolButtonTextUnderIcon))
            continue;
        judge(button, button->text(), textRect(button).intersected(button->rect()));
    }
}

// A field shows the start of its text unless the user works in it: where its text begins, the
// cursor position under its left edge is 0.
void fieldFaults(const QWidget* window, QStringList& out)
{
    for (const QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        if (!edit->isVisible() || edit->hasFocus() || edit->text().isEmpty() ||
            edit->echoMode() != QLineEdit::Normal || edit->alignment() & Qt::AlignRight)
            continue;
        const QMargins margins = edit->textMargins();
        const QPoint left(edit->contentsRect().left() + margins.left() + 4, edit->height() / 2);
        const int first = const_cast<QLineEdit*>(edit)->cursorPositionAt(left);
        if (first > 0)
            out << QStringLiteral("%1: field of %2 px shows \"%3\" from letter %4, not from its start")
                       .arg(pathOf(edit, window))
                       .arg(edit->width())
                       .arg(edit->text())
                       .arg(first + 1);
    }
}

QString cellFault(const QAbstractItemView* view, const QWidget* window, const QModelIndex& index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty() || view->indexWidget(index))
        return {};
    const QRect rect = view->visualRect(index);
    if (rect.isEmpty())
        return {};
    // A column meant to be narrow keeps the whole text as the cell's tip.
    if (index.data(Qt::ToolTipRole).toString().contains(text))
        return {};
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = rect;
    option.font = view->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
    option.showDecorationSelected = false;
    option.textElideMode = view->textElideMode();
    const QVariant own = index.data(Qt::FontRole);
    if (own.canConvert<QFont>())
        option.font = qvariant_cast<QFont>(own);
    // The delegate's own measure, and at least the text itself with the style's margins (a
    // delegate that paints its own cell may size it by the cell alone).
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int need = std::max(view->itemDelegateForIndex(index)->sizeHint(option, index).width(),
                              QFontMetrics(option.font).horizontalAdvance(text) + 2 * margin);
    if (need <= rect.width() + kSlack)
        return {};
    return QStringLiteral("%1: cell \"%2\" needs %3 px, has %4")
        .arg(pathOf(view, window), text)
        .arg(need)
        .arg(rect.width());
}

// The width a header section needs for its title whole: the title, the header's margins and, on
// the sorted section, the sort mark.
int titleNeed(const QHeaderView* header, int logical)
{
    const QString text = header->model()->headerData(logical, Qt::Horizontal).toString();
    if (text.isEmpty())
        return 0;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    QFont font = header->font();
    const QVariant own = header->model()->headerData(logical, Qt::Horizontal, Qt::FontRole);
    if (own.canConvert<QFont>())
        font = qvariant_cast<QFont>(own);
    int need = QFontMetrics(font).horizontalAdvance(text) + 2 * margin;
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical)
        need += header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
    return need;
}

void headerFaults(const QHeaderView* header, const QWidget* window, QStringList& out)
{
    if (!header->isVisible() || !header->model() || header->orientation() != Qt::Horizontal)
        return;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical) || header->sectionSize(logical) <= 0)
            continue;
        const QString text = header->model()->headerData(logical, Qt::Horizontal).toString();
        const int need = titleNeed(header, logical);
        if (need > 0 && need > header->sectionSize(logical) + kSlack)
            out << QStringLiteral("%1: header \"%2\" needs %3 px, has %4")
                       .arg(pathOf(header, window), text)
                       .arg(need)
                       .arg(header->sectionSize(logical));
    }
}

// Every cell the view shows of its first rows (a screenful at most), each column of each.
void viewFaults(const QAbstractItemView* view, const QWidget* window, QStringList& out)
{
    const QAbstractItemModel* model = view->model();
    if (!view->isVisible() || !model)
        return;
    const QRect shown = view->viewport()->rect();
    const auto* tree = qobject_cast<const QTreeView*>(view);
    const auto* table = qobject_cast<const QTableView*>(view);
    QModelIndex row = view->indexAt(QPoint(2, 2));
    if (!row.isValid())
        row = view->indexAt(QPoint(shown.width() / 2, 2));
    if (!row.isValid())
        return;
    row = row.siblingAtColumn(0);
    for (int n = 0; row.isValid() && n < 60; ++n) {
        const QRect rowRect = view->visualRect(row);
        if (rowRect.top() > shown.bottom())
            break;
        for (int column = 0; column < model->columnCount(row.parent()); ++column) {
            if ((tree && tree->isColumnHidden(column)) || (table && table->isColumnHidden(column)))
                continue;
            const QModelIndex cell = row.siblingAtColumn(column);
            if (!view->visualRect(cell).intersects(shown))
                continue;
            const QString f = cellFault(view, window, cell);
            if (!f.isEmpty())
                out << f;
        }
        if (tree)
            row = tree->indexBelow(row);
        else
            row = row.sibling(row.row() + 1, 0);
    }
}

// A view that scrolls sideways at this size although its viewport has room for every column with
// its title whole: its columns are laid out wider than the window needs them, and the user scrolls
// for what the window could show. Columns that cut their cells are the cell check's; a view whose
// titles alone are wider than its viewport may scroll.
void scrollFaults(const QAbstractItemView* view, const QWidget* window, QStringList& out)
{
    const QHeaderView* header = nullptr;
    if (const auto* table = qobject_cast<const QTableView*>(view))
        header = table->horizontalHeader();
    else if (const auto* tree = qobject_cast<const QTreeView*>(view))
        header = tree->header();
    if (!header || !header->isVisible() || !header->model() || !view->isVisible())
        return;
    const int room = view->viewport()->width();
    const int length = header->length();
    if (length <= room + kSlack)
        return;
    int least = 0;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        // A column the user may not resize keeps its width: it is part of what the view needs.
        least += header->sectionResizeMode(logical) == QHeaderView::Fixed
                     ? header->sectionSize(logical)
                     : std::max(titleNeed(header, logical), header->minimumSectionSize());
    }
    if (least <= room)
        out << QStringLiteral("%1: columns of %2 px scroll sideways in a view of %3 px that holds their "
                              "titles in %4")
                   .arg(pathOf(view, window))
                   .arg(length)
                   .arg(room)
                   .arg(least);
}

// Where a label or a button draws its text, in its own coordinates.
QRect textRect(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        const QRect room = label->contentsRect();
        if (label->wordWrap())
            return room;
        const QSize text = label->fontMetrics().size(Qt::TextExpandTabs, label->text());
        return QStyle::alignedRect(label->layoutDirection(), label->alignment(), text, room);
    }
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    if (!button)
        return {};
    const QSize text = textSize(button);
    if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
        const QRect room = tool->rect().adjusted(2, 2, -2, -2);
        if (tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
            return QStyle::alignedRect(tool->layoutDirection(), Qt::AlignHCenter | Qt::AlignBottom, text,
                                       room);
        return QStyle::alignedRect(tool->layoutDirection(), Qt::AlignCenter, text, room);
    }
    if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        const QRect room = button->style()->subElementRect(qobject_cast<const QCheckBox*>(button)
                                                               ? QStyle::SE_CheckBoxContents
                                                               : QStyle::SE_RadioButtonContents,
                                                           &option, button);
        return QStyle::alignedRect(button->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter, text, room);
    }
    return buttonTextRect(button);
}

// A text whole in its own widget but cut by a parent that gives the widget less room than it
// takes (a row of fixed buttons wider than its page). What a scroll area holds is not cut: the
// user scrolls to it.
void parentFaults(const QWidget* window, QStringList& out)
{
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(w);
            label && label->pixmap().isNull() && !label->movie())
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            text = button->text();
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        const bool picture =
            button && !button->icon().isNull() &&
            (text.trimmed().isEmpty() ||
             (qobject_cast<const QToolButton*>(w) &&
              static_cast<const QToolButton*>(w)->toolButtonStyle() == Qt::ToolButtonIconOnly));
        if ((text.trimmed().isEmpty() && !picture) || !w->isVisible() || w->window() != window ||
            w->width() < 4 || w->height() < 4)
            continue;
        // A picture button is cut where its face is; a text where the text is.
        QRect r = picture ? w->rect() : textRect(w).intersected(w->rect());
        for (const QWidget* p = w; p != window && p->parentWidget(); p = p->parentWidget()) {
            const QWidget* parent = p->parentWidget();
            if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
                static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent)
                break;
            r.translate(p->pos());
            const QRect shown = r.intersected(parent->rect());
            if (shown.width() + kSlack < r.width() || shown.height() + kSlack < r.height()) {
                const QString what =
                    picture ? QStringLiteral("picture")
                            : QStringLiteral("text \"%1\"")
                                  .arg(QString(text).replace(QLatin1Char('\n'), QStringLiteral("\\n")));
                out << QStringLiteral("%1: %2 cut by %3: %4 x %5 of %6 x %7 shown")
                           .arg(pathOf(w, window), what, nameOf(parent))
                           .arg(shown.width())
                           .arg(shown.height())
                           .arg(r.width())
                           .arg(r.height());
                break;
            }
            r = shown;
        }
    }
}

// The selected cells a view shows: their text against the selection behind it, with the focus
// in the view or elsewhere.
void selectionFaults(QWidget* window, const QImage& picture, QStringList& out)
{
    for (const QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || view->window() != window || !view->selectionModel())
            continue;
        const QModelIndexList selected = view->selectionModel()->selectedIndexes();
        int judged = 0;
        for (const QModelIndex& index : selected) {
            const QString text = index.data(Qt::DisplayRole).toString();
            QRect cell = view->visualRect(index).intersected(view->viewport()->rect());
            if (text.trimmed().isEmpty() || cell.width() < 8 || cell.height() < 8 ||
                view->indexWidget(index) || ++judged > 8)
                continue;
            // The text's part of the cell: past the picture and the check box, as wide as the text.
            int left = cell.left() + 3;
            if (!index.data(Qt::DecorationRole).isNull())
                left += (view->iconSize().isValid() ? view->iconSize().width() : 16) + 4;
            if (index.data(Qt::CheckStateRole).isValid())
                left += 20;
            const int room = cell.right() - 3 - left;
            const int width = std::min(view->fontMetrics().horizontalAdvance(text), room);
            if (width < 4)
                continue;
            // A centred or right-aligned text lies where its alignment puts it.
            const int alignment = index.data(Qt::TextAlignmentRole).toInt();
            if (alignment & Qt::AlignHCenter)
                left += (room - width) / 2;
            else if (alignment & Qt::AlignRight)
                left += room - width;
            const QRect part(left, cell.top() + 1, width, cell.height() - 2);
            const double c = textContrast(widgetPicture(picture, window, view->viewport(), part));
            if (c < kLeastContrast)
                out << QStringLiteral("%1: selected cell \"%2\" at %3:1 against its ground%4")
                           .arg(pathOf(view, window), text)
                           .arg(c, 0, 'f', 2)
                           .arg(view->hasFocus() ? QString() : QStringLiteral(" (focus elsewhere)"));
        }
    }
}

bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QHeaderView*>(w);
}

// Windows that float over others on their own: tool windows and those kept on top, but not the
// transient ones (menus, tool tips) a user opened.
void coverFaults(const QWidget* window, QStringList& out)
{
    for (const QWidget* floating : QApplication::topLevelWidgets()) {
        if (floating == window || !floating->isVisible() || floating->isMinimized())
            continue;
        const Qt::WindowType type = floating->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
            continue;
        if (type != Qt::Tool && !(floating->windowFlags() & Qt::WindowStaysOnTopHint))
            continue;
        const QRect over = floating->frameGeometry();
        for (const QWidget* control : window->findChildren<QWidget*>()) {
            if (!isControl(control) || !control->isVisible() || control->window() != window)
                continue;
            const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
            const QRect common = at.intersected(over);
            if (!common.isEmpty())
                out << QStringLiteral("%1 covers %2 by %3 x %4")
                           .arg(nameOf(floating), pathOf(control, window))
                           .arg(common.width())
                           .arg(common.height());
        }
    }
}

} // namespace

QStringList screenFaults(QWidget* window)
{
    QStringList out = faults(window);
    if (!window || !window->isVisible())
        return out;
    const QImage picture = window->grab().toImage();
    contrastFaults(window, picture, out);
    selectionFaults(window, picture, out);
    parentFaults(window, out);
    fieldFaults(window, out);
    for (const QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (view->window() == window) {
            viewFaults(view, window, out);
            scrollFaults(view, window, out);
        }
    }
    for (const QHeaderView* header : window->findChildren<QHeaderView*>()) {
        if (header->window() == window)
            headerFaults(header, window, out);
    }
    coverFaults(window, out);
    return out;
}

} // namespace screencheck
