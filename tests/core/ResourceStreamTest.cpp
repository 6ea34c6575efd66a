// Reading data files at offsets: plain files, archive members stored or
// compressed, scrambled or not, give the same bytes as the whole-file reader,
// and only compressed members are held in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/Log.h"
#include "tests/core/ArchiveFixture.h"
#include "tests/core/DataFileFixture.h"

using namespace archivetest;

namespace {

// Makes repeatable pseudo-random bytes: the same seed gives the same string. The unsigned product
// wraps at 32 bits, and bits 23 to 30 are used because the low bits of such a generator repeat
// quickly. Seed 1 steps to 1103527590, whose first byte is 131, or 0x83.
std::string Bytes(std::size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 23);
    }
    return s;
}

// Returns just the bytes the stream reports and passes its code on in got; -1 gives an empty
// string. The 0x7F filler shows up in the comparison if the stream reports more than it wrote.
std::string ReadAt(ZResourceStream& s, uint64_t offset, std::size_t n, int64_t& got) {
    std::string out(n, '\x7F');
    got = s.ReadAt(offset, out.data(), n);
    out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return out;
}

}  // namespace

using ResourceStreamTest = DataFileTest;

TEST_F(ResourceStreamTest, EveryKindOfFileReadsAtOffsetsAsTheWholeFileReads) {
    const std::string big = Bytes(200000, 1);
    const std::string small = "LZSS members are small: " + std::string(3000, 'x') + Bytes(500, 2);
    Put("plain/big.bin", big);
    Put("plain/scr.bin", Scrambled(big));
    // The third value is the decoded size, given here for the compressed members. For the
    // scrambled one it includes the 4 marker bytes. A member ahead of big.bin keeps that one from
    // being first in the archive.
    Put("arc.dat", MakeArchive(2, {{"first.bin", "before"},
                                   {"big.bin", big},
                                   {"scr.bin", Scrambled(big)},
                                   {"lz.bin", Lzss(small), static_cast<uint32_t>(small.size())},
                                   {"lzscr.bin", Lzss(Scrambled(small)), static_cast<uint32_t>(small.size() + 4)}}));
    Put("old.dat", MakeArchive(1, {{"big.bin", big}}));
    // data is a reference, so it must name a string that outlives the table, as big and small do.
    struct Case {
        const char* name;
        const std::string& data;
        bool archive, scrambled, held;
    };
    const Case cases[] = {
        {"plain/big.bin", big, false, false, false}, {"plain/scr.bin", big, false, true, false},
        {"arc/big.bin", big, true, false, false},    {"arc/scr.bin", big, true, true, false},
        {"old/big.bin", big, true, false, false},    {"arc/lz.bin", small, true, false, true},
        {"arc/lzscr.bin", small, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZResourceStream s;
        ASSERT_EQ(s.Open(c.name), 0);
        EXPECT_TRUE(s.IsOpen());
        EXPECT_EQ(s.IsFromArchive(), c.archive);
        EXPECT_EQ(s.IsScrambled(), c.scrambled);
        // A compressed member is held decoded, its scramble marker too.
        EXPECT_EQ(s.HeldBytes(), c.held ? c.data.size() + (c.scrambled ? 4 : 0) : 0u);
        // Size leaves the marker out: arc/lzscr.bin holds 3528 bytes but reports 3524.
        ASSERT_EQ(s.Size(), c.data.size());
        ZResourceFile whole;
        ASSERT_EQ(whole.Read(c.name), 0);
        ASSERT_EQ(DataOf(whole), c.data);
        // Forward, backward, across the end and past it.
        const uint64_t n = c.data.size();
        struct Piece {
            uint64_t offset;
            std::size_t count;
            int64_t got;
        };
        // A read across the end is shortened: in big, 100 bytes from 199990 give 10. Starting at
        // or past the end gives 0, not an error. The piece at 7 follows the one in the middle, so
        // the offset also moves back.
        const Piece pieces[] = {{0, 4, 4}, {n / 2, 1000, 1000}, {7, 333, 333}, {n - 10, 100, 10},
                                {n, 5, 0},  {n + 1000, 5, 0},   {0, 0, 0}};
        for (const Piece& p : pieces) {
            SCOPED_TRACE(p.offset);
            int64_t got = -2;
            const std::string bytes = ReadAt(s, p.offset, p.count, got);
            EXPECT_EQ(got, p.got);
            // With an offset beyond the data substr would throw, so empty results are not
            // compared.
            if (p.got > 0) EXPECT_EQ(bytes, c.data.substr(p.offset, static_cast<std::size_t>(p.got)));
        }
        s.Close();
        EXPECT_FALSE(s.IsOpen());
        int64_t got = 0;
        ReadAt(s, 0, 4, got);
        EXPECT_EQ(got, -1);
    }
}

TEST_F(ResourceStreamTest, MissingRefusedAndDamagedFilesGiveTheCodesOfTheWholeFileReader) {
    // The compressed member is cut to 3 bytes but still declares its 18 decoded ones, so decoding
    // fails and opening gives 4.
    Put("bad.dat", MakeArchive(2, {{"past-end.bin", "0123", 0, 1000},
                                   {"short-lz.bin", Lzss("abcabcabcabcabcabc").substr(0, 3), 18}}));
    // A member whose bytes lie past its archive's end is passed over, as if
    // the archive did not hold it; no archive further up holds it either.
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"", -1}, {"none.bin", 1}, {"../outside.bin", 1}, {"bad/past-end.bin", 1},
                   {"bad/short-lz.bin", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture log;
        ZResourceStream s;
        EXPECT_EQ(s.Open(c.name), c.code);
        EXPECT_FALSE(s.IsOpen());
        ZResourceFile whole;
        EXPECT_EQ(whole.Read(c.name), c.code);
    }
}

// Sizes and offsets past 4 GiB: a sparse file, so nothing large is written.
TEST_F(ResourceStreamTest, APlainFileBeyondFourGigabytesReadsAtItsEnd) {
    // This is 5368709120. An offset cut to 32 bits would land at 1073741824, inside the gap, and
    // read zeros instead of the tail.
    const uint64_t gap = 5ull << 30;
    Put("huge.bin", "head");
    {
        std::filesystem::resize_file(m_Dir + "huge.bin", gap);
        // Opening for both input and output keeps the content; output alone would empty the file.
        std::ofstream out(m_Dir + "huge.bin", std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(gap));
        // The end of the block flushes and closes the stream, so the bytes are in the file before
        // it is opened for reading.
        out << "tail";
    }
    ZResourceStream s;
    ASSERT_EQ(s.Open("huge.bin"), 0);
    EXPECT_EQ(s.Size(), gap + 4);
    int64_t got = 0;
    EXPECT_EQ(ReadAt(s, gap, 10, got), "tail");
    EXPECT_EQ(ReadAt(s, 0, 4, got), "head");
    // The read spans the last two zero bytes of the gap and the start of the tail. The explicit
    // length 4 keeps the leading NULs in the expected string.
    EXPECT_EQ(ReadAt(s, gap - 2, 4, got), std::string("\0\0ta", 4));
}
