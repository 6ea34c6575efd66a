// Built-in files: a data-file name beginning with ':' names a text file held
// in memory as a list of lines. ZProxyFiles is the one process-wide table (the
// default script, menus, choice dialogs and an empty animation, plus the files
// the mini game writes at run time); ZProxyFileReader serves ':' names from it
// and hands every other name to the resource-file reader.
#pragma once
#include <string>
#include <vector>

#include "core/ResourceFile.h"

class ZSerialize;

struct ZProxyFile {
    std::string FileName;            // lower case, beginning with ':'
    std::vector<std::string> Lines;  // CP932, without line ends
};

class ZProxyFiles {
public:
    ZProxyFiles();  // the built-in list, not modified
    static ZProxyFiles& Instance();

    // -1 empty name, -2 not a ':' name; else the (emptied or new) entry's index.
    int FindOrAddProxyFile(const std::string& name);
    void AppendProxyLine(int index, const std::string& line);
    void AppendProxyLineF(int index, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Index of the entry of a ':' name (compared lower-case), -1 when none.
    int Find(const std::string& name) const;

    // Block "FPX": the entries when the table was changed after start-up, else a count of 0.
    void SaveState(ZSerialize& s);
    void LoadState(ZSerialize& s);
    bool IsModified() const { return m_Modified; }

    std::vector<ZProxyFile> m_Proxy;

private:
    bool m_Modified = false;
};

class ZProxyFileReader : public ZResourceFile {
public:
    explicit ZProxyFileReader(ZProxyFiles* table = nullptr);  // null: the process-wide table

    using ZResourceFile::Open;
    // -1 empty name; a ':' name: 0 found, 7 no such built-in file; any other
    // name: ReadWithSearchList's code.
    int Open(const std::string& name);
    // 0 a line, 1 no more lines, 2 the line does not fit the buffer (not consumed),
    // 3 the built-in file is gone. Disk files read CR LF lines as ReadTextLine does.
    int ReadLine(char* buffer, int capacity);
    int ReadLine(std::string& line);  // without a length limit
    int Close() override;
    int FileIndex() const { return m_FileIndex; }

private:
    ZProxyFiles& Table() const;
    const ZProxyFile* Entry() const;
    ZProxyFiles* m_Table;
    int m_FileIndex = -1;
    int m_LineCounter = 0;
};
