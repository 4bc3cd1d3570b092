/*
 * Makes the widgets of the configuration forms, each a child of the page or parent passed in, so
 * Qt deletes them with it. The specialised makers build on plainer ones: the password, number and
 * address fields start from the plain line edit, and the button rows from the common button.
 * Layout helpers either fill a grid the caller owns or return a row without a parent, which the
 * caller must place. Nothing is kept between calls.
 */
#include "gui/remoteconfig/FormKit.h"

#include "gui/widgets/BoundedNumber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

namespace formkit {

namespace {

void nameIt(QObject* object, const char* name)
{
    if (name)
        object->setObjectName(QString::fromLatin1(name));
}

const char* const kIPv4Mask = "000.000.000.000";

// Refuses a key that makes a part of the address greater than 255; the mask keeps the rest.
class IPv4Validator : public QValidator
{
public:
    explicit IPv4Validator(QObject* parent) : QValidator(parent) {}

    State validate(QString& input, int&) const override
    {
        const QStringList parts = input.split(QLatin1Char('.'));
        if (parts.size() > 4)
            return Invalid;
        bool whole = parts.size() == 4;
        for (const QString& part : parts) {
            // The mask's blanks stand where no digit was typed, or where one was deleted.
            QString digits = part;
            // A blank can also stand between digits, as in "1 2", where toInt would fail and the
            // key would be refused; without the blank the part reads as 12.
            digits.remove(QLatin1Char(' '));
            if (digits.isEmpty()) {
                // An empty part only marks the address unfinished. The loop goes on, because a
                // later part may still be over 255.
                whole = false;
                continue;
            }
            bool number = false;
            const int value = digits.toInt(&number);
            if (!number || value > 255)
                return Invalid;
        }
        return whole ? Acceptable : Intermediate;
    }
};

} // namespace

QLineEdit* lineEdit(QWidget* page, const char* name, int minimumWidth, Menu menu)
{
    auto* edit = new QLineEdit(page);
    nameIt(edit, name);
    if (menu == Menu::None)
        edit->setContextMenuPolicy(Qt::NoContextMenu);
    if (minimumWidth > 0)
        edit->setMinimumWidth(minimumWidth);
    return edit;
}

QLineEdit* passwordEdit(QWidget* page, const char* name, int minimumWidth, Menu menu)
{
    QLineEdit* edit = lineEdit(page, name, minimumWidth, menu);
    makePasswordField(edit);
    return edit;
}

QLineEdit* numberEdit(QWidget* page, const char* name, int bottom, int top, const QString& fieldName,
                      int minimumWidth, Menu menu)
{
    QLineEdit* edit = lineEdit(page, name, minimumWidth, menu);
    kit::boundNumber(edit, bottom, top, fieldName);
    return edit;
}

QLineEdit* ipEdit(QWidget* page, const char* name, int minimumWidth)
{
    QLineEdit* edit = lineEdit(page, name, minimumWidth);
    makeIPv4Field(edit);
    return edit;
}

void makeIPv4Field(QLineEdit* edit)
{
    edit->setInputMask(QString::fromLatin1(kIPv4Mask));
    // The edit does not take ownership of its validator, so the validator is made the edit's child
    // to be deleted with it.
    edit->setValidator(new IPv4Validator(edit));
    // Repeated here for edits that did not come from lineEdit, which may still have their menu.
    edit->setContextMenuPolicy(Qt::NoContextMenu);
}

void makePasswordField(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
}

QLabel* label(QWidget* page, const char* name, const QString& text)
{
    auto* l = new QLabel(text, page);
    nameIt(l, name);
    return l;
}

QCheckBox* checkBox(QWidget* page, const char* name, const QString& text)
{
    auto* box = new QCheckBox(text, page);
    nameIt(box, name);
    return box;
}

// The pair takes two neighbouring columns, so a second pair in the same row starts at column 2.
QLabel* addRow(QGridLayout* grid, int row, QWidget* page, const char* labelName, const QString& text,
               QWidget* field, int column)
{
    QLabel* l = label(page, labelName, text);
    grid->addWidget(l, row, column);
    grid->addWidget(field, row, column + 1);
    return l;
}

QLabel* addRow(QGridLayout* grid, int row, QWidget* page, const char* labelName, const QString& text,
               QLayout* fields, int column)
{
    QLabel* l = label(page, labelName, text);
    grid->addWidget(l, row, column);
    grid->addLayout(fields, row, column + 1);
    return l;
}

// The trailing stretch takes the spare width, which keeps the extra close to the field.
QHBoxLayout* besides(QWidget* field, QWidget* extra)
{
    auto* row = new QHBoxLayout;
    row->addWidget(field);
    row->addWidget(extra);
    row->addStretch();
    return row;
}

QGroupBox* radioBox(QWidget* page, const char* name, const QString& title,
                    std::initializer_list<std::pair<const char*, QString>> radios, QList<QWidget*>* made)
{
    auto* box = new QGroupBox(title, page);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumWidth(kFieldWidth);
    auto* layout = new QVBoxLayout(box);
    for (const auto& [objectName, text] : radios) {
        // As children of one box the buttons exclude each other, independently of the radio
        // buttons in other boxes.
        auto* radio = new QRadioButton(text, box);
        radio->setObjectName(QString::fromLatin1(objectName));
        layout->addWidget(radio);
        // Appended in the order of the list, so when made starts empty an index in it is the
        // position of the choice.
        if (made)
            made->append(radio);
    }
    return box;
}

// Empty or non-numeric text leaves ok false and so takes the same branch as 0. For example "70000"
// becomes "65535", while a text already in range is not rewritten.
void clampPort(QLineEdit* edit)
{
    bool ok = false;
    const qlonglong value = edit->text().trimmed().toLongLong(&ok);
    if (!ok || value < 1)
        edit->setText(QStringLiteral("%1").arg(1));
    else if (value > 65535)
        edit->setText(QStringLiteral("%1").arg(65535));
}

QComboBox* comboBox(QWidget* page, const char* name)
{
    // Passing no least width leaves only the upper limit set below, so a short list may be
    // narrower than a field.
    QComboBox* box = choiceBox(page, name, {});
    box->setMaximumWidth(kFieldWidth);
    return box;
}

QComboBox* choiceBox(QWidget* page, const char* name, const QStringList& items, int minimumWidth)
{
    auto* box = new QComboBox(page);
    nameIt(box, name);
    if (minimumWidth > 0)
        box->setMinimumWidth(minimumWidth);
    box->addItems(items);
    return box;
}

void limitWidth(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* w : widgets)
        w->setMaximumWidth(kFieldWidth);
}

void setAllEnabled(std::initializer_list<QWidget*> widgets, bool enabled)
{
    for (QWidget* w : widgets)
        w->setEnabled(enabled);
}

QToolButton* button(QWidget* parent, const QString& text, const char* name)
{
    auto* b = new QToolButton(parent);
    nameIt(b, name);
    b->setText(text);
    return b;
}

QToolButton* commonButton(QWidget* parent, const QString& text, const char* name, Size size)
{
    QToolButton* button = formkit::button(parent, text, name);
    // Fixed holds the size whatever the text, while the other two let a button grow with a longer
    // translation.
    switch (size) {
    case Size::Fixed:
        button->setFixedSize(80, 35);
        break;
    case Size::AtLeast:
        button->setMinimumSize(80, 35);
        break;
    case Size::Small:
        button->setMinimumSize(70, 25);
        break;
    }
    return button;
}

Buttons applyOkCancel(QWidget* parent, const QString& apply, const QString& ok, const QString& cancel,
                      const Names& names, Size size)
{
    Buttons buttons;
    buttons.apply = commonButton(parent, apply, names.apply, size);
    buttons.ok = commonButton(parent, ok, names.ok, size);
    buttons.cancel = commonButton(parent, cancel, names.cancel, size);
    buttons.row = new QHBoxLayout;
    buttons.row->addStretch();
    // The order of this list is the order on screen, from left to right.
    for (QToolButton* button : {buttons.apply, buttons.ok, buttons.cancel})
        buttons.row->addWidget(button);
    return buttons;
}

// The column must be at least 1, since the frame goes to its left. With column 1 the frame is in
// column 0 and the buttons are in 1, 2 and 3.
Buttons applyOkCancelInGrid(QGridLayout* grid, int row, int column, QWidget* parent, const QString& apply,
                            const QString& ok, const QString& cancel, const char* frameName)
{
    auto* free = new QFrame(parent);
    if (frameName)
        free->setObjectName(QString::fromLatin1(frameName));
    // The expanding frame takes the spare width of the row, which pushes the buttons to the right.
    free->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    grid->addWidget(free, row, column - 1);
    Buttons buttons;
    buttons.apply = commonButton(parent, apply);
    buttons.ok = commonButton(parent, ok);
    buttons.cancel = commonButton(parent, cancel);
    grid->addWidget(buttons.apply, row, column);
    grid->addWidget(buttons.ok, row, column + 1);
    grid->addWidget(buttons.cancel, row, column + 2);
    return buttons;
}

void keepFormNames(std::initializer_list<QToolButton*> buttons)
{
    for (QToolButton* button : buttons) {
        // The name must be saved before the next line replaces it. For the same reason a button
        // should pass through here once: a second call would store "CommonToolButton" as its form
        // name.
        button->setProperty("formName", button->objectName());
        button->setObjectName(QStringLiteral("CommonToolButton"));
    }
}

} // namespace formkit
