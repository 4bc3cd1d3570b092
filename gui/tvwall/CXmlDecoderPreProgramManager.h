#pragma once
// The TV-wall schemes of the logged-in user and their file DecoderXml.xml in the user's folder. A
// scheme is a named layout: for each decoder placed on the wall, the rectangle it covers. The page
// loads the file once, the wall edits the records in place, and the page writes the whole file on
// "save" and when a scheme is deleted. Records stay at fixed addresses until they are removed. A
// write the folder does not keep is told to the user (CStoreNotice, store "tvwall").
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <cstdint>
#include <map>

class TiXmlDocument;

// One decoder rectangle (the file's WND element), in wall units; right and bottom are inclusive.
struct sPreProgramWnd
{
    long devID = 0;
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    QString name;

    bool isEmpty() const { return right == left - 1 && bottom == top - 1; }
};

// One scheme (the file's PROGRAM element); owns its rectangles.
struct sPreProgram
{
    sPreProgram() = default;
    sPreProgram(const sPreProgram&) = delete;
    sPreProgram& operator=(const sPreProgram&) = delete;
    ~sPreProgram() { qDeleteAll(windows); }

    uint32_t id = 0;
    QString name;
    bool used = false;
    QList<sPreProgramWnd*> windows;
};

class CXmlDecoderPreProgramManager
{
public:
    // Result codes of the file operations.
    enum
    {
        Ok = 0,
        BadArgument = -101,
        FileError = -102,
        NoRoot = -201,
        MissingAttribute = -401,
        MissingText = -402,
    };
    using PreProgramMap = std::map<uint32_t, sPreProgram*>;

    CXmlDecoderPreProgramManager();
    virtual ~CXmlDecoderPreProgramManager();
    CXmlDecoderPreProgramManager(const CXmlDecoderPreProgramManager&) = delete;
    CXmlDecoderPreProgramManager& operator=(const CXmlDecoderPreProgramManager&) = delete;

    // Empties the table, keeps the path (any length) and reads the file.
    int load(const char* path);
    // Writes the whole table to the kept path; FileError when the file was not written (it then
    // holds what it held).
    int save();
    int readDocument(TiXmlDocument* doc);
    int writeDocument(TiXmlDocument* doc);

    // A new scheme with a free name ("name", else "name n") and an id above every id in the table.
    sPreProgram* addPreProgram(const QString& name);
    // Deletes the scheme of that id and writes the file; false when there is none, or when the file
    // was not written (the scheme then stays, as the file still has it).
    bool removePreProgram(int id);
    bool hasPreProgramName(const QString& name);
    sPreProgram* findPreProgram(uint32_t id);
    sPreProgram* findPreProgramByName(const QString& name);
    void clearPreProgram();
    const PreProgramMap& preProgramMap() const { return m_mapPreProgram; }

    int nextIndex() const { return m_nNextIndex; }
    QByteArray path() const { return m_szPath; }
    QString lastError() const { return m_szError; }

private:
    bool hasNameLocked(const QString& name) const;

    QMutex m_mutex;
    QByteArray m_szPath;
    PreProgramMap m_mapPreProgram;
    int m_nNextIndex = 1;
    QString m_szError;
};
