#pragma once
// Widgets of the network pages' forms, made one way: named, without a context menu where the
// form says so, in a grid of label and field rows.
#include <QString>
#include <initializer_list>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace netform {

// The widest a field of a network page's form grows.
constexpr int kFieldWidth = 150;

QLineEdit* lineEdit(QWidget* page, const char* name, int minimumWidth = 150);
QLineEdit* passwordEdit(QWidget* page, const char* name, int minimumWidth = 150);
QLabel* label(QWidget* page, const char* name, const QString& text);
QCheckBox* checkBox(QWidget* page, const char* name, const QString& text);
// A label and a field in one row of the grid; returns the label.
QLabel* addRow(QGridLayout* grid, int row, QWidget* page, const char* labelName, const QString& text,
               QWidget* field);
// A port text read as a number: below 1 (empty included) becomes "1", above 65535 "65535".
void clampPort(QLineEdit* edit);
// A named combo box no wider than a field.
QComboBox* comboBox(QWidget* page, const char* name);
// Keeps each widget of the list no wider than a field.
void limitWidth(std::initializer_list<QWidget*> widgets);
// Enables or disables each widget of the list.
void setAllEnabled(std::initializer_list<QWidget*> widgets, bool enabled);

} // namespace netform
