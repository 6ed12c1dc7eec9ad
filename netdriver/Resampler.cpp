/*
 * Converts mono 16-bit audio between two rates with a Speex resampler at quality 4, which keeps
 * its state from one call to the next. Equal or non-positive rates, or an initialisation that
 * gives no state, copy samples unchanged.
 */
#include "netdriver/Resampler.h"

#include <speex/speex_resampler.h>

namespace vyx::net {

Resampler::Resampler(int fromRate, int toRate) : from_(fromRate), to_(toRate) {
    if (fromRate != toRate && fromRate > 0 && toRate > 0) {
        int err = 0;
        state_ = speex_resampler_init(1, spx_uint32_t(fromRate), spx_uint32_t(toRate), 4, &err);
    }
}

Resampler::~Resampler() {
    if (state_)
        speex_resampler_destroy(state_);
}

void Resampler::process(const std::int16_t* in, std::size_t count, std::vector<std::int16_t>& out) {
    if (!state_) {
        out.insert(out.end(), in, in + count);
        return;
    }
    // Enough room for the output, plus a margin; for 160 samples from 8000 to 48000 Hz it is 976,
    // trimmed afterwards to what the resampler wrote.
    const std::size_t room = count * std::size_t(to_) / std::size_t(from_) + 16;
    const std::size_t start = out.size();
    out.resize(start + room);
    spx_uint32_t inLen = spx_uint32_t(count);
    spx_uint32_t outLen = spx_uint32_t(room);
    speex_resampler_process_int(state_, 0, in, &inLen, out.data() + start, &outLen);
    out.resize(start + outLen);
}

}  // namespace vyx::net
