// The default skin as the program loads it, measured on the real pages: a text button has a face
// and a border of its own and shows hover, press and disabled apart; a control that cannot be used
// looks it; a selected row reads where its window is not the active one and under the mouse; an
// unchecked box shows its box; and the desktop alarm tip, placed as start-up places it, covers no
// control of the main window, at full screen or at the default window size, with its tabs piled up.
#include "gui/alarms/CAlarmInfoWidget.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/ModelManager.h"
#include "gui/app/Skin.h"
#include "gui/devices/CDeviceEditDlg.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CTourProjectConfig.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/remoteconfig/system/CSystemConfig.h"
#include "gui/shell/CDesktopInfoTipWidget.h"
#include "gui/shell/CLoginDlg.h"
#include "gui/shell/CMainTabBar.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/users/CUserAuthorityWidget.h"
#include "tests/gui/shell/ShellTest.h"
#include "tests/support/CoveredControls.h"
#include "tests/support/Readability.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>
#include <functional>
#include <memory>

using pelko::test::contrast;
using pelko::test::textContrast;

namespace {

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The colour most of the picture has.
QRgb dominant(const QImage& picture)
{
    return screencheck::mostCommon(screencheck::colourCounts(picture));
}

// The part of the window's picture at rect (in window coordinates).
QImage crop(const QImage& picture, const QRect& rect)
{
    const qreal ratio = picture.devicePixelRatio();
    return picture.copy(QRect(rect.topLeft() * ratio, rect.size() * ratio));
}

QRect rectIn(QWidget* window, QWidget* widget)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// What lies around the widget where nothing else of the window covers it: the ground it stands on.
QRgb groundBeside(QWidget* window, const QImage& picture, QWidget* widget)
{
    const QRect r = rectIn(window, widget);
    for (const QPoint& p : {QPoint(r.left() - 3, r.center().y()), QPoint(r.right() + 3, r.center().y()),
                            QPoint(r.center().x(), r.top() - 3), QPoint(r.center().x(), r.bottom() + 3)}) {
        if (!window->rect().contains(p))
            continue;
        QWidget* at = window->childAt(p);
        if (!at || at->isAncestorOf(widget))
            return picture.pixel(p * picture.devicePixelRatio()) | 0xff000000u;
    }
    return 0;
}

// The face of a button: what most of its inside shows, its frame left out.
QRgb faceOf(QWidget* button)
{
    const QImage picture = button->grab().toImage();
    return dominant(crop(picture, QRect(QPoint(0, 0), button->size()).adjusted(3, 3, -3, -3)));
}

// The strongest text or frame pixel of a control against its own ground.
double inkOf(QWidget* widget)
{
    return textContrast(widget->grab().toImage());
}

void showAndWait(QWidget* window)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

// Moves the active window elsewhere: the window under test keeps its selection but is no longer
// the one the user works in.
struct OtherWindow
{
    QWidget other;
    explicit OtherWindow(QWidget* window)
    {
        other.setGeometry(window->geometry().right() + 20, 0, 100, 100);
        other.show();
        other.activateWindow();
    }
};

} // namespace

class TestSkinLook : public QObject
{
    Q_OBJECT

    std::unique_ptr<CTarvoMainWidget> makeWindow(const QRect& geometry)
    {
        auto window = std::make_unique<CTarvoMainWidget>(nullptr, Qt::FramelessWindowHint, false);
        window->setGeometry(geometry);
        window->show();
        return window;
    }

    QToolButton* textButton(QWidget* page, const QString& text)
    {
        for (QToolButton* b : page->findChildren<QToolButton*>(QStringLiteral("CommonToolButton"))) {
            if (b->isVisible() && b->text() == text)
                return b;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(shelltest::loginAdmin(), 1);
        installSkin(); // as start-up does: skin.xml, style.ss with its names replaced
        QVERIFY(!qApp->styleSheet().isEmpty());
        QVERIFY(skinProblem().isEmpty());
        CModelManager::instance();
    }
    void cleanup() { CFuncWidgetManager::releaseInstance(); }
    void cleanupTestCase()
    {
        CModelManager::releaseInstance();
        CGlobalLogic::releaseInstance();
        qApp->setStyleSheet(QString());
    }

    void textButtonsHaveAFaceInEveryState_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("text");
        QTest::newRow("Alarm Info count") << int(FuncWidget_AlarmInfo) << QString();
        QTest::newRow("Alarm Info Clear List") << int(FuncWidget_AlarmInfo) << QStringLiteral("Clear List");
        QTest::newRow("Log Search") << int(FuncWidget_Log) << QStringLiteral("Search");
        QTest::newRow("Record Settings Apply") << int(FuncWidget_RecordSettings) << QStringLiteral("Apply");
        QTest::newRow("Login dialog Login") << -1 << QString();
    }
    void textButtonsHaveAFaceInEveryState()
    {
        QFETCH(int, page);
        QFETCH(QString, text);
        std::unique_ptr<CTarvoMainWidget> window;
        std::unique_ptr<CLoginDlg> login;
        QWidget* host = nullptr;
        QToolButton* button = nullptr;
        if (page < 0) {
            login = std::make_unique<CLoginDlg>(nullptr);
            host = login.get();
            showAndWait(host);
            button = login->loginButton();
        } else {
            window = makeWindow(QRect(0, 0, 1080, 720));
            host = window.get();
            QVERIFY(QTest::qWaitForWindowExposed(host));
            window->onSelectedFuction(page);
            QWidget* shown = window->currentPage();
            QVERIFY(shown);
            auto* alarms = qobject_cast<CAlarmInfoWidget*>(shown);
            button = text.isEmpty() && alarms ? alarms->countButton() : textButton(shown, text);
        }
        QVERIFY(button);
        QCOMPARE(button->objectName(), QStringLiteral("CommonToolButton"));
        QTRY_VERIFY(button->isVisible() && button->width() > 10);

        const QImage picture = host->grab().toImage();
        const QRgb ground = groundBeside(host, picture, button);
        QVERIFY2(ground != 0, "nothing of the button's ground is uncovered");
        const QRect r = rectIn(host, button);
        const QRgb face = dominant(crop(picture, r.adjusted(3, 3, -3, -3)));
        const QRgb border = picture.pixel(QPoint(r.left(), r.center().y()) * picture.devicePixelRatio());
        QVERIFY2(distance(face, ground) >= 10,
                 qPrintable(QStringLiteral("face %1 on ground %2").arg(face, 0, 16).arg(ground, 0, 16)));
        QVERIFY2(contrast(border, ground) >= 2.0,
                 qPrintable(QStringLiteral("border %1 on ground %2").arg(border, 0, 16).arg(ground, 0, 16)));
        QVERIFY2(textContrast(crop(picture, r.adjusted(1, 1, -1, -1))) >= 4.5, "the text on the face");

        // Under the mouse, pressed (and let go outside, so nothing runs), and disabled.
        const QPoint centre = button->rect().center();
        QTest::mouseMove(button, centre);
        QTRY_VERIFY(button->underMouse());
        const QRgb hover = faceOf(button);
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, centre);
        QVERIFY(button->isDown());
        const QRgb pressed = faceOf(button);
        QTest::mouseMove(button, QPoint(-40, -40));
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(-40, -40));
        QVERIFY(!button->isDown());
        button->setEnabled(false);
        const QRgb disabled = faceOf(button);
        const double disabledInk = inkOf(button);
        button->setEnabled(true);
        const double enabledInk = inkOf(button);
        QVERIFY2(distance(hover, face) >= 8, "hover looks like rest");
        QVERIFY2(distance(pressed, face) >= 8 && distance(pressed, hover) >= 8,
                 "pressed looks like rest or hover");
        QVERIFY2(distance(disabled, face) >= 8 || enabledInk >= 1.5 * disabledInk, "disabled looks enabled");
    }

    // The button that has the keyboard shows it: Add Device's three buttons, the login dialog's and
    // a dialog's push button, each given the keyboard as Tab gives it, look different from the same
    // button while a field has the keyboard, along their whole frame, and keep their text.
    void theFocusedButtonShowsIt_data()
    {
        QTest::addColumn<QString>("which");
        for (const char* which : {"Add Device Save And Continue", "Add Device OK", "Add Device Cancel",
                                  "Login dialog Login", "a dialog's push button"})
            QTest::newRow(which) << QString::fromLatin1(which);
    }
    void theFocusedButtonShowsIt()
    {
        QFETCH(QString, which);
        std::unique_ptr<QDialog> dialog;
        QAbstractButton* button = nullptr;
        QWidget* field = nullptr;
        if (which.startsWith(QLatin1String("Add Device"))) {
            auto* edit = new CDeviceEditDlg(nullptr);
            dialog.reset(edit);
            button = which.endsWith(QLatin1String("OK"))       ? edit->okButton()
                     : which.endsWith(QLatin1String("Cancel")) ? edit->cancelButton()
                                                               : edit->saveAndContinueButton();
            field = edit->nameEdit();
        } else if (which.startsWith(QLatin1String("Login"))) {
            auto* login = new CLoginDlg(nullptr);
            dialog.reset(login);
            button = login->loginButton();
            field = login->findChild<QLineEdit*>();
        } else {
            dialog = std::make_unique<QDialog>();
            auto* layout = new QVBoxLayout(dialog.get());
            field = new QLineEdit(dialog.get());
            button = new QPushButton(QStringLiteral("Apply"), dialog.get());
            layout->addWidget(field);
            layout->addWidget(button);
        }
        QVERIFY(button && field);
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        field->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(field->hasFocus());
        const QImage idle = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        const QImage focused = button->grab().toImage();
        QCOMPARE(focused.size(), idle.size());
        // Pixels that changed, in the outer three pixels of each side.
        const int w = idle.width();
        const int h = idle.height();
        int top = 0, bottom = 0, left = 0, right = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (distance(idle.pixel(x, y), focused.pixel(x, y)) < 60)
                    continue;
                top += y < 3;
                bottom += y >= h - 3;
                left += x < 3;
                right += x >= w - 3;
            }
        }
        QVERIFY2(top >= w / 2 && bottom >= w / 2 && left >= h / 3 && right >= h / 3,
                 qPrintable(QStringLiteral("changed along the top %1, bottom %2, left %3, right %4 of %5x%6")
                                .arg(top)
                                .arg(bottom)
                                .arg(left)
                                .arg(right)
                                .arg(w)
                                .arg(h)));
        QVERIFY2(textContrast(focused) >= 4.5, "the text of the focused button");
    }

    void controlsThatCannotBeUsedLookIt_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("line edit") << QStringLiteral("QLineEdit");
        QTest::newRow("combo box") << QStringLiteral("QComboBox");
        QTest::newRow("spin box") << QStringLiteral("QAbstractSpinBox");
        QTest::newRow("check box") << QStringLiteral("QCheckBox");
        QTest::newRow("text button") << QStringLiteral("CommonToolButton");
    }
    void controlsThatCannotBeUsedLookIt()
    {
        QFETCH(QString, kind);
        auto window = makeWindow(QRect(0, 0, 1080, 720));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The first of its kind on the client settings, record settings, log and device pages.
        QWidget* control = nullptr;
        for (int page :
             {FuncWidget_SystemConfig, FuncWidget_RecordSettings, FuncWidget_Log, FuncWidget_DeviceManager}) {
            window->onSelectedFuction(page);
            QWidget* shown = window->currentPage();
            QVERIFY(shown);
            for (QWidget* w : shown->findChildren<QWidget*>()) {
                const bool kindOf = kind == QLatin1String("CommonToolButton")
                                        ? w->objectName() == kind
                                        : w->inherits(kind.toLatin1().constData()) &&
                                              !w->parentWidget()->inherits("QAbstractSpinBox") &&
                                              !w->parentWidget()->inherits("QComboBox");
                if (kindOf && w->isVisible() && w->isEnabled() && w->width() > 20) {
                    control = w;
                    break;
                }
            }
            if (control)
                break;
        }
        // The login dialog's fields where the pages have none free.
        std::unique_ptr<CLoginDlg> login;
        if (!control && kind == QLatin1String("QLineEdit")) {
            login = std::make_unique<CLoginDlg>(nullptr);
            showAndWait(login.get());
            control = login->userEdit();
        }
        QVERIFY2(control, qPrintable(kind));
        const QImage enabled = control->grab().toImage();
        // What a page does when the box that switches a group of fields off is cleared.
        control->setEnabled(false);
        const QImage disabled = control->grab().toImage();
        control->setEnabled(true);
        const int ground = distance(dominant(enabled), dominant(disabled));
        const double ink = textContrast(enabled) / textContrast(disabled);
        QVERIFY2(
            ground >= 8 || ink >= 1.5,
            qPrintable(
                QStringLiteral("%1: ground moved %2, ink %3 times weaker").arg(kind).arg(ground).arg(ink)));
    }

    // The DST "Setting" button of the device's system page follows its box: cleared, it looks off.
    void theDstSettingButtonLooksDisabledWithItsBoxCleared()
    {
        CSystemConfig page(nullptr);
        page.resize(900, 600);
        showAndWait(&page);
        auto* box = page.findChild<QCheckBox*>(QStringLiteral("checkBoxDST"));
        auto* setting = page.findChild<QToolButton*>(QStringLiteral("toolButtonDSTSetting"));
        QVERIFY(box && setting);
        QTRY_VERIFY(box->isVisible());
        // The page keeps its fields off until its device answers; here it has answered.
        QVERIFY(!box->isEnabled());
        page.setEnabled(true);
        QVERIFY(box->isEnabled());
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(box->isChecked());
        QVERIFY(setting->isEnabled());
        const double enabled = inkOf(setting);
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(!setting->isEnabled());
        const double disabled = inkOf(setting);
        QVERIFY2(enabled >= 1.5 * disabled,
                 qPrintable(QStringLiteral("%1 against %2").arg(enabled).arg(disabled)));
    }

    void aSelectedRowReadsInAWindowNotInUse_data()
    {
        QTest::addColumn<QString>("view");
        QTest::newRow("rights table") << QStringLiteral("rights");
        QTest::newRow("device tree") << QStringLiteral("tree");
    }
    void aSelectedRowReadsInAWindowNotInUse()
    {
        QFETCH(QString, view);
        std::unique_ptr<QWidget> host;
        QAbstractItemView* items = nullptr;
        QModelIndex index;
        if (view == QLatin1String("rights")) {
            auto* rights = new CUserAuthorityWidget(nullptr);
            host.reset(rights);
            Pelko_UserInfo user;
            std::memset(&user, 0, sizeof user);
            user.Type = 1;
            rights->onShowUserAuthority(user);
            items = rights->table();
            showAndWait(host.get());
            index = items->model()->index(2, 1);
        } else {
            CGlobalLogic::instance()->loadDevices();
            auto* tree = new CDeviceTreeWidget(nullptr, 0);
            host.reset(tree);
            host->resize(260, 400);
            items = tree->tree()->view();
            showAndWait(host.get());
            QTRY_VERIFY(items->model() && items->model()->rowCount() > 0);
            index = items->model()->index(0, 0);
        }
        const QRect row = items->visualRect(index);
        QVERIFY(row.isValid());
        QTest::mouseClick(items->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QTRY_VERIFY(items->selectionModel()->isSelected(index));

        // The mouse rests on the row, as it does after the click, and the user turns to another
        // window.
        QTest::mouseMove(items->viewport(), row.center() + QPoint(1, 0));
        QTRY_VERIFY(items->viewport()->underMouse());
        OtherWindow other(host.get());
        QTRY_VERIFY(!host->isActiveWindow());
        const QImage picture = items->viewport()->grab().toImage();
        // The text only: the row's icon (a device's state picture) left out.
        const int icon = index.data(Qt::DecorationRole).isNull() ? 0 : items->iconSize().width() + 20;
        const QRect text = row.adjusted(icon, 0, 0, 0).intersected(items->viewport()->rect());
        const double c = textContrast(crop(picture, text));
        QVERIFY2(c >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(view).arg(c)));
    }

    void uncheckedBoxesShowTheirBox_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("an operator's rights") << 1;
        QTest::newRow("the administrator's rights, read only") << 0;
    }
    void uncheckedBoxesShowTheirBox()
    {
        QFETCH(int, type);
        CUserAuthorityWidget rights(nullptr);
        Pelko_UserInfo user;
        std::memset(&user, 0, sizeof user);
        user.Type = type;
        user.Right = 1; // only the first row checked
        rights.onShowUserAuthority(user);
        showAndWait(&rights);
        QCheckBox* all = rights.selectAll();
        QVERIFY(!all->isChecked());
        QCOMPARE(all->isEnabled(), type != 0);
        const QImage picture = rights.grab().toImage();

        QStyleOptionButton option;
        option.initFrom(all);
        const QRect box = all->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, all);
        const QRect boxInDialog = box.translated(all->mapTo(&rights, QPoint(0, 0)));
        const QRgb ground = groundBeside(&rights, picture, all);
        const QImage boxPicture = crop(picture, boxInDialog);
        double strongest = 1.0;
        for (int y = 0; y < boxPicture.height(); ++y)
            for (int x = 0; x < boxPicture.width(); ++x)
                strongest = std::max(strongest, contrast(boxPicture.pixel(x, y), ground));
        QVERIFY2(strongest >= 3.0, qPrintable(QStringLiteral("Select All's box at %1:1").arg(strongest)));

        // An unchecked row's box: the left of its first cell, where the number is not.
        QTableView* table = rights.table();
        const QRect cell = table->visualRect(table->model()->index(3, 0));
        const QRect left(table->viewport()->mapTo(&rights, cell.topLeft()), QSize(24, cell.height()));
        const double c = textContrast(crop(picture, left));
        QVERIFY2(c >= 3.0, qPrintable(QStringLiteral("a row's box at %1:1").arg(c)));
    }

    // The caption's maximise button turns into the restore button once pressed: its picture stands
    // on the caption's own ground (no flat dark square), readable, in either state.
    void theRestoreButtonShowsItsPicture()
    {
        auto main = makeWindow(QRect(420, 180, 1080, 720));
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QToolButton* button = main->tabBar()->maxButton();
        QVERIFY(button->isVisible());
        for (bool maximised : {false, true}) {
            if (maximised) {
                QTest::mouseClick(button, Qt::LeftButton);
                QTRY_VERIFY(main->tabBar()->isMaximized());
                QVERIFY(button->isChecked());
                QCOMPARE(button->toolTip(), QStringLiteral("Normal"));
            }
            QTest::mouseMove(main->tabBar(), QPoint(2, 2)); // the mouse away from it
            const QImage picture = main->grab().toImage();
            const QRgb ground = groundBeside(main.get(), picture, button);
            QVERIFY2(ground != 0, "nothing of the button's ground is uncovered");
            const QImage face = crop(picture, rectIn(main.get(), button));
            const QRgb most = dominant(face);
            QVERIFY2(distance(most, ground) < 30, qPrintable(QStringLiteral("%1: face %2 on the caption's %3")
                                                                 .arg(maximised ? "restore" : "maximise")
                                                                 .arg(most, 0, 16)
                                                                 .arg(ground, 0, 16)));
            QVERIFY2(textContrast(face) >= 3.0, maximised ? "the restore picture" : "the maximise picture");
        }
        // And back: the window takes its size again.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(main->geometry(), QRect(420, 180, 1080, 720));
    }

    // The tour project dialog's split buttons lie whole in their bar, under the skin's style sheet
    // (its group boxes keep room above for a title these boxes do not have), and work.
    void theTourDialogsSplitButtonsAreWhole()
    {
        CTourProjectConfig dialog(nullptr);
        showAndWait(&dialog);
        CVToolBtnPanel* bar = dialog.toolBar();
        for (int count : {1, 4, 6, 8, 9, 16}) {
            QToolButton* button = bar->splitButton(count);
            QVERIFY(button && button->isVisible());
            for (QWidget* w = button; w != &dialog; w = w->parentWidget()) {
                const QRect inParent(button->mapTo(w->parentWidget(), QPoint(0, 0)), button->size());
                QVERIFY2(
                    w->parentWidget()->rect().contains(inParent),
                    qPrintable(QStringLiteral("split %1 cut by %2: %3 x %4 shown of %5 x %6")
                                   .arg(count)
                                   .arg(QString::fromLatin1(w->parentWidget()->metaObject()->className()))
                                   .arg(w->parentWidget()->rect().intersected(inParent).width())
                                   .arg(w->parentWidget()->rect().intersected(inParent).height())
                                   .arg(inParent.width())
                                   .arg(inParent.height())));
            }
        }
        QTest::mouseClick(bar->splitButton(9), Qt::LeftButton);
        QCOMPARE(dialog.grid()->requestedWndNum(), 9);
    }

    void theAlarmTipCoversNoControl_data()
    {
        QTest::addColumn<QRect>("window");
        const QRect screen(0, 0, 1920, 1080);
        QTest::newRow("full screen 1920 x 1080") << screen;
        QTest::newRow("default size 1080 x 720") << QRect(420, 180, 1080, 720);
    }
    void theAlarmTipCoversNoControl()
    {
        QFETCH(QRect, window);
        const QRect screen(0, 0, 1920, 1080);
        auto main = makeWindow(window);
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        // The pages may ask a little more height than the default size gives.
        QCOMPARE(main->pos(), window.topLeft());
        // Tabs open until they overflow; the live, playback and device manager pages among them.
        for (int id : {6, 7, 8, 9, 10, 11, 12, 14, 15, 39, 35, 37, 2, 3, 4})
            main->onSelectedFuction(id);
        QVERIFY(!main->tabBar()->overflowIds().isEmpty());
        registerShellPages();
        auto* tip = qobject_cast<CDesktopInfoTipWidget*>(CFuncWidgetManager::instance()->getWidget(34));
        QVERIFY(tip);
        tip->move(alarmTipPlace(screen, tip->size(), main->tabBar()));
        tip->show();
        QVERIFY(screen.contains(tip->geometry()));
        // At the top right of the screen.
        QVERIFY(tip->geometry().center().x() > screen.center().x());
        QVERIFY(tip->geometry().bottom() < screen.top() + 120);

        // Each page in turn: nothing the user can work with or read lies under the tip.
        for (int id : {7, 6, 2, 9, 12, 0}) {
            main->onSelectedFuction(id);
            QApplication::processEvents();
            const QStringList covered = pelko::test::controlsUnder(main.get(), tip->geometry());
            QVERIFY2(covered.isEmpty(), qPrintable(QStringLiteral("page %1: ").arg(id) + covered.join(", ")));
        }

        // The count says what it counts.
        QVERIFY(tip->infoLabel()->toolTip().contains(QStringLiteral("Unprocessed alarms")));
        delete tip;
    }
};

SHELL_TEST(TestSkinLook);
#include "test_skin_look.moc"
