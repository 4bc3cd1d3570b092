#pragma once
// The tour project dialog: edits one tour project, its name, its stay time, its window count and
// which device channel (and stream) each window shows. The operator picks the window count on the
// split tool bar, makes a window active and double-clicks a channel in the device tree to bind it
// there, or double-clicks a saved view to take over all its windows. The grid's windows carry text
// labels only; the dialog shows no video. Saving stores the project through the facade.
#include "gui/app/GlobalLogic.h"
#include "gui/liveview/VideoTypes.h"

#include <QDialog>

class CDeviceTreeWidget;
class CVToolBtnPanel;
class CVideoWnd;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class CTourProjectConfig : public QDialog
{
    Q_OBJECT

public:
    explicit CTourProjectConfig(QWidget* parent);
    ~CTourProjectConfig() override;

    // Fills the dialog with a stored project, or with a new one for an index below 0.
    void loadProject(int tourIndex);
    // Binds one window to a channel; false when the device is unknown, the window does not exist
    // or another window holds the channel already.
    bool bindChannel(int window, long deviceID, int channel, int stream);

    int editedIndex() const { return m_editedIndex; }
    const Pelko_ProjectInfo& project() const { return m_project; }
    // The label grid window i shows.
    QString windowLabel(int window) const;
    CVideoWnd* grid() const { return m_grid; }
    CDeviceTreeWidget* treePanel() const { return m_tree; }
    CVToolBtnPanel* toolBar() const { return m_toolBar; }
    QLineEdit* nameEditor() const { return m_name; }
    QLineEdit* stayEditor() const { return m_stay; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* continueButton() const { return m_continue; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The label of a bound window: "<device> - <channel> - <stream>", without the channel for a
    // device of type 2 (a camera).
    static QString channelLabel(const Pelko_DeviceInfo& device, int channel, int stream);

signals:
    void projectEdited(Pelko_ProjectInfo project);

public slots:
    void onSave();
    void onContinue();
    void onBindChannel(long deviceID, int channel, int stream, int source);
    void onUnBindWindow(int index);
    void onBindView(int viewId);
    void onVideoOpration(void* handle, Btn_Type_EX button);

private:
    // Checks the editors and stores the record: the library's answer, or 0 when an editor's value
    // was refused. Either way the operator has been told what went wrong.
    int store();
    void setWindowLabel(int window, const QString& text);
    void clearWindow(int window);

    int m_editedIndex = -1;
    Pelko_ProjectInfo m_project;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_stay = nullptr;
    CVideoWnd* m_grid = nullptr;
    CDeviceTreeWidget* m_tree = nullptr;
    CVToolBtnPanel* m_toolBar = nullptr;
    QPushButton* m_continue = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

// A form for a plan name and a description. Nothing in the program opens it.
class CTourSchemeDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CTourSchemeDlg(QWidget* parent = nullptr);

public slots:
    void onOKBtnClicked();

private:
    QLineEdit* m_planName = nullptr;
    QTextEdit* m_description = nullptr;
};
