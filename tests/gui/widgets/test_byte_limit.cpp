// A line edit limited with kit::limitBytes: what the user types or pastes stops at the field's
// limits and says so; a text the program sets stays whole, and the user may shorten it but not
// make it longer.
#include "gui/widgets/ByteLimit.h"
#include "gui/widgets/FancyMessageBox.h"
#include "tests/gui/widgets/KitTest.h"
#include "tests/support/TypeText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

class TestByteLimit : public QObject
{
    Q_OBJECT

    static QString shownToast()
    {
        FancyMessageBox* box = FancyMessageBox::instanceIfCreated();
        return box ? box->text() : QString();
    }
    static void clearToast()
    {
        if (FancyMessageBox* box = FancyMessageBox::instanceIfCreated())
            box->setText(QString());
    }

private slots:
    // A 64-byte record field typed to 31 characters, as the device dialog's name.
    void aTextSetWholeStaysWholeAndOnlyWhatIsAddedGivesWay()
    {
        QLineEdit edit;
        kit::limitBytes(&edit, 63, 31, QStringLiteral("Device name"));
        edit.show();
        QCOMPARE(kit::characterLimit(&edit), 31);
        const QString limit =
            QStringLiteral("Device name Maximum character limit is 31 characters, 63 bytes (a "
                           "character outside ASCII takes 2 to 4)");
        const auto* validator = qobject_cast<const CByteLimitValidator*>(edit.validator());
        QVERIFY(validator);
        QSignalSpy cut(validator, &CByteLimitValidator::cut);

        // Set whole: past the characters (40 letters) and past the bytes (40 u-umlauts, 80 bytes).
        for (const QString& whole : {QString(40, QLatin1Char('g')), QString(40, QChar(0xfc))}) {
            edit.setText(whole);
            QCOMPARE(edit.text(), whole);
        }
        QCOMPARE(cut.count(), 0);

        // Typed at the end of the longer text: nothing is added, and the field says why.
        const QString letters(40, QLatin1Char('g'));
        edit.setText(letters);
        edit.setFocus();
        edit.end(false);
        clearToast();
        QTest::keyClicks(&edit, QStringLiteral("h"));
        QCOMPARE(edit.text(), letters);
        QCOMPARE(cut.count(), 1);
        QCOMPARE(shownToast(), limit);
        // Shortened, it keeps what the user left, though still past the field's 31.
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QString(39, QLatin1Char('g')));
        QTest::keyClick(&edit, Qt::Key_Home);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.text(), QString(38, QLatin1Char('g')));
        // A paste into its middle gives way whole.
        QTest::keyClick(&edit, Qt::Key_Right);
        QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.text(), QString(38, QLatin1Char('g')));
        QCOMPARE(edit.cursorPosition(), 1);
        QCOMPARE(cut.count(), 2);
        // Pasted over all of it, a shorter text is held to the field's limit as any paste.
        edit.selectAll();
        QGuiApplication::clipboard()->setText(QString(35, QLatin1Char('k')));
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.text(), QString(31, QLatin1Char('k')));
        QCOMPARE(cut.count(), 3);

        // Typed or pasted afresh: the characters stop at 31, the bytes at 63, whole characters.
        const struct
        {
            QString given;
            bool paste;
            QString kept;
        } cases[] = {{QString(32, QLatin1Char('k')), false, QString(31, QLatin1Char('k'))},
                     {QString(40, QChar(0xfc)), true, QString(31, QChar(0xfc))},
                     {QString(22, QChar(0x4e2d)), false, QString(21, QChar(0x4e2d))},
                     {QString(30, QLatin1Char('k')), true, QString(30, QLatin1Char('k'))}};
        for (const auto& c : cases) {
            edit.selectAll();
            QTest::keyClick(&edit, Qt::Key_Delete);
            cut.clear();
            clearToast();
            if (c.paste) {
                QGuiApplication::clipboard()->setText(c.given);
                QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
            } else {
                pelko::test::typeText(&edit, c.given);
            }
            QCOMPARE(edit.text(), c.kept);
            const bool stopped = c.kept != c.given;
            QCOMPARE(cut.count() > 0, stopped);
            QCOMPARE(shownToast(), stopped ? limit : QString());
        }
    }
};
KIT_TEST(TestByteLimit);

#include "test_byte_limit.moc"
