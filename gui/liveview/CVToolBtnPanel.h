#pragma once
// The live view's tool bar: one button per split count, and unless it is built split-only the
// function buttons maximise, save view and tour. It only reports clicks; the page acts on them.
#include <QWidget>

class QButtonGroup;
class QToolButton;

class CVToolBtnPanel : public QWidget
{
    Q_OBJECT

public:
    CVToolBtnPanel(const int* modes, int modeCount, QWidget* parent, bool splitOnly = false);

    // The button of a split count, or of a function (0 maximise, 1 save view, 2 tour); null when
    // the panel has none.
    QToolButton* splitButton(int count) const;
    QToolButton* functionButton(int function) const;
    QToolButton* tourButton() const { return m_btnTour; }

signals:
    void changeWindowMode(int count);
    void triggerFunction(int function);
    void updateTourStatus(bool touring);
    void updateRecordStatus(bool recording);

public slots:
    void onUpdateTourStatus(bool touring);
    // The panel builds no record-all button, so this changes nothing unless one is added.
    void onUpdateRecordStatus(bool recording);

private:
    QButtonGroup* m_splitGroup = nullptr;
    QButtonGroup* m_functionGroup = nullptr;
    QToolButton* m_btnTour = nullptr;
    QToolButton* m_btnRecordAll = nullptr;
};
