#pragma once
// The program's settings files are read as every file of its folders (platform/fileguard).
#include <QString>

// The name to give QSettings for a settings file (fileguard::settingsPath): the path itself, or when
// something else than a regular file within the bound lies there (a pipe would block the reader
// forever) a name that reads as defaults and takes no write; the refusal is logged once per run.
QString settingsFile(const QString& path);
