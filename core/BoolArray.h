// ZBoolArray: a resizable array of bits in 32-bit words. Bit i lives in word
// i / 32 at bit position i % 32; every bit at or past the size is 0.
#pragma once
#include <cstdint>
#include <vector>

class ZBoolArray {
public:
    // n <= 0 clears the array; otherwise words are added (zero) or cut, and
    // the bits of the last word at and past n are cleared.
    void Resize(int n);
    void Clear();
    void Set(uint32_t i, bool value);  // ignored when i is not below the size
    bool Get(uint32_t i) const;        // false when i is not below the size
    int Size() const { return m_Size; }

    // Whole-array access for the serializer.
    const std::vector<uint32_t>& Words() const { return m_Words; }
    // Takes raw words for a size of n bits (n <= 0 clears); missing words are 0
    // and the bits past the size are cleared.
    void Assign(int n, const std::vector<uint32_t>& words);

private:
    void ClearTail();
    std::vector<uint32_t> m_Words;
    int m_Size = 0;
};
