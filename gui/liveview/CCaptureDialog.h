#pragma once
// Shows a snapshot the library has just written: the picture, its device, channel, time, format,
// size and folder, with "Save" and "Cancel". The page factory owns one and keeps the file only
// when the dialog is accepted.
#include "gui/app/FuncWidgetManager.h"

#include <QDialog>
#include <QImage>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class QToolButton;

class CCaptureDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CCaptureDialog(QWidget* parent);

    // 0 when the picture was loaded, -1 when it could not be (the dialog then shows nothing new).
    int setPictureInfo(long deviceID, int channel, int unused, const QString& path);

    // The picture label's height for a picture shown at the given width, aspect kept.
    static int pictureHeight(const QSize& picture, int width);

    QGroupBox* pictureBox() const { return m_groupBoxPic; }
    QLabel* pictureLabel() const { return m_picture; }
    QLabel* deviceLabel() const { return m_labelDeviceName; }
    QLabel* channelLabel() const { return m_labelChannel; }
    QLabel* dateTimeLabel() const { return m_labelDateTime; }
    QLabel* formatLabel() const { return m_labelFormat; }
    QLabel* sizeLabel() const { return m_labelSize; }
    QLineEdit* savePathEdit() const { return m_lineEditSavePath; }
    QToolButton* saveButton() const { return m_toolButtonSave; }
    QToolButton* cancelButton() const { return m_toolButtonCancel; }
    bool isLoaded() const { return m_loaded; }

public slots:
    void onSavePicure();
    void onBrowseSavePath();
    void onCancel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* m_groupBoxPic = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_labelDeviceName = nullptr;
    QLabel* m_labelChannel = nullptr;
    QLabel* m_labelDateTime = nullptr;
    QLabel* m_labelFormat = nullptr;
    QLabel* m_labelSize = nullptr;
    QLabel* m_labelReason = nullptr;
    QTextEdit* m_textEditReason = nullptr;
    QLineEdit* m_lineEditSavePath = nullptr;
    QToolButton* m_toolButtonSave = nullptr;
    QToolButton* m_toolButtonCancel = nullptr;

    QString m_path;
    QImage m_image;
    bool m_loaded = false;
};

// The page factory's snapshot viewer, shown with this dialog.
class CCaptureViewer : public CFuncWidgetManager::SnapshotViewer
{
public:
    CCaptureViewer();
    ~CCaptureViewer() override;
    bool load(long device, int channel, int window, const QString& path) override;
    int exec() override;
    CCaptureDialog* dialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<CCaptureDialog> m_dialog;
};
