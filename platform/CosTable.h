// The kit's 512-entry cosine table: entry i = cos(i * pi / 256) * 65536,
// truncated toward zero; the index wraps (i and 511), so negative indexes
// count back from a full turn.
#pragma once

namespace vld {

int CosTable(int index);

}  // namespace vld
