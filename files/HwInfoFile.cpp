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
    std::array<std::uint8_t, kHwInfoBlockSize> block{};
    std::copy_n(data, std::min(count, block.size()), block.begin());
    std::string text;
    text.reserve(2 * kHwInfoBlockSize);
    for (std::size_t i = 0; i < block.size(); i += 2) {
        char digits[5];
        std::snprintf(digits, sizeof digits, "%04X", unsigned{WireWord(&block[i])});
        text += digits;
    }
    return text;
}

namespace {

// The RAM parameters onto the page and the hardware block as HwInfoDataText.
std::optional<std::string> readHardware(Context& ctx, Link& link) {
    // The file carries what the sensor runs with, so RAM is read whatever the window selects.
    if (!GetPara(ctx, link, MemoryTarget::Ram)) {
        return std::nullopt;
    }
    const auto info = DataExchange(ctx, link, FillTxBuf(ReadHwInfo, kReadHwInfoParameter));
    if (!info) {
        return std::nullopt;
    }
    return HwInfoDataText(info->data().data(), info->header.length);
}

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

std::optional<std::string> ReadHwInfoFileText(Context& ctx, Link& link) {
    const std::optional<std::string> data = readHardware(ctx, link);
    if (!data) {
        return std::nullopt;
    }
    ctx.op.readShownParameters(ctx.parameterSet);
    return hwInfoDocument(ctx.link.FirmwareId, *data, ctx.parameterSet).toText();
}

HwInfoResult GenerateHWInfoFile(Context& ctx, Link& link) {
    const std::optional<std::string> read = readHardware(ctx, link);
    if (!read) {
        return HwInfoResult::LinkFailed;
    }
    const std::string& data = *read;

    if (SelectIniFile(ctx, ctx.app.hwInfoFilePath, kHwInfoFileName, "HardwareInitialFile") <= 0) {
        ctx.op.showStatus(std::string(ctx.text(kNoFileSelectedText)) + "\n\n");
        return HwInfoResult::NoFileSelected;
    }
    ctx.op.readShownParameters(ctx.parameterSet);

    const IniDocument doc = hwInfoDocument(ctx.link.FirmwareId, data, ctx.parameterSet);
    const std::string& path = ctx.app.hwInfoFilePath;
    const int written = doc.writeToFile(path);
    if (written != 0) {
        ctx.op.showStatus(WriteFailureText(ctx.app.language, path, written) + "\n\n");
        return HwInfoResult::WriteFailed;
    }
    ctx.op.showStatus(std::string(ctx.text(kFileSavedText)) + "\n" + path + "\n\n");
    return HwInfoResult::Saved;
}

}  // namespace qv
