#pragma once
// The one way the configuration pages build their forms: named labels and fields, bounded number
// fields, IPv4 address fields, password fields, check rows, and the row of Apply / OK / Cancel
// (with Default and Refresh where a page has them) of the skin's "CommonToolButton" look. Texts
// come translated from the page, so each keeps its own translation context.
//
//     QLineEdit* port = formkit::numberEdit(this, "lineEditPort", 1, 65535, tr("Port"));
//     formkit::addRow(grid, 0, this, "labelPort", tr("Port"), port);
//     const formkit::Buttons buttons = formkit::applyOkCancel(this, tr("Apply"), tr("OK"), tr("Cancel"));
//     layout->addLayout(buttons.row);
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QWidget;

namespace formkit {

// Every widget's name may be null: the widget then has none.

// The widest a field of a network page's form grows, and the least width of its fields.
constexpr int kFieldWidth = 150;

// Whether a field offers the edit's own context menu.
enum class Menu
{
    None,
    Own
};

// A named line edit at least minimumWidth wide (0: no least width).
QLineEdit* lineEdit(QWidget* page, const char* name, int minimumWidth = kFieldWidth, Menu menu = Menu::None);
// The same in password echo mode.
QLineEdit* passwordEdit(QWidget* page, const char* name, int minimumWidth = kFieldWidth,
                        Menu menu = Menu::None);
// The same holding whole numbers from bottom to top that cannot be typed past top; fieldName is how a
// save's refusal names it (see kit::boundedNumberRefusal).
QLineEdit* numberEdit(QWidget* page, const char* name, int bottom, int top, const QString& fieldName,
                      int minimumWidth = kFieldWidth, Menu menu = Menu::None);
// The same holding an IPv4 address: four parts of 0 to 255 in the mask "000.000.000.000".
QLineEdit* ipEdit(QWidget* page, const char* name, int minimumWidth = kFieldWidth);

// Makes an edit made elsewhere an IPv4 address field, or a password field.
void makeIPv4Field(QLineEdit* edit);
void makePasswordField(QLineEdit* edit);

QLabel* label(QWidget* page, const char* name, const QString& text);
QCheckBox* checkBox(QWidget* page, const char* name, const QString& text);
// A label and a field side by side in a row of the grid from column on; returns the label.
QLabel* addRow(QGridLayout* grid, int row, QWidget* page, const char* labelName, const QString& text,
               QWidget* field, int column = 0);
// The same with a row of fields (see besides) in the field's place.
QLabel* addRow(QGridLayout* grid, int row, QWidget* page, const char* labelName, const QString& text,
               QLayout* fields, int column = 0);
// A field with a value, a unit or a hint beside it, and free room after them.
QHBoxLayout* besides(QWidget* field, QWidget* extra);
// A titled box of named radio buttons (name, text) one under the other, at least a field wide;
// the buttons are appended to made.
QGroupBox* radioBox(QWidget* page, const char* name, const QString& title,
                    std::initializer_list<std::pair<const char*, QString>> radios, QList<QWidget*>* made);

// A port text read as a number: below 1 (empty included) becomes "1", above 65535 "65535".
void clampPort(QLineEdit* edit);
// A named combo box no wider than a field.
QComboBox* comboBox(QWidget* page, const char* name);
// A named combo box of the items, at least minimumWidth wide (0: no least width).
QComboBox* choiceBox(QWidget* page, const char* name, const QStringList& items, int minimumWidth = 0);
// Keeps each widget of the list no wider than a field.
void limitWidth(std::initializer_list<QWidget*> widgets);
// Enables or disables each widget of the list.
void setAllEnabled(std::initializer_list<QWidget*> widgets, bool enabled);

// A named tool button with its text, of the size its text needs.
QToolButton* button(QWidget* parent, const QString& text, const char* name);
// How big a button is: exactly 80 x 35, at least that, or, for a dialog's small buttons, at
// least 70 x 25.
enum class Size
{
    Fixed,
    AtLeast,
    Small
};
// A tool button of the skin's "CommonToolButton" look (or of the name given).
QToolButton* commonButton(QWidget* parent, const QString& text, const char* name = "CommonToolButton",
                          Size size = Size::Fixed);

// The object names of a row's buttons; each is "CommonToolButton" unless a page relies on another.
struct Names
{
    const char* apply = "CommonToolButton";
    const char* ok = "CommonToolButton";
    const char* cancel = "CommonToolButton";
};

struct Buttons
{
    QToolButton* apply = nullptr;
    QToolButton* ok = nullptr;
    QToolButton* cancel = nullptr;
    // Free room, then the buttons from the left; the page places it.
    QHBoxLayout* row = nullptr;
};
// The Apply, OK and Cancel buttons, in a row after free room.
Buttons applyOkCancel(QWidget* parent, const QString& apply, const QString& ok, const QString& cancel,
                      const Names& names = Names(), Size size = Size::AtLeast);
// The same buttons in the grid's row from column on, after a free frame in column - 1 (the frame's
// name, when given, is frameName).
Buttons applyOkCancelInGrid(QGridLayout* grid, int row, int column, QWidget* parent, const QString& apply,
                            const QString& ok, const QString& cancel, const char* frameName = nullptr);

// Gives each button the skin's "CommonToolButton" name and keeps the name it had, the form's own,
// in its "formName" property, by which the page's callers tell the buttons apart.
void keepFormNames(std::initializer_list<QToolButton*> buttons);

} // namespace formkit
