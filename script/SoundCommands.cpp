/*
 * Turns sound commands of the script into calls on the music channel, the voice channel and the
 * sound-effect set. Handlers read arguments from the runner and test the global object before
 * using it, so a script runs on silently where it is null. The queries answer through a script
 * variable, while the wait commands set a flag on the runner and end the step.
 * RegisterSoundCommands puts the handlers into the runner's table.
 */
#include "script/SoundCommands.h"

#include <string>

#include "core/System.h"
#include "script/ScriptRunner.h"
#include "sound/BgmChannel.h"
#include "sound/SoundEffect.h"
#include "sound/VoiceChannel.h"

namespace {

constexpr int64_t kTrue = 100000000;

// The numeric variable of argument 0 receives truth or falsehood.
void StoreFlag(ZScriptRunner& r, bool flag) {
    // Takes the argument unresolved: ResolveArg would give the variable's current value and lose
    // the name to store under. Anything but a number variable is ignored without a message.
    const ZValue target = r.Arg(0);
    if (target.IsNumberRef()) r.Variables().SetNumber(target, flag ? kTrue : 0);
}

// --- music ---
void SML(ZScriptRunner& r) {
    if (g_BgmChannel) g_BgmChannel->Prepare(r.GetArgString(0));
}
// Same effect as SML followed by SME; Prepare comes first so that Play acts on the file just
// named.
void SMD(ZScriptRunner& r) {
    if (!g_BgmChannel) return;
    g_BgmChannel->Prepare(r.GetArgString(0));
    g_BgmChannel->Play(true);
}
void SMP(ZScriptRunner&) {
    if (g_BgmChannel) g_BgmChannel->Play(false);
}
void SME(ZScriptRunner&) {
    if (g_BgmChannel) g_BgmChannel->Play(true);
}
void SMS(ZScriptRunner&) {
    if (g_BgmChannel) g_BgmChannel->Stop();
}
void SMF(ZScriptRunner& r) {
    if (g_BgmChannel) g_BgmChannel->FadeOut(r.GetArgInt(0));
}
// The flag and the frame break are set even without a channel. The break is needed because the
// flag alone would let the following lines run in this same step.
void SMY(ZScriptRunner& r) {
    if (g_BgmChannel) g_BgmChannel->SetWaitTime(r.GetArgInt(0));
    r.m_BgmWait = true;
    r.FrameBreak();
}
void SMW(ZScriptRunner& r) {
    if (g_BgmChannel) g_BgmChannel->WaitEnd(r.GetArgInt(0));
    r.m_BgmWait = true;
    r.FrameBreak();
}
void SMI(ZScriptRunner& r) { StoreFlag(r, g_BgmChannel && g_BgmChannel->IsPlaying()); }

// --- voice ---
void SVL(ZScriptRunner& r) {
    if (g_VoiceChannel) g_VoiceChannel->Prepare(r.GetArgString(0));
}
void SVD(ZScriptRunner& r) {
    if (!g_VoiceChannel) return;
    g_VoiceChannel->Prepare(r.GetArgString(0));
    g_VoiceChannel->Play(false);
}
void SVP(ZScriptRunner&) {
    if (g_VoiceChannel) g_VoiceChannel->Play(false);
}
void SVE(ZScriptRunner&) {
    if (g_VoiceChannel) g_VoiceChannel->Play(true);
}
void SVS(ZScriptRunner&) {
    if (g_VoiceChannel) g_VoiceChannel->Stop();
}
void SVF(ZScriptRunner& r) {
    if (g_VoiceChannel) g_VoiceChannel->FadeOut(r.GetArgInt(0));
}
void SVY(ZScriptRunner& r) {
    if (g_VoiceChannel) g_VoiceChannel->SetWaitTime(r.GetArgInt(0));
    r.m_VoiceWait = true;
    r.FrameBreak();
}
void SVW(ZScriptRunner& r) {
    if (g_VoiceChannel) g_VoiceChannel->WaitEnd(r.GetArgInt(0));
    r.m_VoiceWait = true;
    r.FrameBreak();
}
void SVI(ZScriptRunner& r) { StoreFlag(r, g_VoiceChannel && g_VoiceChannel->IsPlaying()); }
// Builds one letter per argument and replaces the whole setting: arguments 1, 0, 2 give "EDE".
// Fractions are truncated first, so 0.5 counts as 0 and gives 'D'.
void SVN(ZScriptRunner& r) {
    std::string flags;
    for (int k = 0; k < r.ArgCount(); ++k) flags += r.GetArgInt(k) != 0 ? 'E' : 'D';
    g_System.Config.m_IgnoreSound = flags;
}

// --- sound effects ---
void SEL(ZScriptRunner& r) {
    if (g_SoundEffectSet) g_SoundEffectSet->Load(r.GetArgString(0));
}
void SEP(ZScriptRunner& r) {
    if (g_SoundEffectSet) g_SoundEffectSet->Play(r.GetArgInt(0));
}
void SEE(ZScriptRunner& r) {
    if (g_SoundEffectSet) g_SoundEffectSet->PlayLoop(r.GetArgInt(0));
}
void SES(ZScriptRunner& r) {
    if (g_SoundEffectSet) g_SoundEffectSet->Stop(r.GetArgInt(0));
}
void SEF(ZScriptRunner& r) {
    if (g_SoundEffectSet) g_SoundEffectSet->FadeOut(r.GetArgInt(0), r.GetArgInt(1));
}

}  // namespace

void RegisterSoundCommands(ZScriptRunner& runner) {
    static const struct {
        const char* name;
        ZCommandHandler handler;
    } kHandlers[] = {
        {"SML", SML}, {"SMD", SMD}, {"SMP", SMP}, {"SME", SME}, {"SMS", SMS}, {"SMF", SMF},
        {"SMY", SMY}, {"SMW", SMW}, {"SMI", SMI}, {"SVL", SVL}, {"SVD", SVD}, {"SVP", SVP},
        {"SVE", SVE}, {"SVS", SVS}, {"SVF", SVF}, {"SVY", SVY}, {"SVW", SVW}, {"SVI", SVI},
        {"SVN", SVN}, {"SEL", SEL}, {"SEP", SEP}, {"SEE", SEE}, {"SES", SES}, {"SEF", SEF},
    };
    for (const auto& h : kHandlers) runner.SetHandler(h.name, h.handler);
}
