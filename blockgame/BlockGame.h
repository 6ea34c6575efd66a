// The block-breaking mini game: one object, created by the main frame, that
// a script starts by setting SystemMode. It builds its scene from layers 0 to
// 6, moves a ball in 16.16 fixed point over a block map, and shows converging
// particles, fading pieces of broken blocks and two ball afterimages.
#pragma once
#include <array>
#include <string>
#include <vector>

class ZLayer;

// The racket, in field coordinates; a probe hits it when
// left <= x < right and top <= y < bottom.
class ZBlockRacket {
public:
    void Init(int fieldLeft, int fieldTop, int fieldWidth, int fieldHeight, int racketWidth,
              int racketHeight, int gap, int ballWidth);
    void Center();
    // Follows this frame's mouse x (screen pixels).
    void FollowMouse();
    void FollowMouse(int mouseX);
    void GetScreenPos(int& x, int& y) const { x = m_ScreenX, y = m_ScreenY; }
    void GetCenter(int& x, int& screenY) const { x = m_Center, screenY = m_ScreenY; }

    int m_Left = 0, m_Top = 0, m_Right = 0, m_Bottom = 0;
    int m_Move = 0;
    int m_Center = 0;
    int m_PrevCenter = 0;
    int m_ScreenX = 0, m_ScreenY = 0;
    int m_BallW = 0;
    int m_FieldLeft = 0, m_FieldTop = 0, m_FieldW = 0, m_FieldH = 0;
    int m_Width = 0, m_Height = 0;
};

struct ZBlockBall {
    int x = 0, y = 0;          // 16.16, top-left corner of the picture
    int lastX = 0, lastY = 0;  // pixels at the last collision test
    int speed = 32000;
    int direction = 64;  // 512 steps per turn, 0 right, 128 up
    bool through = false;
    bool alive = true;
};

struct ZBlockParticle {
    // Starts just beyond the farther screen corner at a random angle.
    void InitImplosion(int x, int y);
    void Step();

    int radius = 0;
    int angle = 0;
    int radialSpeed = 0;
    int angularSpeed = 0;
    int centreX = 0, centreY = 0;
    int offsetX = 0, offsetY = 0;
    bool alive = false;
    int limit = 0;

private:
    void _under_Offsets();
};

class ZBlockParticles {
public:
    void Setup(ZLayer* layer, int animation, int firstHandle, int count, int alpha);
    void Start(int x, int y);
    void Update();
    bool IsBusy() const { return m_Busy; }

    std::vector<ZBlockParticle> m_Particles;
    ZLayer* m_Layer = nullptr;
    int m_Animation = 0;
    bool m_Busy = false;
    int m_FirstHandle = 0;
    int m_Count = 0;
    int m_Alpha = 0;
};

struct ZBlockFadeSlot {
    int alpha = -1;  // -1 free
    int col = 0;
    int row = 0;
};

class ZBlockSDKGameObject {
public:
    static constexpr int kFadeSlots = 50;
    static constexpr int kTrail = 5;
    // Cell values outside the map.
    static constexpr int kCellWall = 129;
    static constexpr int kCellBelow = 128;
    // Tuning indexes.
    enum {
        kSubSteps = 16, kMinSpeed = 17, kMaxSpeed = 18, kSlowDivisor = 19,
        kBlockBoost = 20, kRacketBoost = 21, kUnused = 22, kTuningCount = 23,
    };

    ZBlockSDKGameObject();
    ZBlockSDKGameObject(const ZBlockSDKGameObject&) = delete;
    ZBlockSDKGameObject& operator=(const ZBlockSDKGameObject&) = delete;

    // --- flow ---
    void OnFrame();
    void ResetToIdle();

    // --- stage ---
    void CheckDifficulties(bool& easyOffered, bool& hardOffered);
    void LoadDifficulty(bool firstStage);
    bool LoadStage(ZLayer* wall, ZLayer* back, ZLayer* blocks, ZLayer* racket, ZLayer* ball,
                   ZLayer* effect, ZLayer* message, bool firstStage);
    bool HasSecondStage();
    bool CheckStageFile(const std::string& path, const std::string& label);
    // A message on the layer: the stage folder's picture when it exists, else
    // the text (after the text style; a "%d" in it becomes the number).
    void ShowStageMessage(ZLayer* layer, const char* picture, const std::string& text, int number);
    void ShowLives(ZLayer* layer);

    // --- physics ---
    void ResetPhysics();
    void MoveBall();
    void StepBall(ZBlockBall& ball);
    void HitCell(ZBlockBall& ball, int probe, int col, int row);
    bool TakeLostBall();
    void PlaceBallOnRacket(ZBlockBall& ball, int centreX, int racketScreenTop, bool through);
    void GetBallScreenPos(const ZBlockBall& ball, int& x, int& y, bool& through) const;
    int CellAt(int col, int row) const;
    bool IsSolidCell(int col, int row) const;
    bool IsCountedCell(int col, int row) const;
    void SetCell(int col, int row, int value);
    // Tuning 0..15 from the ball size.
    void SetProbeOffsets();

    // --- effects ---
    void UpdateFades();
    void ResetTrail(int x, int y, bool through);
    void PushTrail(int x, int y, bool through);

    std::array<ZBlockFadeSlot, kFadeSlots> m_FadeSlots{};
    std::string m_NextStage;
    std::string m_TextStyle;
    int m_Lives = 7;
    int m_StartLives = 7;
    bool m_BgmPrepared = false;
    int m_LifeUnits = 20;
    ZBlockRacket m_Racket;
    ZBlockBall m_Ball;
    std::array<int, kTuningCount> m_Tuning{};
    std::vector<int> m_BlockMap;
    int m_Cols = 0, m_Rows = 0;
    int m_FieldLeft = 0, m_FieldTop = 0;
    int m_BlockW = 1, m_BlockH = 1;
    int m_Broken = 0, m_Total = 0;
    int m_ClearPercent = 80;
    bool m_Lost = false;
    bool m_Cleared = false;
    bool m_ThroughAllowed = true;
    bool m_BottomReflects = false;
    int m_FieldW = 0, m_FieldH = 0;
    int m_BallW = 0, m_BallH = 0;
    ZLayer* m_BlockLayer = nullptr;
    ZLayer* m_RacketLayer = nullptr;
    ZLayer* m_BallLayer = nullptr;
    ZBlockParticles m_Particles;
    bool m_BgmStarted = false;
    std::array<int, kTrail> m_TrailX{};
    std::array<int, kTrail> m_TrailY{};
    std::array<bool, kTrail> m_TrailThrough{};
    bool m_FirstStage = true;
    bool m_EasyOffered = false, m_HardOffered = false;
    int m_Delay = 0;
    using State = void (ZBlockSDKGameObject::*)();
    State m_State = nullptr;
    State m_NextState = nullptr;
    // The frame factor of the ball's motion (load percentage, 1..199); set
    // by MoveBall from the frame measurement.
    int m_FrameFactor = 100;

    // --- states ---
    void StateDispatch();
    void StateNewGame();
    void StateLoadStage();
    void StateMenu();
    void StateMenuResult();
    void StateLife();
    void StateMaterialize();
    void StateServe();
    void StatePlay();
    void StateMissWait();
    void StateClearOut();
    void StateClearWait();
    void StateBonusWait();
    void StateNextSet();
    void StateAskDifficulty();
    void StateAskMenu();
    void StateAskResult();
    void StateScreenTest();
    void StateDelay();
    void StateEnd();

private:
    void _under_Delay(int ms, State next);
    void _under_OpenDifficultyDialog();
    void _under_HideBall();
    void _under_PlaceRacketCell();
    void _under_FadeOutMusic();
    void _under_BlackEnd(int result);
    void _under_PlaySound(int slot);
};

// The one mini-game object, while the main frame runs; else null.
extern ZBlockSDKGameObject* g_BlockGame;
