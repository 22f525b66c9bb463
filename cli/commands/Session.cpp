#include "cli/commands/Session.h"

#include "files/FileCommon.h"
#include "ini/AtomicFile.h"
#include "ini/TextLimits.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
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
    TrafficLog traffic;
    if (!options_.traceFile.empty()) {
        ctx_.traffic = &traffic;
        if (options_.traceFile == "-") {
            traffic.addListener([this, &traffic](const TrafficEntry& entry) {
                err_ << FormatTrafficLine(entry, traffic.firstTime()) << '\n';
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
        const int written = writeFileAtomically(options_.traceFile, traffic.text());
        if (written != 0) {
            note(WriteFailureText(ctx_.app.language, options_.traceFile, written));
            if (code == kExitDone) {
                code = kExitFileFailure;
            }
        }
    }
    return finish(code);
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

ConnectResult Session::connect() {
    const ConnectOutcome outcome = TryToConnect(
        ctx_, chosenLink(static_cast<std::uint16_t>(options_.baudIndex)), MemoryTarget::Ram);
    const ConnectResult result = reported(outcome);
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
