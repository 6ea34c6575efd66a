// ZLayer: one numbered layer of the layer manager. It holds two cell
// controls, one for what is shown now and one for what is being prepared,
// and three content references: the current content (drawn, updated, asked
// whether it is busy), the ready content (loaded into the other cell control,
// shown when the manager applies it) and the last-loaded content (the target
// of every script operation on the layer).
#pragma once
#include <cstdint>
#include <string>

#include "layer/CellControl.h"
#include "layer/LayerContent.h"

class ZDirtyTiles;

class ZLayer {
public:
    ZLayer();
    ~ZLayer();
    ZLayer(const ZLayer&) = delete;
    ZLayer& operator=(const ZLayer&) = delete;

    // Prepares a content in the ready slot. A picture or message window whose
    // name is the current one (same bytes) loads nothing: the ready slot is
    // emptied, nothing is pending and the script addresses what is shown.
    // An unknown extension logs an error and makes nothing, but is pending:
    // the next apply empties the layer (or shows a content loaded earlier and
    // not applied yet). Dialogs, the save screen and kinds
    // without a class log an error and leave the layer alone.
    void LoadReady(const std::string& fileName);
    // Loads buttons, a dialog or the save screen straight into the current
    // slot (again, even when it is current); other kinds log an error.
    void LoadCurrent(const std::string& fileName);
    // Makes the ready content current; nothing while nothing is pending.
    void ApplyReady();
    void ClearReady();
    void ClearCurrent();
    // Delete one slot's content and clear its cell control (the null content
    // is left alone). The caller stores what the slot holds next.
    void DestroyReady();
    void DestroyCurrent();
    bool IsEmpty() const { return m_Current->IsNull() && m_Ready->IsNull(); }

    void Draw();
    void Draw(CSurface32& screen, ZDirtyTiles& tiles);
    void Update();
    // Update would change nothing: a still content and still cells.
    bool IsStill() const;
    bool IsBusy() { return m_Current->IsBusy(); }
    void StartSelect() { m_Current->StartSelect(); }
    void StopSelect() { m_Current->StopSelect(); }
    void OpenScreen(int request) { m_Current->OpenScreen(request); }
    void Show();
    void Hide();
    bool IsVisible() const { return m_CurrentCells->IsVisible(); }
    void SetPosition(int x, int y) { m_LastLoaded->SetPosition(x, y); }

    int CurrentKind() const { return m_CurrentKind; }
    int ReadyKind() const { return m_ReadyKind; }
    const std::string& CurrentFileName() const { return m_CurrentFileName; }
    const std::string& ReadyFileName() const { return m_ReadyFileName; }
    ZLayerContent& Current() const { return *m_Current; }
    ZLayerContent& Ready() const { return *m_Ready; }
    // Every other content operation goes to this one.
    ZLayerContent& LastLoaded() const { return *m_LastLoaded; }
    ZCellControl& CurrentCells() const { return *m_CurrentCells; }
    ZCellControl& OtherCells() const { return *m_OtherCells; }

    // --- forwarded to the last-loaded content ---
    void SetCellCount(int count) { m_LastLoaded->SetCellCount(count); }
    void SetAnime(int cell, int id) { m_LastLoaded->SetAnime(cell, id); }
    void QueueAnime(int cell, int id) { m_LastLoaded->QueueAnime(cell, id); }
    void PlayAnime(int cell, int id) { m_LastLoaded->PlayAnime(cell, id); }
    void SetAnimePos(int cell, int x, int y) { m_LastLoaded->SetAnimePos(cell, x, y); }
    void ResumeAnime(int cell) { m_LastLoaded->ResumeAnime(cell); }
    void StopAnime(int cell) { m_LastLoaded->StopAnime(cell); }
    int64_t GetAnimeValue(int cell) { return m_LastLoaded->GetAnimeValue(cell); }
    void SetCellClip(int cell, const VRect* rect) { m_LastLoaded->SetCellClip(cell, rect); }
    void SetCellAlpha(int cell, int alpha) { m_LastLoaded->SetCellAlpha(cell, alpha); }
    void SetCgPixel(int cg, int x, int y, uint32_t pixel) { m_LastLoaded->SetCgPixel(cg, x, y, pixel); }
    uint32_t GetCgPixel(int cg, int x, int y) { return m_LastLoaded->GetCgPixel(cg, x, y); }
    void FillCgRect(int cg, int left, int top, int right, int bottom, uint32_t pixel) {
        m_LastLoaded->FillCgRect(cg, left, top, right, bottom, pixel);
    }
    void BltCgToCg(int sourceCg, const VRect* sourceRect, int destCg, int x, int y) {
        m_LastLoaded->BltCgToCg(sourceCg, sourceRect, destCg, x, y);
    }
    void GetCgSize(int cg, int* width, int* height) { m_LastLoaded->GetCgSize(cg, width, height); }
    void GetImageSize(int* width, int* height) { m_LastLoaded->GetImageSize(width, height); }
    void SetupAnimeItem(int item, int followers, int alphaPercent, int delay, int headFirst) {
        m_LastLoaded->SetupAnimeItem(item, followers, alphaPercent, delay, headFirst);
    }
    void EnableButton(int button, int enabled) { m_LastLoaded->EnableButton(button, enabled); }
    void ShowButton(int button, int shown) { m_LastLoaded->ShowButton(button, shown); }
    void SetButtonReturn(int button, int returns) { m_LastLoaded->SetButtonReturn(button, returns); }
    void SetButtonOn(int button, int on) { m_LastLoaded->SetButtonOn(button, on); }
    void PlayDrawAnime(int cell, int id) { m_LastLoaded->PlayDrawAnime(cell, id); }
    void SetText(const std::string& text, bool alreadyRead) { m_LastLoaded->SetText(text, alreadyRead); }
    void ShowBar(int bar, int x, int y) { m_LastLoaded->ShowBar(bar, x, y); }
    void HideBar(int bar) { m_LastLoaded->HideBar(bar); }
    void SetBarValue(int bar, int64_t value) { m_LastLoaded->SetBarValue(bar, value); }
    void RedrawTexts() { m_LastLoaded->RedrawTexts(); }
    void SetTextString(int index, const std::string& text) { m_LastLoaded->SetTextString(index, text); }
    void SetTextPos(int index, int x, int y) { m_LastLoaded->SetTextPos(index, x, y); }
    void SetTextHidden(int index, int shown) { m_LastLoaded->SetTextHidden(index, shown); }
    void GetTextSize(int index, int* width, int* height) { m_LastLoaded->GetTextSize(index, width, height); }
    void ShowDefCounter(int counter) { m_LastLoaded->ShowDefCounter(counter); }
    void HideDefCounter(int counter) { m_LastLoaded->HideDefCounter(counter); }
    void SetDefCounterValue(int counter, int64_t value) { m_LastLoaded->SetDefCounterValue(counter, value); }
    void SetCounterFormat(int counter, int format) { m_LastLoaded->SetCounterFormat(counter, format); }
    void ShowCounter(int counter) { m_LastLoaded->ShowCounter(counter); }
    void HideCounter(int counter) { m_LastLoaded->HideCounter(counter); }
    void SetCounterValue(int counter, int64_t value) { m_LastLoaded->SetCounterValue(counter, value); }
    void MoveCounter(int counter, int x, int y) { m_LastLoaded->MoveCounter(counter, x, y); }
    void AddDynCounter(int format, int x, int y, int64_t value) { m_LastLoaded->AddDynCounter(format, x, y, value); }
    void AddDynAnime(int id, int x, int y) { m_LastLoaded->AddDynAnime(id, x, y); }
    void ClearDynItems() { m_LastLoaded->ClearDynItems(); }

private:
    // Deletes a content unless it is the null content.
    void _under_Delete(ZLayerContent*& slot, ZCellControl& cells);

    ZCellControl* m_CurrentCells;
    ZCellControl* m_OtherCells;
    ZCellControl m_CellsA;
    ZCellControl m_CellsB;
    ZLayerContent* m_Current;
    ZLayerContent* m_Ready;
    ZLayerContent* m_LastLoaded;
    int m_CurrentKind = kKindNone;
    int m_ReadyKind = kKindNone;
    std::string m_CurrentFileName;
    std::string m_ReadyFileName;
    ZNullContent m_Null;
};
