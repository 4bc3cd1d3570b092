#pragma once
// Where the program keeps its files: the folder of the executable, or the folder named by
// PELKO_APP_DIR (the library reads the same variable, so tests give both one temporary folder).
#include <QString>

QString appDirectory();
