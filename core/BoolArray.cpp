/*
 * Keeps the words and the bit count in step. Both ways of giving the array a size end in
 * ClearTail, so the last word holds no stray bits and a later growth shows only zeros.
 */
#include "core/BoolArray.h"

namespace {
std::size_t WordsFor(int n) { return (static_cast<std::size_t>(n) + 31) / 32; }
}  // namespace

void ZBoolArray::Clear() {
    m_Words.clear();
    m_Size = 0;
}

void ZBoolArray::ClearTail() {
    // For 40 bits, 40 % 32 = 8 gives the mask 0xFF for the second word. A multiple of 32 uses its
    // last word in full and needs no mask.
    if (m_Size % 32 != 0 && !m_Words.empty()) m_Words.back() &= (1u << (m_Size % 32)) - 1;
}

void ZBoolArray::Resize(int n) {
    if (n <= 0) {
        Clear();
        return;
    }
    m_Words.resize(WordsFor(n), 0);
    m_Size = n;
    ClearTail();
}

void ZBoolArray::Assign(int n, const std::vector<uint32_t>& words) {
    if (n <= 0) {
        Clear();
        return;
    }
    m_Words = words;
    m_Words.resize(WordsFor(n), 0);
    m_Size = n;
    ClearTail();
}

void ZBoolArray::Set(uint32_t i, bool value) {
    if (i >= static_cast<uint32_t>(m_Size)) return;
    if (value)
        m_Words[i / 32] |= 1u << (i % 32);
    else
        m_Words[i / 32] &= ~(1u << (i % 32));
}

bool ZBoolArray::Get(uint32_t i) const {
    if (i >= static_cast<uint32_t>(m_Size)) return false;
    return (m_Words[i / 32] >> (i % 32)) & 1u;
}
