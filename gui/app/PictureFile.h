#pragma once
// Pictures read from files are read as every file of the program: only a regular file within the
// bound (platform/fileguard), so a pipe or a device named as a picture never blocks the reader.
#include <QByteArray>
#include <QImage>
#include <QString>

// The picture in the file; a null image when there is none, it does not decode or the file is
// refused. A refusal is logged, and problem (when given) receives it as one line.
QImage readPicture(const QString& path, QString* problem = nullptr);
// The picture in bytes read from a file; a null image when they do not decode.
QImage decodePicture(const QByteArray& bytes);
