// Message boxes owned by the main window.
#pragma once
#include <string>

namespace vld {

// A Yes/No question (texts in CP932) with No preselected, kept above the main
// window. True when the answer is Yes.
bool AskYesNo(const std::string& textCp932, const std::string& captionCp932);

}  // namespace vld
