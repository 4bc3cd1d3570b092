/*
 * Builds the page on which found devices are added to the device list and added ones are renamed,
 * edited or removed. Both tables show models owned elsewhere and shared through the model manager,
 * so the page reacts to row and removal signals rather than keeping a list of its own. The check
 * boxes in column 0 choose what Add and Remove work on, and a narrow second view laid over each
 * table keeps that column in sight while the rest scrolls sideways. Those overlays copy row
 * heights and geometry from their table, so they must be set up again after rows arrive and placed
 * again after a resize. Each row's edit button is registered under its device id, which leads a
 * click to the one edit dialog the page reuses.
 */
#include "gui/devices/CDeviceManagerWidget.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/SearchDeviceThread.h"
#include "gui/app/SkinIcon.h"
#include "gui/app/StoreNotice.h"
#include "gui/app/UserFolder.h"
#include "gui/devices/CAddGroupDlg.h"
#include "gui/devices/CDeviceEditDlg.h"
#include "gui/devices/CModifyIPWidget.h"
#include "gui/devices/DeviceDelegates.h"
#include "gui/devices/DeviceTexts.h"
#include "gui/widgets/CItemOperationWidget.h"
#include "gui/widgets/CLoadingTableView.h"
#include "gui/widgets/ColumnFit.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QToolButton>
#include <algorithm>

namespace {

// Columns of the device list (model 6).
constexpr int kNameColumn = 1;
// The search table uses this index too: its address delegate sits here, and onIPSaved writes the
// new address into this column.
constexpr int kAddressColumn = 3;
// Holds no text of the page's own: addOperationCell puts a widget with the edit button over this
// cell.
constexpr int kOperationColumn = 6;

QPushButton* commonButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("CommonToolButton"));
    return button;
}

// A missing item counts as unchecked, so the add and remove loops skip such a row without a test
// of their own.
bool isChecked(const QStandardItem* item)
{
    return item && item->checkState() == Qt::Checked;
}

} // namespace

// The order matters. The form comes first because the rest fills its widgets, the models are set
// before the frozen views copy them, and the signals are connected late so that loading the
// initial state does not run the handlers.
CDeviceManagerWidget::CDeviceManagerWidget(QWidget* parent) : CDropWidget(parent)
{
    CModelManager* models = CModelManager::instance();
    m_searchModel = models->getModel(MODEL_LAN_SEARCH);
    m_deviceModel = models->getModel(MODEL_DEVICE_LIST);
    // Read once and kept: the rows' cells built below and those of later rows depend on it, so it
    // must be set before the first addOperationCell.
    m_cloudLogin = CDeviceTexts::isCloudLogin();
    buildForm();

    // Must exist before the loop over the present rows, since each edit button is registered in
    // it.
    m_editButtonGroup = new QButtonGroup(this);
    m_deviceEditDlg = new CDeviceEditDlg(this);

    m_searchTable->setObjectName(QStringLiteral("SearchedDeviceTable"));
    m_searchTable->setModel(m_searchModel);
    // Widths for columns 0 to 3; the 80 is for column 4, which stands before the group column when
    // there is more than one vendor.
    QList<int> searchWidths{23, 95, 124, 124};
    if (CGlobalLogic::instance()->getVendorCap() > 1)
        searchWidths << 80;
    setUpTable(m_searchTable, searchWidths);
    m_addedTable->setObjectName(QStringLiteral("AddedDeviceTable"));
    m_addedTable->setModel(m_deviceModel);
    setUpTable(m_addedTable, {23, 95, 122, 124, 65, 75, 45});
    m_addedTable->setMouseTracking(true);
    // Has to follow setUpTable, which turns all edit triggers off. The search table keeps them
    // off.
    m_addedTable->setEditTriggers(QAbstractItemView::DoubleClicked);

    // Views do not take ownership of their delegates, so the page is their parent and frees them.
    m_groupDelegate = new CItemCBGroupDelegate(this);
    m_modifyIpDelegate = new CItemModifyIPDelegate(this);
    m_nameDelegate = new CItemDeviceNameDelegate(this);
    m_searchTable->setItemDelegateForColumn(searchGroupColumn(), m_groupDelegate);
    m_searchTable->setItemDelegateForColumn(kAddressColumn, m_modifyIpDelegate);
    m_searchTable->setItemDelegateForColumn(kNameColumn, m_nameDelegate);
    m_addedTable->setItemDelegateForColumn(kNameColumn, m_nameDelegate);

    // The table's model must be set by now, because the frozen view takes it over from the table.
    m_searchFrozenView = addFrozenView(m_searchTable);
    m_addedFrozenView = addFrozenView(m_addedTable);
    m_searchSelectAll = addSelectAll(m_searchTable, 3);
    m_addedSelectAll = addSelectAll(m_addedTable, 4);

    // Rows already in the shared model sent their rowsInserted before this page listened, so their
    // cells are made here. Later rows get theirs through onDeviceRowAdded.
    for (int row = 0; row < m_deviceModel->rowCount(); ++row)
        addOperationCell(row, 20);
    // Every column as wide as its title and texts; the spare width shared out. Where the page is
    // too narrow (the window at its default size), the names, cloud IDs, vendors, groups and
    // states give way, the widest first: their cells elide and show the whole text as their tool
    // tip. Addresses stay whole, and the check boxes and the edit buttons keep their room.
    QList<int> searchTexts;
    // Built from the column count because the vendor column is not always there: six columns give
    // 1, 2, 4 and 5, five give 1, 2 and 4.
    for (int c = kNameColumn; c < m_searchModel->columnCount(); ++c) {
        if (c != kAddressColumn)
            searchTexts << c;
    }
    new kit::ColumnFit(m_searchTable, searchTexts);
    new kit::ColumnFit(m_addedTable, {kNameColumn, 2, 4, 5});

    // Done before stateChanged is connected, so showing the stored setting does not write it back
    // through onEnableAutoModDeviceIP.
    m_autoModIP->setChecked(
        userSetting(loggedInUserName(), QStringLiteral("System/automodifyip"), false).toBool());
    if (m_cloudLogin)
        m_addGroupButton->hide();

    connect(m_searchButton, &QPushButton::clicked, this, &CDeviceManagerWidget::onSearchDevice);
    connect(m_ipv6SearchButton, &QPushButton::clicked, this, &CDeviceManagerWidget::onIPV6Search);
    connect(m_addButton, &QPushButton::clicked, this, &CDeviceManagerWidget::onAddSearchedDevice);
    connect(m_removeButton, &QPushButton::clicked, this, &CDeviceManagerWidget::onRemoveDevice);
    connect(m_manualAddButton, &QPushButton::clicked, this, &CDeviceManagerWidget::onAddManual);
    connect(m_addGroupButton, &QPushButton::clicked, this, &CDeviceManagerWidget::onAddGroup);
    connect(m_editButtonGroup, &QButtonGroup::idClicked, this, &CDeviceManagerWidget::onDeviceInfo);
    connect(m_deviceModel, &QStandardItemModel::rowsInserted, this, &CDeviceManagerWidget::onDeviceRowAdded);
    connect(m_searchSelectAll, &QCheckBox::stateChanged, this,
            &CDeviceManagerWidget::onSelectAllSearchDevices);
    connect(m_addedSelectAll, &QCheckBox::stateChanged, this, &CDeviceManagerWidget::onSelectAllExistDevices);
    connect(m_modifyIpDelegate, &CItemModifyIPDelegate::ipSaved, this, &CDeviceManagerWidget::onIPSaved);
    connect(m_nameDelegate, &CItemDeviceNameDelegate::closeEditor, this,
            &CDeviceManagerWidget::onCloseEditDeviceName);
    connect(m_autoModIP, &QCheckBox::stateChanged, this, &CDeviceManagerWidget::onEnableAutoModDeviceIP);
    // Turned on or off elsewhere (the start-up wizard): the box shows what is in force.
    connect(CGlobalLogic::instance(), &CGlobalLogic::autoModifyIpChanged, m_autoModIP, [this](bool on) {
        // Without the blocker, setChecked would send stateChanged and onEnableAutoModDeviceIP
        // would call the setter again for a change that came from there.
        const QSignalBlocker quiet(m_autoModIP);
        m_autoModIP->setChecked(on);
    });
    connect(m_showAdded, &QCheckBox::stateChanged, this,
            &CDeviceManagerWidget::onEnableSearchShowAddedDevices);
    connect(m_addedTable, &QTableView::clicked, this, &CDeviceManagerWidget::onClickedExistingDevicesTable);
    connect(m_searchTable, &QTableView::clicked, this, &CDeviceManagerWidget::onClickedsearchedDevicesTable);
    connect(CGlobalLogic::instance(), &CGlobalLogic::searchDeviceEnded, this,
            &CDeviceManagerWidget::onSearchDeviceEnded);
    connect(m_addedTable->horizontalHeader(), &QHeaderView::sectionResized, this,
            &CDeviceManagerWidget::updateSectionWidth);
    connect(m_searchTable->horizontalHeader(), &QHeaderView::sectionResized, this,
            &CDeviceManagerWidget::updateSearchDevSectionWidth);
    connect(models, &CModelManager::removeDevice, this, &CDeviceManagerWidget::onRemoveDeviceGroupBtn);
    // The cast is unchecked: it relies on searchThread() handing out a CSearchDeviceThread. While
    // the signal's state is true, the search button and table are disabled, so the button cannot
    // start a second search; false enables both again.
    auto* search = static_cast<CSearchDeviceThread*>(CFuncWidgetManager::instance()->searchThread());
    for (QWidget* w : {static_cast<QWidget*>(m_searchButton), static_cast<QWidget*>(m_searchTable)})
        connect(search, &CSearchDeviceThread::searchStateChanged, w, &QWidget::setDisabled);

    initSearchFrozenView();
    initAddedFrozenView();
    // Must come after initSearchFrozenView, which ends by showing the view. It stays hidden until
    // a search has ended.
    m_searchFrozenView->hide();
}

// Only creates and places the widgets, in a grid of three columns: found devices, the two transfer
// buttons, added devices. Models, delegates and signals are left to the constructor, which relies
// on every widget made here.
void CDeviceManagerWidget::buildForm()
{
    setObjectName(QStringLiteral("DeviceManagerWidget"));
    resize(1115, 578);
    setWindowTitle(tr("Device Manage"));
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    setStyleSheet(
        QStringLiteral("QGroupBox { border: none; }\n"
                       "QHeaderView::section { background-color: rgb(240,240,240); padding-left: 4px; "
                       "padding-top: 4px; padding-bottom: 4px; border: 1px solid gray; "
                       "border-left: none; border-top: none; }"));
    auto* page = new QGridLayout(this);

    m_searchGroup = new QGroupBox(tr("The following devices have been found:"), this);
    m_searchGroup->setObjectName(QStringLiteral("groupBox"));
    auto* left = new QGridLayout(m_searchGroup);
    // Replaces the left, top and right margins but keeps the bottom one the layout already has.
    // The 20 pixels on top leave room for the group's title.
    left->setContentsMargins(0, 20, 0, left->contentsMargins().bottom());
    m_searchTable = new CLoadingTableView(m_searchGroup);
    left->addWidget(m_searchTable, 1, 0, 1, 5);
    m_showAdded = new QCheckBox(tr("Show the devices had been added"), m_searchGroup);
    m_showAdded->setObjectName(QStringLiteral("checkBoxShowAddedDevices"));
    left->addWidget(m_showAdded, 2, 0, 1, 5);
    m_searchButton = commonButton(tr("IPV4 Search"), m_searchGroup);
    m_searchButton->setMinimumSize(80, 30);
    left->addWidget(m_searchButton, 3, 1);
    m_ipv6SearchButton = commonButton(tr("IPV6 Search"), m_searchGroup);
    m_ipv6SearchButton->setMinimumSize(80, 30);
    left->addWidget(m_ipv6SearchButton, 3, 2);
    page->addWidget(m_searchGroup, 0, 0, 6, 1);

    m_addButton = commonButton(tr("Add"), this);
    m_addButton->setMinimumSize(70, 40);
    m_addButton->setMaximumSize(100, 50);
    m_removeButton = commonButton(tr("Remove"), this);
    m_removeButton->setMinimumSize(70, 40);
    m_removeButton->setMaximumWidth(100);
    // The expanding spacers in rows 1 and 5 take up equal spare height, which keeps Add and Remove
    // in the middle beside the tables; the fixed one in row 3 holds them 20 pixels apart.
    page->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 1);
    page->addWidget(m_addButton, 2, 1);
    page->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 3, 1);
    page->addWidget(m_removeButton, 4, 1);
    page->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 1);

    m_addedGroup = new QGroupBox(tr("The following devices have been added:"), this);
    m_addedGroup->setObjectName(QStringLiteral("groupBox_2"));
    auto* right = new QGridLayout(m_addedGroup);
    right->setContentsMargins(0, 20, 0, right->contentsMargins().bottom());
    m_addedTable = new QTableView(m_addedGroup);
    right->addWidget(m_addedTable, 1, 1, 1, 7);
    m_autoModIP = new QCheckBox(tr("In order to login device,modify ip automatically"), m_addedGroup);
    m_autoModIP->setObjectName(QStringLiteral("checkBoxAutoModIP"));
    right->addWidget(m_autoModIP, 2, 1, 1, 7);
    m_manualAddButton = commonButton(tr("Manual Add"), m_addedGroup);
    m_manualAddButton->setMinimumSize(80, 30);
    right->addWidget(m_manualAddButton, 3, 3);
    m_addGroupButton = commonButton(tr("Add Group"), m_addedGroup);
    // At least the form's 80 pixels: the skin's button padding would clip the text at exactly 80.
    m_addGroupButton->setMinimumSize(80, 30);
    m_addGroupButton->setMaximumHeight(30);
    right->addWidget(m_addGroupButton, 3, 4);
    page->addWidget(m_addedGroup, 0, 2, 6, 1);
    // The list of added devices has the more to show (its state and edit buttons besides the
    // found list's columns): it has the larger share of the page's width.
    page->setColumnStretch(0, 5);
    // The button column has no stretch and keeps its own width. If 960 pixels are left for the two
    // lists, they get about 400 and 560, as far as their minimum sizes allow.
    page->setColumnStretch(2, 7);

    // Every search is an IPv4 search that leaves out the devices already added.
    m_ipv6SearchButton->hide();
    // Hidden rather than left out, because the constructor connects both widgets and so needs them
    // to exist.
    m_showAdded->hide();
}

// Gives both tables the same behaviour. The model must be set beforehand: widths and resize modes
// apply to header sections, and without a model there are none.
void CDeviceManagerWidget::setUpTable(QTableView* table, const QList<int>& widths)
{
    table->setContextMenuPolicy(Qt::NoContextMenu);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView* header = table->horizontalHeader();
    header->setDefaultSectionSize(10);
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(0, Qt::AscendingOrder);
    // The header sends sectionClicked only with clickable sections. It moves its sort indicator
    // before sending the signal, so the order read in the handler below is already the new one.
    header->setSectionsClickable(true);
    // Sorted on a click only: the models are shared, and building the page must not reorder them.
    connect(header, &QHeaderView::sectionClicked, table,
            [table, header](int column) { table->sortByColumn(column, header->sortIndicatorOrder()); });
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(22);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The last column's width is only a start value, since the stretched last section takes
    // whatever room is left.
    for (int c = 0; c < widths.size(); ++c)
        table->setColumnWidth(c, widths[c]);
    // The check box column cannot be dragged wider, as the select-all box above it has a fixed
    // size and place.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
}

// The box is a child widget floating over the header's left corner, not a part of the header, so
// it neither scrolls nor moves with the sections. The table owns the holder, and the caller
// connects the box to the method that ticks the rows.
QCheckBox* CDeviceManagerWidget::addSelectAll(QTableView* table, int leftMargin)
{
    auto* holder = new CItemOperationWidget(table);
    holder->move(2, 2);
    holder->setFixedSize(23, 30);
    holder->setContentsMargins(leftMargin, 5, 5, 5);
    auto* box = new QCheckBox(holder);
    box->setFixedSize(20, 20);
    box->setToolTip(tr("Select All"));
    holder->addWidget(box, 0);
    holder->raise();
    return box;
}

// Creates a second view on the same model as a child of the table. Sharing the model means a box
// ticked in either view is ticked in both, and the table deletes the view along with itself.
QTableView* CDeviceManagerWidget::addFrozenView(QTableView* table)
{
    auto* frozen = new QTableView(table);
    frozen->setObjectName(QStringLiteral("TableFrozen"));
    frozen->setModel(table->model());
    frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen->setSelectionMode(QAbstractItemView::NoSelection);
    // With headers of equal height, the first row starts at the same level in both views.
    frozen->horizontalHeader()->setFixedHeight(table->horizontalHeader()->height());
    // The two connections tie the scroll bars both ways. They do not loop, because setValue sends
    // no signal when the value is already the one asked for.
    connect(frozen->verticalScrollBar(), &QScrollBar::valueChanged, table->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, frozen->verticalScrollBar(),
            &QScrollBar::setValue);
    return frozen;
}

// May be run again at any time, and has to be after rows were added: it repeats the settings,
// copies the sizes anew and shows the view.
void CDeviceManagerWidget::initFrozenView(QTableView* table, QTableView* frozen)
{
    frozen->verticalHeader()->hide();
    frozen->setStyleSheet(QStringLiteral("QTableView { border: none;}"));
    frozen->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    // Column 0 is the only one left visible; the table underneath shows the others.
    for (int c = 1; c < table->model()->columnCount(); ++c)
        frozen->setColumnHidden(c, true);
    // Each view keeps its own row heights. Rows that come later get the frozen view's default
    // height instead of the table's, and their check boxes would drift away from the rows until
    // this copy is made again.
    for (int r = 0; r < table->model()->rowCount(); ++r)
        frozen->setRowHeight(r, table->rowHeight(r));
    frozen->setColumnWidth(0, table->columnWidth(0));
    frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen->show();
    updateFrozenGeometry(table, frozen);
    // The select-all box stays over the frozen column's header.
    for (QObject* child : table->children()) {
        if (auto* holder = qobject_cast<CItemOperationWidget*>(child))
            holder->raise();
    }
}

void CDeviceManagerWidget::initSearchFrozenView()
{
    initFrozenView(m_searchTable, m_searchFrozenView);
}

void CDeviceManagerWidget::initAddedFrozenView()
{
    initFrozenView(m_addedTable, m_addedFrozenView);
}

// Covers column 0 from the top of the header to the end of the viewport, which leaves the
// horizontal scroll bar free. With a hidden row header of width 0, a frame of 1, a column of 23, a
// column header of 30 and a viewport of 400, the view sits at 1, 1 and measures 23 by 430.
void CDeviceManagerWidget::updateFrozenGeometry(QTableView* table, QTableView* frozen)
{
    frozen->setGeometry(table->verticalHeader()->width() + table->frameWidth(), table->frameWidth(),
                        table->columnWidth(0),
                        table->viewport()->height() + table->horizontalHeader()->height());
}

// No layout manages the frozen views, so the page must place them itself whenever it is resized or
// shown.
void CDeviceManagerWidget::placeFrozenViews()
{
    updateFrozenGeometry(m_searchTable, m_searchFrozenView);
    updateFrozenGeometry(m_addedTable, m_addedFrozenView);
}

void CDeviceManagerWidget::resizeEvent(QResizeEvent* event)
{
    CDropWidget::resizeEvent(event);
    placeFrozenViews();
}

void CDeviceManagerWidget::showEvent(QShowEvent* event)
{
    CDropWidget::showEvent(event);
    placeFrozenViews();
}

// With several vendors a further column stands at 4 and moves the group to 5; otherwise the group
// is at 4. The group delegate and onAddSearchedDevice both ask here, so that the group is read
// from the column it was chosen in.
int CDeviceManagerWidget::searchGroupColumn() const
{
    return CGlobalLogic::instance()->getVendorCap() > 1 ? 5 : 4;
}

// Puts the edit button, and under a cloud login the cloud mark too, into the row's last column.
// The cell is made without a parent because setIndexWidget hands it to the table.
void CDeviceManagerWidget::addOperationCell(int row, int buttonSize)
{
    const QStandardItem* first = m_deviceModel->item(row, 0);
    if (!first)
        return;
    auto* cell = new CItemOperationWidget;
    auto* edit = new QToolButton;
    edit->setObjectName(QStringLiteral("EditDeviceButton"));
    edit->setIcon(skinIcon(QStringLiteral("/icons/edit.png")));
    edit->setFixedSize(buttonSize, buttonSize);
    edit->setIconSize(QSize(buttonSize, buttonSize));
    edit->setToolTip(tr("Edit"));
    edit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    cell->addWidget(edit, 0);
    if (m_cloudLogin) {
        auto* cloud = new QToolButton;
        cloud->setObjectName(QStringLiteral("CloudButton"));
        cloud->setCheckable(true);
        cloud->setChecked(true);
        cloud->setFixedSize(22, 22);
        cloud->setIcon(skinIcon(QStringLiteral("/icons/cloud.png")));
        cloud->setIconSize(QSize(22, 22));
        cloud->setToolTip(tr("Device Has been Added to My Cloud"));
        cell->addWidget(cloud, 1);
    }
    // The device id serves as the button's id, so a click still finds its device after sorting or
    // removals have moved the row. It must fit an int and must not be -1, for which Qt would pick
    // an id of its own.
    m_editButtonGroup->addButton(edit, int(first->data(ModelRole::Id).toLongLong()));
    m_addedTable->setIndexWidget(m_deviceModel->index(row, kOperationColumn), cell);
}

// The last row is included. The device id is read from the row at this moment, so a row has to be
// inserted with its first item already filled in.
void CDeviceManagerWidget::onDeviceRowAdded(const QModelIndex&, int first, int last)
{
    for (int row = first; row <= last; ++row)
        addOperationCell(row, 22);
}

// Takes the button out of the group so that its id no longer stands for a removed device. This
// does not delete the button, which belongs to the table's cell; an unknown id changes nothing.
void CDeviceManagerWidget::onRemoveDeviceGroupBtn(long deviceID)
{
    if (QAbstractButton* button = m_editButtonGroup->button(int(deviceID)))
        m_editButtonGroup->removeButton(button);
}

void CDeviceManagerWidget::onSearchDevice()
{
    // The last argument picks the kind of search: 0 here, 1 in onIPV6Search. The page learns of
    // the end through searchDeviceEnded.
    CFuncWidgetManager::instance()->startSearchDevice(waitMs(QStringLiteral("DeviceManagerSearch"), 6000), 0);
}

void CDeviceManagerWidget::onIPV6Search()
{
    CFuncWidgetManager::instance()->startSearchDevice(waitMs(QStringLiteral("DeviceManagerSearch"), 6000), 1);
}

// The search has changed the rows, so their heights are copied afresh before the check box column
// is shown.
void CDeviceManagerWidget::onSearchDeviceEnded()
{
    initSearchFrozenView();
    m_searchFrozenView->show();
}

// Tries every checked row and takes those that were added out of the found list. A refused row
// stays there with its tick, so pressing Add again tries it once more.
void CDeviceManagerWidget::onAddSearchedDevice()
{
    const int groupColumn = searchGroupColumn();
    bool any = false;
    // Devices the data folder did not take: told together once the rows are through.
    QStringList notStored;
    CStoreNotice::Fault why = CStoreNotice::Fault::None;
    for (int r = 0; r < m_searchModel->rowCount(); ++r) {
        const QStandardItem* first = m_searchModel->item(r, 0);
        if (!isChecked(first))
            continue;
        any = true;
        const QStandardItem* nameItem = m_searchModel->item(r, kNameColumn);
        const QStandardItem* groupItem = m_searchModel->item(r, groupColumn);
        const QString name = nameItem ? nameItem->text() : QString();
        const QString address = first->data(ModelRole::Address).toString();
        const int loginType = address.indexOf(QLatin1Char(':')) > 0 ? 5 : -1;
        const int result = CGlobalLogic::instance()->addDevice(
            groupItem ? groupItem->data(ModelRole::GroupId).toLongLong() : 0, loginType, address,
            first->data(ModelRole::Port).toInt(), first->data(ModelRole::Name).toString(),
            first->data(ModelRole::UserName).toString(), first->data(ModelRole::Password).toString(), name,
            first->data(ModelRole::Vendor).toInt());
        if (result > 0) {
            m_searchModel->removeRow(r);
            // The next row has moved up into this place. After row 2 is removed, the old row 3 is
            // row 2, and stepping back lets the loop's increment land on it.
            --r;
        } else if (!CStoreNotice::collectNotAdded(result, name, &notStored, &why)) {
            // Only for refusals that collectNotAdded did not take up; these are told at once, row
            // by row, instead of in the joint notice after the loop.
            showMessage(CDeviceTexts::refusalText(result));
        }
    }
    CStoreNotice::devicesNotAdded(notStored, why);
    if (!any)
        showMessage(tr("Please select one item in the left!"));
    // The added table may have gained rows, whose heights the frozen view has to copy.
    initAddedFrozenView();
}

void CDeviceManagerWidget::onRemoveDevice()
{
    bool any = false;
    for (int r = 0; r < m_deviceModel->rowCount(); ++r) {
        const QStandardItem* first = m_deviceModel->item(r, 0);
        if (!isChecked(first))
            continue;
        any = true;
        // Copied before the removal, because the item behind the pointer can be deleted together
        // with its row during the call.
        const long id = long(first->data(ModelRole::Id).toLongLong());
        if (CGlobalLogic::instance()->removeDevice(id) < 0)
            showMessage(tr("remove device failed, please try again"));
        // The model manager took the row away when the device went; a row still there is kept.
        const QStandardItem* now = m_deviceModel->item(r, 0);
        // Another id, or no item at all, means the row is gone and the next one has moved up. If
        // rows 0 and 1 are checked and 0 goes, r drops to -1 and the loop comes back to 0. After a
        // failed removal the id is unchanged and the loop moves on, so it cannot hang on one row.
        if (!now || now->data(ModelRole::Id).toLongLong() != id)
            --r;
    }
    if (!any)
        showMessage(tr("Please select one item in the right!"));
}

void CDeviceManagerWidget::onAddManual()
{
    m_deviceEditDlg->setDeviceID(-1);
    m_deviceEditDlg->exec();
    // The dialog can save several devices in one run, so the frozen view is brought up to date
    // once it has closed.
    initAddedFrozenView();
}

// The id comes from the clicked button's entry in the group. The loop only takes the focus off the
// table if the device is listed; the dialog opens either way.
void CDeviceManagerWidget::onDeviceInfo(int id)
{
    for (int r = 0; r < m_deviceModel->rowCount(); ++r) {
        const QStandardItem* first = m_deviceModel->item(r, 0);
        if (first && first->data(ModelRole::Id).toLongLong() == id) {
            m_addedTable->clearFocus();
            break;
        }
    }
    m_deviceEditDlg->setDeviceID(id);
    m_deviceEditDlg->exec();
}

void CDeviceManagerWidget::onAddGroup()
{
    CAddGroupDlg dialog(window());
    dialog.exec();
}

// Writes the tick into the items themselves, where onAddSearchedDevice reads it. Any state but 0
// ticks the rows; rows found later are not touched.
void CDeviceManagerWidget::onSelectAllSearchDevices(int state)
{
    for (int r = 0; r < m_searchModel->rowCount(); ++r) {
        if (QStandardItem* item = m_searchModel->item(r, 0))
            item->setCheckState(state ? Qt::Checked : Qt::Unchecked);
    }
}

void CDeviceManagerWidget::onSelectAllExistDevices(int state)
{
    for (int r = 0; r < m_deviceModel->rowCount(); ++r) {
        if (QStandardItem* item = m_deviceModel->item(r, 0))
            item->setCheckState(state ? Qt::Checked : Qt::Unchecked);
    }
}

// Brings the found row up to date after its address was changed on the device. The row may have
// gone in the meantime, so the number is checked first.
void CDeviceManagerWidget::onIPSaved(int row, QString ip, int port, QString submask, QString gateway)
{
    if (row < 0 || row >= m_searchModel->rowCount())
        return;
    QStandardItem* first = m_searchModel->item(row, 0);
    if (!first)
        return;
    const QString old = first->data(ModelRole::Address).toString();
    QStandardItem* name = m_searchModel->item(row, kNameColumn);
    if (old != ip && name && name->text() == old)
        name->setText(ip);
    if (QStandardItem* where = m_searchModel->item(row, kAddressColumn)) {
        where->setData(ip, ModelRole::Address);
        where->setData(port, ModelRole::Port);
        where->setData(submask, ModelRole::Mask);
        where->setData(gateway, ModelRole::Gateway);
        where->setText(QStringLiteral("%1:%2").arg(ip).arg(port));
    }
    // onAddSearchedDevice reads address and port from the first item, so without these two lines
    // it would add the device under its old address.
    first->setData(ip, ModelRole::Address);
    first->setData(port, ModelRole::Port);
}

// Undoes a refused rename in both places the row keeps the name: the role on its first item and
// the visible text. It looks the row up by device id, so a changed row order does no harm, and
// does nothing if the device is not listed.
void CDeviceManagerWidget::restoreName(long deviceID, const QString& name)
{
    for (int r = 0; r < m_deviceModel->rowCount(); ++r) {
        QStandardItem* first = m_deviceModel->item(r, 0);
        if (!first || first->data(ModelRole::Id).toLongLong() != deviceID)
            continue;
        first->setData(name, ModelRole::DeviceName);
        if (QStandardItem* item = m_deviceModel->item(r, kNameColumn)) {
            item->setText(name);
            item->setTextAlignment(Qt::AlignCenter);
        }
    }
}

// Runs when the name editor closes and decides whether the typed name is kept. The text is checked
// against the stored record, and every refusal ends in restoreName so that the row does not show a
// name the device does not have.
void CDeviceManagerWidget::onCloseEditDeviceName(QWidget* editor, QAbstractItemDelegate::EndEditHint)
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit)
        return;
    const QString text = edit->text();
    bool rowOk = false;
    // The editor carries its row number in the placeholder text. If that is not a number, or no
    // such row exists, the edit is dropped.
    const int row = edit->placeholderText().toInt(&rowOk);
    const QStandardItem* first = rowOk ? m_deviceModel->item(row, 0) : nullptr;
    if (!first)
        return;
    const long id = long(first->data(ModelRole::Id).toLongLong());
    Pelko_DeviceInfo device;
    initDeviceInfo(&device);
    // The whole record is fetched because editDevice takes a whole one; only the name is then
    // replaced, and the other settings go back as they were.
    if (CGlobalLogic::instance()->getDeviceInfo(id, &device) <= 0)
        return;
    const QString stored = CDeviceTexts::fieldText(device.Name);
    if (CDeviceTexts::hasRefusedNameChar(text)) {
        showMessage(CDeviceTexts::refusedNameText());
        restoreName(id, stored);
        return;
    }
    // The record's name field holds 63 bytes; a longer name would be cut where the user cannot see.
    if (!CDeviceTexts::fitsField(text)) {
        // The limit counts bytes, not characters: 32 characters of two bytes each make 64 and do
        // not fit.
        showMessage(CDeviceTexts::limitText(tr("Device name")));
        restoreName(id, stored);
        return;
    }
    // An editor closed without a change ends here and causes no write to the device list.
    if (text == stored)
        return;
    // The length check above must come first, as the field cannot hold more than it allows.
    CDeviceTexts::copyField(device.Name, text);
    // A change the library did not keep is told, and the row shows the name it still has.
    const int result = CGlobalLogic::instance()->editDevice(id, &device);
    if (result <= 0) {
        CDeviceTexts::tellRefusal(result, stored, false);
        restoreName(id, stored);
    }
}

void CDeviceManagerWidget::onEnableAutoModDeviceIP(int state)
{
    CGlobalLogic::instance()->setAutoModifyIp(state != 0);
}

void CDeviceManagerWidget::onEnableSearchShowAddedDevices(int state)
{
    static_cast<CSearchDeviceThread*>(CFuncWidgetManager::instance()->searchThread())
        ->setIncludeAdded(state != 0);
}

void CDeviceManagerWidget::onClickedExistingDevicesTable(const QModelIndex& index)
{
    if (index.isValid() && index.model())
        m_addedTable->setCurrentIndex(index);
}

void CDeviceManagerWidget::onClickedsearchedDevicesTable(const QModelIndex& index)
{
    if (index.isValid() && index.model())
        m_searchTable->setCurrentIndex(index);
}

// The frozen view shows column 0 alone, so only that column's width is passed on, and the view is
// then resized to match. Other columns need just the repaint.
void CDeviceManagerWidget::updateSectionWidth(int logicalIndex, int, int newSize)
{
    m_addedTable->viewport()->update();
    if (logicalIndex == 0) {
        m_addedFrozenView->setColumnWidth(0, newSize);
        updateFrozenGeometry(m_addedTable, m_addedFrozenView);
    }
}

// The same for the found list; it also keeps the frozen view's size right while that view is still
// hidden before the first search.
void CDeviceManagerWidget::updateSearchDevSectionWidth(int logicalIndex, int, int newSize)
{
    m_searchTable->viewport()->update();
    if (logicalIndex == 0) {
        m_searchFrozenView->setColumnWidth(0, newSize);
        updateFrozenGeometry(m_searchTable, m_searchFrozenView);
    }
}
