/*
 * Connects, then prints the sensor's firmware version, its name and its serial number from the
 * link state; a failed connection returns its own exit code and prints none of them.
 */
#include "cli/commands/Families.h"
#include "link/Connection.h"

namespace qv::cli {

ExitCode RunIdentify(Session& session) {
    const ConnectResult r = session.connect();
    if (r != ConnectResult::Connected) {
        return ExitCodeOf(r);
    }
    const LinkState& link = session.ctx().link;
    const FirmwareIdentity id = SplitFirmwareId(link.FirmwareId);
    Output& output = session.output();
    output.field("version", id.version(), id.shown());
    output.line(kSensorLabel + link.SensorName);
    output.line(session.text(kSerialNumberLabel) + std::to_string(link.SerialNumber));
    return kExitDone;
}

}  // namespace qv::cli
