#pragma once
// The small modal dialog that asks for a new map's picture file and name. It writes nothing: the
// receiver of addMap copies the picture and writes the map.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class CEditMapSources : public QDialog
{
    Q_OBJECT

public:
    explicit CEditMapSources(QWidget* parent);
    ~CEditMapSources() override;

    void setPath(const QString& path);

    QLineEdit* pathEdit() const { return m_filepath; }
    QLineEdit* nameEdit() const { return m_mapName; }
    QPushButton* okButton() const { return m_ok; }

signals:
    void addMap(QString path, QString name);

private slots:
    void on_browse_clicked();
    void on_ok_clicked();
    void on_cancel_clicked();

private:
    QString m_path;
    QString m_name;
    QLineEdit* m_filepath = nullptr;
    QLineEdit* m_mapName = nullptr;
    QPushButton* m_ok = nullptr;
};
