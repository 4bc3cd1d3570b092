/*
 * Checks what CMessageBox shows, where it sits and what it returns for each way of answering it.
 * CMessageBox::question and warning return only once the box is answered, so a test installs an
 * answer hook before the call. The hook is handed the open box, records its geometry, texts or
 * pixels in a Seen or in captured locals, and then clicks, types or closes; the test compares the
 * records after the call has returned. The hook and the main window provider are shared by all
 * boxes, so cleanup clears both.
 */
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/KitEnvironment.h"
#include "tests/gui/widgets/KitTest.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

namespace {
// What the hook saw of the box while it ran.
struct Seen
{
    // In the order of textButtons(), whose index is also what a click on that button returns.
    QStringList buttons;
    // The CMessageBox itself is the backdrop, and the frame is the visible box in it. Both
    // rectangles are in screen coordinates, so they can be compared with each other, with the
    // parent window and with the screen.
    QRect backdrop;
    QRect frame;
    bool wordWrap = false;
    double opacity = 0;
    QColor backdropColour;
    QString text;
    // False when a part of the text is cut off at the label's size.
    bool textFits = false;
};

// Runs the hook once for the next box: records it, then answers it with `answer`.
void answerNextBox(Seen* seen, std::function<void(CMessageBox*)> answer)
{
    // The hook keeps the bare pointer, so the Seen has to live until the box is answered. A local
    // of the test does, as the call that opens the box blocks until then.
    CMessageBox::setAnswerHook([seen, answer](CMessageBox* box) {
        CMessageBox::setAnswerHook(nullptr);
        for (QAbstractButton* b : box->textButtons())
            seen->buttons << b->text();
        seen->backdrop = box->geometry();
        seen->frame = box->boxFrame()->geometry();
        seen->wordWrap = box->textLabel()->wordWrap();
        seen->opacity = box->windowOpacity();
        seen->text = box->textLabel()->text();
        QLabel* label = box->textLabel();
        // A wrapped label has to be tall enough for its width, while an unwrapped one has to be as
        // wide as its size hint.
        seen->textFits = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                           : label->width() >= label->sizeHint().width();
        // grab() paints the widget without its window opacity, so this is the colour the backdrop
        // draws by itself, near its top left corner.
        seen->backdropColour = box->grab().toImage().pixelColor(2, 2);
        // Comes last because the answer ends the box; the values above have to be read while it is
        // still open.
        answer(box);
    });
}

// The index counts the buttons shown, not the texts passed in: with "Yes", "" and "Later", index 1
// is "Later".
auto clickButton(int index)
{
    return [index](CMessageBox* box) { QTest::mouseClick(box->textButtons().at(index), Qt::LeftButton); };
}
} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

    QWidget* m_parent = nullptr;

    // The three channels are even and differ from each other, so their halves are exact (112, 64,
    // 32) and a swapped channel would be noticed.
    static QColor parentColour() { return QColor(224, 128, 64); }
    // The parent as the backdrop shows it: half as bright, not hidden under a black sheet (which
    // is what a window opacity alone gives without a compositor).
    static QColor dimmedParentColour() { return QColor(112, 64, 32); }

private slots:
    void init()
    {
        m_parent = new QWidget;
        m_parent->setGeometry(100, 80, 640, 480);
        // A colour of its own, so the backdrop's dimming of it can be read back.
        QPalette palette = m_parent->palette();
        palette.setColor(QPalette::Window, parentColour());
        m_parent->setPalette(palette);
        m_parent->setAutoFillBackground(true);
        // The parent must be visible before a box opens, because a hidden one is passed over for
        // the main window.
        m_parent->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_parent));
    }
    void cleanup()
    {
        // Also removes a hook that was set by a test that ended before its box opened.
        CMessageBox::setAnswerHook(nullptr);
        // The provider's lambda returns m_parent, so it has to go before the widget is deleted.
        kit::setMainWindowProvider(nullptr);
        delete m_parent;
    }

    void returnsTheClickedButton_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("click");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("two, second") << QStringList{"Yes", "No", ""} << 1 << QStringList{"Yes", "No"};
        QTest::newRow("two, first") << QStringList{"Yes", "No", ""} << 0 << QStringList{"Yes", "No"};
        QTest::newRow("three, third") << QStringList{"A", "B", "C"} << 2 << QStringList{"A", "B", "C"};
        // With no first text the box still needs a button to close it, so one labelled OK is
        // expected.
        QTest::newRow("empty first is OK") << QStringList{"", "", ""} << 0 << QStringList{"OK"};
        // Clicking "Later" gives 1 although it was passed as the third text: the result is the
        // place among the shown buttons.
        QTest::newRow("empty second skipped")
            << QStringList{"Yes", "", "Later"} << 1 << QStringList{"Yes", "Later"};
    }
    void returnsTheClickedButton()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, click);
        QFETCH(QStringList, shown);
        Seen seen;
        answerNextBox(&seen, clickButton(click));
        // The default and escape numbers change nothing.
        const int result = CMessageBox::question(m_parent, "Prompt", "Delete it?", texts[0], texts[1],
                                                 texts[2], 2, 1, false);
        QCOMPARE(result, click);
        QCOMPARE(seen.buttons, shown);
    }

    void escapeOrCloseIsNotYes_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Escape on the box") << 0;
        QTest::newRow("Escape on the backdrop") << 1;
        QTest::newRow("box window closed") << 2;
        QTest::newRow("backdrop closed") << 3;
    }
    void escapeOrCloseIsNotYes()
    {
        QFETCH(int, how);
        Seen seen;
        // The frame and the backdrop can each receive a key or be closed by itself, so both are
        // tried with both ways. Any of the four has to end the blocking call.
        answerNextBox(&seen, [how](CMessageBox* box) {
            switch (how) {
            case 0:
                QTest::keyClick(box->boxFrame(), Qt::Key_Escape);
                break;
            case 1:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            case 2:
                box->boxFrame()->close();
                break;
            default:
                box->close();
                break;
            }
        });
        // The result -1 cannot be mistaken for a button, since those count from 0 and "Yes" is 0
        // here.
        QCOMPARE(CMessageBox::question(m_parent, "Prompt", "Reboot?", "Yes", "No", "", 0, -1, false), -1);
    }

    // The box has the keyboard: Enter presses the button that has the focus, the first one as
    // the box opens, wherever the key arrives.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter on the box") << 0 << 0;
        QTest::newRow("Enter on the backdrop") << 1 << 0;
        QTest::newRow("Tab to the second, Enter") << 2 << 1;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, how);
        QFETCH(int, result);
        Seen seen;
        answerNextBox(&seen, [how](CMessageBox* box) {
            // The frame's focusWidget() is the child that holds the focus in it. In case 1 the key
            // goes to the backdrop instead and still has to press that same button.
            QWidget* keys = how == 1 ? static_cast<QWidget*>(box) : box->boxFrame()->focusWidget();
            if (how == 2) {
                QTest::keyClick(keys, Qt::Key_Tab);
                // Tab has moved the focus, so the target is read again; the old pointer would send
                // Enter to the first button.
                keys = box->boxFrame()->focusWidget();
            }
            QTest::keyClick(keys, Qt::Key_Return);
            // A box the key did not answer is closed all the same (-1), so the test goes on.
            if (box->isVisible())
                box->reject();
        });
        QCOMPARE(CMessageBox::question(m_parent, "Prompt", "Format the disk?", "Yes", "No", "", 0, -1, false),
                 result);
    }

    // A caller's window that is not shown (a dialog that has just closed) is not the box's: the
    // box covers the main window instead.
    void aHiddenParentGivesWayToTheMainWindow()
    {
        kit::setMainWindowProvider([this] { return m_parent; });
        // Never shown, and placed and sized unlike m_parent, so the recorded backdrop tells which
        // of the two windows was used.
        QWidget closed;
        closed.setGeometry(300, 300, 200, 100);
        Seen seen;
        answerNextBox(&seen, clickButton(0));
        CMessageBox::question(&closed, "Prompt", "Are You Sure to Execute?", "Yes", "No", "", 0, -1, false);
        QCOMPARE(seen.backdrop, m_parent->geometry());
    }

    void backdropCoversTheParentAndTheBoxSitsInItsMiddle()
    {
        Seen seen;
        answerNextBox(&seen, clickButton(0));
        CMessageBox::question(m_parent, "Prompt", "Format the disk?", "Yes", "No", "", 0, -1, false);
        QCOMPARE(seen.backdrop, m_parent->geometry());
        // Qt keeps the window opacity in 255ths, so 0.5 does not read back exactly.
        QVERIFY(qAbs(seen.opacity - 0.5) < 0.01);
        QVERIFY2(kittest::near(seen.backdropColour, dimmedParentColour(), 3),
                 qPrintable(seen.backdropColour.name()));
        QVERIFY(seen.frame.width() >= 250);
        // Halving both centres allows for a pixel lost in rounding. The parent spans x 100 to 739,
        // so its centre is 419 and half of that 209; a frame centred at 418 or 419 passes.
        QCOMPARE(seen.frame.center().x() / 2, seen.backdrop.center().x() / 2);
        QCOMPARE(seen.frame.center().y() / 2, seen.backdrop.center().y() / 2);
    }

    // With the last argument true the backdrop takes the frame's size and place instead of the
    // parent's. Both still sit in the middle of the parent, to within the pixel that rounding can
    // cost.
    void centringFlagMakesTheBackdropAsSmallAsTheBox()
    {
        Seen seen;
        answerNextBox(&seen, clickButton(0));
        CMessageBox::question(m_parent, "Prompt", "Stop playback?", "Yes", "No", "", 0, -1, true);
        // The small backdrop must still draw the dimmed parent, not a plain colour.
        QVERIFY2(kittest::near(seen.backdropColour, dimmedParentColour(), 3),
                 qPrintable(seen.backdropColour.name()));
        QCOMPARE(seen.backdrop.size(), seen.frame.size());
        QCOMPARE(seen.backdrop.topLeft(), seen.frame.topLeft());
        QVERIFY(qAbs(seen.backdrop.center().x() - m_parent->geometry().center().x()) <= 1);
        QVERIFY(qAbs(seen.backdrop.center().y() - m_parent->geometry().center().y()) <= 1);
    }

    void richTextWrapsPlainTextDoesNot_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wraps");
        // Plain text stays on one line as long as it fits the screen limit, while rich text wraps
        // at any length.
        QTest::newRow("plain") << QString("Are you sure to delete this User?") << false;
        QTest::newRow("rich") << QString("<b>Upgrade</b> the device now?") << true;
        // Long enough to need several lines, which puts the height check behind textFits to use.
        QTest::newRow("rich and long")
            << QString("<b>Save Config</b> failed. The device did not answer in time; "
                       "check its network connection and its user rights, then try "
                       "again. Whether to restart immediately?")
            << true;
        // Wider than a box may grow on the screen (two thirds of it): wrapped rather than cut.
        QTest::newRow("plain and wider than the screen allows")
            << QString("Save ConfigSuccess,Take effect affter reboot device,Whether to restart immediately? ")
                   .repeated(3)
            << true;
    }
    void richTextWrapsPlainTextDoesNot()
    {
        QFETCH(QString, text);
        QFETCH(bool, wraps);
        Seen seen;
        answerNextBox(&seen, clickButton(0));
        CMessageBox::warning(m_parent, "Prompt", text, "OK");
        QCOMPARE(seen.wordWrap, wraps);
        QVERIFY(seen.textFits); // no line cut off
    }

    // A text taller than the room the box has (a report of many lines) scrolls inside the box: the
    // box and its buttons stay inside the backdrop, and every line can be scrolled into view. A text
    // that fits does not scroll.
    void aTextTallerThanItsRoomScrolls_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("scrolls");
        // One text on each side of the limit, so that scroll bars on every box would fail as
        // surely as none at all.
        QTest::newRow("three lines") << 3 << false;
        QTest::newRow("eighty lines") << 80 << true;
    }
    void aTextTallerThanItsRoomScrolls()
    {
        QFETCH(int, lines);
        QFETCH(bool, scrolls);
        QStringList text;
        for (int i = 1; i <= lines; ++i)
            text << QStringLiteral("%1: not the file this backup wrote").arg(i);
        QRect backdrop;
        QRect frame;
        QRect button;
        QRect textArea;
        bool scrolled = false;
        bool lastLineShown = false;
        bool whole = false;
        // A hook of its own, as it has to move the scroll bar and read more than Seen holds.
        // Capturing the locals by reference works because warning() returns only after the hook
        // has run.
        CMessageBox::setAnswerHook([&](CMessageBox* box) {
            CMessageBox::setAnswerHook(nullptr);
            backdrop = box->geometry();
            frame = box->boxFrame()->geometry();
            QAbstractButton* ok = box->textButtons().at(0);
            // The button's own position is relative to its parent widget, so its corner is mapped
            // to the screen to be compared with the frame.
            button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            QLabel* label = box->textLabel();
            // The label itself must keep its full height even when it is taller than the area
            // around it; the scrolling then brings the rest into view.
            whole = label->height() >= label->heightForWidth(label->width());
            // Without a text area the three values keep their defaults: an empty rectangle, which
            // intersects nothing, and two times false.
            if (QScrollArea* area = box->textArea()) {
                textArea = QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
                scrolled = area->verticalScrollBar()->maximum() > 0;
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                // The label's bottom edge as seen in the viewport after scrolling to the end. For
                // example, a label 1600 high in a viewport of 400 scrolls by 1200, so its bottom
                // lands at 400 and just fits.
                const QPoint end = label->mapTo(area->viewport(), QPoint(0, label->height()));
                lastLineShown = end.y() <= area->viewport()->height();
            }
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        // The tags make this rich text, with each numbered entry on a line of its own.
        CMessageBox::warning(m_parent, "Prompt", "<p>" + text.join("<br>") + "</p>", "OK");
        QVERIFY2(backdrop.contains(frame),
                 qPrintable(QStringLiteral("%1 %2").arg(frame.height()).arg(backdrop.height())));
        QVERIFY(frame.contains(button));
        // The text scrolls above the buttons, never over them.
        QVERIFY(!textArea.intersects(button));
        QVERIFY(whole);
        QCOMPARE(scrolled, scrolls);
        // False is expected for the three lines, so a text that fits must have no text area at
        // all: one around it would have set lastLineShown.
        QCOMPARE(lastLineShown, scrolls);
    }

    void namesInRichTextShowAsTyped()
    {
        // Holds a tag, an ampersand and quotes, the characters that would change the text if they
        // went into the markup unescaped.
        const QString name = "<img src=x>Cam & \"Gate\"";
        const QString text = CMessageBox::richText("Reboot <b>%1</b>?", {name});
        QVERIFY(!text.contains("<img"));
        Seen seen;
        answerNextBox(&seen, clickButton(0));
        CMessageBox::question(m_parent, "Prompt", text, "Yes", "No");
        // Parsing the label's text as HTML gives what a reader sees, and the name has to come back
        // from it character for character.
        QTextDocument doc;
        doc.setHtml(seen.text);
        QCOMPARE(doc.toPlainText(), "Reboot " + name + "?");
        // A plain pattern becomes rich text too, so an escaped name is never shown as entities.
        QVERIFY(Qt::mightBeRichText(CMessageBox::richText("Delete %1?", {"a<b"})));
    }

    void withoutParentFallsBackToMainWindowThenScreen()
    {
        Seen seen;
        kit::setMainWindowProvider([this] { return m_parent; });
        answerNextBox(&seen, clickButton(0));
        CMessageBox::question(nullptr, "Prompt", "No active window", "Yes", "No");
        QCOMPARE(seen.backdrop, m_parent->geometry());

        // With neither a parent nor a main window the box falls back to the primary screen, less
        // what task bars and the like reserve.
        kit::setMainWindowProvider(nullptr);
        // A second record, because the hook appends to the button list and would mix the two boxes
        // in one Seen.
        Seen onScreen;
        answerNextBox(&onScreen, clickButton(1));
        QCOMPARE(CMessageBox::question(nullptr, "Prompt", "No window at all", "Yes", "No"), 1);
        QCOMPARE(onScreen.backdrop, QGuiApplication::primaryScreen()->availableGeometry());
    }

    void boxIsALightRoundedFrame()
    {
        QImage frameImage;
        QRegion mask;
        // Set directly because Seen holds neither the frame's picture nor its mask. Both are taken
        // before the click, while the frame is still open.
        CMessageBox::setAnswerHook([&](CMessageBox* box) {
            CMessageBox::setAnswerHook(nullptr);
            frameImage = box->boxFrame()->grab().toImage();
            mask = box->boxFrame()->mask();
            QTest::mouseClick(box->textButtons().at(0), Qt::LeftButton);
        });
        CMessageBox::question(m_parent, "Prompt", "Look", "Yes", "No");
        QVERIFY(!frameImage.isNull());
        // Eight pixels in from the right edge at half height, to sample the fill and not the
        // border.
        const QPoint inside(frameImage.width() - 8, frameImage.height() / 2);
        QCOMPARE(frameImage.pixelColor(inside), QColor("#f4f4f4"));
        // Rounded corners: the very corner is outside the mask, the middle inside.
        QVERIFY(!mask.contains(QPoint(0, 0)));
        QVERIFY(mask.contains(QPoint(frameImage.width() / 2, frameImage.height() / 2)));
    }
};

KIT_TEST(TestMessageBox);
#include "test_message_box.moc"
