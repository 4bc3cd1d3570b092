/*
 * Takes a group name from one field, checks it and passes it to CGlobalLogic to be added. Both
 * buttons end in addAndContinue(), which looks for a duplicate among the current groups before it
 * calls the library. Save runs checkName() first and closes the dialog when addAndContinue()
 * returns true. That result means "the library did not refuse", not "a group was added".
 */
#include "gui/devices/CAddGroupDlg.h"

#include "gui/app/GlobalLogic.h"
#include "gui/app/StoreNotice.h"
#include "gui/app/UserFolder.h"
#include "gui/devices/DeviceTexts.h"
#include "gui/widgets/ByteLimit.h"
#include "gui/widgets/EnterPresses.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

CAddGroupDlg::CAddGroupDlg(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(350, 200);
    setWindowTitle(tr("Add Group"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(60, 30, 60, 10);
    layout->setSpacing(20);
    auto* nameRow = new QHBoxLayout;
    m_label = new QLabel(tr("Name:"), this);
    m_label->setFixedHeight(30);
    m_name = new QLineEdit(this);
    m_name->setFixedHeight(30);
    m_name->setPlaceholderText(tr("Input group name please"));
    // The group record holds the name's 63 bytes: typing stops at the last character that fits.
    kit::limitBytes(m_name, CDeviceTexts::kTextBytes, 0, tr("Group name"));
    nameRow->addWidget(m_label);
    nameRow->addWidget(m_name);
    layout->addLayout(nameRow);
    auto* buttons = new QHBoxLayout;
    m_save = new QToolButton(this);
    m_save->setText(tr("Save"));
    m_save->setFixedSize(80, 35);
    m_saveAndContinue = new QToolButton(this);
    m_saveAndContinue->setText(tr("Save and Continue"));
    m_saveAndContinue->setFixedHeight(35);
    for (QToolButton* button : {m_save, m_saveAndContinue}) {
        button->setObjectName(QStringLiteral("CommonToolButton"));
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(m_save, &QToolButton::clicked, this, &CAddGroupDlg::onSave);
    connect(m_saveAndContinue, &QToolButton::clicked, this, &CAddGroupDlg::onSaveAndContinue);
    // Its buttons are tool buttons: Enter presses Save, as a dialog's default button.
    kit::enterPresses(this, m_save);
}

bool CAddGroupDlg::checkName(const QString& name)
{
    if (name.isEmpty()) {
        showMessage(tr("Input group name!"));
        return false;
    }
    // Tests the string itself, so the limit also holds for a name that did not come through the
    // line edit's typing limit.
    if (!CDeviceTexts::fitsField(name)) {
        showMessage(CDeviceTexts::limitText(tr("Group name")));
        return false;
    }
    if (name.contains(QLatin1Char('\''))) {
        showMessage(tr("Group name can't contains American single quotes!"));
        return false;
    }
    return true;
}

bool CAddGroupDlg::addAndContinue(const QString& name)
{
    if (!checkName(name))
        return true;
    // The comparison is exact and case-sensitive: "Lobby" and "lobby" count as two names here.
    for (const CDeviceTexts::Group& group : CDeviceTexts::groups()) {
        if (group.name == name) {
            showMessage(tr("Group name exist!"));
            return true;
        }
    }
    const int result = CGlobalLogic::instance()->addGroup(name);
    if (result <= 0) {
        // The library answers a group its store did not keep with 0: the folder says why.
        CStoreNotice::Fault why = CStoreNotice::faultOfResult(result);
        // Only a 0 that faultOfResult() cannot explain leads to a probe of the user's folder; a
        // negative result without a known fault goes to the library's error text.
        if (why == CStoreNotice::Fault::None && result == 0)
            why = pelko::storeguard::probeFolder(loggedInUserFolder() + QStringLiteral("/devices.db"));
        if (why == CStoreNotice::Fault::None)
            showMessage(tr("The group %1 was not added: %2").arg(name, CGlobalLogic::errorString(result)));
        else
            CStoreNotice::refused(QStringLiteral("devices"), tr("the group %1 (not added)").arg(name), why);
        return false;
    }
    showMessage(tr("Added Success!"));
    // Cleared only after a success; a refused name stays in the field to be corrected.
    m_name->clear();
    return true;
}

void CAddGroupDlg::onSaveAndContinue()
{
    addAndContinue(m_name->text());
}

void CAddGroupDlg::onSave()
{
    // Checked here as well because addAndContinue() answers true for an unusable name: without
    // this test Save would close the dialog on an empty field.
    if (!checkName(m_name->text()))
        return;
    // Closed after a refusal of its own ("Group name exist!"), not after one of the library.
    if (addAndContinue(m_name->text()))
        close();
}
