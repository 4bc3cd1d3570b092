#include "tests/gui/emap/EMapTest.h"

#include "gui/emap/EMapDocument.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <cstring>
#include <tinyxml.h>

namespace emaptest {

QString writePicture(const QString& path, int width, int height, Qt::GlobalColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    return image.save(path, "PNG") ? path : QString();
}

QString xpath(const QString& file, const QString& expression)
{
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, file});
    if (!xmllint.waitForFinished(10000))
        return QStringLiteral("<xmllint did not finish>");
    return QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed();
}

std::unique_ptr<TiXmlDocument> documentOf(const QString& folder, const QByteArray& xml)
{
    auto document = std::make_unique<TiXmlDocument>(emap::mapFilePath(folder).toLocal8Bit().constData());
    document->Parse(xml.constData());
    return document;
}

namespace {

TiXmlElement* findBelow(TiXmlElement* element, const char* name, const QString& id)
{
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Value(), name) == 0 && emap::attributeText(child, "id") == id)
            return child;
        if (TiXmlElement* found = findBelow(child, name, id))
            return found;
    }
    return nullptr;
}

} // namespace

TiXmlElement* findElement(TiXmlDocument* document, const char* name, const QString& id)
{
    return document && document->RootElement() ? findBelow(document->RootElement(), name, id) : nullptr;
}

} // namespace emaptest
