/*
 * Asks for a view name, checks it and hands it out through a signal. The Save button and the Enter
 * key both lead to onSave(), which either shows a message and leaves the dialog open or emits
 * viewSaved and closes.
 */
#include "gui/liveview/CAddViewProjectDlg.h"

#include "gui/widgets/ByteLimit.h"
#include "gui/widgets/EnterPresses.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

CAddViewProjectDlg::CAddViewProjectDlg(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(350, 200);
    setWindowTitle(tr("Add View"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(60, 30, 60, 30);
    layout->setSpacing(20);

    auto* nameRow = new QHBoxLayout;
    auto* label = new QLabel(tr("Name:"), this);
    label->setFixedHeight(30);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setFixedHeight(30);
    m_nameEdit->setPlaceholderText(tr("Input view name please"));
    // The terminator takes one of the 64 bytes, leaving 63: 31 two-byte characters (62 bytes) fit,
    // 32 (64 bytes) do not. onSave() checks the same limit again before the name goes out.
    kit::limitBytes(m_nameEdit, kNameBytes - 1, 0, tr("View name"));
    nameRow->addWidget(label);
    nameRow->addWidget(m_nameEdit);
    layout->addLayout(nameRow);

    auto* buttonRow = new QHBoxLayout;
    m_saveButton = new QToolButton(this);
    m_saveButton->setObjectName(QStringLiteral("CommonToolButton"));
    m_saveButton->setText(tr("Save"));
    m_saveButton->setFixedSize(80, 35);
    buttonRow->addWidget(m_saveButton);
    layout->addLayout(buttonRow);

    connect(m_saveButton, &QToolButton::clicked, this, &CAddViewProjectDlg::onSave);
    // Enter in the name field saves, as the button does: a tool button is no dialog's default.
    kit::enterPresses(this, m_saveButton);
}

void CAddViewProjectDlg::onSave()
{
    const QString name = m_nameEdit->text();
    if (name.isEmpty()) {
        showMessage(tr("Input view name!"));
        return;
    }
    if (!kit::fitsBytes(name, kNameBytes - 1)) {
        showMessage(kit::byteLimitText(tr("View name"), kNameBytes - 1));
        return;
    }
    if (name.contains(QLatin1Char('\''))) {
        showMessage(tr("Group name can't contains American single quotes!"));
        return;
    }
    // Emitted before the close, so directly connected slots run while the dialog is still open.
    // close() ends a QDialog as rejected, so a caller learns of a saved name from this signal and
    // not from the result of exec().
    emit viewSaved(name);
    close();
}
