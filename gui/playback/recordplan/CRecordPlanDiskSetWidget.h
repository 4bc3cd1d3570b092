#pragma once
// The "Disk Set" tab of the record plan page: the writable volumes with their sizes, the ones that
// record checked, and the reserve space, file packet time, overwrite and alarm record time, all
// kept in the user's settings (group RecordPlan).
#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QStandardItemModel;
class QTableView;

struct DiskSpaceRecord
{
    bool queryFailed = false;
    bool systemDrive = false;
    QString driveText; // the volume's path; held whole, as a long mount path would not fit 64 bytes
    int totalGB = 0;
    int usedGB = 0;
    int freeGB = 0;
};

class CRecordPlanDiskSetWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CRecordPlanDiskSetWidget(QWidget* parent = nullptr);
    ~CRecordPlanDiskSetWidget() override;

    static bool getDiskSpace(int* totalGB, int* usedGB, int* freeGB, const QString& path);

    QStandardItemModel* model() const { return m_model; }
    QLineEdit* reserveEdit() const { return m_reserve; }
    QLineEdit* packageEdit() const { return m_package; }
    QLineEdit* alarmTimeEdit() const { return m_alarmTime; }
    QCheckBox* overwriteBox() const { return m_overwrite; }

public slots:
    void onBtnSave();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scanDisks();
    void refreshTable();

    QList<DiskSpaceRecord> m_disks;
    QStandardItemModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLineEdit* m_reserve = nullptr;
    QLineEdit* m_package = nullptr;
    QLineEdit* m_alarmTime = nullptr;
    QCheckBox* m_overwrite = nullptr;
};
