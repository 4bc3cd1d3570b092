#pragma once
// The editor that changes a LAN search result's address without logging in to the device
// (CModifyIPWidget), and the delegate of the search table's "IP/Port" column that makes it
// (CItemModifyIPDelegate). The device is named by its search key, serial number and MAC address.
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

class QLineEdit;
class QToolButton;

class CModifyIPWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CModifyIPWidget(QWidget* parent = nullptr);

    void setRow(int row) { m_row = row; }
    int row() const { return m_row; }
    void setKey(const QString& key) { m_key = key; }
    QString key() const { return m_key; }
    void setIP(const QString& ip);
    QString ip() const;
    void setPort(int port);
    int port() const;
    void setSubmask(const QString& mask);
    QString submask() const;
    void setGateway(const QString& gateway);
    QString gateway() const;

    QLineEdit* ipEdit() const { return m_ip; }
    QLineEdit* portEdit() const { return m_port; }
    QLineEdit* submaskEdit() const { return m_mask; }
    QLineEdit* gatewayEdit() const { return m_gateway; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QToolButton* okButton() const { return m_ok; }

public slots:
    void onSave();

signals:
    void ipSaved(int row, QString ip, int port, QString submask, QString gateway);

private:
    QString m_key;
    int m_row = -1;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_mask = nullptr;
    QLineEdit* m_gateway = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QToolButton* m_ok = nullptr;
};

class CItemModifyIPDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // The editor's size; it is centred on the cell, top edges together.
    static constexpr int kEditorWidth = 170;
    static constexpr int kEditorHeight = 154;

    // The editors are children of the parent given here (the page), not of the view.
    explicit CItemModifyIPDelegate(QWidget* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

signals:
    void ipSaved(int row, QString ip, int port, QString submask, QString gateway);

private:
    QWidget* m_owner;
};
