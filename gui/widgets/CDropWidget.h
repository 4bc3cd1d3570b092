#pragma once
// Base of the function pages: the whole page accepts any drag that did not start on the page
// itself (a main-window tab torn off over it) and answers a drop with a move.
#include <QWidget>

class CDropWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CDropWidget(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Where the running drag started; a test seam, since only a real drag loop sets it.
    virtual QObject* dragSource(const QDropEvent* event) const;

private:
    bool fromElsewhere(const QDropEvent* event) const;
};
