#include "cli/commands/Families.h"
#include "files/FileCommon.h"
#include "files/HwInfoFile.h"
#include "link/OpenLink.h"

namespace qv::cli {

ExitCode RunHwInfo(Session& session) {
    const std::string& file = session.options().outputFile;
    session.output().value("file", file);
    if (const ConnectResult r = session.connect(); r != ConnectResult::Connected) {
        return ExitCodeOf(r);
    }
    Context& ctx = session.ctx();
    const std::optional<HardwareInfo> info = ReadHardwareInfo(ctx, CurrentLink(ctx));
    if (!info) {
        return kExitLinkFailure;
    }
    // The file named on the command line is the dialog's choice; the parameters are those read.
    ctx.app.hwInfoFilePath = file;
    if (WriteHwInfoFile(ctx, file, ctx.link.FirmwareId, info->data, info->parameters) !=
        HwInfoResult::Saved) {
        return kExitFileFailure;
    }
    session.output().line(session.text(kFileSavedText));
    session.output().line(file);
    return kExitDone;
}

}  // namespace qv::cli
