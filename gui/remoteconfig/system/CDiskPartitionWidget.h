#pragma once
// CDiskPartitionWidget: the frameless dialog in which the operator divides one disk into a record
// partition and a picture (snapshot) partition before the storage page sends the partition
// operation. The two sizes, in whole megabytes, always add up to the disk's total: editing one
// field rewrites the other. The caller sets the three sizes, runs the dialog and reads the two
// sizes back when it was accepted; OK accepts only when both partitions are at least 1024 MB.
#include "gui/widgets/CFramelessDialog.h"

class QLineEdit;
class QToolButton;

class CDiskPartitionWidget : public CFramelessDialog
{
    Q_OBJECT

public:
    explicit CDiskPartitionWidget(QWidget* parent = nullptr);
    ~CDiskPartitionWidget() override;

    // The sizes the next show writes into the fields; total is record + picture.
    void setSizes(int recordMB, int pictureMB, int totalMB);
    int recordMB() const { return m_recordMB; }
    int pictureMB() const { return m_pictureMB; }
    int totalMB() const { return m_totalMB; }

    QLineEdit* recordEdit() const { return m_recordEdit; }
    QLineEdit* pictureEdit() const { return m_pictureEdit; }
    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }

public slots:
    void onPicPartitionChanged(QString text);
    void onRecPartitionChanged(QString text);
    void onBtnOK();
    void onBtnCancel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // One field edited: its value moves the other field so that both add up to the total.
    void follow(const QString& text, bool recordEdited);

    int m_recordMB = 0;
    int m_pictureMB = 0;
    int m_totalMB = 0;
    bool m_recordEditLive = true;
    bool m_pictureEditLive = true;
    QLineEdit* m_recordEdit = nullptr;
    QLineEdit* m_pictureEdit = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
};
