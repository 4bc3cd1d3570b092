// The disk partition dialog: the two sizes follow each other within the disk's total, OK takes
// only partitions of 1 GB or more, and the frameless look with its title "Partiton".
#include "gui/remoteconfig/system/CDiskPartitionWidget.h"
#include "tests/support/PageTest.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// Shown with record, picture and their total, as the storage page opens it.
void open(CDiskPartitionWidget& dialog, int recordMB, int pictureMB)
{
    // The total is the sum of both sizes, so the pair starts out consistent: 3000 and 2000 open a
    // 5000 MB disk.
    dialog.setSizes(recordMB, pictureMB, recordMB + pictureMB);
    dialog.show();
}

// The sum of a colour's channels, for "darker than" checks.
int darkness(const QColor& c)
{
    // White gives 0 and black 765, so a larger result means a darker colour.
    return 3 * 255 - c.red() - c.green() - c.blue();
}

} // namespace

// Each slot builds its own dialog and drives it through its real fields and buttons, then reads
// back texts, result and toasts. Qt Test finds the tests as private slots, so a case declared
// elsewhere in the class would not run.
class TestDiskPartition : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row.
    void init() { pagetest::reset(); }

    void typingAPictureSizeMovesTheRecordSize()
    {
        CDiskPartitionWidget dialog;
        open(dialog, 3000, 2000);
        QCOMPARE(dialog.recordEdit()->text(), QString("3000"));
        QCOMPARE(dialog.pictureEdit()->text(), QString("2000"));
        dialog.pictureEdit()->clear();
        // Keys arrive one at a time, so the field passes through 1, 15 and 150 before 1500. Only
        // the settled pair is compared: 5000 - 1500 = 3500.
        QTest::keyClicks(dialog.pictureEdit(), "1500");
        QCOMPARE(dialog.pictureEdit()->text(), QString("1500"));
        QCOMPARE(dialog.recordEdit()->text(), QString("3500"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.recordMB(), 3500);
        QCOMPARE(dialog.pictureMB(), 1500);
        QVERIFY(pagetest::toasts().all().isEmpty());
    }

    // Qt Test pairs this table with the slot of the same name without "_data" and runs that slot
    // once per row. QFETCH looks columns up by name and type, so both places must change together.
    void enteredValuesAreKeptWithinTheTotal_data()
    {
        QTest::addColumn<bool>("recordField");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("recordText");
        QTest::addColumn<QString>("pictureText");
        QTest::addColumn<QString>("okToast"); // empty: OK accepts
        // A negative entry becomes 0 and the other side takes all 5000.
        QTest::newRow("-5 in picture") << false << "-5"
                                       << "5000"
                                       << "0"
                                       << "Snap partition size can not be less than 1G";
        QTest::newRow("-5 in record") << true << "-5"
                                      << "0"
                                      << "5000"
                                      << "Record partition size can not be less than 1G";
        // An entry above the total is cut to 5000, which leaves 0 for the picture side, so the
        // toast names the field that was not typed in.
        QTest::newRow("6000 in record") << true << "6000"
                                        << "5000"
                                        << "0"
                                        << "Snap partition size can not be less than 1G";
        // Letters stay in the field but count as 0, so the record side gets 5000.
        QTest::newRow("letters in picture") << false << "abc"
                                            << "5000"
                                            << "abc"
                                            << "Snap partition size can not be less than 1G";
        QTest::newRow("record 900") << true << "900"
                                    << "900"
                                    << "4100"
                                    << "Record partition size can not be less than 1G";
        // The exact limit: 5000 - 3976 leaves 1024, which still passes.
        QTest::newRow("record 3976") << true << "3976"
                                     << "3976"
                                     << "1024"
                                     << "";
    }
    void enteredValuesAreKeptWithinTheTotal()
    {
        QFETCH(bool, recordField);
        QFETCH(QString, typed);
        QFETCH(QString, recordText);
        QFETCH(QString, pictureText);
        QFETCH(QString, okToast);
        CDiskPartitionWidget dialog;
        open(dialog, 3000, 2000);
        QLineEdit* field = recordField ? dialog.recordEdit() : dialog.pictureEdit();
        // With the old text selected the first key replaces it; otherwise the typed characters
        // would join the existing "3000" or "2000".
        field->selectAll();
        QTest::keyClicks(field, typed);
        QCOMPARE(dialog.recordEdit()->text(), recordText);
        QCOMPARE(dialog.pictureEdit()->text(), pictureText);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        if (okToast.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        } else {
            QCOMPARE(pagetest::toasts().last(), okToast);
            QVERIFY(dialog.isVisible()); // it stays open
            // Rejected is also the result of a dialog nobody has closed, so the visibility check
            // is what proves it stayed open.
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
    }

    void onlyPartitionsOfAGigabyteOrMorePass()
    {
        {
            CDiskPartitionWidget dialog;
            open(dialog, 1024, 1024);
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // A disk below 2048 MB never passes, whatever the split.
        for (const char* record : {"0", "500", "1000", "1024", "1999", "2000", "-1", "3000", "x"}) {
            // A new dialog for each value keeps the text and result of one round out of the next.
            // The total is 2000, so even a record size of 1024 leaves only 976 for pictures.
            CDiskPartitionWidget dialog;
            open(dialog, 1000, 1000);
            dialog.recordEdit()->setText(QString::fromLatin1(record));
            // Toasts outlive the dialog, so they are emptied to count this click alone.
            pagetest::toasts().clear();
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            QVERIFY2(dialog.result() != QDialog::Accepted, record);
            // One toast even when both sides are too small, as with 1000 and 1000.
            QCOMPARE(pagetest::toasts().all().size(), 1);
        }
    }

    void cancelRejects()
    {
        CDiskPartitionWidget dialog;
        open(dialog, 3000, 2000);
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The result alone would read Rejected without the click; being hidden shows that the
        // button closed the dialog.
        QVERIFY(!dialog.isVisible());
    }

    void looksLikeAFramelessDialog()
    {
        CDiskPartitionWidget dialog;
        open(dialog, 3000, 2000);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), QSize(365, 180));
        QCOMPARE(dialog.windowTitle(), QString("Partiton"));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        // The pixel positions below match widget coordinates only at a device pixel ratio of 1.
        const QImage image = dialog.grab().toImage();
        const QColor top = image.pixelColor(10, 2);
        QVERIFY2(qAbs(top.red() - 0xe9) <= 4 && qAbs(top.green() - 0xe9) <= 4 && qAbs(top.blue() - 0xe9) <= 4,
                 qPrintable(top.name()));
        // The gray strip darkens rows 36 and 37 against the background below it.
        const QColor background = image.pixelColor(10, 40);
        // The margin of 30 is summed over three channels, about 10 each for a gray.
        QVERIFY(darkness(image.pixelColor(10, 36)) > darkness(background) + 30);
        QVERIFY(darkness(image.pixelColor(10, 37)) > darkness(background) + 30);
        // The title's dark pixels sit in the middle of the band.
        QRect text;
        // Grows a bounding box around every dark pixel. The scan stops at row 35, above the strip,
        // and skips the outermost columns so that an edge line can't widen the box. The centre of
        // a 365 pixel width is column 182.
        for (int y = 1; y <= 35; ++y)
            for (int x = 1; x < 364; ++x)
                if (image.pixelColor(x, y).lightness() < 80)
                    text |= QRect(x, y, 1, 1);
        QVERIFY(!text.isNull());
        QVERIFY2(qAbs(text.center().x() - 182) <= 3, qPrintable(QString::number(text.center().x())));
        QVERIFY2(qAbs(text.center().y() - 18) <= 3, qPrintable(QString::number(text.center().y())));
        // The corner pixel is cut out of the window's shape, while a point further in belongs to
        // it.
        QVERIFY(!dialog.mask().contains(QPoint(0, 0)));
        QVERIFY(dialog.mask().contains(QPoint(15, 15)));
        // The mask has to follow a new size, or the added area would be clipped away. Its bounding
        // box covers the full rectangle even with the corners cut.
        dialog.resize(400, 220);
        QVERIFY(
            pagetest::waitUntil([&] { return dialog.mask().boundingRect() == QRect(0, 0, 400, 220); }, 2000));
        // The band and the margin drag the dialog; the fields and buttons do not.
        QVERIFY(dialog.movesAt(QPoint(100, 10)));
        QVERIFY(dialog.movesAt(QPoint(5, 100)));
        // geometry() is relative to the parent widget, so this point is right only while the field
        // is a direct child of the dialog.
        QVERIFY(!dialog.movesAt(dialog.recordEdit()->geometry().center()));
        QVERIFY(!dialog.movesAt(dialog.okButton()->geometry().center()));
    }
};

// Q_OBJECT sits in a .cpp here, so moc's output has to be included after the class.
PAGE_TEST(TestDiskPartition);
#include "test_disk_partition.moc"
