/*
 * Derives the game's file names from one program path and finds folders where the player's files
 * can be written. ProgramPathFromArguments picks that path, SplitProgramPath cuts it into folder,
 * program name and game folder name, and Init stores the parts, chooses the system-file stem,
 * loads the menu and looks for help. MakeSystemFileNames must follow Init, because it needs both
 * the stem and the menu's numbers. An empty stem means that no folder was usable; the slot, lock
 * and clean-up methods test for it and then do nothing or return an empty name.
 */
#include "core/GamePaths.h"

#include <cstdio>

#include "core/Log.h"
#include "core/ResourceFile.h"
#include "platform/Encoding.h"
#include "platform/Env.h"
#include "platform/ErrorLog.h"
#include "platform/FileSystem.h"
#include "script/Compiler.h"
#include "script/ScriptFile.h"

namespace {

// Folds only the ASCII letters, so other bytes, such as those of UTF-8 names, must match exactly.
// The size test keeps the unsigned subtraction in the loop from wrapping.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
    std::string t(suffix);
    if (s.size() < t.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char a = s[s.size() - t.size() + i], b = t[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// With equal sizes the suffix is the whole string, so the suffix test becomes a comparison of
// both.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && EndsWithNoCase(a, b.c_str());
}

// A settings-file candidate is usable when it can be read and is neither
// read-only nor a folder, or else when it can be opened for appending (which
// leaves an empty file behind). "" when usable, else what stands in the way:
// the file when it exists, else its folder, and why.
std::string CandidateProblem(const std::string& path) {
    // Taken before the append below, which can create the file: the choice of message at the end
    // depends on what was there beforehand.
    const vld::FileKind kind = vld::GetFileKind(path);
    if (kind == vld::FileKind::Regular) {
        if (vld::IsReadOnlyFile(path)) return path + ": read-only";
        if (vld::IsReadableFile(path)) return "";
    }
    std::string problem;
    // Appending zero bytes tests for write access without changing the content of an existing
    // file.
    if (vld::AppendToFile(path, "", 0, false, &problem)) return "";
    if (kind != vld::FileKind::None) return path + ": " + problem;
    const std::size_t slash = path.rfind('/');
    // A file directly under the root has its slash at 0; keeping one character then names "/"
    // instead of an empty folder.
    return path.substr(0, slash == 0 ? 1 : slash) + ": " + problem;
}

// Creates every missing folder of an absolute path; "" when it exists after,
// else the path and why it could not be made.
std::string MakeFolders(const std::string& path) {
    std::string problem;
    // Starts at 1 to step over the leading slash. "/a/b" is handled as "/a" and then "/a/b",
    // parents first, since a folder can only be made inside one that exists.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (vld::GetFileKind(part) != vld::FileKind::Directory && !vld::MakeDirectory(part, &problem))
                return path + ": " + problem;
        }
    }
    return "";
}

std::string ApplicationDataFolder() {
    std::string base;
    // The XDG rules ignore a relative or empty $XDG_DATA_HOME.
    if (!vld::GetEnvironment("XDG_DATA_HOME", base) || base.empty() || base[0] != '/') {
        std::string home = vld::HomeDirectory();
        if (home.empty()) return "";
        base = home + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/VLD";
}

// The name in the folder (ending in '/'), the folder's links resolved when it
// exists: one name for every spelling of the folder.
std::string InResolvedFolder(const std::string& folder, const std::string& name) {
    // An unresolvable folder keeps its given spelling. The root is replaced by an empty string so
    // that the joined name starts with one slash, not two.
    const std::string resolved = vld::ResolvedPath(folder);
    if (resolved.empty()) return folder + name;
    return (resolved == "/" ? "" : resolved) + "/" + name;
}

}  // namespace

// "/g/my.game.exe" gives the folder "/g/", the program name "my.game." and the game folder name
// "my.game". A path without a slash leaves the folder empty.
ZProgramNames SplitProgramPath(const std::string& programPath) {
    ZProgramNames n;
    // An OS path (UTF-8 bytes): '/' alone separates folders.
    std::size_t slash = programPath.rfind('/');
    std::string name = programPath;
    if (slash != std::string::npos) {
        n.folder = programPath.substr(0, slash + 1);
        name = programPath.substr(slash + 1);
    }
    std::size_t dot = name.rfind('.');
    // A name without a dot (or whose only dot starts it) keeps its whole name.
    if (dot == std::string::npos || dot == 0)
        n.programName = name + ".";
    else
        n.programName = name.substr(0, dot + 1);
    // Both branches above leave a final dot, so dropping one character is always right.
    n.gameFolderName = n.programName.substr(0, n.programName.size() - 1);
    return n;
}

std::string ZGamePaths::ProgramPathFromArguments(const std::string& argv0,
                                                 const std::string& firstArgument) {
    if (!firstArgument.empty()) {
        vld::FileKind kind = vld::GetFileKind(firstArgument);
        if (kind == vld::FileKind::Directory) {
            std::string abs = vld::AbsolutePath(firstArgument);
            // The added dot protects folder names that contain dots themselves: "/g/v1.2" becomes
            // "/g/v1.2.", which SplitProgramPath cuts after the last dot, keeping "v1.2". The root
            // has no name to use and falls through to the program's own path.
            if (!abs.empty() && abs != "/") return abs + ".";
        } else if (kind == vld::FileKind::Regular && EndsWithNoCase(firstArgument, ".dat")) {
            std::string abs = vld::AbsolutePath(firstArgument);
            // Cuts the three letters of the suffix and keeps the dot: "/g/mygame.dat" becomes
            // "/g/mygame.", the same result as for a folder "/g/mygame".
            if (abs.size() > 4) return abs.substr(0, abs.size() - 3);
        }
    }
    std::string path = vld::AbsoluteProgramPath(argv0);
    if (path.empty()) path = vld::CurrentDirectory() + "velandra";
    return path;
}

std::string ZGamePaths::GameArgumentProblem(const std::string& firstArgument) {
    const vld::FileKind kind = vld::GetFileKind(firstArgument);
    const bool game = kind == vld::FileKind::Directory ||
                      (kind == vld::FileKind::Regular && EndsWithNoCase(firstArgument, ".dat"));
    // A name that does not exist passes this test on purpose, so that ReadProblem can word the
    // reason.
    if (kind != vld::FileKind::None && !game) return "Neither a folder nor a .dat archive";
    return vld::ReadProblem(firstArgument);
}

std::string ZGamePaths::GameIdentity(const std::string& programPath) {
    const ZProgramNames names = SplitProgramPath(programPath);
    const std::string folder = names.folder.empty() ? vld::CurrentDirectory() : names.folder;
    // The folder is tried first, so it wins over an archive of the same name. If neither is found,
    // the name is cleared and the return below builds one from the program folder.
    std::string game = vld::ResolveNameParts(folder, {names.gameFolderName});
    if (vld::GetFileKind(game) != vld::FileKind::Directory) {
        game = vld::ResolveNameParts(folder, {names.gameFolderName + ".dat"});
        if (vld::GetFileKind(game) != vld::FileKind::Regular) game.clear();
    }
    const std::string resolved = vld::ResolvedPath(game);
    // No game there: the name it would have.
    return resolved.empty() ? InResolvedFolder(folder, names.gameFolderName) : resolved;
}

// The order matters: the line compiler and the base directory are set before any data file is
// probed or loaded, as the definition names built here are relative.
std::string ZGamePaths::Init(const std::string& programPath) {
    // Every line file from start-up on is compiled against the signatures.
    InstallLineCompiler();
    ZProgramNames names = SplitProgramPath(programPath);
    m_ProgramFolder = names.folder;
    m_ProgramName = names.programName;
    m_GameFolderName = names.gameFolderName;
    ZResourceFile::SetBaseDirectory(m_ProgramFolder);

    std::string whyNone;
    m_SystemFileStem = ChooseSystemFolder(m_ProgramName, &whyNone);
    // Said once here; the slots that then cannot be saved say it again.
    if (m_SystemFileStem.empty())
        CErrorLog::WriteForUser("velandra: no folder to write settings and saves in (" + whyNone +
                                "); the game runs without settings, game variables, read marks and saves");
    // The system files are absolute paths; the reader honours those only in
    // folders it trusts.
    if (!m_SystemFileStem.empty())
        ZResourceFile::AddTrustedFolder(m_SystemFileStem.substr(0, m_SystemFileStem.rfind('/') + 1));
    m_GameDefinition = m_GameFolderName + "/Game.VLD";

    ZResourceFile probe;
    m_MenuDefinition = m_GameFolderName + "/Game.ZMN";
    // ExistsWithSearchList returns 0 when the file is found. An emptied name makes the menu load
    // its built-in default.
    if (probe.ExistsWithSearchList(m_MenuDefinition) != 0) m_MenuDefinition.clear();
    LoadMenuNumbers();

    m_SaveScreenDefinition = m_GameFolderName + "/Game.ZSV";
    if (probe.ExistsWithSearchList(m_SaveScreenDefinition) != 0) m_SaveScreenDefinition.clear();

    FindHelpFile();
    return m_ProgramFolder;
}

// Keeps a copy of the menu's table, so SetMenuDefined can replace the numbers that MenuDefines
// reports without touching the model.
void ZGamePaths::LoadMenuNumbers() {
    m_Menu.Load(m_MenuDefinition);
    m_MenuDefined = m_Menu.Defined();
}

bool ZGamePaths::MenuDefines(int number) const {
    return number >= 1 && number <= 99 && m_MenuDefined[static_cast<std::size_t>(number)];
}

void ZGamePaths::FindHelpFile() {
    m_HelpFile.clear();
    m_HelpKind = HelpNone;
    static const char* const kSuffixes[] = {"HLP", "HTML", "HTM", "TXT"};
    std::vector<std::string> entries;
    if (m_ProgramFolder.empty() || !vld::ListDirectory(m_ProgramFolder, entries)) return;
    // The suffix is the outer loop, so its rank decides and not the order of the folder listing:
    // with both "mygame.txt" and "mygame.html" present, the HTML file is taken. A folder with a
    // matching name is passed over.
    for (int kind = 0; kind < 4; ++kind) {
        const std::string wanted = m_ProgramName + kSuffixes[kind];
        for (const auto& entry : entries) {
            if (EqualNoCase(entry, wanted) &&
                vld::GetFileKind(m_ProgramFolder + entry) == vld::FileKind::Regular) {
                m_HelpFile = m_ProgramFolder + entry;
                m_HelpKind = kind;
                return;
            }
        }
    }
}

// Each place tried adds one entry to the problems, and an empty entry means success. The check may
// leave an empty INI file in the chosen folder. On success whyNone is left as it was.
std::string ZGamePaths::ChooseSystemFolder(const std::string& programName, std::string* whyNone) {
    std::vector<std::string> problems;
    const std::string cwd = vld::CurrentDirectory();
    if (cwd.empty()) {
        problems.push_back("the current folder: not found");
    } else {
        problems.push_back(CandidateProblem(cwd + programName + "INI"));
        if (problems.back().empty()) return cwd + programName;
    }

    const std::string data = ApplicationDataFolder();
    if (data.empty()) {
        problems.push_back("the data folder: neither $XDG_DATA_HOME nor $HOME is set");
    } else {
        problems.push_back(MakeFolders(data));
        // Overwrites the entry of the folder step, but only when that step succeeded, so the data
        // folder reports a single reason.
        if (problems.back().empty()) problems.back() = CandidateProblem(data + "/" + programName + "INI");
        if (problems.back().empty()) return data + "/" + programName;
    }
    if (whyNone) {
        whyNone->clear();
        for (const std::string& problem : problems) *whyNone += (whyNone->empty() ? "" : "; ") + problem;
    }
    return "";
}

// Clears all three names first, so that they stay empty without a usable folder. A later call
// would fill in the game-variables name again after it was emptied for a game without
// declarations.
void ZGamePaths::MakeSystemFileNames() {
    m_SettingsFile.clear();
    m_GameVariablesFile.clear();
    m_ReadMarksFile.clear();
    if (m_SystemFileStem.empty()) return;
    m_SettingsFile = m_SystemFileStem + "INI";
    m_GameVariablesFile = m_SystemFileStem + "SGV";
    if (MenuDefines(33)) m_ReadMarksFile = m_SystemFileStem + "IPL";
}

bool ZGamePaths::OpenHelp() const {
    return !m_HelpFile.empty() && vld::OpenWithDesktop(m_HelpFile);
}

bool ZGamePaths::OpenHomePage() const {
    if (m_HomePage.empty()) return false;
    auto startsNoCase = [&](const char* prefix) {
        std::string p(prefix);
        return m_HomePage.size() >= p.size() && EqualNoCase(m_HomePage.substr(0, p.size()), p);
    };
    if (!startsNoCase("http://") && !startsNoCase("https://")) {
        // The address is passed as an argument and not as the format, so percent signs in it are
        // printed as they are.
        LogError("%s", (JP("ホームページのアドレスが不正です: ") + m_HomePage).c_str());
        return false;
    }
    // The address is held in code page 932 and converted only here; the prefix test above compares
    // ASCII characters alone.
    return vld::OpenWithDesktop(vld::Cp932ToUtf8(m_HomePage));
}

std::string ZGamePaths::SlotFileName(int slot) const {
    const std::string suffix = SlotSuffix(slot);
    return m_SystemFileStem.empty() || suffix.empty() ? "" : m_SystemFileStem + suffix;
}

std::string ZGamePaths::SlotBaseName(int slot) const {
    const std::string suffix = SlotSuffix(slot);
    return suffix.empty() ? "" : m_ProgramName + suffix;
}

std::string ZGamePaths::SlotSuffix(int slot) {
    if (slot < 0 || slot > 99) return "";
    char digits[8];
    // Slot 7 gives "S07". The range check above guarantees exactly two digits, so the text fits
    // the buffer.
    std::snprintf(digits, sizeof digits, "S%02d", slot);
    return digits;
}

// Any share held from an earlier call is dropped before the new lock is made. When another run
// holds the lock, the method returns 0 and removes nothing, but keeps the lock object.
int ZGamePaths::LockSystemFiles() {
    m_SystemFilesLock.reset();
    if (m_SystemFileStem.empty()) return 0;
    const std::size_t cut = m_SystemFileStem.rfind('/') + 1;  // 0: in the current directory
    const std::string folder = cut ? m_SystemFileStem.substr(0, cut) : vld::CurrentDirectory();
    // Game names are absolute paths: the prefix keeps the two kinds of lock apart.
    m_SystemFilesLock =
        std::make_unique<CSharedLock>("files" + InResolvedFolder(folder, m_SystemFileStem.substr(cut)));
    if (!m_SystemFilesLock->IsAlone()) return 0;
    // Must come before Share(), while this run is still the only holder; afterwards another run
    // could be writing its own temporaries.
    const int removed = RemoveStaleTemporaries();
    m_SystemFilesLock->Share();
    return removed;
}

int ZGamePaths::RemoveStaleTemporaries() const {
    if (m_SystemFileStem.empty()) return 0;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0: the folder is then empty and the
    // stem is the whole string.
    const std::size_t slash = m_SystemFileStem.rfind('/');
    const std::string folder = m_SystemFileStem.substr(0, slash + 1);
    const std::string stem = m_SystemFileStem.substr(slash + 1);
    // The read-marks name is listed whether or not the menu has item 33, unlike in
    // MakeSystemFileNames.
    std::vector<std::string> names = {stem + "INI", stem + "SGV", stem + "IPL"};
    for (int slot = 0; slot <= 99; ++slot) {
        // Never empty here, as the stem is set and the slot is in range, so the cut after the
        // slash is valid: "/g/mygame.S07" gives "mygame.S07".
        const std::string path = SlotFileName(slot);
        names.push_back(path.substr(slash + 1));
    }
    return vld::RemoveAtomicWriteTemporaries(folder.empty() ? "./" : folder, names);
}
