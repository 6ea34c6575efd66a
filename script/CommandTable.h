// Command signatures: one slot per three-letter command name. A slot holds the
// signature text of the command (its argument letters) or "-" for a name that
// is no command. The same index numbers the executor's handler table and the
// cell-animation command table.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

class ZCommandTable {
public:
    static constexpr int kSlotCount = 26 * 26 * 26;  // 17576
    static constexpr int kSlotSize = 16;

    // Builds the table from the signature rows.
    ZCommandTable();

    // The one engine-wide table (built on first use).
    static const ZCommandTable& Instance();

    // The signature of the slot; "-" for a name that is no command, and for an
    // index outside 0..17575.
    std::string_view Signature(int index) const;
    bool IsCommand(int index) const;

    // The index of three capital letters, or -1 when any of them is not A..Z.
    static int IndexOf(char c1, char c2, char c3);
    static int IndexOf(std::string_view threeLetters);

private:
    void SetSlot(int index, std::string_view signature);
    std::array<std::array<char, kSlotSize>, kSlotCount> m_Slots;
};

// The letter of argument k (from 0) of a signature: the character at position
// k + 1 (a '.' there stands for the one before it); past the end, the letter
// before a final '.'. Returns 0 and sets *surplus when the argument is one too
// many (surplus may be null).
char ArgLetterAt(std::string_view signature, int k, bool* surplus = nullptr);

// Arguments a signature requires: length - 1, one fewer when it ends in '.';
// never below 0. An empty signature (length 0 or 1) takes no arguments.
int RequiredArgCount(std::string_view signature);
