#include "cli/commands/Session.h"

#include <netdb.h>
#include <sys/socket.h>

#include "cli/FailureHint.h"
#include "files/FileCommon.h"
#include "ini/AtomicFile.h"
#include "ini/TextLimits.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "protocol/Pcapng.h"
#include "protocol/Traffic.h"

namespace qv::cli {

ExitCode ExitCodeOf(ConnectResult result) {
    switch (result) {
        case ConnectResult::Connected:
            return kExitDone;
        case ConnectResult::FirmwareRefused:
            return kExitFirmwareRefused;
        default:
            return kExitLinkFailure;
    }
}

int Session::run(CommandFunction command) {
    ctx_.app.language = options_.language;
    ctx_.app.projectDir = ctx_.system.projectDir();
    // The bundle holds the run's trace whether or not one was asked for.
    if (!options_.traceFile.empty() || options_.command == Command::Bundle) {
        ctx_.traffic = &traffic_;
    }
    if (!options_.traceFile.empty()) {
        if (options_.traceFile == "-") {
            traffic_.addListener([this](const TrafficEntry& entry) {
                err_ << FormatTrafficLine(entry, traffic_.firstTime()) << '\n';
                err_.flush();
            });
        }
    }
    int code = command != nullptr ? command(*this) : kExitDone;
    CloseTcpLink(ctx_);
    CloseSerialLink(ctx_);
    ctx_.traffic = nullptr;
    if (!options_.traceFile.empty() && options_.traceFile != "-") {
        output_.value("trace", options_.traceFile);
        const int written = writeFileAtomically(options_.traceFile, IsPcapngPath(options_.traceFile)
                                                                        ? trafficPcapng()
                                                                        : traffic_.text());
        if (written != 0) {
            note(WriteFailureText(ctx_.app.language, options_.traceFile, written));
            if (code == kExitDone) {
                code = kExitFileFailure;
            }
        }
    }
    return finish(code);
}

std::string Session::trafficPcapng() {
    const PcapngSection section{std::string("quorvane-cli ") + QV_VERSION, ctx_.system.osText(),
                                ctx_.system.machineText()};
    return PcapngFile(traffic_.entries(), section, PcapngClockNow(ctx_.clock.timer()));
}

LinkSettings Session::chosenLink(std::uint16_t baudIndex) const {
    LinkSettings link;
    link.protocol = options_.link == LinkKind::Tcp ? LINK_TCPIP : LINK_RS232;
    link.comPort = static_cast<std::uint16_t>(options_.comPort > 0 ? options_.comPort : 1);
    link.baudIndex = baudIndex;
    link.serverName = Utf8Prefix(options_.host, 255);
    link.portText = std::to_string(options_.tcpPort);
    link.comDevice = options_.comDevice;
    return link;
}

namespace {

// Whether the system can find an address for `host`; a literal address always resolves.
bool resolves(const std::string& host) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int failed = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (found != nullptr) {
        ::freeaddrinfo(found);
    }
    return failed == 0;
}

}  // namespace

std::string Session::tried(const LinkSettings& link) const {
    if (options_.link == LinkKind::Tcp) {
        const bool ipv6 = options_.host.find(':') != std::string::npos;
        return (ipv6 ? "[" + options_.host + "]" : options_.host) + ":" +
               std::to_string(options_.tcpPort);
    }
    std::string device = options_.comDevice;
    if (device.empty()) {
        device = ctx_.serial.describeCom(link.comPort).device;
    }
    if (device.empty()) {
        device = "COM" + std::to_string(link.comPort);
    }
    const std::string rate = std::to_string(BaudRateForIndex(link.baudIndex));
    return ctx_.app.language == LANGUAGE_GERMAN ? device + " mit " + rate + " Baud"
                                                : device + " at " + rate;
}

void Session::explain(ConnectResult result, const LinkSettings& link) {
    // A link that opened has had the panel's report of what the sensor did; one that did not
    // open gets the system's side.
    if (result != ConnectResult::LinkNotOpened) {
        return;
    }
    const LinkSide side = options_.link == LinkKind::Tcp ? LinkSide::Tcp : LinkSide::Serial;
    const bool hostResolves = side != LinkSide::Tcp || resolves(options_.host);
    const FailureReason reason =
        ReasonOf(side, ctx_.link.LinkOpenResult, hostResolves, ctx_.serial.lastOpenDenied());
    note(FailureHint(ctx_.app.language, tried(link), reason, ctx_.link.LinkOpenResult));
}

ConnectResult Session::connect() {
    const LinkSettings link = chosenLink(static_cast<std::uint16_t>(options_.baudIndex));
    const ConnectOutcome outcome = TryToConnect(ctx_, link, MemoryTarget::Ram);
    const ConnectResult result = reported(outcome);
    explain(result, link);
    if (result == ConnectResult::Connected || result == ConnectResult::ParametersNotRead) {
        output_.value("firmware", ctx_.link.FirmwareId);
        output_.value("name", ctx_.link.SensorName);
        output_.value("serialNumber", static_cast<int>(ctx_.link.SerialNumber));
    }
    return result;
}

ConnectResult Session::reported(const ConnectOutcome& outcome) {
    if (!outcome.report.empty()) {
        op_.message(text(kPopupTitle), outcome.report);
    }
    return outcome.result;
}

std::vector<std::string> Session::report() {
    const std::vector<std::string> status = op_.takeStatusLines();
    const std::vector<std::string> messages = op_.takeMessageLines();
    transcript_.insert(transcript_.end(), status.begin(), status.end());
    transcript_.insert(transcript_.end(), messages.begin(), messages.end());
    std::vector<std::string> lines = transcript_;
    lines.insert(lines.end(), notes_.begin(), notes_.end());
    return lines;
}

int Session::finish(int code) {
    const std::vector<std::string> lines = report();
    output_.finish(options_.commandName, code, lines);
    // On success only this program's own advice is worth a line; the transcript is the log of
    // what went right.
    const bool failed = code != kExitDone;
    if (failed || !options_.quiet) {
        for (const std::string& line : failed ? lines : notes_) {
            err_ << line << '\n';
        }
    }
    err_.flush();
    return code;
}

}  // namespace qv::cli
