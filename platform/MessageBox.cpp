/*
 * Converts both CP932 texts to UTF-8 and hands the question to the platform backend, returning its
 * answer.
 */
#include "platform/MessageBox.h"

#include "platform/Encoding.h"
#include "platform/Platform.h"

namespace vld {

bool AskYesNo(const std::string& textCp932, const std::string& captionCp932) {
    return GetBackend().AskYesNo(Cp932ToUtf8(textCp932), Cp932ToUtf8(captionCp932));
}

}  // namespace vld
