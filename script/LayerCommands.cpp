/*
 * Connects script command names to handlers that read their arguments from the script runner and
 * pass them on to one layer or to the layer manager g_LayerBase. Commands aimed at a layer take
 * its number from argument 0 through LayerArg and do nothing more to it when that gives null.
 * Several commands end with a FrameBreak on the runner, and BSW also sets the runner's m_LayerWait
 * flag. The handlers keep no state of their own; RegisterLayerCommands must run on a runner before
 * its scripts can reach them.
 */
#include "script/LayerCommands.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/SaveSlots.h"
#include "layer/Layer.h"
#include "layer/LayerBase.h"
#include "platform/Encoding.h"
#include "script/ScriptRunner.h"

namespace {

// The layer of argument 0; null, reported with the line, for a number
// outside 0..999 (or without a layer manager).
ZLayer* LayerArg(ZScriptRunner& r) {
    // A missing layer manager gives null silently; only a bad number produces a message. Callers
    // test for null before they read their other arguments.
    if (!g_LayerBase) return nullptr;
    const int number = r.GetArgInt(0);
    if (number < 0 || number >= ZLayerBase::kLayerCount) {
        r.ReportError(JP("レイヤー番号は 0 から 999 までです.(") + std::to_string(number) + ")");
        return nullptr;
    }
    return g_LayerBase->GetLayer(number);
}

// Every non-zero number counts as true, negative ones included.
bool Flag(ZScriptRunner& r, int i) { return r.GetArgInt(i) != 0; }

// The integer values of arguments first onward, in order.
std::vector<int> IntsFrom(ZScriptRunner& r, int first) {
    // Empty when the command has no argument at index first or later.
    std::vector<int> values;
    for (int i = first; i < r.ArgCount(); ++i) values.push_back(r.GetArgInt(i));
    return values;
}

// A cell count one above a handle from a script, kept within int (the cell
// control refuses counts beyond its cap with a message).
int CountAbove(int handle) { return static_cast<int>(std::min<int64_t>(static_cast<int64_t>(handle) + 1, INT32_MAX)); }

// ---- layers and the screen ----

void Cmd_LLD(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->LoadReady(r.GetArgString(1));
}

void Cmd_LLP(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) {
        // The string comes last in the script line, behind the position. SetPosition runs after
        // LoadReady, so the position given here is the one applied last.
        layer->LoadReady(r.GetArgString(3));
        layer->SetPosition(r.GetArgInt(1), r.GetArgInt(2));
    }
}

void Cmd_LCL(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->ClearReady();
}

void Cmd_LCA(ZScriptRunner&) {
    // The save point.
    if (g_LayerBase) g_LayerBase->ClearAllReady();
    // Taken after the layers are cleared, and also when there is no layer manager, so each LCA
    // makes a snapshot.
    ZSaveSlots::TakeSnapshot();
}

void Cmd_LUD(ZScriptRunner& r) {
    if (g_LayerBase) g_LayerBase->UpdateScreen();
    // Outside the test, so the command ends the frame whether or not a layer manager exists. The
    // other handlers that guard only their layer call follow the same pattern.
    r.FrameBreak();
}

void Cmd_LUT(ZScriptRunner& r) {
    // Only hands over the two numbers; the screen update is left to LUD.
    if (g_LayerBase) g_LayerBase->SetScreenTrans(r.GetArgInt(0), r.GetArgInt(1));
}

// Stores the numbers from last to first, so arguments 3, 7, 9 are kept as 9, 7, 3. The new list
// replaces the old one, and a call without arguments empties it. The numbers are not range-checked
// here, unlike those read by LayerArg.
void Cmd_LSH(ZScriptRunner& r) {
    if (!g_LayerBase) return;
    std::vector<int32_t> list;
    for (int i = r.ArgCount() - 1; i >= 0; --i) list.push_back(r.GetArgInt(i));
    g_LayerBase->m_SystemHideLayer = std::move(list);
}

// ---- layer display effects and the motion path ----

void Cmd_LFA(ZScriptRunner& r) {
    // The first five arguments are fixed; the rest, however many, travel as one list.
    if (g_LayerBase)
        g_LayerBase->AddLayerEffect(r.GetArgInt(0), r.GetArgInt(1), r.GetArgInt(2), r.GetArgInt(3), r.GetArgInt(4),
                                    IntsFrom(r, 5));
}

void Cmd_LFS(ZScriptRunner& r) {
    // LFA only adds effects; starting is a separate step, so several LFA commands can come before
    // one LFS.
    if (g_LayerBase) g_LayerBase->StartLayerEffects();
    r.FrameBreak();
}

void Cmd_LFE(ZScriptRunner& r) {
    if (g_LayerBase) g_LayerBase->EndLayerEffects();
    r.FrameBreak();
}

void Cmd_LPG(ZScriptRunner& r) {
    if (g_LayerBase) g_LayerBase->SetPathPicture(r.GetArgString(0));
}

void Cmd_LPA(ZScriptRunner& r) {
    if (!g_LayerBase) return;
    // Arguments 2 to 5 make the start rectangle and 6 to 9 the end one, each in the order in which
    // VRect takes its values. The two numbers before them and the one after go straight to
    // AddPathSegment.
    const VRect start{r.GetArgInt(2), r.GetArgInt(3), r.GetArgInt(4), r.GetArgInt(5)};
    const VRect end{r.GetArgInt(6), r.GetArgInt(7), r.GetArgInt(8), r.GetArgInt(9)};
    g_LayerBase->AddPathSegment(r.GetArgInt(0), r.GetArgInt(1), start, end, r.GetArgInt(10));
}

// ---- dialogs and movies ----

void Cmd_LDG(ZScriptRunner& r) {
    // The script gives the two numbers first and the strings after them, while OpenDialog wants
    // the first string in front, hence the changed order.
    if (g_LayerBase) g_LayerBase->OpenDialog(r.GetArgString(2), r.GetArgInt(0), r.GetArgInt(1), r.GetArgString(3));
    r.FrameBreak();
}

void Cmd_LDB(ZScriptRunner& r) {
    // The length of the list follows the script line: with six arguments, 3, 4 and 5 are passed.
    if (g_LayerBase) g_LayerBase->OpenButtonDialog(r.GetArgString(2), r.GetArgInt(0), r.GetArgInt(1), IntsFrom(r, 3));
    r.FrameBreak();
}

void Cmd_LDT(ZScriptRunner& r) {
    if (g_LayerBase) g_LayerBase->SetDialogTrans(r.GetArgInt(0), r.GetArgInt(1));
}

void Cmd_MVP(ZScriptRunner& r) {
    if (g_LayerBase) g_LayerBase->StartMovie(r.GetArgString(0), r.GetArgInt(1), Flag(r, 2));
    r.FrameBreak();
}

// ---- cell animations (handle: argument 1) ----

void Cmd_ANC(ZScriptRunner& r) {
    ZLayer* layer = LayerArg(r);
    if (!layer) return;
    const int h = r.GetArgInt(1);
    // Handles count from zero, so handle 5 asks for six cells. This comes before the calls that
    // address the cell. CountAbove adds in 64 bits, so the largest int stays as it is instead of
    // wrapping to a negative count.
    layer->SetCellCount(CountAbove(h));
    layer->QueueAnime(h, r.GetArgInt(2));
    layer->SetAnimePos(h, r.GetArgInt(3), r.GetArgInt(4));
}

void Cmd_ANB(ZScriptRunner& r) {
    ZLayer* layer = LayerArg(r);
    if (!layer) return;
    const int h = r.GetArgInt(1);
    // Unlike ANC, this asks for no cell count. The item is set up from arguments 5 to 8 before its
    // animation is queued and its position set.
    layer->SetupAnimeItem(h, r.GetArgInt(5), r.GetArgInt(6), r.GetArgInt(7), Flag(r, 8));
    layer->QueueAnime(h, r.GetArgInt(2));
    layer->SetAnimePos(h, r.GetArgInt(3), r.GetArgInt(4));
}

void Cmd_ANP(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->ResumeAnime(r.GetArgInt(1));
}

void Cmd_ANS(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->StopAnime(r.GetArgInt(1));
}

void Cmd_AND(ZScriptRunner& r) {
    // Goes through SetAnime with a fixed -1, where ANC and ANB call QueueAnime with a number from
    // the script.
    if (ZLayer* layer = LayerArg(r)) layer->SetAnime(r.GetArgInt(1), -1);
}

void Cmd_ANL(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->SetAnimePos(r.GetArgInt(1), r.GetArgInt(2), r.GetArgInt(3));
}

void Cmd_ANV(ZScriptRunner& r) {
    // Argument 2 is passed on as the argument itself, not as its value, because it names the
    // variable that receives the result. If LayerArg gives null, the variable keeps its old value.
    if (ZLayer* layer = LayerArg(r)) r.Variables().SetNumber(r.Arg(2), layer->GetAnimeValue(r.GetArgInt(1)));
}

// ---- buttons ----

void Cmd_BSW(ZScriptRunner& r) {
    if (!g_LayerBase) return;
    // The command names no layer, so the higher of the two top layers is used: buttons on layer 12
    // and a click map on layer 40 select 40. A kind that is not loaded is expected to give a
    // negative number, which loses to any real layer.
    const int number =
        std::max(g_LayerBase->FindTopLayerOfKind(kKindButtons), g_LayerBase->FindTopLayerOfKind(kKindClickMap));
    ZLayer* layer = number >= 0 ? g_LayerBase->GetLayer(number) : nullptr;
    if (!layer) {
        LogWarning("%s", JP("ZBTファイルかZCMファイルがレイヤーに読み込まれてないのにボタン入力をしようとしています.").c_str());
        // Leaves before the wait flag is set, so the script is not held for a selection that was
        // never started.
        return;
    }
    // The selection is started first; then the runner is told to wait on the layer and the frame
    // is ended.
    layer->StartSelect();
    r.m_LayerWait = true;
    r.FrameBreak();
}

void Cmd_BCO(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->SetButtonOn(r.GetArgInt(1), Flag(r, 2));
}

void Cmd_BCE(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->EnableButton(r.GetArgInt(1), Flag(r, 2));
}

void Cmd_BCH(ZScriptRunner& r) {
    // Argument 2 hides: a non-zero value hides the button.
    if (ZLayer* layer = LayerArg(r)) layer->ShowButton(r.GetArgInt(1), r.GetArgInt(2) == 0);
}

void Cmd_BCR(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->SetButtonReturn(r.GetArgInt(1), Flag(r, 2));
}

void Cmd_BCP(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->PlayDrawAnime(r.GetArgInt(1), r.GetArgInt(2));
}

// ---- static texts ----

void Cmd_TUD(ZScriptRunner& r) {
    // TCT, TCP and TCV do not ask for a redraw themselves; among the text commands this is the one
    // that does.
    if (ZLayer* layer = LayerArg(r)) layer->RedrawTexts();
    r.FrameBreak();
}

void Cmd_TCT(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->SetTextString(r.GetArgInt(1), r.GetArgString(2));
}

void Cmd_TCP(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->SetTextPos(r.GetArgInt(1), r.GetArgInt(2), r.GetArgInt(3));
}

void Cmd_TCV(ZScriptRunner& r) {
    // Argument 2 shows: a non-zero value shows the string.
    if (ZLayer* layer = LayerArg(r)) layer->SetTextHidden(r.GetArgInt(1), Flag(r, 2));
}

// ---- counters ----

void Cmd_NSS(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->ShowDefCounter(r.GetArgInt(1));
}

void Cmd_NSH(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->HideDefCounter(r.GetArgInt(1));
}

void Cmd_NSV(ZScriptRunner& r) {
    // The value is read as fixed-point and keeps its decimals, while the counter index is a plain
    // integer. NCV, NDS and PBV read their values the same way.
    if (ZLayer* layer = LayerArg(r)) layer->SetDefCounterValue(r.GetArgInt(1), r.GetArgFixed(2));
}

void Cmd_NCC(ZScriptRunner& r) {
    ZLayer* layer = LayerArg(r);
    if (!layer) return;
    // Sets the format and then the place. Value and visibility are left to NCV, NCS and NCH.
    layer->SetCounterFormat(r.GetArgInt(1), r.GetArgInt(2));
    layer->MoveCounter(r.GetArgInt(1), r.GetArgInt(3), r.GetArgInt(4));
}

void Cmd_NCS(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->ShowCounter(r.GetArgInt(1));
}

void Cmd_NCH(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->HideCounter(r.GetArgInt(1));
}

void Cmd_NCV(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->SetCounterValue(r.GetArgInt(1), r.GetArgFixed(2));
}

void Cmd_NDS(ZScriptRunner& r) {
    // No index or handle is given back to the script, so items added by NDS and NDM cannot be
    // addressed one by one from these commands; NDD clears them together.
    if (ZLayer* layer = LayerArg(r)) layer->AddDynCounter(r.GetArgInt(1), r.GetArgInt(2), r.GetArgInt(3), r.GetArgFixed(4));
}

void Cmd_NDM(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->AddDynAnime(r.GetArgInt(1), r.GetArgInt(2), r.GetArgInt(3));
}

void Cmd_NDD(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->ClearDynItems();
}

// ---- progress bars ----

void Cmd_PBV(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->SetBarValue(r.GetArgInt(1), r.GetArgFixed(2));
}

void Cmd_PBS(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->ShowBar(r.GetArgInt(1), r.GetArgInt(2), r.GetArgInt(3));
}

void Cmd_PBH(ZScriptRunner& r) {
    if (ZLayer* layer = LayerArg(r)) layer->HideBar(r.GetArgInt(1));
}

}  // namespace

// The table is built once and shared by all runners, which works because the handlers get their
// runner as a parameter. A new handler needs a row here, or no script can call it.
void RegisterLayerCommands(ZScriptRunner& runner) {
    struct Entry {
        const char* name;
        ZCommandHandler handler;
    };
    static const Entry kEntries[] = {
        {"LLD", Cmd_LLD}, {"LLP", Cmd_LLP}, {"LCL", Cmd_LCL}, {"LCA", Cmd_LCA}, {"LUD", Cmd_LUD},
        {"LUT", Cmd_LUT}, {"LSH", Cmd_LSH}, {"LFA", Cmd_LFA}, {"LFS", Cmd_LFS}, {"LFE", Cmd_LFE},
        {"LPG", Cmd_LPG}, {"LPA", Cmd_LPA}, {"LDG", Cmd_LDG}, {"LDB", Cmd_LDB}, {"LDT", Cmd_LDT},
        {"MVP", Cmd_MVP}, {"ANC", Cmd_ANC}, {"ANB", Cmd_ANB}, {"ANP", Cmd_ANP}, {"ANS", Cmd_ANS},
        {"AND", Cmd_AND}, {"ANL", Cmd_ANL}, {"ANV", Cmd_ANV}, {"BSW", Cmd_BSW}, {"BCO", Cmd_BCO},
        {"BCE", Cmd_BCE}, {"BCH", Cmd_BCH}, {"BCR", Cmd_BCR}, {"BCP", Cmd_BCP}, {"TUD", Cmd_TUD},
        {"TCT", Cmd_TCT}, {"TCP", Cmd_TCP}, {"TCV", Cmd_TCV}, {"NSS", Cmd_NSS}, {"NSH", Cmd_NSH},
        {"NSV", Cmd_NSV}, {"NCC", Cmd_NCC}, {"NCS", Cmd_NCS}, {"NCH", Cmd_NCH}, {"NCV", Cmd_NCV},
        {"NDS", Cmd_NDS}, {"NDM", Cmd_NDM}, {"NDD", Cmd_NDD}, {"PBV", Cmd_PBV}, {"PBS", Cmd_PBS},
        {"PBH", Cmd_PBH},
    };
    for (const Entry& e : kEntries) runner.SetHandler(e.name, e.handler);
}
