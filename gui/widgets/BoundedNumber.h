#pragma once
// Whole-number fields with bounds that hold: a keystroke or paste that would make the text greater
// than the field's top leaves the text as it was, and a save finds a field the user left outside
// its bounds (below its bottom) and names it. QIntValidator alone lets "99" stand in a field
// of 0 to 60, and such a text reached the devices and the program's own stores.
//
// A device's record (configuration pages, device dialogs): a field left alone goes back as the
// device sent it.
//
//     kit::boundNumber(m_standby, 0, 60, tr("Standby Time"));
//     ...
//     const QString refusal = kit::boundedNumberRefusal(page); // at the save
//     if (!refusal.isEmpty()) { showMessage(refusal); return; }
//
// The program's own settings (settings pages, tours): a stored number is shown within its field's
// bounds, and every field the user sees must hold a number within them to be stored.
//
//     kit::setBoundedNumber(m_interval, getAutoCaptureTime());
//     ...
//     const QString refusal = kit::everyBoundedNumberRefusal(page); // at the save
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

// The refusal of one field that boundNumber bounded, whose text is no number within its bounds (an
// empty text included): "<name> must be a number from <bottom> to <top>"; empty when it holds one,
// and for an edit without bounds.
QString numberRefusal(const QLineEdit* edit);

// The refusal of the first field under form that boundNumber bounded, edited by the user, whose
// text is not empty and is no number within its bounds (below the bottom, say, which keys can
// type on the way to a number); empty when every such field holds one. A field the user left
// alone goes back as the device sent it.
QString boundedNumberRefusal(const QWidget* form);

// The refusal of the first field under form that boundNumber bounded and that the form shows
// (neither it nor a parent below the form hidden), whatever wrote its text: numberRefusal of it;
// empty when every such field holds a number within its bounds.
QString everyBoundedNumberRefusal(const QWidget* form);

// Shows value in a field that boundNumber bounded, brought within its bounds: a stored number out
// of them (an older program's, a hand edit's) is never offered as one a save would store.
void setBoundedNumber(QLineEdit* edit, qlonglong value);

} // namespace kit
