#pragma once
// Function page 10, the tour configuration: one tile per stored tour project, six to a row,
// followed by an add button. The page keeps no tour data of its own; it draws its tiles from the
// facade's projectAdded / projectRemoved and the project dialog's projectEdited. Tours are run
// from the live-view pages; this page only refuses to delete while one runs.
#include "gui/app/GlobalLogic.h"
#include "gui/widgets/CElidedLabel.h"

#include <QToolButton>
#include <QWidget>
#include <map>

class CTourProjectConfig;
class QGridLayout;
class QGroupBox;
class QLabel;

// The preview of a tile: a gray field with the grid lines of its window count.
class CTourNodeWnd : public QToolButton
{
    Q_OBJECT

public:
    explicit CTourNodeWnd(QWidget* parent);

    void setWindowCount(int count);
    int windowCount() const { return m_windowCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_windowCount = 4;
};

// One tile: the project's name and stay time, a close button that deletes the project and a
// preview that opens it in the project dialog.
class CTourNodeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CTourNodeWidget(QWidget* parent);

    void setProject(const Pelko_ProjectInfo& project);
    int tourIndex() const { return m_tourIndex; }

    QLabel* titleLabel() const { return m_title; }
    QToolButton* closeButton() const { return m_close; }
    CTourNodeWnd* previewButton() const { return m_preview; }

    // The tile text of a project: "<name>--Stay <seconds> S".
    static QString tileText(const Pelko_ProjectInfo& project);

signals:
    void edit(int tourIndex);
    void remove(int tourIndex);

public slots:
    void onEdit();
    void onClose();

private:
    CElidedLabel* m_title = nullptr;
    QToolButton* m_close = nullptr;
    CTourNodeWnd* m_preview = nullptr;
    int m_tourIndex = -1;
};

class CTourConfigWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CTourConfigWidget(QWidget* parent);
    ~CTourConfigWidget() override;

    QGridLayout* tileLayout() const { return m_layout; }
    QToolButton* addButton() const { return m_addButton; }
    // The tile of a tour index, or null.
    CTourNodeWidget* tile(int tourIndex) const;
    int tileCount() const { return int(m_tiles.size()); }
    // The project dialog, once the first add or edit made it.
    CTourProjectConfig* projectDialog() const { return m_dialog; }

public slots:
    void onProjectAdded(Pelko_ProjectInfo project);
    void onProjectRemoved(int tourIndex);
    void onProjectEdited(Pelko_ProjectInfo project);
    void onEditProject(int tourIndex);
    void onAddProject();
    void onRemoveProject(int tourIndex);

private:
    void openDialog(int tourIndex);
    void placeAddButton(int tiles);

    std::map<int, CTourNodeWidget*> m_tiles; // by tour index, ascending
    CTourProjectConfig* m_dialog = nullptr;
    QGroupBox* m_group = nullptr;
    QGridLayout* m_layout = nullptr;
    QToolButton* m_addButton = nullptr;
};

// Hands page 10 to the page factory.
void registerTourConfigPage();
