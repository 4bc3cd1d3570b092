// Pictures of the device tree panel (live-view mode with its menu, the checkable tree, the saved
// views), the save-view dialog, the snapshot viewer, the About box and the system state strip.
// The trees are filled by hand, so the shots do not depend on a world.
#include "gui/app/AppVersionInfo.h"
#include "gui/app/ModelManager.h"
#include "gui/app/Skin.h"
#include "gui/app/SkinIcon.h"
#include "gui/liveview/CAboutDialog.h"
#include "gui/liveview/CAddViewProjectDlg.h"
#include "gui/liveview/CCaptureDialog.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CSystemState.h"
#include "tools/screens/ScreenBook.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Makes one row of a tree. As fillTree uses it, kind 0 is a group, 1 a device and 2 a channel, and
// the id is counted within that kind: a channel's id is its index from 0. The row belongs to
// nobody until appendRow hands it to a parent or a model, which then deletes it.
QStandardItem* item(const QString& text, int kind, qlonglong id, const char* icon, bool checkable)
{
    auto* it = new QStandardItem(text);
    it->setData(kind, ModelRole::NodeKind);
    it->setData(id, ModelRole::Id);
    it->setIcon(skinIcon(QLatin1String(icon)));
    it->setEditable(false);
    it->setCheckable(checkable);
    return it;
}

// Two groups: "Default Group" with an online 4-channel recorder (channel 2 playing on the main
// stream) and an online camera, "Gate" with an offline recorder.
void fillTree(int type)
{
    // Both trees get the same rows; only the check boxes and their states depend on the type.
    const bool check = type == MODEL_CHECK_TREE;
    QStandardItemModel* model = CModelManager::instance()->getModel(type);
    // The models are shared through the manager, so rows from an earlier area, or from an earlier
    // call, have to go before new ones are added.
    model->removeRows(0, model->rowCount());

    QStandardItem* group = item(QStringLiteral("Default Group"), 0, 0, "/icons/Group.png", check);
    QStandardItem* nvr = item(QStringLiteral("Lobby NVR"), 1, 41, "/icons/DVR_Connected.png", check);
    nvr->setData(1, ModelRole::Online);
    // Here 0 goes with the four channel rows added below; the camera further down gets 1 and no
    // children.
    nvr->setData(0, ModelRole::NoChannelRows);
    for (int c = 0; c < 4; ++c) {
        // Indexes count from 0 and names from 1, so index 1 is the row "Lobby 2", the one the
        // context menu is later opened on.
        const bool playing = c == 1;
        QStandardItem* channel =
            item(QStringLiteral("Lobby %1").arg(c + 1), 2, c,
                 playing ? "/icons/Channel_Connected.png" : "/icons/Channel_Disconnected.png", check);
        // On a channel row this role carries 41, the id of the recorder above it, where the device
        // rows put 1 or 0.
        channel->setData(41, ModelRole::Online);
        channel->setData(playing ? 1 : 0, ModelRole::Playing);
        // The playing channel gets stream 0, which the captions call the main stream; the idle
        // ones get 2, like the camera.
        channel->setData(playing ? 0 : 2, ModelRole::Stream);
        // Index 3 stays unchecked, so three of the four channels carry a check, as the caption of
        // the checkable tree says.
        if (check && c != 3)
            channel->setCheckState(Qt::Checked);
        nvr->appendRow(channel);
    }
    // Set by hand, since a QStandardItem does not work out its state from its children: with three
    // of four channels checked the recorder is neither on nor off.
    if (check)
        nvr->setCheckState(Qt::PartiallyChecked);
    group->appendRow(nvr);
    QStandardItem* camera = item(QStringLiteral("Yard camera"), 1, 42, "/icons/IPC_Connected.png", check);
    camera->setData(1, ModelRole::Online);
    camera->setData(1, ModelRole::NoChannelRows);
    camera->setData(2, ModelRole::Stream);
    group->appendRow(camera);
    // From here on the model owns the group and everything below it.
    model->appendRow(group);

    // The second group shows the offline case: its recorder has Online at 0 and no channel rows.
    QStandardItem* gate = item(QStringLiteral("Gate"), 0, 3, "/icons/Group.png", check);
    QStandardItem* offline = item(QStringLiteral("Gate DVR"), 1, 43, "/icons/DVR_Disconnected.png", check);
    offline->setData(0, ModelRole::Online);
    gate->appendRow(offline);
    model->appendRow(gate);
}

// Replaces the saved views by three rows with the ids 1, 2 and 3, in the order of the names.
void fillViews()
{
    QStandardItemModel* views = CModelManager::instance()->getModel(MODEL_VIEW_LIST);
    views->removeRows(0, views->rowCount());
    int id = 1;
    for (const char* name : {"Night shift", "Entrances", "Car park"}) {
        auto* row = new QStandardItem(skinIcon(QStringLiteral("/icons/View.png")), QString::fromLatin1(name));
        row->setData(id++, ModelRole::ViewIdOrProcessed);
        views->appendRow(row);
    }
}

// Fills the three shared models before a panel is made, then takes several pictures of one live
// panel, so each picture starts from the state the one before it has left.
void treeShots(ScreenBook& book, const QString& sheet)
{
    fillTree(MODEL_DEVICE_TREE);
    fillTree(MODEL_CHECK_TREE);
    fillViews();

    // The second argument chooses the mode: 0 is the live view, 1 further down the checkable tree.
    CDeviceTreeWidget live(nullptr, 0);
    live.setStyleSheet(sheet);
    live.resize(220, 420);
    book.addWidget("devicetree-live",
                   "Device tree panel, live-view mode: groups, an online recorder with channel "
                   "2 playing, a camera, an offline recorder; the Devices and View switch",
                   &live);
    // click() runs the button's handlers before it returns, so the panel has switched by the time
    // the picture is taken.
    live.viewButton()->click();
    book.addWidget("devicetree-views", "The same panel switched to View: three saved views", &live);

    // The context menu of the playing channel, drawn beside the panel.
    live.devicesButton()->click();
    // The menu is only filled and never executed, so no popup loop waits for a user's choice.
    QMenu menu;
    // Relies on the rows of fillTree: device 41 has to exist, and its child 1 is the playing
    // channel "Lobby 2". Renumbering the recorder there means changing it here too.
    live.tree()->fillContextMenu(
        &menu, CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, 41)->child(1)->index());
    menu.setStyleSheet(sheet);
    book.addWidget("devicetree-channel-menu", "Context menu of a channel playing on the main stream", &menu);
    QMenu deviceMenu;
    // The index of the recorder's own row, not of a channel, brings up the entries for a whole
    // device.
    live.tree()->fillContextMenu(&deviceMenu,
                                 CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, 41)->index());
    deviceMenu.setStyleSheet(sheet);
    book.addWidget("devicetree-device-menu",
                   "Context menu of an online multi-channel device of the own protocol", &deviceMenu);

    CDeviceTreeWidget checks(nullptr, 1);
    checks.setStyleSheet(sheet);
    checks.resize(220, 320);
    book.addWidget("devicetree-checkable", "Checkable tree (playback search): three of four channels checked",
                   &checks);
}

// The folder belongs to the caller and has to exist until this function returns, because the
// snapshot viewer is given a file in it.
void dialogShots(ScreenBook& book, const QString& sheet, const QString& folder)
{
    CAddViewProjectDlg save(nullptr);
    save.setStyleSheet(sheet);
    save.nameEdit()->setText(QStringLiteral("Night shift"));
    book.addWidget("saveview-dialog", "Save-view dialog with a name typed", &save);

    // The size is what the snapshot viewer's caption promises as "704*576"; change both together.
    QImage picture(704, 576, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 576);
    sky.setColorAt(0, QColor(70, 110, 160));
    sky.setColorAt(1, QColor(30, 60, 40));
    painter.fillRect(picture.rect(), sky);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Sans"), 28));
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Lobby 2"));
    // Ends the painting before the picture is saved, so that the file holds the finished drawing.
    painter.end();
    const QString path = folder + QStringLiteral("/Lobby_2_20261214.bmp");
    picture.save(path, "BMP");
    CCaptureDialog capture(nullptr);
    capture.setStyleSheet(sheet);
    // The numbers 41 and 1 match the recorder and its second channel in fillTree, which is also
    // the text painted into the picture, "Lobby 2".
    capture.setPictureInfo(41, 1, 0, path);
    book.addWidget("snapshot-viewer", "Snapshot viewer on a 704 x 576 BMP: size \"704*576\", format \"BMP\"",
                   &capture);

    // The e-mail is not set, which is the case this picture is meant to show: the box then leaves
    // that row out.
    sVersionRecord version;
    version.appName = QStringLiteral("Tarvo");
    version.versionText = QStringLiteral("V2.1.3.4.5678");
    version.releaseDate = QDateTime(QDate(2026, 12, 1), QTime(0, 0));
    version.homepage = QStringLiteral("http://127.0.0.1/tarvo");
    CAboutDialog about(nullptr, version);
    about.setStyleSheet(sheet);
    book.addWidget("about-box", "About box; the version file has no e-mail, so that row is hidden", &about);

    // The strip's figures come with its first tick, a second after it starts.
    CAppVersionInfo::setUpdateCheck([](char*) { return false; });
    // Made only after the update check has been replaced by one that answers false at once, so the
    // strip never runs with the earlier check.
    CSystemState strip(nullptr);
    strip.setStyleSheet(sheet);
    strip.show();
    QElapsedTimer clock;
    clock.start();
    // The label stays empty until the first tick, and a tick can only come while events are
    // processed, so a plain sleep would not do. After 5000 ms the loop gives up and the strip is
    // pictured as it is.
    while (strip.memoryLabel()->text().isEmpty() && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    book.addWidget("system-state-strip", "System state strip after its first reading", &strip);
}

} // namespace

PELKO_SCREENS(devicetree)
{
    const QString sheet = ScreenBook::useProgramSkin();
    treeShots(book, sheet);
    // Stays alive until dialogShots has returned; its destructor then removes the folder with the
    // BMP in it.
    QTemporaryDir folder;
    dialogShots(book, sheet, folder.path());
}
