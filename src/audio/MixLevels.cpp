#include "audio/MixLevels.h"

#include <cmath>
#include <cstdlib>

namespace {

// Above the knee the input's excess over it is squeezed with tanh, scaled so that the curve
// leaves the knee at slope 1 (no kink) and approaches kCeiling.
constexpr double kCeiling = 32000.0;
constexpr double kRoom = kCeiling - kLimiterKnee;

}  // namespace

int16_t SoftLimit(int sample) {
    const int magnitude = std::abs(sample);
    if (magnitude <= kLimiterKnee) return static_cast<int16_t>(sample);
    const double bent = kLimiterKnee + kRoom * std::tanh((magnitude - kLimiterKnee) / kRoom);
    const int out = static_cast<int>(bent);
    return static_cast<int16_t>(sample < 0 ? -out : out);
}

void SoftLimitSamples(int16_t* samples, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (std::abs(samples[i]) > kLimiterKnee) samples[i] = SoftLimit(samples[i]);
}
