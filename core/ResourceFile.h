// ZResourceFile: the one reader of data files. A name is resolved against the
// process-wide base directory and read whole from a plain file or from a member
// of a folder archive in one of its parent folders; data that begins with the
// "ZPK1" marker is unscrambled as it is read. The bytes are then served as a
// block, as CR LF lines or byte by byte.
//
// Names from game data are CP932 with '\' or '/' between folders; they are
// matched case-insensitively against the file system, and a name that would
// leave the base folder is refused (logged, "not found"). A name beginning
// with '!' is never a memory reference: the engine hands memory in with
// ReadMemory. Absolute OS paths are honoured only below the base directory or
// a folder the engine registered with AddTrustedFolder (the temporary folder
// is one); any other leading '/' is dropped, as for every relative name.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vld {
class RandomAccessFile;
}

// The abstract file interface: the operations every file reader offers.
class IResourceFile {
public:
    virtual ~IResourceFile() = default;
    virtual int Open(const std::string& name, const char* mode) = 0;
    virtual int Write(const std::string& name, const void* bytes, uint32_t length) = 0;
    virtual int WriteString(const std::string& text) = 0;
    virtual int Close() = 0;
    virtual std::FILE* GetFilePointer() = 0;
    virtual int ReadWithSearchList(const std::string& name) = 0;
    virtual int ExistsWithSearchList(const std::string& name) = 0;
    virtual std::string GetFileName() const = 0;
    virtual std::string GetNameOnly() const = 0;
    virtual std::string GetSuffix() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint32_t GetSize() const = 0;
    virtual int ReadTextLine(std::string& line) = 0;
    virtual int ReadTextLine(char* buffer, int capacity) = 0;
    virtual int ReadQuotedBlock(char* output, int lineCapacity) = 0;
    virtual const uint8_t* Rewind() = 0;
    virtual int ReadBytes(void* destination, uint32_t count) = 0;
    virtual int SaveTo(const std::string& name) = 0;
    virtual int ScrambleData() = 0;
    virtual int RemoveFile(const std::string& name) = 0;
    virtual int CreateTemporary() = 0;
    virtual int ReadToVector(const std::string& name, std::vector<uint8_t>& out) = 0;
    virtual int WriteLines(const std::string& name, const std::vector<std::string>& lines) = 0;
    virtual int WriteVector(const std::string& name, const std::vector<uint8_t>& bytes) = 0;
};

class ZResourceFile : public IResourceFile {
public:
    ZResourceFile();
    ~ZResourceFile() override;
    ZResourceFile(const ZResourceFile&) = delete;
    ZResourceFile& operator=(const ZResourceFile&) = delete;

    // Opens the resolved name as a stdio stream. 0 ok, 1 failure.
    int Open(const std::string& name, const char* mode) override;
    // Writes a whole file (through a temporary file renamed into place).
    // 0 ok, 1 cannot create, 2 write failed, 3 sync/close/rename failed.
    int Write(const std::string& name, const void* bytes, uint32_t length) override;
    // To the stream of Open: 0 ok, 1 write failed, -1 no stream.
    int WriteString(const std::string& text) override;
    int Close() override;
    std::FILE* GetFilePointer() override { return m_Stream; }
    int ReadWithSearchList(const std::string& name) override;
    int ExistsWithSearchList(const std::string& name) override;
    std::string GetFileName() const override { return m_FileName; }
    std::string GetNameOnly() const override { return FileNameOnly(m_FileName); }
    std::string GetSuffix() const override { return FileSuffix(m_FileName); }
    // The file's bytes (after the "ZPK1" marker when scrambled), followed by one NUL.
    const uint8_t* GetData() const override;
    uint32_t GetSize() const override;
    // Next line ending in CR LF (a lone CR or LF stays in the line).
    // 0 a line, 1 at the end, 3 nothing read; the buffer form returns 2 when
    // capacity - 1 bytes filled the buffer (the rest of the line comes next).
    int ReadTextLine(std::string& line) override;
    int ReadTextLine(char* buffer, int capacity) override;
    int ReadQuotedBlock(char* output, int lineCapacity) override;
    const uint8_t* Rewind() override;
    // 0 ok, 1 at the end or fewer than count bytes left (nothing copied), 2 no data.
    int ReadBytes(void* destination, uint32_t count) override;
    int SaveTo(const std::string& name) override;
    // Replaces the held data by its scrambled form, "ZPK1" marker first. 0 ok, 1 nothing done.
    int ScrambleData() override;
    // 0 deleted, 1 not deleted, -1 empty name.
    int RemoveFile(const std::string& name) override;
    // Gives the held bytes a name on disk (GetFileName) for services that need
    // a real file; a copy made here is deleted by the next Close.
    // 0 ok, 1 no data, 2 the copy could not be written.
    int CreateTemporary() override;
    int ReadToVector(const std::string& name, std::vector<uint8_t>& out) override;
    // 0 ok, 1 cannot open, 2 a write failed.
    int WriteLines(const std::string& name, const std::vector<std::string>& lines) override;
    int WriteVector(const std::string& name, const std::vector<uint8_t>& bytes) override;

    // Reads a whole file. 0 ok; -1 empty name; 1 not found (or refused);
    // 2 size query failed; 3 no memory or a size that cannot be right;
    // 4 read failed (also a damaged archive member); 5 close failed.
    int Read(const std::string& name);
    // The engine's own way to serve a block of its memory as a file; the block
    // is not copied and must outlive the use. `label` becomes the file name.
    int ReadMemory(const void* data, uint32_t size, const std::string& label = std::string());
    // The lookup of Read without reading: 0 found, 1 not found, 2 size query failed, -1 empty name.
    int Exists(const std::string& name);

    bool IsScrambled() const { return m_Scrambled; }
    bool IsFromArchive() const { return m_FromArchive; }

    // Path functions (CP932 aware: the second byte of a double-byte letter is never a separator).
    // The OS path of a name, "" when the name is refused.
    static std::string ResolvePath(const std::string& name);
    static std::string BaseDirectory();
    static void SetBaseDirectory(const std::string& path);
    static void ResetBaseDirectory();  // from the current directory
    static void AddTrustedFolder(const std::string& path);
    static int ParentDirectory(std::string& path);
    static std::string FileNameOnly(const std::string& path);
    static std::string FileSuffix(const std::string& path);
    static void LowerCaseName(std::string& name);
    static int TempFileName(std::string& name);
    // Game-data names use '\' or '/' between folders; this gives '/' only.
    static std::string ToSlashes(const std::string& name);

private:
    void ReleaseData();
    // Fills m_Owned from the name's plain file or archive member.
    int LoadFrom(const std::string& name, bool readData);
    void TakeOwned();

    std::FILE* m_Stream = nullptr;
    std::vector<uint8_t> m_Owned;     // size + 1 bytes, the last one 0
    const uint8_t* m_Data = nullptr;  // m_Owned's bytes or a memory block
    uint32_t m_Size = 0;
    const uint8_t* m_Cursor = nullptr;
    std::string m_FileName;
    bool m_Scrambled = false;
    bool m_TemporaryCopy = false;
    bool m_FromArchive = false;
    bool m_MemoryReference = false;
};

// A data file read piece by piece at offsets instead of whole, for files too
// large to hold (movies). The name is found as ZResourceFile::Read finds it:
// a plain file first, then a member of a folder archive. A plain file and a
// member stored as it is are read from the disk at each request, and a
// scrambled one is unscrambled piece by piece (the scramble step works on
// each byte alone). An LZSS-compressed member cannot be entered at an offset
// without decoding all that comes before it, so it is decoded whole once and
// held; movies are seldom packed so (LZSS gains next to nothing on them).
class ZResourceStream {
public:
    ZResourceStream();
    ~ZResourceStream();
    ZResourceStream(const ZResourceStream&) = delete;
    ZResourceStream& operator=(const ZResourceStream&) = delete;

    // The codes of ZResourceFile::Read.
    int Open(const std::string& name);
    void Close();
    bool IsOpen() const { return m_Open; }
    // The file's bytes as ZResourceFile::GetSize counts them (no scramble marker).
    uint64_t Size() const { return m_Size; }
    // Copies up to n bytes from `offset`: the count, 0 at or past the end, -1
    // when reading failed.
    int64_t ReadAt(uint64_t offset, void* buffer, std::size_t n);
    bool IsScrambled() const { return m_Scrambled; }
    bool IsFromArchive() const { return m_FromArchive; }
    // Bytes of the file held in memory: 0 unless a compressed member was decoded.
    std::size_t HeldBytes() const { return m_Held.size(); }

private:
    std::unique_ptr<vld::RandomAccessFile> m_File;
    uint64_t m_Start = 0;  // where the bytes begin in m_File or m_Held
    uint64_t m_Size = 0;
    std::vector<uint8_t> m_Held;
    bool m_Open = false;
    bool m_Scrambled = false;
    bool m_FromArchive = false;
};
