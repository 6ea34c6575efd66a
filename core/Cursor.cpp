/*
 * Decodes a cursor file, hands its images to the platform's output and keeps only the steps, which
 * tell which image to show and for how long. Load and Update must be given times of the same
 * clock, since Load starts the first step at its own time. Without steps Update does nothing.
 */
#include "core/Cursor.h"

#include "core/Log.h"
#include "core/ResourceFile.h"
#include "platform/Cursor.h"
#include "platform/Platform.h"

int ZMouseCursor::Load(const std::string& name, const std::string& gameFolder, int64_t nowMs) {
    vld::CursorOutput& output = vld::GetCursorOutput();
    if (name.empty()) {
        output.SetArrow();
        m_Steps.clear();
        m_Step = 0;
        return 0;
    }
    ZResourceFile file;
    if (file.Read(gameFolder + name) != 0) return 1;
    ZCursorData cursor;
    std::string why;
    if (DecodeCursorFile(file.GetData(), file.GetSize(), cursor, &why) != kCursorOk) {
        LogWarning(JP("カーソルファイルを読み込めません: %s (%s)").c_str(), (gameFolder + name).c_str(), why.c_str());
        return 2;
    }
    // The steps are replaced only after the output has taken the images, so they never index a set
    // that was refused.
    if (!output.SetImages(cursor.images)) return 3;
    m_Steps = std::move(cursor.steps);
    m_Step = 0;
    m_StepStartMs = nowMs;
    if (!m_Steps.empty()) output.ShowImage(m_Steps[0].image);
    return 0;
}

void ZMouseCursor::Update(int64_t nowMs) {
    if (m_Steps.empty()) return;
    const std::size_t before = m_Step;
    // Several steps may fall due in one frame; a whole round is skipped at once
    // so a long pause cannot make this loop run long.
    int64_t round = 0;
    for (const ZCursorStep& s : m_Steps) round += s.durationMs;
    // With steps of 100 and 200 ms, at step 0 and 1000 ms behind, the start moves by 1000 / 300 *
    // 300 = 900. Whole rounds end on the same step, so m_Step stays, and the loop walks the last
    // 100 ms.
    if (round > 0 && nowMs - m_StepStartMs >= round + m_Steps[m_Step].durationMs)
        m_StepStartMs += (nowMs - m_StepStartMs) / round * round;
    while (nowMs - m_StepStartMs >= m_Steps[m_Step].durationMs) {
        m_StepStartMs += m_Steps[m_Step].durationMs;
        m_Step = (m_Step + 1) % m_Steps.size();
    }
    if (m_Step != before) vld::GetCursorOutput().ShowImage(m_Steps[m_Step].image);
}

namespace {
ZMouseCursor& TheCursor() {
    static ZMouseCursor cursor;
    return cursor;
}
int64_t NowMs() { return vld::GetBackend().GetClock().NowMs(); }
}  // namespace

int LoadMouseCursor(const std::string& name, const std::string& gameFolder) {
    return TheCursor().Load(name, gameFolder, NowMs());
}

void UpdateMouseCursor() { TheCursor().Update(NowMs()); }
