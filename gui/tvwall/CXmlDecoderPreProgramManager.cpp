/*
 * Keeps named schemes of decoder windows in a table ordered by id and moves them between memory
 * and an XML file. load empties the table, remembers the path and reads the file; save rebuilds
 * the whole document from the table and writes it to that path, so it needs a load before it.
 * Adding a scheme changes memory only, while removing one also writes the file. The table owns its
 * schemes, and a pointer handed out lasts until the scheme is removed or the table is cleared.
 */
#include "gui/tvwall/CXmlDecoderPreProgramManager.h"

#include "gui/app/ProgramXml.h"
#include "gui/app/StoreNotice.h"

#include <QMutexLocker>
#include <algorithm>
#include <climits>
#include <tinyxml.h>

namespace {

// Decimal with an optional sign; reading stops at the first character that is not a digit and a
// value without digits is 0. Values past the 64-bit range saturate instead of wrapping.
long long parseNumber(const char* text)
{
    if (!text)
        return 0;
    bool negative = false;
    // The pointer moves past either sign, while the comparison still sees the sign itself.
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Tested before the multiplication, since signed overflow is undefined: up to this bound,
        // ten times the value plus a digit of 9 still fits.
        if (value > (LLONG_MAX - 9) / 10)
            break;
        value = value * 10 + (*text - '0');
    }
    return negative ? -value : value;
}

// The counterpart of fromLocal8Bit in readDocument; names survive a save and a load only while
// both use the same encoding.
QByteArray local8(const QString& text)
{
    return text.toLocal8Bit();
}

} // namespace

CXmlDecoderPreProgramManager::CXmlDecoderPreProgramManager() = default;

CXmlDecoderPreProgramManager::~CXmlDecoderPreProgramManager()
{
    clearPreProgram();
}

// The path is stored before the file is read, so after FileError the table is empty but save can
// still write there.
int CXmlDecoderPreProgramManager::load(const char* path)
{
    if (!path)
        return BadArgument;
    clearPreProgram();
    m_szPath = QByteArray(path);
    TiXmlDocument doc;
    if (!loadProgramXml(m_szPath, pelko::fileguard::userFileBound(QStringLiteral("DecoderXml.xml")), &doc) ||
        !doc.FirstChild())
        return FileError;
    return readDocument(&doc);
}

// Takes no lock itself; removePreProgram calls it with the mutex held. What the file has beyond
// the table's content is not carried over.
int CXmlDecoderPreProgramManager::save()
{
    if (m_szPath.isEmpty())
        return BadArgument;
    TiXmlDocument doc;
    writeDocument(&doc);
    int error = 0;
    const bool kept =
        pelko::xmlguard::save(doc, m_szPath.constData(), pelko::xmlguard::Access::Umask, &error);
    // A write the folder did not keep is told to the user, once until the file is written again.
    CStoreNotice::fileWritten(QStringLiteral("tvwall"), QString::fromLocal8Bit(m_szPath), kept, error);
    return kept ? Ok : FileError;
}

// Adds to the table scheme by scheme. An error return drops the scheme being read, but those
// entered before it stay.
int CXmlDecoderPreProgramManager::readDocument(TiXmlDocument* doc)
{
    if (!doc)
        return BadArgument;
    TiXmlElement* root = doc->FirstChildElement("PPRPROGRAM");
    if (!root)
        return NoRoot;
    for (TiXmlElement* program = root->FirstChildElement("PROGRAM"); program;
         program = program->NextSiblingElement("PROGRAM")) {
        const char* id = program->Attribute("id");
        if (!id)
            return MissingAttribute;
        const char* name = program->Attribute("name");
        if (!name)
            return MissingText;
        const char* used = program->Attribute("used");
        if (!used)
            return MissingAttribute;
        // An empty name ends the schemes: nothing after it is read.
        if (!*name)
            break;
        auto* scheme = new sPreProgram;
        scheme->id = uint32_t(parseNumber(id));
        scheme->name = QString::fromLocal8Bit(name);
        scheme->used = parseNumber(used) != 0;
        for (TiXmlElement* wnd = program->FirstChildElement("WND"); wnd;
             wnd = wnd->NextSiblingElement("WND")) {
            const char* devId = wnd->Attribute("devID");
            const char* wndName = devId ? wnd->Attribute("name") : nullptr;
            if (!devId || !wndName) {
                // Until the table takes the scheme it belongs to this function, so the error
                // returns inside this loop delete it.
                delete scheme;
                return MissingText;
            }
            const char* edges[4] = {wnd->Attribute("left"), wnd->Attribute("top"), wnd->Attribute("right"),
                                    wnd->Attribute("bottom")};
            if (std::find(std::begin(edges), std::end(edges), nullptr) != std::end(edges)) {
                delete scheme;
                return MissingAttribute;
            }
            auto* window = new sPreProgramWnd;
            window->devID = long(parseNumber(devId));
            window->name = QString::fromLocal8Bit(wndName);
            window->left = int(parseNumber(edges[0]));
            window->top = int(parseNumber(edges[1]));
            window->right = int(parseNumber(edges[2]));
            window->bottom = int(parseNumber(edges[3]));
            scheme->windows.append(window);
        }
        // A later scheme of the same id takes the place of the earlier one.
        auto it = m_mapPreProgram.find(scheme->id);
        if (it != m_mapPreProgram.end()) {
            delete it->second;
            it->second = scheme;
        } else {
            m_mapPreProgram.emplace(scheme->id, scheme);
        }
        TiXmlElement* global = root->FirstChildElement("GLOBAL");
        if (!global) {
            m_nNextIndex = 1;
        } else {
            const char* index = global->Attribute("index");
            if (!index)
                return MissingAttribute;
            // Parsed in 64 bits and clamped, so narrowing to int cannot wrap. A value that is too
            // low does no harm: addPreProgram raises it to at least 1 and above the ids in use.
            m_nNextIndex = int(std::clamp<long long>(parseNumber(index), INT_MIN, INT_MAX));
        }
    }
    return Ok;
}

// LinkEndChild hands each element to its parent, so the document frees them all and nothing is
// deleted here.
int CXmlDecoderPreProgramManager::writeDocument(TiXmlDocument* doc)
{
    if (!doc)
        return BadArgument;
    doc->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("PPRPROGRAM");
    doc->LinkEndChild(root);
    for (const auto& [id, scheme] : m_mapPreProgram) {
        auto* program = new TiXmlElement("PROGRAM");
        // Written as text because TinyXML's integer overload takes an int, which would turn an id
        // above INT_MAX negative.
        program->SetAttribute("id", QByteArray::number(id).constData());
        program->SetAttribute("name", local8(scheme->name).constData());
        program->SetAttribute("used", scheme->used ? 1 : 0);
        for (const sPreProgramWnd* window : std::as_const(scheme->windows)) {
            // Such windows stay in the scheme in memory but are gone after the next load; a device
            // id of 0 is written.
            if (!window || window->isEmpty() || window->devID < 0)
                continue;
            auto* wnd = new TiXmlElement("WND");
            wnd->SetAttribute("devID", QByteArray::number(qlonglong(window->devID)).constData());
            wnd->SetAttribute("name", local8(window->name).constData());
            wnd->SetAttribute("left", window->left);
            wnd->SetAttribute("top", window->top);
            wnd->SetAttribute("right", window->right);
            wnd->SetAttribute("bottom", window->bottom);
            program->LinkEndChild(wnd);
        }
        root->LinkEndChild(program);
    }
    auto* global = new TiXmlElement("GLOBAL");
    global->SetAttribute("index", m_nNextIndex);
    root->LinkEndChild(global);
    return Ok;
}

// The caller must hold the mutex. Names are compared exactly, so "Wall" and "wall" count as
// different.
bool CXmlDecoderPreProgramManager::hasNameLocked(const QString& name) const
{
    for (const auto& entry : m_mapPreProgram) {
        if (entry.second->name == name)
            return true;
    }
    return false;
}

// A name already in use gets a number: with "Wall" and "Wall 1" present, "Wall" becomes "Wall 2".
// The returned scheme belongs to the table and is not in the file until save is called.
sPreProgram* CXmlDecoderPreProgramManager::addPreProgram(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    QString chosen = name;
    for (int n = 1; hasNameLocked(chosen); ++n)
        chosen = QStringLiteral("%1 %2").arg(name).arg(n);
    // The counter may lag behind the table (a file without GLOBAL, or one written elsewhere): the
    // new id lies above every id in use, so no scheme is displaced.
    long long id = std::max(1, m_nNextIndex);
    // With the counter at 3 and a highest id of 7, the new id is 8 and the counter becomes 9. The
    // cast comes before the addition, so the largest 32-bit id does not wrap to 0.
    if (!m_mapPreProgram.empty())
        id = std::max<long long>(id, (long long)m_mapPreProgram.rbegin()->first + 1);
    // One below INT_MAX, so that id + 1 still fits the int counter.
    if (id > INT_MAX - 1) {
        m_szError = QStringLiteral("no scheme id left");
        return nullptr;
    }
    auto* scheme = new sPreProgram;
    scheme->id = uint32_t(id);
    scheme->name = chosen;
    m_mapPreProgram.emplace(scheme->id, scheme);
    m_nNextIndex = int(id + 1);
    return scheme;
}

bool CXmlDecoderPreProgramManager::removePreProgram(int id)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_mapPreProgram.find(uint32_t(id));
    if (it == m_mapPreProgram.end()) {
        m_szError = QStringLiteral("no scheme %1").arg(id);
        return false;
    }
    // The scheme goes only once the file is written without it: a write the folder refuses leaves
    // it in the table, at its address, as the file still has it.
    sPreProgram* scheme = it->second;
    // Erased before saving because save writes whatever the table holds.
    m_mapPreProgram.erase(it);
    // Only FileError undoes the removal. Without a path save returns BadArgument, and the scheme
    // is removed from memory alone.
    if (save() == FileError) {
        m_mapPreProgram.emplace(scheme->id, scheme);
        m_szError = QStringLiteral("scheme %1 not removed: the file was not written").arg(id);
        return false;
    }
    delete scheme;
    return true;
}

bool CXmlDecoderPreProgramManager::hasPreProgramName(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    return hasNameLocked(name);
}

// The lock covers the lookup, not the later use of the pointer, which the caller must not delete.
sPreProgram* CXmlDecoderPreProgramManager::findPreProgram(uint32_t id)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_mapPreProgram.find(id);
    return it == m_mapPreProgram.end() ? nullptr : it->second;
}

// Names read from a file are not checked for duplicates; if two schemes share one, the lower id is
// returned.
sPreProgram* CXmlDecoderPreProgramManager::findPreProgramByName(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    for (const auto& entry : m_mapPreProgram) {
        if (entry.second->name == name)
            return entry.second;
    }
    return nullptr;
}

// Makes every scheme pointer handed out earlier invalid, and so does load, which calls it. It
// takes no lock.
void CXmlDecoderPreProgramManager::clearPreProgram()
{
    for (auto& entry : m_mapPreProgram)
        delete entry.second;
    m_mapPreProgram.clear();
}
