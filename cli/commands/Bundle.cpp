/*
 * Writes the support bundle: it tries to connect and read the hardware info file, then gathers the
 * traffic trace, port listing, versions, link settings, panel settings file, status lines, sensor
 * identity and times into one contents record for WriteSupportBundle. A failed connection or
 * hardware read does not stop the bundle; its exit code is kept and returned once the archive is
 * written, while a failed write gives kExitFileFailure.
 */
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>

#include "cli/commands/Families.h"
#include "core/Version.h"
#include "files/FileCommon.h"
#include "files/HwInfoFile.h"
#include "files/SupportBundle.h"
#include "link/OpenLink.h"
#include "link/PortListing.h"
#include "link/SerialLink.h"
#include "protocol/FailureLine.h"

namespace qv::cli {

namespace {

inline constexpr BilingualText kBundleNotMadeText{"Das Paket konnte nicht erstellt werden!",
                                                  "The bundle could not be made!"};

// A settings file larger than this is none the panel wrote; the bundle goes without it.
constexpr std::streamsize kMaxSettingsBytes = std::streamsize{1024} * 1024;

std::string settingsFile(const std::string& projectDir) {
    std::ifstream in(projectDir + "/PanelSettings.cfg", std::ios::binary);
    // One byte more than the limit is read, so a file of exactly kMaxSettingsBytes is kept and a
    // larger one shows in gcount and is dropped. A file that cannot be opened reads nothing,
    // leaves gcount at zero and gives an empty string.
    std::string bytes(static_cast<std::size_t>(kMaxSettingsBytes) + 1, '\0');
    in.read(bytes.data(), kMaxSettingsBytes + 1);
    if (in.bad() || in.gcount() > kMaxSettingsBytes) {
        return {};
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// Which sensor the bundle is about, as far as the connection got.
BundleSensor sensorIdentity(Session& session) {
    const Context& ctx = session.ctx();
    const Options& o = session.options();
    // The serial number stays -1 unless the connection reported a numeric serialNumber; the rate
    // stays 0 over TCP.
    BundleSensor identity{ctx.link.FirmwareId, ctx.link.SensorName, -1, {}, 0};
    if (const Json serial = session.output().reported("serialNumber"); serial.is_number()) {
        identity.serialNumber = serial.get<int>();
    }
    if (o.link == LinkKind::Tcp) {
        identity.link = TcpPlace(o.host, o.tcpPort);
    } else {
        // A device given by path is named as given; otherwise the device of the numbered port is
        // looked up.
        identity.link =
            o.comDevice.empty() ? ctx.serial.describeCom(o.comPort).device : o.comDevice;
        identity.rate = BaudRateForIndex(static_cast<unsigned>(o.baudIndex));
    }
    return identity;
}

SupportBundleContents bundleContents(Session& session, const std::optional<std::string>& hwInfo) {
    Context& ctx = session.ctx();
    const Options& o = session.options();
    SupportBundleContents contents;
    contents.hwInfoFile = hwInfo.value_or("");
    contents.trace = session.traffic().text();
    contents.ports = PortListingText(ctx.serial);
    contents.versions =
        VersionsText(std::string("quorvane-cli ") + QV_VERSION + " (" + kPanelVersion + ")",
                     ctx.system.versionsText());
    contents.link = LinkSettingsText(session.chosenLink(static_cast<std::uint16_t>(o.baudIndex)));
    contents.settings = settingsFile(ctx.app.projectDir);
    contents.status = joined(session.op().statusLines());
    contents.sensor = SensorIdentityText(sensorIdentity(session));
    contents.station = o.station;
    contents.operatorName = o.operatorName;
    if (const char* home = std::getenv("HOME")) {
        contents.home = home;
    }
    contents.pcapng = session.trafficPcapng(contents.home);
    const std::time_t now = std::time(nullptr);
    contents.madeAt = LocalIsoTime(now);
    if (!session.traffic().empty()) {
        // The trace's start is the wall time now less the session clock's time since the first
        // traffic entry, rounded to whole seconds.
        const double since = ctx.clock.timer() - session.traffic().firstTime();
        contents.traceStartedAt = LocalIsoTime(now - static_cast<std::time_t>(std::lround(since)));
    }
    return contents;
}

}  // namespace

ExitCode RunBundle(Session& session) {
    const std::string& file = session.options().outputFile;
    session.output().value("file", file);
    Context& ctx = session.ctx();
    // A sensor that fails the handshake is when support needs the bundle most: it is written
    // all the same, with the trace of what failed.
    ExitCode code = ExitCodeOf(session.connect());
    std::optional<std::string> hwInfo;
    // The hardware info is read only after a successful connect; if that read fails the code
    // becomes kExitLinkFailure, but the bundle is still made, without the file.
    if (code == kExitDone) {
        hwInfo = ReadHwInfoFileText(ctx, CurrentLink(ctx));
        if (!hwInfo) {
            code = kExitLinkFailure;
        }
    }

    const SupportBundleContents contents = bundleContents(session, hwInfo);
    const BundleWritten written = WriteSupportBundle(file, SupportBundleFiles(contents));
    switch (written.result) {
        case BundleWriteResult::Written:
            session.output().line(session.text(kFileSavedText));
            session.output().line(file);
            // Returns the connection's code, so a bundle written after a failed handshake still
            // exits with that failure.
            return code;
        case BundleWriteResult::ArchiveFailed:
            session.note(session.text(kBundleNotMadeText));
            return kExitFileFailure;
        case BundleWriteResult::WriteFailed:
            session.note(WriteFailureText(ctx.app.language, file, written.iniResult));
            return kExitFileFailure;
    }
    // Reached only for a result outside the three listed values.
    return kExitFileFailure;
}

}  // namespace qv::cli
