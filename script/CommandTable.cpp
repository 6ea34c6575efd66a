/*
 * Turns the list of command rows into a table indexed by a command's three letters, and reads
 * argument rules out of the stored text. The constructor marks each slot as no command, then
 * overwrites the ones a row names; after that the table is only read. A signature normally begins
 * with the blank that follows the name, so argument k has its letter at position k + 1, a
 * numbering that ArgLetterAt and RequiredArgCount share.
 */
#include "script/CommandTable.h"

#include <cstring>

#include "script/ScriptFile.h"

namespace {

// Signature rows, read in order up to the terminator. Letters 2 to 4 name the
// slot; the text from the fifth character is the signature. Four rows have no
// blank after the name, so their signature begins with its first letter.
const char* const kSignatureRows[] = {
    "@CFM A.", "@CDF a.", "@CSA aNN.", "@CSS aN.",
    "@CDW a.", "@CDG a.", "@CIF NS", "@CJP S",
    "@CJC NS.", "@CJS NS.", "@CED ", "@CWT N",
    "@CCW ", "@CCT N", "@CLS n", "@CWC S",
    "@FRD nN", "@CLR ", "@CIT S", "@CIE ",
    "@CIP A.", "@CIR n", "@CCP ", "@CSM SSN",
    "@CSJ S", "@CSE ", "@CSD ", "@SBC SA.",
    "@SBRA.", "@SBAa.", "@SBGa.", "@EBP ",
    "@EOP A.", "@LLD NS", "@LLP NNNS", "@LCL N",
    "@LCA ", "@LUD ", "@LUT NN", "@LFA NNNN.",
    "@LFS ", "@LFE ", "@LPA NNNNNNNNNNN", "@LPG S",
    "@LTT N", "@LTB N", "@LSH N.", "@LDG NNSS",
    "@LDB NNSN.", "@LDT NN", "@ALP ", "@ADR NNN.",
    "@ADA NNNN.", "@ADB N.", "@AERN.", "@ACS N",
    "@AES NN", "@ANC NNNNN", "@ANB NNNNNNNNN", "@ANL NNNN",
    "@ANP NN", "@ANS NN", "@AND NN", "@ANV NNn",
    "@BSW ", "@BCO NNN", "@BCE NNN", "@BCH NNN",
    "@BCR NNN", "@BCP NNN", "@TUD N", "@TCT NNS",
    "@TCP NNNN", "@TCV NNN", "@NSS NN", "@NSH NN",
    "@NSV NNN", "@NCC NNNNN", "@NCS NN", "@NCH NN",
    "@NCV NNN", "@NDS NNNNN", "@NDM NNNN", "@NDD N",
    "@PBV NNN", "@PBS NNNN", "@PBH NN", "@FDF SN",
    "@FDN a.", "@FRA Sn", "@FRS Ss", "@FRN Sn",
    "@FWS SS", "@FWN SN", "@MNF N", "@MVP SNN",
    "@SML S", "@SMD S", "@SMP ", "@SME ",
    "@SMS ", "@SMF N", "@SMY N", "@SMW N",
    "@SMI n", "@SVL S", "@SVD S", "@SVP ",
    "@SVE ", "@SVS ", "@SVF N", "@SVY N",
    "@SVW N", "@SVI n", "@SVN N.", "@SEL S",
    "@SEP N", "@SEE N", "@SES N", "@SEA ",
    "@SEF NN", "@MCL S", "@MCH ", "@MCS ",
    "---- ",
};

}  // namespace

ZCommandTable::ZCommandTable() {
    for (auto& slot : m_Slots) {
        // The zeros end the text "-" after one character. A command without arguments holds an
        // empty text instead, which is how IsCommand tells the two apart.
        slot.fill(0);
        slot[0] = '-';
    }
    for (const char* row : kSignatureRows) {
        if (std::strcmp(row, "---- ") == 0) break;
        std::size_t len = std::strlen(row);
        if (len < 5) continue;
        int index = IndexOf(row[1], row[2], row[3]);
        if (index < 0) continue;
        // The blank is kept: "@CJC NS." is stored as " NS.". A row of just five characters, such
        // as "@CED ", stores an empty text.
        SetSlot(index, len > 5 ? std::string_view(row + 4, len - 4) : std::string_view());
    }
}

const ZCommandTable& ZCommandTable::Instance() {
    static const ZCommandTable table;
    return table;
}

void ZCommandTable::SetSlot(int index, std::string_view signature) {
    auto& slot = m_Slots[index];
    slot.fill(0);
    // One byte is held back for the closing zero, since Signature finds the text's length by it.
    std::size_t n = signature.size() < kSlotSize - 1 ? signature.size() : kSlotSize - 1;
    if (n > 0) std::memcpy(slot.data(), signature.data(), n);
}

std::string_view ZCommandTable::Signature(int index) const {
    if (index < 0 || index >= kSlotCount) return "-";
    // The view points into the table, so it must not outlive it.
    return std::string_view(m_Slots[index].data());
}

bool ZCommandTable::IsCommand(int index) const { return Signature(index) != "-"; }

int ZCommandTable::IndexOf(char c1, char c2, char c3) { return ThreeLetterIndex(c1, c2, c3); }

int ZCommandTable::IndexOf(std::string_view threeLetters) {
    if (threeLetters.size() < 3) return -1;
    return IndexOf(threeLetters[0], threeLetters[1], threeLetters[2]);
}

// With " aNN.", k = 1 gives 'N', k = 3 lands on the '.' and repeats 'N', and k = 9 is past the end
// and gives 'N' too. With "A.", k = 0 already lands on the '.'.
char ArgLetterAt(std::string_view signature, int k, bool* surplus) {
    if (surplus) *surplus = false;
    const std::size_t len = signature.size();
    if (k < 0) return 0;
    const std::size_t pos = static_cast<std::size_t>(k) + 1;
    if (pos < len) {
        char c = signature[pos];
        return c == '.' ? signature[pos - 1] : c;
    }
    if (len >= 2 && signature[len - 1] == '.') return signature[len - 2];
    if (surplus) *surplus = true;
    return 0;
}

// " aNN." requires 5 - 1 - 1 = 3 arguments; "A.", stored without a blank, requires 0.
int RequiredArgCount(std::string_view signature) {
    if (signature.size() <= 1) return 0;
    int n = static_cast<int>(signature.size()) - 1;
    if (signature.back() == '.') --n;
    return n < 0 ? 0 : n;
}
