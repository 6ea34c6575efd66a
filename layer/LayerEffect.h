// Layer display effects: records that each name a layer and, while the
// layer manager composes, transform everything drawn up to and including
// that layer (zoom, wave, shakes, swing, rule wipe, flicker). Each record has
// a strength 0..1024 that fades in after a start and out after an end is
// asked for, and a phase 0..1023 that cycles with a period of its own.
//
// The script fills a ready list (@LFA), makes it current at once (@LFS) and
// asks the current records to end (@LFE). Saved as the block FLT and one FIF
// block per record.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "layer/Transition.h"
#include "platform/Surface32.h"

class ZSerialize;

// The record's mode. Other modes leave the picture as it is.
enum ZLayerEffect : int {
    kEffectZoom = 1,
    kEffectWave = 2,
    kEffectShake = 3,
    kEffectSwing = 4,
    kEffectAlternate = 5,
    kEffectRuleWipe = 6,
    kEffectFlicker = 7,
};

// The layer manager's rule slots (transition modes 200..299).
using ZRuleSlots = std::array<ZTransRule, ZScreenTransition::kRuleSlots>;

class ZLayerRecord {
public:
    static constexpr int kFullRate = 1024;
    enum Stage : int { kNew = 0, kFadingIn = 1, kFull = 2, kFadingOut = 3, kFinished = 4 };

    // The per-frame envelope and phase, d milliseconds on.
    void Update(int d);
    // Back to the start: stage, strength, phase and timers 0, no end asked.
    void Reset();
    // Draws the source onto the destination with the effect at the current
    // strength and phase. Both are screen-sized planes.
    void Draw(CSurface32& destination, const CSurface32& source);
    // One function for both directions: block FIF with the given id.
    void Serialize(ZSerialize& s, int index);

    // The state shared by every record of the alternating shake and of the
    // flicker (tests start from a known one).
    static void ResetSharedState();

    int32_t m_Mode = -1;
    int32_t m_ToSpeed = 0;
    int32_t m_FroSpeed = 0;
    int32_t m_PhaseSpeed = 0;
    std::vector<int32_t> m_Opt;
    const ZRuleSlots* m_Rules = nullptr;
    CSurface32 m_RuleWork;  // made on a rule wipe's first draw; not saved
    int32_t m_ApplyStage = kNew;
    int32_t m_ApplyRate = 0;
    int32_t m_PhaseRate = 0;
    bool m_EndFlag = false;
    int32_t m_ApplyTimer = 0;
    int32_t m_PhaseTimer = 0;

private:
    // Each returns false when it drew nothing (the caller then shows the
    // source unchanged).
    bool _under_Zoom(CSurface32& dst, const CSurface32& src, int a) const;
    bool _under_Wave(CSurface32& dst, const CSurface32& src, int a, int b) const;
    bool _under_RuleWipe(CSurface32& dst, const CSurface32& src, int a);
    bool _under_Flicker(CSurface32& dst, const CSurface32& src, int a) const;
};

class ZLayerRecordList {
public:
    // Records a script may add before a start: each may hold a screen-sized
    // work plane and every one copies the whole screen at every composition.
    static constexpr int kMaxRecords = 100;

    // Where the manager keeps its rule slots; given to every record.
    void SetRuleSlots(const ZRuleSlots* rules);

    // Appends a record for the layer to the ready list; a layer outside
    // 0..999 or a full list is refused with a message.
    void Add(int layer, int mode, int toSpeed, int froSpeed, int phaseSpeed, const std::vector<int>& options);
    // The ready records become the current ones (the old ones stop at once).
    void Start();
    // Every current record fades out.
    void End();
    // Advances the current records by the frame delta; true while any is
    // active. When all have finished they are dropped.
    bool UpdateAll();
    // The active records in draw order (lowest layer first, then the order
    // they were added).
    int Count() const;
    int LayerAt(int i) const;
    void Apply(int i, CSurface32& destination, const CSurface32& source);

    // The composition with active records: drawRange(from, to) draws the
    // existing layers from..to into *screenPlane, which is pointed at the
    // work plane or at the screen for each record's group so that the last
    // record writes into the screen. background fills the work plane when it
    // takes the first group (the screen was cleared by the caller).
    void ComposeGroups(CSurface32*& screenPlane, CSurface32& work, int layerCount, uint32_t background,
                       const std::function<void(int, int)>& drawRange);

    void Save(ZSerialize& s);
    void Load(ZSerialize& s);

    // For tests and the debug trace.
    const std::vector<ZLayerRecord>& Current() const { return m_Info; }
    const std::vector<ZLayerRecord>& Ready() const { return m_InfoReady; }
    const std::vector<int32_t>& DrawOrder() const { return m_DrawOrder; }

private:
    bool _under_SerializeHead(ZSerialize& s, int32_t& infoSize, uint32_t& readyCount);
    void _under_BuildDrawOrder();
    void _under_GiveRuleSlots();

    std::vector<ZLayerRecord> m_Info;       // current records
    std::vector<ZLayerRecord> m_InfoReady;  // ready records
    std::vector<int32_t> m_Layer;           // current layer numbers, one per record
    std::vector<int32_t> m_LayerReady;      // ready layer numbers
    std::vector<int32_t> m_DrawOrder;
    int32_t m_InfoSize = 0;
    const ZRuleSlots* m_Rules = nullptr;
};
