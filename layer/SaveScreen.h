// ZZsvFile: the save/load screen (layer kind 8), living in the system layer.
// Pages of numbered slots, each showing the thumbnail, number, date and save
// texts that its file's header holds; a chosen slot is confirmed, a short
// animation fades in and the slot is loaded or written. The quick requests go
// straight to the confirmation of slot 0.
//
// Slot files 1..99 begin with ZZsvSlotHeader (2048 bytes), then the thumbnail's
// pixels and each text image's pixels, then the saved game.
#pragma once
#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "layer/LayerContent.h"
#include "layer/SaveScreenDef.h"
#include "text/TextControl.h"

struct ZZsvSlotHeader {
    static constexpr std::size_t kBytes = 2048;
    static constexpr int kMaxTexts = 80;
    struct Text {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    uint32_t m_DataOffset = 0;
    int32_t m_Year = 0, m_Month = 0, m_Day = 0, m_Hour = 0, m_Minute = 0, m_Second = 0;
    int32_t m_ThumbWidth = 0, m_ThumbHeight = 0;
    std::vector<Text> m_Texts;

    // 2048 + 4 x (thumbnail + text image pixels).
    uint64_t PixelEnd() const;
    void Write(uint8_t* out) const;  // kBytes
    // Reads and checks a file's bytes: the header, its counts and sizes, and
    // that its pixels lie inside the file. False for a damaged header.
    bool Read(const uint8_t* data, std::size_t size);
    // Only the date (the first 28 bytes); false when the file is shorter.
    bool ReadDate(const uint8_t* data, std::size_t size);
    bool DateAfter(const ZZsvSlotHeader& other) const;
};

class ZZsvFile final : public ZFileContent {
public:
    enum State : int { kChoose = 0, kConfirm = 1, kFade = 2, kAct = 3 };

    ZZsvFile();
    void Load(const std::string& fileName) override;
    void OpenScreen(int request) override;
    void StartSelect() override;
    bool IsBusy() override { return m_Active; }
    void Update() override;

    // The local time a slot is written at; tests fix it.
    using Clock = std::tm (*)();
    static void SetClock(Clock clock);

    // For tests and tools.
    const ZZsvDefinition& Definition() const { return m_Def; }
    int Page() const { return m_Page; }
    int GetState() const { return m_State; }
    int Request() const { return m_Request; }
    int ChosenSlot() const { return m_ChosenSlot; }
    int SlotCell(int k) const { return m_SlotCell + 100 * k; }
    int ConfirmCell() const { return m_ConfirmCell; }
    int ThumbCg(int k) const { return m_ThumbCg + k; }
    int TextCg(int k, int i) const { return m_TextCg + ZZsvSlotHeader::kMaxTexts * k + i; }
    int FindLatestSlot();
    void LoadPage(int page);

private:
    int PerPage() const { return m_Def.m_SlotsPerPage; }
    int TotalSlots() const { return m_Def.m_SlotsPerPage * m_Def.m_PageCount; }
    // A page opens while its last slot stays below 99 (the files end at S98).
    bool PageOpens(int p) const { return p >= 0 && int64_t{p} * PerPage() + 1 + PerPage() < 100; }
    void ClearScreen();
    void ShowButtons();
    void PutSlotButtons();
    void ShowConfirm(int request, int slot);
    void WriteSlotSnapshot(int slot);
    void ShowSlotImages(int k, const ZZsvSlotHeader& header);
    void ShowDate(int k, const ZZsvSlotHeader& header);
    void EmptySlot(int k);
    void ShowLatestMarker();
    void Close();
    void MoveMouseToButton(int number);
    void RemoveButtons();
    void Play(int cell, int id, int x, int y);
    void Empty(int cell);
    void StartFade(int anime);

    bool m_Active = false;
    int m_Page = 0;
    int m_Request = 0;
    int m_State = kChoose;
    int m_FadeTime = 0;
    int m_ChosenSlot = 0;
    TextControl m_Text;
    int m_TitleCg = -1, m_ThumbCg = -1, m_TextCg = -1, m_MosaicCg = -1;
    int m_TitleCell = -1, m_SlotCell = -1, m_LatestCell = -1, m_SlotButtonCell = -1, m_PageButtonCell = -1;
    int m_ReturnCell = -1, m_ConfirmCell = -1, m_OkCell = -1;
    std::vector<bool> m_SlotUsed;  // per slot of the shown page
    ZZsvDefinition m_Def;
};

std::unique_ptr<ZLayerContent> MakeZsvFile();
