#pragma once
// Asks for the name under which the live-view page saves its windows as a view. It only checks
// the name and reports it; the page does the saving.
#include <QDialog>

class QLineEdit;
class QToolButton;

class CAddViewProjectDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAddViewProjectDlg(QWidget* parent);

    QLineEdit* nameEdit() const { return m_nameEdit; }
    QToolButton* saveButton() const { return m_saveButton; }

    // Names are stored in a 64-byte field of the local 8-bit code page with its terminator.
    static constexpr int kNameBytes = 64;

signals:
    void viewSaved(QString name);

public slots:
    void onSave();

private:
    QLineEdit* m_nameEdit = nullptr;
    QToolButton* m_saveButton = nullptr;
};
