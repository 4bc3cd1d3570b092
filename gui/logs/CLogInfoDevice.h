#pragma once
// CLogInfoDevice: the "Device" tab of the log page. It asks the library for a logged-in device's
// own log (time range, category, device), shows the records of one page as they arrive and pages
// as the library reports. The log page fills its device choice and tells it when it does so.
#include "PelkoClient.h"
#include "gui/app/PelkoMetaTypes.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

class QComboBox;
class QDateTimeEdit;
class QStandardItemModel;
class QTableView;
class QToolButton;

class CLogInfoDevice : public QWidget
{
    Q_OBJECT

public:
    explicit CLogInfoDevice(QWidget* parent = nullptr);
    ~CLogInfoDevice() override;

    // Sets the type, kind and remark texts of one record.
    void translateLogInfo(int category, int kind, const QString& info);
    const QString& typeText() const { return m_typeText; }
    const QString& kindText() const { return m_kindText; }
    const QString& remarkText() const { return m_remarkText; }

    QDateTimeEdit* beginEdit() const { return m_begin; }
    QDateTimeEdit* endEdit() const { return m_end; }
    QComboBox* typeChoice() const { return m_type; }
    QComboBox* deviceChoice() const { return m_device; }
    QToolButton* searchButton() const { return m_search; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QTableView* table() const { return m_table; }
    QStandardItemModel* model() const { return m_model; }

public slots:
    void onSearchDeviceLogInfo();
    void onDeviceLogInfoSearch(Pelko_LogInfo record, int count);
    void onSetBtnState(long deviceId, int previous, int next);
    void onCurrenIndexDeviceName(int index);
    void onCurrenIndexType(int index);
    void onDateTimeChangedEnd(const QDateTime& end);
    void onDateTimeChangedBegin(const QDateTime& begin);
    void onSearchPreviousLogInfo();
    void onSearchNextLogInfo();
    void onUpdateDevicesInfo(int finished);

private:
    void clearTable();
    void page(int queryKind);
    // Shows the paging states of the last search when every condition is as it was then.
    void checkConditions(const QDateTime& begin, const QDateTime& end, int type, int device);

    QDateTimeEdit* m_begin = nullptr;
    QDateTimeEdit* m_end = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_device = nullptr;
    QToolButton* m_search = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QTableView* m_table = nullptr;
    QStandardItemModel* m_model = nullptr;

    // The conditions of the last accepted search.
    QDateTime m_lastBegin;
    QDateTime m_lastEnd;
    int m_lastType = -1;
    int m_lastDevice = -1;
    // The paging states the library reported last.
    bool m_previousEnabled = false;
    bool m_nextEnabled = false;
    int m_rememberedDevice = -1;
    bool m_tracking = true;

    QString m_typeText;
    QString m_kindText;
    QString m_remarkText;
};
