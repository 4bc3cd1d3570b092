#include "tools/screens/ScreenCheck.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QTextDocument>
#include <QToolButton>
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

} // namespace

QStringList faults(const QWidget* root)
{
    QStringList out;
    if (root && root->isVisible())
        walk(root, root, out);
    return out;
}

} // namespace screencheck
