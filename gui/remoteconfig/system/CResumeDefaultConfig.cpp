/*
 * Lets the user tick which groups of settings a device resets, and writes the ticks as 0 or 1
 * bytes into the record that is sent. One table drives the page: the constructor makes a check box
 * per entry, and saving uses the entry's offset to find its byte. An arriving record decides which
 * optional boxes are visible and clears the ticks. The "All Default" box and the category boxes
 * follow each other through signals.
 */
#include "gui/remoteconfig/system/CResumeDefaultConfig.h"
#include "gui/remoteconfig/FormKit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

using configrecords::RESUME_DEFAULT_INFO;

namespace {

constexpr int kResumeDefault = 38;

struct Category
{
    const char* objectName;
    // Only marked for translation in the table; the constructor translates it with tr(), which
    // finds it because the marked context is this class's name.
    const char* text;
    // Grid cell, independent of the table order: the alarm entry is sixth in the table but sits in
    // row 2, column 1. Row 0 belongs to "All Default".
    int row;
    int column;
    size_t byte; // the record's byte it is written to
};

// In the order of the record's bytes 3..12.
const Category kCategories[] = {
    {"checkBoxGeneralConfig", QT_TRANSLATE_NOOP("CResumeDefaultConfig", "General Config"), 1, 0,
     offsetof(RESUME_DEFAULT_INFO, general)},
    {"checkBoxEncodeConfig", QT_TRANSLATE_NOOP("CResumeDefaultConfig", "Encode Config"), 1, 1,
     offsetof(RESUME_DEFAULT_INFO, encode)},
    {"checkBoxRecordConfig", QT_TRANSLATE_NOOP("CResumeDefaultConfig", "Record Config"), 2, 0,
     offsetof(RESUME_DEFAULT_INFO, record)},
    {"checkBoxNetService", QT_TRANSLATE_NOOP("CResumeDefaultConfig", "Network Service"), 3, 1,
     offsetof(RESUME_DEFAULT_INFO, netService)},
    {"checkBoxNetCommonConfig", QT_TRANSLATE_NOOP("CResumeDefaultConfig", "Network Config"), 3, 0,
     offsetof(RESUME_DEFAULT_INFO, netCommon)},
    {"checkBoxAlarmConfig", QT_TRANSLATE_NOOP("CResumeDefaultConfig", "Alarm Config"), 2, 1,
     offsetof(RESUME_DEFAULT_INFO, alarm)},
    {"checkBoxCommConfig", QT_TRANSLATE_NOOP("CResumeDefaultConfig", "Common Config"), 5, 0,
     offsetof(RESUME_DEFAULT_INFO, common)},
    {"checkBoxUserManager", QT_TRANSLATE_NOOP("CResumeDefaultConfig", "User Manager"), 4, 1,
     offsetof(RESUME_DEFAULT_INFO, userManager)},
    {"checkBoxDisplayConfig", QT_TRANSLATE_NOOP("CResumeDefaultConfig", "Display Config"), 4, 0,
     offsetof(RESUME_DEFAULT_INFO, display)},
    {"checkBoxCameraPara", QT_TRANSLATE_NOOP("CResumeDefaultConfig", "Camera Parameter"), 5, 1,
     offsetof(RESUME_DEFAULT_INFO, cameraParam)},
};

} // namespace

CResumeDefaultConfig::CResumeDefaultConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CResumeDefaultConfig");
    // The base receives the address of the m_record pointer; nothing else here sets it, so this
    // must come before any use of the record.
    setConfigType(kResumeDefault, &m_record, int(sizeof(RESUME_DEFAULT_INFO)));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 30, 40, 30);
    outer->addWidget(new QLabel(tr("Please select the items you want to restore default!"), this));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(80);
    grid->setVerticalSpacing(16);
    m_all = formkit::checkBox(this, "checkBoxAllDefault", tr("All Default"));
    grid->addWidget(m_all, 0, 0);
    for (const Category& c : kCategories) {
        auto* box = new QCheckBox(tr(c.text), this);
        box->setObjectName(c.objectName);
        grid->addWidget(box, c.row, c.column);
        // Appended in table order, so index k means the same category in m_categories, kCategories
        // and handlers.
        m_categories << box;
    }
    outer->addSpacing(20);
    outer->addLayout(grid);
    outer->addStretch();

    // clicked fires for the user's clicks but not for setChecked(). With a signal that also fires
    // on setChecked(), unticking one category would clear "All Default", which would then clear
    // the other categories.
    connect(m_all, &QCheckBox::clicked, this, &CResumeDefaultConfig::onStateChangedAllDefault);
    using Slot = void (CResumeDefaultConfig::*)(int);
    // Needs one handler per table entry, in the same order: the loop below indexes it by the
    // number of boxes, so an extra category without a handler would read past the end.
    const Slot handlers[] = {&CResumeDefaultConfig::onStateChangedGeneralConfig,
                             &CResumeDefaultConfig::onStateChangedEncodeConfig,
                             &CResumeDefaultConfig::onStateChangedRecordConfig,
                             &CResumeDefaultConfig::onStateChangedNetService,
                             &CResumeDefaultConfig::onStateChangedNetCommonConfig,
                             &CResumeDefaultConfig::onStateChangedAlarmConfig,
                             &CResumeDefaultConfig::onStateChangedCommConfig,
                             &CResumeDefaultConfig::onStateChangedUserManager,
                             &CResumeDefaultConfig::onStateChangedDisplayConfig,
                             &CResumeDefaultConfig::onStateChangedCameraPara};
    for (int k = 0; k < m_categories.size(); ++k)
        connect(m_categories.at(k), &QCheckBox::stateChanged, this, handlers[k]);
}

QCheckBox* CResumeDefaultConfig::box(const char* objectName) const
{
    // Gives null for an unknown name, and the callers use the result unchecked, so the names they
    // pass must stay equal to those in kCategories.
    return findChild<QCheckBox*>(QString::fromLatin1(objectName));
}

void CResumeDefaultConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    // Drops answers for another configuration type, device or channel, so they cannot disturb the
    // ticks on this page.
    if (nType != configType() || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    // setVisible works both ways: a box hidden for one record comes back when a later one offers
    // it.
    box("checkBoxEncodeConfig")->setVisible(m_record->encodeOffered != 0);
    box("checkBoxCameraPara")->setVisible(m_record->cameraOffered != 0);
    box("checkBoxCommConfig")->setVisible(m_record->commonOffered != 0);
    // A newly arrived record discards the user's selection. "All Default" is cleared along with
    // it, through categoryChanged.
    onStateChangedAllDefault(false);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CResumeDefaultConfig::onSaveConfig()
{
    // Before the device's record arrived the bytes it offers are unknown: nothing is sent.
    if (refuseUntilLoaded())
        return;
    auto* bytes = reinterpret_cast<uint8_t*>(m_record);
    // Unticked categories are written as 0, replacing whatever the record held there. The first
    // entry, k = 0, writes the general byte, byte 3; bytes outside the table, such as the offered
    // flags, are left as they are.
    for (int k = 0; k < m_categories.size(); ++k)
        bytes[kCategories[k].byte] = m_categories.at(k)->isChecked() ? 1 : 0;
    CConfigPageBase::onSaveConfig();
}

void CResumeDefaultConfig::onStateChangedAllDefault(bool checked)
{
    for (QCheckBox* box : m_categories)
        box->setChecked(checked);
}

// Keeps "All Default" equal to "every category is ticked". Unticking one category clears it at
// once; ticking one scans the boxes, so with nine of ten ticked the tenth sets it.
void CResumeDefaultConfig::categoryChanged(int state)
{
    if (state != Qt::Checked) {
        m_all->setChecked(false);
        return;
    }
    for (QCheckBox* box : m_categories)
        if (!box->isChecked())
            return;
    m_all->setChecked(true);
}

// This slot and the nine below only pass the state on. Which box changed is not passed along,
// which is why categoryChanged looks through the whole list.
void CResumeDefaultConfig::onStateChangedGeneralConfig(int state)
{
    categoryChanged(state);
}
void CResumeDefaultConfig::onStateChangedRecordConfig(int state)
{
    categoryChanged(state);
}
void CResumeDefaultConfig::onStateChangedNetCommonConfig(int state)
{
    categoryChanged(state);
}
void CResumeDefaultConfig::onStateChangedDisplayConfig(int state)
{
    categoryChanged(state);
}
void CResumeDefaultConfig::onStateChangedCommConfig(int state)
{
    categoryChanged(state);
}
void CResumeDefaultConfig::onStateChangedEncodeConfig(int state)
{
    categoryChanged(state);
}
void CResumeDefaultConfig::onStateChangedAlarmConfig(int state)
{
    categoryChanged(state);
}
void CResumeDefaultConfig::onStateChangedNetService(int state)
{
    categoryChanged(state);
}
void CResumeDefaultConfig::onStateChangedUserManager(int state)
{
    categoryChanged(state);
}
void CResumeDefaultConfig::onStateChangedCameraPara(int state)
{
    categoryChanged(state);
}
