/*
 * Keeps a shown and a prepared content apart so that a layer can load its next picture while the
 * current one stays up. LoadReady fills the ready slot, and ApplyReady swaps it in together with
 * its cell control and deletes the old content; LoadCurrent replaces the shown content directly.
 * Each slot owns its content unless it points at the shared null content, which is never deleted.
 * The last-loaded pointer owns nothing and must follow every change of the slots.
 */
#include "layer/Layer.h"

#include "core/Log.h"
#include "platform/Encoding.h"

namespace {

// Makes a content of the kind, or logs why there is none.
std::unique_ptr<ZLayerContent> NewContent(int kind, const std::string& fileName) {
    auto content = CreateContent(kind);
    if (!content) LogError(JP("この種類のレイヤーはまだ使えません.(%s)").c_str(), fileName.c_str());
    return content;
}

void LogWrongSlot(const std::string& fileName) {
    LogError(JP("このファイルはこの命令では読み込めません.(%s)").c_str(), fileName.c_str());
}

}  // namespace

ZLayer::ZLayer()
    : m_CurrentCells(&m_CellsA), m_OtherCells(&m_CellsB), m_Current(&m_Null), m_Ready(&m_Null),
      m_LastLoaded(&m_Null) {}

ZLayer::~ZLayer() {
    DestroyCurrent();
    DestroyReady();
}

void ZLayer::_under_Delete(ZLayerContent*& slot, ZCellControl& cells) {
    if (slot->IsNull()) return;
    // Must come before the delete, or script operations would go to a freed content.
    if (m_LastLoaded == slot) m_LastLoaded = &m_Null;
    delete slot;
    slot = &m_Null;
    cells.FreeCells();
    cells.FreeCgs();
    cells.Reset();
}

void ZLayer::DestroyReady() { _under_Delete(m_Ready, *m_OtherCells); }
void ZLayer::DestroyCurrent() { _under_Delete(m_Current, *m_CurrentCells); }

void ZLayer::LoadReady(const std::string& fileName) {
    const int kind = KindFromExtension(fileName);
    if (kind == kKindNone) {
        // Logged. Nothing is made for it, but the load still counts: the next
        // apply empties the layer. A content loaded earlier and still pending
        // stays and is what that apply shows; it is not read again from a file
        // of another kind.
        m_ReadyKind = kKindNone;
        m_ReadyFileName = fileName;
        m_LastLoaded = m_Ready;
        return;
    }
    if ((kind == kKindImage || kind == kKindMessage) && fileName == m_CurrentFileName) {
        // Already shown: nothing is loaded, and what is still pending would
        // otherwise replace the picture at the next apply.
        DestroyReady();
        m_ReadyKind = kKindNothingPending;
        m_ReadyFileName.clear();
        m_LastLoaded = m_Current;
        return;
    }
    if (kind == kKindDialog || kind == kKindSaveScreen) {
        LogWrongSlot(fileName);
        return;
    }
    auto content = NewContent(kind, fileName);
    if (!content) return;
    // The old pending content goes only once a new one exists, so a kind without a class leaves it
    // in place.
    DestroyReady();
    m_Ready = content.release();
    m_ReadyKind = kind;
    m_ReadyFileName = fileName;
    // The control has to be set before Load: ZImageContent, for one, returns at once without it.
    m_Ready->SetCellControl(m_OtherCells);
    m_Ready->Load(fileName);
    m_LastLoaded = m_Ready;
}

void ZLayer::LoadCurrent(const std::string& fileName) {
    const int kind = KindFromExtension(fileName);
    if (kind == kKindNone) return;
    // Buttons are accepted here and by LoadReady; dialogs and the save screen only here.
    if (kind != kKindButtons && kind != kKindDialog && kind != kKindSaveScreen) {
        LogWrongSlot(fileName);
        return;
    }
    auto content = NewContent(kind, fileName);
    if (!content) return;
    DestroyCurrent();
    m_Current = content.release();
    m_CurrentKind = kind;
    m_CurrentFileName = fileName;
    m_Current->SetCellControl(m_CurrentCells);
    m_Current->Load(fileName);
    m_LastLoaded = m_Current;
}

void ZLayer::ApplyReady() {
    if (m_ReadyKind == kKindNothingPending) return;
    // Contents and controls swap as pairs, so each content keeps the control it was loaded with,
    // and DestroyReady below clears the old picture's cells, not the new one's.
    std::swap(m_Current, m_Ready);
    std::swap(m_CurrentCells, m_OtherCells);
    m_CurrentKind = m_ReadyKind;
    m_CurrentFileName = m_ReadyFileName;
    DestroyReady();
    m_Ready = &m_Null;
    m_ReadyKind = kKindNothingPending;
    m_ReadyFileName.clear();
    m_LastLoaded = m_Current;
}

void ZLayer::ClearReady() {
    DestroyReady();
    m_Ready = &m_Null;
    // This differs from nothing pending: the next ApplyReady still swaps, and the null content
    // empties the layer.
    m_ReadyKind = kKindNone;
    m_ReadyFileName.clear();
    m_LastLoaded = m_Current;
}

void ZLayer::ClearCurrent() {
    DestroyCurrent();
    m_Current = &m_Null;
    m_CurrentKind = kKindNone;
    m_CurrentFileName.clear();
    m_LastLoaded = m_Ready;
}

void ZLayer::Draw() { DrawCells(*m_CurrentCells); }

void ZLayer::Draw(CSurface32& screen, ZDirtyTiles& tiles) { DrawCells(*m_CurrentCells, screen, tiles); }

void ZLayer::Update() {
    m_Current->Update();
    m_CurrentCells->UpdateCells();
}

bool ZLayer::IsStill() const { return m_Current->IsStill() && m_CurrentCells->IsStill(); }

void ZLayer::Show() {
    m_CurrentCells->SetVisible(true);
    m_CurrentCells->SetFirstFrame(true);
    m_CurrentCells->RedrawAll();
}

void ZLayer::Hide() {
    // Called while the cells are still visible, the reverse of the order in Show, so both redraw
    // requests are made with the visible flag set.
    m_CurrentCells->RedrawAll();
    m_CurrentCells->SetVisible(false);
}
