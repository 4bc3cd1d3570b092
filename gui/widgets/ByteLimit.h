#pragma once
// Text fields whose text ends up in a fixed text field of a library record. The record holds a
// number of bytes of the text's local 8-bit form, which is UTF-8 here: a plain letter takes one of
// them, a character of another script two to four. A field limited with limitBytes takes typing
// and pasting up to the last whole character that fits (a paste that would go past the limit
// keeps what fits of it, never half a character), says its limit in its tool tip, and tells the
// limit in a toast when it stops what was typed or pasted. A page that refuses a longer text at
// its save names the limit with byteLimitText.
//
//     kit::limitBytes(m_name, 63, 0, tr("Group name"));   // a 64-byte record field and its NUL
//     ...
//     if (!kit::fitsBytes(name, 63)) {
//         showMessage(kit::byteLimitText(tr("Group name"), 63));
//         return;
//     }
#include <QString>
#include <QValidator>

class QLineEdit;

// Holds a text to a number of bytes of its local 8-bit form. What goes past the limit is what was
// just typed or pasted (the characters before the cursor): it gives way, whole characters at a
// time, until the text fits; cut() tells that it did.
class CByteLimitValidator : public QValidator
{
    Q_OBJECT

public:
    CByteLimitValidator(int maxBytes, QObject* parent);
    State validate(QString& input, int& pos) const override;
    int maxBytes() const { return m_maxBytes; }

signals:
    void cut();

private:
    int m_maxBytes;
};

namespace kit {

// Bytes of the text's local 8-bit form.
int localBytes(const QString& text);
bool fitsBytes(const QString& text, int maxBytes);
// The longest start of the text whose local 8-bit form fits maxBytes, ending on a whole character.
QString fittingPrefix(const QString& text, int maxBytes);

// Gives the edit a CByteLimitValidator of its own, at most maxChars characters (0: as many as
// bytes, which is where plain letters stop) and a tool tip that says the limit. With a field name,
// input stopped at the limit shows byteLimitText in a toast.
void limitBytes(QLineEdit* edit, int maxBytes, int maxChars = 0, const QString& field = QString());

// "<field> Maximum character limit is 63 bytes (a character outside ASCII takes 2 to 4)", with
// the field's own character limit named too when it has a lower one.
QString byteLimitText(const QString& field, int maxBytes, int maxChars = 0);
// The tool tip of a limited field.
QString byteLimitHint(int maxBytes, int maxChars = 0);

} // namespace kit
