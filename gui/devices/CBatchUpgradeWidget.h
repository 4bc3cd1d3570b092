#pragma once
// CBatchUpgradeWidget: function page 37. One firmware file goes to the checked devices of the
// batch upgrade list, one device after the other; each device's state, progress and result show in
// its row and the ends in toasts. The rows are the model manager's batch upgrade model.
#include <QList>
#include <QWidget>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;
class QToolButton;

class CBatchUpgradeWidget : public QWidget
{
    Q_OBJECT

public:
    // The longest firmware path the page takes, in characters.
    static constexpr int kMaxPathLength = 256;

    explicit CBatchUpgradeWidget(QWidget* parent = nullptr);

    QLineEdit* pathEdit() const { return m_path; }
    QToolButton* browseButton() const { return m_browse; }
    QToolButton* upgradeButton() const { return m_upgrade; }
    QCheckBox* selectAllBox() const { return m_selectAll; }
    QCheckBox* selectIpcBox() const { return m_selectIpc; }
    QCheckBox* selectDvrBox() const { return m_selectDvr; }
    QCheckBox* selectNvrBox() const { return m_selectNvr; }
    QTableView* table() const { return m_table; }
    // The ids of the rows checked at the last Upgrade, in row order.
    const QList<long>& deviceIds() const { return m_deviceIds; }

public slots:
    void onBtnUpgradeFileBroswe();
    void onBtnUpgrade();
    void onSelectAllChanged(int state);
    void onSelectAllIPCChanged(int state);
    void onSelectAllDVRChanged(int state);
    void onSelectAllNVRChanged(int state);
    void onUpdateDeviceBatchUpgradeProgress(long deviceID, long handle, int kind, int percent, int state,
                                            int error);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Unchecks the other select boxes when one is checked, without running their slots; the
    // Select All box also sets every row.
    void selectChanged(QCheckBox* box, int state, bool rows);

    QStandardItemModel* m_model = nullptr;
    bool m_selectGuard = true;
    QList<long> m_deviceIds;
    // The ids handed to the library: its batch call takes the platform's long.
    std::vector<long> m_idBuffer;

    QLabel* m_note = nullptr;
    QLineEdit* m_path = nullptr;
    QToolButton* m_browse = nullptr;
    QToolButton* m_upgrade = nullptr;
    QCheckBox* m_selectAll = nullptr;
    QCheckBox* m_selectIpc = nullptr;
    QCheckBox* m_selectDvr = nullptr;
    QCheckBox* m_selectNvr = nullptr;
    QLabel* m_defaultNote = nullptr;
    QTableView* m_table = nullptr;
};
