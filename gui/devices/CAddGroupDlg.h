#pragma once
// CAddGroupDlg: names a new device group. "Save and Continue" adds it and stays open for the next
// one; "Save" does the same and closes.
#include <QDialog>

class QLabel;
class QLineEdit;
class QToolButton;

class CAddGroupDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAddGroupDlg(QWidget* parent = nullptr);

    QLineEdit* nameEdit() const { return m_name; }
    QToolButton* saveButton() const { return m_save; }
    QToolButton* saveAndContinueButton() const { return m_saveAndContinue; }

public slots:
    void onSave();
    void onSaveAndContinue();

private:
    // The checks "Save" makes before it adds; false after the refusal's toast.
    bool checkName(const QString& name);
    // "Save and Continue" for name; false when the library did not keep the group (told, and the
    // name stays in the field for another try).
    bool addAndContinue(const QString& name);

    QLabel* m_label = nullptr;
    QLineEdit* m_name = nullptr;
    QToolButton* m_save = nullptr;
    QToolButton* m_saveAndContinue = nullptr;
};
