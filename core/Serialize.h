// ZSerialize: the one format of saved state. Blocks of 32-bit words, each
// opened by a tag word (the tag's first four bytes, first byte lowest) and an
// id word. Every saved object has one function for both directions: SetMode,
// Start(tag, id), one Set per member (by name), End. In save mode Set appends
// the member's words; in load mode it takes them from the front of the block.
// File: N, the N block sizes in words, then the words of every block
// (little-endian). Names appear only in the "SaveData.txt" trace.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class ZBoolArray;
struct ZValue;

// The Windows RECT of saved members: four 32-bit edges.
struct RECT {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const RECT&) const = default;
};

class ZSerialize {
public:
    ZSerialize();

    void SetMode(bool save) { m_SaveMode = save; }
    bool IsSaveMode() const { return m_SaveMode; }
    void SetLog(bool on) { m_Trace = on; }
    void Clear();

    // Opens a block; false (and no block open) when a block is already open or,
    // in load mode, no block of that tag and id exists.
    bool Start(const char* tag, int32_t id = 0);
    void End();

    void Set(uint32_t& value, const char* name);
    void Set(int32_t& value, const char* name);
    void Set(std::string& value, const char* name);
    void Set(bool& value, const char* name);
    void Set(RECT& value, const char* name);
    void Set(std::vector<int32_t>* value, const char* name);
    void Set(std::vector<int64_t>* value, const char* name);
    void Set(std::vector<std::string>* value, const char* name);
    void Set(std::vector<ZValue>* value, const char* name);
    void Set(ZBoolArray* value, const char* name);
    void SetVarName(uint32_t& name);

    // Writes every block (append: after what the file holds; else the file is
    // replaced through a temporary file). False when nothing or not all was written.
    bool Save(const std::string& fileName, bool append);
    // Replaces the blocks with a file's blocks. offset: where the block data
    // begins; -1 takes it from the file's first word. A file whose sizes do not
    // fit its length is refused and the blocks stay as they were.
    bool Load(const std::string& fileName, int64_t offset);
    // Parses block data held in memory (what Load does after reading the file).
    bool LoadFromBytes(const uint8_t* data, std::size_t size, int64_t offset);
    // The file image Save writes; false when the blocks cannot be saved.
    bool BuildImage(std::vector<uint8_t>& out);
    // The trace lines of a file written ("● name ●") or read ("■ name ■"),
    // each followed by the block sizes; for writers that store the image
    // themselves (the save slots). Nothing while the trace is off.
    void TraceSaved(const std::string& fileName);
    void TraceLoaded(const std::string& fileName);

    static std::string FixedToText(int64_t value);
    static uint32_t TagWord(const char* tag);

    // For tests and tools.
    std::size_t BlockCount() const { return m_Blocks.size(); }
    const std::deque<uint32_t>& Block(std::size_t i) const { return m_Blocks[i]; }
    int CurrentBlock() const { return m_Current; }
    // Words left in the open block (0 when none is open); readers of counts
    // check them against this before they allocate.
    std::size_t RemainingWords() { return Remaining(); }
    // Trace writes of every serializer go to this file name (default "SaveData.txt").
    static void SetTraceFileName(const std::string& name);

private:
    using Block_t = std::deque<uint32_t>;
    Block_t* Open();  // the current block, or null
    bool TakeWord(uint32_t& w);
    void Put(uint32_t w);
    void PutString(const std::string& s);
    // Reads one string; false when its count promises more words than remain
    // (the count word is consumed, the string is "").
    bool TakeString(std::string& s);
    std::size_t Remaining();
    void Trace(const std::string& line);
    void ReportNoBlock(const char* errorText);
    bool EmptyOnLoad(const char* warningFormat, const char* name);

    std::deque<Block_t> m_Blocks;
    int m_Current = -1;
    bool m_SaveMode = false;
    bool m_Trace = false;
};
