// The script commands of the music channel (@SM*), the voice channel (@SV*)
// and the script's sound-effect set (@SE*).
#pragma once

class ZScriptRunner;

void RegisterSoundCommands(ZScriptRunner& runner);
