/*
 * Declares the device page as a set of tables, buttons and delegates kept as plain pointers, with
 * slots that react to them. Each side has its own model, table, frozen view and select-all box,
 * and the private helpers that take a table as an argument can serve either side. Group, address
 * and name edits go through a delegate each, and slots take up their results: onIPSaved has the
 * parameters of CItemModifyIPDelegate::ipSaved, and onCloseEditDeviceName those of Qt's
 * closeEditor signal.
 */
#pragma once
// CDeviceManagerWidget: function page 6. The LAN search results on the left, the client's devices
// on the right; "Add" and "Remove" move checked rows between them through the facade, whose
// signals make the model manager update both tables. Devices are added by hand and edited in
// CDeviceEditDlg, renamed in the table, and groups are added in CAddGroupDlg.
#include "gui/widgets/CDropWidget.h"

#include <QAbstractItemDelegate>
#include <QList>
#include <QModelIndex>
#include <QString>

// Pointers need no full type here, so whoever calls a method on one of these widgets or delegates
// must include its header.
class CDeviceEditDlg;
class CItemCBGroupDelegate;
class CItemDeviceNameDelegate;
class CItemModifyIPDelegate;
class CLoadingTableView;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QStandardItemModel;
class QTableView;

class CDeviceManagerWidget : public CDropWidget
{
    Q_OBJECT

public:
    // registerDevicePages builds the page with a null parent, so whoever receives it from the page
    // creator has to own it.
    explicit CDeviceManagerWidget(QWidget* parent = nullptr);

    // The accessors lend the page's own pointers: callers must not delete them, and get null for a
    // member that has not been built yet.
    CLoadingTableView* searchTable() const { return m_searchTable; }
    QTableView* addedTable() const { return m_addedTable; }
    QTableView* searchFrozenView() const { return m_searchFrozenView; }
    QTableView* addedFrozenView() const { return m_addedFrozenView; }
    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* ipv6SearchButton() const { return m_ipv6SearchButton; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* removeButton() const { return m_removeButton; }
    QPushButton* manualAddButton() const { return m_manualAddButton; }
    QPushButton* addGroupButton() const { return m_addGroupButton; }
    QCheckBox* autoModifyIpBox() const { return m_autoModIP; }
    QCheckBox* showAddedBox() const { return m_showAdded; }
    QCheckBox* searchSelectAll() const { return m_searchSelectAll; }
    QCheckBox* addedSelectAll() const { return m_addedSelectAll; }
    QButtonGroup* editButtons() const { return m_editButtonGroup; }
    CDeviceEditDlg* deviceEditDialog() const { return m_deviceEditDlg; }
    CItemModifyIPDelegate* modifyIpDelegate() const { return m_modifyIpDelegate; }
    CItemCBGroupDelegate* groupDelegate() const { return m_groupDelegate; }
    CItemDeviceNameDelegate* nameDelegate() const { return m_nameDelegate; }
    // The search table's group column: after the vendor column when the library names vendors.
    int searchGroupColumn() const;

public slots:
    void onSearchDevice();
    void onIPV6Search();
    void onAddSearchedDevice();
    void onRemoveDevice();
    void onAddManual();
    void onDeviceInfo(int id);
    void onAddGroup();
    // These are the parameters of QAbstractItemModel::rowsInserted, where last is inclusive: first
    // 3 and last 5 mean three rows.
    void onDeviceRowAdded(const QModelIndex& parent, int first, int last);
    // The state is a Qt::CheckState sent as an int, so a checked box gives 2, and 1 means
    // partially checked.
    void onSelectAllSearchDevices(int state);
    void onSelectAllExistDevices(int state);
    // The row is the one the editor was given when it opened, passed back unchanged with the saved
    // address.
    void onIPSaved(int row, QString ip, int port, QString submask, QString gateway);
    void onCloseEditDeviceName(QWidget* editor, QAbstractItemDelegate::EndEditHint hint);
    void onEnableAutoModDeviceIP(int state);
    void onEnableSearchShowAddedDevices(int state);
    void onClickedExistingDevicesTable(const QModelIndex& index);
    void onClickedsearchedDevicesTable(const QModelIndex& index);
    void onSearchDeviceEnded();
    // The parameters match QHeaderView::sectionResized; a logical index stays with its column even
    // when the user moves the column.
    void updateSectionWidth(int logicalIndex, int oldSize, int newSize);
    void updateSearchDevSectionWidth(int logicalIndex, int oldSize, int newSize);
    void onRemoveDeviceGroupBtn(long deviceID);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void setUpTable(QTableView* table, const QList<int>& widths);
    QCheckBox* addSelectAll(QTableView* table, int leftMargin);
    QTableView* addFrozenView(QTableView* table);
    void initFrozenView(QTableView* table, QTableView* frozen);
    void updateFrozenGeometry(QTableView* table, QTableView* frozen);
    void initSearchFrozenView();
    void initAddedFrozenView();
    void placeFrozenViews();
    void addOperationCell(int row, int buttonSize);
    // Puts the stored name back into every row of the device.
    void restoreName(long deviceID, const QString& name);

    // A Qt view does not own the model set on it, so the models' lifetime does not follow from
    // that of the tables.
    QStandardItemModel* m_searchModel = nullptr;
    QStandardItemModel* m_deviceModel = nullptr;
    bool m_cloudLogin = false;

    QGroupBox* m_searchGroup = nullptr;
    QGroupBox* m_addedGroup = nullptr;
    CLoadingTableView* m_searchTable = nullptr;
    QTableView* m_addedTable = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_ipv6SearchButton = nullptr;
    QPushButton* m_manualAddButton = nullptr;
    QPushButton* m_addGroupButton = nullptr;
    QCheckBox* m_showAdded = nullptr;
    QCheckBox* m_autoModIP = nullptr;
    QCheckBox* m_searchSelectAll = nullptr;
    QCheckBox* m_addedSelectAll = nullptr;

    QButtonGroup* m_editButtonGroup = nullptr;
    CDeviceEditDlg* m_deviceEditDlg = nullptr;
    QTableView* m_searchFrozenView = nullptr;
    QTableView* m_addedFrozenView = nullptr;
    // Views do not own their delegates either: each of the three needs an owner that keeps it
    // alive while a view uses it.
    CItemCBGroupDelegate* m_groupDelegate = nullptr;
    CItemModifyIPDelegate* m_modifyIpDelegate = nullptr;
    CItemDeviceNameDelegate* m_nameDelegate = nullptr;
};
