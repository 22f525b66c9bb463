// The one judgement of parameters written to the sensor, shared by send and provision.

#include <gtest/gtest.h>

#include "cli/WriteVerdict.h"

namespace qv::cli {
namespace {

struct VerdictCase {
    const char* name;
    int resets;
    ParameterSet readBack;
    WriteVerdict verdict;
};

const ParameterSet kSent{1, 500, 100, 0x1F};

const VerdictCase kCases[] = {
    {"ReadBackAsSent", 0, {1, 500, 100, 0x1F}, WriteVerdict::Kept},
    {"ResetAndChanged", 1, {1, 60000, 100, 0x1F}, WriteVerdict::ResetBySensor},
    // The sensor's word counts even when the values came back as sent.
    {"ResetButReadBackAsSent", 3, {1, 500, 100, 0x1F}, WriteVerdict::ResetBySensor},
    {"ChangedWithoutReset", 0, {1, 500, 100, 0x0F}, WriteVerdict::ReadBackDiffers},
    {"ModeChangedWithoutReset", 0, {0, 500, 100, 0x1F}, WriteVerdict::ReadBackDiffers},
    {"AllFieldsReset", 0xFFFF, {0, 0, 0, 0}, WriteVerdict::ResetBySensor},
};

class WriteVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(WriteVerdictTest, JudgesTheReplyAndTheReadBack) {
    const VerdictCase& c = GetParam();
    EXPECT_EQ(JudgeWrite(c.resets, kSent, c.readBack), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(Answers, WriteVerdictTest, ::testing::ValuesIn(kCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qv::cli
