#include "parameters/Transfer.h"

#include <algorithm>

#include "parameters/ParameterTable.h"
#include "protocol/DataExchange.h"
#include "protocol/Frame.h"
#include "protocol/LinkError.h"

namespace qv {

static_assert(kParameterPayloadSize == 2 * kParameters.size(), "a word a value on the wire");

namespace {

void putU16(std::uint8_t* out, std::uint16_t v) {
    out[0] = static_cast<std::uint8_t>(v & 0xFF);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}

KnownSet known(Context& ctx, const ParameterSet& set, bool correctedBySensor = false) {
    return KnownSet{set, ctx.system.timeOfDay(), correctedBySensor};
}

}  // namespace

std::array<std::uint8_t, kParameterPayloadSize> EncodeParameterSet(const ParameterSet& set) {
    std::array<std::uint8_t, kParameterPayloadSize> payload{};
    std::size_t at = 0;
    for (const Parameter& parameter : kParameters) {
        putU16(&payload[at], set.*parameter.member);
        at += 2;
    }
    return payload;
}

ParameterSet DecodeParameterSet(const std::uint8_t* payload) {
    ParameterSet set;
    std::size_t at = 0;
    for (const Parameter& parameter : kParameters) {
        set.*parameter.member = WireWord(&payload[at]);
        at += 2;
    }
    return set;
}

std::string PlausibilityReport(int language, std::uint16_t count, const BilingualText& text) {
    return std::string(kPopupTitle.in(language)) + "\n" + std::to_string(count) + text.in(language);
}

std::optional<std::uint16_t> WriteParameterSet(Context& ctx, Link& link, const ParameterSet& set,
                                               MemoryTarget to) {
    const auto payload = EncodeParameterSet(set);
    const auto written = DataExchange(ctx, link, FillTxBuf(WriteRam, 0, payload));
    if (!written) {
        // The request may have arrived.
        ctx.known.ram.reset();
        return std::nullopt;
    }
    const std::uint16_t reset = written->header.parameter;
    // After a reset the sensor runs its defaults in some fields, which ones it does not say.
    ctx.known.ram = reset == 0 ? std::optional<KnownSet>(known(ctx, set)) : std::nullopt;
    if (reset != 0) {
        SetTimeout(ctx, PlausibilityReport(ctx.app.language, reset, kWriteRamPlausibilityText));
    }
    // The sensor keeps what it accepted into RAM, so it is stored even after a report.
    if (to == MemoryTarget::Eeprom) {
        if (!DataExchange(ctx, link, FillTxBuf(StoreEeprom, 0))) {
            ctx.known.eeprom.reset();
            return std::nullopt;
        }
        ctx.known.eeprom = ctx.known.ram;
    }
    return reset;
}

std::optional<ParameterSet> GetPara(Context& ctx, Link& link, MemoryTarget from) {
    const std::optional<ParameterRead> read = ReadParameterSet(ctx, link, from);
    if (!read) {
        return std::nullopt;
    }
    ctx.op.showParameters(read->set);
    return read->set;
}

std::optional<ParameterRead> ReadParameterSet(Context& ctx, Link& link, MemoryTarget from) {
    ParameterRead read;
    if (from == MemoryTarget::Eeprom) {
        const auto loaded = DataExchange(ctx, link, FillTxBuf(LoadEeprom, 0));
        // RAM now holds what the sensor made of its EEPROM (or may, when the answer was lost).
        ctx.known.ram.reset();
        if (!loaded) {
            return std::nullopt;
        }
        read.reset = loaded->header.parameter;
        if (read.reset != 0) {
            ctx.op.bringStatusToFront();
            ctx.op.showStatus(
                PlausibilityReport(ctx.app.language, read.reset, kLoadEepromPlausibilityText)
                    .substr(0, kStatusMessageSize - 1));
        }
    }
    const auto ram = DataExchange(ctx, link, FillTxBuf(ReadRam, 0));
    if (!ram) {
        return std::nullopt;
    }
    // Bytes the sensor did not send read as 0: the buffer is cleared before every exchange.
    read.set = DecodeParameterSet(ram->data().data());
    ctx.known.ram = known(ctx, read.set);
    if (from == MemoryTarget::Eeprom) {
        ctx.known.eeprom = known(ctx, read.set, read.reset != 0);
    }
    return read;
}

}  // namespace qv
