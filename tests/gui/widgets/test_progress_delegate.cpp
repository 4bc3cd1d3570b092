// The progress column: the bar under the cell's text in per mille, the percentage after the text
// above 1 %, a full red bar without percentage for a failure, and a selected cell's highlight kept
// under the bar.
#include "gui/widgets/CItemProcessbarDelegate.h"
#include "tests/gui/widgets/KitTest.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>

namespace {

constexpr int kWidth = 205; // inner bar width 200
constexpr int kHeight = 25;

// Paints one cell of the value into a white picture.
QImage paintCell(int value, bool selected, const QColor& highlight = QColor(20, 40, 200))
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("10Minutes 1.0MB"));
    model.setData(model.index(0, 0), value, Qt::UserRole);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, kWidth, kHeight);
    option.palette.setColor(QPalette::Highlight, highlight);
    if (selected)
        option.state |= QStyle::State_Selected;
    CItemProcessbarDelegate delegate;
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

// How far the bar reaches along a line of the cell free of text: the last column of its colour.
int barEnd(const QImage& image, const QColor& colour)
{
    int end = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, 3) == colour)
            end = x;
    }
    return end;
}

} // namespace

class TestProgressDelegate : public QObject
{
    Q_OBJECT

private slots:
    void textAndPercentage_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QStringLiteral("10Minutes 1.0MB");
        QTest::newRow("1 % exactly: not above") << 10 << QStringLiteral("10Minutes 1.0MB");
        QTest::newRow("just above 1 %") << 11 << QStringLiteral("10Minutes 1.0MB(1%)");
        QTest::newRow("almost done") << 999 << QStringLiteral("10Minutes 1.0MB(99%)");
        QTest::newRow("done") << 1000 << QStringLiteral("10Minutes 1.0MB(100%)");
        QTest::newRow("above done: at most 100") << 1500 << QStringLiteral("10Minutes 1.0MB(100%)");
        QTest::newRow("failed") << -1000 << QStringLiteral("10Minutes 1.0MB");
    }
    void textAndPercentage()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(CItemProcessbarDelegate::cellText(QStringLiteral("10Minutes 1.0MB"), value), text);
    }

    void aNarrowCellKeepsTheWholePercentage()
    {
        const QFontMetrics metrics(QApplication::font());
        const QString display = QStringLiteral("10Minutes 85.9MB");
        const QString whole = display + QStringLiteral("(37%)");
        const int wide = metrics.horizontalAdvance(whole);
        QCOMPARE(CItemProcessbarDelegate::fittedText(display, 370, metrics, wide), whole);
        const QString narrow = CItemProcessbarDelegate::fittedText(display, 370, metrics, wide - 20);
        QVERIFY2(narrow.endsWith(QStringLiteral("\u2026(37%)")), qPrintable(narrow));
        QVERIFY2(narrow.startsWith(QStringLiteral("10M")), qPrintable(narrow));
        QVERIFY(metrics.horizontalAdvance(narrow) <= wide - 20);
        // Without a percentage only the text is cut.
        QVERIFY(CItemProcessbarDelegate::fittedText(display, 0, metrics, wide - 60).endsWith(QChar(0x2026)));
    }

    void barReachesItsShareOfTheInnerWidth_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("end"); // last column of the bar, -1 none
        QTest::newRow("empty") << 0 << QColor(Qt::green) << -1;
        QTest::newRow("half") << 500 << QColor(Qt::green) << 2 + 100 - 1;
        QTest::newRow("full") << 1000 << QColor(Qt::green) << 2 + 200 - 1;
        QTest::newRow("failed: full and red") << -1000 << QColor(Qt::red) << 2 + 200 - 1;
    }
    void barReachesItsShareOfTheInnerWidth()
    {
        QFETCH(int, value);
        QFETCH(QColor, colour);
        QFETCH(int, end);
        const QImage image = paintCell(value, false);
        QCOMPARE(barEnd(image, colour), end);
        if (value == -1000)
            QCOMPARE(barEnd(image, Qt::green), -1);
    }

    void aSelectedCellKeepsItsHighlightAroundTheBar()
    {
        const QColor highlight(20, 40, 200);
        const QImage image = paintCell(500, true, highlight);
        QCOMPARE(image.pixelColor(1, 1), highlight);          // the frame outside the bar
        QCOMPARE(image.pixelColor(kWidth - 2, 3), highlight); // beyond the bar's end
        QCOMPARE(image.pixelColor(50, 3), QColor(Qt::green)); // the bar over the highlight
        QCOMPARE(paintCell(500, false).pixelColor(1, 1), QColor(Qt::white));
    }

    // A column sized to its cells gives the text and its download's percentage their whole width.
    void sizeIsTheWholeTextWithItsPercentage()
    {
        QStandardItemModel model(1, 1);
        model.setItem(0, 0, new QStandardItem(QStringLiteral("10Minutes 106.6MB")));
        model.item(0, 0)->setData(500, Qt::UserRole);
        QStyleOptionViewItem option;
        option.rect = QRect(3, 4, 40, 20);
        const int whole =
            QFontMetrics(option.font).horizontalAdvance(QStringLiteral("10Minutes 106.6MB(50%)"));
        QCOMPARE(CItemProcessbarDelegate().sizeHint(option, model.index(0, 0)), QSize(whole + 6, 20));
    }
};
KIT_TEST(TestProgressDelegate);

#include "test_progress_delegate.moc"
