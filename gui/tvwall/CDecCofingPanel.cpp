/*
 * Builds the page on which decoders are arranged on a video wall scene and the arrangements are
 * kept as named schemes. The scheme manager owns the schemes, while the selector's entries, the
 * scene and m_pCurPreProgram only point at them, so those pointers must be dropped before a scheme
 * is removed. Choosing an entry runs onComboScheme, which puts its scheme on the wall; New and
 * Modify open it for editing, and a successful save closes editing again. The flags m_bNewScheme,
 * m_bModify and m_bUnsaved carry that state between the handlers. Double clicks and context menus
 * open the decoder windows, which are made on first use.
 */
#include "gui/tvwall/CDecCofingPanel.h"

#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/UserFolder.h"
#include "gui/liveview/FilterWidget.h"
#include "gui/tvwall/CDecoderDisplayBox.h"
#include "gui/tvwall/CXmlDecoderPreProgramManager.h"
#include "gui/tvwall/QTVWallScene.h"
#include "gui/tvwall/TvWallDialogs.h"
#include "gui/widgets/CDrawerBox.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/ScreenPlacement.h"
#include "gui/widgets/ServerWindow.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QToolButton>

namespace {

// A tree row opens the decoder menu only when its DeviceType role equals this value. A row without
// that role reads as 0 and is passed over.
constexpr int kDecoderDevice = 3;

// Reads the scheme pointer kept in an entry's user data. Index -1, which the selector reports when
// nothing is chosen, and an entry whose data was cleared both give null, so callers need a single
// check.
sPreProgram* schemeOf(const QComboBox* box, int index)
{
    if (index < 0 || index >= box->count())
        return nullptr;
    return static_cast<sPreProgram*>(box->itemData(index, Qt::UserRole).value<void*>());
}

} // namespace

// The order of the parts matters: fillSelector uses the buttons, the scene and the loaded scheme
// manager, so all three must exist before it runs.
CDecCofingPanel::CDecCofingPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("CDecCofingPanel"));
    resize(819, 654);
    auto* outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_drawer = new CDrawerBox(this);
    m_drawer->setObjectName(QStringLiteral("m_drawer"));
    m_drawer->setMinimumWidth(175);
    m_drawer->setFrameShape(QFrame::StyledPanel);
    m_drawer->setFrameShadow(QFrame::Raised);
    outer->addWidget(m_drawer);

    auto* gridLayout = new QGridLayout;
    gridLayout->setSpacing(0);
    int left, top, right, bottom;
    // Keeps the layout's default margins on three sides and clears only the one below, so the
    // bottom bar sits flush with the page's edge.
    gridLayout->getContentsMargins(&left, &top, &right, &bottom);
    gridLayout->setContentsMargins(left, top, right, 0);
    outer->addLayout(gridLayout);

    auto* topBar = new QWidget(this);
    topBar->setObjectName(QStringLiteral("TVWallTop"));
    auto* topLayout = new QHBoxLayout(topBar);
    topLayout->setContentsMargins(15, 3, 15, 3);
    m_lbScheme = new QLabel(topBar);
    m_lbScheme->setObjectName(QStringLiteral("m_lbScheme"));
    m_comboBox = new QComboBox(topBar);
    m_comboBox->setObjectName(QStringLiteral("m_comboBox"));
    m_comboBox->setMinimumWidth(200);
    topLayout->addWidget(m_lbScheme);
    topLayout->addWidget(m_comboBox);
    topLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    gridLayout->addWidget(topBar, 0, 0, 1, 2);

    m_view = new QGraphicsView(this);
    m_view->setObjectName(QStringLiteral("view"));
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridLayout->addWidget(m_view, 1, 0, 1, 2);

    auto* bottomBar = new QWidget(this);
    bottomBar->setObjectName(QStringLiteral("Bottom"));
    bottomBar->setMinimumHeight(36);
    auto* bottomLayout = new QHBoxLayout(bottomBar);
    bottomLayout->setSpacing(6);
    bottomLayout->setContentsMargins(9, 0, 9, 0);
    bottomLayout->addItem(new QSpacerItem(422, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Each call appends to the bottom layout after the stretching spacer, so the buttons line up
    // at the right in the order they are made.
    auto button = [&](const char* name) {
        auto* b = new QToolButton(bottomBar);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(100, 24);
        b->setMaximumSize(100, 24);
        bottomLayout->addWidget(b);
        return b;
    };
    m_btnNew = button("m_btnNew");
    m_btnModify = button("m_btnModify");
    m_btnDelete = button("m_btnDelete");
    m_btnSave = button("m_btnSave");
    gridLayout->addWidget(bottomBar, 2, 0, 1, 2);

    // The trees of decoders and cameras, dragged from only.
    CModelManager* models = CModelManager::instance();
    m_pDecoderTree = new CMyFilterTreeView(this);
    m_pCameraTree = new CMyFilterTreeView(this);
    m_pDecoderTree->setModel(models->getModel(MODEL_TVWALL_DIGITAL_TREE));
    m_pCameraTree->setModel(models->getModel(MODEL_TVWALL_ANALOG_TREE));
    // expandAll opens only rows the model already has, which is why the models are set first.
    // DragOnly lets rows be dragged out while the trees themselves take no drops.
    for (CMyFilterTreeView* tree : {m_pDecoderTree, m_pCameraTree}) {
        tree->expandAll();
        tree->setDragEnabled(true);
        tree->setDragDropMode(QAbstractItemView::DragOnly);
    }
    // An item view gets its mouse events on its viewport, so a filter on the tree itself would
    // miss the clicks that eventFilter looks for.
    m_pDecoderTree->viewport()->installEventFilter(this);
    m_drawer->setFixedWidth(175);
    m_drawer->addItem(tr("Decoder"), m_pDecoderTree);
    m_drawer->addItem(tr("Cameras"), m_pCameraTree);
    m_drawer->setCurrentItem(0);

    m_pScene = new QTVWallScene(this);
    m_pScene->setSceneRect(0, 0, kWallWidth, kWallHeight);
    m_view->setScene(m_pScene);
    m_view->setDragMode(QGraphicsView::ScrollHandDrag);

    // The scheme file in the user's folder, whatever the login type.
    m_pPreProgramMgr = new CXmlDecoderPreProgramManager;
    // With no user folder nothing is loaded, the manager stays empty and the page starts with only
    // New offered.
    const QString folder = loggedInUserFolder();
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        m_pPreProgramMgr->load((folder + QStringLiteral("/DecoderXml.xml")).toLocal8Bit().constData());
    }

    fillSelector();
    m_lbScheme->setText(tr("Scheme"));
    m_btnNew->setText(tr("New"));
    m_btnModify->setText(tr("Modify"));
    m_btnDelete->setText(tr("Delete"));
    m_btnSave->setText(tr("save"));

    connect(m_btnNew, &QToolButton::clicked, this, &CDecCofingPanel::onNewScheme);
    connect(m_btnModify, &QToolButton::clicked, this, qOverload<>(&CDecCofingPanel::onModify));
    connect(m_btnDelete, &QToolButton::clicked, this, &CDecCofingPanel::onRemoveScheme);
    connect(m_btnSave, &QToolButton::clicked, this, qOverload<>(&CDecCofingPanel::onSavePreProgram));
    connect(m_pScene, &QTVWallScene::doubleClicked, this, &CDecCofingPanel::onShowDecoderDisplay);
    connect(m_pScene, &QTVWallScene::rightClicked, this,
            qOverload<long>(&CDecCofingPanel::onShowDecRightMenu));
    CGlobalLogic* logic = CGlobalLogic::instance();
    connect(logic, &CGlobalLogic::deviceConnected, m_pScene, &QTVWallScene::onDeviceConnect);
    connect(logic, &CGlobalLogic::deviceDisconected, m_pScene, &QTVWallScene::onDeviceDisconnect);
    // Connected after fillSelector, so entries added while filling do not run onComboScheme;
    // fillSelector calls it by hand for a scheme marked as used.
    connect(m_comboBox, &QComboBox::currentIndexChanged, this, &CDecCofingPanel::onComboScheme);
}

// The scene is a child of this panel and is destroyed only after this body has run, so it would
// outlive the schemes if it were not detached here.
CDecCofingPanel::~CDecCofingPanel()
{
    // The wall's items point into the schemes: they go first.
    m_pScene->detachPreProgram();
    delete m_pPreProgramMgr;
}

void CDecCofingPanel::registerPage()
{
    // The creator ignores its argument and returns a new panel without a parent on each call.
    CFuncWidgetManager::setPageCreator(FuncWidget_Decoder,
                                       [](int) -> QWidget* { return new CDecCofingPanel; });
}

bool CDecCofingPanel::schemeNameExists(const QString& name) const
{
    return m_pPreProgramMgr->hasPreProgramName(name);
}

// Switches the buttons only. Callers set the scene's edit status and m_bModify themselves, and the
// three have to agree.
void CDecCofingPanel::showButtons(bool editing)
{
    m_btnNew->setVisible(!editing);
    m_btnModify->setVisible(!editing);
    m_btnDelete->setVisible(!editing);
    m_btnSave->setVisible(editing);
}

// Adds an entry for each scheme in the manager's map and shows the one marked as used. Should
// several be marked, the last one wins, because each onComboScheme call clears the mark of the
// scheme shown before. The page ends up out of edit status either way.
void CDecCofingPanel::fillSelector()
{
    const auto& schemes = m_pPreProgramMgr->preProgramMap();
    if (schemes.empty()) {
        m_btnNew->show();
        m_btnModify->hide();
        m_btnSave->hide();
        m_btnDelete->hide();
        return;
    }
    for (const auto& entry : schemes) {
        sPreProgram* scheme = entry.second;
        m_comboBox->addItem(QIcon(), scheme->name, QVariant::fromValue<void*>(scheme));
        if (scheme->used) {
            const int index = m_comboBox->count() - 1;
            m_comboBox->setCurrentIndex(index);
            onComboScheme(index);
        }
    }
    showButtons(false);
    m_pScene->setEditStatus(false);
    m_bModify = false;
}

// Runs whenever the selector's index changes. It first settles an unsaved new scheme, then shows
// the chosen one, or empties the wall when the index has no scheme.
void CDecCofingPanel::onComboScheme(int nIndex)
{
    if (m_bUnsaved) {
        const int answer = CMessageBox::warning(
            this, tr("Prompt"), tr("Current Scheme has not been saved, do you want to save it or not?"),
            tr("OK"), tr("Cancel"), QString(), 0, -1);
        // Only the first button, answer 0, saves. Any other answer just clears the two flags below
        // and goes on to the chosen entry.
        if (answer == 0) {
            onSavePreProgram(true);
            // A save the folder did not keep (the store told why) keeps the new scheme on the page:
            // the selector goes back to it, unasked, and the page stays in edit status with "save"
            // offered. A scheme already deleted has no entry to go back to.
            const int entry = m_bUnsaved ? entryOf(m_pCurPreProgram) : -1;
            if (entry >= 0) {
                // Unblocked, setting the index would enter this method again with m_bUnsaved still
                // true and put the same question a second time.
                const QSignalBlocker quiet(m_comboBox);
                m_comboBox->setCurrentIndex(entry);
                return;
            }
        }
        m_bUnsaved = false;
        m_bNewScheme = false;
    }
    sPreProgram* scheme = schemeOf(m_comboBox, nIndex);
    if (scheme) {
        scheme->used = true;
        m_pScene->loadPreProgram(scheme);
        // The old scheme loses its mark only when it is a different one. Choosing the current
        // scheme again would otherwise clear the mark set just above.
        if (m_pCurPreProgram && m_pCurPreProgram != scheme)
            m_pCurPreProgram->used = false;
        m_pCurPreProgram = scheme;
        // m_bNewScheme decides the mode: a scheme just created opens for editing, an existing one
        // opens with New, Modify and Delete.
        showButtons(m_bNewScheme);
        m_pScene->setEditStatus(m_bNewScheme);
        m_bModify = m_bNewScheme;
        return;
    }
    m_pScene->detachPreProgram();
    m_pCurPreProgram = nullptr;
    m_bNewScheme = false;
    showButtons(false);
    m_pScene->setEditStatus(false);
    m_bModify = false;
}

// Finds the selector's entry by pointer, not by name. A null scheme skips the loop and gives -1;
// otherwise it would match an entry whose data onRemoveScheme has cleared.
int CDecCofingPanel::entryOf(const sPreProgram* scheme) const
{
    for (int i = 0; scheme && i < m_comboBox->count(); ++i) {
        if (schemeOf(m_comboBox, i) == scheme)
            return i;
    }
    return -1;
}

void CDecCofingPanel::onNewScheme()
{
    QString proposal;
    // Proposes the first free number: with "New Scheme 1" and "New Scheme 2" taken, the loop stops
    // at n = 3. If all 256 are taken, the last one tried is still offered, and the user can type
    // another name.
    for (int n = 1; n <= 256; ++n) {
        proposal = tr("New Scheme") + QStringLiteral(" %1").arg(n);
        if (!m_pPreProgramMgr->hasPreProgramName(proposal))
            break;
    }
    bool ok = false;
    const QString name =
        CInputDialog::getText(this, tr("New Scheme"), tr("Scheme Name:"), QLineEdit::Normal, proposal, &ok);
    if (!ok || name.isEmpty())
        return;
    sPreProgram* scheme = m_pPreProgramMgr->addPreProgram(name);
    if (!scheme)
        return;
    // Must be set before the entry is added, since the index change runs onComboScheme at once and
    // that reads this flag to open the scheme for editing.
    m_bNewScheme = true;
    m_comboBox->addItem(QIcon(), name, QVariant::fromValue<void*>(scheme));
    // Making the entry current shows the new scheme in edit status; the first entry of an empty
    // selector is current the moment it is added.
    m_comboBox->setCurrentIndex(m_comboBox->count() - 1);
    // Set last on purpose: were it true during the index change above, onComboScheme would ask
    // about saving the scheme that is only just being shown.
    m_bUnsaved = true;
}

// Enters or leaves edit status for the scheme on the wall. m_bModify is kept as well because the
// wall's context menu offers Delete only while it is true.
void CDecCofingPanel::onModify(bool bModify)
{
    m_btnNew->setVisible(!bModify);
    m_btnModify->setVisible(!bModify);
    m_btnDelete->setVisible(!bModify);
    m_btnSave->setVisible(bModify);
    m_pScene->setEditStatus(bModify);
    m_bModify = bModify;
}

// The argument is not used. On failure every flag is left as it was, and onComboScheme reads
// m_bUnsaved afterwards to learn whether the save worked.
void CDecCofingPanel::onSavePreProgram(bool)
{
    // A write the folder did not keep is told by the store; the page stays in edit status with
    // "save" offered, so nothing looks saved that the file does not hold.
    if (m_pPreProgramMgr->save() != CXmlDecoderPreProgramManager::Ok)
        return;
    showButtons(false);
    m_bNewScheme = false;
    m_bModify = false;
    m_bUnsaved = false;
    m_pScene->setEditStatus(false);
}

// Detaches the scheme everywhere first, then asks the manager to remove it, and puts each pointer
// back if that fails.
void CDecCofingPanel::onRemoveScheme()
{
    if (!m_pCurPreProgram)
        return;
    // Nothing on the wall or in the selector may point at the scheme once it is gone.
    sPreProgram* scheme = m_pCurPreProgram;
    m_pScene->detachPreProgram();
    m_pCurPreProgram = nullptr;
    const int entry = m_comboBox->currentIndex();
    // The entry stays in place but yields no scheme while the removal runs, so its text and
    // position are still there if it has to be restored.
    m_comboBox->setItemData(entry, QVariant(), Qt::UserRole);
    if (!m_pPreProgramMgr->removePreProgram(int(scheme->id))) {
        // The file still holds it (the store told why): the scheme stays, shown as before.
        m_comboBox->setItemData(entry, QVariant::fromValue<void*>(scheme), Qt::UserRole);
        m_pScene->loadPreProgram(scheme);
        m_pScene->setEditStatus(m_bModify);
        m_pCurPreProgram = scheme;
        return;
    }
    // Removing the entry can change the selector's index and so run onComboScheme at once.
    // m_pCurPreProgram is already null by then, so that call does not write to the removed scheme.
    m_comboBox->removeItem(entry);
    showButtons(false);
    m_bNewScheme = false;
    m_bModify = false;
    m_bUnsaved = false;
    m_pScene->setEditStatus(false);
    m_pPreProgramMgr->save();
    // showButtons(false) has just shown Modify and Delete; with no scheme left they have nothing
    // to act on, so only New remains, as in fillSelector.
    if (m_comboBox->count() == 0) {
        m_btnModify->hide();
        m_btnDelete->hide();
    }
}

// The numbers stored in the actions are the cases of onMenuTriggered. The decoder tree passes
// nAuto 0 and so never offers Delete, which takes a decoder off the wall.
void CDecCofingPanel::onShowDecRightMenu(long decId, int nAuto)
{
    m_lMenuDecId = decId;
    QMenu menu(this);
    menu.addAction(tr("Preview"))->setData(0);
    if (nAuto != 0 && m_bModify)
        menu.addAction(tr("Delete"))->setData(2);
    connect(&menu, &QMenu::triggered, this, &CDecCofingPanel::onMenuTriggered);
    // exec blocks until the menu closes and the chosen action is handled within it, so
    // m_lMenuDecId is valid for the handler and is reset only afterwards.
    menu.exec(QCursor::pos());
    m_lMenuDecId = -1;
}

void CDecCofingPanel::onMenuTriggered(QAction* action)
{
    switch (action->data().toInt()) {
    case 0:
        onShowDecoderDisplay(m_lMenuDecId);
        break;
    case 1:
        onShowDigiChlCfg(m_lMenuDecId);
        break;
    case 2:
        m_pScene->removeDecoder(m_lMenuDecId);
        break;
    default:
        break;
    }
}

void CDecCofingPanel::onTreeDecoderConfig()
{
    onShowDigiChlCfg(m_lMenuDecId);
}

// One box serves all decoders: it is created on first use and then refilled. If showDecoder
// returns false the box is hidden, even if it was open for another decoder.
void CDecCofingPanel::onShowDecoderDisplay(long decId)
{
    if (!m_pDisplayBox) {
        m_pDisplayBox = new CDecoderDisplayBox(this);
        m_pDisplayBox->resize(800, 600);
    }
    // It opens beside the trees the user drags cameras from, never over them; shown already, it
    // stays where the user has it.
    if (!m_pDisplayBox->isVisible())
        m_pDisplayBox->move(besideTheTrees(m_pDisplayBox->size()));
    m_pDisplayBox->setVisible(m_pDisplayBox->showDecoder(decId));
}

QPoint CDecCofingPanel::besideTheTrees(const QSize& size) const
{
    // Where the trees are on the screen: from where the server has the page's window.
    const QPoint window = kit::placeOnServer(this->window());
    // Worked example: with the trees at x = 100 and 175 wide, QRect::right() is 274, so the box is
    // first tried at x = 275. For a box 800 wide the left-hand try starts from 100 - 800 = -700,
    // before fitOnScreen adjusts it.
    const QRect trees(window + m_drawer->mapTo(this->window(), QPoint(0, 0)), m_drawer->size());
    const int top = window.y() + m_view->mapTo(this->window(), QPoint(0, 0)).y();
    // Right of the trees, over the wall; else left of them; else as far from them as the screen
    // allows.
    const QRect right = kit::fitOnScreen(QRect(QPoint(trees.right() + 1, top), size));
    if (!right.intersects(trees))
        return right.topLeft();
    const QRect left = kit::fitOnScreen(QRect(QPoint(trees.left() - size.width(), top), size));
    if (!left.intersects(trees))
        return left.topLeft();
    return right.topLeft();
}

// The decoder is set before the panel is shown, and the same panel is reused for later decoders.
void CDecCofingPanel::onShowDigiChlCfg(long decId)
{
    if (!m_pDigiChlCfg)
        m_pDigiChlCfg = new CDigiChannelCfgPanel(this);
    m_pDigiChlCfg->setDecoder(decId);
    m_pDigiChlCfg->show();
}

// Opens the menu when the right button is released over a decoder row. The event still goes on to
// the base class, so the tree handles it as usual.
bool CDecCofingPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pDecoderTree->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_pDecoderTree->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::RightButton && index.isValid() &&
            index.data(ModelRole::DeviceType).toInt() == kDecoderDevice)
            onShowDecRightMenu(long(index.data(ModelRole::Id).toLongLong()), 0);
    }
    return QFrame::eventFilter(watched, event);
}

// Hiding the page also hides its two helper windows. Whether the channel panel was open is
// remembered and it comes back with the page; the display box stays closed until a decoder is
// opened again.
void CDecCofingPanel::setVisible(bool visible)
{
    if (!visible) {
        if (m_pDisplayBox)
            m_pDisplayBox->hide();
        if (m_pDigiChlCfg) {
            m_bDigiChlCfgVisible = m_pDigiChlCfg->isVisible();
            m_pDigiChlCfg->hide();
        }
    } else if (m_pDigiChlCfg && m_bDigiChlCfgVisible) {
        m_pDigiChlCfg->show();
    }
    QFrame::setVisible(visible);
}
