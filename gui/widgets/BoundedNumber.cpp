/*
 * Keeps line edits to whole numbers within bounds, first as the user types and again at a save.
 * The bounds live in the edit's validator and its display name in a dynamic property, so the
 * helpers need only the edit itself. The form checks walk the child edits, pass over those without
 * this validator and stop at the first refusal; an empty string means nothing was refused.
 */
#include "gui/widgets/BoundedNumber.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <algorithm>

namespace {

const char* const kNameProperty = "pelkoBoundedName";

const CBoundedIntValidator* boundsOf(const QLineEdit* edit)
{
    return edit ? qobject_cast<const CBoundedIntValidator*>(edit->validator()) : nullptr;
}

// Parses to 64 bits, so a number beyond the int range still compares correctly; an empty text is
// no number and gives false.
bool holdsNumberWithin(const QLineEdit* edit, const CBoundedIntValidator* bounds)
{
    bool number = false;
    const qlonglong value = edit->text().toLongLong(&number);
    return number && value >= bounds->bottom() && value <= bounds->top();
}

QString refusalText(const QLineEdit* edit, const CBoundedIntValidator* bounds)
{
    const QString name = edit->property(kNameProperty).toString();
    return QCoreApplication::translate("BoundedNumber", "%1 must be a number from %2 to %3")
        .arg(name.isEmpty() ? edit->objectName() : name)
        .arg(bounds->bottom())
        .arg(bounds->top());
}

} // namespace

QValidator::State CBoundedIntValidator::validate(QString& input, int& pos) const
{
    const State state = QIntValidator::validate(input, pos);
    bool number = false;
    const qlonglong value = input.toLongLong(&number);
    // With bounds 10 to 60, a typed 5 stays Intermediate because another digit can bring it in; 99
    // turns Invalid, and QLineEdit then drops the edit.
    if (state == Intermediate && number && value > top())
        return Invalid;
    return state;
}

namespace kit {

void boundNumber(QLineEdit* edit, int bottom, int top, const QString& name)
{
    if (!edit)
        return;
    edit->setValidator(new CBoundedIntValidator(bottom, top, edit));
    edit->setProperty(kNameProperty, name);
}

QString numberRefusal(const QLineEdit* edit)
{
    const CBoundedIntValidator* bounds = boundsOf(edit);
    if (!bounds || holdsNumberWithin(edit, bounds))
        return QString();
    return refusalText(edit, bounds);
}

QString boundedNumberRefusal(const QWidget* form)
{
    if (!form)
        return QString();
    for (const QLineEdit* edit : form->findChildren<QLineEdit*>()) {
        const CBoundedIntValidator* bounds = boundsOf(edit);
        // A field the user left alone goes back as the device sent it.
        if (!bounds || !edit->isModified() || edit->text().isEmpty())
            continue;
        if (!holdsNumberWithin(edit, bounds))
            return refusalText(edit, bounds);
    }
    return QString();
}

QString everyBoundedNumberRefusal(const QWidget* form)
{
    if (!form)
        return QString();
    for (const QLineEdit* edit : form->findChildren<QLineEdit*>()) {
        // Visibility is asked relative to the form, so the check also works while the form itself
        // is hidden.
        if (!edit->isVisibleTo(form))
            continue;
        const QString refusal = numberRefusal(edit);
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}

void setBoundedNumber(QLineEdit* edit, qlonglong value)
{
    if (!edit)
        return;
    if (const CBoundedIntValidator* bounds = boundsOf(edit))
        value = std::clamp<qlonglong>(value, bounds->bottom(), bounds->top());
    // setText clears the modified flag, so boundedNumberRefusal passes over this field until the
    // user edits it.
    edit->setText(QString::number(value));
}

} // namespace kit
