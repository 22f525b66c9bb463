#include "link/Handshake.h"

#include <algorithm>

#include "protocol/Frame.h"

namespace qv {

namespace {

// One step of splitting a C string by a delimiter set: skip leading delimiters, take the
// characters up to the next delimiter or the end, consume that delimiter. Once the text is used
// up, this and every later step finds nothing.
class Tokenizer {
  public:
    explicit Tokenizer(std::string text) : text_(std::move(text)) {}

    std::string next(const char* delimiters) {
        if (done_) {
            return {};
        }
        const auto start = text_.find_first_not_of(delimiters, pos_);
        if (start == std::string::npos) {
            done_ = true;
            return {};
        }
        const auto stop = text_.find_first_of(delimiters, start);
        if (stop == std::string::npos) {
            pos_ = text_.size();
            done_ = true;
            return text_.substr(start);
        }
        pos_ = stop + 1;
        return text_.substr(start, stop - start);
    }

  private:
    std::string text_;
    std::size_t pos_ = 0;
    bool done_ = false;
};

}  // namespace

FirmwareIdentity SplitFirmwareId(const std::string& identity) {
    Tokenizer tokens(identity);
    FirmwareIdentity id;
    id.token1 = tokens.next(".");
    id.token2 = tokens.next(".");
    id.token3 = tokens.next(" ");
    id.token4 = tokens.next("");
    return id;
}

std::optional<std::string> ReadFirmwareIdentity(Context& ctx, Link& link,
                                                const ExchangeOptions& options) {
    const auto answer = DataExchange(ctx, link, FillTxBuf(ReadFirmwareId, 0), options);
    if (!answer) {
        return std::nullopt;
    }
    // The response buffer reads as zeros past the answer, so the text ends there at the latest.
    return PayloadText(answer->data().data(), kFirmwareIdLength);
}

std::optional<NameAndSerial> ReadNameAndSerial(Context& ctx, Link& link,
                                               const ExchangeOptions& options) {
    const auto answer = DataExchange(ctx, link, FillTxBuf(ReadSerialNumber, 0), options);
    if (!answer) {
        return std::nullopt;
    }
    const std::size_t length = std::min<std::size_t>(answer->header.length, kSensorNameLength);
    return NameAndSerial{PayloadText(answer->data().data(), length), answer->header.parameter};
}

std::optional<SensorIdentity> ReadSensorIdentity(Context& ctx, Link& link,
                                                 const ExchangeOptions& options) {
    auto firmware = ReadFirmwareIdentity(ctx, link, options);
    if (!firmware) {
        return std::nullopt;
    }
    auto who = ReadNameAndSerial(ctx, link, options);
    if (!who) {
        return std::nullopt;
    }
    return SensorIdentity{std::move(*firmware), std::move(who->sensorName), who->serialNumber};
}

}  // namespace qv
