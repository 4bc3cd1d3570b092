// The label for narrow places: whole text while there is room, an ellipsis and the whole text in
// the tool tip when there is not, and its layout asks for the whole text's room.
#include "gui/widgets/CElidedLabel.h"
#include "tests/gui/widgets/KitTest.h"

#include <QHBoxLayout>
#include <QTest>

class TestElidedLabel : public QObject
{
    Q_OBJECT

private slots:
    void showsWhatFitsOfItsText_data()
    {
        QTest::addColumn<int>("extraRoom"); // the window's width beyond what the label asks for
        QTest::addColumn<bool>("elided");
        QTest::newRow("more room than asked for") << 40 << false;
        QTest::newRow("just the room asked for") << 0 << false;
        QTest::newRow("a third of the room") << -1 << true;
    }

    void showsWhatFitsOfItsText()
    {
        QFETCH(int, extraRoom);
        QFETCH(bool, elided);
        const QString text = QStringLiteral("Loading Dock DH - 12");
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        auto* label = new CElidedLabel(text, &window);
        row->addWidget(label);
        const int whole = label->sizeHint().width();
        QVERIFY(whole >= label->fontMetrics().horizontalAdvance(text));
        window.resize(extraRoom < 0 ? whole / 3 : whole + extraRoom, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(label->fullText(), text);
        if (elided) {
            QVERIFY2(label->text().endsWith(QChar(0x2026)), qPrintable(label->text()));
            QVERIFY(text.startsWith(label->text().chopped(1)));
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
            QCOMPARE(label->toolTip(), text);
        } else {
            QCOMPARE(label->text(), text);
            QVERIFY(label->toolTip().isEmpty());
        }
        // Given room again, the whole text comes back.
        window.resize(whole + 40, 30);
        QTRY_COMPARE(label->text(), text);
        QVERIFY(label->toolTip().isEmpty());
    }

    void keepsTheWholeTextUntilShown()
    {
        CElidedLabel label;
        label.resize(5, 20);
        label.setFullText(QStringLiteral("Entrance HK - 3"));
        QCOMPARE(label.text(), QStringLiteral("Entrance HK - 3"));
        QVERIFY(label.minimumSizeHint().width() < label.sizeHint().width());
    }
};

KIT_TEST(TestElidedLabel);
#include "test_elided_label.moc"
