#pragma once
// Typing any text into a line edit as keys: QTest::keyClicks takes Latin-1 only.
#include <QLineEdit>
#include <QString>
#include <QTest>

namespace pelko::test {

// Types the text key by key, whatever its script; a surrogate pair is one key.
inline void typeText(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    for (int i = 0; i < text.size(); ++i) {
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

} // namespace pelko::test
