// Static strings: one-line marked-up texts drawn at fixed places into one cell
// of a layer, redrawn only when their expanded text changes ({expression}
// parts keep captions, names and scores up to date). ZStaticStringList holds a
// layer's strings; the static-text layer ZZstFile (.zst) is made of them alone,
// and text windows carry them in their cells of roles 200 and up.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layer/LayerContent.h"
#include "text/TextControl.h"

class ZCellControl;
class ZScriptFile;

class ZStaticString {
public:
    ZStaticString() { Init(); }
    void Init();

    // Stores the text and forgets both expansions, so the next redraw draws.
    void SetText(const std::string& text);
    void SetPosition(int32_t x, int32_t y);
    void SetShown(bool shown) { m_Shown = shown; }
    void GetSize(int32_t* width, int32_t* height) const;
    // Draws the first line of the expanded text when it changed; with the same
    // expansion only moves the letters to a new position.
    void Redraw();
    // Removes the letters' cells and images.
    void ReleaseCells();

    int32_t m_Cell = -1;  // id of the cell the letters go before; -1 draws nothing
    std::string m_Text;
    int32_t m_X = 0, m_Y = 0;
    int32_t m_DrawnX = 0, m_DrawnY = 0;
    int32_t m_Width = 0, m_Height = 0;  // of the first line as last drawn
    bool m_Shown = true;
    TextControl m_TextControl;
    std::string m_Expansion;
    std::string m_PreviousExpansion;
    // Set by SetText: the next redraw draws again even when the new text
    // expands to what the old one did (an emptied text must lose its letters).
    bool m_TextChanged = false;
    int32_t m_CgGroup = -1;    // -1 while nothing is drawn
    int32_t m_CellGroup = -1;
    ZCellControl* m_CellControl = nullptr;  // not owned
};

class ZStaticStringList {
public:
    // A definition naming more strings than this is refused past the cap
    // (every string takes a cell of the layer).
    static constexpr int kMaxStrings = 1024;

    // Stores the control and removes every string.
    void Attach(ZCellControl* control);
    // Grows the list so that string i exists (false for a negative i or one
    // beyond the cap, logged) and gives it the list's cell control.
    bool EnsureIndex(int i);
    void SetDrawNumber(int i, int32_t cellId);
    void SetText(int i, const std::string& text);
    void SetPosition(int i, int32_t x, int32_t y);
    // 0 hides the string, anything else shows it.
    void SetHidden(int i, int shown);
    void GetSize(int i, int32_t* width, int32_t* height);
    int Count() const { return static_cast<int>(m_Strings.size()); }
    void RedrawAll();
    // Appends one cell in group 0 for each of strings 0 to n - 1.
    void AllocateDrawNumbers(int n);

    ZStaticString* Get(int i) { return i >= 0 && i < Count() ? &m_Strings[static_cast<size_t>(i)] : nullptr; }

private:
    std::vector<ZStaticString> m_Strings;
    ZCellControl* m_CellControl = nullptr;
};

// $STT texts, #STP (string, x, y) positions and #STH hidden strings.
void LoadStaticTextDefinition(ZScriptFile& definition, ZStaticStringList& list);

// The static-text layer: strings from its definition, driven by the script.
class ZZstFile final : public ZFileContent {
public:
    void Load(const std::string& fileName) override;
    void RedrawTexts() override;
    // Each acts on an existing string only and none redraws.
    void SetTextString(int index, const std::string& text) override;
    void SetTextPos(int index, int x, int y) override;
    void SetTextHidden(int index, int shown) override;
    void GetTextSize(int index, int* width, int* height) override;

    ZStaticStringList& Strings() { return m_Strings; }

private:
    bool _under_Valid(int index) const { return index >= 0 && index < m_Strings.Count(); }
    ZStaticStringList m_Strings;
};

std::unique_ptr<ZLayerContent> MakeZstFile();
