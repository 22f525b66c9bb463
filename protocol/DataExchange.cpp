#include "protocol/DataExchange.h"

#include <algorithm>
#include <string>
#include <vector>

#include "protocol/Crc8.h"
#include "protocol/FailureLine.h"
#include "protocol/LinkError.h"
#include "protocol/ProtocolMessages.h"
#include "protocol/Traffic.h"

namespace qv {

namespace {

// A platform timer resolves milliseconds; asking it to wait less returns at once, and the
// wait would go round without blocking until the clock passed the limit.
constexpr double kShortestWaitSeconds = 0.001;

enum class Wait { Arrived, TimedOut, PortGone };

// Lets the event loop run until `needed` bytes wait on the link or the wait has lasted
// `seconds`. Each pass samples the link and then tests the time first: a pass that finds the time
// up and enough bytes has not timed out. A pass that is not done blocks in the event loop, which
// handles what is pending first, until the next event or the deadline. What has already arrived
// is thus taken without a pass of the event loop of its own: on a quick link such a pass (a poll
// of every source) costs more than the answer's bytes. A device that was open during this wait
// and is no more ends it at once: nothing more can come.
Wait WaitForResponseBytes(Context& ctx, Link& link, int needed, double seconds) {
    const double start = ctx.clock.timer();
    bool seenOpen = false;
    for (;;) {
        const int waiting = link.bytesWaiting();
        if (waiting == Link::kNotOpen && seenOpen) {
            return Wait::PortGone;
        }
        seenOpen = seenOpen || waiting >= 0;
        const double elapsed = ctx.clock.timer() - start;
        if (elapsed > seconds) {
            return waiting < needed ? Wait::TimedOut : Wait::Arrived;
        }
        if (waiting >= needed) {
            return Wait::Arrived;
        }
        ctx.events.waitForEvents(std::max(seconds - elapsed, kShortestWaitSeconds));
    }
}

// Marks the exchange as running for as long as it is in scope.
class ExchangeRunning {
  public:
    explicit ExchangeRunning(Context& ctx) : ctx_(ctx), outer_(ctx.proto.exchangeRunning) {
        ctx_.proto.exchangeRunning = true;
    }
    ~ExchangeRunning() { ctx_.proto.exchangeRunning = outer_; }
    ExchangeRunning(const ExchangeRunning&) = delete;
    ExchangeRunning& operator=(const ExchangeRunning&) = delete;

  private:
    Context& ctx_;
    bool outer_;
};

// One request and its answer on one link.
class Exchange {
  public:
    Exchange(Context& ctx, Link& link, const ExchangeOptions& options)
        : ctx_(ctx), link_(link), options_(options), watched_(ctx.traffic != nullptr) {}

    ExchangeEnd run(const RequestFrame& request) {
        ctx_.proto.ResponseBuffer.fill(0);
        const double start = watched_ ? ctx_.clock.timer() : 0;
        if (watched_) {
            ++ctx_.proto.exchangeNumber;
        }
        // Cleared before the write, so no part of the answer can be counted away.
        const std::vector<std::uint8_t> stray = link_.dropQueued(watched_);
        if (!stray.empty()) {
            RecordTraffic(ctx_, link_, TrafficKind::Stray, TrafficPart::LeftOver, stray.data(),
                          stray.size());
        }
        link_.send(request.data(), request.length);
        if (watched_) {
            RecordTraffic(ctx_, link_, TrafficKind::Sent, TrafficPart::Request, request.data(),
                          static_cast<std::size_t>(request.length));
        }
        order_ = request.order();
        ExchangeEnd end = GetHeaderFrame(order_);
        if (end == ExchangeEnd::Answered && ctx_.proto.ResponseHeader.length > 0) {
            end = GetDataFrame();
        }
        if (watched_) {
            const std::vector<std::uint8_t> surplus = link_.takeSurplus();
            if (!surplus.empty()) {
                RecordTraffic(ctx_, link_, TrafficKind::Received, TrafficPart::Surplus,
                              surplus.data(), surplus.size());
            }
            TrafficEntry outcome;
            outcome.kind = TrafficKind::Outcome;
            outcome.expected = static_cast<std::uint16_t>(request.order());
            outcome.end = static_cast<std::uint8_t>(end);
            outcome.elapsed = ctx_.clock.timer() - start;
            outcome.failed = end != ExchangeEnd::Answered;
            RecordTraffic(ctx_, link_, std::move(outcome));
        }
        return end;
    }

  private:
    [[nodiscard]] bool reports() const { return options_.failures == FailureReports::ToOperator; }

    void report(const BilingualText& message) {
        if (reports()) {
            ReportLinkError(ctx_, message);
        }
    }

    // The line after the report: `failure` completed with what every failure of this request
    // shares.
    void explain(ExchangeFailure failure) {
        if (!reports()) {
            return;
        }
        failure.order = order_;
        failure.waitSeconds = options_.waitSeconds;
        failure.serial = link_.hasRate();
        failure.lineErrors = lineErrors_ > 0;
        const int language = ctx_.app.language;
        const std::string line = ExchangeFailureLine(language, link_.place(language), failure);
        if (!line.empty()) {
            ctx_.op.explainFailure(line);
        }
    }

    // The report and its line for an answer that was refused or damaged.
    ExchangeEnd refused(const BilingualText& message, ExchangeEnd end) {
        ExchangeFailure failure;
        failure.end = end;
        return refused(message, failure);
    }
    ExchangeEnd refused(const BilingualText& message, ExchangeFailure failure) {
        report(message);
        explain(failure);
        return failure.end;
    }

    // The time-out report, and for a device that went away one line more naming it; the device
    // is closed then, so the next connection attempt opens it afresh. `timedOut` is the end of a
    // wait that ran out: for the header or for the data.
    ExchangeEnd noAnswer(Wait wait, ExchangeEnd timedOut, int expected, int got) {
        report(kTimeoutMessage);
        if (wait != Wait::PortGone) {
            ExchangeFailure failure;
            failure.end = timedOut;
            failure.expectedBytes = expected;
            failure.receivedBytes = std::max(got, 0);
            explain(failure);
            return timedOut;
        }
        if (reports()) {
            ctx_.op.showStatus(link_.name() + ": " + ctx_.text(kPortGoneMessage) + "\n");
        }
        link_.closeGone();
        return ExchangeEnd::PortGone;
    }

    // Reads what came of `count` bytes to `offset` of the response buffer, also after a
    // time-out: what did come leaves the queue with it. Returns the bytes read.
    int take(Wait wait, int offset, int count) {
        if (wait == Wait::PortGone) {
            return 0;
        }
        lineErrors_ = link_.lineErrors();
        return link_.read(ctx_.proto.ResponseBuffer.data() + offset, count);
    }

    ExchangeEnd GetHeaderFrame(int order) {
        auto& proto = ctx_.proto;
        const Wait wait = WaitForResponseBytes(ctx_, link_, kHeaderSize, options_.waitSeconds);
        const int got = take(wait, 0, kHeaderSize);
        if (watched_ && got > 0) {
            RecordTraffic(ctx_, link_, TrafficKind::Received, TrafficPart::Header,
                          proto.ResponseBuffer.data(), static_cast<std::size_t>(got));
        }
        if (wait != Wait::Arrived || lineErrors_ > 0) {
            return noAnswer(wait, ExchangeEnd::TimedOut, kHeaderSize, got);
        }
        const ParsedHeader parsed = ParseHeader(proto.ResponseBuffer.data());
        if (parsed.verdict != HeaderVerdict::Valid ||
            (options_.sameOrderOnly && parsed.fields.order != order)) {
            ExchangeFailure failure;
            failure.end = ExchangeEnd::HeaderInvalid;
            failure.header = parsed.verdict;
            failure.answeredOrder = parsed.fields.order;
            failure.announcedLength = parsed.fields.length;
            return refused(kInvalidHeaderMessage, failure);
        }
        proto.ResponseHeader = parsed.fields;
        if (parsed.fields.order == kErrorReplyOrder) {
            if (parsed.fields.parameter == kErrorUnknownOrder) {
                return refused(kInvalidOrderMessage, ExchangeEnd::ErrorReplyUnknownOrder);
            }
            if (parsed.fields.parameter == kErrorCommunication) {
                return refused(kCommunicationErrorMessage, ExchangeEnd::ErrorReplyCommunication);
            }
        }
        return ExchangeEnd::Answered;
    }

    ExchangeEnd GetDataFrame() {
        auto& proto = ctx_.proto;
        const int length = std::min<int>(proto.ResponseHeader.length, kMaxDataLength);
        const Wait wait = WaitForResponseBytes(ctx_, link_, length, options_.waitSeconds);
        const int got = take(wait, kHeaderSize, length);
        if (watched_ && got > 0) {
            const std::uint8_t* data = proto.ResponseBuffer.data() + kHeaderSize;
            TrafficEntry part;
            part.kind = TrafficKind::Received;
            part.part = TrafficPart::Data;
            part.bytes.assign(data, data + got);
            part.expected = static_cast<std::uint16_t>(length);
            part.dataCrc = proto.ResponseHeader.dataCrc;
            RecordTraffic(ctx_, link_, std::move(part));
        }
        if (wait != Wait::Arrived || lineErrors_ > 0) {
            return noAnswer(wait, ExchangeEnd::DataTimedOut, length, got);
        }
        const int crc = crc8Update(proto.ResponseBuffer.data(), kHeaderSize, length);
        if (crc != proto.ResponseHeader.dataCrc) {
            ExchangeFailure failure;
            failure.end = ExchangeEnd::DataInvalid;
            failure.sentCrc = proto.ResponseHeader.dataCrc;
            failure.dataCrc = static_cast<std::uint8_t>(crc);
            return refused(kInvalidDataMessage, failure);
        }
        return ExchangeEnd::Answered;
    }

    Context& ctx_;
    Link& link_;
    const ExchangeOptions& options_;
    const bool watched_;
    int lineErrors_ = 0;
    int order_ = 0;
};

}  // namespace

std::optional<Answer> DataExchange(Context& ctx, Link& link, const RequestFrame& request,
                                   const ExchangeOptions& options) {
    ExchangeEnd end = ExchangeEnd::Answered;
    {
        const ExchangeRunning running(ctx);
        Exchange exchange(ctx, link, options);
        end = exchange.run(request);
    }
    // What came beyond the answer (its late rest, say) may still wait in the event loop: one
    // pass takes it into the link, shown to a watcher as bytes outside an answer, and the next
    // request drops it, so that it is not read as the start of the next answer.
    ctx.events.processSystemEvents();
    if (end != ExchangeEnd::Answered) {
        return std::nullopt;
    }
    std::optional<Answer> answer(std::in_place);
    answer->header = ctx.proto.ResponseHeader;
    const auto* data = ctx.proto.ResponseBuffer.data() + kHeaderSize;
    std::copy(data, data + answer->bytes.size(), answer->bytes.begin());
    return answer;
}

}  // namespace qv
