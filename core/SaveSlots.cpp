/*
 * Keeps the state of the game as blocks in one in-memory serializer and moves it between the live
 * engine objects and numbered slot files. Saving runs in two separate steps: TakeSnapshot collects
 * the blocks from the objects, and SaveSlot later writes what was collected without asking the
 * objects again. Loading parses the file into a separate serializer first, then replaces the
 * shared one, hands the blocks to the objects and collects them anew. Progress made after the last
 * TakeSnapshot is therefore absent from a saved slot.
 */
#include "core/SaveSlots.h"

#include "core/Log.h"
#include "core/ProxyFiles.h"
#include "core/ResourceFile.h"
#include "core/Serialize.h"
#include "core/System.h"
#include "layer/LayerBase.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "platform/FileSystem.h"
#include "script/ScriptRunner.h"
#include "script/Variables.h"
#include "sound/BgmChannel.h"
#include "sound/SoundEffect.h"
#include "sound/VoiceChannel.h"

namespace ZSaveSlots {
namespace {

// The flag is kept apart from the blocks because SaveSlot decides by it, not by the block count,
// whether there is a game to write.
struct SnapshotState {
    ZSerialize m_Data;
    bool m_Taken = false;
};

SnapshotState& State() {
    static SnapshotState state;
    return state;
}

bool ValidSlot(int slot) { return slot >= 0 && slot < kSlotCount; }

// One list for both directions keeps the block order in one place.
template <class Op>
void ForEachSavedObject(Op op) {
    // Each pair is save first, load second, and callers pick one of the two. An object whose
    // global pointer is null is skipped in both directions, so it adds no blocks to the snapshot.
    op([](ZSerialize& s) { ZProxyFiles::Instance().SaveState(s); },
       [](ZSerialize& s) { ZProxyFiles::Instance().LoadState(s); });
    op([](ZSerialize& s) { g_System.SaveState(s); }, [](ZSerialize& s) { g_System.LoadState(s); });
    op([](ZSerialize& s) { if (g_LayerBase) g_LayerBase->Save(s); },
       [](ZSerialize& s) { if (g_LayerBase) g_LayerBase->Load(s); });
    op([](ZSerialize& s) { if (g_ScriptRunner) g_ScriptRunner->SaveState(s); },
       [](ZSerialize& s) { if (g_ScriptRunner) g_ScriptRunner->LoadState(s); });
    op([](ZSerialize& s) { if (g_VariableStore) g_VariableStore->SaveState(s); },
       [](ZSerialize& s) { if (g_VariableStore) g_VariableStore->LoadState(s); });
    op([](ZSerialize& s) { if (g_BgmChannel) g_BgmChannel->SaveState(s); },
       [](ZSerialize& s) { if (g_BgmChannel) g_BgmChannel->LoadState(s); });
    op([](ZSerialize& s) { if (g_VoiceChannel) g_VoiceChannel->SaveState(s); },
       [](ZSerialize& s) { if (g_VoiceChannel) g_VoiceChannel->LoadState(s); });
    op([](ZSerialize& s) { if (g_SoundEffectSet) g_SoundEffectSet->SaveState(s); },
       [](ZSerialize& s) { if (g_SoundEffectSet) g_SoundEffectSet->LoadState(s); });
}

void RefuseSlot(int slot, const char* why) {
    LogError(JP("セーブファイル(%02d)を読み込めません.%s").c_str(), slot, why);
}

}  // namespace

ZSerialize& Snapshot() { return State().m_Data; }
bool SnapshotTaken() { return State().m_Taken; }

void ResetSnapshot() {
    State().m_Data.Clear();
    State().m_Taken = false;
}

void TakeSnapshot() {
    ZSerialize& s = State().m_Data;
    s.SetLog(g_System.Config.m_SerializeLog);
    // Saving adds blocks to those already held, so without this the previous snapshot's blocks
    // would stay in front of the new ones.
    s.Clear();
    ForEachSavedObject([&s](auto save, auto) { save(s); });
    State().m_Taken = true;
    if (g_LayerBase) g_LayerBase->NoteSnapshotTaken();
}

void RestoreFromSnapshot() {
    ZSerialize& s = State().m_Data;
    // Loading takes the words out of the blocks, so the snapshot is used up afterwards and must be
    // taken again before it can be saved.
    ForEachSavedObject([&s](auto, auto load) { load(s); });
}

std::string SlotFileName(int slot) { return g_System.Paths.SlotFileName(slot); }

bool SlotFileExists(int slot) {
    const std::string name = SlotFileName(slot);
    if (name.empty()) return false;
    const std::string path = ZResourceFile::ResolvePath(name);
    return !path.empty() && vld::GetFileKind(path) == vld::FileKind::Regular;
}

bool SaveSlot(int slot, const std::vector<uint8_t>& prefix) {
    if (!ValidSlot(slot)) return false;
    std::vector<uint8_t> image;
    if (slot > 0) {
        // The size test comes first because ReadWord needs four bytes. With a 2048-byte header and
        // 1000 bytes of images the first word must be 3048, which is where the game data lands
        // once it is appended.
        if (prefix.size() < kHeaderBytes || ReadWord(prefix.data()) != prefix.size()) {
            CErrorLog::Write("Err. ZSerialize::SaveSlot(%d) header", slot);
            return false;
        }
        image = prefix;
    }
    ZSerialize& s = State().m_Data;
    s.SetLog(g_System.Config.m_SerializeLog);
    const bool withGame = State().m_Taken;
    if (withGame) {
        std::vector<uint8_t> data;
        if (!s.BuildImage(data)) return false;
        image.insert(image.end(), data.begin(), data.end());
    } else if (slot == 0) {
        return false;  // before the first save point there is nothing to keep
    }
    const std::string name = SlotFileName(slot);
    const std::string path = name.empty() ? std::string() : ZResourceFile::ResolvePath(name);
    // A failed write names the file and the reason on stderr and in the kit's
    // error log; the player learns of it in the debug window. Without a
    // folder to write in (said once at the start) the slot fails the same way.
    bool written = false;
    if (name.empty()) vld::SayCannotWrite(g_System.Paths.SlotBaseName(slot), "no folder to write saves in");
    else written = !path.empty() && vld::WriteUserFile(path, image.data(), image.size());
    if (withGame && !name.empty()) s.TraceSaved(name);
    if (!written) {
        LogError(JP("セーブファイル(%02d)を書き込めません.").c_str(), slot);
        return false;
    }
    return true;
}

bool ParseSlotImage(int slot, const uint8_t* data, std::size_t size, ZSerialize& out) {
    if (!ValidSlot(slot)) return false;
    int64_t offset = 0;
    if (slot > 0) {
        // The data begins behind the header and its images, never inside them.
        if (size < kHeaderBytes) return false;
        const uint32_t at = ReadWord(data);
        // An offset equal to the size passes here: it is a slot holding a prefix and no game,
        // which is refused further down. In a 5000-byte file an offset of 3048 leaves 1952 bytes
        // of block data.
        if (at < kHeaderBytes || at > size) return false;
        offset = at;
    }
    // Parsing into a local keeps the caller's object intact on each failing return.
    ZSerialize parsed;
    if (!parsed.LoadFromBytes(data, size, offset)) return false;
    // A slot without blocks holds no game (saved before the first save point).
    if (parsed.BlockCount() == 0) return false;
    out = std::move(parsed);
    return true;
}

bool LoadSlot(int slot) {
    if (!ValidSlot(slot)) return false;
    const std::string name = SlotFileName(slot);
    const std::string path = name.empty() ? std::string() : ZResourceFile::ResolvePath(name);
    std::vector<uint8_t> bytes;
    if (path.empty() || vld::ReadWholeFile(path, bytes) != 0) {
        RefuseSlot(slot, "");
        return false;
    }
    ZSerialize parsed;
    if (!ParseSlotImage(slot, bytes.data(), bytes.size(), parsed)) {
        RefuseSlot(slot, JP("(壊れています)").c_str());
        return false;
    }
    ZSerialize& s = State().m_Data;
    s = std::move(parsed);
    // The move also brought over the trace flag of the parsed object, so the configured one is set
    // again.
    s.SetLog(g_System.Config.m_SerializeLog);
    // Must run before the restore, which empties the blocks whose sizes are traced.
    s.TraceLoaded(name);
    RestoreFromSnapshot();
    // Refills the snapshot that the restore consumed, so that saving right after a load writes a
    // full game.
    TakeSnapshot();
    return true;
}

}  // namespace ZSaveSlots

bool SlotExists() { return ZSaveSlots::SlotFileExists(0); }
