// The mini game's stage: the folder's definition file, the scene built from
// layers 0 to 6 through built-in definition files written here, the block
// map from the block picture's alpha, the tinted copy the broken pieces are
// cut from, the stage's sound effects and its music.
#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "blockgame/BlockGame.h"
#include "core/Log.h"
#include "core/ProxyFiles.h"
#include "core/System.h"
#include "layer/CellControl.h"
#include "layer/Layer.h"
#include "platform/Dialog.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "script/ScriptFile.h"
#include "sound/BgmChannel.h"
#include "sound/SoundEffect.h"

namespace {

// Block sizes beyond this cannot come from a usable picture.
constexpr int kMaxBlockSize = 4096;

// The stage folder: SystemStr, or the game folder when it is empty.
std::string StageFolder() {
    // Both branches return a folder without a trailing slash, so the names joined to it bring
    // their own.
    return g_System.SystemStr.empty() ? g_System.Paths.m_GameFolderName : g_System.SystemStr;
}

// Plain joining, so the name must begin with a slash, as in "/Game.vld".
std::string StagePath(const char* name) { return StageFolder() + name; }

// A text inside a line-file string: quotes doubled.
std::string Quoted(const std::string& text) {
    // The text is scanned byte by byte. In CP932 the second byte of a character starts at 0x40, so
    // a byte equal to the quote is a real quote. For example, <GCOL="00FFFF"> becomes
    // <GCOL=""00FFFF"">.
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out;
}

// The stage's refusals are told by a message box of their own, so they go to
// the kit's error log and leave the debug window shut.
void ErrorBox(const std::string& textCp932) {
    CErrorLog::WriteText(textCp932);
    vld::ShowMessageOk(textCp932, JP("エラー"));
}

// A fresh built-in file; its index, or -1 (cannot happen for ':' names).
// A required picture that is there but did not load (garbage, an empty file,
// an unknown format) leaves its image at 0 by 0; the sizes compared after it
// would then agree with another failed picture, so it is refused on its own.
bool PictureUnreadable(ZLayer* layer, int image, const std::string& label) {
    // Both sizes start at 0, so a call that leaves them untouched also counts as unreadable. The
    // result is true when the picture was refused, and the player has then already been told.
    int w = 0, h = 0;
    layer->GetCgSize(image, &w, &h);
    if (w > 0 && h > 0) return false;
    ErrorBox(label + JP("を読み込めません."));
    return true;
}

int NewProxy(const char* name) { return ZProxyFiles::Instance().FindOrAddProxyFile(name); }

// Lines for a negative index are dropped, so callers can pass on the result of NewProxy without
// checking it.
void AddLine(int index, const std::string& line) {
    if (index >= 0) ZProxyFiles::Instance().AppendProxyLine(index, line);
}

void AddCgf(int index, const std::string& path) { AddLine(index, "$CGF = \"" + Quoted(path) + "\""); }

// The result is false when the file can't be loaded. Callers may go on with the empty reader,
// whose keys then all read as absent and give the defaults.
bool ReadStageDefinition(ZScriptFile& file) {
    const std::string path = StagePath("/Game.vld");
    if (!file.Load(path)) {
        // A mistyped stage folder: the message box for its missing
        // background follows, so this goes to the kit's error log only.
        CErrorLog::WriteText(JP("ファイル ") + path + JP(" が見つかりません."));
        return false;
    }
    return true;
}

// Script numbers are fixed point with eight decimals: 2000000000 is 20. The division cuts toward
// zero, so 1.5 becomes 1 and -1.5 becomes -1, and the clamp keeps a huge value from wrapping when
// it is narrowed to int.
int AsInt(int64_t fixed) {
    const int64_t v = fixed / 100000000;
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Five numbers of a key: 0 all read, 1 none, -1 cut short.
int ReadFive(ZScriptFile& file, const char* key, int out[5]) {
    // The values start at zero, so entries the reader doesn't fill come out as 0. Callers must
    // still look at the result before they use them.
    int64_t v[5] = {};
    file.SelectDefinition(key);
    const int r = file.ReadDefNumbers(v, 5);
    for (int i = 0; i < 5; ++i) out[i] = AsInt(v[i]);
    return r;
}

}  // namespace

// The second block picture alone decides whether there is a second stage; the other second-stage
// files are optional replacements.
bool ZBlockSDKGameObject::HasSecondStage() { return FileExists(StagePath("/Block2.zga")); }

// The sense is inverted: true means the file is missing and the message box has been shown, so
// callers write "if (CheckStageFile(...)) return false".
bool ZBlockSDKGameObject::CheckStageFile(const std::string& path, const std::string& label) {
    if (FileExists(path)) return false;
    ErrorBox(label + JP("がありません."));
    return true;
}

void ZBlockSDKGameObject::CheckDifficulties(bool& easyOffered, bool& hardOffered) {
    // Cleared first, so a missing definition file offers neither difficulty. Each one needs its
    // full line of five numbers and a first number, the lives, above zero.
    easyOffered = hardOffered = false;
    ZScriptFile file;
    if (!ReadStageDefinition(file)) return;
    int v[5];
    easyOffered = ReadFive(file, "#UDE", v) == 0 && v[0] > 0;
    hardOffered = ReadFive(file, "#UDH", v) == 0 && v[0] > 0;
}

void ZBlockSDKGameObject::LoadDifficulty(bool firstStage) {
    ZScriptFile file;
    ReadStageDefinition(file);  // a missing file reads as an absent key
    const int mode = g_System.SystemMode;
    const char* key = (mode == 102 || mode == 112) ? "#UDE" : (mode == 103 || mode == 113) ? "#UDH" : "#UDN";
    int v[5];
    const int r = ReadFive(file, key, v);
    if (r < 0) return;  // the reader has reported the short line
    int lives = 7, steps = 15, percent = 80;
    if (r == 0) {
        lives = v[0];
        steps = firstStage ? v[1] : v[3];
        percent = firstStage ? v[2] : v[4];
    }
    // Every loss takes one off, down to a game over below 0: the count must
    // be able to lose one.
    if (firstStage) m_Lives = m_StartLives = std::max(lives, INT32_MIN + 1);
    // Sub-steps run every frame: keep them to what a frame can afford.
    m_Tuning[kSubSteps] = std::clamp(steps, 0, 1000);
    m_ClearPercent = percent;
}

bool ZBlockSDKGameObject::LoadStage(ZLayer* wall, ZLayer* back, ZLayer* blocks, ZLayer* racket, ZLayer* ball,
                                    ZLayer* effect, ZLayer* message, bool firstStage) {
    const int W = g_System.ScreenWidth, H = g_System.ScreenHeight;
    ResetPhysics();
    m_BlockLayer = blocks;
    m_RacketLayer = racket;
    m_BallLayer = ball;
    if (!wall || !back || !blocks || !racket || !ball || !effect || !message) return false;
    const bool twoStages = HasSecondStage();
    if (!firstStage && !twoStages) {
        CErrorLog::Write("ZBlockSDKGameObject::LoadStage");
        return false;
    }
    ZScriptFile def;
    ReadStageDefinition(def);
    int64_t n[5] = {};

    def.SelectDefinition("#UBS");
    switch (def.ReadDefNumbers(n, 2)) {
    case 0: m_BlockW = AsInt(n[0]), m_BlockH = AsInt(n[1]); break;
    case 1: m_BlockW = m_BlockH = 20; break;
    default: return false;
    }
    // The map divides by the block size.
    if (m_BlockW <= 0 || m_BlockH <= 0 || m_BlockW > kMaxBlockSize || m_BlockH > kMaxBlockSize) {
        LogErrorText(StagePath("/Game.vld") + ": #UBS");
        m_BlockW = m_BlockH = 1;
        return false;
    }
    int64_t flag = 0;
    def.GetDefNumber("#UPM", flag, 0);
    m_BottomReflects = AsInt(flag) > 0;
    def.GetDefString("$UNS", m_NextStage, "");

    // Wall, background.
    std::string wallPath = "<:000000:>";
    if (!firstStage && FileExists(StagePath("/Wall2.jpg"))) wallPath = StagePath("/Wall2.jpg");
    else if (FileExists(StagePath("/Wall.jpg"))) wallPath = StagePath("/Wall.jpg");
    wall->LoadReady(wallPath);

    std::string backPath, backLabel;
    if (!firstStage && FileExists(StagePath("/Back2.jpg"))) {
        backPath = StagePath("/Back2.jpg");
        backLabel = JP("背景ＣＧ（Back2.jpg）");
    } else {
        backPath = StagePath("/Back.jpg");
        backLabel = JP("背景ＣＧ（Back.jpg）");
        if (CheckStageFile(backPath, backLabel)) return false;
    }
    int proxy = NewProxy(":BackCG.zan");
    AddCgf(proxy, backPath);
    if (firstStage && twoStages) {
        AddCgf(proxy, StagePath("/Block2.zga"));
        AddLine(proxy, "#ALL = 0,0");
        AddLine(proxy, "#ALL = 1,1");
        back->LoadReady(":BackCG.zan");
        if (PictureUnreadable(back, 0, backLabel)) return false;
        back->GetCgSize(0, &m_FieldW, &m_FieldH);
        int w = 0, h = 0;
        back->GetCgSize(1, &w, &h);
        if (w != m_FieldW || h != m_FieldH) {
            ErrorBox(JP("ブロックＣＧ（Block2.zga）と背景ＣＧ（Back.jpg）は同じ大きさでなくてはなりません."));
            return false;
        }
        // The first stage's background shows the second stage's blocks.
        for (int y = 0; y < m_FieldH; ++y) {
            for (int x = 0; x < m_FieldW; ++x) {
                const uint32_t c0 = back->GetCgPixel(0, x, y), c1 = back->GetCgPixel(1, x, y);
                const uint32_t a = c1 >> 24;
                uint32_t out = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t k0 = (c0 >> shift) & 0xFF, k1 = (c1 >> shift) & 0xFF;
                    out |= ((k1 * a + k0 * (255 - a)) / 255) << shift;
                }
                back->SetCgPixel(0, x, y, out);
            }
        }
    } else {
        AddLine(proxy, "#ALL = 0,0");
        back->LoadReady(":BackCG.zan");
        if (PictureUnreadable(back, 0, backLabel)) return false;
        back->GetCgSize(0, &m_FieldW, &m_FieldH);
    }
    m_FieldW = std::max(m_FieldW, 0);
    m_FieldH = std::max(m_FieldH, 0);
    if (m_FieldW % m_BlockW != 0) {
        ErrorBox(JP("背景ＣＧ（Back.jpg）の横幅はブロックの横幅（標準では20pixel）の整数倍でなくてはなりません."));
        return false;
    }
    if (m_FieldH % m_BlockH != 0) {
        ErrorBox(JP("背景ＣＧ（Back.jpg）の縦幅はブロックの縦幅（標準では20pixel）の整数倍でなくてはなりません."));
        return false;
    }
    m_Cols = m_FieldW / m_BlockW;
    m_Rows = m_FieldH / m_BlockH;

    // Blocks.
    const std::string blockPath = StagePath(firstStage ? "/Block.zga" : "/Block2.zga");
    const std::string blockLabel = firstStage ? JP("ブロックＣＧ（Block.zga）") : JP("ブロックＣＧ（Block2.zga）");
    if (CheckStageFile(blockPath, blockLabel)) return false;
    m_BlockMap.assign(static_cast<size_t>(m_Cols) * m_Rows, 0);
    proxy = NewProxy(":BlockCG.zan");
    AddCgf(proxy, blockPath);
    ZProxyFiles& proxies = ZProxyFiles::Instance();
    if (proxy >= 0) {
        proxies.AppendProxyLineF(proxy, "$CGF = \"<%d*%d:000000:255>\"", m_FieldW, m_FieldH);
        proxies.AppendProxyLineF(proxy, "$CGF = \"<%d*%d:000000:255>\"", 10 * m_BlockW, 5 * m_BlockH);
        proxies.AppendProxyLine(proxy, "#ALL = 0,0");
        proxies.AppendProxyLine(proxy, "#ALL = 1,1");
        proxies.AppendProxyLineF(proxy, "#DIV = 2,2, 0,0, %d,%d, 10,5", m_BlockW, m_BlockH);
    }
    blocks->LoadReady(":BlockCG.zan");
    if (PictureUnreadable(blocks, 0, blockLabel)) return false;
    {
        int w = 0, h = 0;
        blocks->GetCgSize(0, &w, &h);
        if (w != m_FieldW || h != m_FieldH) {
            ErrorBox(firstStage
                         ? JP("ブロックＣＧ（Block.zga）と背景ＣＧ（Back.jpg）は同じ大きさでなくてはなりません.")
                         : JP("ブロックＣＧ（Block2.zga）と背景ＣＧ（Back.jpg）は同じ大きさでなくてはなりません."));
            return false;
        }
    }
    // Tinted copy: the blocks over the background, in a warm grey.
    for (int y = 0; y < m_FieldH; ++y) {
        for (int x = 0; x < m_FieldW; ++x) {
            const uint32_t k = blocks->GetCgPixel(0, x, y), b = back->GetCgPixel(0, x, y);
            const uint32_t a = k >> 24;
            uint32_t mix[3];
            for (int c = 0; c < 3; ++c) {
                const uint32_t kc = (k >> (8 * c)) & 0xFF, bc = (b >> (8 * c)) & 0xFF;
                mix[c] = (kc * a + bc * (255 - a)) / 255;
            }
            const uint32_t L = (77 * mix[2] + 150 * mix[1] + 29 * mix[0]) >> 8;
            const uint32_t M = std::min<uint32_t>(2 * L, 255);
            blocks->SetCgPixel(1, x, y, 0xFF000000u | (M << 16) | (M << 8) | L);
        }
    }
    // Block map from the block picture's alpha.
    m_Total = 0;
    for (int row = 0; row < m_Rows; ++row) {
        for (int col = 0; col < m_Cols; ++col) {
            int value = 0;
            for (int x = col * m_BlockW; x < (col + 1) * m_BlockW && !(value & 1); ++x) {
                for (int y = row * m_BlockH; y < (row + 1) * m_BlockH; ++y) {
                    const uint32_t a = blocks->GetCgPixel(0, x, y) >> 24;
                    if (a > 0) value |= 2;
                    if (a >= 179) {
                        value |= 1;
                        break;
                    }
                }
            }
            if (value & 2) ++m_Total;
            SetCell(col, row, value);
        }
    }

    // Position.
    def.SelectDefinition("#UBP");
    const bool placed = def.ReadDefNumbers(n, 2) == 0;
    // The racket, ball and clip rectangles add the field's size to this
    // place: one beyond the coordinate range is reported and centred.
    const bool inRange = placed && IsCoord(AsInt(n[0])) && IsCoord(AsInt(n[1]));
    if (placed && !inRange) LogErrorText(StagePath("/Game.vld") + ": #UBP");
    if (inRange) {
        m_FieldLeft = AsInt(n[0]);
        m_FieldTop = AsInt(n[1]);
    } else {
        m_FieldLeft = (W - m_FieldW) / 2;
        m_FieldTop = (H - m_FieldH) / 2;
    }
    back->SetPosition(m_FieldLeft, m_FieldTop);
    back->SetCellCount(1);
    back->PlayAnime(0, 0);
    blocks->SetPosition(m_FieldLeft, m_FieldTop);
    blocks->SetCellCount(52);
    blocks->PlayAnime(0, 0);

    // Physics tuning; the fifth value must be present though it is unused.
    def.SelectDefinition("#USD");
    if (def.ReadDefNumbers(n, 5) == 0) {
        m_Tuning[kMinSpeed] = std::clamp(AsInt(n[0]), 0, m_Tuning[kMaxSpeed]);
        m_Tuning[kSlowDivisor] = AsInt(n[1]);
        m_Tuning[kBlockBoost] = std::clamp(AsInt(n[2]), -m_Tuning[kMaxSpeed], m_Tuning[kMaxSpeed]);
        m_Tuning[kRacketBoost] = std::clamp(AsInt(n[3]), -m_Tuning[kMaxSpeed], m_Tuning[kMaxSpeed]);
    }

    // Racket and ball: a picture, its second picture (the first again when
    // missing) of the same size, and for the racket the hit flash.
    auto loadPair = [&](ZLayer* layer, const char* name, const char* second, const std::string& label,
                        const char* proxyName, std::initializer_list<const char*> extra,
                        const std::string& mismatch, int& w, int& h) {
        const std::string path = StagePath(name);
        if (CheckStageFile(path, label)) return false;
        const int index = NewProxy(proxyName);
        AddCgf(index, path);
        AddCgf(index, FileExists(StagePath(second)) ? StagePath(second) : path);
        for (const char* line : extra) AddLine(index, line);
        layer->LoadReady(proxyName);
        if (PictureUnreadable(layer, 0, label)) return false;
        int w1 = 0, h1 = 0;
        layer->GetCgSize(0, &w, &h);
        layer->GetCgSize(1, &w1, &h1);
        if (w1 == w && h1 == h) return true;
        ErrorBox(mismatch);
        return false;
    };
    int racketW = 0, racketH = 0;
    if (!loadPair(racket, "/Racket.zga", "/Racket2.zga", JP("ラケット画像（Racket.zga）"), ":RacketCG.zan",
                  {"#ALL = 0,0", "#ALL = 1,1", ":1", "@ADR 1,0,0", "@CWT 150", "@ADR 0,0,0", "@CED"},
                  JP("ラケット画像（Racket.zga）とヒット時のラケット画像（Racket2.zga）は同じ大きさでなくてはなりません."),
                  racketW, racketH))
        return false;
    if (!loadPair(ball, "/Ball.zga", "/Ball2.zga", JP("ボール画像１（Ball.zga）"), ":BallCG.zan",
                  {"#ALL = 0,0", "#ALL = 1,1"},
                  JP("ボール画像（Ball.zga）と貫通弾の時のボール画像（Ball2.zga）は同じ大きさでなくてはなりません."),
                  m_BallW, m_BallH))
        return false;
    const std::string ballPath = StagePath("/Ball.zga");
    proxy = NewProxy(":BallEffectCG.zan");
    AddCgf(proxy, ballPath);
    AddLine(proxy, "#ALL = 0,0");
    effect->LoadReady(":BallEffectCG.zan");

    // Title.
    if (firstStage) ShowStageMessage(message, "/Title.zga", "Kestovar Block Ver1.0", 0);
    else ShowStageMessage(message, "/Title2.zga", "<GCOL=\"00FFFF\">2nd Stage!!", 0);

    // Sounds replace the script's set.
    proxy = NewProxy(":SEffect.zse");
    bool anySound = false;
    for (int i = 1; i <= 7; ++i) {
        const std::string wav = StageFolder() + "/Sound" + std::to_string(i) + ".wav";
        const std::string ogg = StageFolder() + "/Sound" + std::to_string(i) + ".ogg";
        std::string use;
        if (FileExists(wav)) use = wav;
        else if (FileExists(ogg)) use = ogg;
        anySound = anySound || !use.empty();
        AddLine(proxy, "$SEF = \"" + Quoted(use) + "\"");
    }
    if (g_SoundEffectSet) {
        if (anySound) g_SoundEffectSet->Load(":SEffect.zse");
        else g_SoundEffectSet->Clear();
    }

    // Music.
    int64_t track = 0;
    def.GetDefNumber("#UCD", track, 0);
    std::string music;
    if (AsInt(track) > 0) music = ":" + std::to_string(AsInt(track));
    else if (FileExists(StagePath("/Bgm.mid"))) music = StagePath("/Bgm.mid");
    else if (FileExists(StagePath("/Bgm.ogg"))) music = StagePath("/Bgm.ogg");
    if (!music.empty()) {
        if (g_BgmChannel) {
            g_BgmChannel->Stop();
            g_BgmChannel->Prepare(music);
        }
        m_BgmPrepared = true;
    }

    // Racket and ball.
    m_Racket.Init(m_FieldLeft, m_FieldTop, m_FieldW, m_FieldH, racketW, racketH, 10, m_BallW);
    m_Racket.Center();
    int cx = 0, sy = 0;
    m_Racket.GetCenter(cx, sy);
    PlaceBallOnRacket(m_Ball, cx, sy, false);
    racket->SetCellCount(1);
    racket->PlayAnime(0, 0);
    racket->SetAnimePos(0, m_Racket.m_ScreenX, m_Racket.m_ScreenY);
    ball->SetCellCount(3);
    int bx = 0, by = 0;
    bool through = false;
    GetBallScreenPos(m_Ball, bx, by, through);
    for (int i = 0; i < 3; ++i) {
        ball->SetAnime(i, 0);
        ball->SetAnimePos(i, bx, by);
    }
    ball->SetCellAlpha(0, 32);
    ball->SetCellAlpha(1, 64);
    const VRect field{m_FieldLeft, m_FieldTop, m_FieldLeft + m_FieldW, m_FieldTop + m_FieldH};
    racket->SetCellClip(0, &field);
    for (int i = 0; i < 3; ++i) ball->SetCellClip(i, &field);
    SetProbeOffsets();
    return true;
}

// Shows the stage's own picture in the middle of the screen, or the given text when there is no
// such file. The number is used only by a text that contains %d.
void ZBlockSDKGameObject::ShowStageMessage(ZLayer* layer, const char* picture, const std::string& text,
                                           int number) {
    if (!layer) return;
    const int W = g_System.ScreenWidth, H = g_System.ScreenHeight;
    const std::string path = StagePath(picture);
    if (FileExists(path)) {
        layer->LoadReady(path);
        int w = 0, h = 0;
        layer->GetImageSize(&w, &h);
        layer->SetPosition((W - w) / 2, (H - h) / 2);
        return;
    }
    std::string body = text;
    const size_t at = body.find("%d");
    // Only the first %d is replaced, and before the quoting, so "LIFE %d" with 7 lives reads "LIFE
    // 7".
    if (at != std::string::npos) body.replace(at, 2, std::to_string(number));
    const int proxy = NewProxy(":MsgText.zst");
    AddLine(proxy, "$STT = \"" + Quoted(m_TextStyle + body) + "\"");
    layer->LoadReady(":MsgText.zst");
    int w = 0, h = 0;
    // The size of the text is known only after loading, so it is loaded, measured, moved to the
    // centre and then drawn again.
    layer->GetTextSize(0, &w, &h);
    layer->SetTextPos(0, (W - w) / 2, (H - h) / 2);
    layer->RedrawTexts();
}

void ZBlockSDKGameObject::ShowLives(ZLayer* layer) {
    if (!layer) return;
    const std::string path = StagePath("/Life.zga");
    if (!FileExists(path)) {
        // The picture has just been found missing, so ShowStageMessage takes its text branch.
        ShowStageMessage(layer, "/Life.zga", "<GCOL=\"4400FF\">LIFE %d", m_Lives);
        return;
    }
    const int W = g_System.ScreenWidth, H = g_System.ScreenHeight;
    const int proxy = NewProxy(":LifeText.zan");
    AddCgf(proxy, path);
    AddLine(proxy, "#UNT = 0,0,1," + std::to_string(m_LifeUnits));
    layer->LoadReady(":LifeText.zan");
    layer->SetCellCount(1);
    // The number of lives is used as the animation number: with 3 lives left, animation 3 of the
    // cut picture is shown.
    layer->SetAnime(0, m_Lives);
    int w = 0, h = 0;
    layer->GetCgSize(0, &w, &h);
    layer->SetAnimePos(0, (W - w) / 2, (H - h) / 2);
    layer->ResumeAnime(0);
}
