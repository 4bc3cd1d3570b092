#include "gui/widgets/ByteLimit.h"

#include "gui/widgets/FancyMessageBox.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <algorithm>

namespace {

// Length of the character that ends at position end of text: 2 for a surrogate pair, else 1.
int characterBefore(const QString& text, int end)
{
    if (end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate())
        return 2;
    return 1;
}

// Length of the character that starts at position start of text.
int characterAt(const QString& text, int start)
{
    if (start + 1 < text.size() && text.at(start).isHighSurrogate() && text.at(start + 1).isLowSurrogate())
        return 2;
    return 1;
}

// A field's own character limit can end a paste between the two halves of a pair; the half left
// would be stored as a replacement character.
bool dropHalfPair(QString& input, int& pos)
{
    pos = std::clamp(pos, 0, int(input.size()));
    if (pos > 0 && input.at(pos - 1).isHighSurrogate() &&
        (pos == input.size() || !input.at(pos).isLowSurrogate())) {
        input.remove(pos - 1, 1);
        --pos;
        return true;
    }
    return false;
}

// The field's character limit, when it stops plain letters before the bytes do.
int ownCharacterLimit(int maxBytes, int maxChars)
{
    return maxChars > 0 && maxChars < maxBytes ? maxChars : 0;
}

} // namespace

CByteLimitValidator::CByteLimitValidator(int maxBytes, QObject* parent)
    : QValidator(parent), m_maxBytes(std::max(0, maxBytes))
{
}

QValidator::State CByteLimitValidator::validate(QString& input, int& pos) const
{
    bool changed = dropHalfPair(input, pos);
    int excess = kit::localBytes(input) - m_maxBytes;
    if (excess > 0) {
        // What was just typed or pasted stands before the cursor; the text fitted before it came.
        int start = pos;
        while (excess > 0 && start > 0) {
            const int n = characterBefore(input, start);
            start -= n;
            excess -= kit::localBytes(input.mid(start, n));
        }
        input.remove(start, pos - start);
        pos = start;
        if (excess > 0) {
            // A text given whole with the cursor before it: its end gives way.
            input = kit::fittingPrefix(input, m_maxBytes);
            pos = std::min(pos, int(input.size()));
        }
        changed = true;
    }
    if (changed)
        emit const_cast<CByteLimitValidator*>(this)->cut();
    return Acceptable;
}

namespace kit {

int localBytes(const QString& text)
{
    return int(text.toLocal8Bit().size());
}

bool fitsBytes(const QString& text, int maxBytes)
{
    return localBytes(text) <= maxBytes;
}

QString fittingPrefix(const QString& text, int maxBytes)
{
    int bytes = 0;
    int end = 0;
    while (end < text.size()) {
        const int n = characterAt(text, end);
        const int next = localBytes(text.mid(end, n));
        if (bytes + next > maxBytes)
            break;
        bytes += next;
        end += n;
    }
    return text.left(end);
}

void limitBytes(QLineEdit* edit, int maxBytes, int maxChars, const QString& field)
{
    if (!edit)
        return;
    const int chars = maxChars > 0 ? std::min(maxChars, maxBytes) : maxBytes;
    auto* validator = new CByteLimitValidator(maxBytes, edit);
    edit->setMaxLength(chars);
    edit->setValidator(validator);
    edit->setToolTip(byteLimitHint(maxBytes, chars));
    if (field.isEmpty())
        return;
    const QString text = byteLimitText(field, maxBytes, chars);
    const auto tell = [text] { showMessage(text); };
    QObject::connect(validator, &CByteLimitValidator::cut, edit, tell);
    // Typing past the character limit: Qt stops it before the validator sees it.
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, tell] {
        if (edit->text().size() >= edit->maxLength())
            tell();
    });
}

QString byteLimitText(const QString& field, int maxBytes, int maxChars)
{
    const int chars = ownCharacterLimit(maxBytes, maxChars);
    const QString limit =
        chars > 0
            ? QCoreApplication::translate("ByteLimit",
                                          "%1 characters, %2 bytes (a character outside ASCII takes 2 to 4)")
                  .arg(chars)
                  .arg(maxBytes)
            : QCoreApplication::translate("ByteLimit", "%1 bytes (a character outside ASCII takes 2 to 4)")
                  .arg(maxBytes);
    return QStringLiteral("%1 %2 %3")
        .arg(field, QCoreApplication::translate("ByteLimit", "Maximum character limit is"), limit);
}

QString byteLimitHint(int maxBytes, int maxChars)
{
    const int chars = ownCharacterLimit(maxBytes, maxChars);
    if (chars > 0)
        return QCoreApplication::translate("ByteLimit", "At most %1 characters and %2 bytes (a character "
                                                        "outside ASCII takes 2 to 4 bytes)")
            .arg(chars)
            .arg(maxBytes);
    return QCoreApplication::translate("ByteLimit", "At most %1 bytes: %1 plain letters, fewer characters of "
                                                    "other scripts (2 to 4 bytes each)")
        .arg(maxBytes);
}

} // namespace kit
