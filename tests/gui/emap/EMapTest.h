#pragma once
// Helpers of the e-map tests: documents and pictures in a temporary folder laid out as a user's
// folder (map.xml beside maps/), and the file read back with xmllint.
#include <QPoint>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class TiXmlDocument;
class TiXmlElement;

namespace emaptest {

// A picture file of the size, written as PNG; its path.
QString writePicture(const QString& path, int width, int height, Qt::GlobalColor colour = Qt::darkCyan);
// The file's nodes at the XPath, as xmllint prints them (empty when nothing matches).
QString xpath(const QString& file, const QString& expression);
// A document on <folder>/map.xml made of the XML text, with the file name set for saving.
std::unique_ptr<TiXmlDocument> documentOf(const QString& folder, const QByteArray& xml);
// The first element below the root whose name and "id" match, at any depth.
TiXmlElement* findElement(TiXmlDocument* document, const char* name, const QString& id);

} // namespace emaptest
