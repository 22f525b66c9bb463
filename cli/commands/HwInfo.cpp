#include "cli/commands/Families.h"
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
    session.op().chooseFile(file);
    switch (GenerateHWInfoFile(ctx, CurrentLink(ctx))) {
        case HwInfoResult::Saved:
            session.output().line(session.text(kFileSavedText));
            session.output().line(ctx.app.hwInfoFilePath);
            return kExitDone;
        case HwInfoResult::LinkFailed:
            return kExitLinkFailure;
        default:
            return kExitFileFailure;
    }
}

}  // namespace qv::cli
