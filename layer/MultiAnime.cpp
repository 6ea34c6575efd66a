/*
 * Moves trails of animated cells, in which followers repeat what the head did some frames earlier,
 * usually fainter. Each item has a ring of event lists, one list per frame. QueueEvent applies an
 * event to the head at once and files it under the current frame; Update then replays older frames
 * to the followers and moves the ring on. An item has to be set up before it takes events.
 */
#include "layer/MultiAnime.h"

#include <algorithm>

#include "core/Log.h"
#include "layer/CellControl.h"
#include "platform/Encoding.h"

namespace {
void LogBadItem(int item) { LogError("%s %d", JP("アニメアイテムの番号が不正な値です:").c_str(), item); }
}  // namespace

void ZZmbFile::Load(const std::string& fileName) { LoadDefinition(fileName); }

void ZZmbFile::SetupAnimeItem(int k, int followers, int alphaPercent, int delay, int headFirst) {
    if (!m_CellControl) return;
    if (k < 0 || k >= kMaxItems) {
        LogBadItem(k);
        return;
    }
    followers = std::clamp(followers, 0, kMaxFollowers);
    delay = std::max(delay, 0);
    const int count = followers + 1;
    // The product is the ring's length, worked in 64 bits so that a huge delay cannot overflow it.
    if (int64_t{count} * (int64_t{delay} + 1) > kMaxRingSlots) {
        LogError("%s %d", JP("アニメアイテムの遅延が大きすぎます:").c_str(), delay);
        return;
    }
    if (k >= static_cast<int>(m_Items.size())) m_Items.resize(static_cast<size_t>(k) + 1);
    // Taken after the resize, which can move the items.
    ZAnimeTrail& item = m_Items[static_cast<size_t>(k)];
    // Setting up an item again replaces it. The old cells go first, and if the new ones are
    // refused the item stays reset.
    if (item.m_FirstCellId >= 0) {
        m_CellControl->RemoveCellGroup(k);
        item.Reset();
    }
    const int first = m_CellControl->AddCells(count, k);
    if (first < 0) return;  // refused and logged by the control
    // The id is kept rather than the index; ItemCell looks the index up again at each use.
    item.m_FirstCellId = m_CellControl->GetCellId(first);
    item.m_Count = count;
    item.m_Distance = delay + 1;
    item.m_HeadFirst = headFirst != 0;
    item.m_Alpha.assign(static_cast<size_t>(count), 255);
    // Each follower gets a share of the alpha before it: 50 percent gives 255, 127, 63.
    for (size_t i = 1; i < item.m_Alpha.size(); ++i)
        item.m_Alpha[i] = std::clamp(item.m_Alpha[i - 1] * alphaPercent / 100, 0, 255);
    // Two followers with delay 2 make 3 cells at distance 3, so 9 slots; the last follower looks
    // back 6 frames.
    item.m_Ring.assign(static_cast<size_t>(count) * static_cast<size_t>(item.m_Distance), {});
    item.m_FrameCounter = 0;
}

void ZZmbFile::SetCellCount(int count) {
    // Only adds items, each with two followers; a smaller count removes none.
    for (int k = static_cast<int>(m_Items.size()); k < std::min(count, kMaxItems); ++k) SetupAnimeItem(k, 2, 50, 2, 1);
}

int ZZmbFile::ItemCell(const ZAnimeTrail& item, int i) const {
    if (!m_CellControl || item.m_FirstCellId < 0) return -1;
    const int first = m_CellControl->FindCellById(item.m_FirstCellId);
    return first < 0 ? -1 : first + item.Offset(i);
}

ZAnimeTrail* ZZmbFile::_under_Item(int item) {
    if (item >= 0 && item < static_cast<int>(m_Items.size()) && m_Items[static_cast<size_t>(item)].m_FirstCellId >= 0)
        return &m_Items[static_cast<size_t>(item)];
    LogBadItem(item);
    return nullptr;
}

void ZZmbFile::QueueEvent(int k, int kind, int value, int a, int b) {
    ZAnimeTrail* item = _under_Item(k);
    if (!item) return;
    const ZAnimeEvent event{kind, value, a, b};
    const int head = ItemCell(*item, 0);
    if (head >= 0) ApplyEvent(head, 255, event);
    // A slot holds a list, so several events of one frame are replayed in the order they came.
    item->m_Ring[static_cast<size_t>(item->m_FrameCounter % item->RingSize())].push_back(event);
}

void ZZmbFile::ApplyEvent(int cell, int alpha, const ZAnimeEvent& e) {
    ZCellControl& cells = *m_CellControl;
    // Kinds 1 to 3 choose an animation and set the alpha with it, which is how followers get their
    // fainter look. The other kinds leave the alpha alone.
    switch (e.m_Kind) {
    case 1:
        cells.SetAnime(cell, e.m_Value);
        cells.SetCellAlpha(cell, alpha);
        break;
    case 2:
        cells.QueueAnime(cell, e.m_Value);
        cells.SetCellAlpha(cell, alpha);
        break;
    case 3:
        cells.SetAnime(cell, e.m_Value);
        cells.SetCellAlpha(cell, alpha);
        cells.ResumeAnime(cell);
        break;
    case 4: cells.SetAnimePos(cell, e.m_A, e.m_B); break;
    case 5: cells.SetCellSize(cell, e.m_A, e.m_B); break;
    case 6: cells.ResetCellSize(cell); break;
    case 7: cells.ResumeAnime(cell); break;
    case 8: cells.StopAnime(cell); break;
    case 9: cells.PauseAnime(cell); break;
    default: break;
    }
}

void ZZmbFile::ReplayItem(ZAnimeTrail& item) {
    const int ring = item.RingSize();
    if (ring <= 0) return;
    for (int i = 1; i < item.m_Count; ++i) {
        const int cell = ItemCell(item, i);
        if (cell < 0) break;
        // Adding ring keeps the index from going negative. With ring 9, distance 3 and counter 1,
        // follower 1 reads slot 7 and follower 2 slot 4.
        const auto& events = item.m_Ring[static_cast<size_t>((item.m_FrameCounter + ring - i * item.m_Distance) % ring)];
        for (const ZAnimeEvent& e : events) ApplyEvent(cell, item.m_Alpha[static_cast<size_t>(i)], e);
    }
    // Kept within the ring so the counter never overflows.
    item.m_FrameCounter = (item.m_FrameCounter + 1) % ring;
    // Cleared only after the followers have read. This slot is a whole ring old, further back than
    // the last follower looks.
    item.m_Ring[static_cast<size_t>(item.m_FrameCounter)].clear();
}

void ZZmbFile::Update() {
    if (!m_CellControl) return;
    // One call is one frame of delay, whether or not events were queued.
    for (ZAnimeTrail& item : m_Items)
        if (item.m_FirstCellId >= 0) ReplayItem(item);
}

bool ZZmbFile::IsAnimeRunning(int k) {
    ZAnimeTrail* item = _under_Item(k);
    const int head = item ? ItemCell(*item, 0) : -1;
    // Tells of the head only; followers may still be running.
    return head >= 0 && m_CellControl->IsAnimeRunning(head);
}

std::unique_ptr<ZLayerContent> MakeZmbFile() { return std::make_unique<ZZmbFile>(); }
