// Cell animation scripts: the players of a cell control's cells and the
// animation commands they run.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "core/Log.h"
#include "core/System.h"
#include "layer/AnimePlayer.h"
#include "layer/CellControl.h"
#include "platform/Encoding.h"
#include "script/CommandTable.h"
#include "script/ScriptFile.h"

namespace {

// Commands run per cell and frame: a loop without a wait advances instead of
// hanging the frame.
constexpr int kCommandsPerStep = 10;
// Local arrays of an animation above this many elements are cut.
constexpr int64_t kMaxLocalElements = 1 << 16;
// Waits are kept within this, so adding and subtracting cannot overflow.
constexpr int64_t kWaitLimit = int64_t{1} << 40;

// Time that a frame overshoots stays as a negative wait and shortens the next one: a wait of 10
// after a 16 ms frame leaves -6, and a following wait of 10 then counts as 4.
int64_t AddWait(int64_t wait, int64_t ms) { return std::clamp<int64_t>(wait + ms, -kWaitLimit, kWaitLimit); }

// The values of the line being run, read through the player's variables.
class ZAnimeArgs {
public:
    ZAnimeArgs(ZScriptFile& file, ZAnimePlayer& player) : m_File(file), m_Player(player) {}
    int Count() const { return static_cast<int>(m_File.Argument.size()); }
    // An index past the line's arguments gives the number 0, so handlers can read omitted
    // arguments without checking the count. The zero is static because a reference to it is
    // returned.
    const ZValue& Value(int i) const {
        static const ZValue kZero = ZValue::Number(0);
        return i >= 0 && i < Count() ? m_File.Argument[static_cast<size_t>(i)] : kZero;
    }
    int64_t Fixed(int i) const { return m_Player.m_Variables.GetNumber(Value(i)); }
    int Int(int i) const {
        return static_cast<int>(std::clamp<int64_t>(fixed::IntPart(Fixed(i)), INT32_MIN, INT32_MAX));
    }
    std::string Text(int i) const { return m_Player.m_Variables.GetString(Value(i)); }

private:
    // The argument list belongs to the file and is filled again for each command line, so the
    // values read here hold only until the next line is evaluated.
    ZScriptFile& m_File;
    ZAnimePlayer& m_Player;
};

// Built anew for each command. The player reference dangles as soon as the command deletes the
// player, whereas the cell number stays usable.
struct ZAnimeContext {
    ZCellControl& cells;
    int cell;
    ZAnimePlayer& player;
    ZScriptFile& file;
    ZAnimeArgs args;
};

using ZAnimeHandler = void (*)(ZAnimeContext&);

// The optional wait argument of a drawing command at index `waitAt`; one
// argument more is reported (the command still acts).
void OptionalWait(ZAnimeContext& c, int waitAt, const char* name) {
    // Only the exact count adds a wait. ADR passes 3: with four arguments the fourth is the wait,
    // with three nothing is added, and with five there is a warning and no wait.
    if (c.args.Count() == waitAt + 1) c.player.m_Wait = AddWait(c.player.m_Wait, c.args.Int(waitAt));
    if (c.args.Count() > waitAt + 1) LogWarning(JP("命令行@%s の引数が多すぎます.").c_str(), name);
}

// Call this after image, position and anchor are set, because the image's size enters the result.
// An unknown image counts as 0 by 0; with no image the old corner stays.
void ComputeFrame(ZAnimeContext& c) {
    ZAnchorPos& f = c.player.m_Frame;
    if (f.m_Image < 0) return;
    const ZCell* image = c.cells.GetCg(f.m_Image);
    f.Compute(image ? image->m_Width : 0, image ? image->m_Height : 0);
}

// An empty label goes back to the first line. Text that does not start with a colon is ignored,
// and the script runs on with the next line, since AnimeStep has already moved m_Line past the
// jump.
void Jump(ZAnimeContext& c, const std::string& label) {
    if (label.empty()) {
        c.player.m_Line = 0;
        return;
    }
    if (label[0] != ':') return;
    const int line = c.file.FindLabel(label);
    if (line < 0) {
        // Running on from nowhere would show the image of the animation's
        // number instead: the animation ends where it is.
        LogWarning(JP("アニメのジャンプ先のラベルが見つかりません. → %s").c_str(), label.c_str());
        c.player.m_Stopped = true;
        return;
    }
    c.player.m_Line = line;
}

// Does nothing but needs its table entry: without a handler AnimeStep would warn that the command
// cannot be used in animations.
void Cmd_CFM(ZAnimeContext&) {}

void Cmd_CDF(ZAnimeContext& c) {
    for (int i = c.args.Count() - 1; i >= 0; --i) {
        const ZValue& v = c.args.Value(i);
        if (!v.IsReference()) continue;  // the compiler has reported it
        // An index of 0 or less still defines one element.
        int64_t count = std::max<int64_t>(v.Index(), 1);
        // Compared in 64 bits, before the cast to int below, so a huge count is cut and does not
        // wrap.
        if (count > kMaxLocalElements) {
            LogWarning(JP("%s の要素数が多すぎます. %d 個にします.").c_str(), v.m_Text.c_str(),
                       static_cast<int>(kMaxLocalElements));
            count = kMaxLocalElements;
        }
        c.player.m_Variables.DefineLocal(v.m_Text, static_cast<int>(count));
    }
}

void Cmd_CJP(ZAnimeContext& c) { Jump(c, c.args.Text(0)); }

void Cmd_CIF(ZAnimeContext& c) {
    // Tests the fixed-point value and not its whole part, so 0.5 counts as true.
    if (c.args.Fixed(0) != 0) Jump(c, c.args.Text(1));
}

void Cmd_CED(ZAnimeContext& c) {
    // Publishes the value set by AES, or kUnset when AES has not run. Unlike StopAnime this does
    // not reset the player, so the animation's number can still be asked for.
    c.player.m_Value = c.player.m_EndValue;
    c.player.m_Stopped = true;
}

void Cmd_CWT(ZAnimeContext& c) { c.player.m_Wait = AddWait(c.player.m_Wait, c.args.Int(0)); }

void Cmd_CCP(ZAnimeContext& c) {
    if (c.player.m_Queue.empty()) return;
    // Takes the newest entry, and SetAnime then clears the rest: with 3, 5 and 7 queued, 7 plays
    // and the other two are dropped.
    const int id = c.player.m_Queue.back();
    c.player.m_Queue.pop_back();
    // A negative id deletes the player: nothing of it may be touched after this.
    c.cells.SetAnime(c.cell, id);
    // SetAnime leaves the player stopped, so it is started here. After a negative id there is no
    // player and the call does nothing.
    c.cells.ResumeAnime(c.cell);
}

void Cmd_ADR(ZAnimeContext& c) {
    ZAnchorPos& f = c.player.m_Frame;
    f.m_Image = c.args.Int(0);
    f.m_X = c.args.Int(1), f.m_Y = c.args.Int(2);
    // Anchor 1 puts the image's top left corner at the position.
    f.m_Anchor = 1;
    OptionalWait(c, 3, "ADR");
    ComputeFrame(c);
}

void Cmd_ADA(ZAnimeContext& c) {
    ZAnchorPos& f = c.player.m_Frame;
    f.m_Image = c.args.Int(0);
    f.m_X = c.args.Int(1), f.m_Y = c.args.Int(2);
    f.m_Anchor = c.args.Int(3);
    OptionalWait(c, 4, "ADA");
    ComputeFrame(c);
}

void Cmd_ADB(ZAnimeContext& c) {
    OptionalWait(c, 1, "ADB");
    // Opacity belongs to the cell and not to the frame, so it acts at once and outlasts a change
    // of image: SetFromCg does not touch it.
    c.cells.SetCellAlpha(c.cell, c.args.Int(0));
}

void Cmd_AER(ZAnimeContext& c) {
    // Only the image number goes; AnimeStep sees the difference from the shown frame and takes the
    // image off the cell.
    c.player.m_Frame.m_Image = -1;
    OptionalWait(c, 0, "AER");
}

void Cmd_ACS(ZAnimeContext& c) { c.player.m_Value = c.args.Fixed(0); }

// Both values are only stored here. CED and StopAnime publish the first, PauseAnime the second.
void Cmd_AES(ZAnimeContext& c) {
    c.player.m_EndValue = c.args.Fixed(0);
    c.player.m_PauseValue = c.args.Fixed(1);
}

void Cmd_ALP(ZAnimeContext& c) {
    c.player.m_Line = c.file.FindNumberedLabel(c.player.m_AnimeId);
    // The stop has to go with a negative line, because AnimeStep takes a running player without a
    // line for an animation that is just a picture.
    if (c.player.m_Line < 0) c.player.m_Stopped = true;
}

using ZAnimeTable = std::array<ZAnimeHandler, ZCommandTable::kSlotCount>;

// One table serves every control: it never changes after it is filled.
ZAnimeTable MakeAnimeCommands() {
    // Slots that no entry fills stay null, which AnimeStep reads as a command that animations
    // cannot use.
    ZAnimeTable table{};
    const struct {
        const char* name;
        ZAnimeHandler handler;
    } entries[] = {
        {"CFM", Cmd_CFM}, {"CDF", Cmd_CDF}, {"CJP", Cmd_CJP}, {"CIF", Cmd_CIF}, {"CED", Cmd_CED},
        {"CWT", Cmd_CWT}, {"CCP", Cmd_CCP}, {"ADR", Cmd_ADR}, {"ADA", Cmd_ADA}, {"ADB", Cmd_ADB},
        {"AER", Cmd_AER}, {"ACS", Cmd_ACS}, {"AES", Cmd_AES}, {"ALP", Cmd_ALP},
    };
    // Each name listed above must exist in ZCommandTable, as its index is the slot written here.
    for (const auto& e : entries) table[static_cast<size_t>(ZCommandTable::IndexOf(e.name))] = e.handler;
    return table;
}

const ZAnimeTable& AnimeCommands() {
    static const ZAnimeTable table = MakeAnimeCommands();
    return table;
}

ZAnimeHandler AnimeHandler(int command) {
    if (command < 0 || command >= ZCommandTable::kSlotCount) return nullptr;
    return AnimeCommands()[static_cast<size_t>(command)];
}

}  // namespace

// ---------------------------------------------------------------- ZAnchorPos

void ZAnchorPos::Reset() { *this = ZAnchorPos{}; }

// Anchors 1 to 9 run row by row over the image's corners, edge middles and centre, and the chosen
// point lands on the position. For a 100 by 40 image at 200, 100, anchor 5 gives r = 4, column 1
// and row 1, so the corner is 150, 80; anchor 9 gives 100, 60.
void ZAnchorPos::Compute(int width, int height) {
    int64_t dx = 0, dy = 0;
    if (m_Anchor > 1) {
        const int r = m_Anchor - 1;
        dx = r % 3 == 0 ? 0 : r % 3 == 1 ? width / 2 : width;
        dy = r / 3 == 0 ? 0 : r / 3 == 1 ? height / 2 : height;
    }
    m_Left = ClampCoord(int64_t{m_X} + m_OffsetX - dx);
    m_Top = ClampCoord(int64_t{m_Y} + m_OffsetY - dy);
}

// Compares the computed corner and not the script's coordinates. The shown copy is updated in the
// same call, so a change is reported once.
bool ZAnchorPos::CheckChanged(ZAnchorPos& shown) const {
    const bool changed = m_Image != shown.m_Image || m_Left != shown.m_Left || m_Top != shown.m_Top;
    shown = *this;
    return changed;
}

// ---------------------------------------------------------------- ZAnimePlayer

ZAnimePlayer::ZAnimePlayer() {
    // The frames are reset only here and not in Reset, so a new animation in the same player keeps
    // the old picture and offsets until it draws. Both start equal, so a new player leaves the
    // cell alone until its frame differs.
    m_Frame.Reset();
    m_Shown.Reset();
    m_Value = fixed::kUnset;
    Reset();
}

// Leaves the value, the queue and the frames to the callers, and ends stopped: whoever wants the
// player to run clears m_Stopped afterwards.
void ZAnimePlayer::Reset() {
    m_Line = 0;
    m_Wait = 0;
    m_Paused = false;
    m_SavedValue = m_EndValue = m_PauseValue = fixed::kUnset;
    m_AnimeId = -1;
    m_Stopped = true;
    m_Variables.ClearLocalScope();
}

// ---------------------------------------------------------------- cell control

ZAnimePlayer* ZCellControl::_under_Player(int cell) const {
    return cell >= 0 && cell < CellCount() ? m_AnimePlayers[static_cast<size_t>(cell)].get() : nullptr;
}

const ZAnimePlayer* ZCellControl::GetAnimePlayer(int cell) const { return _under_Player(cell); }

void ZCellControl::_under_DeletePlayer(int cell) {
    if (!_under_Player(cell)) return;
    // Takes the picture away while the player still exists; otherwise its last frame would stay on
    // the cell with nothing left to change it.
    SetCellCg(cell, -1);
    m_AnimePlayers[static_cast<size_t>(cell)].reset();
}

// Prepares the animation but does not start it; ResumeAnime has to follow. A missing label leaves
// line -1, which makes AnimeStep show the image numbered id.
void ZCellControl::SetAnime(int cell, int id) {
    if (!CheckCell(cell)) return;
    if (id < 0) {
        _under_DeletePlayer(cell);
        return;
    }
    auto& slot = m_AnimePlayers[static_cast<size_t>(cell)];
    if (!slot) slot = std::make_unique<ZAnimePlayer>();
    slot->m_Value = fixed::kUnset;
    slot->Reset();
    slot->m_AnimeId = id;
    slot->m_Line = m_AnimeFile ? m_AnimeFile->FindNumberedLabel(id) : -1;
    slot->m_Queue.clear();
}

void ZCellControl::ChangeAnime(int cell, int id) {
    if (!CheckCell(cell)) return;
    const ZAnimePlayer* player = _under_Player(cell);
    // An animation already set goes on undisturbed with its queue, and one that has ended under
    // the same number is not started again.
    if (player && player->m_AnimeId == id) return;
    SetAnime(cell, id);
}

// A new or stopped player starts id at once; a running one keeps it in the queue until its script
// reaches CCP. A negative id deletes a stopped player now and a running one through the queue.
void ZCellControl::QueueAnime(int cell, int id) {
    if (!CheckCell(cell)) return;
    ZAnimePlayer* player = _under_Player(cell);
    if (id < 0 && !player) return;
    if (id < 0 && player->m_Stopped) {
        _under_DeletePlayer(cell);
        return;
    }
    if (!player) {
        m_AnimePlayers[static_cast<size_t>(cell)] = std::make_unique<ZAnimePlayer>();
        player = _under_Player(cell);
    }
    if (player->m_Stopped) {
        player->m_Value = 0;
        player->Reset();
        player->m_AnimeId = id;
        player->m_Line = m_AnimeFile ? m_AnimeFile->FindNumberedLabel(id) : -1;
        player->m_Stopped = false;
        return;
    }
    // A full queue gives up its oldest entry, so the latest requests survive.
    if (player->m_Queue.size() >= ZAnimePlayer::kMaxQueue) player->m_Queue.pop_front();
    player->m_Queue.push_back(id);
}

void ZCellControl::SetAnimePos(int cell, int x, int y) {
    if (!CheckCell(cell)) return;
    ZAnimePlayer* player = _under_Player(cell);
    if (!player) return;
    ZAnchorPos& f = player->m_Frame;
    // Kept apart from the script's own coordinates and added to them in Compute: a script position
    // of 10 with an offset of 200 draws at 210. The cell follows at the next AnimeStep.
    f.m_OffsetX = x, f.m_OffsetY = y;
    if (f.m_Image < 0) return;
    const ZCell* image = GetCg(f.m_Image);
    f.Compute(image ? image->m_Width : 0, image ? image->m_Height : 0);
}

void ZCellControl::ResumeAnime(int cell) {
    if (!CheckCell(cell)) return;
    ZAnimePlayer* player = _under_Player(cell);
    if (!player) return;
    player->m_Value = player->m_Paused ? player->m_SavedValue : 0;
    player->m_Stopped = false;
}

void ZCellControl::StopAnime(int cell) {
    if (!CheckCell(cell)) return;
    ZAnimePlayer* player = _under_Player(cell);
    if (!player) return;
    // Read before Reset, which sets the end value to kUnset.
    player->m_Value = player->m_EndValue;
    player->Reset();
}

void ZCellControl::PauseAnime(int cell) {
    if (!CheckCell(cell)) return;
    ZAnimePlayer* player = _under_Player(cell);
    if (!player) return;
    // The running value is put aside for ResumeAnime while the pause value shows. Line and wait
    // are untouched, so the script goes on where it stopped.
    player->m_SavedValue = player->m_Value;
    player->m_Value = player->m_PauseValue;
    player->m_Paused = true;
    player->m_Stopped = true;
}

bool ZCellControl::IsAnimeRunning(int cell) {
    if (!CheckCell(cell)) return false;
    const ZAnimePlayer* player = _under_Player(cell);
    return player && !player->m_Stopped;
}

int ZCellControl::GetAnimeId(int cell) {
    if (!CheckCell(cell)) return -1;
    const ZAnimePlayer* player = _under_Player(cell);
    return player ? player->m_AnimeId : -1;
}

int64_t ZCellControl::GetAnimeValue(int cell) {
    if (!CheckCell(cell)) return fixed::kUnset;
    const ZAnimePlayer* player = _under_Player(cell);
    return player ? player->m_Value : fixed::kUnset;
}

void ZCellControl::AnimeStep(int cell) {
    ZAnimePlayer* player = _under_Player(cell);
    if (!player) return;
    if (!player->m_Stopped && player->m_Line < 0) {
        // An animation number without a label shows the image of that number.
        ZAnchorPos& f = player->m_Frame;
        f.m_Image = player->m_AnimeId >= 0 && player->m_AnimeId < CgCount() ? player->m_AnimeId : -1;
        f.m_X = f.m_Y = 0;
        player->m_Stopped = true;
        if (const ZCell* image = GetCg(f.m_Image)) f.Compute(image->m_Width, image->m_Height);
    } else if (!player->m_Stopped) {
        int ran = 0;
        while (player->m_Wait <= 0 && !player->m_Stopped && ran < kCommandsPerStep) {
            ZScriptFile* file = m_AnimeFile;
            if (!file || player->m_Line < 0 || player->m_Line >= file->LineCount()) {
                // Past the last line: the animation ends with its frame shown.
                player->m_Stopped = true;
                break;
            }
            // Moved on before the command runs, so that a jump can overwrite it.
            const int line = player->m_Line++;
            const int command = file->LineCommand(line);
            // Labels do not count towards the limit; each one moves the line on, so they cannot
            // hold the frame.
            if (command == script_line::kLabel) continue;
            if (command == script_line::kMessage) {
                LogWarning(JP("アニメの実行中に不明な行がありました. → %s").c_str(), file->LineText(line).c_str());
                return;
            }
            ++ran;
            const ZAnimeHandler handler = AnimeHandler(command);
            if (!handler) {
                // Rejected lines were reported by the compiler.
                if (command != script_line::kRejected)
                    LogWarning(JP("アニメでは使えない命令行です. → %s").c_str(), file->LineText(line).c_str());
                continue;
            }
            // Evaluated right before the command, so the arguments see what earlier commands did
            // to the variables.
            file->EvaluateLineArguments(line, player->m_Variables);
            ZAnimeContext context{*this, cell, *player, *file, ZAnimeArgs(*file, *player)};
            handler(context);
            // Fetched again from the cell, because CCP may have deleted the player and the old
            // pointer would dangle.
            player = _under_Player(cell);
            if (!player) return;  // deleted by the command
        }
        // With 16 ms frames a wait of 30 set now drops to 14, then to -2 in the next frame, and
        // commands run again in the frame after that.
        player->m_Wait = AddWait(player->m_Wait, -int64_t{g_System.FrameRate.FrameDelta});
    }
    // Stopped players get here too, so SetAnimePos can still move the last picture of a finished
    // animation.
    if (player->m_Frame.CheckChanged(player->m_Shown))
        SetCellCgPos(cell, player->m_Frame.m_Image, player->m_Frame.m_Left, player->m_Frame.m_Top);
}
