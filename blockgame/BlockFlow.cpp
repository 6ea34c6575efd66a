// The mini game's object and its flow: the per-frame entry and the chain of
// state operations from the dispatch of SystemMode to the end. One state
// runs per frame, and only while the layer manager is idle, so a state that
// starts a transition goes on after it.
#include "blockgame/BlockGame.h"
#include "core/Input.h"
#include "core/System.h"
#include "layer/Layer.h"
#include "layer/LayerBase.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "sound/BgmChannel.h"
#include "sound/SoundEffect.h"

// Runs a script-started game as a state machine: m_State points at the member function for the
// coming frame, and a state hands over by assigning the next one. The order arrives in
// g_System.SystemMode and SystemStr, the outcome leaves in InnerResult. A stage goes from loading
// through the life display and the serve to play; a miss leads back to the life display with the
// same block map, a clear leads to the second stage, a bonus picture or the next folder. States
// that change the scene prepare layers and transition before they call Update.
ZBlockSDKGameObject* g_BlockGame = nullptr;

namespace {

// Null without a layer manager, and callers test the result, so a state still moves on when a
// layer is absent.
ZLayer* L(int n) { return g_LayerBase ? g_LayerBase->GetLayer(n) : nullptr; }

bool Click() { return g_Input && g_Input->IsLeftClick(); }

void Transition(int mode, int step) {
    if (g_LayerBase) g_LayerBase->SetScreenTrans(mode, step);
}

void Update() {
    if (g_LayerBase) g_LayerBase->UpdateScreen();
}

void ClearAllReady() {
    if (g_LayerBase) g_LayerBase->ClearAllReady();
}

const char kBlack[] = "<:000000:>";

}  // namespace

ZBlockSDKGameObject::ZBlockSDKGameObject() {
    ResetPhysics();
    m_Lives = m_StartLives = 7;
    m_State = &ZBlockSDKGameObject::StateDispatch;
}

// Serves both as a direct call and as a state. It leaves InnerResult alone, so the outcome stays
// readable after the mode has gone back to 0.
void ZBlockSDKGameObject::ResetToIdle() {
    g_System.FrameRate.Restart();
    g_System.SystemMode = 0;
    g_System.SystemStr.clear();
    m_Delay = 0;
    m_State = &ZBlockSDKGameObject::StateDispatch;
}

void ZBlockSDKGameObject::OnFrame() {
    // Tested before the idle check, so an interrupt takes effect even while a transition is
    // running.
    if (g_System.AbortFlag) {
        g_System.InnerResult = -1;
        ResetToIdle();
        return;
    }
    if (g_LayerBase && g_LayerBase->GetState() != ZLayerBase::kIdle) return;
    // The manager deletes empty top layers after a while (the cleared scene
    // waiting for a click): take the scene's layers afresh every frame.
    if (g_LayerBase) {
        // Only pointers already set are refreshed; one that is null stays null here, so no layer
        // is attached before a stage has been set up.
        if (m_BlockLayer) m_BlockLayer = L(2);
        if (m_BallLayer) m_BallLayer = L(3);
        if (m_Particles.m_Layer) m_Particles.m_Layer = L(4);
        if (m_RacketLayer) m_RacketLayer = L(5);
    }
    if (!m_State) m_State = &ZBlockSDKGameObject::StateDispatch;
    (this->*m_State)();
}

// The next state starts after the time has run out: 1000 ms at 16 ms a frame leaves 8 after 62
// frames, and the 63rd brings it below zero.
void ZBlockSDKGameObject::_under_Delay(int ms, State next) {
    m_Delay = ms;
    m_NextState = next;
    m_State = &ZBlockSDKGameObject::StateDelay;
}

void ZBlockSDKGameObject::_under_PlaceRacketCell() {
    if (m_RacketLayer) m_RacketLayer->SetAnimePos(0, m_Racket.m_ScreenX, m_Racket.m_ScreenY);
}

void ZBlockSDKGameObject::_under_HideBall() {
    if (ZLayer* ball = L(3))
        for (int i = 0; i < 3; ++i) ball->PlayAnime(i, -1);
}

void ZBlockSDKGameObject::_under_FadeOutMusic() {
    if (m_BgmPrepared && g_BgmChannel) g_BgmChannel->FadeOut(-1);
}

// The result is stored first; StateEnd then waits in OnFrame until the change to black is over,
// and leaves InnerResult as set here.
void ZBlockSDKGameObject::_under_BlackEnd(int result) {
    g_System.InnerResult = result;
    ClearAllReady();
    if (ZLayer* wall = L(0)) wall->LoadReady(kBlack);
    Transition(46, 32);
    Update();
    m_State = &ZBlockSDKGameObject::StateEnd;
}

// Builds one string with "?" between heading and rows. NORMAL is always a row, while EASY before
// it and HARD after it depend on the flags, so the row numbers shift and the result states must
// decode them with the same flags.
void ZBlockSDKGameObject::_under_OpenDifficultyDialog() {
    std::string text = "<COL=\"FFFF80\"><FONT=0><B></I>" + JP("【難易度選択】");
    if (m_EasyOffered) text += "?<FONT=1><I><B>" + JP("ＥＡＳＹ");
    text += "?<FONT=1><I><B>" + JP("ＮＯＲＭＡＬ");
    if (m_HardOffered) text += "?<FONT=1><I><B>" + JP("　ＨＡＲＤ");
    text += "?";
    const bool three = m_EasyOffered && m_HardOffered;
    const int x = (g_System.ScreenWidth - 190) / 2;
    // A third row adds 21 pixels of height: on a 640 by 480 screen two rows give x 225 and y 202,
    // three rows give y 192.
    const int y = (g_System.ScreenHeight - 75 - 21 * (three ? 1 : 0)) / 2;
    // Cleared before the dialog opens, so an earlier choice cannot be taken for the new answer.
    g_System.LastSelect = -1;
    if (g_LayerBase) g_LayerBase->OpenDialog(three ? ":ThreeSel.zdg" : ":TwoSel.zdg", x, y, text);
}

// With mode 0 this state and ResetToIdle take turns, which is how the object idles. An unlisted
// mode such as 105 is dropped to 0 the same way.
void ZBlockSDKGameObject::StateDispatch() {
    if (g_LayerBase) g_LayerBase->SetDialogTrans(30, 8);
    const int mode = g_System.SystemMode;
    if ((mode >= 100 && mode <= 103) || (mode >= 111 && mode <= 113)) m_State = &ZBlockSDKGameObject::StateNewGame;
    else if (mode == 108) m_State = &ZBlockSDKGameObject::StateScreenTest;
    else if (mode == 109) m_State = &ZBlockSDKGameObject::StateAskDifficulty;
    else m_State = &ZBlockSDKGameObject::ResetToIdle;
}

void ZBlockSDKGameObject::StateNewGame() {
    g_System.InnerResult = 0;
    m_FirstStage = true;
    m_EasyOffered = m_HardOffered = false;
    m_BgmStarted = false;
    // An empty folder means the game's own folder; restarts rely on this by clearing SystemStr.
    if (g_System.SystemStr.empty()) g_System.SystemStr = g_System.Paths.m_GameFolderName;
    m_State = &ZBlockSDKGameObject::StateLoadStage;
}

void ZBlockSDKGameObject::StateLoadStage() {
    if (g_BgmChannel) g_BgmChannel->m_FadeSpeed = 600;
    Transition(26, 16);
    ClearAllReady();
    // The layer numbers do not follow the parameter order: the racket is layer 5, the ball 3 and
    // the effects 4.
    const bool loaded = LoadStage(L(0), L(1), L(2), L(5), L(3), L(4), L(6), m_FirstStage);
    if (ZLayer* effect = L(4)) effect->SetCellCount(10);
    m_Particles.Setup(L(4), 0, 0, 10, 128);
    // Mode 100 leaves the difficulty open. A choice in the menu changes it to 101, 102 or 103, so
    // the second stage does not ask again.
    if (g_System.SystemMode == 100) CheckDifficulties(m_EasyOffered, m_HardOffered);
    Update();
    if (!loaded) {
        // Without its field the ball can never be lost nor the stage cleared:
        // end at once as an interrupt does, so the script that started the
        // game goes on (the message box has named the file).
        CErrorLog::WriteText("ZBlockSDKGameObject::LoadStage " + g_System.SystemStr);
        g_System.InnerResult = -1;
        ResetToIdle();
        return;
    }
    if (g_System.SystemMode == 100 && (m_EasyOffered || m_HardOffered)) {
        m_State = &ZBlockSDKGameObject::StateMenu;
        return;
    }
    LoadDifficulty(m_FirstStage);
    _under_Delay(1000, &ZBlockSDKGameObject::StateLife);
}

void ZBlockSDKGameObject::StateMenu() {
    _under_OpenDifficultyDialog();
    m_State = &ZBlockSDKGameObject::StateMenuResult;
}

// Polls until a row is chosen, then turns it into a mode: 101 normal, 102 easy, 103 hard.
void ZBlockSDKGameObject::StateMenuResult() {
    const int choice = g_System.LastSelect;
    if (choice < 100) return;
    // Row 100 is EASY when that is offered, else NORMAL; row 101 is then NORMAL or HARD. Row 102
    // exists only with three rows and is HARD.
    if (choice == 100) g_System.SystemMode = m_EasyOffered ? 102 : 101;
    else if (choice == 101) g_System.SystemMode = m_EasyOffered ? 101 : 103;
    else if (choice == 102) g_System.SystemMode = 103;
    LoadDifficulty(m_FirstStage);
    _under_Delay(1000, &ZBlockSDKGameObject::StateLife);
}

// Sets up one life. The racket is centred first because the ball is placed from its centre, and
// the particles then converge on the ball's screen position. The ball stays hidden until
// StateMaterialize finds them finished.
void ZBlockSDKGameObject::StateLife() {
    m_Racket.Center();
    int cx = 0, sy = 0;
    m_Racket.GetCenter(cx, sy);
    PlaceBallOnRacket(m_Ball, cx, sy, false);
    _under_PlaceRacketCell();
    int bx = 0, by = 0;
    bool through = false;
    GetBallScreenPos(m_Ball, bx, by, through);
    m_Particles.Start(bx, by);
    _under_HideBall();
    if (ZLayer* message = L(6)) {
        message->ClearReady();
        ShowLives(message);
    }
    Transition(40, 16);
    Update();
    _under_PlaySound(2);
    m_State = &ZBlockSDKGameObject::StateMaterialize;
}

void ZBlockSDKGameObject::StateMaterialize() {
    m_Particles.Update();
    if (m_Particles.IsBusy()) return;
    if (ZLayer* ball = L(3))
        for (int i = 0; i < 3; ++i) ball->PlayAnime(i, 0);
    int bx = 0, by = 0;
    bool through = false;
    GetBallScreenPos(m_Ball, bx, by, through);
    ResetTrail(bx, by, through);
    m_BgmStarted = false;
    m_State = &ZBlockSDKGameObject::StateServe;
}

// The ball rides on the racket until the click: its position is computed anew each frame, and the
// trail is reset with it so that no old afterimage positions survive into play.
void ZBlockSDKGameObject::StateServe() {
    m_Racket.FollowMouse();
    _under_PlaceRacketCell();
    int cx = 0, sy = 0;
    m_Racket.GetCenter(cx, sy);
    PlaceBallOnRacket(m_Ball, cx, sy, m_Ball.through);
    int bx = 0, by = 0;
    bool through = false;
    GetBallScreenPos(m_Ball, bx, by, through);
    ResetTrail(bx, by, through);
    // The music waits for the start sound in slot 2 to end, and m_BgmStarted keeps it from being
    // started again on later frames.
    const bool startPlaying = g_SoundEffectSet && g_SoundEffectSet->IsPlaying(2);
    if (m_BgmPrepared && !m_BgmStarted && !startPlaying) {
        if (g_BgmChannel) g_BgmChannel->Play(true);
        m_BgmStarted = true;
    }
    if (!Click()) return;
    if (ZLayer* message = L(6)) {
        message->SetTextHidden(0, 0);
        message->RedrawTexts();
        message->PlayAnime(0, -1);
    }
    // A click during the start sound cuts it off and starts the music at once, so play does not
    // begin without it.
    if (m_BgmPrepared && !m_BgmStarted) {
        if (g_SoundEffectSet) g_SoundEffectSet->Stop(2);
        if (g_BgmChannel) g_BgmChannel->Play(true);
        m_BgmStarted = true;
    }
    m_State = &ZBlockSDKGameObject::StatePlay;
}

// The racket moves before the ball, so the collision tests use this frame's racket position. A
// clear is tested before a loss and wins when both fall in the same frame.
void ZBlockSDKGameObject::StatePlay() {
    m_Racket.FollowMouse();
    _under_PlaceRacketCell();
    MoveBall();
    int bx = 0, by = 0;
    bool through = false;
    GetBallScreenPos(m_Ball, bx, by, through);
    PushTrail(bx, by, through);
    UpdateFades();
    if (m_Cleared) {
        if (m_FirstStage && HasSecondStage())
            ShowStageMessage(L(6), "/Clear2.zga", "<GCOL=\"FFFF00\">1st Stage Clear!!", 0);
        else
            ShowStageMessage(L(6), "/Clear.zga", "<GCOL=\"FFFF00\">Game Clear!!", 0);
        _under_PlaySound(5);
        Transition(0, 16);
        Update();
        _under_FadeOutMusic();
        _under_Delay(1500, &ZBlockSDKGameObject::StateClearOut);
        return;
    }
    if (!TakeLostBall()) return;
    // The game ends below zero, not at zero: starting from 7 lives, the seventh miss leaves 0 and
    // another serve, and the eighth gives -1.
    m_Lives = m_Lives - 1;
    if (m_Lives < 0) {
        ShowStageMessage(L(6), "/GameOver.zga", JP("<GCOL=\"FF0000\">― Game Over ―"), 0);
        _under_PlaySound(4);
    } else {
        ShowStageMessage(L(6), "/Miss.zga", "<GCOL=\"FF0000\">Miss!!", 0);
        _under_PlaySound(3);
    }
    _under_HideBall();
    Transition(0, 16);
    Update();
    _under_FadeOutMusic();
    m_State = &ZBlockSDKGameObject::StateMissWait;
}

void ZBlockSDKGameObject::StateMissWait() {
    // Keeps the pieces of broken blocks fading while the message waits for a click.
    UpdateFades();
    if (!Click()) return;
    // Modes 111 to 113 end at the first miss with result 9, whatever lives remain.
    if (g_System.SystemMode >= 111) {
        _under_BlackEnd(9);
        return;
    }
    if (m_Lives < 0) {
        m_FirstStage = true;
        // With \":END\" as the next set, a lost game returns 9 to the script; otherwise it starts
        // over in mode 100 from the game's own folder.
        if (m_NextStage == ":END") {
            g_System.InnerResult = 9;
            m_State = &ZBlockSDKGameObject::StateEnd;
        } else {
            g_System.SystemMode = 100;
            g_System.SystemStr.clear();
            m_State = &ZBlockSDKGameObject::StateNewGame;
        }
        return;
    }
    m_State = &ZBlockSDKGameObject::StateLife;
}

void ZBlockSDKGameObject::StateClearOut() {
    _under_HideBall();
    // Takes away racket, message and blocks, but leaves layers 0 and 1, so the backdrop can be
    // seen until the click.
    for (int n : {5, 6, 2})
        if (ZLayer* layer = L(n)) layer->ClearReady();
    Transition(46, 16);
    Update();
    m_State = &ZBlockSDKGameObject::StateClearWait;
}

void ZBlockSDKGameObject::StateClearWait() {
    if (!Click()) return;
    if (m_FirstStage && HasSecondStage()) {
        m_FirstStage = false;
        m_State = &ZBlockSDKGameObject::StateLoadStage;
        return;
    }
    const std::string bonus = g_System.SystemStr + "/Bonus.jpg";
    // The bonus picture is optional and is skipped in modes 111 to 113.
    if (FileExists(bonus) && g_System.SystemMode < 110) {
        Transition(60, 8);
        ClearAllReady();
        if (ZLayer* wall = L(0)) wall->LoadReady(kBlack);
        if (ZLayer* back = L(1)) {
            back->LoadReady(bonus);
            int w = 0, h = 0;
            back->GetImageSize(&w, &h);
            // Centred by its real size, so it must be loaded first. A picture wider than the
            // screen gets a negative x: 800 on 640 gives -80.
            back->SetPosition((g_System.ScreenWidth - w) / 2, (g_System.ScreenHeight - h) / 2);
        }
        Update();
        _under_PlaySound(6);
        m_State = &ZBlockSDKGameObject::StateBonusWait;
        return;
    }
    m_FirstStage = true;
    m_State = &ZBlockSDKGameObject::StateNextSet;
}

void ZBlockSDKGameObject::StateBonusWait() {
    if (!Click()) return;
    m_FirstStage = true;
    m_State = &ZBlockSDKGameObject::StateNextSet;
}

// Picks what follows a finished set. A named folder keeps SystemMode and with it the chosen
// difficulty, while an empty name goes back to mode 100, where the menu can come up again.
void ZBlockSDKGameObject::StateNextSet() {
    if (g_System.SystemMode > 110) {
        _under_BlackEnd(0);
        return;
    }
    if (m_NextStage.empty()) {
        g_System.SystemMode = 100;
        g_System.SystemStr.clear();
        m_State = &ZBlockSDKGameObject::StateNewGame;
    } else if (m_NextStage == ":END") {
        g_System.InnerResult = 0;
        m_State = &ZBlockSDKGameObject::StateEnd;
    } else {
        g_System.SystemStr = m_NextStage;
        m_State = &ZBlockSDKGameObject::StateNewGame;
    }
}

// Only asks for a difficulty and plays nothing. The answers 111 to 113 are the same numbers
// StateDispatch accepts as game modes.
void ZBlockSDKGameObject::StateAskDifficulty() {
    CheckDifficulties(m_EasyOffered, m_HardOffered);
    if (m_EasyOffered || m_HardOffered) {
        m_State = &ZBlockSDKGameObject::StateAskMenu;
    } else {
        g_System.InnerResult = 111;
        m_State = &ZBlockSDKGameObject::StateEnd;
    }
}

void ZBlockSDKGameObject::StateAskMenu() {
    _under_OpenDifficultyDialog();
    m_State = &ZBlockSDKGameObject::StateAskResult;
}

// Unlike StateMenuResult this does not poll: a dialog left without a choice counts as NORMAL, 111.
void ZBlockSDKGameObject::StateAskResult() {
    const int choice = g_System.LastSelect;
    int& result = g_System.InnerResult;
    if (choice < 100) result = 111;
    else if (choice == 100) result = m_EasyOffered ? 112 : 111;
    else if (choice == 101) result = m_EasyOffered ? 111 : 113;
    else if (choice == 102) result = 113;
    m_State = &ZBlockSDKGameObject::StateEnd;
}

void ZBlockSDKGameObject::StateScreenTest() {
    g_System.InnerResult = g_System.ScreenWidth != 640 ? 1 : 0;
    m_State = &ZBlockSDKGameObject::StateEnd;
}

// Counts down measured frame time, so the wait does not depend on the frame rate. Without a next
// state the game ends.
void ZBlockSDKGameObject::StateDelay() {
    m_Delay -= g_System.FrameRate.FrameDelta;
    if (m_Delay < 0) {
        m_Delay = 0;
        m_State = m_NextState ? m_NextState : &ZBlockSDKGameObject::StateEnd;
    }
}

void ZBlockSDKGameObject::StateEnd() {
    _under_FadeOutMusic();
    ResetToIdle();
}
