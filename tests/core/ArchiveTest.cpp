#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/Log.h"
#include "tests/core/ArchiveFixture.h"
#include "tests/core/DataFileFixture.h"

using namespace archivetest;

namespace {

std::string Decode(const std::vector<uint8_t>& in, std::size_t size, int& code) {
    std::string out(size, '\x7F');
    code = LzssDecode(in.data(), in.size(), reinterpret_cast<uint8_t*>(out.data()), size);
    return out;
}

}  // namespace

using ArchiveTest = DataFileTest;

TEST_F(ArchiveTest, LookupGoesFromTheNearestFolderUp) {
    Put("game/bg.dat", MakeArchive(1, {{"a.bmp", "near"}}));
    Put("game.dat", MakeArchive(1, {{"bg\\a.bmp", "middle"}, {"bg\\b.bmp", "only-up"}}));
    Put("game/plain/c.txt", "plain");
    Put("game.dat.bak", "");
    struct Case { const char* name; int code; const char* data; } cases[] = {
        {"game/bg/a.bmp", 0, "near"},
        {"game\\bg\\b.bmp", 0, "only-up"},
        {"GAME/BG/B.BMP", 0, "only-up"},
        {"game/plain/c.txt", 0, "plain"},
        {"game/bg/zzz.bmp", 1, ""},
    };
    for (const auto& c : cases) {
        ZResourceFile f;
        EXPECT_EQ(f.Read(c.name), c.code) << c.name;
        EXPECT_EQ(DataOf(f), c.data) << c.name;
        EXPECT_EQ(f.IsFromArchive(), c.code == 0 && std::strcmp(c.data, "plain") != 0) << c.name;
        EXPECT_EQ(f.Exists(c.name), c.code) << c.name;
    }
    // Without the nearer archive the next one up serves the same name.
    std::filesystem::remove(m_Dir + "game/bg.dat");
    ZResourceFile f;
    EXPECT_EQ(f.Read("game/bg/a.bmp"), 0);
    EXPECT_EQ(DataOf(f), "middle");
    // A plain file wins over every archive.
    Put("game/bg/a.bmp", "file");
    EXPECT_EQ(f.Read("game/bg/a.bmp"), 0);
    EXPECT_EQ(DataOf(f), "file");
}

TEST_F(ArchiveTest, NamesMatchCaseInsensitivelyAndFirstEntryWins) {
    Put("Game.DAT", MakeArchive(3, {{"BG\\A.BMP", "upper"}, {"bg\\a.bmp", "second"},
                                    {JP("表\\X.txt"), "kanji"}}));
    struct Case { std::string name; const char* data; } cases[] = {
        {"game/bg/a.bmp", "upper"},
        {"game\\Bg\\A.bmp", "upper"},
        {JP("game/表/x.TXT"), "kanji"},
    };
    for (const auto& c : cases) {
        ZResourceFile f;
        EXPECT_EQ(f.Read(c.name), 0) << vld::Cp932ToUtf8(c.name);
        EXPECT_EQ(DataOf(f), c.data);
    }
}

TEST_F(ArchiveTest, FormatsAndCompressedMembers) {
    std::string text = "The quick brown fox jumps over the lazy dog. The quick brown fox again.";
    std::string packed = Lzss(text);
    ASSERT_LT(packed.size(), text.size());
    Put("pk1.dat", MakeArchive(1, {{"a.txt", "stored"}}));
    Put("pkex.dat", MakeArchive(2, {{"same.txt", "not packed"},
                                    {"lz.txt", packed, static_cast<uint32_t>(text.size())}}));
    Put("pkdx.dat", MakeArchive(3, {{"lz.txt", packed, static_cast<uint32_t>(text.size())}}));
    auto scrambled = ScrambleBytes(reinterpret_cast<const uint8_t*>("secret"), 6);
    Put("scr.dat", MakeArchive(2, {{"s.bin", std::string(scrambled.begin(), scrambled.end() - 1)}}));
    struct Case { const char* name; std::string data; } cases[] = {
        {"pk1/a.txt", "stored"},
        {"pkex/same.txt", "not packed"},
        {"pkex/lz.txt", text},
        {"pkdx/lz.txt", text},
        {"scr/s.bin", "secret"},
    };
    for (const auto& c : cases) {
        ZResourceFile f;
        EXPECT_EQ(f.Read(c.name), 0) << c.name;
        EXPECT_EQ(DataOf(f), c.data) << c.name;
    }
    // The decoded copy of a member for services that need a real file.
    ZResourceFile f;
    ASSERT_EQ(f.Read("pkex/lz.txt"), 0);
    ASSERT_EQ(f.CreateTemporary(), 0);
    std::string temp = f.GetFileName();
    std::vector<uint8_t> bytes;
    ASSERT_EQ(vld::ReadWholeFile(temp, bytes), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    f.Close();
    EXPECT_EQ(vld::GetFileKind(temp), vld::FileKind::None);
}

TEST_F(ArchiveTest, DamagedEntriesAreRefused) {
    std::string packed = Lzss("abcabcabcabcabcabc");
    Put("bad.dat", MakeArchive(2, {
        {"past-end.txt", "0123", 0, 1000},                  // stored bytes outside the archive
        {"huge.txt", "0123", 0xFFFFFFFFu},                   // size + 1 would wrap
        {"short-lz.txt", packed.substr(0, 3), 18},           // ends before the output is full
        {"ok.txt", "fine"},
    }));
    // A table cut short: the entries before the cut still serve.
    // (The first member's bytes are its own name field, so they survive the cut.)
    std::string cut = MakeArchive(1, {{"first.txt", "", 5, -80}, {"second.txt", "2"}});
    Put("cut.dat", cut.substr(0, 12 + 40 + 20));
    // A member outside its archive is passed over (reported): no archive
    // further up holds it here, so it is not found.
    struct Case { const char* name; int code; bool logged; } cases[] = {
        {"bad/past-end.txt", 1, true}, {"bad/huge.txt", 3, true}, {"bad/short-lz.txt", 4, true},
        {"bad/ok.txt", 0, false}, {"cut/first.txt", 0, false}, {"cut/second.txt", 1, false},
    };
    for (const auto& c : cases) {
        ScopedLogCapture cap;
        ZResourceFile f;
        EXPECT_EQ(f.Read(c.name), c.code) << c.name;
        EXPECT_EQ(!cap.Lines().empty(), c.logged) << c.name;
        if (c.code != 0) {
            EXPECT_EQ(f.GetData(), nullptr) << c.name;
        }
    }
    // Told of once a run: looking the damaged members up again, to read them
    // or only to ask whether they exist, logs nothing more.
    for (const char* name : {"bad/past-end.txt", "bad/huge.txt"}) {
        ScopedLogCapture cap;
        ZResourceFile f;
        EXPECT_NE(f.Read(name), 0) << name;
        f.Exists(name);
        EXPECT_EQ(cap.Lines().size(), 0u) << name;
    }
    ZResourceFile first;
    ASSERT_EQ(first.Read("cut/first.txt"), 0);
    EXPECT_EQ(DataOf(first), "first");
    // A zero count or a foreign magic is no archive.
    Put("zero.dat", std::string("ixonpack\0\0\0\0", 12));
    Put("foreign.dat", "ixonpackX");
    ZResourceFile f;
    EXPECT_EQ(f.Read("zero/a"), 1);
    EXPECT_EQ(f.Read("foreign/a"), 1);
}

TEST_F(ArchiveTest, AMemberOutsideItsArchiveGivesWayToTheNextArchiveUp) {
    // The nearer archives hold the names damaged, game.dat holds them whole.
    Put("game/sub.dat", MakeArchive(2, {
        {"offset.txt", "near", 0, 100000},  // begins beyond the end
        {"ok.txt", "near"},
        {"tail.txt", "near", 0, 2},         // ends 2 bytes beyond the end
    }));
    Put("game/pk1.dat", MakeArchive(1, {{"size.txt", "near", 100000}}));  // runs beyond the end
    Put("game.dat", MakeArchive(1, {{"sub\\offset.txt", "up"}, {"sub\\ok.txt", "up"},
                                    {"sub\\tail.txt", "up"}, {"pk1\\size.txt", "up"}}));
    // Beyond game.dat the next archive up would stand for the base folder
    // itself, outside it: never asked.
    Put("game/top.dat", MakeArchive(1, {{"only.txt", "near", 0, 100000}}));
    const std::string outside = m_Dir.substr(0, m_Dir.size() - 1) + ".dat";
    {
        std::ofstream(outside, std::ios::binary) << MakeArchive(1, {{"game\\top\\only.txt", "outside"}});
    }
    struct Case { const char* name; int code; const char* data; bool logged; } cases[] = {
        {"game/sub/offset.txt", 0, "up", true},
        {"game/sub/tail.txt", 0, "up", true},
        {"game/pk1/size.txt", 0, "up", true},
        {"game/sub/ok.txt", 0, "near", false},  // a whole member still wins
        {"game/top/only.txt", 1, "", true},
    };
    for (const auto& c : cases) {
        ScopedLogCapture cap;
        ZResourceFile f;
        EXPECT_EQ(f.Read(c.name), c.code) << c.name;
        EXPECT_EQ(DataOf(f), c.data) << c.name;
        EXPECT_EQ(f.IsFromArchive(), c.code == 0) << c.name;
        EXPECT_EQ(!cap.Lines().empty(), c.logged) << c.name;
        EXPECT_EQ(f.Exists(c.name), c.code) << c.name;
    }
    std::filesystem::remove(outside);
}

TEST(Lzss, DecoderCases) {
    struct Case {
        std::vector<uint8_t> in;
        std::size_t size;
        int code;
        std::string out;
    } cases[] = {
        // A back reference at the start reads the ring's zero bytes.
        {{0x00, 0x00, 0x0F}, 5, 0, std::string(5, '\0')},
        {{0x00, 0x00, 0x0F}, 18, 0, std::string(18, '\0')},
        // Literals, then a reference overlapping the bytes it writes (at 4078).
        {{0x01, 'a', 0xEE, 0xF2}, 6, 0, "aaaaaa"},
        {{0x03, 'a', 'b', 0xEE, 0xF1}, 6, 0, "ababab"},
        // Input left over is ignored.
        {{0xFF, 'x', 'y', 'z'}, 2, 0, "xy"},
        // Runs out before the output is full: failure, output zeroed.
        {{0xFF, 'x'}, 2, 1, std::string(2, '\0')},
        {{0x00, 0x00}, 3, 1, std::string(3, '\0')},
        {{}, 1, 1, std::string(1, '\0')},
        {{0xFF, 'x'}, 0, 1, ""},
    };
    for (const auto& c : cases) {
        int code = -1;
        std::string out = Decode(c.in, c.size, code);
        EXPECT_EQ(code, c.code) << c.out;
        EXPECT_EQ(out, c.out);
    }
    std::string text;
    for (int i = 0; i < 3000; ++i) text.push_back(static_cast<char>("abcdefgh"[i % 7] + i / 500));
    auto packed = LzssEncode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    int code = -1;
    EXPECT_EQ(Decode(packed, text.size(), code), text);
    EXPECT_EQ(code, 0);
}
