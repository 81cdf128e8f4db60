// The master limiter: transparent below its knee, smooth above it, never at full scale.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/MixLevels.h"

namespace {

TEST(SoftLimit, LeavesTheMixAloneBelowTheKnee) {
    for (int s : {0, 1, -1, 1000, -1000, kLimiterKnee - 1, kLimiterKnee, -kLimiterKnee})
        EXPECT_EQ(SoftLimit(s), s) << s;
}

TEST(SoftLimit, AboveTheKneeRisesSmoothlyAndNeverReachesFullScale) {
    int previous = SoftLimit(kLimiterKnee);
    for (int s = kLimiterKnee + 1; s <= 32768; ++s) {
        const int out = SoftLimit(s);
        // Mirror images for negative samples, -32768 included.
        ASSERT_EQ(SoftLimit(-s), -out) << s;
        ASSERT_GE(out, previous) << s;
        // No step anywhere: near the knee the curve still follows the input.
        ASSERT_LE(out - previous, 1) << s;
        ASSERT_LT(out, 32767) << s;
        previous = out;
    }
    // It does bend: a sample at full scale comes out clearly lower, yet well above the knee.
    EXPECT_LT(SoftLimit(32767), 32000);
    EXPECT_GT(SoftLimit(32767), kLimiterKnee + (32000 - kLimiterKnee) / 2);
}

TEST(SoftLimit, BuffersAreLimitedSampleBySample) {
    std::vector<int16_t> samples = {0, 12000, -20000, 32767, -32768, kLimiterKnee + 10};
    std::vector<int16_t> expected;
    for (int16_t s : samples) expected.push_back(SoftLimit(s));
    SoftLimitSamples(samples.data(), samples.size());
    EXPECT_EQ(samples, expected);
}

}  // namespace
