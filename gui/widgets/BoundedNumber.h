#pragma once
// Whole-number fields with bounds that hold: a keystroke or paste that would make the text greater
// than the field's top leaves the text as it was, and a save finds a field the user left outside
// its bounds (below its bottom) and names it. QIntValidator alone lets "99" stand in a field
// of 0 to 60, and such a text reached the devices.
//
//     kit::boundNumber(m_standby, 0, 60, tr("Standby Time"));
//     ...
//     const QString refusal = kit::boundedNumberRefusal(page); // at the save
//     if (!refusal.isEmpty()) { showMessage(refusal); return; }
#include <QIntValidator>
#include <QString>

class QLineEdit;
class QWidget;

// Whole numbers from bottom to top that cannot be typed past top (nor, with bottom 0 or more, given
// a sign).
class CBoundedIntValidator : public QIntValidator
{
    Q_OBJECT

public:
    CBoundedIntValidator(int bottom, int top, QObject* parent) : QIntValidator(bottom, top, parent) {}
    State validate(QString& input, int& pos) const override;
};

namespace kit {

// Gives the edit a CBoundedIntValidator of its own and the name its refusal gives.
void boundNumber(QLineEdit* edit, int bottom, int top, const QString& name);

// The refusal of the first field under form that boundNumber bounded, edited by the user, whose
// text is not empty and is no number within its bounds (below the bottom, say, which keys can
// type on the way to a number): "<name> must be a number from <bottom> to <top>"; empty when every
// such field holds one. A field the user left alone goes back as the device sent it.
QString boundedNumberRefusal(const QWidget* form);

} // namespace kit
