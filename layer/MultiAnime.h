// ZZmbFile: a multi-animation layer (.zmb) of trails. Every item is a head
// cell and follower cells; each follower repeats what the head was told a
// fixed number of frames later and fainter, so that a moving animation leaves
// an after-image. Scripts address items where other kinds address cells.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layer/LayerContent.h"

struct ZAnimeEvent {
    int m_Kind = 0;    // 1 set, 2 queue, 3 play, 4 position, 5 size, 6 size reset, 7 resume, 8 stop, 9 pause
    int m_Value = -1;  // the animation id of kinds 1 to 3
    int m_A = 0, m_B = 0;
};

struct ZAnimeTrail {
    // The id of the first cell, not its number: removing another item's
    // cells moves this one's, and the id follows them.
    int m_FirstCellId = -1;  // -1: no cells yet
    int m_Count = 0;         // the head and its followers
    int m_Distance = 1;      // frames from one cell to the next
    bool m_HeadFirst = true;
    std::vector<int> m_Alpha;  // per cell; the head's is 255
    std::vector<std::vector<ZAnimeEvent>> m_Ring;
    int m_FrameCounter = 0;

    void Reset() { *this = ZAnimeTrail(); }
    int RingSize() const { return static_cast<int>(m_Ring.size()); }
    // The cell offset within the group of the head (i = 0) or follower i.
    int Offset(int i) const { return m_HeadFirst ? i : m_Count - 1 - i; }
};

class ZZmbFile final : public ZFileContent {
public:
    // Scripts give these; beyond them the request is cut (items, cells per
    // item) or refused (a delay that would make the replay ring too large).
    static constexpr int kMaxItems = 1024;
    static constexpr int kMaxFollowers = 255;
    static constexpr int kMaxRingSlots = 1 << 16;

    void Load(const std::string& fileName) override;
    void SetupAnimeItem(int item, int followers, int alphaPercent, int delay, int headFirst) override;
    void SetCellCount(int count) override;
    void SetAnime(int item, int id) override { QueueEvent(item, 1, id, 0, 0); }
    void QueueAnime(int item, int id) override { QueueEvent(item, 2, id, 0, 0); }
    void PlayAnime(int item, int id) override { QueueEvent(item, 3, id, 0, 0); }
    void SetAnimePos(int item, int x, int y) override { QueueEvent(item, 4, -1, x, y); }
    void SetCellSize(int item, int width, int height) override { QueueEvent(item, 5, -1, width, height); }
    void ResetCellSize(int item) override { QueueEvent(item, 6, -1, 0, 0); }
    void ResumeAnime(int item) override { QueueEvent(item, 7, -1, 0, 0); }
    void StopAnime(int item) override { QueueEvent(item, 8, -1, 0, 0); }
    void PauseAnime(int item) override { QueueEvent(item, 9, -1, 0, 0); }
    bool IsAnimeRunning(int item) override;
    void Update() override;

    void QueueEvent(int item, int kind, int value, int a, int b);
    void ApplyEvent(int cell, int alpha, const ZAnimeEvent& event);
    void ReplayItem(ZAnimeTrail& item);

    const std::vector<ZAnimeTrail>& Items() const { return m_Items; }
    // The cell number of the item's head (i = 0) or follower i; -1 without cells.
    int ItemCell(const ZAnimeTrail& item, int i) const;

private:
    ZAnimeTrail* _under_Item(int item);
    std::vector<ZAnimeTrail> m_Items;
};

std::unique_ptr<ZLayerContent> MakeZmbFile();
