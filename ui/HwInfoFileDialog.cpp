/*
 * Writes the hardware-info file in a fixed order. The sensor is read first, so a failed exchange
 * stops before any dialog opens. Then the operator chooses the file, and the parameters written
 * are the ones on the page at that moment.
 */
#include "ui/HwInfoFileDialog.h"

#include <optional>
#include <string>

#include "files/FileCommon.h"
#include "ui/FileDialog.h"

namespace qv {

HwInfoResult GenerateHWInfoFile(Context& ctx, Link& link) {
    const std::optional<HardwareInfo> info = ReadHardwareInfo(ctx, link);
    if (!info) {
        return HwInfoResult::LinkFailed;
    }
    if (SelectIniFile(ctx, ctx.app.hwInfoFilePath, kHwInfoFileName, "HardwareInitialFile") <= 0) {
        ctx.op.showStatus(std::string(ctx.text(kNoFileSelectedText)) + "\n\n");
        return HwInfoResult::NoFileSelected;
    }
    // What the operator sees wins.
    ParameterSet shown = info->parameters;
    ctx.op.readShownParameters(shown);
    return WriteHwInfoFile(ctx, ctx.app.hwInfoFilePath, ctx.link.FirmwareId, info->data, shown);
}

}  // namespace qv
