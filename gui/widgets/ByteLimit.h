#pragma once
// Text fields whose text ends up in a fixed text field of a library record. The record holds a
// number of bytes of the text's local 8-bit form, which is UTF-8 here: a plain letter takes one of
// them, a character of another script two to four. A field limited with limitBytes takes typing
// and pasting up to the last whole character that fits (a paste that would go past the limit
// keeps what fits of it, never half a character), says its limit in its tool tip, and tells the
// limit in a toast when it stops what was typed or pasted.
//
// A text the program sets (setText: a stored name shown for editing, a name that follows another
// field) is kept whole, even past the limit: nothing is cut where the user does not see it. A
// stored text longer than the field's own character limit but within the record's bytes is saved
// back as it was; a page whose field can be set past the record's bytes refuses that text at its
// save and names the limit with byteLimitText.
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

// Holds what the user types or pastes into its line edit (its parent) to a number of bytes of the
// text's local 8-bit form and, with maxChars above 0, to that many characters (UTF-16 units, as
// QLineEdit counts them). What goes past a limit is what was just typed or pasted (the characters
// before the cursor): it gives way, whole characters at a time, until the text fits or nothing of
// it is left; cut() tells that it did. A text the program set (the edit not modified since) is
// taken whole, and so is what the user leaves of it by deleting.
class CByteLimitValidator : public QValidator
{
    Q_OBJECT

public:
    CByteLimitValidator(int maxBytes, QObject* parent, int maxChars = 0);
    State validate(QString& input, int& pos) const override;
    int maxBytes() const { return m_maxBytes; }
    // The character limit, 0 for none of its own.
    int maxChars() const { return m_maxChars; }

signals:
    void cut();

private:
    // Whether the text goes past either limit.
    bool fits(const QString& text) const;

    int m_maxBytes;
    int m_maxChars;
    // The text last taken: what an edit of the user put in is what differs from it.
    mutable QString m_lastText;
};

namespace kit {

// Bytes of the text's local 8-bit form.
int localBytes(const QString& text);
bool fitsBytes(const QString& text, int maxBytes);
// The longest start of the text whose local 8-bit form fits maxBytes, ending on a whole character.
QString fittingPrefix(const QString& text, int maxBytes);

// Gives the edit a CByteLimitValidator of its own, at most maxChars characters (0: as many as
// bytes, which is where plain letters stop) and a tool tip that says the limit. With a field name,
// input stopped at the limit shows byteLimitText in a toast. The limits are the validator's, not
// the edit's maxLength, which QLineEdit would apply to a text set whole without a word.
void limitBytes(QLineEdit* edit, int maxBytes, int maxChars = 0, const QString& field = QString());
// The characters an edit limited with limitBytes takes as typed (its own limit, or its bytes);
// 0 for an edit without one.
int characterLimit(const QLineEdit* edit);

// "<field> Maximum character limit is 63 bytes (a character outside ASCII takes 2 to 4)", with
// the field's own character limit named too when it has a lower one.
QString byteLimitText(const QString& field, int maxBytes, int maxChars = 0);
// The tool tip of a limited field.
QString byteLimitHint(int maxBytes, int maxChars = 0);

} // namespace kit
