/*
 * Shows the tour projects as a grid of tiles followed by an add button, and keeps that grid in
 * step with CGlobalLogic. A click on a tile becomes a signal carrying its tour index; the page
 * answers by opening the one shared dialog or by asking CGlobalLogic to remove the project. Tiles
 * are created and deleted only in the slots for projectAdded and projectRemoved, not where the
 * user clicks. m_tiles maps a tour index to its tile, and the tile count alone decides where the
 * add button goes.
 */
#include "gui/liveview/CTourConfigWidget.h"

#include "gui/app/FuncWidgetManager.h"
#include "gui/liveview/CTourProjectConfig.h"
#include "gui/widgets/ElidedText.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A tile covers two grid rows, so slot k starts at row 2 * (k / 6), column k % 6. Slot 7, for
// example, starts at row 2, column 1. Adding, removing and placing the button must all use the
// same formula.
constexpr int kTilesPerRow = 6;
// Two stretchers beyond every tile cell push the tiles to the top left.
constexpr int kStretchCell = 500;

} // namespace

// ---- tile preview ----------------------------------------------------------------------------

CTourNodeWnd::CTourNodeWnd(QWidget* parent) : QToolButton(parent) {}

void CTourNodeWnd::setWindowCount(int count)
{
    m_windowCount = count;
    update();
}

// Draws the grid of a split view behind the button: a count of 9 gives n = 3, so at a width of 150
// the vertical lines fall at x = 50, 100 and 150. Other counts than those listed leave n at 0, the
// loop does not run, and nothing is divided by 0.
void CTourNodeWnd::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base class paints. Two painters must not be
        // active on the same widget at once.
        QPainter painter(this);
        painter.fillRect(rect(), Qt::gray);
        painter.setPen(Qt::white);
        int n = 0;
        switch (m_windowCount) {
        case 4:
            n = 2;
            break;
        case 9:
            n = 3;
            break;
        case 16:
            n = 4;
            break;
        case 25:
            n = 5;
            break;
        case 36:
            n = 6;
            break;
        case 64:
            n = 8;
            break;
        default:
            break;
        }
        for (int k = 1; k <= n; ++k) {
            const int y = k * height() / n;
            const int x = k * width() / n;
            painter.drawLine(0, y, width(), y);
            painter.drawLine(x, 0, x, height());
        }
    }
    // The button's own drawing comes last, so it lies over the grey ground and the lines.
    QToolButton::paintEvent(event);
}

// ---- one tile --------------------------------------------------------------------------------

CTourNodeWidget::CTourNodeWidget(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // A long project name is cut with "…" rather than pushing the close button off the tile.
    m_title = new CElidedLabel(tr("Project 1"), this);
    m_title->setFixedHeight(20);
    grid->addWidget(m_title, 0, 0);
    auto* filler = new QFrame(this);
    filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    grid->addWidget(filler, 0, 1);
    m_close = new QToolButton(this);
    m_close->setFixedSize(20, 20);
    m_close->setObjectName(QStringLiteral("TabCloseButton"));
    grid->addWidget(m_close, 0, 2);
    m_preview = new CTourNodeWnd(this);
    m_preview->setObjectName(QStringLiteral("TourNodeWnd"));
    m_preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_preview, 1, 0, 1, 3);
    connect(m_close, &QToolButton::clicked, this, &CTourNodeWidget::onClose);
    connect(m_preview, &QToolButton::clicked, this, &CTourNodeWidget::onEdit);
}

QString CTourNodeWidget::tileText(const Pelko_ProjectInfo& project)
{
    // The length is bounded by the array, so a name that fills it without a closing zero is not
    // read past its end. Untranslated, a project "Lobby" with a stay of 30 reads "Lobby--Stay 30
    // S".
    const QString name =
        QString::fromLocal8Bit(project.Name, int(qstrnlen(project.Name, sizeof project.Name)));
    return QStringLiteral("%1--%2 %3 %4").arg(name, tr("Stay")).arg(project.StayTime).arg(tr("S"));
}

void CTourNodeWidget::setProject(const Pelko_ProjectInfo& project)
{
    // The tile keeps just the index, not the project. onEdit() and onClose() send it out, and the
    // page finds everything else by it.
    m_tourIndex = project.TourIndex;
    m_title->setText(tileText(project));
}

void CTourNodeWidget::onEdit()
{
    emit edit(m_tourIndex);
}

void CTourNodeWidget::onClose()
{
    emit remove(m_tourIndex);
}

// ---- the page --------------------------------------------------------------------------------

CTourConfigWidget::CTourConfigWidget(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(38, 18, 38, 18);
    m_group = new QGroupBox(tr("Config Tour List"), this);
    m_group->setObjectName(QStringLiteral("ButtonPanelGroup"));
    outer->addWidget(m_group);
    m_layout = new QGridLayout(m_group);
    m_layout->setContentsMargins(10, 35, 10, 20);

    m_addButton = new QToolButton(m_group);
    m_addButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_addButton->setFixedSize(150, 115);
    m_addButton->setObjectName(QStringLiteral("AddTourNodeButton"));
    m_addButton->setToolTip(tr("Add"));
    // Empty columns take no room: before the first tile the button still sits at the top left.
    m_layout->addWidget(m_addButton, 1, kStretchCell - 1, Qt::AlignCenter);

    auto* right = new QWidget(m_group);
    right->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout->addWidget(right, 1, kStretchCell);
    auto* below = new QWidget(m_group);
    below->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_layout->addWidget(below, kStretchCell, 0);

    // The slots are connected before the load is requested, so a projectAdded emitted during that
    // call already finds its receiver.
    CGlobalLogic* logic = CGlobalLogic::instance();
    connect(logic, &CGlobalLogic::projectAdded, this, &CTourConfigWidget::onProjectAdded);
    connect(logic, &CGlobalLogic::projectRemoved, this, &CTourConfigWidget::onProjectRemoved);
    connect(m_addButton, &QToolButton::clicked, this, &CTourConfigWidget::onAddProject);
    logic->loadTourProjects();
}

CTourConfigWidget::~CTourConfigWidget() = default;

// Gives nullptr for an index without a tile; callers use that to tell a new project from a shown
// one.
CTourNodeWidget* CTourConfigWidget::tile(int tourIndex) const
{
    auto it = m_tiles.find(tourIndex);
    return it == m_tiles.end() ? nullptr : it->second;
}

// Puts the button in the slot the next tile will take, in the lower of its two rows. With 7 tiles
// that is row 2 * 1 + 1 = 3, column 1, and the eighth tile will cover rows 2 and 3 of that column.
// The button must leave its old cell first, because a cell is assigned when a widget is added.
void CTourConfigWidget::placeAddButton(int tiles)
{
    m_layout->removeWidget(m_addButton);
    m_layout->addWidget(m_addButton, 2 * (tiles / kTilesPerRow) + 1, tiles % kTilesPerRow, Qt::AlignCenter);
}

void CTourConfigWidget::onProjectAdded(Pelko_ProjectInfo project)
{
    // A project the page already shows (loaded twice) keeps its one tile.
    if (CTourNodeWidget* existing = tile(project.TourIndex)) {
        existing->setProject(project);
        return;
    }
    auto* node = new CTourNodeWidget(this);
    // The title row takes 20 of the 135, which leaves 115 for the preview, the height of the add
    // button.
    node->setFixedSize(150, 135);
    node->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    node->setProject(project);
    m_tiles[project.TourIndex] = node;
    connect(node, &CTourNodeWidget::edit, this, &CTourConfigWidget::onEditProject);
    connect(node, &CTourNodeWidget::remove, this, &CTourConfigWidget::onRemoveProject);

    // The new tile is already counted, so its slot is n - 1. The seventh tile gets row 2, column
    // 0, and the button then moves on to column 1.
    const int n = int(m_tiles.size());
    m_layout->addWidget(node, 2 * ((n - 1) / kTilesPerRow), (n - 1) % kTilesPerRow, 2, 1);
    node->show();
    placeAddButton(n);
}

// Removes the tile and closes the gap by laying out the remaining ones again from slot 0. An index
// without a tile changes nothing but still passes through the same layout.
void CTourConfigWidget::onProjectRemoved(int tourIndex)
{
    auto it = m_tiles.find(tourIndex);
    if (it != m_tiles.end()) {
        CTourNodeWidget* node = it->second;
        // Closing hides the tile at once, while its deletion waits for the event loop. This slot
        // can run inside the click of that tile's own close button, so deleting it directly could
        // destroy an object whose code is still running.
        node->close();
        m_layout->removeWidget(node);
        m_tiles.erase(it);
        node->deleteLater();
    }
    int k = 0;
    for (const auto& entry : m_tiles) {
        m_layout->removeWidget(entry.second);
        m_layout->addWidget(entry.second, 2 * (k / kTilesPerRow), k % kTilesPerRow, 2, 1);
        ++k;
    }
    placeAddButton(int(m_tiles.size()));
}

void CTourConfigWidget::onProjectEdited(Pelko_ProjectInfo project)
{
    // An edit of a project that has no tile here is ignored; new tiles come through
    // onProjectAdded() alone.
    if (CTourNodeWidget* node = tile(project.TourIndex))
        node->setProject(project);
}

// The dialog is created at first use and then reused, with the page as its parent. Connecting
// inside the same branch keeps it to one connection, so an edit is not handled once per opening.
// The project is loaded before the dialog is shown, so that it does not appear with the previous
// one.
void CTourConfigWidget::openDialog(int tourIndex)
{
    if (!m_dialog) {
        m_dialog = new CTourProjectConfig(this);
        connect(m_dialog, &CTourProjectConfig::projectEdited, this, &CTourConfigWidget::onProjectEdited);
    }
    m_dialog->loadProject(tourIndex);
    m_dialog->showNormal();
}

void CTourConfigWidget::onEditProject(int tourIndex)
{
    openDialog(tourIndex);
}

void CTourConfigWidget::onAddProject()
{
    // -1 takes the place of a tour index here. No tile is made at this point; one appears when
    // projectAdded arrives.
    openDialog(-1);
}

// Refuses while a tour is running and tells the user why. Otherwise it only passes the request on,
// and the tile stays until projectRemoved comes back.
void CTourConfigWidget::onRemoveProject(int tourIndex)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (logic->isTouring()) {
        showMessage(tr("please stop tour first"));
        return;
    }
    logic->removeTourProject(tourIndex);
}

void registerTourConfigPage()
{
    // Hands over a function rather than a page, because constructing the page already loads the
    // projects. The page is made without a parent, so the caller of the function has to take it
    // over.
    CFuncWidgetManager::setPageCreator(FuncWidget_TourConfig,
                                       [](int) -> QWidget* { return new CTourConfigWidget(nullptr); });
}
