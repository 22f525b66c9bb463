/*
 * Runs one command of the tool inside a fixed frame. run sets the language and project directory,
 * attaches the traffic log when a trace file is named or the command is Bundle, calls the command,
 * closes both links, writes the trace file if one was asked for, and passes the exit code to
 * finish. finish builds the report from the operator's status, pop-up and explanation lines plus
 * this program's notes, gives it to the output, and then writes to the error stream by the quiet
 * and failure rules. connect marks that a link was tried, and that mark lets the quiet failure
 * line name the link and the sensor's serial number.
 */
#include "cli/commands/Session.h"

#include "core/SerialPortName.h"
#include "files/FileCommon.h"
#include "files/SupportBundle.h"
#include "ini/AtomicFile.h"
#include "ini/TextLimits.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "protocol/FailureLine.h"
#include "protocol/Pcapng.h"
#include "protocol/Traffic.h"

namespace qv::cli {

namespace {

// Labels the sensor's serial number in the quiet failure line, in the run's language.
constexpr BilingualText kSerialWord{"Seriennummer", "serial number"};

}  // namespace

// ParametersNotRead and every other unlisted result fall to kExitLinkFailure, even though connect
// still records the sensor's identity for ParametersNotRead.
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
        // The log is attached only for the command and the closing of the links, and is detached
        // after them, so ctx_ keeps no pointer to traffic_ after run.
        ctx_.traffic = &traffic_;
    }
    if (!options_.traceFile.empty()) {
        if (options_.traceFile == "-") {
            // With "-" each entry goes to the error stream as it is recorded, timed from the first
            // entry, and no trace file is written at the end.
            traffic_.addListener([this](const TrafficEntry& entry) {
                err_ << FormatTrafficLine(entry, traffic_.firstTime()) << '\n';
                err_.flush();
            });
        }
    }
    // A null command does nothing and counts as done, so the report is still produced.
    int code = command != nullptr ? command(*this) : kExitDone;
    CloseTcpLink(ctx_);
    CloseSerialLink(ctx_);
    ctx_.traffic = nullptr;
    if (!options_.traceFile.empty() && options_.traceFile != "-") {
        output_.value("trace", options_.traceFile);
        // A path that IsPcapngPath accepts gets a capture, and any other path gets the log's text;
        // a nonzero result is the failure that WriteFailureText describes.
        const int written = writeFileAtomically(options_.traceFile, IsPcapngPath(options_.traceFile)
                                                                        ? trafficPcapng()
                                                                        : traffic_.text());
        if (written != 0) {
            note(WriteFailureText(ctx_.app.language, options_.traceFile, written));
            // A failed trace write changes the exit code only after success, so the command's own
            // failure code is kept.
            if (code == kExitDone) {
                code = kExitFileFailure;
            }
        }
    }
    return finish(code);
}

std::string Session::trafficPcapng(const std::string& home) {
    const PcapngSection section{std::string("quorvane-cli ") + QV_VERSION, ctx_.system.osText(),
                                ctx_.system.machineText()};
    // With a home directory, WithHomeAsTilde rewrites the entries before they are packed; the
    // capture is stamped with the clock's time at packing.
    return PcapngFile(home.empty() ? traffic_.entries() : WithHomeAsTilde(traffic_.entries(), home),
                      section, PcapngClockNow(ctx_.clock.timer()));
}

LinkSettings Session::chosenLink(std::uint16_t baudIndex) const {
    LinkSettings link;
    link.protocol = options_.link == LinkKind::Tcp ? LINK_TCPIP : LINK_RS232;
    // A port number of 0 or less falls back to port 1.
    link.comPort = static_cast<std::uint16_t>(options_.comPort > 0 ? options_.comPort : 1);
    link.baudIndex = baudIndex;
    link.serverName = Utf8Prefix(options_.host, 255);
    link.portText = std::to_string(options_.tcpPort);
    link.comDevice = options_.comDevice;
    return link;
}

std::string Session::tried(const LinkSettings& link) const {
    if (options_.link == LinkKind::Tcp) {
        // A colon marks an IPv6 host, which is bracketed so that the port's colon stays apart:
        // host "a:b" with port 5000 gives "[a:b]:5000".
        const bool ipv6 = options_.host.find(':') != std::string::npos;
        return (ipv6 ? "[" + options_.host + "]" : options_.host) + ":" +
               std::to_string(options_.tcpPort);
    }
    std::string device = options_.comDevice;
    if (device.empty()) {
        // Without a device option, the device comes from the port list's description of that
        // number.
        device = ctx_.serial.describeCom(link.comPort).device;
    }
    device = SerialPortName(link.comPort, device);
    const std::string rate = std::to_string(BaudRateForIndex(link.baudIndex));
    return ctx_.app.language == LANGUAGE_GERMAN ? device + " mit " + rate + " Baud"
                                                : device + " at " + rate;
}

ConnectResult Session::connect() {
    const LinkSettings link = chosenLink(static_cast<std::uint16_t>(options_.baudIndex));
    linkTried_ = true;
    const ConnectOutcome outcome = TryToConnect(ctx_, link, MemoryTarget::Ram);
    const ConnectResult result = reported(outcome);
    // ParametersNotRead also passed the handshake, so the identity is known; quietFailureLine
    // reads serialNumber back from the output.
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
    const std::vector<std::string> explanations = op_.takeExplanations();
    // transcript_ keeps every line taken so far, in status, message and explanation order for each
    // call. The notes are appended only to the returned copy, so they stay last and are never
    // added twice.
    transcript_.insert(transcript_.end(), status.begin(), status.end());
    transcript_.insert(transcript_.end(), messages.begin(), messages.end());
    transcript_.insert(transcript_.end(), explanations.begin(), explanations.end());
    messages_.insert(messages_.end(), messages.begin(), messages.end());
    explanations_.insert(explanations_.end(), explanations.begin(), explanations.end());
    std::vector<std::string> lines = transcript_;
    lines.insert(lines.end(), notes_.begin(), notes_.end());
    return lines;
}

std::string Session::quietFailureLine() const {
    // This program's own lines say why; without them the pop-ups, then the status box.
    std::vector<std::string> reasons = explanations_;
    reasons.insert(reasons.end(), notes_.begin(), notes_.end());
    if (reasons.empty()) {
        // When there is no explanation and no note, the pop-up lines are used, and the whole
        // transcript only when there were none.
        reasons = messages_.empty() ? transcript_ : messages_;
    }
    std::string who;
    if (linkTried_) {
        who = tried(chosenLink(static_cast<std::uint16_t>(options_.baudIndex)));
    }
    std::string why;
    for (std::string line : reasons) {
        // A line that names the link already is not prefixed a second time.
        if (!who.empty() && line.rfind(who + ": ", 0) == 0) {
            line.erase(0, who.size() + 2);
        }
        why += (why.empty() ? "" : " ") + line;
    }
    const Json serial = output_.reported("serialNumber");
    // The serial number is added only when connect recorded one as a number.
    if (!who.empty() && serial.is_number()) {
        who +=
            std::string(" (") + text(kSerialWord) + " " + std::to_string(serial.get<int>()) + ")";
    }
    return who.empty() ? why : who + ": " + why;
}

int Session::finish(int code) {
    const std::vector<std::string> lines = report();
    output_.finish(options_.commandName, code, lines);
    // On success only this program's own advice is worth a line; the transcript is the log of
    // what went right. Quiet, a failure is one line that names the sensor and the reason.
    const bool failed = code != kExitDone;
    // Failed and quiet: one line. Failed: the whole report. Succeeded: only the notes, or nothing
    // under --quiet.
    if (failed && options_.quiet) {
        err_ << quietFailureLine() << '\n';
    } else if (failed || !options_.quiet) {
        for (const std::string& line : failed ? lines : notes_) {
            err_ << line << '\n';
        }
    }
    err_.flush();
    return code;
}

}  // namespace qv::cli
