#include "cli/Commands.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "cli/Json.h"
#include "cli/Options.h"
#include "cli/Record.h"
#include "files/FileCommon.h"
#include "files/HwInfoFile.h"
#include "files/ParameterFile.h"
#include "ini/AtomicFile.h"
#include "ini/IniDocument.h"
#include "ini/TextLimits.h"
#include "link/BaudRateChange.h"
#include "link/Connection.h"
#include "link/OpenLink.h"
#include "link/Scan.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "parameters/Transfer.h"
#include "protocol/Traffic.h"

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

constexpr BilingualText kMismatchText{"Aus dem EEPROM zurückgelesen weicht vom Gesendeten ab:",
                                      "Read back from the EEPROM differs from what was sent:"};
constexpr BilingualText kReadLabel{"gelesen", "read"};
constexpr BilingualText kRecordNotWritableText{"Protokoll kann nicht geschrieben werden: ",
                                               "Cannot write the record: "};
constexpr BilingualText kNotARecordLine{"Keine Protokollzeile: Zeile ", "Not a record line: line "};
constexpr BilingualText kRecordsLabel{"Einträge: ", "Records: "};
constexpr BilingualText kSensorsLabel{"Sensoren: ", "Sensors: "};
constexpr BilingualText kPassedLabel{"Bestanden: ", "Passed: "};
constexpr BilingualText kFailedLabel{"Nicht bestanden: ", "Failed: "};
constexpr BilingualText kRepeatedLabel{
    "Seriennummern mehrfach, mit anderem Ergebnis oder an anderem Anschluss:",
    "Serial numbers recorded twice, with other results or on other links:"};
constexpr BilingualText kOnLabel{" an ", " on "};
constexpr BilingualText kPerHourLabel{"Sensoren pro Stunde: ", "Sensors per hour: "};

// Where udev names serial adapters by their maker, model and serial number.
constexpr const char* kSerialByIdDir = "/dev/serial/by-id";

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

Json setJson(const ParameterSet& set) {
    Json o = Json::object();
    for (std::size_t i = 0; i < kParameterItems.size(); ++i) {
        o[kJsonKeys[i]] = static_cast<int>(set.*kParameterItems[i].field);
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
        TrafficLog traffic;
        if (!o_.traceFile.empty()) {
            ctx_.traffic = &traffic;
            if (o_.traceFile == "-") {
                traffic.addListener([this, &traffic](const TrafficEntry& entry) {
                    err_ << FormatTrafficLine(entry, traffic.firstTime()) << '\n';
                    err_.flush();
                });
            }
        }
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
            case Command::Provision:
                code = provision();
                break;
            case Command::Summary:
                code = summary();
                break;
            case Command::Scan:
                code = scan();
                break;
            case Command::None:
                break;
        }
        CloseTcpLink(ctx_);
        CloseSerialLink(ctx_);
        ctx_.traffic = nullptr;
        if (!o_.traceFile.empty() && o_.traceFile != "-") {
            json_["trace"] = o_.traceFile;
            const int written = writeFileAtomically(o_.traceFile, traffic.text());
            if (written != 0) {
                note(WriteFailureText(ctx_.app.language, o_.traceFile, written));
                if (code == kExitDone) {
                    code = kExitFileFailure;
                }
            }
        }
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
        const ConnectOutcome outcome = TryToConnect(
            ctx_, chosenLink(static_cast<std::uint16_t>(o_.baudIndex)), MemoryTarget::Ram);
        const ConnectResult result = reported(outcome);
        if (result == ConnectResult::Connected || result == ConnectResult::ParametersNotRead) {
            json_["firmware"] = ctx_.link.FirmwareId;
            json_["name"] = ctx_.link.SensorName;
            json_["serialNumber"] = static_cast<int>(ctx_.link.SerialNumber);
        }
        return result;
    }

    // Closing a window or going offline is a choice only the window offers: the report alone.
    ConnectResult reported(const ConnectOutcome& outcome) {
        if (!outcome.report.empty()) {
            op_.message(text(kPopupTitle), outcome.report);
        }
        return outcome.result;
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

    // A USB port's driver and, for FTDI, its latency timer; nothing for other ports, so that
    // their lines keep their seven fields.
    static void addDriverColumns(const SerialPortDetails& d, std::string& line, Json& p) {
        if (d.driver.empty()) {
            return;
        }
        const std::string latency =
            d.latencyTimerMs >= 0 ? std::to_string(d.latencyTimerMs) + " ms" : "-";
        line += "\t" + d.driver + "\t" + latency;
        p["driver"] = d.driver;
        p["latencyTimerMs"] = d.latencyTimerMs >= 0 ? Json(d.latencyTimerMs) : Json();
    }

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
        Json found = Json::array();
        for (const Target& t : targets) {
            const std::optional<ScanHit> hit = ScanSerialPort(ctx_, t.port, t.device);
            if (!hit) {
                continue;
            }
            const std::string where = t.device.empty() ? "COM" + std::to_string(t.port) : t.device;
            result(where + "\t" + std::to_string(hit->rate) + "\t" + hit->firmwareId + "\t" +
                   hit->sensorName + "\t" + std::to_string(hit->serialNumber));
            Json j = Json::object();
            j["port"] = where;
            j["rate"] = static_cast<int>(hit->rate);
            j["firmware"] = hit->firmwareId;
            j["name"] = hit->sensorName;
            j["serialNumber"] = static_cast<int>(hit->serialNumber);
            found.push_back(j);
        }
        json_["found"] = found;
        return found.empty() ? kExitLinkFailure : kExitDone;
    }

    int ports() {
        std::vector<int> numbers;
        ctx_.serial.locateCom(numbers, kMaxListedComPorts);
        Json list = Json::array();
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
            Json p = Json::object();
            p["number"] = n;
            p["device"] = d.device;
            p["description"] = d.description;
            p["manufacturer"] = d.manufacturer;
            p["vendorId"] = d.vendorId >= 0 ? Json(d.vendorId) : Json();
            p["productId"] = d.productId >= 0 ? Json(d.productId) : Json();
            p["serialNumber"] = d.serialNumber;
            p["stableName"] = d.stableName;
            addDriverColumns(d, line, p);
            result(line);
            list.push_back(p);
        }
        json_["ports"] = list;
        return kExitDone;
    }

    int identify() {
        const ConnectResult r = connect();
        if (r != ConnectResult::Connected) {
            return exitCodeOf(r);
        }
        const FirmwareIdentity id = SplitFirmwareId(ctx_.link.FirmwareId);
        json_["version"] = id.version();
        result(id.shown());
        result(kSensorLabel + ctx_.link.SensorName);
        result(text(kSerialNumberLabel) + std::to_string(ctx_.link.SerialNumber));
        return kExitDone;
    }

    int get() {
        json_["from"] = memoryName(o_.memory);
        if (const ConnectResult r = connect(); r != ConnectResult::Connected) {
            return exitCodeOf(r);
        }
        const std::optional<ParameterRead> read = ReadParameterSet(ctx_, UseLink(ctx_), o_.memory);
        if (!read) {
            return kExitLinkFailure;
        }
        const ParameterSet set = read->set;
        const int reset = read->reset;
        json_["parameters"] = setJson(set);
        json_["reset"] = reset;
        printSet(set);
        if (!o_.outputFile.empty()) {
            json_["file"] = o_.outputFile;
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
        json_["to"] = memoryName(o_.memory);
        if (!o_.inputFile.empty()) {
            json_["file"] = o_.inputFile;
        }
        ParameterSet sent;
        if (const int refused = parametersToSend(sent); refused != kExitDone) {
            return refused;
        }
        json_["sent"] = setJson(sent);
        if (const ConnectResult r = connect(); r != ConnectResult::Connected) {
            return exitCodeOf(r);
        }
        const std::optional<ReadBack> back = writeAndReadBack(sent, o_.memory);
        if (!back) {
            return kExitLinkFailure;
        }
        const ParameterSet& now = back->now;
        const bool kept = back->resets == 0 && sameSet(sent, now);
        json_["readBack"] = setJson(now);
        json_["kept"] = kept;
        json_["reset"] = back->resets;
        printSet(now);
        if (kept) {
            result(text(kKeptText));
            return kExitDone;
        }
        result(text(kResetText) + differences(sent, now, kNowLabel, nullptr));
        return kExitParametersReset;
    }

    struct ReadBack {
        ParameterSet now;
        int resets = 0;  // fields the sensor's plausibility check reset, on write and on read
    };

    // Writes `sent` to the memory target and reads it back from there (from the EEPROM through
    // the sensor's own load); nothing when an exchange failed, which has been reported.
    std::optional<ReadBack> writeAndReadBack(const ParameterSet& sent, MemoryTarget target) {
        Link& link = UseLink(ctx_);
        const std::optional<std::uint16_t> resetOnWrite =
            WriteParameterSet(ctx_, link, sent, target);
        if (!resetOnWrite) {
            return std::nullopt;
        }
        const std::optional<ParameterRead> read = ReadParameterSet(ctx_, link, target);
        if (!read) {
            return std::nullopt;
        }
        return ReadBack{read->set, *resetOnWrite + read->reset};
    }

    // " TAG (sent S, now N)" for each item that differs; their JSON names go to `keys`.
    std::string differences(const ParameterSet& sent, const ParameterSet& now,
                            const BilingualText& nowLabel, std::vector<std::string>* keys) {
        std::string changes;
        for (std::size_t i = 0; i < kParameterItems.size(); ++i) {
            const ParameterItem& item = kParameterItems[i];
            if (sent.*item.field != now.*item.field) {
                if (keys != nullptr) {
                    keys->push_back(kJsonKeys[i]);
                }
                changes += std::string(" ") + item.tag + " (" + text(kSentLabel) + " " +
                           std::to_string(sent.*item.field) + ", " + text(nowLabel) + " " +
                           std::to_string(now.*item.field) + ")";
            }
        }
        return changes;
    }

    int hwInfo() {
        json_["file"] = o_.outputFile;
        if (const ConnectResult r = connect(); r != ConnectResult::Connected) {
            return exitCodeOf(r);
        }
        op_.chooseFile(o_.outputFile);
        switch (GenerateHWInfoFile(ctx_, UseLink(ctx_))) {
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
        json_["baudRate"] = static_cast<std::int64_t>(rate);
        if (const ConnectResult r = connect(); r != ConnectResult::Connected) {
            return exitCodeOf(r);
        }
        const LinkSettings chosen = chosenLink(static_cast<std::uint16_t>(o_.newBaudIndex));
        if (const ConnectResult r = reported(ChangeBaudrate(ctx_, chosen, MemoryTarget::Ram));
            r != ConnectResult::Connected) {
            return exitCodeOf(r);
        }
        result(text(kBaudrateText) + std::to_string(rate));
        if (!o_.store) {
            json_["stored"] = false;
            if (!o_.quiet) {
                for (const std::string& line : SplitLines(text(kConfirmBaudrateText))) {
                    note(line);
                }
            }
            return kExitDone;
        }
        // What RAM holds now goes to the EEPROM unchanged, and the rate with it.
        Link& link = UseLink(ctx_);
        const std::optional<ParameterRead> ram = ReadParameterSet(ctx_, link, MemoryTarget::Ram);
        if (!ram) {
            return kExitLinkFailure;
        }
        const std::optional<std::uint16_t> reset =
            WriteParameterSet(ctx_, link, ram->set, MemoryTarget::Eeprom);
        if (!reset) {
            return kExitLinkFailure;
        }
        json_["stored"] = true;
        result(text(kStoredText));
        return *reset > 0 ? kExitParametersReset : kExitDone;
    }

    // The link as the record names it: host:port, or the serial device.
    std::string linkName() {
        if (o_.link == LinkKind::Tcp) {
            const bool ipv6 = o_.host.find(':') != std::string::npos;
            return (ipv6 ? "[" + o_.host + "]" : o_.host) + ":" + std::to_string(o_.tcpPort);
        }
        if (o_.comDevice.empty()) {
            const std::string device = ctx_.serial.describeCom(o_.comPort).device;
            return device.empty() ? "COM" + std::to_string(o_.comPort) : device;
        }
        // A /dev/serial/by-id link is recorded as the device it leads to; the link itself goes
        // into stableName.
        std::error_code ec;
        const std::filesystem::path device = std::filesystem::canonical(o_.comDevice, ec);
        return ec ? o_.comDevice : device.string();
    }

    // The serial device's name in /dev/serial/by-id, which stays with the adapter when the
    // system numbers its ports anew; null over TCP or when it has none.
    Json stableLinkName() {
        if (o_.link != LinkKind::Serial) {
            return Json();
        }
        if (o_.comDevice.empty()) {
            const std::string stable = ctx_.serial.describeCom(o_.comPort).stableName;
            return stable.empty() ? Json() : Json(stable);
        }
        namespace fs = std::filesystem;
        std::error_code ec;
        if (fs::path(o_.comDevice).parent_path() == kSerialByIdDir) {
            return o_.comDevice;
        }
        for (fs::directory_iterator it(kSerialByIdDir, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code same;
            if (fs::equivalent(it->path(), o_.comDevice, same) && !same) {
                return it->path().string();
            }
        }
        return Json();
    }

    // One sensor of a line: what its EEPROM held, the file's values written and stored, the
    // EEPROM read back and compared; then the record's line. The record is opened first, so that
    // a sensor is never provisioned without a trace.
    int provision() {
        const auto started = std::chrono::steady_clock::now();
        const auto startedAt = std::chrono::system_clock::now();
        json_["file"] = o_.inputFile;
        json_["record"] = o_.recordFile;
        RecordFile record;
        if (const std::string why = record.open(o_.recordFile); !why.empty()) {
            note(text(kRecordNotWritableText) + o_.recordFile + " (" + why + ")");
            return kExitFileFailure;
        }
        Json entry = Json::object();
        entry["time"] = IsoUtc(startedAt);
        entry["link"] = linkName();
        entry["stableName"] = stableLinkName();
        Json values = Json::object();
        std::vector<std::string> resetItems;
        const int code = provisionSteps(values, resetItems);
        const char* outcome = "failed";
        if (code == kExitDone) {
            outcome = "ok";
        } else if (code == kExitParametersReset) {
            outcome = "reset-by-sensor";
        } else if (code == kExitReadBackDiffers) {
            outcome = "mismatch";
        } else if (code == kExitFirmwareRefused) {
            outcome = "refused-firmware";
        }
        for (const char* key : {"firmware", "name", "serialNumber"}) {
            entry[key] = json_.contains(key) ? json_[key] : Json();
        }
        if (code == kExitFirmwareRefused && !ctx_.link.FirmwareId.empty()) {
            entry["firmware"] = ctx_.link.FirmwareId;
        }
        for (const char* key : {"before", "sent", "readBack"}) {
            entry[key] = values.contains(key) ? values[key] : Json();
        }
        entry["result"] = outcome;
        entry["reset"] = resetItems;
        entry["report"] = code == kExitDone ? std::vector<std::string>{} : report();
        entry["exitCode"] = code;
        entry["durationMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - started)
                                  .count();
        json_["result"] = outcome;
        if (const std::string why = record.append(JsonText(entry)); !why.empty()) {
            note(text(kRecordNotWritableText) + o_.recordFile + " (" + why + ")");
            return code == kExitDone ? static_cast<int>(kExitFileFailure) : code;
        }
        return code;
    }

    int provisionSteps(Json& values, std::vector<std::string>& resetItems) {
        ParameterSet sent;
        if (const int refused = parametersToSend(sent); refused != kExitDone) {
            return refused;
        }
        if (const ConnectResult r = connect(); r != ConnectResult::Connected) {
            return exitCodeOf(r);
        }
        const std::optional<ParameterRead> before =
            ReadParameterSet(ctx_, UseLink(ctx_), MemoryTarget::Eeprom);
        if (!before) {
            return kExitLinkFailure;
        }
        values["before"] = setJson(before->set);
        json_["before"] = values["before"];
        values["sent"] = setJson(sent);
        json_["sent"] = values["sent"];
        const std::optional<ReadBack> back = writeAndReadBack(sent, MemoryTarget::Eeprom);
        if (!back) {
            return kExitLinkFailure;
        }
        const ParameterSet& now = back->now;
        values["readBack"] = setJson(now);
        json_["readBack"] = values["readBack"];
        printSet(now);
        const std::string changes =
            differences(sent, now, back->resets > 0 ? kNowLabel : kReadLabel, &resetItems);
        json_["reset"] = resetItems;
        if (changes.empty()) {
            result(text(kKeptText));
            return kExitDone;
        }
        // A value that differs without the sensor's word for it is no plausibility reset: the
        // EEPROM did not keep what it was given.
        if (back->resets > 0) {
            result(text(kResetText) + changes);
            return kExitParametersReset;
        }
        resetItems.clear();
        json_["reset"] = resetItems;
        result(text(kMismatchText) + changes);
        return kExitReadBackDiffers;
    }

    int summary() {
        json_["record"] = o_.recordFile;
        std::ifstream in(o_.recordFile, std::ios::binary);
        std::error_code ec;
        if (!in || std::filesystem::is_directory(o_.recordFile, ec)) {
            note(text(kCannotReadText) + o_.recordFile);
            return kExitFileFailure;
        }
        const RecordSummary s = SummarizeRecord(in);
        int failed = 0;
        Json failures = Json::object();
        for (const auto& [kind, count] : s.failures) {
            failed += count;
            failures[kind] = count;
        }
        result(text(kRecordsLabel) + std::to_string(s.records));
        result(text(kSensorsLabel) + std::to_string(s.sensors));
        result(text(kPassedLabel) + std::to_string(s.passed));
        result(text(kFailedLabel) + std::to_string(failed));
        for (const auto& [kind, count] : s.failures) {
            result("  " + kind + ": " + std::to_string(count));
        }
        Json repeated = Json::array();
        if (!s.repeated.empty()) {
            result(text(kRepeatedLabel));
        }
        for (const auto& [serial, entries] : s.repeated) {
            std::string line = "  " + std::to_string(serial) + ":";
            Json records = Json::array();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                line +=
                    (i == 0 ? " " : ", ") + entries[i].result + text(kOnLabel) + entries[i].link;
                records.push_back(Json{{"result", entries[i].result}, {"link", entries[i].link}});
            }
            result(line);
            repeated.push_back(Json{{"serialNumber", serial}, {"records", records}});
        }
        const long perHour = s.sensorsPerHour ? std::lround(*s.sensorsPerHour) : 0;
        result(text(kPerHourLabel) + (s.sensorsPerHour ? std::to_string(perHour) : "-"));
        json_["records"] = s.records;
        json_["sensors"] = s.sensors;
        json_["passed"] = s.passed;
        json_["failed"] = failed;
        json_["failures"] = failures;
        json_["repeated"] = repeated;
        json_["sensorsPerHour"] = s.sensorsPerHour ? Json(perHour) : Json();
        json_["unreadableLines"] = s.unreadableLines;
        for (const int line : s.unreadableLines) {
            note(text(kNotARecordLine) + std::to_string(line));
        }
        return s.unreadableLines.empty() ? kExitDone : kExitFileFailure;
    }

    // The report: what the status box and the pop-ups said during the run, then this program's
    // own lines. On failure it goes to stderr; with --json it is part of the object.
    std::vector<std::string> report() {
        const std::vector<std::string> status = op_.takeStatusLines();
        const std::vector<std::string> messages = op_.takeMessageLines();
        transcript_.insert(transcript_.end(), status.begin(), status.end());
        transcript_.insert(transcript_.end(), messages.begin(), messages.end());
        std::vector<std::string> lines = transcript_;
        lines.insert(lines.end(), notes_.begin(), notes_.end());
        return lines;
    }

    int finish(int code) {
        const std::vector<std::string> lines = report();
        if (o_.json) {
            Json object = Json::object();
            object["command"] = o_.commandName;
            object["ok"] = code == kExitDone;
            object["exitCode"] = code;
            for (const auto& [key, value] : json_.items()) {
                object[key] = value;
            }
            object["report"] = lines;
            out_ << JsonText(object) << '\n';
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
    Json json_ = Json::object();
    std::vector<std::string> notes_;
    std::vector<std::string> transcript_;  // what the operator was told, taken so far
};

}  // namespace

int Run(Context& ctx, CliOperator& op, const std::vector<std::string>& args, int defaultLanguage,
        std::ostream& out, std::ostream& err) {
    const ParseResult parsed = ParseArguments(args, defaultLanguage);
    const Options& o = parsed.options;
    auto usageError = [&](const std::string& error) {
        err << "quorvane-cli: " << error << '\n';
        if (o.json) {
            Json object = Json::object();
            if (!o.commandName.empty()) {
                object["command"] = o.commandName;
            }
            object["ok"] = false;
            object["exitCode"] = static_cast<int>(kExitUsage);
            object["error"] = error;
            out << JsonText(object) << '\n';
        }
        return static_cast<int>(kExitUsage);
    };
    if (!parsed.error.empty()) {
        return usageError(parsed.error);
    }
    if (o.help) {
        out << (o.command == Command::None ? std::string(UsageText())
                                           : CommandUsageText(o.commandName));
        return kExitDone;
    }
    if (o.version) {
        out << VersionText();
        return kExitDone;
    }
    // A file that is there but cannot be read is a file failure, found when it is read.
    std::error_code ec;
    if ((o.command == Command::Send || o.command == Command::Provision) && !o.inputFile.empty() &&
        !std::filesystem::exists(o.inputFile, ec)) {
        return usageError("no such file: " + o.inputFile);
    }
    if (o.command == Command::Summary && !std::filesystem::exists(o.recordFile, ec)) {
        return usageError("no such file: " + o.recordFile);
    }
    return Runner(ctx, op, o, out, err).run();
}

}  // namespace qv::cli
