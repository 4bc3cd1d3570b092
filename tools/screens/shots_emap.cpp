// Pictures of the e-map page on the demo world: a floor plan with camera labels of Lobby (one
// flashing on an alarm) and a sub-map's hot-spot, the thumbnail unfolded; edit mode with the
// remove mark under the mouse; and the map sources dialog.
#include "gui/app/BackgroundTask.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/UserFolder.h"
#include "gui/emap/CEMapView.h"
#include "gui/emap/CEMapWidget.h"
#include "gui/emap/CEditMapSources.h"
#include "gui/emap/CMapItems.h"
#include "gui/emap/CMapScene.h"
#include "gui/emap/CThumbnail.h"
#include "gui/emap/EMapDocument.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "tools/screens/ScreenBook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdlib>

namespace {

// A floor plan: rooms outlined on a light ground, with their names.
QString drawPlan(const QString& path, int width, int height, const QColor& ground, const QStringList& rooms)
{
    // The rooms fill a grid of three columns and two rows inside the outer wall, row by row. In
    // the 1100 x 760 plan a cell is 353 x 360 pixels, so room 4 lands in column 1, row 1, at (373,
    // 380). More than six names would run out below the wall.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(ground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x44, 0x4c, 0x56), 6));
    painter.drawRect(20, 20, width - 40, height - 40);
    painter.setPen(QPen(QColor(0x44, 0x4c, 0x56), 3));
    const int columns = 3;
    const int cellW = (width - 40) / columns;
    const int cellH = (height - 40) / 2;
    QFont font = painter.font();
    font.setPointSize(14);
    painter.setFont(font);
    for (int i = 0; i < rooms.size(); ++i) {
        const QRect room(20 + (i % columns) * cellW, 20 + (i / columns) * cellH, cellW, cellH);
        painter.drawRect(room);
        painter.drawText(room.adjusted(12, 10, -12, -10), Qt::AlignLeft | Qt::AlignTop, rooms.at(i));
    }
    // The drawing has to be finished before the image is written to the file.
    painter.end();
    image.save(path, "PNG");
    return path;
}

// Builds what a camera dragged from the device tree carries: its key as Latin-1 text under "id".
// The caller owns the data.
std::unique_ptr<MyMimeData> cameraData(long device, int channel)
{
    auto data = std::make_unique<MyMimeData>();
    data->setData(QStringLiteral("id"), emap::cameraKey(device, channel).toLatin1());
    return data;
}

} // namespace

PELKO_SCREENS(emap)
{
    const QString sheet = ScreenBook::useProgramSkin();
    // Has to come before the facade is used, as the world is named through the environment.
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("plume"), 0, nullptr) != 1) {
        book.addImage("emap-login-failed", "The administrator's login failed", QImage());
        CGlobalLogic::releaseInstance();
        return;
    }
    const long device = ScreenBook::demoRecorder(QStringLiteral("Site"));
    // The recorder logs in while events are handled; a LoginHandle above 0 shows that it is done.
    // After 10 seconds the pictures are taken with the recorder as it is.
    ScreenBook::settleUntil(
        [&] {
            Pelko_DeviceInfo d;
            initDeviceInfo(&d);
            return logic->getDeviceInfo(device, &d) == 1 && d.LoginHandle > 0;
        },
        10000);
    // Maps saved by an earlier run would show up in the tree and shift the numbering used below.
    // The removal comes after the login, because the folder depends on the user, and before the
    // page is made.
    QFile::remove(CEMapWidget::mapFilePath());
    QDir(emap::mapsFolder(loggedInUserFolder())).removeRecursively();
    // The plans are drawn here first and the page makes its own copies. The folder has to last to
    // the end, as the sources dialog is given the path of the ground floor again.
    QTemporaryDir pictures;
    const QString ground = drawPlan(pictures.path() + "/ground.png", 1100, 760, QColor(0xf4, 0xf1, 0xe8),
                                    {"Lobby", "Office", "Meeting", "Store", "Corridor", "Loading bay"});
    const QString cellar = drawPlan(pictures.path() + "/cellar.png", 700, 480, QColor(0xe8, 0xee, 0xf4),
                                    {"Boiler", "Archive", "Parking"});
    {
        CEMapWidget page(nullptr);
        page.setStyleSheet(sheet);
        page.resize(1100, 680);
        page.show();
        ScreenBook::settle();
        page.onMapAdded(ground, QStringLiteral("Ground floor"));
        // Hangs the cellar below the map with the id "1", the ground floor just added, with its
        // hot-spot at (700, 470) of that plan. The order of the two calls therefore matters.
        page.onMapAdded(QStringLiteral("1"), cellar, QStringLiteral("Cellar"), QPoint(700, 470));
        // The pictures are copied off the GUI thread, one after the other.
        while (page.pictureCopy()->isRunning())
            page.pictureCopy()->finish();
        QStandardItemModel* model = qobject_cast<QStandardItemModel*>(page.mapTree()->model());
        // Row 0 is the ground floor, the first map added; the click opens it, so the view has a
        // scene to drop cameras on.
        page.onViewItemLClicked(model->item(0)->index());
        CEMapView* view = page.view();
        // Switches the edit mode on for the drops; the same button is clicked again after them to
        // leave it.
        view->editButton()->click();
        ScreenBook::settle();
        // One spot for each channel, in the scene's coordinates. A drop comes in coordinates of
        // the view, so each spot is converted first and lands right whatever the scroll position.
        const QList<QPointF> spots = {{330, 150}, {560, 230}, {900, 180}, {300, 520}};
        for (int channel = 0; channel < spots.size(); ++channel)
            view->handleDrop(cameraData(device, channel).get(), view->mapFromScene(spots.at(channel)));
        view->editButton()->click();
        // Channel indexes count from 0, so 1 is the second camera. The last argument 1 starts the
        // alarm; the same call with 0 ends it after the picture.
        view->on_emapAlarm(emap::cameraKey(device, 1), 2, 1);
        view->centerOnPoint(QPointF(550, 380));
        view->thumbnail()->toggle()->click();
        auto* flashing =
            qobject_cast<CMapLabelItem*>(view->currentScene()->itemById(emap::cameraKey(device, 1)));
        // The label changes its colour while it flashes, so the picture waits for a moment when
        // the text is red. Without a label of the expected type the condition stays false and the
        // wait ends after 3000 ms.
        ScreenBook::settleUntil([&] { return flashing && flashing->textColor() == Qt::red; }, 3000);
        book.addWidget("emap",
                       "E-map page: a floor plan with four Lobby cameras (channel 2 flashing on an alarm), "
                       "the Cellar sub-map's hot-spot and the thumbnail unfolded",
                       &page);
        view->on_emapAlarm(emap::cameraKey(device, 1), 2, 0);

        view->editButton()->click();
        QGraphicsWidget* hovered = view->currentScene()->itemById(emap::cameraKey(device, 1));
        // A point 30 to the right of the label's origin and 8 above it, converted from the scene
        // to the view, where mouse events are given.
        const QPoint at = view->mapFromScene(hovered->pos() + QPointF(30, -8));
        // A move without any button pressed, as a mouse just passing over. It goes to the
        // viewport, since that is the widget a graphics view gets its mouse events from; the real
        // pointer stays where it is.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        ScreenBook::settle();
        book.addWidget("emap-edit",
                       "E-map page in edit mode: the label under the mouse shows its remove mark", &page);
        // Leaves the edit mode before the page goes at the end of this block.
        view->editButton()->click();
    }
    {
        CEditMapSources dialog(nullptr);
        dialog.setStyleSheet(sheet);
        dialog.setWindowTitle(QStringLiteral("Add Map"));
        dialog.setPath(ground);
        dialog.nameEdit()->setText(QStringLiteral("Ground floor"));
        dialog.show();
        book.addWidget("emap-sources", "Map sources dialog: the picture and the new map's name", &dialog);
    }
    // The page and the dialog have ended with their blocks by now, so neither outlives the facade.
    CGlobalLogic::releaseInstance();
}
