// Every dialog and message box the user opens from the main window comes up in front of it and
// takes the keyboard, on the bare server and under the window manager: opened with real presses,
// seen by the X server at its centre, the active window with the keyboard, and answered with a real
// key. The storage page's partition question ("Are You Sure to Execute?" after the partition
// dialog) is the one users met behind the main window.
#include "gui/app/ModelManager.h"
#include "gui/devices/CAddGroupDlg.h"
#include "gui/devices/CDeviceEditDlg.h"
#include "gui/devices/CDeviceManagerWidget.h"
#include "gui/liveview/CAddViewProjectDlg.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/system/CDiskConfig.h"
#include "gui/remoteconfig/system/CDiskPartitionWidget.h"
#include "gui/users/CSysBaseConfig.h"
#include "gui/users/CSystemConfigWidget.h"
#include "gui/users/CUserAuthorityWidget.h"
#include "gui/users/CUserInfoWidget.h"
#include "gui/users/CUserListWidget.h"
#include "gui/users/CUserManageWidget.h"
#include "gui/widgets/CMessageBox.h"
#include "platform/configrecords/Storage.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/desktop/DesktopTest.h"

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace desktoptest;
using pelko::test::waitRunningEvents;

namespace {

constexpr quint32 kReturn = 0xff0d;
constexpr quint32 kEscape = 0xff1b;
constexpr quint32 kTab = 0xff09;
constexpr quint32 kKeypadEnter = 0xff8d;
constexpr quint32 kSpace = 0x0020;

// Counts the times a window is hidden.
class HideCount : public QObject
{
public:
    explicit HideCount(QWidget* window) : m_window(window) { window->installEventFilter(this); }
    ~HideCount() override { m_window->removeEventFilter(this); }
    int hides = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Hide)
            ++hides;
        return false;
    }

private:
    QWidget* m_window;
};

// The window of a dialog that holds its controls: a message box's box, any other dialog itself.
QWidget* keyWindowOf(QWidget* dialog)
{
    if (auto* box = qobject_cast<CMessageBox*>(dialog))
        return box->boxFrame();
    return dialog;
}

// What the server shows of a dialog, then a real key to it: it must be in front of the main
// window, active with the keyboard, and close on the key. Problems go to *why.
void checkAndAnswer(QWidget* dialog, quint32 key, QString* why)
{
    QWidget* keys = keyWindowOf(dialog);
    seenInFront(keys, why);
    takesTheKeys(keys, why);
    pelko::test::typeKey(key);
    if (waitRunningEvents([&] { return !dialog->isVisible(); }, kWaitMs))
        return;
    *why += QStringLiteral("%1 is still open after the key. ").arg(windowText(xid(keys)));
    // Closed all the same, so that the code waiting on it goes on.
    if (auto* modal = qobject_cast<QDialog*>(dialog))
        modal->reject();
}

// The tree row of a device, expanded to and scrolled into sight; invalid when the tree has none.
QModelIndex deviceRow(QTreeView* view, long device)
{
    QAbstractItemModel* model = view->model();
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex group = model->index(g, 0);
        for (int d = 0; d < model->rowCount(group); ++d) {
            const QModelIndex row = model->index(d, 0, group);
            if (row.data(ModelRole::Id).toLongLong() == device) {
                view->expand(group);
                view->scrollTo(row);
                return row;
            }
        }
    }
    return {};
}

// The control block of the last disk control the recorder received; empty before any.
QList<int> sentDiskControl()
{
    devsim::World& world = devsim::World::instance();
    const std::vector<uint8_t> sent =
        world.configRecord(world.findDevice("127.0.0.11"), SENDRA_CMD_DISK_CONTROL, -1);
    if (sent.size() != sizeof(configrecords::STORAGEDEVICEINFO_CONFIG))
        return {};
    int32_t values[8];
    std::memcpy(values, sent.data() + offsetof(configrecords::STORAGEDEVICEINFO_CONFIG, control),
                sizeof values);
    return QList<int>(values, values + 8);
}

// The id of the client's device of that name, or 0.
long deviceNamed(const QString& name)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    Pelko_DeviceInfo d;
    std::memset(&d, 0, sizeof d);
    for (int r = logic->getFirstDevice(&d); r == 1; r = logic->getNextDevice(&d)) {
        if (QString::fromLocal8Bit(d.Name) == name)
            return d.ID;
    }
    return 0;
}

// One dialog a user opens from the main window: how (real presses), which window it is, the key
// that closes it.
struct DialogCase
{
    const char* name;
    std::function<bool(CTarvoMainWidget* window, long device)> open;
    std::function<QWidget*()> find;
    quint32 key;
};

const std::vector<DialogCase>& dialogCases()
{
    static const std::vector<DialogCase> cases = {
        {"device manager, add group: a dialog",
         [](CTarvoMainWidget* window, long) {
             auto* page = qobject_cast<CDeviceManagerWidget*>(openPage(window, FuncWidget_DeviceManager));
             if (!page)
                 return false;
             click(page->addGroupButton());
             return true;
         },
         [] { return static_cast<QWidget*>(shown<CAddGroupDlg>()); }, kEscape},
        {"user manager, the administrator's rights: a frameless dialog",
         [](CTarvoMainWidget* window, long) {
             auto* page = qobject_cast<CUserManageWidget*>(openPage(window, FuncWidget_UserManage));
             const QList<CUserInfoWidget*> cards =
                 page ? page->userList()->cards() : QList<CUserInfoWidget*>();
             if (cards.isEmpty())
                 return false;
             click(cards.first()->userButton());
             return true;
         },
         [] { return static_cast<QWidget*>(shown<CUserAuthorityWidget>()); }, kEscape},
        {"live page, save the view: a dialog",
         [](CTarvoMainWidget* window, long) {
             auto* page = qobject_cast<CRealPlayWidget*>(openPage(window, FuncWidget_Monitor1));
             if (!page || !page->toolBar()->functionButton(1))
                 return false;
             click(page->toolBar()->functionButton(1));
             return true;
         },
         [] { return static_cast<QWidget*>(shown<CAddViewProjectDlg>()); }, kEscape},
        {"system settings, choose the picture folder: a file dialog",
         [](CTarvoMainWidget* window, long) {
             auto* page = qobject_cast<CSystemConfigWidget*>(openPage(window, FuncWidget_SystemConfig));
             if (!page)
                 return false;
             click(page->basicConfig()->pictureBrowseButton());
             return true;
         },
         [] { return static_cast<QWidget*>(shown<QFileDialog>()); }, kEscape},
        {"live page, the tree's menu, Reboot Device: a message box",
         [](CTarvoMainWidget* window, long device) {
             auto* page = qobject_cast<CRealPlayWidget*>(openPage(window, FuncWidget_Monitor1));
             if (!page)
                 return false;
             QTreeView* view = page->findChild<CDeviceTreeView*>();
             const QModelIndex row = view ? deviceRow(view, device) : QModelIndex();
             if (!row.isValid())
                 return false;
             // The menu runs its own loop: its item is pressed from inside it.
             auto pick = std::make_shared<WhenShown>(
                 [] { return QApplication::activePopupWidget(); },
                 [](QWidget* popup) {
                     auto* menu = qobject_cast<QMenu*>(popup);
                     for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
                         if (action->text() == QLatin1String("Reboot Device"))
                             click(menu, menu->actionGeometry(action).center());
                     }
                     waitRunningEvents([popup] { return !popup->isVisible(); }, kWaitMs);
                 });
             pelko::test::pressAndRelease(view->viewport()->mapToGlobal(view->visualRect(row).center()), 3);
             waitRunningEvents([pick] { return pick->done(); }, kWaitMs);
             return pick->done();
         },
         [] { return static_cast<QWidget*>(shown<CMessageBox>()); }, kEscape},
    };
    return cases;
}

} // namespace

class TestDialogsInFront : public QObject
{
    Q_OBJECT

    CTarvoMainWidget* m_window = nullptr;
    long m_lobby = 0;

    // The device manager, opened from the home page.
    CDeviceManagerWidget* deviceManagerPage()
    {
        return qobject_cast<CDeviceManagerWidget*>(openPage(m_window, FuncWidget_DeviceManager));
    }

    // The main window has the keyboard back (checked last in a test: a failure ends it).
    void mainWindowHasTheKeysBack()
    {
        QString back;
        QVERIFY2(takesTheKeys(m_window, &back), qPrintable(back));
    }

private slots:
    void initTestCase()
    {
        m_window = mainWindow();
        QVERIFY(m_window);
        m_lobby = onlineDevice("127.0.0.11", QStringLiteral("Lobby"));
        QVERIFY(m_lobby > 0);
    }

    void eachDialogIsInFrontAndTakesItsKey_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < dialogCases().size(); ++i)
            QTest::newRow(dialogCases()[i].name) << int(i);
    }
    void eachDialogIsInFrontAndTakesItsKey()
    {
        QFETCH(int, index);
        const DialogCase& c = dialogCases()[size_t(index)];
        QString problems;
        WhenShown check(c.find, [&](QWidget* dialog) { checkAndAnswer(dialog, c.key, &problems); });
        QVERIFY(c.open(m_window, m_lobby));
        QVERIFY2(waitRunningEvents([&] { return check.done(); }, kWaitMs * 2), "the dialog never came up");
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // Back in the main window, which has the keys again.
        mainWindowHasTheKeysBack();
    }

    // A user who closes a dialog and at once clicks the bare desktop, which the manager takes as
    // giving the keyboard to nobody, keeps that choice: the program does not take the keyboard
    // back a moment later.
    void aClickOnTheDesktopAfterADialogKeepsTheKeyboardAway()
    {
        // A point of the bare desktop: no window of the program, nor any other, shows there.
        QPoint desktop(-1, -1);
        const QRect screen = m_window->screen()->geometry();
        for (const QPoint p : {screen.bottomLeft() + QPoint(8, -8), screen.bottomRight() + QPoint(-8, -8),
                               screen.topLeft() + QPoint(8, 8)}) {
            if (desktop.x() < 0 && pelko::test::windowSeenAt(p) == 0)
                desktop = p;
        }
        QVERIFY2(desktop.x() >= 0, "no bare desktop in sight");
        const DialogCase& c = dialogCases().front();
        WhenShown answer(c.find, [&](QWidget* dialog) {
            QString unused;
            takesTheKeys(keyWindowOf(dialog), &unused);
            pelko::test::typeKey(c.key);
            waitRunningEvents([&] { return !dialog->isVisible(); }, kWaitMs);
            pelko::test::pressAndRelease(desktop);
        });
        QVERIFY(c.open(m_window, m_lobby));
        QVERIFY2(waitRunningEvents([&] { return answer.done(); }, kWaitMs * 2), "the dialog never came up");
        if (!waitRunningEvents([] { return pelko::test::activeWindow() == 0; }, 3000))
            QSKIP("this desktop leaves the keyboard where it was when the bare desktop is clicked");
        // Longer than the program's second look after a dialog goes.
        waitRunningEvents([] { return false; }, 1500);
        QVERIFY2(pelko::test::activeWindow() == 0,
                 qPrintable(QStringLiteral("the keyboard was taken back by %1")
                                .arg(windowText(pelko::test::activeWindow()))));
        QVERIFY(QApplication::activeWindow() == nullptr);
        m_window->activateWindow();
        mainWindowHasTheKeysBack();
    }

    // Device manager > Add, its vendor list opened and closed, the dialog cancelled and opened
    // again: one of its fields has the keyboard, and what the user types lands there.
    void addDeviceHasTheKeyboardAgainAfterItsVendorList()
    {
        auto* page = deviceManagerPage();
        QVERIFY(page);
        QString problems;
        WhenShown first(
            [] { return static_cast<QWidget*>(shown<CDeviceEditDlg>()); },
            [&](QWidget* w) {
                auto* dialog = static_cast<CDeviceEditDlg*>(w);
                takesTheKeys(dialog, &problems);
                click(dialog->vendorBox());
                if (!waitRunningEvents([] { return QApplication::activePopupWidget() != nullptr; }, kWaitMs))
                    problems += QStringLiteral("The vendor list did not open. ");
                pelko::test::typeKey(kEscape);
                waitRunningEvents([] { return QApplication::activePopupWidget() == nullptr; }, kWaitMs);
                click(dialog->cancelButton());
                if (!waitRunningEvents([dialog] { return !dialog->isVisible(); }, kWaitMs)) {
                    problems += QStringLiteral("Cancel did not close the dialog. ");
                    dialog->reject();
                }
            });
        click(page->manualAddButton());
        QVERIFY2(waitRunningEvents([&] { return first.done(); }, kWaitMs * 2), "the dialog never came up");
        QVERIFY2(problems.isEmpty(), qPrintable(problems));

        QString typedInto;
        WhenShown second(
            [] { return static_cast<QWidget*>(shown<CDeviceEditDlg>()); },
            [&](QWidget* w) {
                auto* dialog = static_cast<CDeviceEditDlg*>(w);
                takesTheKeys(dialog, &problems);
                pelko::test::typeText(QStringLiteral("Qz7"));
                auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                waitRunningEvents([&] { return field && field->text().contains(QLatin1String("Qz7")); },
                                  3000);
                if (!field || !dialog->isAncestorOf(field))
                    problems +=
                        QStringLiteral("No field of the dialog has the keyboard (the focus is on %1). ")
                            .arg(QApplication::focusWidget()
                                     ? QString::fromLatin1(
                                           QApplication::focusWidget()->metaObject()->className())
                                     : QStringLiteral("nothing"));
                else
                    typedInto = field->text();
                click(dialog->cancelButton());
                if (!waitRunningEvents([dialog] { return !dialog->isVisible(); }, kWaitMs))
                    dialog->reject();
            });
        click(page->manualAddButton());
        QVERIFY2(waitRunningEvents([&] { return second.done(); }, kWaitMs * 2), "the dialog never came up");
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QVERIFY2(typedInto.contains(QLatin1String("Qz7")), qPrintable(typedInto));
        mainWindowHasTheKeysBack();
    }

    // Live page > Save View, a name typed and Enter: the dialog saves the view under that name
    // and closes, as its Save button does.
    void enterInTheSaveViewDialogSaves()
    {
        auto* page = qobject_cast<CRealPlayWidget*>(openPage(m_window, FuncWidget_Monitor1));
        QVERIFY(page && page->toolBar()->functionButton(1));
        QString problems;
        QStringList saved;
        WhenShown enter([] { return static_cast<QWidget*>(shown<CAddViewProjectDlg>()); },
                        [&](QWidget* w) {
                            auto* dialog = static_cast<CAddViewProjectDlg*>(w);
                            connect(dialog, &CAddViewProjectDlg::viewSaved, dialog,
                                    [&saved](const QString& name) { saved << name; });
                            takesTheKeys(dialog, &problems);
                            pelko::test::typeText(QStringLiteral("Hall by day"));
                            waitRunningEvents([&] { return !dialog->nameEdit()->text().isEmpty(); }, 3000);
                            pelko::test::typeKey(kReturn);
                            if (!waitRunningEvents([dialog] { return !dialog->isVisible(); }, kWaitMs)) {
                                problems += QStringLiteral("Enter left the dialog open with \"%1\". ")
                                                .arg(dialog->nameEdit()->text());
                                dialog->reject();
                            }
                        });
        click(page->toolBar()->functionButton(1));
        QVERIFY2(waitRunningEvents([&] { return enter.done(); }, kWaitMs * 2), "the dialog never came up");
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QCOMPARE(saved, QStringList{QStringLiteral("Hall by day")});
        mainWindowHasTheKeysBack();
    }

    // Device manager > Add: a device typed (its name, then its address in the field clicked),
    // "Save And Continue" clicked: the device is added, the fields are empty for the next one,
    // and what the user types next is its name.
    void saveAndContinueLeavesTheKeyboardInTheName()
    {
        auto* page = deviceManagerPage();
        QVERIFY(page);
        QString problems;
        QString name, address;
        long added = 0;
        WhenShown add([] { return static_cast<QWidget*>(shown<CDeviceEditDlg>()); },
                      [&](QWidget* w) {
                          auto* dialog = static_cast<CDeviceEditDlg*>(w);
                          takesTheKeys(dialog, &problems);
                          click(dialog->nameEdit());
                          pelko::test::typeText(QStringLiteral("Porch"));
                          click(dialog->addressEdit());
                          pelko::test::typeText(QStringLiteral("127.0.0.77"));
                          if (!waitRunningEvents(
                                  [&] {
                                      return dialog->nameEdit()->text() == QLatin1String("Porch") &&
                                             dialog->addressEdit()->text() == QLatin1String("127.0.0.77");
                                  },
                                  kWaitMs))
                              problems += QStringLiteral("The device was not typed: \"%1\", \"%2\". ")
                                              .arg(dialog->nameEdit()->text(), dialog->addressEdit()->text());
                          click(dialog->saveAndContinueButton());
                          if (!waitRunningEvents(
                                  [&] {
                                      added = deviceNamed(QStringLiteral("Porch"));
                                      return added > 0 && dialog->nameEdit()->text().isEmpty();
                                  },
                                  kWaitMs))
                              problems += QStringLiteral("Save And Continue did not add the device. ");
                          takesTheKeys(dialog, &problems);
                          pelko::test::typeText(QStringLiteral("Qz8"));
                          waitRunningEvents(
                              [&] {
                                  return dialog->nameEdit()->text().contains(QLatin1String("Qz8")) ||
                                         dialog->addressEdit()->text().contains(QLatin1String("Qz8"));
                              },
                              3000);
                          name = dialog->nameEdit()->text();
                          address = dialog->addressEdit()->text();
                          click(dialog->cancelButton());
                          if (!waitRunningEvents([dialog] { return !dialog->isVisible(); }, kWaitMs))
                              dialog->reject();
                      });
        click(page->manualAddButton());
        QVERIFY2(waitRunningEvents([&] { return add.done(); }, kWaitMs * 2), "the dialog never came up");
        if (added > 0)
            CGlobalLogic::instance()->removeDevice(added);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QCOMPARE(name, QStringLiteral("Qz8"));
        QCOMPARE(address, QString());
        mainWindowHasTheKeysBack();
    }

    // Device manager > Add, a device typed, Tab until a button has the keyboard, then a real key:
    // Enter, keypad Enter and Space press that button. "Save And Continue" adds the device and
    // keeps the dialog, its window never hidden or replaced, and the next name typed at once lands
    // whole in the emptied name field; OK adds it and closes; Cancel closes without adding it.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<quint32>("key");
        QTest::addColumn<QString>("address");
        const struct
        {
            const char* button;
            const char* keyName;
            quint32 key;
        } rows[] = {{"Save And Continue", "Return", kReturn},
                    {"Save And Continue", "keypad Enter", kKeypadEnter},
                    {"Save And Continue", "Space", kSpace},
                    {"OK", "Return", kReturn},
                    {"OK", "keypad Enter", kKeypadEnter},
                    {"Cancel", "Return", kReturn},
                    {"Cancel", "Space", kSpace}};
        int n = 0;
        for (const auto& row : rows)
            QTest::addRow("%s, %s", row.button, row.keyName)
                << QString::fromLatin1(row.button) << row.key << QStringLiteral("127.0.0.%1").arg(81 + n++);
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(quint32, key);
        QFETCH(QString, address);
        const QString name = QStringLiteral("Spare Camera");
        auto* page = deviceManagerPage();
        QVERIFY(page);
        QString problems;
        QString next;
        bool closed = false;
        WhenShown press(
            [] { return static_cast<QWidget*>(shown<CDeviceEditDlg>()); },
            [&](QWidget* w) {
                auto* dialog = static_cast<CDeviceEditDlg*>(w);
                QToolButton* target = button == QLatin1String("OK")       ? dialog->okButton()
                                      : button == QLatin1String("Cancel") ? dialog->cancelButton()
                                                                          : dialog->saveAndContinueButton();
                takesTheKeys(dialog, &problems);
                click(dialog->nameEdit());
                pelko::test::typeText(name);
                click(dialog->addressEdit());
                pelko::test::typeText(address);
                if (!waitRunningEvents(
                        [&] {
                            return dialog->nameEdit()->text() == name &&
                                   dialog->addressEdit()->text() == address;
                        },
                        kWaitMs))
                    problems += QStringLiteral("The device was not typed. ");
                // Tab on to the button, as a user does.
                for (int i = 0; i < 16 && QApplication::focusWidget() != target; ++i) {
                    QWidget* before = QApplication::focusWidget();
                    pelko::test::typeKey(kTab);
                    waitRunningEvents([&] { return QApplication::focusWidget() != before; }, 3000);
                }
                if (QApplication::focusWidget() != target)
                    problems += QStringLiteral("Tab never gave %1 the keyboard. ").arg(button);
                const quint32 window = xid(dialog);
                HideCount hides(dialog);
                pelko::test::typeKey(key);
                if (target == dialog->saveAndContinueButton()) {
                    // The next device's name, typed at once.
                    pelko::test::typeText(QStringLiteral("Next Two"));
                    waitRunningEvents([&] { return dialog->nameEdit()->text() == QLatin1String("Next Two"); },
                                      kWaitMs);
                    next = dialog->nameEdit()->text();
                    if (!dialog->isVisible() || hides.hides > 0 || xid(dialog) != window ||
                        !pelko::test::isViewable(window))
                        problems +=
                            QStringLiteral("The dialog's window was hidden %1 times, is %2 now, was %3. ")
                                .arg(hides.hides)
                                .arg(xid(dialog), 0, 16)
                                .arg(window, 0, 16);
                    click(dialog->cancelButton());
                }
                closed = waitRunningEvents([dialog] { return !dialog->isVisible(); }, kWaitMs);
                if (!closed)
                    dialog->reject();
            });
        click(page->manualAddButton());
        QVERIFY2(waitRunningEvents([&] { return press.done(); }, kWaitMs * 2), "the dialog never came up");
        const long added = deviceNamed(name);
        if (added > 0)
            CGlobalLogic::instance()->removeDevice(added);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QVERIFY(closed);
        if (button == QLatin1String("Save And Continue"))
            QCOMPARE(next, QStringLiteral("Next Two"));
        QCOMPARE(added > 0, button != QLatin1String("Cancel"));
        mainWindowHasTheKeysBack();
    }

    // Storage page > Disk Manager > a partition > Partition > Enter: the question comes up in
    // front, has the keys, and Enter answers it; the recorder is partitioned.
    void thePartitionQuestionIsInFrontAndTakesEnter()
    {
        CDeviceConfigWidget* config =
            openDeviceConfigPage(m_window, m_lobby, CDeviceConfigPanel::GroupStorage, 26);
        QVERIFY(config);
        CDiskConfig* page = nullptr;
        QVERIFY(waitRunningEvents(
            [&] {
                page = qobject_cast<CDiskConfig*>(config->currentPage());
                return page && page->recordLoaded() && page->model()->rowCount() > 1;
            },
            kWaitMs));
        // The first partition of the first disk.
        QTableView* table = page->tableView();
        int first = -1;
        for (int r = 0; r < page->model()->rowCount() && first < 0; ++r)
            first = page->model()->index(r, 0).data().toString() == QLatin1String("1-1") ? r : -1;
        QVERIFY(first > 0);
        click(table->viewport(), table->visualRect(page->model()->index(first, 1)).center());
        QVERIFY(waitRunningEvents([&] { return page->selectedPartIndex() == 0; }, kWaitMs));

        QString problems;
        QString question;
        WhenShown partition([] { return static_cast<QWidget*>(shown<CDiskPartitionWidget>()); },
                            [&](QWidget* dialog) {
                                seenInFront(dialog, &problems);
                                takesTheKeys(dialog, &problems);
                                auto* partitionDialog = static_cast<CDiskPartitionWidget*>(dialog);
                                // Enter presses OK, as in every dialog of the program.
                                pelko::test::typeKey(kReturn);
                                if (!waitRunningEvents([dialog] { return !dialog->isVisible(); }, kWaitMs)) {
                                    problems +=
                                        QStringLiteral("Enter did not press OK in the partition dialog. ");
                                    partitionDialog->accept();
                                }
                            });
        WhenShown box([] { return static_cast<QWidget*>(shown<CMessageBox>()); },
                      [&](QWidget* dialog) {
                          question = static_cast<CMessageBox*>(dialog)->textLabel()->text();
                          checkAndAnswer(dialog, kReturn, &problems);
                      });
        click(page->operationButton(CDiskConfig::Partition));
        QVERIFY(waitRunningEvents([&] { return partition.done() && box.done(); }, kWaitMs * 2));
        QCOMPARE(question, QStringLiteral("Are You Sure to Execute?"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // Enter answered "Yes": the partition went to the recorder.
        QVERIFY(waitRunningEvents([] { return sentDiskControl().value(0, -1) == 2; }, kWaitMs));
        QString back;
        QVERIFY2(takesTheKeys(m_window, &back), qPrintable(back));
        click(page->cancelButton());
    }
};

DESKTOP_TEST(TestDialogsInFront);
#include "test_dialogs.moc"
