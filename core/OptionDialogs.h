// The option dialogs of the menu: version, volume mixer, text speed, CD drive
// and message font. Each is a dialog procedure over a template of controls
// (platform/Dialog.h): it reads its values from the configuration or the mixer
// when it opens and writes them back on OK; cancel and the close box change
// nothing. The settings reach the settings file at shutdown.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Dialog.h"

class ZGameConfig;

// Control identifiers of the dialogs.
enum : int {
    kIdVersionText = 1007,
    kIdOk = 1,
    kIdVolumeMain = 1012,  // track bars 1012..1015: Main, CD, MIDI, Wave
    kIdMuteMain = 1016,    // check boxes 1016..1019 in the same columns
    kIdSpeedBar = 1017,
    kIdDriveList = 1018,
    kIdDialogOk = 1021,
    kIdDialogCancel = 1022,
    kIdFontList = 1023,
    kIdFontPreview = 1024,
};

// The mixer lines as the volume dialog uses them (line 0 master, 1 wave,
// 2 MIDI, 3 CD): volume 0..65535 with a balance, and a mute flag. A line the
// mixer lacks answers false and is skipped.
class ZMixerAccess {
public:
    virtual ~ZMixerAccess() = default;
    virtual bool GetVolume(int line, int& volume, int& balance) = 0;
    virtual bool SetVolume(int line, int volume, int balance) = 0;
    virtual bool GetMute(int line, bool& mute) = 0;
    virtual bool SetMute(int line, bool mute) = 0;
    // The stored values are the ones the mixer puts back when the program ends.
    virtual void StoreVolumes() = 0;
    virtual void StoreMutes() = 0;
};

// The drive letters ('a'..'z') that are CD drives. None by default: this
// desktop has no drive letters unless the CD service maps some.
void SetCdDriveLister(std::function<std::vector<char>()> lister);

class ZVersionDialog : public vld::DialogProc {
public:
    explicit ZVersionDialog(std::string aboutText) : m_About(std::move(aboutText)) {}
    static vld::DialogTemplate Template();
    void OnInit(vld::DialogTemplate& dlg) override;
    int OnCommand(vld::DialogTemplate& dlg, int id) override;

private:
    std::string m_About;
};

// The volume dialog works on the music channel's mixer; without one (no
// mixer device) it shows its controls and changes nothing.
class ZVolumeDialog : public vld::DialogProc {
public:
    explicit ZVolumeDialog(ZMixerAccess* mixer) : m_Mixer(mixer) {}
    static vld::DialogTemplate Template();
    void OnInit(vld::DialogTemplate& dlg) override { Read(dlg); }
    int OnCommand(vld::DialogTemplate& dlg, int id) override;
    int TimerMs() const override { return 50; }
    void OnTimer(vld::DialogTemplate& dlg) override { Read(dlg); }

    // The track bar and check box of each mixer line.
    static int BarOfLine(int line);
    static int BoxOfLine(int line);

private:
    void Read(vld::DialogTemplate& dlg);
    ZMixerAccess* m_Mixer;
};

class ZTextSpeedDialog : public vld::DialogProc {
public:
    explicit ZTextSpeedDialog(ZGameConfig& config) : m_Config(config) {}
    static vld::DialogTemplate Template();
    void OnInit(vld::DialogTemplate& dlg) override;
    int OnCommand(vld::DialogTemplate& dlg, int id) override;

private:
    ZGameConfig& m_Config;
};

class ZCdDriveDialog : public vld::DialogProc {
public:
    explicit ZCdDriveDialog(ZGameConfig& config) : m_Config(config) {}
    static vld::DialogTemplate Template();
    void OnInit(vld::DialogTemplate& dlg) override;
    int OnCommand(vld::DialogTemplate& dlg, int id) override;

private:
    ZGameConfig& m_Config;
    std::vector<std::string> m_Values;  // the setting of each entry
};

// What the font dialog keeps between openings.
struct ZFontDialogState {
    std::string previewFace;  // at most 259 bytes
    int selected = -1;
};

class ZFontDialog : public vld::DialogProc {
public:
    // faces: the installed families in the order the font service lists them.
    ZFontDialog(ZGameConfig& config, std::vector<std::string> faces, ZFontDialogState& state)
        : m_Config(config), m_Faces(std::move(faces)), m_State(state) {}
    static vld::DialogTemplate Template();
    void OnInit(vld::DialogTemplate& dlg) override;
    int OnCommand(vld::DialogTemplate& dlg, int id) override;

private:
    void SetPreview(vld::DialogTemplate& dlg, const std::string& face);
    ZGameConfig& m_Config;
    std::vector<std::string> m_Faces;
    ZFontDialogState& m_State;
};

// The five dialogs as the menu opens them, on the system's configuration. A
// font chosen with OK is also given to the engine's font set at once.
void RunVersionDialog();
void RunVolumeDialog();
void RunTextSpeedDialog();
void RunCdDriveDialog();
void RunFontDialog();
