#include <gtest/gtest.h>

#include "core/Log.h"

TEST(Log, FixedToText) {
    struct Case { int64_t v; const char* text; } cases[] = {
        {150000000, "1.5"}, {200000000, "2"}, {-25000000, "-0.25"}, {0, "0"},
        {1, "0.00000001"}, {-50000000, "-0.5"}, {100000000000LL, "1000"},
        {INT64_MIN, "-92233720368.54775808"},
    };
    for (const auto& c : cases) EXPECT_EQ(FixedToText(c.v), c.text) << c.v;
}

TEST(Log, WarningGateAndErrorPrefix) {
    ScopedLogCapture cap;
    SetLogShowWarning(false);
    LogWarning("w %d", 1);
    LogError("e %s", "x");
    ASSERT_EQ(cap.Lines().size(), 1u);
    EXPECT_EQ(cap.Lines()[0], JP("【エラー】 ") + "e x");
    SetLogShowWarning(true);
    LogWarning("w %d\n", 2);
    EXPECT_EQ(cap.Lines().back(), JP("【警告】 ") + "w 2");
    SetLogShowWarning(false);
}
