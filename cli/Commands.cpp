#include "cli/Commands.h"

#include <array>
#include <cstdio>
#include <filesystem>

#include "cli/Json.h"
#include "cli/Options.h"
#include "files/FileCommon.h"
#include "files/HwInfoFile.h"
#include "files/ParameterFile.h"
#include "ini/IniDocument.h"
#include "ini/TextLimits.h"
#include "link/BaudRateChange.h"
#include "link/Connection.h"
#include "link/Scan.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "parameters/Transfer.h"

namespace qv::cli {

namespace {

constexpr BilingualText kKeptText{"Vom Sensor übernommen.", "Kept by the sensor."};
constexpr BilingualText kResetText{"Vom Plausibilitäts-Check des Sensors zurückgesetzt:",
                                   "Reset by the sensor's plausibility check:"};
constexpr BilingualText kSentLabel{"gesendet", "sent"};
constexpr BilingualText kNowLabel{"jetzt", "now"};
constexpr BilingualText kForceHint{"Mit --force wird sie trotzdem gesendet.",
                                   "--force sends it anyway."};
constexpr BilingualText kCannotReadText{"Datei kann nicht gelesen werden: ",
                                        "Cannot read the file: "};
constexpr BilingualText kBaudrateText{"Baudrate: ", "Baud rate: "};
constexpr BilingualText kStoredText{"Parameter im EEPROM gespeichert.",
                                    "Parameters stored in the EEPROM."};

// The JSON name of each item of kParameterItems, in the same order.
constexpr std::array<const char*, kParameterItems.size()> kJsonKeys = {"controlMode", "onTime",
                                                                       "offTime", "outs"};

bool sameSet(const ParameterSet& a, const ParameterSet& b) {
    for (const ParameterItem& item : kParameterItems) {
        if (a.*item.field != b.*item.field) {
            return false;
        }
    }
    return true;
}

JsonObject setJson(const ParameterSet& set) {
    JsonObject o;
    for (std::size_t i = 0; i < kParameterItems.size(); ++i) {
        o.add(kJsonKeys[i], static_cast<int>(set.*kParameterItems[i].field));
    }
    return o;
}

const char* memoryName(MemoryTarget m) {
    return m == MemoryTarget::Eeprom ? "eeprom" : "ram";
}

int exitCodeOf(ConnectResult r) {
    switch (r) {
        case ConnectResult::Connected:
            return kExitDone;
        case ConnectResult::FirmwareRefused:
            return kExitFirmwareRefused;
        default:
            return kExitLinkFailure;
    }
}

class Runner {
  public:
    Runner(Context& ctx, CliOperator& op, const Options& o, std::ostream& out, std::ostream& err)
        : ctx_(ctx), op_(op), o_(o), out_(out), err_(err) {}

    int run() {
        ctx_.app.language = o_.language;
        ctx_.app.projectDir = ctx_.system.projectDir();
        ctx_.app.memoryTarget = MemoryTarget::Ram;
        int code = kExitDone;
        switch (o_.command) {
            case Command::Ports:
                code = ports();
                break;
            case Command::Identify:
                code = identify();
                break;
            case Command::Get:
                code = get();
                break;
            case Command::Send:
                code = send();
                break;
            case Command::HwInfo:
                code = hwInfo();
                break;
            case Command::SetBaud:
                code = setBaud();
                break;
            case Command::Scan:
                code = scan();
                break;
            case Command::None:
                break;
        }
        CloseTcpLink(ctx_);
        CloseSerialLink(ctx_);
        return finish(code);
    }

  private:
    const char* text(const BilingualText& t) const { return ctx_.text(t); }

    // A line of the report that is this program's own rather than the panel's.
    void note(const std::string& line) { notes_.push_back(line); }

    // The link the options name, as the window's connection page would hold it.
    LinkSettings chosenLink(std::uint16_t baudIndex) const {
        LinkSettings link;
        link.protocol = o_.link == LinkKind::Tcp ? LINK_TCPIP : LINK_RS232;
        link.comPort = static_cast<std::uint16_t>(o_.comPort > 0 ? o_.comPort : 1);
        link.baudIndex = baudIndex;
        link.serverName = Utf8Prefix(o_.host, 255);
        link.portText = std::to_string(o_.tcpPort);
        link.comDevice = o_.comDevice;
        return link;
    }

    ConnectResult connect() {
        ctx_.app.memoryTarget = MemoryTarget::Ram;
        const ConnectResult result =
            TryToConnect(ctx_, chosenLink(static_cast<std::uint16_t>(o_.baudIndex)));
        if (result == ConnectResult::Connected || result == ConnectResult::ParametersNotRead) {
            json_.add("firmware", ctx_.link.FirmwareId);
            json_.add("name", ctx_.link.SensorName);
            json_.add("serialNumber", static_cast<int>(ctx_.link.SerialNumber));
        }
        return result;
    }

    void printSet(const ParameterSet& set) {
        for (const ParameterItem& item : kParameterItems) {
            result(std::string(item.tag) + " = " + std::to_string(set.*item.field));
        }
    }

    // A line of the command's result on stdout.
    void result(const std::string& line) {
        if (!o_.json && !o_.quiet) {
            out_ << line << '\n';
        }
    }

    // A USB port's driver and, for FTDI, its latency timer: two more columns, and two more
    // fields in JSON. Other ports keep the seven columns they always had.
    static void addDriverColumns(const SerialPortDetails& d, std::string& line, JsonObject& p) {
        if (d.driver.empty()) {
            return;
        }
        const std::string latency =
            d.latencyTimerMs >= 0 ? std::to_string(d.latencyTimerMs) + " ms" : "-";
        line += "\t" + d.driver + "\t" + latency;
        p.add("driver", d.driver);
        d.latencyTimerMs >= 0 ? p.add("latencyTimerMs", d.latencyTimerMs)
                              : p.addNull("latencyTimerMs");
    }

    int ports() {
        std::vector<int> numbers;
        ctx_.serial.locateCom(numbers, kMaxListedComPorts);
        std::vector<JsonObject> list;
        for (const int n : numbers) {
            const SerialPortDetails d = ctx_.serial.describeCom(n);
            char ids[16] = "-";
            if (d.vendorId >= 0 && d.productId >= 0) {
                std::snprintf(ids, sizeof ids, "%04x:%04x", d.vendorId & 0xFFFF,
                              d.productId & 0xFFFF);
            }
            auto field = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
            std::string line = "COM" + std::to_string(n) + "\t" + field(d.device) + "\t" +
                               field(d.description) + "\t" + field(d.manufacturer) + "\t" + ids +
                               "\t" + field(d.serialNumber) + "\t" + field(d.stableName);
            JsonObject p;
            p.add("number", n).add("device", d.device).add("description", d.description);
            p.add("manufacturer", d.manufacturer);
            d.vendorId >= 0 ? p.add("vendorId", d.vendorId) : p.addNull("vendorId");
            d.productId >= 0 ? p.add("productId", d.productId) : p.addNull("productId");
            p.add("serialNumber", d.serialNumber).add("stableName", d.stableName);
            addDriverColumns(d, line, p);
            result(line);
            list.push_back(p);
        }
        json_.add("ports", list);
        return kExitDone;
    }

    // Where a sensor answers: on the port of --serial, or with --all on every port present.
    // Exits 1 when none did.
    int scan() {
        struct Target {
            int port;
            std::string device;
        };
        std::vector<Target> targets;
        if (o_.allPorts) {
            std::vector<int> numbers;
            ctx_.serial.locateCom(numbers, kMaxListedComPorts);
            for (const int n : numbers) {
                targets.push_back({n, ""});
            }
        } else {
            const LinkSettings link = chosenLink(kDefaultBaudIndex);
            targets.push_back({link.comPort, link.comDevice});
        }
        std::vector<JsonObject> found;
        for (const Target& t : targets) {
            const std::optional<ScanHit> hit = ScanSerialPort(ctx_, t.port, t.device);
            if (!hit) {
                continue;
            }
            const std::string where = t.device.empty() ? "COM" + std::to_string(t.port) : t.device;
            result(where + "\t" + std::to_string(hit->rate) + "\t" + hit->firmwareId + "\t" +
                   hit->sensorName + "\t" + std::to_string(hit->serialNumber));
            JsonObject j;
            j.add("port", where).add("rate", static_cast<int>(hit->rate));
            j.add("firmware", hit->firmwareId).add("name", hit->sensorName);
            j.add("serialNumber", static_cast<int>(hit->serialNumber));
            found.push_back(j);
        }
        json_.add("found", found);
        return found.empty() ? kExitLinkFailure : kExitDone;
    }

    int identify() {
        const ConnectResult r = connect();
        if (r != ConnectResult::Connected) {
            return exitCodeOf(r);
        }
        const FirmwareIdentity id = SplitFirmwareId(ctx_.link.FirmwareId);
        json_.add("version", id.version());
        result(id.shown());
        result(kSensorLabel + ctx_.link.SensorName);
        result(text(kSerialNumberLabel) + std::to_string(ctx_.link.SerialNumber));
        return kExitDone;
    }

    int get() {
        json_.add("from", memoryName(o_.memory));
        if (const ConnectResult r = connect(); r != ConnectResult::Connected) {
            return exitCodeOf(r);
        }
        ctx_.app.memoryTarget = o_.memory;
        const int reset = ReadParameterSet(ctx_);
        if (reset < 0) {
            return kExitLinkFailure;
        }
        const ParameterSet set = ctx_.parameterSet;
        json_.add("parameters", setJson(set));
        json_.add("reset", reset);
        printSet(set);
        if (!o_.outputFile.empty()) {
            json_.add("file", o_.outputFile);
            const int written = WriteParameterFile(o_.outputFile, set);
            if (written != 0) {
                note(WriteFailureText(ctx_.app.language, o_.outputFile, written));
                return kExitFileFailure;
            }
        }
        return reset > 0 ? kExitParametersReset : kExitDone;
    }

    // The set a send writes: from the parameter file, checked as the panel checks it, or from
    // the four values. Gives the exit code of a refusal, or kExitDone.
    int parametersToSend(ParameterSet& set) {
        if (o_.inputFile.empty()) {
            set = ParameterSet{*o_.mode, *o_.onTime, *o_.offTime, *o_.outs};
            return kExitDone;
        }
        IniDocument doc;
        if (doc.readFromFile(o_.inputFile) != 0) {
            note(text(kCannotReadText) + o_.inputFile);
            return kExitFileFailure;
        }
        op_.answerQuestionsYes(o_.force);
        const int missing = TakeParameterFile(ctx_, doc);
        if (missing < 0 || (missing > 0 && !o_.force)) {
            note(text(kForceHint));
            return kExitFileFailure;
        }
        set = ctx_.parameterSet;
        return kExitDone;
    }

    int send() {
        json_.add("to", memoryName(o_.memory));
        if (!o_.inputFile.empty()) {
            json_.add("file", o_.inputFile);
        }
        ParameterSet sent;
        if (const int refused = parametersToSend(sent); refused != kExitDone) {
            return refused;
        }
        json_.add("sent", setJson(sent));
        if (const ConnectResult r = connect(); r != ConnectResult::Connected) {
            return exitCodeOf(r);
        }
        ctx_.app.memoryTarget = o_.memory;
        const int resetOnWrite = WriteParameterSet(ctx_, sent);
        if (resetOnWrite < 0) {
            return kExitLinkFailure;
        }
        // Read back from where they went: from the EEPROM through the sensor's own load.
        const int resetOnRead = ReadParameterSet(ctx_);
        if (resetOnRead < 0) {
            return kExitLinkFailure;
        }
        const ParameterSet now = ctx_.parameterSet;
        const bool kept = resetOnWrite == 0 && resetOnRead == 0 && sameSet(sent, now);
        json_.add("readBack", setJson(now));
        json_.add("kept", kept);
        json_.add("reset", resetOnWrite + resetOnRead);
        printSet(now);
        if (kept) {
            result(text(kKeptText));
            return kExitDone;
        }
        std::string changes = text(kResetText);
        for (const ParameterItem& item : kParameterItems) {
            if (sent.*item.field != now.*item.field) {
                changes += std::string(" ") + item.tag + " (" + text(kSentLabel) + " " +
                           std::to_string(sent.*item.field) + ", " + text(kNowLabel) + " " +
                           std::to_string(now.*item.field) + ")";
            }
        }
        result(changes);
        return kExitParametersReset;
    }

    int hwInfo() {
        json_.add("file", o_.outputFile);
        if (const ConnectResult r = connect(); r != ConnectResult::Connected) {
            return exitCodeOf(r);
        }
        op_.chooseFile(o_.outputFile);
        switch (GenerateHWInfoFile(ctx_)) {
            case HwInfoResult::Saved:
                result(text(kFileSavedText));
                result(ctx_.app.hwInfoFilePath);
                return kExitDone;
            case HwInfoResult::LinkFailed:
                return kExitLinkFailure;
            default:
                return kExitFileFailure;
        }
    }

    int setBaud() {
        const long rate = BaudRateForIndex(o_.newBaudIndex);
        json_.add("baudRate", static_cast<std::int64_t>(rate));
        if (const ConnectResult r = connect(); r != ConnectResult::Connected) {
            return exitCodeOf(r);
        }
        const LinkSettings chosen = chosenLink(static_cast<std::uint16_t>(o_.newBaudIndex));
        if (const ConnectResult r = ChangeBaudrate(ctx_, chosen); r != ConnectResult::Connected) {
            return exitCodeOf(r);
        }
        result(text(kBaudrateText) + std::to_string(rate));
        if (!o_.store) {
            json_.add("stored", false);
            if (!o_.quiet) {
                for (const std::string& line : SplitLines(text(kConfirmBaudrateText))) {
                    note(line);
                }
            }
            return kExitDone;
        }
        // What RAM holds now goes to the EEPROM unchanged, and the rate with it.
        ctx_.app.memoryTarget = MemoryTarget::Ram;
        if (ReadParameterSet(ctx_) < 0) {
            return kExitLinkFailure;
        }
        ctx_.app.memoryTarget = MemoryTarget::Eeprom;
        const int reset = WriteParameterSet(ctx_, ctx_.parameterSet);
        if (reset < 0) {
            return kExitLinkFailure;
        }
        json_.add("stored", true);
        result(text(kStoredText));
        return reset > 0 ? kExitParametersReset : kExitDone;
    }

    // The report: what the status box and the pop-ups said during the run, then this program's
    // own lines. On failure it goes to stderr; with --json it is part of the object.
    std::vector<std::string> report() {
        std::vector<std::string> lines = op_.takeStatusLines();
        const std::vector<std::string> messages = op_.takeMessageLines();
        lines.insert(lines.end(), messages.begin(), messages.end());
        lines.insert(lines.end(), notes_.begin(), notes_.end());
        return lines;
    }

    int finish(int code) {
        const std::vector<std::string> lines = report();
        if (o_.json) {
            JsonObject object;
            object.add("command", o_.commandName)
                .add("ok", code == kExitDone)
                .add("exitCode", code);
            object.append(json_).add("report", lines);
            out_ << object.text() << '\n';
        }
        // On success only this program's own advice is worth a line; the transcript is the
        // log of what went right.
        const bool failed = code != kExitDone;
        if (failed || !o_.quiet) {
            for (const std::string& line : failed ? lines : notes_) {
                err_ << line << '\n';
            }
        }
        out_.flush();
        err_.flush();
        return code;
    }

    Context& ctx_;
    CliOperator& op_;
    const Options& o_;
    std::ostream& out_;
    std::ostream& err_;
    JsonObject json_;
    std::vector<std::string> notes_;
};

}  // namespace

int Run(Context& ctx, CliOperator& op, const std::vector<std::string>& args, int defaultLanguage,
        std::ostream& out, std::ostream& err) {
    const ParseResult parsed = ParseArguments(args, defaultLanguage);
    const Options& o = parsed.options;
    auto usageError = [&](const std::string& error) {
        err << "quorvane-cli: " << error << '\n';
        if (o.json) {
            JsonObject object;
            if (!o.commandName.empty()) {
                object.add("command", o.commandName);
            }
            object.add("ok", false).add("exitCode", static_cast<int>(kExitUsage));
            out << object.add("error", error).text() << '\n';
        }
        return static_cast<int>(kExitUsage);
    };
    if (!parsed.error.empty()) {
        return usageError(parsed.error);
    }
    if (o.help) {
        out << UsageText();
        return kExitDone;
    }
    // A file that is there but cannot be read is a file failure, found when it is read.
    std::error_code ec;
    if (o.command == Command::Send && !o.inputFile.empty() &&
        !std::filesystem::exists(o.inputFile, ec)) {
        return usageError("no such file: " + o.inputFile);
    }
    return Runner(ctx, op, o, out, err).run();
}

}  // namespace qv::cli
