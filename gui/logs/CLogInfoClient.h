#pragma once
// CLogInfoClient: the "Client" tab of the log page. It reads the client's own operation log (and
// the alarm log, which its kind selector does not offer) from the log store on the GUI thread,
// 128 rows a page, filtered by time, kind and type; the store keeps the page position.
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

class CLogInfoClient : public QWidget
{
    Q_OBJECT

public:
    explicit CLogInfoClient(QWidget* parent = nullptr);
    ~CLogInfoClient() override;

    QDateTimeEdit* beginEdit() const { return m_begin; }
    QDateTimeEdit* endEdit() const { return m_end; }
    QComboBox* kindSelector() const { return m_kind; }
    QComboBox* typeSelector() const { return m_type; }
    QToolButton* searchButton() const { return m_search; }
    QToolButton* backupButton() const { return m_backup; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QTableView* table() const { return m_table; }
    QStandardItemModel* model() const { return m_model; }
    // What the last backup proposed and what the chooser answered.
    const QString& backupBaseName() const { return m_backupBaseName; }
    const QString& backupFileName() const { return m_backupFileName; }
    const QString& backupPath() const { return m_backupPath; }

public slots:
    void onChangeTypeItem(int kind);
    void onChangeSubTypeItem(int index);
    void onBeginDateTimeChanged(const QDateTime& begin);
    void onEndDateTimeChanged(const QDateTime& end);
    void onSearchLogInfo();
    void onSearchPreviousLogInfo();
    void onSearchNextLogInfo();
    void onClearLogInfo();
    void onQueryLogInfoResult(Pelko_LogInfo record);
    void ongetQueryLogInfoNumResult(int page, int count, int firstId, int lastId);
    void onBtnBackup();
    void onCreateExcel();
    void onCloseExcel();
    void onGetBackupLogInfo(Pelko_LogInfo record, int number);

private:
    void hideBackup();
    void query(int direction);

    QDateTimeEdit* m_begin = nullptr;
    QDateTimeEdit* m_end = nullptr;
    QComboBox* m_kind = nullptr;
    QComboBox* m_type = nullptr;
    QToolButton* m_search = nullptr;
    QToolButton* m_backup = nullptr;
    QWidget* m_backupSpacer = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QTableView* m_table = nullptr;
    QStandardItemModel* m_model = nullptr;
    QString m_backupBaseName;
    QString m_backupFileName;
    QString m_backupPath;
};
