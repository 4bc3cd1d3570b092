// The frameless dialog look: title band, rounded mask, centring and the drag by an empty spot.
#include "gui/widgets/CFramelessDialog.h"
#include "tests/gui/widgets/KitTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

class TestFramelessDialog : public QObject
{
    Q_OBJECT

private slots:
    void paintsItsBandAndCutsItsCorners()
    {
        CFramelessDialog dialog(nullptr, CFramelessDialog::Family::Pale);
        dialog.setWindowTitle("Title");
        dialog.resize(300, 200);
        const QImage image = dialog.grab().toImage();
        // The gradient starts at #e9e9e9 at the top and darkens downwards.
        QVERIFY(kittest::near(image.pixelColor(150, 2), QColor(0xe9, 0xe9, 0xe9), 6));
        QVERIFY(image.pixelColor(150, 30).red() < image.pixelColor(150, 2).red() - 20);
        // Below the band and the gray line: the dialog's own background.
        QVERIFY(!kittest::near(image.pixelColor(5, 60), image.pixelColor(150, 30), 2));
        QVERIFY(!dialog.mask().contains(QPoint(0, 0)));
        QVERIFY(!dialog.mask().contains(QPoint(299, 199)));
        QVERIFY(dialog.mask().contains(QPoint(150, 100)));
    }

    // The gray strip lies at 0.6 opacity over rows 35 to 37: below the band it blends with the
    // dialog's own background, and row 38 is that background again.
    void drawsTheStripOverThreeRows()
    {
        CFramelessDialog dialog(nullptr, CFramelessDialog::Family::Deep);
        dialog.resize(300, 200);
        const QImage image = dialog.grab().toImage();
        const QColor background = image.pixelColor(150, 60);
        const QColor gray(0xa0, 0xa0, 0xa4);
        const QColor blend(int(0.6 * gray.red() + 0.4 * background.red()),
                           int(0.6 * gray.green() + 0.4 * background.green()),
                           int(0.6 * gray.blue() + 0.4 * background.blue()));
        for (const int row : {36, 37})
            QVERIFY2(kittest::near(image.pixelColor(150, row), blend, 4), qPrintable(QString::number(row)));
        QVERIFY(kittest::near(image.pixelColor(150, 38), background, 2));
        QVERIFY(kittest::near(image.pixelColor(1, 37), blend, 4));
        QVERIFY(kittest::near(image.pixelColor(298, 37), blend, 4));
        QVERIFY(kittest::near(image.pixelColor(299, 37), background, 2)); // the band ends at w - 2
    }

    // The title sits in the middle of the band; an empty title leaves the band without text.
    void centresTheTitleInTheBand()
    {
        auto darkBox = [](const QImage& image) {
            QRect box;
            for (int y = 1; y <= CFramelessDialog::kTitleBottom; ++y)
                for (int x = 1; x < image.width() - 1; ++x)
                    if (image.pixelColor(x, y).lightness() < 80)
                        box |= QRect(x, y, 1, 1);
            return box;
        };
        CFramelessDialog dialog(nullptr, CFramelessDialog::Family::Deep);
        dialog.resize(365, 180);
        QVERIFY(darkBox(dialog.grab().toImage()).isNull());
        dialog.setWindowTitle(QStringLiteral("Partiton"));
        const QRect text = darkBox(dialog.grab().toImage());
        QVERIFY(!text.isNull());
        QVERIFY2(qAbs(text.center().x() - 365 / 2) <= 3, qPrintable(QString::number(text.center().x())));
        QVERIFY2(qAbs(text.center().y() - 18) <= 3, qPrintable(QString::number(text.center().y())));
    }

    void makesANewMaskOnEveryResize()
    {
        CFramelessDialog dialog(nullptr, CFramelessDialog::Family::Pale);
        dialog.resize(300, 200);
        dialog.show(); // a hidden widget gets its resize event when it is shown
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!dialog.mask().contains(QPoint(0, 0)));
        QVERIFY(dialog.mask().contains(QPoint(15, 15)));
        QVERIFY(!dialog.mask().contains(QPoint(350, 230)));
        dialog.resize(400, 260);
        QCOMPARE(dialog.mask().boundingRect(), QRect(0, 0, 400, 260));
        QVERIFY(dialog.mask().contains(QPoint(350, 230)));
        QVERIFY(dialog.mask().contains(QPoint(399 - 15, 259 - 15)));
        QVERIFY(!dialog.mask().contains(QPoint(399, 259)));
        QVERIFY(!dialog.mask().contains(QPoint(399, 0)));
    }

    // Where a press moves the dialog: the band and the empty spots between widgets do, a label,
    // a field and a button do not.
    void decidesTheDragBySpot()
    {
        CFramelessDialog dialog(nullptr, CFramelessDialog::Family::Pale);
        dialog.resize(300, 200);
        auto* label = new QLabel(QStringLiteral("Record Partition"), &dialog);
        label->setGeometry(20, 50, 100, 25);
        auto* field = new QLineEdit(&dialog);
        field->setGeometry(130, 50, 100, 25);
        auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
        button->setGeometry(100, 140, 75, 30);
        const struct
        {
            QPoint at;
            bool moves;
        } spots[] = {
            {{150, 10}, true}, {{2, 30}, true},    {{125, 60}, true},   {{150, 110}, true},
            {{30, 60}, false}, {{150, 60}, false}, {{120, 150}, false},
        };
        for (const auto& spot : spots)
            QVERIFY2(dialog.movesAt(spot.at) == spot.moves,
                     qPrintable(QString("%1,%2").arg(spot.at.x()).arg(spot.at.y())));
    }

    void startsCentredOnTheWorkArea()
    {
        CFramelessDialog dialog(nullptr, CFramelessDialog::Family::Pale);
        dialog.resize(300, 200);
        dialog.centreOnScreen();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(dialog.pos(),
                 QPoint(area.x() + (area.width() - 300) / 2, area.y() + (area.height() - 200) / 2));
    }

    void isDraggedByAnEmptySpotOnly()
    {
        CFramelessDialog dialog(nullptr, CFramelessDialog::Family::Pale);
        dialog.setGeometry(50, 50, 400, 300);
        auto* child = new QLabel("content", &dialog);
        child->setGeometry(100, 100, 100, 30);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        kittest::drag(&dialog, QPoint(10, 10), {QPoint(20, 30)});
        QCOMPARE(dialog.pos(), QPoint(70, 80));
        kittest::drag(&dialog, QPoint(110, 110), {QPoint(20, 30)});
        QCOMPARE(dialog.pos(), QPoint(70, 80));
        // A click whose hand slips a few pixels is a click, and a move after the release is no drag.
        kittest::drag(&dialog, QPoint(10, 10), {QPoint(3, 2)});
        QCOMPARE(dialog.pos(), QPoint(70, 80));
        kittest::hover(&dialog, QPoint(200, 200));
        QCOMPARE(dialog.pos(), QPoint(70, 80));
    }
};

KIT_TEST(TestFramelessDialog);
#include "test_frameless_dialog.moc"
