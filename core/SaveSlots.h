// Snapshots and save slots. The game is saved from a save point (@LCA), not
// from the moment of saving: right after the layers are cleared every saved
// object writes its blocks into the one engine-wide snapshot, and a save
// request writes that snapshot into a slot file. Slot 0 (the quick slot)
// holds the serialized game alone; slots 1..99 begin with the save screen's
// header and images, whose first word is the byte offset of the game data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ZSerialize;

namespace ZSaveSlots {

constexpr int kSlotCount = 100;
constexpr std::size_t kHeaderBytes = 2048;

// Little-endian 32-bit words of slot files.
inline uint32_t ReadWord(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void PutWord(uint8_t* p, uint32_t w) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(w >> (8 * i));
}

// The snapshot, from program start to program end.
ZSerialize& Snapshot();
// Set by the first TakeSnapshot.
bool SnapshotTaken();
// Forgets the snapshot (tests, a new game).
void ResetSnapshot();

// Every saved object writes its blocks, in the fixed block order.
void TakeSnapshot();
// Every saved object reads its blocks back, in the same order, and carries
// out its after-load steps (the layer manager fades out and empties all layers).
void RestoreFromSnapshot();

// Writes the snapshot into the slot's file through a temporary file. For slots
// 1..99 `prefix` (the header and its images) goes first and its first word must
// be its own size. Nothing happens for a slot outside 0..99 or before the first
// save point (then only the prefix is written). False when nothing was written.
bool SaveSlot(int slot, const std::vector<uint8_t>& prefix = {});
// Reads a slot file back. A file that cannot be read, or whose header, block
// sizes or offsets do not fit it, is refused with an error line and the game
// goes on unchanged. True when the game was restored.
bool LoadSlot(int slot);
// Checks a slot file's bytes and parses its blocks into `out` (what LoadSlot
// does before anything changes); false, with `out` untouched, when refused.
bool ParseSlotImage(int slot, const uint8_t* data, std::size_t size, ZSerialize& out);

// The slot's file name (stem + "S" + two digits); "" when slots are refused.
std::string SlotFileName(int slot);
bool SlotFileExists(int slot);

}  // namespace ZSaveSlots

// Whether the quick slot's file can be opened for reading.
bool SlotExists();
