/*
 * Builds the page in the constructor and afterwards only passes events on. A press in the tree is
 * turned into a device id for the settings panel, and "Apply" makes that panel send what it holds.
 * The panel class keeps no device or settings of its own: the current device, its records and
 * unsaved edits all live in m_definedTable. The tree reads a model owned elsewhere, and its roles
 * decide what a press means.
 */
#include "gui/alarms/CAlarmConfigPanel.h"

#include "gui/alarms/CAlarmDefinedPanel.h"
#include "gui/app/ModelManager.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

CAlarmConfigPanel::CAlarmConfigPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("CAlarmConfigPanel"));
    setWindowTitle(QStringLiteral("cAlarmConfigPanel"));
    resize(630, 455);

    // The outer grid has the tree in row 0, column 0, the settings in row 0, column 1, and the
    // "Apply" row below, spanning both columns.
    auto* outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_4"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 9, 0, 11);

    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("LeftWidget"));
    // 181 is the tree's fixed width of 180 plus the layout's right margin of 1, so a change to one
    // of these numbers needs the others changed too.
    left->setMaximumWidth(181);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setObjectName(QStringLiteral("m_layLeft"));
    leftLayout->setSpacing(1);
    leftLayout->setContentsMargins(0, 0, 1, 0);
    outer->addWidget(left, 0, 0);

    auto* right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout"));
    right->setSpacing(0);
    auto* recordConf = new QWidget(this);
    recordConf->setObjectName(QStringLiteral("recordConf"));
    auto* recordLayout = new QGridLayout(recordConf);
    recordLayout->setObjectName(QStringLiteral("m_recordLayout"));
    recordLayout->setSpacing(6);
    recordLayout->setContentsMargins(2, 2, 2, 2);
    recordLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_lbDefinCfg = new QLabel(tr("Arm or Disarm"), recordConf);
    m_lbDefinCfg->setObjectName(QStringLiteral("m_lbDefinCfg"));
    QFont bold = m_lbDefinCfg->font();
    bold.setBold(true);
    m_lbDefinCfg->setFont(bold);
    m_lbDefinCfg->setFixedHeight(20);
    recordLayout->addWidget(m_lbDefinCfg, 0, 0);
    auto* confPanel = new QWidget(recordConf);
    confPanel->setObjectName(QStringLiteral("m_recordConfPanel"));
    confPanel->setMinimumHeight(50);
    auto* confLayout = new QVBoxLayout(confPanel);
    confLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    confLayout->setSpacing(6);
    confLayout->setContentsMargins(0, 0, 0, 0);
    m_definedTable = new CAlarmDefinedPanel(confPanel);
    m_definedTable->setObjectName(QStringLiteral("m_definedTable"));
    m_definedTable->setFrameShape(QFrame::StyledPanel);
    confLayout->addWidget(m_definedTable);
    recordLayout->addWidget(confPanel, 1, 0, 1, 2);
    right->addWidget(recordConf);
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Bottom"));
    bottom->setMinimumHeight(36);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    bottomLayout->setContentsMargins(9, 0, 9, 0);
    right->addWidget(bottom);
    right->setAlignment(Qt::AlignTop);
    outer->addLayout(right, 0, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_9"));
    buttons->setSpacing(6);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_btnApply = new QToolButton(this);
    m_btnApply->setText(tr("Apply"));
    m_btnApply->setMinimumSize(80, 35);
    m_btnApply->setMaximumSize(100, 24);
    buttons->addWidget(m_btnApply);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(buttons, 1, 0, 1, 2);

    m_tree = new QTreeView(left);
    m_tree->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_tree->setStyleSheet(QStringLiteral("QTreeView{background:transparent;}"));
    m_tree->setHeaderHidden(true);
    // The view does not take ownership of the model, which has to outlive it. The model must
    // answer ModelRole::NodeKind and ModelRole::Id, since onTreePressed() relies on both.
    m_tree->setModel(CModelManager::instance()->getModel(MODEL_ALARM_CONFIG_TREE));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setFixedWidth(180);
    leftLayout->addWidget(m_tree);

    m_btnApply->setObjectName(QStringLiteral("CommonToolButton"));
    // QTreeView::pressed comes from a mouse press, so moving through the tree with the arrow keys
    // does not change the device shown.
    connect(m_tree, &QTreeView::pressed, this, &CAlarmConfigPanel::onTreePressed);
    connect(m_btnApply, &QToolButton::clicked, this, &CAlarmConfigPanel::onApply);
    m_lbDefinCfg->hide();
}

// Shows a device without a press in the tree; the tree's own selection is left as it was.
void CAlarmConfigPanel::setDevice(long deviceID)
{
    m_definedTable->setDevice(deviceID);
}

// A group leaves the settings as they are, as does an index without a NodeKind, because an invalid
// QVariant converts to 0. Pressing the device already shown keeps its unsaved edits, while going
// to another device or to a channel drops them. After a press on a channel of device 7, pressing
// device 7 itself reads its settings again, since the current id has become 0.
void CAlarmConfigPanel::onTreePressed(QModelIndex index)
{
    switch (index.data(ModelRole::NodeKind).toInt()) {
    case 0:
        return; // a group
    case 1:
        m_definedTable->setDevice(index.data(ModelRole::Id).toLongLong());
        return;
    default:
        m_definedTable->setDevice(0); // a channel names no device: the settings become empty
        return;
    }
}

// Covers the device currently shown and no other, because the settings panel holds records for one
// device at a time.
void CAlarmConfigPanel::onApply()
{
    m_definedTable->save();
    showMessage(tr("Success!"));
}
