// ZPassedLine: the read marks of the scenario scripts. One bit per compiled
// line of every ".zsn" file loaded, kept across runs in the read-marks file
// (one "IPL" block). The line loader registers each script and the fetch
// tests and sets the bit of every line it hands to the executor, so a message
// window can skip text the player has seen before.
#pragma once
#include <string>
#include <vector>

#include "core/BoolArray.h"
#include "script/ScriptFile.h"

class ZSerialize;

class ZPassedLine : public ZReadMarks {
public:
    // fileName: the read-marks file; "" keeps the marks for this run only.
    explicit ZPassedLine(std::string fileName = std::string());
    // Stops being the line loader's read marks when it still is.
    ~ZPassedLine() override;
    ZPassedLine(const ZPassedLine&) = delete;
    ZPassedLine& operator=(const ZPassedLine&) = delete;

    // The index of the lower-cased name; a known name whose line count changed
    // loses its marks, a new name gets lineCount clear bits.
    int Register(const std::string& name, int lineCount) override;
    // False beyond the file's lines; a bad index goes to the kit's error log.
    bool IsPassed(int index, int line) override;
    // Ignored beyond the file's lines; a bad index goes to the kit's error log.
    void SetPassed(int index, int line) override;

    // Replaces the marks with the file's. A missing file changes nothing and
    // says nothing; a file that exists but cannot be read changes nothing
    // either (a warning line says so) and SaveFile replaces it. False unless
    // the marks were read.
    bool LoadFile();
    // Writes every registered file's marks, replacing the file through a
    // temporary one. False when there is no file name or the write failed
    // (one line on stderr and in the kit's error log names the file and why).
    bool SaveFile();

    // The "IPL" block. Loading checks every count and size against the words
    // the block holds; a damaged block changes nothing and gives false.
    void SaveBlock(ZSerialize& serializer);
    bool LoadBlock(ZSerialize& serializer);

    const std::string& FileName() const { return m_FileName; }
    int FileCount() const { return static_cast<int>(m_Names.size()); }
    const std::string& RegisteredName(int index) const { return m_Names[static_cast<std::size_t>(index)]; }
    const ZBoolArray& Marks(int index) const { return m_Marks[static_cast<std::size_t>(index)]; }

private:
    // Both directions of the block over the given vectors; in load mode false
    // as soon as something does not fit.
    static bool SerializeIPL(ZSerialize& s, std::vector<std::string>& names, std::vector<ZBoolArray>& marks);
    bool ValidIndex(int index) const;

    std::string m_FileName;
    std::vector<std::string> m_Names;
    std::vector<ZBoolArray> m_Marks;
};

// The engine-wide read marks, created by the system start-up and deleted by
// its shutdown (null outside).
extern ZPassedLine* g_PassedLine;
