#include "gui/widgets/BoundedNumber.h"

#include <QCoreApplication>
#include <QLineEdit>

namespace {

const char* const kNameProperty = "pelkoBoundedName";

} // namespace

QValidator::State CBoundedIntValidator::validate(QString& input, int& pos) const
{
    const State state = QIntValidator::validate(input, pos);
    bool number = false;
    const qlonglong value = input.toLongLong(&number);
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

QString boundedNumberRefusal(const QWidget* form)
{
    if (!form)
        return QString();
    for (const QLineEdit* edit : form->findChildren<QLineEdit*>()) {
        const auto* bounds = qobject_cast<const CBoundedIntValidator*>(edit->validator());
        // A field the user left alone goes back as the device sent it.
        if (!bounds || !edit->isModified() || edit->text().isEmpty())
            continue;
        bool number = false;
        const qlonglong value = edit->text().toLongLong(&number);
        if (number && value >= bounds->bottom() && value <= bounds->top())
            continue;
        const QString name = edit->property(kNameProperty).toString();
        return QCoreApplication::translate("BoundedNumber", "%1 must be a number from %2 to %3")
            .arg(name.isEmpty() ? edit->objectName() : name)
            .arg(bounds->bottom())
            .arg(bounds->top());
    }
    return QString();
}

} // namespace kit
