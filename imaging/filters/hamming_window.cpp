// Hamming window of 8-, 16-bit, float and double images.
#include "filters/hamming_window.h"

#include <cmath>
#include <vector>

#include "core/rgerrors.h"
#include "filters/filter_common.h"

namespace Rastergem {

namespace {

// Tapers an image towards its borders by building one weight table for the columns and one for the
// rows, then scaling samples by both. The 8-bit entry point and the template for the other types
// forward to Window, which checks the arguments before it touches a pixel and walks the image
// channel by channel.
constexpr double kTwoPi = 6.283185307179586476925286766559;

// One weight per index; n = 1 would divide by zero, and a single line has no edge to fade.
std::vector<double> Weights(uint32_t n)
{
    std::vector<double> w(n, 1.0);
    // The weights are symmetric: n = 5 gives 0.08, 0.54, 1, 0.54, 0.08.
    if (n > 1)
        for (uint32_t i = 0; i < n; ++i) w[i] = 0.54 - 0.46 * std::cos(kTwoPi * i / (n - 1));
    return w;
}

template <class T>
bool Window(uint32_t& code, T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
            uint32_t channelMask)
{
    code = 0;
    // The stride matters only when a second row follows, so one row passes with any stride.
    if (!pixels || width == 0 || height == 0 || channels == 0 ||
        (height > 1 && uint64_t(stride) < uint64_t(width) * channels)) {
        code = kRgBadParameter;
        return false;
    }
    const std::vector<double> wx = Weights(width), wy = Weights(height);
    for (uint32_t c = 0; c < channels; ++c) {
        if (!ChannelSelected(channelMask, c)) continue;
        for (uint32_t y = 0; y < height; ++y) {
            // Starts at channel c, so steps of channels stay in that channel.
            T* row = pixels + uint64_t(y) * stride + c;
            for (uint32_t x = 0; x < width; ++x) {
                T& s = row[uint64_t(x) * channels];
                // Computed in double and converted once: an 8-bit corner sample of 200 becomes
                // 0.08 * 200 * 0.08 = 1.28, stored as 1.
                const double v = wx[x] * static_cast<double>(s) * wy[y];
                // Weights lie in 0.08..1, so an integer product stays in range (and truncates).
                s = static_cast<T>(v);
            }
        }
    }
    return true;
}

}  // namespace

bool ApplyWindowImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t stride, uint32_t channelMask)
{
    return Window(code, image, width, height, channels, stride, channelMask);
}

template <class T>
bool ApplyHammingWindow(uint32_t& code, T* pixels, uint32_t width, uint32_t height, uint32_t channels,
                        uint32_t stride, uint32_t channelMask)
{
    return Window(code, pixels, width, height, channels, stride, channelMask);
}

// The template body is local to this source, so a further sample type needs its own instantiation
// here.
template bool ApplyHammingWindow<uint16_t>(uint32_t&, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
template bool ApplyHammingWindow<float>(uint32_t&, float*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
template bool ApplyHammingWindow<double>(uint32_t&, double*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);

}  // namespace Rastergem
