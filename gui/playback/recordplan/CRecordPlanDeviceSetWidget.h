#pragma once
// The "Device Set" tab of the record plan page: 36 record-plan channels, each bound to one channel
// of a managed device chosen in the device tree, saved through the facade.
#include "PelkoClient.h"

#include <QTableView>
#include <QWidget>

class CDeviceTreeWidget;
class QAction;
class QStandardItemModel;

class CRecordPlanDeviceSetTableView : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;

signals:
    void setCurrentTableRow(int row);
    void rightClickedTable(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int reportRowAt(const QPoint& pos);
};

class CRecordPlanDeviceSetWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPlanChannels = 36;
    static constexpr int kKeyRole = Qt::UserRole + 1;

    explicit CRecordPlanDeviceSetWidget(QWidget* parent = nullptr);

    // Rebuilds the 36 rows from records in ascending ID order.
    void loadTable(const RecordPlanDeviceInfo* records, int count);
    // -1 when some row holds the device channel, 1 otherwise.
    int checkDeviceChannel(long deviceId, int channel, const QString& name) const;

    QStandardItemModel* model() const { return m_model; }
    CRecordPlanDeviceSetTableView* tableView() const { return m_tableView; }
    CDeviceTreeWidget* deviceTree() const { return m_deviceTree; }
    int currentRow() const { return m_currentRow; }

public slots:
    void onAddDeviceToRecordPlan(long lDeviceID, int nChannel, QString strName);
    void onBtnRemove();
    void onBtnSave();
    void onClickedDeviceSetTable(const QModelIndex& index);
    void onSetCurrentTableRow(int row);
    void onRightClickedDeviceSetTable(int row);
    void onRightClickedCommand(QAction* action);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setRow(int row, const QString& key, const QString& name, const QString& channel, const QString& mac,
                const QString& cloudId);
    void setUnconfigured(int row);
    QString keyOf(int row) const;
    static bool isConfiguredKey(const QString& key);

    CDeviceTreeWidget* m_deviceTree = nullptr;
    CRecordPlanDeviceSetTableView* m_tableView = nullptr;
    QStandardItemModel* m_model = nullptr;
    int m_currentRow = -1;
    bool m_needLoad = true;
};

// A small card showing two numbers; nothing in the program creates it.
class CDeviceSetListWidget : public QWidget
{
    Q_OBJECT

public:
    CDeviceSetListWidget(long first, int second, QWidget* parent = nullptr);
};
