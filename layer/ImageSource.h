// Image specs and the CG definition keys.
//
// An image spec names a picture file with at most one load option, or
// describes a solid-colour plane:
//   [directory] [":" or "|" option ":"] body
//   option: "+" add, "-" subtract, "@x,y" key from a pixel, "&BBGGRR" key colour
//   body:   a file name, or "<" width ["*" height] ":" RRGGBB ":" alpha
// The CG keys ($CGF, #DIV, #UNT, #RNG, #ALL, #EFC, #POS, #SFT, #ALN) of a
// definition file fill the images of a cell control from such specs; every
// cell-based layer kind and the bitmap fonts read them through
// LoadCgDefinition.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

class ZCellControl;
class ZScriptFile;

struct ZImageSpec {
    int m_DrawMode = 0;      // 0 normal, 1 add ("+"), 2 subtract ("-")
    int m_KeyKind = 0;       // 0 no key, 1 from a pixel ("@"), 2 by value ("&")
    int m_KeyX = 0, m_KeyY = 0;
    uint32_t m_KeyColor = 0;  // 0x00RRGGBB
    std::string m_FileName;   // directory + body; empty for a solid plane
    bool m_Solid = false;     // the body began with '<'
    int m_SolidWidth = 0, m_SolidHeight = 0;  // the screen size unless given
    uint32_t m_SolidColor = 0;                // 0xAARRGGBB
    bool m_Alpha = false;                     // the solid colour carries its alpha
};

// One collected line of #DIV, #UNT, #RNG, #ALL or #EFC.
struct ZCgRecord {
    int32_t m_First = 0;
    int32_t m_Spec = 0;  // index of a $CGF value; #EFC: the effect mode
    int32_t m_Kind = 0;  // 1 #DIV, 2 #UNT, 3 #RNG, 4 #ALL, 5 #EFC
    int32_t m_EffectValue = 0;
    int32_t m_Left = 0, m_Top = 0, m_Right = 0, m_Bottom = 0;
    int32_t m_X0 = 0, m_Y0 = 0, m_PieceWidth = 0, m_PieceHeight = 0;
    int32_t m_Columns = 0, m_Rows = 0;
    uint32_t m_Color = 0;  // 0x00RRGGBB
};

// Specs longer than this are cut (on a letter boundary) before parsing.
constexpr std::size_t kMaxImageSpec = 1023;

// False, after the error line, for a malformed option (out keeps what was
// parsed so far).
bool ParseImageSpec(const std::string& spec, ZImageSpec& out);

// Applies one spec to the images first .. end - 1 (end < 0: first + 1) and
// returns the size of the picture (of image first) or of the solid plane;
// (0, 0) with nothing changed for a malformed spec or a refused plane size.
std::pair<int, int> ApplyImageSpec(int first, int end, const std::string& spec, ZCellControl& control);

// Reads the CG keys of a loaded definition file into the (empty) control's
// images; extra images are appended after the defined ones.
void LoadCgDefinition(ZScriptFile& file, ZCellControl& control, int extra);

// Installs the bitmap fonts' image loader (the CG keys of a .zft file read
// into a cell control of the font's own).
void InstallFontImagesLoader();
