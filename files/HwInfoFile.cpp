/*
 * Reads a sensor's hardware info along with its RAM parameter set, and writes both, with the
 * firmware id, as an INI text or file. ReadHardwareInfo first gets the RAM parameters, then sends
 * the hardware-info request through DataExchange. If either step fails, there is no result. The
 * answer's data is turned into hexadecimal text, four digits for each two bytes.
 * ReadHwInfoFileText lets the parameters the operator sees replace the ones read, before the text
 * is built.
 */
#include "files/HwInfoFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "files/FileCommon.h"
#include "files/ParameterFile.h"
#include "ini/IniDocument.h"
#include "parameters/Transfer.h"
#include "protocol/DataExchange.h"
#include "protocol/Frame.h"

namespace qv {

std::string HwInfoDataText(const std::uint8_t* data, std::size_t count) {
    // The block starts as zeros, so a short answer is padded with zeros and a long one is cut to
    // kHwInfoBlockSize. The text is always twice the block size in characters.
    std::array<std::uint8_t, kHwInfoBlockSize> block{};
    std::copy_n(data, std::min(count, block.size()), block.begin());
    std::string text;
    text.reserve(2 * kHwInfoBlockSize);
    for (std::size_t i = 0; i < block.size(); i += 2) {
        // Four hex digits plus the terminating null. A word of 0x1A2B becomes "1A2B", in the byte
        // order WireWord reads.
        char digits[5];
        std::snprintf(digits, sizeof digits, "%04X", unsigned{WireWord(&block[i])});
        text += digits;
    }
    return text;
}

namespace {

IniDocument hwInfoDocument(const std::string& firmwareId, const std::string& data,
                           const ParameterSet& parameters) {
    IniDocument doc;
    doc.putString(kGeneralSection, kFileTypeTag, kHwInfoFileType);
    doc.putString(kGeneralSection, kVersionTag, kPanelLongVersion);
    doc.putString(kGeneralSection, "FIRMWARE VERSION:", firmwareId);
    doc.putString("HARDWARE INFO", "DATA", data);
    AppendParaToIniHandle(doc, parameters);
    return doc;
}

}  // namespace

std::optional<HardwareInfo> ReadHardwareInfo(Context& ctx, Link& link) {
    // If the RAM parameters cannot be read, no hardware-info request is sent at all.
    std::optional<ParameterSet> parameters = GetPara(ctx, link, MemoryTarget::Ram);
    if (!parameters) {
        return std::nullopt;
    }
    const auto info = DataExchange(ctx, link, FillTxBuf(ReadHwInfo, kReadHwInfoParameter));
    if (!info) {
        return std::nullopt;
    }
    // The length comes from the answer's header, so however many bytes the sensor announced,
    // HwInfoDataText pads or cuts them to the block.
    return HardwareInfo{*parameters, HwInfoDataText(info->data().data(), info->header.length)};
}

std::string HwInfoFileText(const std::string& firmwareId, const std::string& data,
                           const ParameterSet& set) {
    return hwInfoDocument(firmwareId, data, set).toText();
}

HwInfoResult WriteHwInfoFile(Context& ctx, const std::string& path, const std::string& firmwareId,
                             const std::string& data, const ParameterSet& set) {
    const int written = hwInfoDocument(firmwareId, data, set).writeToFile(path);
    // Any result other than 0 is a failure, and its code picks the reason in the report. Both
    // outcomes end the status text with an empty line.
    if (written != 0) {
        ctx.op.showStatus(WriteFailureText(ctx.app.language, path, written) + "\n\n");
        return HwInfoResult::WriteFailed;
    }
    ctx.op.showStatus(std::string(ctx.text(kFileSavedText)) + "\n" + path + "\n\n");
    return HwInfoResult::Saved;
}

std::optional<std::string> ReadHwInfoFileText(Context& ctx, Link& link) {
    const std::optional<HardwareInfo> info = ReadHardwareInfo(ctx, link);
    if (!info) {
        return std::nullopt;
    }
    // The copy lets a display that holds edited values replace what was read. The firmware id is
    // the one from the last handshake.
    ParameterSet shown = info->parameters;
    ctx.op.readShownParameters(shown);
    return HwInfoFileText(ctx.link.FirmwareId, info->data, shown);
}

}  // namespace qv
