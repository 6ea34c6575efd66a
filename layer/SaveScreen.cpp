/*
 * Runs the save and load screen: it pages through the slot files, lets the player choose one, asks
 * before an existing slot is loaded or overwritten, and then carries out the request. Load
 * reserves one block of images and one of cells; OpenScreen fills them and StartSelect lets input
 * in. From then on Update moves from choosing through the question and a fade to the action.
 * Requests 0 and 1 load and save a chosen slot, while 2 and 3 load and save slot 0 and go straight
 * to the question. LoadPage reads the slot layout that WriteSlotSnapshot writes.
 */
#include "layer/SaveScreen.h"

#include <algorithm>
#include <cstring>

#include "core/Input.h"
#include "core/Log.h"
#include "core/ResourceFile.h"
#include "core/SaveSlots.h"
#include "core/System.h"
#include "layer/CellControl.h"
#include "layer/ImageSource.h"
#include "platform/Encoding.h"
#include "platform/ErrorLog.h"
#include "platform/FileSystem.h"

// ---------------------------------------------------------------- slot header

namespace {

using ZSaveSlots::PutWord;
using ZSaveSlots::ReadWord;
int32_t Int32(const uint8_t* p) { return static_cast<int32_t>(ReadWord(p)); }

std::tm LocalNow() {
    std::time_t t = std::time(nullptr);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}
ZZsvFile::Clock g_Clock = &LocalNow;

// Every slot file read by the screen; false when it cannot be read.
bool ReadSlotFile(int slot, std::vector<uint8_t>& bytes) {
    const std::string name = ZSaveSlots::SlotFileName(slot);
    if (name.empty()) return false;
    const std::string path = ZResourceFile::ResolvePath(name);
    return !path.empty() && vld::ReadWholeFile(path, bytes) == 0;
}

// Reads just the first 28 bytes, so FindLatestSlot can go through the slots without loading their
// pictures.
bool ReadSlotDate(int slot, ZZsvSlotHeader& header) {
    const std::string name = ZSaveSlots::SlotFileName(slot);
    const std::string path = name.empty() ? std::string() : ZResourceFile::ResolvePath(name);
    vld::RandomAccessFile f;
    uint8_t head[28];
    return !path.empty() && f.Open(path) && f.Size() >= sizeof head && f.ReadAt(0, head, sizeof head) &&
           header.ReadDate(head, sizeof head);
}

}  // namespace

// Where the pixel words behind the header end, at 4 bytes per pixel: a 160 x 120 thumbnail without
// texts ends 76800 bytes after kBytes. The sizes are widened first so that a product is not cut to
// 32 bits.
uint64_t ZZsvSlotHeader::PixelEnd() const {
    uint64_t words = uint64_t(uint32_t(m_ThumbWidth)) * uint32_t(m_ThumbHeight);
    for (const Text& t : m_Texts) words += uint64_t(uint32_t(t.width)) * uint32_t(t.height);
    return kBytes + 4 * words;
}

// The buffer must hold kBytes. Ten words come first, and the text table starts at byte 64 with 16
// bytes per entry; whatever is not written stays zero.
void ZZsvSlotHeader::Write(uint8_t* out) const {
    std::memset(out, 0, kBytes);
    const int32_t words[] = {static_cast<int32_t>(m_DataOffset), m_Year, m_Month, m_Day, m_Hour, m_Minute,
                             m_Second, m_ThumbWidth, m_ThumbHeight, static_cast<int32_t>(m_Texts.size())};
    for (size_t i = 0; i < std::size(words); ++i) PutWord(out + 4 * i, static_cast<uint32_t>(words[i]));
    for (size_t i = 0; i < m_Texts.size() && i < kMaxTexts; ++i) {
        const Text& t = m_Texts[i];
        uint8_t* p = out + 64 + 16 * i;
        PutWord(p, uint32_t(t.x)), PutWord(p + 4, uint32_t(t.y));
        PutWord(p + 8, uint32_t(t.width)), PutWord(p + 12, uint32_t(t.height));
    }
}

bool ZZsvSlotHeader::ReadDate(const uint8_t* data, std::size_t size) {
    if (size < 28) return false;
    m_DataOffset = ReadWord(data);
    m_Year = Int32(data + 4), m_Month = Int32(data + 8), m_Day = Int32(data + 12);
    m_Hour = Int32(data + 16), m_Minute = Int32(data + 20), m_Second = Int32(data + 24);
    return true;
}

// True means that the sizes are in range and the pixels they ask for fit in the data, so LoadPage
// can walk the images without checking each step. On false some fields may already be changed.
bool ZZsvSlotHeader::Read(const uint8_t* data, std::size_t size) {
    if (size < kBytes || !ReadDate(data, size)) return false;
    m_ThumbWidth = Int32(data + 28), m_ThumbHeight = Int32(data + 32);
    const int32_t n = Int32(data + 36);
    if (m_ThumbWidth < 0 || m_ThumbHeight < 0 || n < 0 || n > kMaxTexts) return false;
    m_Texts.assign(static_cast<size_t>(n), {});
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = data + 64 + 16 * i;
        Text& t = m_Texts[static_cast<size_t>(i)];
        t = {Int32(p), Int32(p + 4), Int32(p + 8), Int32(p + 12)};
        if (t.width < 0 || t.height < 0 || t.width > 32768 || t.height > 32768) return false;
    }
    if (m_ThumbWidth > 32768 || m_ThumbHeight > 32768) return false;
    return PixelEnd() <= size;
}

// Compares the year first and the second last. The test is strict: of two equal dates neither is
// after the other.
bool ZZsvSlotHeader::DateAfter(const ZZsvSlotHeader& o) const {
    const auto key = [](const ZZsvSlotHeader& h) {
        return std::array<int32_t, 6>{h.m_Year, h.m_Month, h.m_Day, h.m_Hour, h.m_Minute, h.m_Second};
    };
    return key(*this) > key(o);
}

// ---------------------------------------------------------------- the screen

ZZsvFile::ZZsvFile() = default;

void ZZsvFile::SetClock(Clock clock) { g_Clock = clock ? clock : &LocalNow; }

void ZZsvFile::Load(const std::string& fileName) {
    if (!m_CellControl) return;
    LogLoading(fileName);
    if (!m_File.Load(fileName)) {
        LogFileNotFound(fileName);
        return;
    }
    ZCellControl& c = *m_CellControl;
    LoadCgDefinition(m_File, c, 0);
    ReadSaveScreenDefinition(m_File, m_Def, g_System.ScreenWidth, g_System.ScreenHeight);
    const int P = PerPage();
    // The block holds the title, P thumbnails, the text images of P slots and, last, the mosaic. A
    // negative m_TitleCg tells OpenScreen and LoadPage that there is nothing to draw with.
    m_TitleCg = c.AddCgs(81 * P + 2, 0);
    if (m_TitleCg < 0) return;
    m_ThumbCg = m_TitleCg + 1;
    m_TextCg = m_ThumbCg + P;
    m_MosaicCg = m_TextCg + ZZsvSlotHeader::kMaxTexts * P;
    // Title 1, slots 100 x P, latest marker 1, slot buttons P, the page buttons, return button 1,
    // question 3 and its answers 2: with P = 10 and 5 pages that is 1000 + 10 + 5 + 8 = 1023.
    m_TitleCell = c.AddCells(101 * P + m_Def.m_PageCount + 8, 0);
    if (m_TitleCell < 0) {
        m_TitleCg = -1;
        return;
    }
    m_SlotCell = m_TitleCell + 1;
    m_LatestCell = m_SlotCell + 100 * P;
    m_SlotButtonCell = m_LatestCell + 1;
    m_PageButtonCell = m_SlotButtonCell + P;
    m_ReturnCell = m_PageButtonCell + m_Def.m_PageCount;
    m_ConfirmCell = m_ReturnCell + 1;
    m_OkCell = m_ConfirmCell + 3;
    m_SlotUsed.assign(static_cast<size_t>(P), false);
    ZButtonOption options;
    options.m_CancelOn = true;
    c.SetButtonOption(options);
    c.LoadButtonSounds(m_File);
}

// An id below 0 leaves the cell without an animation; callers use this for blanks such as a
// missing tens digit.
void ZZsvFile::Play(int cell, int id, int x, int y) {
    m_CellControl->SetAnime(cell, id);
    if (id < 0) return;
    m_CellControl->SetAnimePos(cell, x, y);
    m_CellControl->ResumeAnime(cell);
}

void ZZsvFile::Empty(int cell) {
    m_CellControl->SetAnime(cell, -1);
    m_CellControl->SetCellCg(cell, -1);
}

void ZZsvFile::RemoveButtons() {
    m_CellControl->ActivateButtons(false);
    m_CellControl->FreeButtons();
}

// Adds the button's position, its own pointer offset and the layer's offset in 64 bits before the
// result is cut. A number without a button leaves the pointer alone.
void ZZsvFile::MoveMouseToButton(int number) {
    const ZButtonDef* b = m_CellControl->GetButton(number);
    if (!b || !g_Input) return;
    g_Input->MoveMouseTo(ClampCoord(int64_t{b->m_X} + b->m_MouseX + m_CellControl->OffsetX()),
                         ClampCoord(int64_t{b->m_Y} + b->m_MouseY + m_CellControl->OffsetY()), 50, 5);
}

void ZZsvFile::OpenScreen(int r) {
    if (r < 0 || r > 3 || !m_CellControl || m_TitleCg < 0) return;
    ZCellControl& c = *m_CellControl;
    m_Request = r;
    Empty(m_ConfirmCell);
    // The picture for a saved slot is made while the screen opens; WriteSlotSnapshot uses it once
    // a slot is chosen.
    if (r == 1) c.MakeMosaicCg(m_MosaicCg, m_Def.m_ThumbWidth, m_Def.m_ThumbHeight, g_System.SaveMosaic);
    const std::string& title = m_Def.m_TitleFiles[static_cast<size_t>(r)];
    if (!title.empty()) c.LoadCgFile(m_TitleCg, title);
    else c.ClearCg(m_TitleCg);
    c.SetCellCgPos(m_TitleCell, m_TitleCg, 0, 0);
    ClearScreen();
    if (r >= 2) {
        ShowConfirm(r, 0);
        m_State = kConfirm;
        return;
    }
    const int latest = FindLatestSlot();
    g_System.Config.m_SaveLatest = latest;
    // A remembered slot beyond this layout's pages, or on a page that cannot
    // be opened, opens the first page.
    const bool onPages = latest > 0 && latest <= TotalSlots() && PageOpens((latest - 1) / PerPage());
    // With 10 slots per page, slot 25 is on page (25 - 1) / 10 = 2 and its button is 200 + 24 % 10
    // = 204.
    m_Page = onPages ? (latest - 1) / PerPage() : 0;
    LoadPage(m_Page);
    // LoadPage has to run first: it sets m_SlotUsed, from which the slot buttons take their
    // pressed animation and sound.
    ShowButtons();
    // For loading, the pointer starts at the latest slot; for saving, or without such a slot, at
    // the page's button.
    if (r == 0 && onPages) MoveMouseToButton(200 + (latest - 1) % PerPage());
    else MoveMouseToButton(100 + m_Page);
    m_State = kChoose;
}

// Update does nothing until m_Active is set. The buttons OpenScreen put up were left inactive, so
// they are switched on here.
void ZZsvFile::StartSelect() {
    m_Active = true;
    if (m_CellControl) m_CellControl->ActivateButtons(true);
}

// Takes away the buttons but not the pictures, whose cells are left as they are.
void ZZsvFile::Close() {
    m_Active = false;
    RemoveButtons();
    m_State = kChoose;
}

// Starts behind the title cell, which keeps its picture, and goes on through the cells of the
// question and its two answers.
void ZZsvFile::ClearScreen() {
    ZCellControl& c = *m_CellControl;
    RemoveButtons();
    for (int cell = m_SlotCell; cell < m_OkCell + 2; ++cell) Empty(cell);
    // The loop stops short of the mosaic, which OpenScreen has already made by now and a save
    // still needs.
    for (int cg = m_ThumbCg; cg < m_MosaicCg; ++cg) c.ClearCg(cg);
}

// A negative stored number means no slot and skips the search until WriteSlotSnapshot stores a new
// one. Zero, or a slot whose file is gone, leads to a comparison of the dates in the slot files.
int ZZsvFile::FindLatestSlot() {
    int& saved = g_System.Config.m_SaveLatest;
    if (saved < 0) return -1;
    if (saved > 0 && ZSaveSlots::SlotFileExists(saved)) return saved;
    int latest = -1;
    ZZsvSlotHeader best;
    for (int s = 1; s <= TotalSlots(); ++s) {
        ZZsvSlotHeader h;
        if (!ReadSlotDate(s, h)) continue;
        // Of equal dates the higher slot wins.
        if (latest < 0 || !best.DateAfter(h)) latest = s, best = h;
    }
    return latest;
}

void ZZsvFile::ShowDate(int k, const ZZsvSlotHeader& h) {
    const int d = m_Def.m_DateBase;
    // The last digit of v picks the picture: 2024 / 10 = 202 gives d + 2. Of the 16 cells the
    // eleventh gets -1, the gap between date and time; seconds are kept in the file but not shown.
    const auto digit = [d](int v) { return d + v % 10; };
    const int ids[16] = {digit(h.m_Year / 1000), digit(h.m_Year / 100), digit(h.m_Year / 10), digit(h.m_Year),
                         m_Def.m_DateSeparator, digit(h.m_Month / 10), digit(h.m_Month), m_Def.m_DateSeparator,
                         digit(h.m_Day / 10), digit(h.m_Day), -1, digit(h.m_Hour / 10), digit(h.m_Hour),
                         m_Def.m_TimeSeparator, digit(h.m_Minute / 10), digit(h.m_Minute)};
    const ZZsvPoint o = m_Def.m_SlotOrigins[static_cast<size_t>(k)];
    for (int j = 0; j < 16; ++j)
        Play(SlotCell(k) + 4 + j, ids[j], o.x + m_Def.m_DateX + j * m_Def.m_DateSpacing, o.y + m_Def.m_DateY);
}

// Only places images that LoadPage or WriteSlotSnapshot has filled. Among a slot's cells 0 is the
// thumbnail, 1 and 2 the number, 3 the sign for an empty slot and 4 to 19 the date; the texts
// follow from 20.
void ZZsvFile::ShowSlotImages(int k, const ZZsvSlotHeader& h) {
    const ZZsvPoint o = m_Def.m_SlotOrigins[static_cast<size_t>(k)];
    const int base = SlotCell(k);
    m_CellControl->SetCellCgPos(base, ThumbCg(k), o.x + m_Def.m_ThumbX, o.y + m_Def.m_ThumbY);
    const int n = static_cast<int>(h.m_Texts.size());
    for (int i = 0; i < ZZsvSlotHeader::kMaxTexts; ++i) {
        if (i < n) {
            const auto& t = h.m_Texts[static_cast<size_t>(i)];
            m_CellControl->SetCellCgPos(base + 20 + i, TextCg(k, i), o.x + t.x, o.y + t.y);
        } else {
            // A slot that is overwritten may have had more texts than it has now, so the rest must
            // go.
            Empty(base + 20 + i);
            m_CellControl->ClearCg(TextCg(k, i));
        }
    }
    ShowDate(k, h);
    m_CellControl->SetAnime(base + 3, -1);
    m_SlotUsed[static_cast<size_t>(k)] = true;
}

void ZZsvFile::EmptySlot(int k) {
    const int base = SlotCell(k);
    Empty(base);
    // Cells 1 and 2 are passed over, as an empty slot still shows its number.
    for (int cell = base + 4; cell < base + 100; ++cell) Empty(cell);
    m_CellControl->ClearCg(ThumbCg(k));
    for (int i = 0; i < ZZsvSlotHeader::kMaxTexts; ++i) m_CellControl->ClearCg(TextCg(k, i));
    const ZZsvPoint o = m_Def.m_SlotOrigins[static_cast<size_t>(k)];
    Play(base + 3, m_Def.m_EmptyAnime, o.x + m_Def.m_EmptyX, o.y + m_Def.m_EmptyY);
    m_SlotUsed[static_cast<size_t>(k)] = false;
}

namespace {
// Fills an image from little-endian pixel words.
void LoadPixels(ZCellControl& c, int cg, int width, int height, bool alpha, const uint8_t* words) {
    c.MakeSolidCg(cg, width, height, 0, alpha);
    int w = 0, h = 0;
    CSurface32* plane = c.GetCgPlane(cg, &w, &h, nullptr);
    // Without a plane of the right size no pixels are copied. The caller moves its own pointer on
    // by the stored size, so the next image is still read from its proper place.
    if (!plane || plane->Width() != width || plane->Height() != height) return;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = plane->Row(y);
        for (int x = 0; x < width; ++x, words += 4) row[x] = ReadWord(words);
    }
}
}  // namespace

void ZZsvFile::LoadPage(int p) {
    if (!m_CellControl || m_TitleCg < 0) return;
    const int P = PerPage();
    const int first = p * P + 1;
    // A refused page leaves m_Page and the shown slots as they are, and Update tells the refusal
    // by that.
    if (!PageOpens(p)) {
        CErrorLog::WriteText(JP("Err. ZZsvFile::LoadPage() セーブ・ファイル数が100以上"));
        return;
    }
    ZCellControl& c = *m_CellControl;
    for (int k = 0; k < P; ++k) {
        const int s = first + k;
        const ZZsvPoint o = m_Def.m_SlotOrigins[static_cast<size_t>(k)];
        const int base = SlotCell(k);
        const int dx = o.x + m_Def.m_DigitX, dy = o.y + m_Def.m_DigitY;
        // Slot 7 gets no tens digit; slot 42 gets m_DigitBase + 4 here and m_DigitBase + 2 in the
        // next cell.
        Play(base + 1, s < 10 ? -1 : m_Def.m_DigitBase + s / 10, dx, dy);
        Play(base + 2, m_Def.m_DigitBase + s % 10, dx + m_Def.m_DigitSpacing, dy);
        std::vector<uint8_t> bytes;
        if (!ReadSlotFile(s, bytes)) {
            EmptySlot(k);
            continue;
        }
        ZZsvSlotHeader h;
        // A thumbnail of another size than this layout's counts as damaged too, and the slot is
        // shown as empty.
        if (!h.Read(bytes.data(), bytes.size()) || h.m_ThumbWidth != m_Def.m_ThumbWidth ||
            h.m_ThumbHeight != m_Def.m_ThumbHeight) {
            CErrorLog::WriteText(JP("エラー(1)：セーブファイルが壊れています."));
            EmptySlot(k);
            continue;
        }
        // The pixels follow the header without gaps: the thumbnail, then the texts in table order,
        // just as WriteSlotSnapshot puts them.
        const uint8_t* words = bytes.data() + ZZsvSlotHeader::kBytes;
        LoadPixels(c, ThumbCg(k), h.m_ThumbWidth, h.m_ThumbHeight, false, words);
        words += 4 * size_t(h.m_ThumbWidth) * size_t(h.m_ThumbHeight);
        for (size_t i = 0; i < h.m_Texts.size(); ++i) {
            const auto& t = h.m_Texts[i];
            LoadPixels(c, TextCg(k, static_cast<int>(i)), t.width, t.height, true, words);
            words += 4 * size_t(t.width) * size_t(t.height);
        }
        ShowSlotImages(k, h);
    }
    // Must be set before the marker is drawn, which works out its place from m_Page.
    m_Page = p;
    ShowLatestMarker();
    PutSlotButtons();
    SetupSaveScreenNavigation(c, m_Def, p);
}

void ZZsvFile::ShowLatestMarker() {
    const int latest = g_System.Config.m_SaveLatest;
    // For slot 25 on page 2 with 10 per page, k is 25 - 1 - 20 = 4. On another page k falls
    // outside 0 .. 9 and the marker is taken away.
    const int k = latest - 1 - m_Page * PerPage();
    if (latest >= 1 && k >= 0 && k < PerPage()) {
        const ZZsvPoint o = m_Def.m_SlotOrigins[static_cast<size_t>(k)];
        Play(m_LatestCell, m_Def.m_LatestAnime, o.x + m_Def.m_LatestX, o.y + m_Def.m_LatestY);
    } else {
        m_CellControl->SetAnime(m_LatestCell, -1);
    }
}

void ZZsvFile::PutSlotButtons() {
    for (int k = 0; k < PerPage() && k < static_cast<int>(m_Def.m_SlotButtons.size()); ++k) {
        // Works on a copy, because the pressed animation and sound depend on the slot. When
        // loading, an empty slot answers a press in its own way, and Update goes no further with
        // it if there is no file.
        ZButtonDef b = m_Def.m_SlotButtons[static_cast<size_t>(k)];
        const bool emptyOnLoad = !m_SlotUsed[static_cast<size_t>(k)] && m_Request == 0;
        b.m_Anime[3] = emptyOnLoad ? m_Def.m_EmptyPressedAnime : m_Def.m_SlotPressedAnime;
        b.m_Sounds[1] = emptyOnLoad ? m_Def.m_EmptyPressSound : m_Def.m_SlotPressSound;
        m_CellControl->SetButton(m_SlotButtonCell + k, &b);
    }
}

void ZZsvFile::ShowButtons() {
    ZCellControl& c = *m_CellControl;
    RemoveButtons();
    c.SetButton(m_ReturnCell, &m_Def.m_ReturnButton);
    for (int p = 0; p < m_Def.m_PageCount; ++p)
        c.SetButton(m_PageButtonCell + p, &m_Def.m_PageButtons[static_cast<size_t>(p)]);
    PutSlotButtons();
    c.SetButtonOn(100 + m_Page, true);
    SetupSaveScreenNavigation(c, m_Def, m_Page);
    // OpenScreen may call this before StartSelect; the buttons then stay inactive until it comes.
    if (m_Active) c.ActivateButtons(true);
}

// Requests 0 and 1 name the slot in the question; 2 and 3 have no number to show. The old buttons
// are removed so that only the two answers can be chosen.
void ZZsvFile::ShowConfirm(int r, int s) {
    const ZZsvConfirm& box = m_Def.m_Confirm[static_cast<size_t>(r)];
    Play(m_ConfirmCell, box.m_Anime, box.m_Left, box.m_Top);
    if (r < 2) {
        const int x = box.m_Left + box.m_DigitX, y = box.m_Top + box.m_DigitY;
        Play(m_ConfirmCell + 1, s < 10 ? -1 : box.m_DigitBase + s / 10, x, y);
        Play(m_ConfirmCell + 2, box.m_DigitBase + s % 10, x + box.m_DigitSpacing, y);
    } else {
        Empty(m_ConfirmCell + 1);
        Empty(m_ConfirmCell + 2);
    }
    RemoveButtons();
    m_CellControl->SetButton(m_OkCell, &m_Def.m_OkButtons[static_cast<size_t>(r)]);
    m_CellControl->SetButton(m_OkCell + 1, &m_Def.m_CancelButtons[static_cast<size_t>(r)]);
    ZButtonOption options;
    options.m_CancelOn = true;
    m_CellControl->SetButtonOption(options);
    if (m_Active) m_CellControl->ActivateButtons(true);
    MoveMouseToButton(300);
}

// The fade plays in the first cell of the question and begins invisible; Update then raises its
// alpha.
void ZZsvFile::StartFade(int anime) {
    RemoveButtons();
    m_FadeTime = 0;
    Play(m_ConfirmCell, anime, m_Def.m_FadeX, m_Def.m_FadeY);
    m_CellControl->SetCellAlpha(m_ConfirmCell, 0);
    m_State = kFade;
}

void ZZsvFile::Update() {
    if (!m_Active || !m_CellControl) return;
    ZCellControl& c = *m_CellControl;
    const int decided = c.ButtonState().m_Decided;
    switch (m_State) {
    case kChoose:
        if (decided == 0 || decided == -2) {
            Close();
        } else if (decided < 200) {
            // A page button is noticed by its change of state: number 102 asks for page 2. The
            // page already shown is not loaded again.
            const int changed = c.ButtonState().m_Changed;
            if (changed > 0 && changed != 100 + m_Page && changed - 100 < m_Def.m_PageCount) {
                LoadPage(changed - 100);
                // A refused page leaves the shown page's button lit.
                if (m_Page != changed - 100) c.SetButtonOn(100 + m_Page, true);
            }
        } else if (decided < 200 + PerPage()) {
            // Button 200 is the page's first slot, and slots count from 1: button 203 on page 2
            // with 10 per page gives 20 + 203 - 199 = 24.
            m_ChosenSlot = PerPage() * m_Page + decided - 199;
            // Saving to a slot without a file needs no question and goes straight to the fade;
            // loading from one is ignored.
            if (ZSaveSlots::SlotFileExists(m_ChosenSlot)) {
                ShowConfirm(m_Request, m_ChosenSlot);
                m_State = kConfirm;
            } else if (m_Request == 1) {
                StartFade(m_Def.m_SaveFadeAnime);
            }
        }
        break;
    case kConfirm:
        if (decided >= 300 || decided == -2) {
            RemoveButtons();
            // Has to come before StartFade, which plays into the first of these cells.
            for (int cell = m_ConfirmCell; cell < m_OkCell + 2; ++cell) Empty(cell);
            if (decided == 300) {
                StartFade(m_Request == 0 || m_Request == 2 ? m_Def.m_LoadFadeAnime : m_Def.m_SaveFadeAnime);
            } else if (m_Request >= 2) {
                Close();
            } else {
                // The question replaced the choosing buttons, so after a refusal they are put back
                // and the pointer returns to the slot.
                ShowButtons();
                MoveMouseToButton(200 + (m_ChosenSlot - 1) % std::max(PerPage(), 1));
                m_State = kChoose;
            }
        }
        break;
    case kFade:
        if (m_FadeTime < 200) {
            m_FadeTime += std::max(g_System.FrameRate.FrameDelta, 0);
            // Alpha is twice the time: 100 gives 200, and from 128 on it stays at 255. Once the
            // time reaches 200, the action still waits for the animation to end.
            c.SetCellAlpha(m_ConfirmCell, std::min(2 * m_FadeTime, 255));
        } else if (!c.IsAnimeRunning(m_ConfirmCell)) {
            m_State = kAct;
        }
        break;
    case kAct:
        switch (m_Request) {
        case 0:
            ZSaveSlots::LoadSlot(m_ChosenSlot);
            Close();
            break;
        case 1:
            WriteSlotSnapshot(m_ChosenSlot);
            // After a save the screen stays open, unlike the other requests, so the fade has to be
            // taken off it.
            Empty(m_ConfirmCell);
            ShowButtons();
            MoveMouseToButton(0);
            break;
        case 2:
            ZSaveSlots::LoadSlot(0);
            Close();
            break;
        default:
            ZSaveSlots::SaveSlot(0);
            Close();
            break;
        }
        m_State = kChoose;
        break;
    default:
        break;
    }
}

void ZZsvFile::WriteSlotSnapshot(int s) {
    if (PerPage() <= 0 || s < 1) return;
    ZCellControl& c = *m_CellControl;
    const int k = (s - 1) % PerPage();
    const std::tm now = g_Clock();
    ZZsvSlotHeader h;
    // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    h.m_Year = now.tm_year + 1900, h.m_Month = now.tm_mon + 1, h.m_Day = now.tm_mday;
    h.m_Hour = now.tm_hour, h.m_Minute = now.tm_min, h.m_Second = now.tm_sec;
    int mw = 0, mh = 0;
    c.GetCgSize(m_MosaicCg, &mw, &mh);
    const CSurface32* mosaic = c.GetCgPlane(m_MosaicCg, &mw, &mh, nullptr);
    // Without a mosaic of exactly the layout's size, the thumbnail is written as zero words and
    // the save goes on.
    const bool hasMosaic = mosaic && mosaic->Width() == m_Def.m_ThumbWidth && mosaic->Height() == m_Def.m_ThumbHeight;
    h.m_ThumbWidth = m_Def.m_ThumbWidth, h.m_ThumbHeight = m_Def.m_ThumbHeight;

    // The save texts become letter-run images of the slot.
    m_Text.SetTextArea(0, 0, g_System.ScreenWidth, g_System.ScreenHeight, false);
    int n = 0;
    bool tooMany = false;
    // Each letter event of the two messages becomes one image of slot place k; n runs on across
    // both messages, so it is also the index in the text table.
    for (int t = 0; t < 2; ++t) {
        m_Text.SetDefaultTags(m_Def.m_TextTags[static_cast<size_t>(t)]);
        m_Text.SetText(g_System.SaveMessage[t], false, false);
        // The count bounds the loop should the final event not come.
        for (int guard = 0; guard < 1000000; ++guard) {
            m_Text.NextEvent();
            const ZTextEvent& e = m_Text.CurrentEvent();
            if (e.m_Kind == ZTextEvent::kFinal) break;
            if (e.m_Kind != ZTextEvent::kLetter) continue;
            if (n >= ZZsvSlotHeader::kMaxTexts) {
                tooMany = true;
                continue;
            }
            c.MakeTextCg(TextCg(k, n), e.m_Style);
            int w = 0, hh = 0;
            c.GetCgSize(TextCg(k, n), &w, &hh);
            const CSurface32* plane = c.GetCgPlane(TextCg(k, n), &w, &hh, nullptr);
            // A run without a usable plane keeps its entry with size 0 x 0, so table and images
            // stay numbered alike and no pixels are written for it.
            if (!plane || plane->Width() != w || plane->Height() != hh) w = hh = 0;
            const ZZsvPoint origin = m_Def.m_TextOrigins[static_cast<size_t>(t)];
            h.m_Texts.push_back({ClampCoord(int64_t{origin.x} + e.m_Style.m_X), ClampCoord(int64_t{origin.y} + e.m_Style.m_Y),
                                 w, hh});
            ++n;
        }
        m_Text.Clear();
    }
    if (tooMany) CErrorLog::WriteText(JP("ZZsvFile::WriteSlotSnapshot() 文字列の数が多すぎます."));
    // Has to wait until the thumbnail and text sizes are known. The offset is also the length of
    // the prefix handed to SaveSlot.
    h.m_DataOffset = static_cast<uint32_t>(h.PixelEnd());

    std::vector<uint8_t> prefix(h.PixelEnd(), 0);
    h.Write(prefix.data());
    uint8_t* out = prefix.data() + ZZsvSlotHeader::kBytes;
    // The calls share out, so each plane lands right behind the one before. A missing plane is
    // written as zeros of the same length, which keeps the later images where the sizes say they
    // are.
    const auto putPlane = [&out](const CSurface32* plane, int width, int height) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, out += 4) PutWord(out, plane ? plane->Row(y)[x] : 0);
    };
    putPlane(hasMosaic ? mosaic : nullptr, h.m_ThumbWidth, h.m_ThumbHeight);
    for (int i = 0; i < n; ++i) {
        const auto& t = h.m_Texts[static_cast<size_t>(i)];
        int w = 0, hh = 0;
        putPlane(c.GetCgPlane(TextCg(k, i), &w, &hh, nullptr), t.width, t.height);
    }
    // One write holds the header, its images and the saved game.
    if (!ZSaveSlots::SaveSlot(s, prefix)) return;

    // Reached only after a successful write, so a failed one changes neither the thumbnail nor
    // m_SaveLatest.
    c.CopyCg(ThumbCg(k), m_MosaicCg);
    // Only a slot of the shown page is on screen.
    if (s - 1 - m_Page * PerPage() == k) ShowSlotImages(k, h);
    // While this slot's file exists, FindLatestSlot returns it without a search. The marker reads
    // the number, so it is drawn afterwards.
    g_System.Config.m_SaveLatest = s;
    ShowLatestMarker();
}

std::unique_ptr<ZLayerContent> MakeZsvFile() { return std::make_unique<ZZsvFile>(); }
