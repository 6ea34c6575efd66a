#include <gtest/gtest.h>

#include <string>

#include "platform/Encoding.h"
#include "platform/ErrorLog.h"

// The kit error log keeps the last message whole, however long, and shows it
// nowhere but stderr.
TEST(ErrorLog, KeepsTheLastMessageWhole) {
    const std::string longText(3000, 'x');
    testing::internal::CaptureStderr();
    CErrorLog::Write("Err. ZSerialize::Save(%d) %s", 7, longText.c_str());
    CErrorLog::Write("%s", (JP("二番目") + std::string(1500, 'y')).c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CErrorLog::LastMessage(), JP("二番目") + std::string(1500, 'y'));
    EXPECT_NE(err.find("Err. ZSerialize::Save(7) " + longText + "\n"), std::string::npos);
    EXPECT_NE(err.find("二番目"), std::string::npos);
    CErrorLog::Clear();
    EXPECT_EQ(CErrorLog::LastMessage(), "");
}
