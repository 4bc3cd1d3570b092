#pragma once
// Widgets of the network pages' forms, made one way: named, without a context menu where the
// form says so, in a grid of label and field rows.
#include <QString>
#include <initializer_list>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace netform {

QLineEdit* lineEdit(QWidget* page, const char* name, int minimumWidth = 150);
QLineEdit* passwordEdit(QWidget* page, const char* name, int minimumWidth = 150);
QLabel* label(QWidget* page, const char* name, const QString& text);
QCheckBox* checkBox(QWidget* page, const char* name, const QString& text);
// A label and a field in one row of the grid; returns the label.
QLabel* addRow(QGridLayout* grid, int row, QWidget* page, const char* labelName, const QString& text,
               QWidget* field);
// A port text read as a number: below 1 (empty included) becomes "1", above 65535 "65535".
void clampPort(QLineEdit* edit);
// Enables or disables each widget of the list.
void setAllEnabled(std::initializer_list<QWidget*> widgets, bool enabled);

} // namespace netform
