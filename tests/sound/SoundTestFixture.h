// A game folder made the resource reader's base, a headless clock that drives
// the mixer, and the settings the channels read, reset for every test.
#pragma once
#include "core/System.h"
#include "platform/ErrorLog.h"
#include "tests/core/DataFileFixture.h"
#include "tests/sound/SoundFixtures.h"

class SoundTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        g_System.Config.CDUseActive = false;
        g_System.Config.m_CDDrive.clear();
        g_System.Config.m_MusicMaxVolume = -1200;
        g_System.Config.m_VoiceMaxVolume = 0;
        g_System.Config.m_IgnoreSound.clear();
        g_System.Paths.m_VoicePrefixes.clear();
        CErrorLog::Clear();
    }
    // A sound of the given length in milliseconds (a quiet constant level).
    void PutSound(const std::string& rel, int ms) {
        Put(rel, soundtest::MakeLevelWav(44100 * ms / 1000, 8192));
    }
    void AdvanceMs(int64_t ms) { m_Clock.AdvanceMs(ms); }
    soundtest::AudioClock m_Clock;
};
