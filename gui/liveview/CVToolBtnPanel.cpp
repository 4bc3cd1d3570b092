/*
 * Builds a row of icon buttons and turns their clicks into numbered signals. The work is done in
 * the constructor: each button joins a button group under an id that is itself the value to
 * report, so a click passes from the group to the panel's signal with no lookup. The function
 * group and the tour button exist only when the panel is not split-only, and the methods that use
 * them test for null.
 */
#include "gui/liveview/CVToolBtnPanel.h"

#include "gui/app/Skin.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

namespace {

QFrame* spacerFrame(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFixedSize(30, 10);
    return frame;
}

// Pictures come from the current skin's folder, so StartTour becomes "<skin
// path>/buttons/StartTour.png".
QIcon buttonIcon(const QString& name)
{
    return QIcon(QStringLiteral("%1/buttons/%2.png").arg(skinPath(), name));
}

QToolButton* toolButton(QWidget* parent, QSize size)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("VToolBtn"));
    button->setFixedSize(size);
    button->setIconSize(size);
    return button;
}

} // namespace

// The modes array is only read during construction, so the caller need not keep it. A null array
// gives a panel without split buttons.
CVToolBtnPanel::CVToolBtnPanel(const int* modes, int modeCount, QWidget* parent, bool splitOnly)
    : QWidget(parent)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 5, 0, 5);

    auto* splitBox = new QGroupBox(this);
    splitBox->setObjectName(QStringLiteral("VToolBtnPanelGroup"));
    splitBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* splitLayout = new QHBoxLayout(splitBox);
    splitLayout->setContentsMargins(0, 4, 0, 4);
    splitLayout->addWidget(spacerFrame(splitBox));

    m_splitGroup = new QButtonGroup(this);
    for (int i = 0; modes && i < modeCount; ++i) {
        const int count = modes[i];
        QToolButton* button = toolButton(splitBox, QSize(30, 26));
        button->setIcon(QIcon(QStringLiteral("%1/buttons/split%2.png").arg(skinPath()).arg(count)));
        button->setToolTip(QStringLiteral("%1 %2").arg(count).arg(tr("Split")));
        // The split count is the button's id: a click on the 6-split button emits
        // changeWindowMode(6), and splitButton(6) finds the button again.
        m_splitGroup->addButton(button, count);
        splitLayout->addWidget(button);
    }
    outer->addWidget(splitBox);

    // Without this block m_functionGroup and m_btnTour stay null.
    if (!splitOnly) {
        outer->addWidget(spacerFrame(this));
        auto* functionBox = new QGroupBox(this);
        functionBox->setObjectName(QStringLiteral("VToolBtnPanelGroup"));
        functionBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto* functionLayout = new QHBoxLayout(functionBox);
        functionLayout->setContentsMargins(20, 4, 20, 4);
        m_functionGroup = new QButtonGroup(this);

        // QT_TR_NOOP only marks the texts for translation; the tr() call in the loop looks them
        // up.
        const struct
        {
            const char* toolTip;
            const char* icon;
        } functions[] = {{QT_TR_NOOP("Maximize Window"), "MaximazeWindow"},
                         {QT_TR_NOOP("Save View"), "SaveView"},
                         {QT_TR_NOOP("Tour"), "StartTour"}};
        // The position in the table is the button's id and so the number triggerFunction sends: 0
        // for maximise, 1 for save view, 2 for tour. Reordering the table would change what the
        // receivers get.
        for (int id = 0; id < 3; ++id) {
            // Maximise sits with the split buttons; save view and tour have their own box.
            QWidget* box = id == 0 ? static_cast<QWidget*>(splitBox) : functionBox;
            QToolButton* button = toolButton(box, QSize(30, 30));
            button->setToolTip(tr(functions[id].toolTip));
            button->setIcon(buttonIcon(QLatin1String(functions[id].icon)));
            m_functionGroup->addButton(button, id);
            (id == 0 ? splitLayout : functionLayout)->addWidget(button);
        }
        m_btnTour = qobject_cast<QToolButton*>(m_functionGroup->button(2));
        // The panel listens to its own signal, so the tour icon can be switched either by emitting
        // updateTourStatus or by calling the slot.
        connect(this, &CVToolBtnPanel::updateTourStatus, this, &CVToolBtnPanel::onUpdateTourStatus);
        connect(m_functionGroup, &QButtonGroup::idClicked, this, &CVToolBtnPanel::triggerFunction);
        outer->addWidget(functionBox);
    }

    // Added after the function buttons so that the closing gap stands behind maximise, which joins
    // this layout late.
    splitLayout->addWidget(spacerFrame(splitBox));
    // The expanding filler takes the spare width and keeps the button boxes at the left.
    auto* rest = new QFrame(this);
    rest->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    outer->addWidget(rest);

    connect(m_splitGroup, &QButtonGroup::idClicked, this, &CVToolBtnPanel::changeWindowMode);
}

// A count without a button gives null, as the group finds no such id and qobject_cast passes null
// through.
QToolButton* CVToolBtnPanel::splitButton(int count) const
{
    return qobject_cast<QToolButton*>(m_splitGroup->button(count));
}

QToolButton* CVToolBtnPanel::functionButton(int function) const
{
    return m_functionGroup ? qobject_cast<QToolButton*>(m_functionGroup->button(function)) : nullptr;
}

// The icon shows what the next click will do: stop while a tour runs, start otherwise. On a
// split-only panel nothing happens.
void CVToolBtnPanel::onUpdateTourStatus(bool touring)
{
    if (m_btnTour)
        m_btnTour->setIcon(buttonIcon(touring ? QStringLiteral("StopTour") : QStringLiteral("StartTour")));
}

void CVToolBtnPanel::onUpdateRecordStatus(bool recording)
{
    if (m_btnRecordAll)
        m_btnRecordAll->setIcon(
            buttonIcon(recording ? QStringLiteral("StopRecordAll") : QStringLiteral("StartRecordAll")));
}
