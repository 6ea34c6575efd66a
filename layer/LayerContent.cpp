/*
 * Finds out which kind of content a layer file holds and makes the object for it.
 * KindFromExtension gives the kind, and CreateContent calls the factory stored for it in
 * g_Factories, which is filled on first use. ZFileContent passes its definition file on to a cell
 * control.
 */
#include "layer/LayerContent.h"

#include <array>

#include "core/Log.h"
#include "core/ResourceFile.h"
#include "layer/CellControl.h"
#include "layer/ImageSource.h"
#include "platform/Encoding.h"

namespace {

std::array<ZContentFactory, kKindCount> g_Factories{};
bool g_KindsRegistered = false;

void EnsureKindsRegistered() {
    if (g_KindsRegistered) return;
    // Set before the call, so that a registration going through SetContentFactory does not come
    // back here without end.
    g_KindsRegistered = true;
    RegisterLayerKinds();
}

}  // namespace

// The control receives a pointer to the member m_File and must not use it after this object is
// gone.
void ZFileContent::SetCellControl(ZCellControl* control) {
    m_CellControl = control;
    if (control) control->SetAnimeFile(&m_File);
}

// Needs SetCellControl first; without a control it fails before touching the file.
bool ZFileContent::LoadDefinition(const std::string& fileName) {
    if (!m_CellControl) return false;
    LogLoading(fileName);
    if (!m_File.Load(fileName)) {
        LogFileNotFound(fileName);
        return false;
    }
    LoadCgDefinition(m_File, *m_CellControl, 0);
    return true;
}

void ZFileContent::SetPosition(int x, int y) {
    if (m_CellControl) m_CellControl->SetOffset(x, y);
}

int KindFromExtension(const std::string& fileName) {
    std::string suffix = ZResourceFile::FileSuffix(fileName);
    if (suffix.empty()) return kKindImage;
    ZResourceFile::LowerCaseName(suffix);
    static const char* const kKinds[] = {"zan", "zbt", "ztx", "zpb", "zdg", "zst", "zct", "zsv", "zmb", "zcm"};
    // The position in the table is the kind less one, so "ztx" at index 2 gives 3. Reordering the
    // names changes the kinds.
    for (int i = 0; i < 10; ++i)
        if (suffix == kKinds[i]) return i + 1;
    // PNG stands in for the pictures the Windows player read through plug-ins.
    for (const char* picture : {"bmp", "zga", "jpg", "jpeg", "png"})
        if (suffix == picture) return kKindImage;
    LogErrorText(JP("未知のファイル形式を読み込もうとしています."));
    return kKindNone;
}

void SetContentFactory(int kind, ZContentFactory factory) {
    EnsureKindsRegistered();
    if (kind >= 0 && kind < kKindCount) g_Factories[static_cast<size_t>(kind)] = factory;
}

ZContentFactory GetContentFactory(int kind) {
    EnsureKindsRegistered();
    return kind >= 0 && kind < kKindCount ? g_Factories[static_cast<size_t>(kind)] : nullptr;
}

std::unique_ptr<ZLayerContent> CreateContent(int kind) {
    EnsureKindsRegistered();
    // Null also means a kind without a factory, so callers must test the result.
    if (kind < 0 || kind >= kKindCount || !g_Factories[static_cast<size_t>(kind)]) return nullptr;
    return g_Factories[static_cast<size_t>(kind)]();
}
