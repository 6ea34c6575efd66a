// ZGamePaths: every file name the engine derives from the program's own path.
// The program folder is the base of all relative data-file names; the game
// folder beside the program is named like the program (or is an archive of
// that name with ".dat"); the files the player generates (settings, game
// variables, read marks, save slots) go to the first usable system-file folder.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/GameMenu.h"
#include "platform/SingleInstance.h"

class ZGamePaths {
public:
    // Help-file kinds, in the order they are looked for.
    enum HelpKind { HelpNone = -1, HelpHlp = 0, HelpHtml = 1, HelpHtm = 2, HelpTxt = 3 };

    // The path that stands for the program: the absolute argv[0] (final link
    // not resolved), or, when the first argument names a game folder or a
    // ".dat" archive, that folder or archive as if a program named like it
    // with a final dot stood beside it ("~/g/mygame" -> "/home/u/g/mygame.").
    static std::string ProgramPathFromArguments(const std::string& argv0,
                                                const std::string& firstArgument);

    // Why the first argument cannot stand for the game: "" when it names a
    // game folder or a ".dat" archive that this process can read, else the
    // reason as the system words it ("No such file or directory").
    static std::string GameArgumentProblem(const std::string& firstArgument);

    // The game a program path runs, named alike for every way of starting
    // it: the resolved path of its game folder, else of its ".dat" archive
    // (matched as the resource reader matches them), else the resolved
    // program folder followed by the game folder name.
    static std::string GameIdentity(const std::string& programPath);

    // Fills the paths from the program path; returns the program folder (with
    // its final '/'), which the system keeps as its game folder prefix. Also
    // makes the program folder the resource reader's base directory.
    std::string Init(const std::string& programPath);

    // Settings, game-variables and read-marks names from the system-file stem.
    void MakeSystemFileNames();

    // The absolute stem (folder + program name) of the first usable folder:
    // the current directory, then $XDG_DATA_HOME/VLD (~/.local/share/VLD);
    // "" when neither is usable, and then `whyNone` (when given) names each
    // folder or file tried and why it could not be used, "; " between them.
    // Init says that reason once, on stderr and in the kit's error log.
    static std::string ChooseSystemFolder(const std::string& programName, std::string* whyNone = nullptr);

    // Stem + "S" + two digits; "" when there is no usable folder (so nothing
    // is ever written beside the program by accident) or the slot is not 0..99.
    std::string SlotFileName(int slot) const;
    // The slot file's name without a folder (program name + "S" + two digits),
    // which messages give when there is no folder to write it in; "" when the
    // slot is not 0..99.
    std::string SlotBaseName(int slot) const;

    // Takes this run's share of the lock on the generated files (named from
    // their resolved folder and stem), held as long as this object. Another
    // holder is a running game whose generated files have the same names;
    // only a start that finds none removes the stale temporaries first.
    // Returns how many went.
    int LockSystemFiles();

    // Removes the temporary files that an earlier run, ended while writing,
    // left beside the generated files (settings, game variables, read marks,
    // slots); nothing else in their folder is touched. Returns how many went.
    // Only safe while no running copy writes them (see LockSystemFiles).
    int RemoveStaleTemporaries() const;

    // Open the help file and the home page with the desktop's opener; false
    // when there is none (or the address is no web address: a game's data may
    // not start local programs through the opener).
    bool OpenHelp() const;
    bool OpenHomePage() const;

    // Seam for the menu model: which command numbers (1..99) the loaded menu
    // definition defines. Filled by Init from the menu file's #MNF line.
    bool MenuDefines(int number) const;
    void SetMenuDefined(const std::array<bool, 100>& defined) { m_MenuDefined = defined; }

    std::string m_ProgramName;          // file name cut after its last '.', dot kept
    std::string m_GameFolderName;       // the program name without its final dot
    std::string m_SystemFileStem;       // "" when no folder is usable
    std::string m_HelpFile;             // full path, "" when none was found
    int m_HelpKind = HelpNone;
    std::string m_SettingsFile;         // stem + "INI"
    std::string m_GameVariablesFile;    // stem + "SGV"; emptied without declarations
    std::string m_ReadMarksFile;        // stem + "IPL" when the menu has item 33
    std::string m_GameDefinition;       // game folder + "/Game.VLD"
    std::string m_StartScript;          // $GSS
    std::string m_SaveScreenDefinition; // game folder + "/Game.ZSV" when it exists
    std::string m_HomePage;             // $GOU
    std::string m_MenuDefinition;       // game folder + "/Game.ZMN" when it exists
    std::vector<std::string> m_BitmapFonts;    // $GFT
    std::vector<std::string> m_VoicePrefixes;  // $GIV
    std::array<bool, 100> m_MenuDefined{};
    ZGameMenu m_Menu;                   // the menu model, for the whole run
    std::string m_ProgramFolder;        // with its final '/'

private:
    std::unique_ptr<CSharedLock> m_SystemFilesLock;

    void LoadMenuNumbers();
    void FindHelpFile();
    static std::string SlotSuffix(int slot);  // "S" + two digits; "" outside 0..99
};

// Pure derivation from a program path (no file system access): the folder up
// to its last '/', the program name cut after its last '.' (a name without a
// dot keeps its whole name and gets the dot), and the game folder name.
struct ZProgramNames {
    std::string folder;
    std::string programName;
    std::string gameFolderName;
};
ZProgramNames SplitProgramPath(const std::string& programPath);
