/*
 * Carries the mixer's volumes and mutes from one run to the next in a small file in the user's
 * configuration folder. Restoring splits the file's bytes into lines, looks the keys up with
 * ZIniFile::FindKey and puts each checked value into the mixer. Keeping goes the other way, but
 * from the mixer's stored values, so a change must be stored in the mixer before it is kept. Both
 * directions build their keys from the same name table.
 */
#include "core/MixerKeeping.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/IniFile.h"
#include "platform/Audio.h"
#include "platform/Env.h"
#include "platform/ErrorLog.h"
#include "platform/FileSystem.h"

namespace {

// The lines in the mixer's order: master, wave, MIDI, CD.
const char* const kLineNames[vld::CAudioMixer::kLines] = {"Main", "Wave", "Midi", "Cd"};
constexpr int kFullVolume = 65535;

// Whether the text is a whole number from 0 to `most`, written plainly.
bool ParseNumber(const std::string& text, int most, int& out) {
    // Five digits are enough for 65535 and hold n to 99999, so the sum cannot overflow. "100000"
    // fails here, "-1" and " 7" fail at the digit test, and "70000" fails against `most`. `out`
    // changes only on success.
    if (text.empty() || text.size() > 5) return false;
    int n = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        n = n * 10 + (ch - '0');
    }
    if (n > most) return false;
    out = n;
    return true;
}

// Gives "" only when the home folder is needed and not known. Trailing slashes are dropped so that
// KeepMixerLines can find the parent by cutting at the last slash: "/cfg/" gives "/cfg/VLD", whose
// parent is "/cfg".
std::string ConfigFolder() {
    std::string base;
    // As the XDG rules say, a relative or empty $XDG_CONFIG_HOME is ignored.
    if (!vld::GetEnvironment("XDG_CONFIG_HOME", base) || base.empty() || base[0] != '/') {
        const std::string home = vld::HomeDirectory();
        if (home.empty()) return "";
        base = home + "/.config";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/VLD";
}

// The lines of the file, split at CR LF or a bare LF (an editor's).
ZIniFile::Lines SplitLines(const std::vector<uint8_t>& bytes) {
    ZIniFile::Lines lines;
    std::string line;
    for (uint8_t b : bytes) {
        if (b == '\n') {
            // Only a CR right before the LF belongs to the line end. One left in the text would
            // make ParseNumber refuse the value.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(b);
        }
    }
    // A last line without a line end still counts.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The first failure to write of this run was said.
bool g_WriteFailureSaid = false;

}  // namespace

std::string KeptMixerFile() {
    const std::string folder = ConfigFolder();
    return folder.empty() ? "" : folder + "/mixer.ini";
}

void RestoreMixerLines(vld::CAudioMixer& mixer) {
    const std::string file = KeptMixerFile();
    std::vector<uint8_t> bytes;
    // The kind is tested before reading, so a folder or a pipe under this name is not opened as
    // the file. Each failure ends in no bytes, hence no lines and the defaults for every key.
    if (file.empty() || vld::GetFileKind(file) != vld::FileKind::Regular || vld::ReadWholeFile(file, bytes) != 0)
        bytes.clear();
    const ZIniFile::Lines lines = SplitLines(bytes);
    std::string damaged;
    // A missing key gives the default silently; a key with bad text also gives it but is noted for
    // the message. "MainVolume=70000" thus gives 65535 and names MainVolume.
    auto read = [&](const std::string& key, int most, int def) {
        std::string text;
        int value = def;
        if (ZIniFile::FindKey(lines, key, text) >= 0 && !ParseNumber(text, most, value)) {
            damaged += (damaged.empty() ? "" : ", ") + key;
            value = def;
        }
        return value;
    };
    for (int line = 0; line < vld::CAudioMixer::kLines; ++line) {
        const std::string name = kLineNames[line];
        const int volume = read(name + "Volume", kFullVolume, kFullVolume);
        const bool mute = read(name + "Mute", 1, 0) != 0;
        int current = 0, balance = 0;
        // Read only for the balance, which the file does not hold, so that SetVolume can hand it
        // back unchanged.
        mixer.GetVolume(line, current, balance);
        mixer.SetVolume(line, volume, balance);
        mixer.SetMute(line, mute);
    }
    // Stored as well as set, because KeepMixerLines writes the stored values.
    mixer.StoreVolumes();
    mixer.StoreMutes();
    if (!damaged.empty())
        CErrorLog::WriteForUser("velandra: " + file + ": " + damaged +
                                " not understood (a volume is 0 to 65535, a mute 0 or 1); full volume, not muted there");
}

bool KeepMixerLines(vld::CAudioMixer& mixer) {
    const std::string file = KeptMixerFile();
    std::string text;
    for (int line = 0; line < vld::CAudioMixer::kLines; ++line) {
        int volume = kFullVolume;
        bool mute = false;
        mixer.GetStored(line, volume, mute);
        const std::string name = kLineNames[line];
        text += name + "Volume=" + std::to_string(volume) + "\r\n" + name + "Mute=" + (mute ? "1" : "0") + "\r\n";
    }
    std::string problem;
    if (file.empty()) {
        // There is no path to try, so the system's text for "no such file" serves as the reason.
        problem = std::strerror(ENOENT);
    } else {
        // The configuration folder may not exist yet; its parent is the user's.
        const std::string folder = file.substr(0, file.rfind('/'));
        const std::string base = folder.substr(0, folder.rfind('/'));
        int error = 0;
        // The parent comes first, as the folder is made inside it. If either step fails the write
        // is not tried and `problem` goes into the message.
        if (vld::MakeDirectory(base, &problem) && vld::MakeDirectory(folder, &problem)) {
            if (vld::WriteFileAtomic(file, text.data(), text.size(), &error) == 0) return true;
            problem = std::strerror(error);
        }
    }
    if (!g_WriteFailureSaid)
        vld::SayCannotWrite(file.empty() ? std::string("the mixer lines (no home folder)") : file, problem);
    // Never lowered again, so a later success followed by another failure stays quiet too.
    g_WriteFailureSaid = true;
    return false;
}
