#pragma once
// CDiskConfig: the storage page of the device configuration window (panel function 26). It lists
// the bound device's disks and partitions from the storage record (configuration code 34) and
// runs the seven storage operations on the selected partition or disk: set it to read/write,
// snapshot, read-only or redundant use, format, recover, and partition the disk into a record and
// a picture partition. Every operation is a save of the whole record with its control block
// filled in; its result comes back through the window's own storage signal, not as the common
// save toast: a success reads the table again, "saved, effective after a reboot" restarts the
// device at once and reads the table again once the device is back.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "platform/configrecords/Storage.h"

#include <QModelIndex>
#include <QString>

class QStandardItemModel;
class QTableView;
class QToolButton;

class CDiskConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    static constexpr int kConfigType = 34;
    static constexpr int kDiskIndexRole = Qt::UserRole + 1;
    static constexpr int kPartitionIndexRole = Qt::UserRole + 2;

    enum Operation
    {
        ReadWrite,
        Snapshot,
        ReadOnly,
        Redundant,
        Format,
        Recover,
        Partition,
        OperationCount
    };

    explicit CDiskConfig(QWidget* parent = nullptr);
    ~CDiskConfig() override;

    // "%1MB" below 1024 MB (negative values too), else "%0.2fGB".
    static QString sizeText(qint64 mb);
    // yyyy-MM-dd hh:mm:ss, or the six numbers as they are when they make no valid date and time.
    static QString timeText(const configrecords::SDK_DiskTime& time);
    // The partition dialog's start values for a disk: the record size sums every partition that
    // is not a snapshot partition, the picture size is the last snapshot partition's.
    static void partitionSizes(const configrecords::SDK_StorageDisk& disk, int* recordMB, int* pictureMB);

    configrecords::STORAGEDEVICEINFO_CONFIG* record() const { return m_record; }
    QTableView* tableView() const { return m_table; }
    QStandardItemModel* model() const { return m_model; }
    QToolButton* operationButton(Operation operation) const { return m_buttons[operation]; }
    QToolButton* cancelButton() const { return m_cancel; }
    int selectedDiskNo() const { return m_selDiskNo; }
    int selectedPartIndex() const { return m_selPartIndex; }
    int selectedDiskIndex() const { return m_selDiskIndex; }

signals:
    void returnToMainPanel();
    void getConfigByRefush(int nType, char* pBuffer, int nLength);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onClickedTableViewDisk(QModelIndex index);
    void onClickedBtnReadWriteDisk();
    void onClickedBtnSnapshotDisk();
    void onClickedBtnReadOnlyDisk();
    void onClickedBtnRedundantDisk();
    void onClickedBtnFormatDisk();
    void onClickedBtnRecoverDisk();
    void onClickedBtnPartitionDisk();
    void onUpdateSaveOpertionStorageInfoResult(long lDeviceID, int nChannel, int nConfigType, int nResult);

private:
    bool hasSelection() const;
    void clearSelection();
    // Asks the operation's question and, on Yes, sends the control block.
    void runOperation(const char* question, int action, int kind);
    void sendControl(int action, int kind, int recordMB, int pictureMB);
    void appendRow(const QStringList& cells, int diskIndex, int partitionIndex);
    // The bound device logged in again: after a restart this page asked for, the disks are read.
    void onDeviceBack(long device);

    configrecords::STORAGEDEVICEINFO_CONFIG* m_record = nullptr;
    QTableView* m_table = nullptr;
    QStandardItemModel* m_model = nullptr;
    QToolButton* m_buttons[OperationCount] = {};
    QToolButton* m_cancel = nullptr;
    int m_selDiskNo = -1;
    int m_selPartIndex = -1;
    int m_selDiskIndex = -1;
    bool m_readAfterRestart = false;
};
