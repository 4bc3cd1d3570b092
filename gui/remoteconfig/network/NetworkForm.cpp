/*
 * Builds the widgets of a form and applies small rules to them. Each builder makes its widget a
 * child of the page, which therefore deletes it, and gives it a Latin-1 object name by which it
 * can be found. The functions keep no state, so the caller holds what it needs later.
 */
#include "gui/remoteconfig/network/NetworkForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace netform {

QLineEdit* lineEdit(QWidget* page, const char* name, int minimumWidth)
{
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    // A width of 0 leaves Qt's own minimum in place.
    if (minimumWidth > 0)
        edit->setMinimumWidth(minimumWidth);
    return edit;
}

QLineEdit* passwordEdit(QWidget* page, const char* name, int minimumWidth)
{
    QLineEdit* edit = lineEdit(page, name, minimumWidth);
    // Masks the display only; text() still returns what was typed.
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel* label(QWidget* page, const char* name, const QString& text)
{
    auto* l = new QLabel(text, page);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QCheckBox* checkBox(QWidget* page, const char* name, const QString& text)
{
    auto* box = new QCheckBox(text, page);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLabel* addRow(QGridLayout* grid, int row, QWidget* page, const char* labelName, const QString& text,
               QWidget* field)
{
    QLabel* l = label(page, labelName, text);
    grid->addWidget(l, row, 0);
    grid->addWidget(field, row, 1);
    return l;
}

// Text that is no number, or too long for 64 bits, fails the conversion and becomes "1", while
// "70000" becomes "65535". A port in range is left untouched, so a textChanged slot calling this
// settles on its second pass.
void clampPort(QLineEdit* edit)
{
    bool ok = false;
    const qlonglong value = edit->text().trimmed().toLongLong(&ok);
    if (!ok || value < 1)
        edit->setText(QStringLiteral("%1").arg(1));
    else if (value > 65535)
        edit->setText(QStringLiteral("%1").arg(65535));
}

void setAllEnabled(std::initializer_list<QWidget*> widgets, bool enabled)
{
    for (QWidget* w : widgets)
        w->setEnabled(enabled);
}

QComboBox* comboBox(QWidget* page, const char* name)
{
    auto* box = new QComboBox(page);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaximumWidth(kFieldWidth);
    return box;
}

void limitWidth(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* w : widgets)
        w->setMaximumWidth(kFieldWidth);
}

} // namespace netform
