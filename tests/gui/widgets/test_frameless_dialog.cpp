// The frameless dialog look: title band, rounded mask, centring and the drag by an empty spot.
#include "gui/widgets/CFramelessDialog.h"
#include "tests/gui/widgets/KitTest.h"

#include <QLabel>
#include <QScreen>
#include <QTest>

class TestFramelessDialog : public QObject
{
    Q_OBJECT

private slots:
    void paintsItsBandAndCutsItsCorners()
    {
        CFramelessDialog dialog(nullptr, QColor(0x9e, 0x9e, 0x9e));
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

    void startsCentredOnTheWorkArea()
    {
        CFramelessDialog dialog;
        dialog.resize(300, 200);
        dialog.centreOnScreen();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(dialog.pos(),
                 QPoint(area.x() + (area.width() - 300) / 2, area.y() + (area.height() - 200) / 2));
    }

    void isDraggedByAnEmptySpotOnly()
    {
        CFramelessDialog dialog;
        dialog.setGeometry(50, 50, 400, 300);
        auto* child = new QLabel("content", &dialog);
        child->setGeometry(100, 100, 100, 30);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        kittest::drag(&dialog, QPoint(10, 10), {QPoint(20, 30)});
        QCOMPARE(dialog.pos(), QPoint(70, 80));
        kittest::drag(&dialog, QPoint(110, 110), {QPoint(20, 30)});
        QCOMPARE(dialog.pos(), QPoint(70, 80));
    }
};

KIT_TEST(TestFramelessDialog);
#include "test_frameless_dialog.moc"
