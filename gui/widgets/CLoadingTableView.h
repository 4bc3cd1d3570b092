#pragma once
// A table view with the loading overlay, shown while the view is disabled.
#include <QTableView>

class CLoadingTableView : public QTableView
{
    Q_OBJECT

public:
    explicit CLoadingTableView(QWidget* parent = nullptr);

    QWidget* overlay() const { return m_overlay; }

signals:
    void showLoading();
    void hideLoading();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* m_overlay = nullptr;
};
