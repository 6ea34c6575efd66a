#include "platform/CosTable.h"

#include <array>
#include <cmath>
#include <numbers>

namespace vld {
namespace {

std::array<int, 512> MakeTable() {
    std::array<int, 512> table{};
    for (int i = 0; i < 512; ++i)
        table[static_cast<size_t>(i)] = static_cast<int>(std::cos(i * std::numbers::pi / 256.0) * 65536.0);
    return table;
}

}  // namespace

int CosTable(int index) {
    // Built on first use, shared by every caller.
    static const std::array<int, 512> table = MakeTable();
    return table[static_cast<size_t>(index & 511)];
}

}  // namespace vld
