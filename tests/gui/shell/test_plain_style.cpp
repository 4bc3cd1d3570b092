// A broken install: the application folder has no skin. The program still starts readable: every
// label of the main window stands out from what lies behind it, every button shows a text or a
// picture, and the client log holds one warning that names the missing folder.
#include "gui/app/AppDirectory.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ProgramLog.h"
#include "gui/shell/CMainTabBar.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/tarvo/TarvoProgram.h"
#include "tests/gui/shell/ShellTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

double luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text's strongest pixel against the colour most of the area has.
double textContrast(const QImage& area)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            ++counts[area.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    double best = 1.0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        best = std::max(best, contrast(it.key(), background));
    return best;
}

// Every shown label with text whose text does not reach 3:1 against its background, and every shown
// button with neither text nor picture, in the window's picture as grab() takes it.
QStringList unreadable(QWidget* window, QWidget* within, const QString& where, int* checked)
{
    QStringList faults;
    const QImage picture = window->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    for (QLabel* label : within->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().trimmed().isEmpty() || !label->pixmap().isNull())
            continue;
        const QRect rect =
            QRect(label->mapTo(window, QPoint(0, 0)), label->size()).intersected(window->rect());
        if (rect.width() < 4 || rect.height() < 4)
            continue;
        // Only what the user sees: a label under another widget (a page behind the current one) is not.
        QWidget* top = window->childAt(rect.center());
        if (top != label && !label->isAncestorOf(top))
            continue;
        const QRect pixels(QPointF(rect.topLeft()).toPoint() * ratio, rect.size() * ratio);
        const double c = textContrast(picture.copy(pixels));
        if (c < 3.0)
            faults << QStringLiteral("%1: label \"%2\" at %3:1").arg(where, label->text()).arg(c, 0, 'f', 2);
        ++*checked;
    }
    for (QAbstractButton* button : within->findChildren<QAbstractButton*>()) {
        // Check and radio boxes always show their box; a tab bar's scroll arrows are drawn.
        if (!button->isVisibleTo(window) || button->width() < 4 || button->height() < 4 ||
            qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button) ||
            qobject_cast<QTabBar*>(button->parentWidget()))
            continue;
        const QIcon icon = button->icon();
        const bool picture = !icon.isNull() && !icon.pixmap(QSize(16, 16)).isNull();
        if (button->text().trimmed().isEmpty() && !picture)
            faults << QStringLiteral("%1: blank button %2 (%3)")
                          .arg(where, button->objectName(),
                               QString::fromLatin1(button->metaObject()->className()));
    }
    return faults;
}

} // namespace

class TestPlainStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The install lost its skin folder.
        QVERIFY(QDir().rename(appDirectory() + QStringLiteral("/skin"),
                              appDirectory() + QStringLiteral("/skin-gone")));
    }

    void cleanupTestCase()
    {
        QDir().rename(appDirectory() + QStringLiteral("/skin-gone"),
                      appDirectory() + QStringLiteral("/skin"));
    }

    void everyPageReadsWithoutTheSkin()
    {
        shelltest::loginAdminAutomatically();
        QStringList faults;
        int labelsChecked = 0;
        bool reached = false;
        auto* watch = new QTimer(this);
        watch->setInterval(10);
        connect(watch, &QTimer::timeout, this, [&, watch] {
            CTarvoMainWidget* window = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* m = qobject_cast<CTarvoMainWidget*>(w); m && m->isVisible())
                    window = m;
            }
            if (!window)
                return;
            watch->stop();
            watch->deleteLater();
            faults << unreadable(window, window, QStringLiteral("main window"), &labelsChecked);
            reached = true;
            QTest::mouseClick(window->tabBar()->closeButton(), Qt::LeftButton);
        });
        watch->start();
        QCOMPARE(runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"),
                          defaultTarvoServices()),
                 0);
        setAutoLogin(false);
        QVERIFY(reached);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        // The client log: one warning, naming the folder that is missing.
        QStringList warnings;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain-check"));
            db.setDatabaseName(appDirectory() + QStringLiteral("/data/users/admin/logs.db"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select Info from operateLogInfo where LogType=0 and SubLogType=%1")
                               .arg(kProgramWarningLog)));
            while (q.next())
                warnings << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plain-check"));
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(appDirectory() + QStringLiteral("/skin/default")),
                 qPrintable(warnings[0]));
    }
};

SHELL_TEST(TestPlainStyle);
#include "test_plain_style.moc"
