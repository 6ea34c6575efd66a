// The mixer lines kept from one run to the next. A desktop mixer keeps the
// volumes and mutes its dialog set; this player never touches the desktop's
// volume, so it keeps the lines of its own mixer instead: what the volume
// dialog stored, one file per user for every game, in the user's
// configuration folder ($XDG_CONFIG_HOME/VLD/mixer.ini, else
// ~/.config/VLD/mixer.ini), as key=value lines:
//   MainVolume=65280  MainMute=0  WaveVolume=...  MidiVolume=...  CdVolume=...
// Volumes are the dialog's 0 to 65535, mutes 0 or 1.
#pragma once
#include <string>

namespace vld {
class CAudioMixer;
}

// The file's path; "" when the user has no home folder.
std::string KeptMixerFile();

// Sets the mixer's lines (and their stored values) from the file. A missing
// file, and a line whose value is missing or damaged (not a whole number in
// range), leave that line at full volume, not muted; a damaged value is
// said once, on stderr and in the kit's error log.
void RestoreMixerLines(vld::CAudioMixer& mixer);

// Writes the mixer's stored lines to the file (through a temporary file
// renamed into place). False when it could not; the first failure of a run
// is said, naming the file and the reason, and the later ones are not, as
// the dialog stores at every movement of a track bar.
bool KeepMixerLines(vld::CAudioMixer& mixer);
