// The player's writes cut short: a writing process killed at random moments
// leaves every file whole, and the next start removes whatever temporary file
// it left beside them, and nothing else. Writes that fail say so; files their
// owner made read-only are kept; new files follow the umask.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/GamePaths.h"
#include "core/IniFile.h"
#include "core/SaveSlots.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "platform/FileSystem.h"
#include "platform/Shutdown.h"
#include "tests/core/FileHelpers.h"
#include "tests/core/HeadlessPlayer.h"
#include "tests/core/WriteFailure.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    vld::ListDirectory(dir.string() + "/", names);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Temporaries(const fs::path& dir) {
    std::vector<std::string> out;
    for (const std::string& n : Names(dir))
        if (n.find(".tmp") != std::string::npos) out.push_back(n);
    return out;
}

void Touch(const fs::path& p) { std::ofstream(p, std::ios::binary) << "x"; }

// Whether the folder's file system makes unnamed files.
bool MakesUnnamedFiles(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string Contents(const fs::path& p) {
    std::vector<uint8_t> bytes;
    vld::ReadWholeFile(p.string(), bytes);
    return std::string(bytes.begin(), bytes.end());
}

class AtomicWriteTest : public HeadlessPlayerTest {
protected:
    void SetUp() override { EnterTempFolder("vld-atomic"); }
    void TearDown() override {
        vld::SetUnnamedTemporariesAllowed(true);
        ShutDownPlayer();
    }
    std::string Stem() const { return m_Dir.string() + "/game."; }

    // A game "game" whose definition declares a game variable, whose menu
    // keeps read marks, and whose script sets the variable and waits.
    // `before` are script lines ahead of those.
    void WriteGameKeepingFiles(const std::string& before = {}) {
        fs::create_directories(m_Dir / "game");
        testfiles::WriteFile(m_Dir / "game" / "Game.VLD", "$GSS = \"game\\start.zsn\"\r\n@CDG #g[2]\r\n");
        testfiles::WriteFile(m_Dir / "game" / "Game.ZMN", "$MNS = \"System\", \".Skip read text\"\r\n#MNF = 0, 33\r\n");
        testfiles::WriteFile(m_Dir / "game" / "start.zsn",
                             before + "@CFM #g[1] = 7\r\n:a\r\n@CWT 100\r\n@CJP \":a\"\r\n");
    }

    // Runs the player on that game to an end at the fifth pump: Escape, or
    // (lost) a lost display, whose end ends the process, so a child runs it.
    // Before the end, `atEnd` runs. What the player said on stderr.
    std::string RunToAnEnd(bool lost, const std::function<void()>& atEnd = {}) {
        InstallBackend();
        InitCommandLine(m_Dir / "game");
        hb->onPump = [&](int pump) {
            if (pump != 5) return;
            if (atEnd) atEnd();
            if (lost) vld::EndAfterDisplayLost("");
            hb->Input().FeedKey(vld::scancode::Escape, true);
        };
        std::string text;
        if (lost) {
            const fs::path said = m_Dir / "said.txt";
            const pid_t child = ::fork();
            if (child < 0) {
                ADD_FAILURE() << "fork";
                return text;
            }
            if (child == 0) {
                const int fd = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ::dup2(fd, 2);
                RunPlayer();
                ::_exit(99);
            }
            int status = 0;
            EXPECT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == vld::kExitDisplayLost) << status;
            text = Contents(said);
            fs::remove(said);
        } else {
            testing::internal::CaptureStderr();
            RunPlayer();
            text = testing::internal::GetCapturedStderr();
        }
        vld::SetBackend(nullptr);
        return text;
    }
};

TEST(AtomicWriteNames, OnlyTheWritersOwnPatternCounts) {
    struct Case { const char* name; const char* target; bool ours; } cases[] = {
        {"game.INI.tmpAbC123", "game.INI", true},
        {"game.INI.tmp0zZ9aQ", "game.INI", true},
        {"game.INI.tmpAbC12", "game.INI", false},    // five letters
        {"game.INI.tmpAbC1234", "game.INI", false},  // seven
        {"game.INI.tmpAb-123", "game.INI", false},
        {"game.INI.tmpAb.123", "game.INI", false},
        {"game.ini.tmpAbC123", "game.INI", false},   // another spelling is another file
        {"game.INI.TMPAbC123", "game.INI", false},
        {"game.INI.bakAbC123", "game.INI", false},
        {"game.INI", "game.INI", false},
        {"xgame.INI.tmpAbC123", "game.INI", false},
        {".tmpAbC123", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(vld::IsAtomicWriteTemporary(c.name, c.target), c.ours) << c.name;
}

TEST_F(AtomicWriteTest, StartUpCleanupRemovesOnlyStaleTemporariesOfGeneratedFiles) {
    const std::vector<std::string> stale = {"game.INI.tmpAbC123", "game.SGV.tmp0zZ9aa", "game.IPL.tmpqwerty",
                                            "game.S00.tmpxxxxxx", "game.S99.tmp123456"};
    const std::vector<std::string> kept = {
        "game.INI", "game.SGV", "game.S00", "game.INI.tmpAbC12", "game.INI.tmpAbC1234", "game.INI.tmpAb-123",
        "game.ini.tmpAbC123", "other.INI.tmpAbC123", "game.S100.tmpabcdef", "game.S5.tmpabcdef",
        "game.TXT.tmpabcdef", "game.INI.bakabcdef", "notes.txt"};
    for (const auto& n : stale) Touch(m_Dir / n);
    for (const auto& n : kept) Touch(m_Dir / n);
    // Same names that are no plain files, or in another folder, stay too.
    fs::create_directories(m_Dir / "game.SGV.tmpfolder");
    fs::create_symlink(m_Dir / "notes.txt", m_Dir / "game.S01.tmplinked");
    fs::create_directories(m_Dir / "sub");
    Touch(m_Dir / "sub" / "game.INI.tmpAbC123");

    ZGamePaths paths;
    paths.m_SystemFileStem = Stem();
    EXPECT_EQ(paths.RemoveStaleTemporaries(), static_cast<int>(stale.size()));
    std::vector<std::string> expected = kept;
    expected.push_back("game.SGV.tmpfolder");
    expected.push_back("game.S01.tmplinked");
    expected.push_back("sub");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(m_Dir), expected);
    EXPECT_TRUE(fs::exists(m_Dir / "sub" / "game.INI.tmpAbC123"));
    // No usable folder: nothing to clean.
    paths.m_SystemFileStem.clear();
    EXPECT_EQ(paths.RemoveStaleTemporaries(), 0);
}

TEST_F(AtomicWriteTest, AnUnnamedTemporaryIsInvisibleUntilCommittedAndKeepsTheMode) {
    if (!MakesUnnamedFiles(m_Dir)) GTEST_SKIP() << "the file system makes no unnamed files";
    const std::string target = (m_Dir / "game.INI").string();
    for (bool exists : {false, true}) {
        vld::AtomicFileWriter w;
        ASSERT_TRUE(w.Open(target));
        ASSERT_TRUE(w.Write("a=1\r\n", 5));
        // Neither a temporary name nor the target while the data is written.
        EXPECT_EQ(Names(m_Dir), exists ? std::vector<std::string>{"game.INI"} : std::vector<std::string>{});
        ASSERT_TRUE(w.Commit());
        EXPECT_EQ(Names(m_Dir), std::vector<std::string>{"game.INI"});
        std::vector<uint8_t> bytes;
        ASSERT_EQ(vld::ReadWholeFile(target, bytes), 0);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a=1\r\n");
        if (!exists) fs::permissions(target, fs::perms(0600));
        else EXPECT_EQ(fs::status(target).permissions(), fs::perms(0600));
    }
    // A writer dropped uncommitted leaves nothing and the old file as it was.
    {
        vld::AtomicFileWriter w;
        ASSERT_TRUE(w.Open(target));
        ASSERT_TRUE(w.Write("b=2\r\n", 5));
    }
    EXPECT_EQ(Names(m_Dir), std::vector<std::string>{"game.INI"});
    std::string value;
    EXPECT_TRUE(ZIniFile::GetString(target, "a", value));
    EXPECT_EQ(value, "1");
}


unsigned ModeOf(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
}

// The umask for one block; the old one back afterwards.
struct ScopedUmask {
    explicit ScopedUmask(mode_t mask) : m_Old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_Old); }
    mode_t m_Old;
};

// The owner's write bit decides, for root too (the tests run as root in CI,
// where access() grants everything): without it the file is kept whole, the
// write fails with EACCES, and nothing is left beside the file.
TEST_F(AtomicWriteTest, ATargetWithoutItsOwnersWriteBitIsKeptAndTheWriteFails) {
    const fs::path target = m_Dir / "game.S00";
    for (bool unnamed : {true, false}) {
        vld::SetUnnamedTemporariesAllowed(unnamed);
        for (unsigned mode : {0444u, 0400u, 0464u, 0466u, 0555u}) {
            SCOPED_TRACE((unnamed ? "unnamed, mode " : "named, mode ") + std::to_string(mode));
            fs::remove(target);
            testfiles::WriteFile(target, "kept");
            ASSERT_EQ(::chmod(target.c_str(), mode), 0);
            int error = 0;
            EXPECT_NE(vld::WriteFileAtomic(target.string(), "new", 3, &error), 0);
            EXPECT_EQ(error, EACCES);
            EXPECT_EQ(Contents(target), "kept");
            EXPECT_EQ(ModeOf(target), mode);
            EXPECT_EQ(Names(m_Dir), std::vector<std::string>{"game.S00"});
        }
    }
    // The owner's write bit alone is enough.
    ASSERT_EQ(::chmod(target.c_str(), 0200), 0);
    int error = -1;
    EXPECT_EQ(vld::WriteFileAtomic(target.string(), "new", 3, &error), 0);
    EXPECT_EQ(error, 0);
    ::chmod(target.c_str(), 0600);
    EXPECT_EQ(Contents(target), "new");
}

TEST_F(AtomicWriteTest, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
    struct Case {
        mode_t umask;
        unsigned before;  // the mode of the file replaced; 0: no file yet
        unsigned after;
    } cases[] = {
        {077, 0, 0600}, {022, 0, 0644}, {027, 0, 0640}, {002, 0, 0664},
        {077, 0640, 0640}, {022, 0600, 0600}, {000, 0640, 0640}, {077, 0666, 0666},
    };
    const fs::path target = m_Dir / "game.SGV";
    for (bool unnamed : {true, false}) {
        vld::SetUnnamedTemporariesAllowed(unnamed);
        for (const Case& c : cases) {
            SCOPED_TRACE((unnamed ? "unnamed, umask " : "named, umask ") + std::to_string(c.umask) + ", before " +
                         std::to_string(c.before));
            fs::remove(target);
            if (c.before != 0) {
                testfiles::WriteFile(target, "old");
                ASSERT_EQ(::chmod(target.c_str(), c.before), 0);
            }
            {
                ScopedUmask mask(c.umask);
                ASSERT_EQ(vld::WriteFileAtomic(target.string(), "new", 3), 0);
            }
            EXPECT_EQ(ModeOf(target), c.after);
            EXPECT_EQ(Contents(target), "new");
        }
    }
}

// Whatever the player could not write says so in one line naming the file
// and the reason, on stderr and in the kit's error log.
TEST_F(AtomicWriteTest, AUserFileThatCannotBeWrittenIsSaidOnce) {
    const fs::path target = m_Dir / "game.INI";
    testfiles::WriteFile(target, "kept");
    struct Case {
        const char* what;
        std::function<void()> cause, undo;
        int error;
    } cases[] = {
        {"read-only", [&] { fs::permissions(target, fs::perms(0444)); },
         [&] { fs::permissions(target, fs::perms(0644)); }, EACCES},
        {"full disk", [] { vld::SetAtomicWriteFailure(ENOSPC); }, [] { vld::SetAtomicWriteFailure(0); }, ENOSPC},
        {"no folder", [] {}, [] {}, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = c.error == ENOENT ? m_Dir / "gone" / "game.INI" : target;
        c.cause();
        CErrorLog::Clear();
        bool written = true;
        EXPECT_EQ(CannotWriteLinesOf([&] { written = vld::WriteUserFile(path.string(), "new", 3); }),
                  std::vector<std::string>{CannotWriteLine(path.string(), c.error)});
        c.undo();
        EXPECT_FALSE(written);
        EXPECT_EQ(CErrorLog::LastMessage(), CannotWriteLine(path.string(), c.error));
        EXPECT_EQ(Contents(target), "kept");
        EXPECT_EQ(Names(m_Dir), std::vector<std::string>{"game.INI"});
    }
    EXPECT_EQ(CannotWriteLinesOf([&] { EXPECT_TRUE(vld::WriteUserFile(target.string(), "new", 3)); }),
              std::vector<std::string>{});
}

// The files the end of a run writes (game variables, read marks, settings),
// at a normal end and at a lost display: each that cannot be written is said
// once, and what was there before stays.
TEST_F(AtomicWriteTest, TheFilesOfARunsEndThatCannotBeWrittenAreEachSaidOnce) {
    WriteGameKeepingFiles();
    const std::string folder = vld::CurrentDirectory();
    std::vector<std::string> expected;
    for (const char* name : {"game.SGV", "game.IPL", "game.INI"}) expected.push_back(CannotWriteLine(folder + name, ENOSPC));

    for (bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "display lost" : "normal end");
        for (const char* name : {"game.SGV", "game.IPL"}) fs::remove(m_Dir / name);
        testfiles::WriteFile(m_Dir / "game.INI", "Game.Keep=1\r\n");
        const std::string text = RunToAnEnd(lost, [] { vld::SetAtomicWriteFailure(ENOSPC); });
        if (!lost) EXPECT_EQ(CErrorLog::LastMessage(), expected.back());
        vld::SetAtomicWriteFailure(0);
        EXPECT_EQ(CannotWriteLines(text), expected) << text;
        EXPECT_EQ(Contents(m_Dir / "game.INI"), "Game.Keep=1\r\n");
        EXPECT_EQ(Names(m_Dir), (std::vector<std::string>{"game", "game.INI"}));
    }
}

// A game-variables or read-marks file that cannot be read (empty, damaged)
// is said at the start and replaced by this run's at its end, as a missing
// one is written. One that is a folder cannot be replaced: the end says so,
// and after a lost display the last line says that not every file was saved.
TEST_F(AtomicWriteTest, DamagedGeneratedFilesGiveWayToThisRunsAndAFolderInTheWayIsSaid) {
    WriteGameKeepingFiles();
    const std::string folder = vld::CurrentDirectory();
    const std::vector<std::string> kept = {"game.SGV", "game.IPL"};
    const std::string unreadable = vld::Cp932ToUtf8(JP(" （システム生成ファイル）を読み込めません."));
    for (bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "display lost" : "normal end");
        const char* const allSaved = "was lost; settings and game data saved, ending";
        const char* const notAll = "was lost; not every file could be saved, ending";
        // What a run that finds no files leaves.
        for (const std::string& name : kept) fs::remove_all(m_Dir / name);
        std::string text = RunToAnEnd(lost);
        EXPECT_EQ(text.find(unreadable), std::string::npos) << text;
        std::vector<std::string> fresh;
        for (const std::string& name : kept) fresh.push_back(Contents(m_Dir / name));
        ASSERT_FALSE(fresh[0].empty());
        ASSERT_FALSE(fresh[1].empty());

        // Empty, words of no file, one block whose size runs past the end.
        for (const std::string& damage : {std::string(), std::string("garbage"),
                                          std::string("\x01\x00\x00\x00\xff\xff\xff\x7f", 8)}) {
            SCOPED_TRACE("damaged: " + std::to_string(damage.size()) + " bytes");
            for (const std::string& name : kept) testfiles::WriteFile(m_Dir / name, damage);
            text = RunToAnEnd(lost);
            EXPECT_NE(text.find(folder + "game.SGV" + unreadable), std::string::npos) << text;
            EXPECT_EQ(CannotWriteLines(text), std::vector<std::string>{}) << text;
            for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(Contents(m_Dir / kept[i]), fresh[i]) << kept[i];
            if (lost) EXPECT_NE(text.find(allSaved), std::string::npos) << text;
        }

        for (const std::string& name : kept) {
            SCOPED_TRACE(name + " is a folder");
            for (const std::string& other : kept) fs::remove_all(m_Dir / other);
            fs::create_directories(m_Dir / name);
            text = RunToAnEnd(lost);
            EXPECT_EQ(CannotWriteLines(text), std::vector<std::string>{CannotWriteLine(folder + name, EISDIR)})
                << text;
            if (lost) EXPECT_NE(text.find(notAll), std::string::npos) << text;
            EXPECT_TRUE(fs::is_directory(m_Dir / name));
            for (std::size_t i = 0; i < kept.size(); ++i)
                if (kept[i] != name) EXPECT_EQ(Contents(m_Dir / kept[i]), fresh[i]) << kept[i];
        }
        for (const std::string& name : kept) fs::remove_all(m_Dir / name);
    }
}

// No folder to write in: a folder where the settings would be, a data home
// below a file. The start says so once; the script's settings value is not
// written anywhere else (not the program folder); a quick save fails as on a
// full disk, naming the slot; the end writes nothing, and after a lost
// display the last line says that not every file was saved.
TEST_F(AtomicWriteTest, WithNoFolderToWriteInTheStartSaysSoOnceAndASaveFailsAsOnAFullDisk) {
    WriteGameKeepingFiles("@LCA\r\n@FWN \"Runs\", 1\r\n");
    fs::create_directories(m_Dir / "game.INI");
    testfiles::WriteFile(m_Dir / "blocker", "x");
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string keptData = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", (m_Dir / "blocker").c_str(), 1);
    const std::string folder = vld::CurrentDirectory();
    const std::string noFolder = "velandra: no folder to write settings and saves in (" + folder +
                                 "game.INI: Is a directory; " + folder +
                                 "blocker/VLD: Not a directory); the game runs without settings, game "
                                 "variables, read marks and saves";
    for (bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "display lost" : "normal end");
        bool saved = true;
        const std::string text = RunToAnEnd(lost, [&] {
            ASSERT_TRUE(ZSaveSlots::SnapshotTaken());
            saved = ZSaveSlots::SaveSlot(0);
        });
        if (!lost) EXPECT_FALSE(saved);
        std::vector<std::string> said;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("velandra: ", 0) == 0) said.push_back(line);
        std::vector<std::string> expected = {noFolder, "velandra: cannot write game.S00: no folder to write saves in"};
        if (lost) expected.push_back("velandra: the connection to the display was lost; not every file could be saved, ending");
        EXPECT_EQ(said, expected) << text;
        EXPECT_EQ(Names(m_Dir), (std::vector<std::string>{"blocker", "game", "game.INI"}));
        EXPECT_TRUE(fs::is_empty(m_Dir / "game.INI"));
        ZSaveSlots::ResetSnapshot();
    }
    if (oldData) setenv("XDG_DATA_HOME", keptData.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

// What the writing child keeps rewriting: the settings file (every line
// carrying the same round number) and a slot file of one repeated record.
constexpr int kSettingsLines = 400;
constexpr int kSlotRecords = 4000;

std::string SlotRecord(int round) { return "slot " + std::to_string(round) + ";"; }

void WriteBoth(const std::string& stem, int round) {
    ZIniFile::Lines lines;
    for (int i = 0; i < kSettingsLines; ++i) lines.push_back("Game.Key" + std::to_string(i) + "=" + std::to_string(round));
    ZIniFile::Save(stem + "INI", lines);
    std::string slot;
    for (int i = 0; i < kSlotRecords; ++i) slot += SlotRecord(round);
    vld::WriteFileAtomic(stem + "S03", slot.data(), slot.size());
}

[[noreturn]] void WriteUntilKilled(const std::string& stem) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int round = 1; std::chrono::steady_clock::now() < until; ++round) WriteBoth(stem, round);
    ::_exit(0);
}

// The files are whole: one record over and over, every line of one round.
void ExpectSlotWhole(const std::string& stem, int kill) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(vld::ReadWholeFile(stem + "S03", bytes), 0) << "kill " << kill;
    const std::string text(bytes.begin(), bytes.end());
    const std::string record = text.substr(0, text.find(';') + 1);
    std::string whole;
    for (int i = 0; i < kSlotRecords; ++i) whole += record;
    EXPECT_EQ(text, whole) << "kill " << kill;
}

void ExpectWhole(const std::string& stem, int kill) {
    ExpectSlotWhole(stem, kill);
    ZIniFile::Lines lines;
    ASSERT_TRUE(ZIniFile::Load(stem + "INI", lines)) << "kill " << kill;
    ASSERT_EQ(lines.size(), static_cast<size_t>(kSettingsLines)) << "kill " << kill;
    const std::string round = lines[0].substr(lines[0].find('=') + 1);
    for (int i = 0; i < kSettingsLines; ++i)
        EXPECT_EQ(lines[static_cast<size_t>(i)], "Game.Key" + std::to_string(i) + "=" + round) << "kill " << kill;
}

TEST_F(AtomicWriteTest, AWriterKilledAtRandomMomentsLeavesWholeFilesAndTheNextStartNoTemporaries) {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayUs(500, 25000);
    const std::string stem = Stem();
    // Files from an earlier run, which every kill must leave whole.
    WriteBoth(stem, 0);
    int kills = 0;
    // Both ways of writing: the unnamed temporary file, and the named one
    // that a file system without unnamed files gets.
    for (bool unnamed : {true, false}) {
        const size_t before = Temporaries(m_Dir).size();
        for (int i = 0; i < 10; ++i, ++kills) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                vld::SetUnnamedTemporariesAllowed(unnamed);
                WriteUntilKilled(stem);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
            ASSERT_EQ(::kill(child, SIGKILL), 0);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";
            ExpectWhole(stem, kills);
        }
        std::printf("%s temporary files: 10 kills left %zu\n", unnamed ? "unnamed" : "named",
                    Temporaries(m_Dir).size() - before);
    }

    // The next start, with a game whose script ends at once.
    fs::create_directories(m_Dir / "game");
    std::ofstream(m_Dir / "game" / "Game.VLD", std::ios::binary) << "$GSS = \"game\\end.zsn\"\r\n";
    std::ofstream(m_Dir / "game" / "end.zsn", std::ios::binary) << "@CED\r\n";
    InstallBackend();
    InitCommandLine(m_Dir / "game");
    RunPlayer();
    EXPECT_EQ(Temporaries(m_Dir), std::vector<std::string>{});
    // The player has added its own settings to the file it found.
    std::string value;
    EXPECT_TRUE(ZIniFile::GetString(stem + "INI", "Game.Key" + std::to_string(kSettingsLines - 1), value));
    ExpectSlotWhole(stem, kills);
}

}  // namespace
