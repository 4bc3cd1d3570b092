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

// QLineEdit's own maxLength when nothing limits it.
constexpr int kNoLengthLimit = 32767;

// The field's character limit, when it stops plain letters before the bytes do.
int ownCharacterLimit(int maxBytes, int maxChars)
{
    return maxChars > 0 && maxChars < maxBytes ? maxChars : 0;
}

} // namespace

CByteLimitValidator::CByteLimitValidator(int maxBytes, QObject* parent, int maxChars)
    : QValidator(parent), m_maxBytes(std::max(0, maxBytes)), m_maxChars(std::max(0, maxChars))
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(parent))
        m_lastText = edit->text();
}

bool CByteLimitValidator::fits(const QString& text) const
{
    return kit::fitsBytes(text, m_maxBytes) && (m_maxChars == 0 || text.size() <= m_maxChars);
}

QValidator::State CByteLimitValidator::validate(QString& input, int& pos) const
{
    bool changed = dropHalfPair(input, pos);
    // QLineEdit::setText starts the edit's undo history afresh: not modified, the text is one the
    // program set, and it stays whole. An edit of the user (typing, a paste, a drop) is modified.
    const auto* edit = qobject_cast<const QLineEdit*>(parent());
    const bool byUser = !edit || edit->isModified();
    if (byUser && !fits(input)) {
        // What the edit put in gives way, and no more: a longer text the program set, or what the
        // user kept of it, stays as long. What was put in is what differs from the text before,
        // ending at the cursor where that is possible (typing a letter its neighbour also has).
        const QString& before = m_lastText;
        const int grown = int(input.size() - before.size());
        int prefix = 0;
        const int maxPrefix = std::min(int(before.size()), grown > 0 ? pos - grown : pos);
        while (prefix < maxPrefix && before.at(prefix) == input.at(prefix))
            ++prefix;
        int suffix = 0;
        const int maxSuffix = std::min({int(before.size()) - prefix, int(input.size()) - prefix,
                                        int(input.size()) - std::max(pos, prefix)});
        while (suffix < maxSuffix &&
               before.at(before.size() - 1 - suffix) == input.at(input.size() - 1 - suffix))
            ++suffix;
        int from = prefix;
        int to = int(input.size()) - suffix;
        // Whole characters: a pair the comparison split belongs to what was put in.
        if (from > 0 && from < input.size() && input.at(from).isLowSurrogate() &&
            input.at(from - 1).isHighSurrogate())
            --from;
        if (to > from && to < input.size() && input.at(to).isLowSurrogate() &&
            input.at(to - 1).isHighSurrogate())
            ++to;
        int end = to;
        while (end > from && !fits(input.left(end) + input.mid(to)))
            end -= characterBefore(input, end);
        end = std::max(end, from);
        if (end < to) {
            input.remove(end, to - end);
            if (pos >= to)
                pos -= to - end;
            else if (pos > end)
                pos = end;
            changed = true;
        }
    }
    m_lastText = input;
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
    const int chars = ownCharacterLimit(maxBytes, maxChars);
    auto* validator = new CByteLimitValidator(maxBytes, edit, chars);
    // QLineEdit cuts a text set whole to its maxLength before a validator sees it, without a word:
    // the validator holds the limits, and a text the program sets stays whole.
    edit->setMaxLength(kNoLengthLimit);
    edit->setValidator(validator);
    edit->setToolTip(byteLimitHint(maxBytes, chars));
    if (field.isEmpty())
        return;
    const QString text = byteLimitText(field, maxBytes, chars);
    QObject::connect(validator, &CByteLimitValidator::cut, edit, [text] { showMessage(text); });
}

int characterLimit(const QLineEdit* edit)
{
    const auto* validator = edit ? qobject_cast<const CByteLimitValidator*>(edit->validator()) : nullptr;
    if (!validator)
        return 0;
    return validator->maxChars() > 0 ? validator->maxChars() : validator->maxBytes();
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
