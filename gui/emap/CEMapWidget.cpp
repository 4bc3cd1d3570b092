#include "gui/emap/CEMapWidget.h"

#include "gui/app/AlarmPhase.h"
#include "gui/app/AppLog.h"
#include "gui/app/BackgroundTask.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/ProgramLog.h"
#include "gui/app/SkinIcon.h"
#include "gui/app/StoreNotice.h"
#include "gui/app/UserFolder.h"
#include "gui/emap/CEMapView.h"
#include "gui/emap/CEditMapSources.h"
#include "gui/emap/CMapScene.h"
#include "gui/emap/CThumbnail.h"
#include "gui/emap/EMapDocument.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/widgets/Choosers.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/fileguard/FileGuard.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QMenu>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTabWidget>
#include <tinyxml.h>
#include <utility>

namespace {

CEMapWidget::DragRunner& dragRunner()
{
    static CEMapWidget::DragRunner runner;
    return runner;
}

QStandardItemModel* mapModel()
{
    return CModelManager::instance()->getModel(MODEL_EMAP);
}

QString deviceName(long device)
{
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    CGlobalLogic::instance()->getDeviceInfo(device, &info);
    return QString::fromLocal8Bit(info.Name, int(strnlen(info.Name, sizeof info.Name)));
}

QString cameraRowText(const QString& key)
{
    long device = 0;
    int channel = 0;
    emap::scanCameraKey(key, &device, &channel);
    return QStringLiteral("%1:%2").arg(deviceName(device)).arg(qint64(channel) + 1);
}

QStandardItem* newRow(const QString& text, const QString& id, const QString& kind)
{
    auto* row = new QStandardItem(text);
    row->setEditable(false);
    row->setData(id, EMapRole::Id);
    row->setData(kind, EMapRole::Kind);
    if (kind == QLatin1String("Map"))
        row->setIcon(skinIcon(QStringLiteral("/icons/map.png")));
    else if (kind == QLatin1String("Camera"))
        row->setIcon(skinIcon(QStringLiteral("/icons/IPC_Connected.png")));
    else if (kind == QLatin1String("Device"))
        row->setIcon(skinIcon(QStringLiteral("/icons/DVR_Connected.png")));
    return row;
}

} // namespace

// The e-map pages made: while one is there it keeps the file in step itself.
static int g_pages = 0;

CEMapWidget::CEMapWidget(QWidget* parent) : QWidget(parent)
{
    ++g_pages;
    setObjectName(QStringLiteral("CEMapWidget"));
    setWindowTitle(QStringLiteral("CEMapWidget"));
    resize(742, 513);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    grid->addWidget(m_tabWidget, 0, 0);
    m_previewBox = new QCheckBox(tr("Show Priview When Alarm"), this);
    m_previewBox->setObjectName(QStringLiteral("checkBoxShowPriviewWhenAlarm"));
    grid->addWidget(m_previewBox, 1, 0);
    m_previewBox->setChecked(true);
    m_previewBox->hide();

    m_channelTree = new CDeviceTreeView(m_tabWidget);
    m_channelTree->setHeaderHidden(true);
    m_channelTree->setModel(CModelManager::instance()->getModel(MODEL_DEVICE_TREE));
    m_channelTree->expandAll();
    m_mapTree = new CDeviceTreeView(m_tabWidget);
    m_mapTree->setHeaderHidden(true);
    m_mapTree->setModel(mapModel());
    m_tabWidget->addTab(m_mapTree, tr("Maps"));
    m_tabWidget->addTab(m_channelTree, tr("All Channels"));
    m_tabWidget->setCurrentIndex(0);
    m_tabWidget->setFixedWidth(240);

    m_removeAction = new QAction(tr("Remove"), this);
    m_addMapAction = new QAction(tr("Add Map"), this);
    connect(m_removeAction, &QAction::triggered, this, &CEMapWidget::onRemove);
    connect(m_addMapAction, &QAction::triggered, this, &CEMapWidget::onAddMap);

    m_view = new CEMapView(false, this);
    grid->addWidget(m_view, 0, 1, 2, 1);

    m_pictureCopy = new BackgroundTask(this);
    // One picture at a time: further maps wait until the copy has ended.
    connect(m_pictureCopy, &BackgroundTask::runningChanged, this, [this](bool running) {
        m_addMapAction->setEnabled(!running);
        m_view->addMapAction()->setEnabled(!running);
    });

    connect(m_mapTree, &CDeviceTreeView::leftClicked, this, &CEMapWidget::onViewItemLClicked);
    connect(m_mapTree, &CDeviceTreeView::rightClicked, this, &CEMapWidget::onViewItemRClicked);
    connect(m_mapTree, &CDeviceTreeView::triggerBackContext, this, &CEMapWidget::onTriggerTreeBackContex);
    connect(m_view, qOverload<QString>(&CEMapView::itemDoubleClicked), this,
            &CEMapWidget::onViewItemDoubleClicked);
    connect(m_view, &CEMapView::itemRemove, this, &CEMapWidget::onItemRemove);
    connect(m_view, &CEMapView::addMap, this,
            qOverload<QString, QString, QString, QPoint>(&CEMapWidget::onMapAdded));
    connect(m_view, &CEMapView::addItem, this, &CEMapWidget::onItemAdded);
    connect(m_view, &CEMapView::mapChanged, this, &CEMapWidget::onMapChanged);
    connect(m_view, &CEMapView::pictureRefused, this, [](const QString& path, const QString& reason) {
        showMessage(tr("The map picture %1 is not shown: %2").arg(path, reason));
    });
    // A map removed whose picture stays is told, with why, once the file no longer holds it.
    connect(m_view, &CEMapView::pictureKept, this,
            [this](const QString& map, const QString& picture, const QString& why) {
                m_keptPictures << tr("The map %1 was removed from the list, but its picture %2 was kept: %3.")
                                      .arg(map, QDir::toNativeSeparators(picture), why);
            });
    connect(m_channelTree, &CDeviceTreeView::dragStart, this, &CEMapWidget::onChannelDraged);
    connect(m_channelTree, &CDeviceTreeView::leftClicked, this, &CEMapWidget::onChannelItemLClicked);
    connect(m_channelTree, &CDeviceTreeView::rightClicked, this, &CEMapWidget::onChannelItemLClicked);

    const QString folder = loggedInUserFolder();
    if (!folder.isEmpty())
        QDir().mkpath(emap::mapsFolder(folder));
    loadMapFile(mapFilePath());
    m_mapTree->expandAll();

    CGlobalLogic* logic = CGlobalLogic::instance();
    connect(logic, &CGlobalLogic::alarmInfo, this, &CEMapWidget::onEmapAlarm);
    connect(logic, &CGlobalLogic::updateDeviceInfo, this, &CEMapWidget::onUpdateDeviceInfo);
    connect(logic, &CGlobalLogic::deviceRemoved, this, &CEMapWidget::onDeviceRemoved);
}

CEMapWidget::~CEMapWidget()
{
    --g_pages;
    // Maps being added are finished: their pictures are copied and written into the document.
    while (m_pictureCopy->isRunning())
        m_pictureCopy->finish();
    // The view's scenes work on the document: they go before it.
    m_view->setMapSource(nullptr);
}

void CEMapWidget::registerPage()
{
    CFuncWidgetManager::setPageCreator(FuncWidget_EMap,
                                       [](int) -> QWidget* { return new CEMapWidget(nullptr); });
}

void CEMapWidget::followDeviceRemovals()
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    const QString name = QStringLiteral("EMapDeviceRemovals");
    if (logic->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* follower = new QObject(logic);
    follower->setObjectName(name);
    connect(logic, &CGlobalLogic::deviceRemoved, follower, [](Pelko_DeviceInfo device) {
        if (g_pages == 0)
            removeDeviceFromMapFile(device.ID);
    });
}

int CEMapWidget::removeDeviceFromMapFile(long device)
{
    const QString path = mapFilePath();
    // A user without a map file has no camera on a map; none is made for the removal.
    if (path.isEmpty() || !QFile::exists(path))
        return 0;
    emap::Loaded loaded = emap::loadDocument(path);
    if (!loaded.document)
        return 0;
    const int removed = emap::removeCamerasOf(emap::mapsOf(loaded.document.get()), device);
    if (removed > 0)
        emap::saveDocument(loaded.document.get());
    return removed;
}

QString CEMapWidget::mapFilePath()
{
    const QString folder = loggedInUserFolder();
    return folder.isEmpty() ? QString() : emap::mapFilePath(folder);
}

void CEMapWidget::setDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

void CEMapWidget::saveDocument()
{
    const QStringList kept = std::exchange(m_keptPictures, {});
    // A save that fails leaves the maps in the file, with their pictures: the notice of what was not
    // kept says so.
    if (!emap::saveDocument(m_doc.get()))
        return;
    for (const QString& text : kept) {
        qCWarning(lcTarvo).noquote() << text;
        queueProgramLog(programWarningRecord(text));
        CStoreNotice::tell(text);
    }
}

// ---- the document and the tree -----------------------------------------------------------------

void CEMapWidget::loadMapFile(const QString& path)
{
    const QString shownId = m_view->currentScene() ? m_view->currentScene()->m_id : QString();
    const QPoint shownCenter = m_view->center();
    mapModel()->removeRows(0, mapModel()->rowCount());
    // The scenes work on the document being discarded: they go first, also when the reload fails.
    m_view->setMapSource(nullptr);
    m_doc.reset();
    if (path.isEmpty())
        return;
    emap::Loaded loaded = emap::loadDocument(path);
    // The user hears of a damaged file: what is lost or set aside is theirs to look into.
    if (loaded.state == emap::LoadState::Repaired)
        showMessage(tr("The map file was damaged (%1) and has been repaired; the old one is kept as %2.")
                        .arg(loaded.reason, loaded.badCopy));
    else if (loaded.state == emap::LoadState::Refused)
        showMessage(tr("The map file %1 cannot be read: %2").arg(path, loaded.reason));
    if (!loaded.document)
        return;
    m_doc = std::move(loaded.document);
    // Pictures of adds that did not end (the program stopped between the copy and the save) would
    // refuse a map of their name for good. A repaired file may have lost maps that name pictures:
    // then nothing is taken; nor while an add of this page is under way.
    if (loaded.state != emap::LoadState::Repaired && !m_pictureCopy->isRunning() && m_pendingMaps.isEmpty())
        emap::removeUnfinishedAdds(m_doc.get());
    fillMapTree(shownId, shownCenter);
}

void CEMapWidget::fillMapTree(const QString& shownId, QPoint shownCenter)
{
    TiXmlElement* maps = emap::mapsOf(m_doc.get());
    if (!maps)
        return;
    m_view->setMapSource(maps);
    mapModel()->removeRows(0, mapModel()->rowCount());
    if (!shownId.isEmpty())
        m_view->switchMapScene(shownId, QPointF(shownCenter));
    for (TiXmlElement* map = maps->FirstChildElement("Map"); map; map = map->NextSiblingElement()) {
        if (!emap::hasAttribute(map, "id"))
            continue;
        QStandardItem* row =
            newRow(emap::attributeText(map, "name"), emap::attributeText(map, "id"), QStringLiteral("Map"));
        mapModel()->appendRow(row);
        appendChildRows(map, row);
    }
}

void CEMapWidget::appendChildRows(TiXmlElement* parent, QStandardItem* parentRow)
{
    for (TiXmlElement* child = parent->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (!emap::hasAttribute(child, "id"))
            continue;
        const QString id = emap::attributeText(child, "id");
        const QString kind = QString::fromLatin1(child->Value());
        QString text = id;
        if (kind == QLatin1String("Map"))
            text = emap::attributeText(child, "name");
        else if (kind == QLatin1String("Camera"))
            text = cameraRowText(id);
        QStandardItem* row = newRow(text, id, kind);
        const QPoint pos = emap::elementPos(child);
        row->setData(pos.x(), EMapRole::X);
        row->setData(pos.y(), EMapRole::Y);
        parentRow->appendRow(row);
        if (kind == QLatin1String("Map"))
            appendChildRows(child, row);
    }
}

void CEMapWidget::removeRowsById(QStandardItem* parent, const QString& id)
{
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem* child = parent->child(r);
        if (child->data(EMapRole::Id).toString() == id) {
            parent->removeRow(r);
            return;
        }
        removeRowsById(child, id);
    }
}

QStandardItem* CEMapWidget::topLevelRow(const QString& id) const
{
    for (int r = 0; r < mapModel()->rowCount(); ++r) {
        QStandardItem* row = mapModel()->item(r);
        if (row->data(EMapRole::Id).toString() == id)
            return row;
    }
    return nullptr;
}

bool CEMapWidget::selectCurrentMapRow()
{
    CMapScene* scene = m_view->currentScene();
    if (!scene)
        return false;
    QStandardItem* row = topLevelRow(scene->m_id);
    if (!row)
        return false;
    m_currentMapIndex = row->index();
    m_mapTree->clickIndex(row->index());
    return true;
}

// ---- tree clicks and menus ---------------------------------------------------------------------

void CEMapWidget::onViewItemLClicked(QModelIndex index)
{
    m_currentIndex = index;
    if (!index.isValid())
        return;
    if (index.data(EMapRole::Kind).toString() == QLatin1String("Map")) {
        m_view->showMapScene(index.data(EMapRole::Id).toString());
        m_currentMapIndex = index;
    } else if (index.parent().isValid()) {
        m_view->showMapScene(index.parent().data(EMapRole::Id).toString());
        m_view->centerOnPoint(QPointF(index.data(EMapRole::X).toInt(), index.data(EMapRole::Y).toInt()));
    }
}

void CEMapWidget::onViewItemRClicked(QModelIndex index)
{
    onViewItemLClicked(index);
    if (!m_rowMenu) {
        m_rowMenu = new QMenu(this);
        m_rowMenu->addAction(m_removeAction);
    }
    m_rowMenu->popup(QCursor::pos());
}

void CEMapWidget::onTriggerTreeBackContex()
{
    if (!m_backMenu) {
        m_backMenu = new QMenu(this);
        m_backMenu->addAction(m_addMapAction);
    }
    m_backMenu->popup(QCursor::pos());
}

void CEMapWidget::onChannelItemLClicked(QModelIndex index)
{
    m_currentChannelIndex = index;
}

void CEMapWidget::onViewItemDoubleClicked(QString id)
{
    m_view->showMapScene(id);
    QStandardItemModel* model = mapModel();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStandardItem* row = model->item(r);
        if (row->data(EMapRole::Id).toString() == id) {
            m_mapTree->clickIndex(row->index());
            return;
        }
        for (int c = 0; c < row->rowCount(); ++c) {
            if (row->child(c)->data(EMapRole::Id).toString() == id) {
                m_mapTree->clickIndex(row->child(c)->index());
                return;
            }
        }
    }
}

void CEMapWidget::onItemRemove(QString id)
{
    removeRowsById(mapModel()->invisibleRootItem(), id);
    saveDocument();
}

void CEMapWidget::onRemove()
{
    if (m_currentIndex.isValid()) {
        const QString id = m_currentIndex.data(EMapRole::Id).toString();
        const QModelIndex parent = m_currentIndex.parent();
        if (parent.isValid()) {
            m_currentIndex = parent;
            m_view->removeItemFromScenes(id);
        } else {
            m_view->removeMapScene(id);
        }
    }
    loadMapFile(mapFilePath());
}

void CEMapWidget::onAddMap()
{
    const QString path = kit::chooseOpenFile(this, tr("Browse"), QDir::currentPath(),
                                             QStringLiteral("*.png *.xpm *.jpg *.bmp"));
    if (path.isEmpty())
        return;
    auto* dialog = new CEditMapSources(window());
    dialog->setPath(path);
    connect(dialog, &CEditMapSources::addMap, this, qOverload<QString, QString>(&CEMapWidget::onMapAdded));
    dialog->exec();
    delete dialog;
}

// ---- maps and cameras --------------------------------------------------------------------------

void CEMapWidget::onMapAdded(QString path, QString name)
{
    onMapAdded(QString(), path, name, QPoint(0, 0));
}

void CEMapWidget::onMapAdded(QString parentId, QString path, QString name, QPoint pos)
{
    m_pendingMaps.append({parentId, path, name, pos});
    startNextMapCopy();
}

TiXmlElement* CEMapWidget::topLevelMap(const QString& id) const
{
    TiXmlElement* maps = emap::mapsOf(m_doc.get());
    if (!maps || id.isEmpty())
        return nullptr;
    for (TiXmlElement* map = maps->FirstChildElement("Map"); map; map = map->NextSiblingElement("Map")) {
        if (emap::hasAttribute(map, "id") && emap::attributeText(map, "id") == id)
            return map;
    }
    return nullptr;
}

bool CEMapWidget::mapPlaceable(const QString& parentId) const
{
    // No document to hold the map, or no parent for a sub-map: nothing is copied or written.
    return emap::mapsOf(m_doc.get()) && (parentId.isEmpty() || topLevelMap(parentId));
}

void CEMapWidget::startNextMapCopy()
{
    if (m_pictureCopy->isRunning() || m_pendingMaps.isEmpty())
        return;
    const PendingMap request = m_pendingMaps.takeFirst();
    const QString folder = loggedInUserFolder();
    const QString target =
        folder.isEmpty() ? QString() : emap::pictureTarget(folder, request.name, request.path);
    const bool copyable = mapPlaceable(request.parentId) && !target.isEmpty();
    // A picture may be large, or on a slow disk: it is looked at and copied off the GUI thread.
    auto copy = std::make_shared<PictureCopy>();
    m_pictureCopy->start(
        [copy, path = request.path, folder, target, copyable] {
            using pelko::storeguard::Fault;
            copy->source = pelko::fileguard::check(path, pelko::fileguard::kPictureFileBytes);
            if (copy->source.refused())
                return;
            // Only what reads as a picture becomes a map: anything else would show a blank one.
            copy->picture = QImageReader(path).canRead();
            if (!copy->picture || !copyable || QFileInfo::exists(target))
                return;
            // Why the folder took no copy: full, read-only, not permitted, or it does not say.
            const auto folderFault = [&target] {
                const Fault fault = pelko::storeguard::probeFolder(target);
                return fault == Fault::None ? Fault::Other : fault;
            };
            if (!QDir().mkpath(emap::mapsFolder(folder))) {
                copy->fault = folderFault();
                return;
            }
            // The mark tells a later start that this copy is the page's own, until the map is in
            // the file: a copy left by an add that did not end is then removed. A mark left
            // without its picture is taken over.
            QFile mark(emap::addingMark(target));
            if (!mark.open(QIODevice::WriteOnly)) {
                copy->fault = folderFault();
                return;
            }
            mark.close();
            copy->marked = true;
            const pelko::fileguard::Outcome copied =
                pelko::fileguard::copyRegularFile(path, target, pelko::fileguard::kPictureFileBytes);
            copy->copied = copied.loaded();
            if (copy->copied)
                return;
            emap::removeMapsFile(mark.fileName());
            copy->marked = false;
            // A source that changed since it was looked at is no fault of the folder. The write's
            // own error says why the folder took no copy: once the part written is gone, the
            // folder may well have room again.
            if (!pelko::fileguard::check(path, pelko::fileguard::kPictureFileBytes).refused() &&
                !QFileInfo::exists(target)) {
                copy->fault = copied.error != 0 ? pelko::storeguard::fileWriteFault(copied.error, target)
                                                : folderFault();
            }
        },
        [this, copy, request, target] {
            placeMap(request, target, *copy);
            startNextMapCopy();
        });
}

void CEMapWidget::placeMap(const PendingMap& request, const QString& target, const PictureCopy& copy)
{
    // The add is over when this returns, whatever it did: its mark goes.
    const auto unmark = qScopeGuard([&] {
        if (copy.marked)
            emap::removeMapsFile(emap::addingMark(target));
    });
    const pelko::fileguard::Outcome& source = copy.source;
    bool copied = copy.copied;
    if (source.refused()) {
        // A pipe or a device would hold the copy, and the page, forever.
        qCWarning(lcTarvo).noquote() << source.report(QStringLiteral("Map picture"), request.path);
        showMessage(tr("The picture %1 cannot be used: %2").arg(request.path, source.reason));
        return;
    }
    if (!copy.picture) {
        qCWarning(lcTarvo).noquote() << "Map picture" << request.path << "is not a picture; no map added";
        showMessage(tr("%1 is not a picture a map can show: no map was added. Choose a PNG, JPEG, BMP "
                       "or XPM picture.")
                        .arg(request.path));
        return;
    }
    // The document may have changed while the picture was copied: the parent is looked up again.
    if (copied && !mapPlaceable(request.parentId)) {
        emap::removeMapsFile(target);
        copied = false;
    }
    if (!copied && copy.fault != pelko::storeguard::Fault::None) {
        // The folder took no copy: the user hears why, through the notice of what was not kept.
        CStoreNotice::refused(QStringLiteral("map"), tr("the map %1 (not added)").arg(request.name),
                              copy.fault);
        return;
    }
    if (!copied) {
        showMessage(tr("FileName Error or File is Exist!"));
        return;
    }
    TiXmlElement* maps = emap::mapsOf(m_doc.get());
    TiXmlElement* parent = topLevelMap(request.parentId);
    const QString id = emap::takeNextMapId(m_doc.get());
    TiXmlElement* map = emap::makeMapElement(id, parent ? request.pos : QPoint(0, 0), request.name, target);
    if (!parent) {
        maps->LinkEndChild(map);
        m_view->setMapScene(map, false, true);
    } else {
        parent->LinkEndChild(map);
        m_view->setMapScene(parent, false, false);
        m_view->setMapScene(map, false, true);
    }
    int saveError = 0;
    if (!emap::saveDocument(m_doc.get(), &saveError)) {
        // The file does not hold the map: the page shows what the file holds, and the picture
        // copied for it goes. The save's own error says why: with the picture gone the folder
        // may have room again.
        emap::removeMapsFile(target);
        loadMapFile(mapFilePath());
        m_mapTree->expandAll();
        pelko::storeguard::Fault why = saveError != 0
                                           ? pelko::storeguard::fileWriteFault(saveError, mapFilePath())
                                           : pelko::storeguard::probeFolder(mapFilePath());
        if (why == pelko::storeguard::Fault::None)
            why = pelko::storeguard::Fault::Other;
        CStoreNotice::refused(QStringLiteral("map"), tr("the map %1 (not added)").arg(request.name), why);
        return;
    }

    QStandardItem* row = newRow(request.name, id, QStringLiteral("Map"));
    if (!parent) {
        mapModel()->appendRow(row);
    } else if (QStandardItem* parentRow = topLevelRow(request.parentId)) {
        // Found again by id: an index kept from before a reload would point nowhere.
        parentRow->appendRow(row);
    } else {
        delete row;
        return;
    }
    m_mapTree->expand(row->index().parent());
    m_mapTree->clickIndex(row->index());
}

void CEMapWidget::onItemAdded(QString, QString cameraId, QPoint pos)
{
    if (!selectCurrentMapRow() || !m_currentMapIndex.isValid())
        return;
    QStandardItem* mapRow = mapModel()->itemFromIndex(m_currentMapIndex);
    if (!mapRow)
        return;
    QStandardItem* row = newRow(cameraRowText(cameraId), cameraId, QStringLiteral("Camera"));
    row->setData(pos.x(), EMapRole::X);
    row->setData(pos.y(), EMapRole::Y);
    mapRow->appendRow(row);
    m_mapTree->expand(m_currentMapIndex);
}

void CEMapWidget::onMapChanged()
{
    saveDocument();
}

QString CEMapWidget::channelDragKey() const
{
    if (!m_currentChannelIndex.isValid())
        return {};
    const QModelIndex index = m_currentChannelIndex;
    const int kind = index.data(ModelRole::NodeKind).toInt();
    if (kind == 2)
        return emap::cameraKey(index.data(ModelRole::Online).toLongLong(), index.data(ModelRole::Id).toInt());
    if (kind == 1 && index.data(ModelRole::NoChannelRows).toInt() == 1)
        return emap::cameraKey(index.data(ModelRole::Id).toLongLong(), 0);
    return {};
}

void CEMapWidget::onChannelDraged()
{
    m_dragging = true;
    const QString key = channelDragKey();
    if (!key.isEmpty()) {
        auto* data = new MyMimeData;
        data->setData(QStringLiteral("id"), key.toLocal8Bit());
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        if (dragRunner()) {
            dragRunner()(drag);
            drag->deleteLater();
        } else {
            drag->exec(Qt::MoveAction);
        }
    }
    m_dragging = false;
}

// ---- library events ----------------------------------------------------------------------------

void CEMapWidget::onEmapAlarm(Pelko_LogInfo alarm)
{
    if (m_dragging || !m_view)
        return;
    const QString id = emap::cameraKey(alarm.DeviceID, alarm.ChannelID);
    m_view->on_emapAlarm(id, alarm.SubLogType, alarmphase::starts(alarm) ? 1 : 0);
}

void CEMapWidget::onUpdateDeviceInfo(Pelko_DeviceInfo device)
{
    const int channels = device.AnalogChan + device.DigitalChan;
    const QString name = QString::fromLocal8Bit(device.Name, int(strnlen(device.Name, sizeof device.Name)));
    QStandardItemModel* model = mapModel();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStandardItem* map = model->item(r);
        for (int c = 0; c < map->rowCount(); ++c) {
            QStandardItem* child = map->child(c);
            const QString id = child->data(EMapRole::Id).toString();
            for (int j = 0; j < channels; ++j) {
                if (id != emap::cameraKey(device.ID, j))
                    continue;
                const QString text = QStringLiteral("%1:%2").arg(name).arg(j + 1);
                child->setText(text);
                m_view->updateItemInScenes(id, text);
            }
        }
    }
}

void CEMapWidget::onDeviceRemoved(Pelko_DeviceInfo device)
{
    m_currentIndex = QModelIndex();
    const int channels = device.AnalogChan + device.DigitalChan;
    // A device that is not logged in may report no channels: up to 64 ids are swept for it.
    for (int i = 0; i < channels || (device.LoginHandle <= 0 && i < 64); ++i)
        m_view->removeItemFromScenes(emap::cameraKey(device.ID, i));
    // Cameras on channels the device does not report now go with it too: none is left to read as
    // a camera of no device.
    if (m_doc) {
        for (const QString& key : emap::cameraKeysOf(emap::mapsOf(m_doc.get()), device.ID))
            m_view->removeItemFromScenes(key);
    }
    loadMapFile(mapFilePath());
}
