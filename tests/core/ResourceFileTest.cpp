/*
 * Exercises the loader that maps game file names to paths below one base directory and holds the
 * content in memory, along with the file replacement used for writing. Put lays out raw files,
 * Read resolves the name, loads the bytes and decodes scrambled ones, and the line and byte
 * readers then advance through the data. Writes and removals use the same name resolution. One
 * object is often reused, since each load replaces what it held. Zero means success throughout,
 * but the other codes differ from method to method.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/Log.h"
#include "tests/core/DataFileFixture.h"

using ResourceFileTest = DataFileTest;

TEST_F(ResourceFileTest, ResolverMatchesGameNames) {
    Put("Data/Sub/File.TXT", "A");
    Put("表/a.txt", "B");               // UTF-8 on disk; 表 is 0x95 0x5C in CP932
    // The second byte, 0x41, is also ASCII A. Folding case byte by byte would turn the name into a
    // different character.
    Put("\x83\x41.txt", "C");           // a name kept as raw CP932 bytes (ア)
    Put("Data/readme", "D");
    // The name is a std::string so that one case can carry a NUL: its length of 20 covers
    // Data/readme (11), the NUL and the 8 bytes behind it. Cut at the NUL, it would wrongly find
    // Data/readme.
    struct Case {
        std::string name;
        int code;
        const char* data;
    } cases[] = {
        {"Data\\Sub\\File.txt", 0, "A"},
        {"data/sub/file.txt", 0, "A"},
        {"DATA\\SUB\\FILE.TXT", 0, "A"},
        {".\\Data\\.\\Sub\\..\\Sub\\File.TXT", 0, "A"},
        {"\\Data\\Sub\\File.TXT", 0, "A"},  // a leading separator is dropped
        {JP("表\\a.txt"), 0, "B"},         // 0x5C as a second byte is no separator
        {JP("表/A.TXT"), 0, "B"},
        {JP("ア.txt"), 0, "C"},
        {"Data/README", 0, "D"},
        {"Data/missing.txt", 1, ""},
        {"..\\outside.txt", 1, ""},
        {"Data/../../outside.txt", 1, ""},
        {"!1000,10", 1, ""},  // never a memory reference
        {std::string("Data/readme\0/../../x", 20), 1, ""},
        {"", -1, ""},
    };
    for (const auto& c : cases) {
        ZResourceFile f;
        EXPECT_EQ(f.Read(c.name), c.code) << vld::Cp932ToUtf8(c.name);
        // A failed read must leave no data behind, so the failing cases expect an empty string.
        EXPECT_EQ(DataOf(f), c.data) << vld::Cp932ToUtf8(c.name);
        if (!c.name.empty()) {
            EXPECT_EQ(f.Exists(c.name), c.code) << vld::Cp932ToUtf8(c.name);
        }
    }
}

TEST_F(ResourceFileTest, NameLeavingTheBaseIsRefusedWithALogLine) {
    Put("in.txt", "x");
    ScopedLogCapture cap;
    ZResourceFile f;
    // The first .. only cancels sub, the second climbs above the base. The code is the same 1 as
    // for a missing file, so the log line is what tells the two apart.
    EXPECT_EQ(f.Read("sub/../../in.txt"), 1);
    ASSERT_EQ(cap.Lines().size(), 1u);
    EXPECT_NE(cap.Lines()[0].find("sub/../../in.txt"), std::string::npos);
    EXPECT_EQ(ZResourceFile::ResolvePath("../x"), "");
    // An absolute path below the base is the base's file; any other is relative.
    EXPECT_EQ(f.Read(m_Dir + "in.txt"), 0);
    // The leading slash is dropped and the rest is taken below the base; the file need not exist
    // for the path to be formed.
    EXPECT_EQ(ZResourceFile::ResolvePath("/etc/passwd"), m_Dir + "etc/passwd");
}

TEST_F(ResourceFileTest, PathFunctions) {
    // A closing separator does not count as a level, so /a/b/ becomes /a/. The root and the empty
    // string have no parent: they give 1 and stay as they are. A bare name gives 0 and gains a
    // slash.
    struct Case { std::string in; int code; std::string out; } parents[] = {
        {"/a/b/c.txt", 0, "/a/b/"}, {"/a/b/", 0, "/a/"}, {"/", 1, "/"}, {"", 1, ""},
        {"C:\\games\\demo\\", 0, "C:\\games\\"}, {"name", 0, "name/"},
        {JP("表\\x"), 0, JP("表\\")},  // the 0x5C inside 表 is not a separator
    };
    for (auto c : parents) {
        // ParentDirectory changes its argument in place, also when the test then compares an
        // unchanged result.
        std::string p = c.in;
        EXPECT_EQ(ZResourceFile::ParentDirectory(p), c.code) << c.in;
        EXPECT_EQ(p, c.out) << c.in;
    }
    EXPECT_EQ(ZResourceFile::FileNameOnly("a\\b/c.d.txt"), "c.d.txt");
    EXPECT_EQ(ZResourceFile::FileSuffix("a\\b/c.d.TXT"), "TXT");
    // The only dot belongs to the folder, so there is no suffix.
    EXPECT_EQ(ZResourceFile::FileSuffix("a.dir/name"), "");
    // The last byte of 表 is 0x5C. Taken for a separator, it would leave an empty file name.
    EXPECT_EQ(ZResourceFile::FileNameOnly(JP("表")), JP("表"));
    std::string lower = "ABC" + JP("ＡＢ表") + "D";
    ZResourceFile::LowerCaseName(lower);
    EXPECT_EQ(lower, "abc" + JP("ＡＢ表") + "d");
    // Both 表 and 予 have 0x5C as their second byte; only the two real backslashes may become
    // slashes.
    EXPECT_EQ(ZResourceFile::ToSlashes(JP("表\\予\\a")), JP("表/予/a"));

    // The opening quote and the program's file name are dropped. The base is static, so from here
    // on names no longer resolve below m_Dir; keep file reads in this test above this line.
    ZResourceFile::SetBaseDirectory("\"/opt/games/velandra.exe");
    EXPECT_EQ(ZResourceFile::BaseDirectory(), "/opt/games/");
    ZResourceFile::SetBaseDirectory("/opt/x");
    EXPECT_EQ(ZResourceFile::BaseDirectory(), "/opt/x/");
    // An empty argument keeps the previous base.
    ZResourceFile::SetBaseDirectory("");
    EXPECT_EQ(ZResourceFile::BaseDirectory(), "/opt/x/");
}

TEST_F(ResourceFileTest, LineReaderSplitsAtCrLfOnly) {
    // A lone CR or LF stays part of its line. A CR LF at the very end opens no further line, but
    // two in a row give an empty one.
    struct Case { std::string data; std::vector<std::string> lines; } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a\nb\n"}},
        {"a\rb\r\n\r\n", {"a\rb", ""}},
        {"x\r", {"x\r"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        ZResourceFile f;
        f.ReadMemory(c.data.data(), static_cast<uint32_t>(c.data.size()));
        std::vector<std::string> got;
        std::string line;
        while (f.ReadTextLine(line) == 0) got.push_back(line);
        EXPECT_EQ(got, c.lines);
        // The end code repeats on later calls. The empty block gives it too, since it counts as
        // loaded, unlike the object below that never got data and gives 3.
        EXPECT_EQ(f.ReadTextLine(line), 1);
    }
    ZResourceFile none;
    std::string line;
    EXPECT_EQ(none.ReadTextLine(line), 3);
}

TEST_F(ResourceFileTest, BufferLineReaderCutsLongLines) {
    std::string data = "abcdefg\r\nxyz";
    ZResourceFile f;
    f.ReadMemory(data.data(), static_cast<uint32_t>(data.size()));
    char buf[5];
    // Capacity 5 holds four characters and the NUL. Code 2 reports the cut, and the next call goes
    // on with efg, whereas ZProxyFileReader consumes nothing when a line does not fit.
    EXPECT_EQ(f.ReadTextLine(buf, 5), 2);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(f.ReadTextLine(buf, 5), 0);
    EXPECT_STREQ(buf, "efg");
    EXPECT_EQ(f.ReadTextLine(buf, 4), 0);  // exactly capacity - 1 bytes fit
    EXPECT_STREQ(buf, "xyz");
    EXPECT_EQ(f.ReadTextLine(buf, 5), 1);
}

TEST_F(ResourceFileTest, ReadBytesNeverPassesTheEnd) {
    ZResourceFile f;
    char out[8] = {};
    EXPECT_EQ(f.ReadBytes(out, 1), 2);
    f.ReadMemory("abcde", 5);
    EXPECT_EQ(f.ReadBytes(out, 3), 0);
    EXPECT_EQ(std::string(out, 3), "abc");
    // A refused read does not move the position, so the read of two bytes below still succeeds.
    EXPECT_EQ(f.ReadBytes(out, 3), 1);  // only two remain: nothing copied
    EXPECT_EQ(std::string(out, 3), "abc");
    EXPECT_EQ(f.ReadBytes(out, 2), 0);
    EXPECT_EQ(f.ReadBytes(out, 1), 1);
    EXPECT_EQ(f.Rewind(), f.GetData());
}

TEST_F(ResourceFileTest, ScrambledFiles) {
    // On-disk bytes -> bytes read, scrambled flag.
    std::vector<uint8_t> one = ScrambleBytes(reinterpret_cast<const uint8_t*>("q"), 1);
    // Only the full four-byte marker makes a file scrambled: ZPK alone is three bytes of plain
    // data, and ZPK1 alone is a scrambled file with no content.
    struct Case { std::string disk; std::string data; bool scrambled; } cases[] = {
        {"", "", false},
        {"Z", "Z", false},
        {"ZPK", "ZPK", false},
        {"ZPK1", "", true},
        {std::string(one.begin(), one.end() - 1), "q", true},
    };
    for (const auto& c : cases) {
        Put("s.bin", c.disk);
        ZResourceFile f;
        ASSERT_EQ(f.Read("s.bin"), 0);
        EXPECT_EQ(DataOf(f), c.data) << c.disk.size();
        EXPECT_EQ(f.IsScrambled(), c.scrambled);
        EXPECT_EQ(f.GetData()[f.GetSize()], 0);  // the NUL after the data
    }
    // Scramble, save, read back: every byte returns and the disk holds 4 more.
    std::string plain;
    // Every byte value occurs once, so a value that does not survive the round trip shows up. The
    // saved file has 256 + 4 = 260 bytes.
    for (int i = 0; i < 256; ++i) plain.push_back(static_cast<char>(i));
    Put("p.bin", plain);
    ZResourceFile f;
    ASSERT_EQ(f.Read("p.bin"), 0);
    ASSERT_EQ(f.ScrambleData(), 0);
    EXPECT_EQ(f.ScrambleData(), 1);  // already scrambled
    ASSERT_EQ(f.SaveTo("z.bin"), 0);
    EXPECT_EQ(Get("z.bin").size(), plain.size() + 4);
    EXPECT_EQ(Get("z.bin").substr(0, 4), "ZPK1");
    ZResourceFile g;
    ASSERT_EQ(g.Read("z.bin"), 0);
    EXPECT_EQ(DataOf(g), plain);
    // The data is decoded, but the object still counts as scrambled from the read, so scrambling
    // again is refused.
    EXPECT_EQ(g.ScrambleData(), 1);
}

TEST_F(ResourceFileTest, TemporaryCopies) {
    Put("plain.txt", "plain");
    Put("scr.bin", [] {
        auto v = ScrambleBytes(reinterpret_cast<const uint8_t*>("decoded"), 7);
        return std::string(v.begin(), v.end() - 1);
    }());
    ZResourceFile f;
    // A plain file is named by its own path and never deleted.
    ASSERT_EQ(f.Read("PLAIN.TXT"), 0);
    ASSERT_EQ(f.CreateTemporary(), 0);
    // The path has the spelling found on disk, not the upper case that was asked for.
    EXPECT_EQ(f.GetFileName(), m_Dir + "plain.txt");
    f.Close();
    EXPECT_TRUE(Has("plain.txt"));
    // A scrambled file and a memory block get a decoded copy, deleted by Close.
    for (int kind = 0; kind < 2; ++kind) {
        if (kind == 0)
            ASSERT_EQ(f.Read("scr.bin"), 0);
        else
            f.ReadMemory("decoded", 7);
        ASSERT_EQ(f.CreateTemporary(), 0);
        // The name has to be kept here, because the next Read replaces it along with the contents.
        std::string temp = f.GetFileName();
        ASSERT_EQ(vld::GetFileKind(temp), vld::FileKind::Regular);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(vld::ReadWholeFile(temp, bytes), 0);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "decoded");
        // Reading the copy itself into the same object keeps it readable.
        EXPECT_EQ(f.Read("plain.txt"), 0);
        // Loading another file is enough to delete the copy; no separate Close is needed.
        EXPECT_EQ(vld::GetFileKind(temp), vld::FileKind::None);
    }
    ZResourceFile empty;
    EXPECT_EQ(empty.CreateTemporary(), 1);
}

TEST_F(ResourceFileTest, WritesGoThroughTheResolverAndReplaceWhole) {
    Put("Save/old.dat", "0123456789");
    ZResourceFile f;
    // The differently spelled name must hit the existing file, and the two new bytes replace all
    // ten old ones.
    EXPECT_EQ(f.Write("save\\OLD.dat", "ab", 2), 0);
    EXPECT_EQ(Get("Save/old.dat"), "ab");
    // WriteLines adds no line ends of its own; the CR LF comes from the first string.
    EXPECT_EQ(f.WriteLines("save/lines.txt", {"a\r\n", "b"}), 0);
    EXPECT_EQ(Get("Save/lines.txt"), "a\r\nb");
    EXPECT_EQ(f.WriteVector("v.bin", {1, 2, 3}), 0);
    std::vector<uint8_t> v;
    EXPECT_EQ(f.ReadToVector("V.BIN", v), 0);
    EXPECT_EQ(v, (std::vector<uint8_t>{1, 2, 3}));
    // A file the engine just made is found in any case at once, even within
    // the folder's timestamp granularity.
    EXPECT_EQ(f.Read("save/NEW.TXT"), 1);
    EXPECT_EQ(f.Write("Save/New.txt", "n", 1), 0);
    EXPECT_EQ(f.Read("save/NEW.TXT"), 0);
    EXPECT_EQ(f.RemoveFile("SAVE/new.txt"), 0);
    EXPECT_EQ(f.Read("Save/New.txt"), 1);
    EXPECT_EQ(f.Write("../escape.txt", "x", 1), 1);
    EXPECT_EQ(f.RemoveFile("v.bin"), 0);
    EXPECT_EQ(f.RemoveFile("v.bin"), 1);
    EXPECT_EQ(f.RemoveFile(""), -1);
    ASSERT_EQ(f.Open("log.txt", "w"), 0);
    EXPECT_EQ(f.WriteString("hello"), 0);
    // Close ends the handle that Open made, so the next WriteString gives -1 and the file keeps
    // only hello.
    f.Close();
    EXPECT_EQ(f.WriteString("x"), -1);
    EXPECT_EQ(Get("log.txt"), "hello");
}

TEST(FileSystem, UncommittedWriterLeavesThePreviousFile) {
    std::string dir = vld::TemporaryDirectory();
    std::string path;
    ASSERT_TRUE(vld::MakeTemporaryFile("vldaw", path));
    ASSERT_EQ(vld::WriteFileAtomic(path, "old", 3), 0);
    {
        // The inner block destroys the writer while its data is uncommitted, which must leave both
        // the old content and no leftover file.
        vld::AtomicFileWriter w;
        ASSERT_TRUE(w.Open(path));
        ASSERT_TRUE(w.Write("new data", 8));
    }  // dropped without Commit
    std::vector<uint8_t> bytes;
    ASSERT_EQ(vld::ReadWholeFile(path, bytes), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
    std::vector<std::string> names;
    ASSERT_TRUE(vld::ListDirectory(dir, names));
    std::string base = ZResourceFile::FileNameOnly(path);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // for leftovers named after the target plus .tmp.
    for (const auto& n : names) EXPECT_NE(n.rfind(base + ".tmp", 0), 0u) << n;
    // A target that cannot be replaced (a folder) fails and stays as it was.
    std::string folder = path + "_dir";
    ASSERT_TRUE(vld::MakeDirectory(folder));
    EXPECT_NE(vld::WriteFileAtomic(folder, "x", 1), 0);
    EXPECT_EQ(vld::GetFileKind(folder), vld::FileKind::Directory);
    // The folder and the file lie in the common temporary directory, not in a fixture's folder, so
    // the test removes them itself.
    std::filesystem::remove(folder);
    vld::RemoveFile(path);
}
