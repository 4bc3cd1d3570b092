#pragma once
// What a toast shows of a text far wider than its screen: the toast lies within the screen's work
// area, every line of the wrapped text inside it, none cut off.
#include "gui/widgets/FancyMessageBox.h"

#include <QGuiApplication>
#include <QImage>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QTextLayout>
#include <QTextOption>

namespace toasttest {

// The store names of a start that found many stores damaged: a message several screens wide.
inline QString manyStoresText()
{
    QStringList names;
    for (const char* name :
         {"devices", "users", "view", "tour", "alarmSetting", "recordplan", "storage", "aiface", "alarmlink",
          "backup", "backupPeriod", "logs", "config", "preview", "map", "tvwall"})
        names << QStringLiteral("%1 (set aside as data/users/admin/%1.db.damaged-20261217114002)").arg(name);
    return QStringLiteral("Damaged stores were set aside and start empty: ") +
           names.join(QStringLiteral(", ")) + QStringLiteral(".");
}

inline QFont toastFontOf(const FancyMessageBox* toast)
{
    QFont font = toast->font();
    font.setWeight(QFont::Bold);
    font.setPointSize(10);
    return font;
}

// Rows of the toast's picture that hold text (its light pen), from the top.
inline QList<int> textRows(const FancyMessageBox* toast)
{
    const QImage image = const_cast<FancyMessageBox*>(toast)->grab().toImage();
    QList<int> rows;
    for (int y = 1; y < image.height() - 1; ++y) {
        for (int x = 1; x < image.width() - 1; ++x) {
            if (image.pixelColor(x, y).lightness() > 200) {
                rows << y;
                break;
            }
        }
    }
    return rows;
}

// Shows text and checks the toast against the screen it is on; reports the first fault.
inline void checkWrappedWithinScreen(const QString& text)
{
    showMessage(text);
    FancyMessageBox* toast = FancyMessageBox::instance();
    toast->fadeAnimation()->stop();
    toast->setOpacity(1.0);
    QVERIFY(toast->isVisible());
    QScreen* screen = QGuiApplication::screenAt(toast->geometry().center());
    QVERIFY(screen);
    const QRect area = screen->availableGeometry();
    const QRect placed = toast->geometry();
    QVERIFY2(area.contains(placed), qPrintable(QStringLiteral("toast %1,%2 %3x%4 on a screen area of %5x%6")
                                                   .arg(placed.x())
                                                   .arg(placed.y())
                                                   .arg(placed.width())
                                                   .arg(placed.height())
                                                   .arg(area.width())
                                                   .arg(area.height())));
    // Laid out in the toast's width less its padding, the text takes so many lines: all of them
    // fit in the toast's height.
    QTextLayout layout(text, toastFontOf(toast));
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(toast->width() - 20);
        height += line.height();
        ++lines;
    }
    layout.endLayout();
    QVERIFY2(lines > 1, "the text was not wider than the screen");
    QVERIFY2(height <= toast->height() - 10,
             qPrintable(QStringLiteral("%1 lines of %2 px in a toast %3 px high")
                            .arg(lines)
                            .arg(height)
                            .arg(toast->height())));
    // The picture shows text from near the top to near the bottom: the last line is drawn too.
    const QList<int> rows = textRows(toast);
    QVERIFY(!rows.isEmpty());
    QVERIFY2(rows.first() < 20 && rows.last() > toast->height() - 25,
             qPrintable(QStringLiteral("text from row %1 to %2 of %3")
                            .arg(rows.first())
                            .arg(rows.last())
                            .arg(toast->height())));
}

} // namespace toasttest
