#pragma once
// The TV wall's small widgets: the scheme-name dialog, the form of a decoder's digital-channel
// dialog with its grid-line delegate (no menu opens it yet: it shows the fields and its "Close"
// hides it), the bar of three scheme buttons and the shaded-header delegate of a tree.
#include <QDialog>
#include <QFrame>
#include <QItemDelegate>
#include <QLineEdit>
#include <QStyledItemDelegate>

class CDecCofingPanel;
class CDialogTitle;
class QCheckBox;
class QComboBox;
class QDropEvent;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

// Asks for a scheme name; refuses an empty one and one that a scheme of the owner bears.
class CInputDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CInputDialog(QWidget* parent = nullptr);

    static QString getText(CDecCofingPanel* parent, const QString& title, const QString& label,
                           QLineEdit::EchoMode mode, const QString& text, bool* ok);

    void setOwner(CDecCofingPanel* owner) { m_pOwner = owner; }
    QLabel* promptLabel() const { return m_lbPrompt; }
    QLineEdit* lineEdit() const { return m_leText; }
    QPushButton* okButton() const { return m_btnOK; }
    QPushButton* cancelButton() const { return m_btnCancel; }

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    CDecCofingPanel* m_pOwner = nullptr;
    QLabel* m_lbPrompt = nullptr;
    QLineEdit* m_leText = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
};

// Paints grey grid lines along a cell's right and bottom edges.
class CTreeGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CTreeGridDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The form of a decoder's digital-channel settings: channel, enable, link mode, stay time and
// the list of connections. It reads and writes nothing; "Close" hides it and drops on the list
// are swallowed.
class CDigiChannelCfgPanel : public QDialog
{
    Q_OBJECT

public:
    explicit CDigiChannelCfgPanel(QWidget* parent = nullptr);

    void setDecoder(long decId);
    QTreeWidget* channelList() const { return m_channelList; }
    QPushButton* closeButton() const { return m_btnClose; }
    QComboBox* linkModeBox() const { return m_cmbLinkMode; }
    QSpinBox* stayTimeBox() const { return m_sbTourTime; }

public slots:
    void onUpdateConfig() {}
    void onBtnUpdate() {}
    void onBtnSave() {}
    void onBtnDelete() {}
    void onBtnInsert() {}
    void onBtnCancel();
    void onEnableChanged(bool) {}
    void onTimeCheckChanged(bool) {}
    void onSingleCfgNumChanged(QString) {}
    void onStayTimeChanged(QString) {}
    void onStayTimeChanged() {}
    void onCurrentChannelChanged(int) {}
    void onDropEvent(QDropEvent* event);
    void onLinkModeChanged(int) {}
    void onTreeItemClicked(QTreeWidgetItem*, int) {}
    void onTreeItemDoubleClicked(QTreeWidgetItem*, int) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CDialogTitle* m_titlebar = nullptr;
    QComboBox* m_cmbChannel = nullptr;
    QCheckBox* m_ckbEnable = nullptr;
    QCheckBox* m_ckbTimeSyn = nullptr;
    QComboBox* m_cmbLinkMode = nullptr;
    QSpinBox* m_sbTourTime = nullptr;
    QTreeWidget* m_channelList = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnInsert = nullptr;
    QPushButton* m_btnUpdate = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnClose = nullptr;
};

// A bar of three scheme buttons: save, save as, add a tour plan.
class CDecoderFuncBar : public QFrame
{
    Q_OBJECT

public:
    explicit CDecoderFuncBar(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    QToolButton* button(int i) const { return m_buttons[i]; }

signals:
    void savePreProgram();
    void saveAsPreProgram();
    void addTourPlan();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_buttons[3] = {};
};

// Paints the top-level rows of a tree as shaded headers.
class SheetDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    SheetDelegate(QTreeView* view, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeView* m_view;
};
