/*
 * Loads a picture in two steps: the guarded read brings the whole file into memory, then
 * QImageReader decodes those bytes without touching the file.
 */
#include "gui/app/PictureFile.h"

#include "gui/app/AppLog.h"
#include "platform/fileguard/FileGuard.h"

#include <QBuffer>
#include <QImageReader>

QImage readPicture(const QString& path, QString* problem)
{
    QByteArray bytes;
    const pelko::fileguard::Outcome read =
        pelko::fileguard::readRegularFile(path, pelko::fileguard::kPictureFileBytes, &bytes);
    // Only a refusal is logged and reported; a file that is otherwise not loaded gives a null
    // image and leaves problem unchanged.
    if (read.refused()) {
        const QString line = read.report(QStringLiteral("Picture"), path);
        qCWarning(lcTarvo).noquote() << line;
        if (problem)
            *problem = line;
        return {};
    }
    return read.loaded() ? decodePicture(bytes) : QImage();
}

QImage decodePicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}
