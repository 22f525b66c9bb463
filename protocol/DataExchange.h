#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "core/Context.h"
#include "core/Link.h"
#include "protocol/Frame.h"

namespace qv {

// Each wait (header, then data) ends this long after it began.
inline constexpr double kResponseWaitSeconds = 3.0;

// Whether a failed exchange is reported to the operator as a link error.
enum class FailureReports : bool { Silent, ToOperator };

// How one request waits for its answer and what it does when none comes. The connection, the
// transfers and the hardware info wait kResponseWaitSeconds and report; the search for a
// sensor's rate waits a fraction of that and reports nothing, since silence or garbage is what a
// wrong rate gives, and takes only an answer to the order it sent.
struct ExchangeOptions {
    double waitSeconds = kResponseWaitSeconds;
    FailureReports failures = FailureReports::ToOperator;
    bool sameOrderOnly = false;
};

// A valid answer: its header and a copy of its data, followed by zeros to the size of a frame,
// so that a fixed-size field read past a short answer reads zeros.
struct Answer {
    ResponseHeaderFields header;
    std::array<std::uint8_t, kFrameBufferSize - kHeaderSize> bytes{};

    [[nodiscard]] std::span<const std::uint8_t> data() const {
        return {bytes.data(), std::min<std::size_t>(header.length, bytes.size())};
    }
};

// Sends `request` on `link` and collects the answer: a valid header and, if it announces one, a
// valid data block, read from the link into the exchange's own buffer (ctx.proto.ResponseBuffer,
// the last answer as it came) and returned. Without one, nullopt, after the failure has been
// reported (with FailureReports::ToOperator) through SetTimeout. A valid header replaces
// ctx.proto.ResponseHeader even when its answer is refused. Runs the event loop while it waits.
[[nodiscard]] std::optional<Answer> DataExchange(Context& ctx, Link& link,
                                                 const RequestFrame& request,
                                                 const ExchangeOptions& options = {});

}  // namespace qv
