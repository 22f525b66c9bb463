#include <pwd.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/RecordFile.h"
#include "cli/RecordTime.h"
#include "cli/Sha256.h"
#include "cli/WriteVerdict.h"
#include "cli/commands/Families.h"
#include "cli/commands/Ports.h"
#include "core/SerialPortName.h"
#include "files/FileCommon.h"
#include "files/ParameterFile.h"
#include "ini/IniDocument.h"
#include "ini/TextLimits.h"
#include "link/OpenLink.h"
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
constexpr BilingualText kMismatchText{"Aus dem EEPROM zurückgelesen weicht vom Gesendeten ab:",
                                      "Read back from the EEPROM differs from what was sent:"};
constexpr BilingualText kReadLabel{"gelesen", "read"};
constexpr BilingualText kRamMismatchText{"Aus dem RAM zurückgelesen weicht vom Gesendeten ab:",
                                         "Read back from the RAM differs from what was sent:"};
// After kResetText when the values read back equal those sent all the same: the count.
constexpr BilingualText kResetButSameText{" Wert(e), zurückgelesen wie gesendet.",
                                          " value(s), read back as sent."};
constexpr BilingualText kRecordNotWritableText{"Protokoll kann nicht geschrieben werden: ",
                                               "Cannot write the record: "};

constexpr BilingualText kHwInfoKind{"eine Hardware-Info-Datei", "a hardware info file"};
constexpr BilingualText kSettingsKind{"eine Panel-Einstellungsdatei", "a panel settings file"};
constexpr BilingualText kNotParameterText{", keine Parameter-Datei; ", ", not a parameter file; "};
constexpr BilingualText kForceComparesText{"mit --force wird sie trotzdem verglichen",
                                           "--force compares it anyway"};
constexpr BilingualText kForceSendsText{"mit --force wird sie trotzdem gesendet",
                                        "--force sends it anyway"};

Json setJson(const ParameterSet& set) {
    return ParameterSetJson(set);
}

// "TAG = value", a line for each item.
std::vector<std::string> setLines(const ParameterSet& set) {
    std::vector<std::string> lines;
    for (const Parameter& item : kParameters) {
        lines.push_back(std::string(item.fileItem) + " = " + std::to_string(set.*item.member));
    }
    return lines;
}

const char* memoryName(MemoryTarget m) {
    return m == MemoryTarget::Eeprom ? "eeprom" : "ram";
}

// The set a send writes: from the parameter file, checked as the panel checks it, or from the
// four values. Gives the exit code of a refusal, or kExitDone.
ExitCode parametersToSend(Session& session, ParameterSet& set) {
    const Options& o = session.options();
    if (o.inputFile.empty()) {
        set = ParameterSet{*o.mode, *o.onTime, *o.offTime, *o.outs};
        return kExitDone;
    }
    return ReadParameterFileOption(session, set);
}

}  // namespace

Json ParameterSetJson(const ParameterSet& set) {
    Json o = Json::object();
    for (const Parameter& item : kParameters) {
        o[item.jsonKey] = static_cast<int>(set.*item.member);
    }
    return o;
}

std::string NotAParameterFileText(int language, const std::string& path, FileKind kind,
                                  bool compares) {
    const bool german = language == LANGUAGE_GERMAN;
    std::string text = path + (german ? " ist " : " is ");
    if (kind == FileKind::HardwareInfo || kind == FileKind::PanelSettings) {
        text += (kind == FileKind::HardwareInfo ? kHwInfoKind : kSettingsKind).in(language);
        text += kNotParameterText.in(language);
    } else {
        text += german ? "keine Parameter-Datei; " : "not a parameter file; ";
    }
    return text + (compares ? kForceComparesText : kForceSendsText).in(language);
}

ExitCode ReadParameterFileOption(Session& session, ParameterSet& set) {
    const Options& o = session.options();
    IniDocument doc;
    if (doc.readFromFile(o.inputFile) != 0) {
        session.note(session.text(kCannotReadText) + o.inputFile);
        return kExitFileFailure;
    }
    // The panel would ask whether to go on; the tool names the file's kind and its option.
    const FileKind kind = KindOfFile(doc);
    if (kind != FileKind::Parameter && !o.force) {
        session.note(NotAParameterFileText(session.ctx().app.language, o.inputFile, kind,
                                           o.command == Command::Diff));
        return kExitFileFailure;
    }
    const ParameterFileContents contents = AcquireParaFromIniHandle(doc);
    // The panel's questions, in its order; --force answers them Yes, without it the first is
    // answered No.
    bool accepted = true;
    for (const auto& [matches, question] :
         {std::pair{contents.typeMatches, &kNotAParameterFileQuestion},
          std::pair{contents.versionMatches, &kVersionMismatchQuestion}}) {
        if (accepted && !matches) {
            session.op().message(session.text(kPopupTitle), session.text(*question));
            accepted = o.force;
        }
    }
    if (!accepted) {
        session.note(session.text(kForceHint));
        return kExitFileFailure;
    }
    if (const std::string missing = MissingItemsText(session.ctx().app.language, contents);
        !missing.empty()) {
        session.op().message(session.text(kPopupTitle), missing);
        if (!o.force) {
            session.note(session.text(kForceHint));
            return kExitFileFailure;
        }
    }
    set = contents.set;
    return kExitDone;
}

namespace {

struct ReadBack {
    ParameterSet now;
    int resets = 0;  // fields the sensor's plausibility check reset, on write and on read
};

// Writes `sent` to the memory target and reads it back from there (from the EEPROM through the
// sensor's own load); nothing when an exchange failed, which has been reported.
std::optional<ReadBack> writeAndReadBack(Context& ctx, const ParameterSet& sent,
                                         MemoryTarget target) {
    Link& link = CurrentLink(ctx);
    const std::optional<std::uint16_t> resetOnWrite = WriteParameterSet(ctx, link, sent, target);
    if (!resetOnWrite) {
        return std::nullopt;
    }
    const std::optional<ParameterRead> read = ReadParameterSet(ctx, link, target);
    if (!read) {
        return std::nullopt;
    }
    return ReadBack{read->set, *resetOnWrite + read->reset};
}

// " TAG (sent S, now N)" for each item that differs; their JSON names go to `keys`.
std::string differences(const Session& session, const ParameterSet& sent, const ParameterSet& now,
                        const BilingualText& nowLabel, std::vector<std::string>* keys) {
    std::string changes;
    for (const Parameter& item : kParameters) {
        if (sent.*item.member != now.*item.member) {
            if (keys != nullptr) {
                keys->push_back(item.jsonKey);
            }
            changes += std::string(" ") + item.fileItem + " (" + session.text(kSentLabel) + " " +
                       std::to_string(sent.*item.member) + ", " + session.text(nowLabel) + " " +
                       std::to_string(now.*item.member) + ")";
        }
    }
    return changes;
}

// The link as the record names it: host:port, or the serial device.
std::string linkName(Session& session) {
    const Options& o = session.options();
    if (o.link == LinkKind::Tcp) {
        const bool ipv6 = o.host.find(':') != std::string::npos;
        return (ipv6 ? "[" + o.host + "]" : o.host) + ":" + std::to_string(o.tcpPort);
    }
    if (o.comDevice.empty()) {
        const std::string device = session.ctx().serial.describeCom(o.comPort).device;
        return SerialPortName(o.comPort, device);
    }
    // A /dev/serial/by-id link is recorded as the device it leads to; the link itself goes into
    // stableName.
    std::error_code ec;
    const std::filesystem::path device = std::filesystem::canonical(o.comDevice, ec);
    return ec ? o.comDevice : device.string();
}

// The serial device's name in /dev/serial/by-id, which stays with the adapter when the system
// numbers its ports anew; null over TCP or when it has none.
Json stableLinkName(Session& session) {
    const Options& o = session.options();
    if (o.link != LinkKind::Serial) {
        return Json();
    }
    SerialPorts& ports = session.ctx().serial;
    if (o.comDevice.empty()) {
        const std::string stable = ports.describeCom(o.comPort).stableName;
        return stable.empty() ? Json() : Json(stable);
    }
    const std::optional<std::string> stable = StableNameOfDevice(ports, o.comDevice);
    return stable ? Json(*stable) : Json();
}

// The verdict's line and exit code, the same for send and provision. The items the sensor
// reset go to `resetItems`.
ExitCode judged(Session& session, WriteVerdict verdict, const ParameterSet& sent,
                const ParameterSet& now, int resets, MemoryTarget target,
                std::vector<std::string>& resetItems) {
    Output& output = session.output();
    switch (verdict) {
        case WriteVerdict::Kept:
            output.line(session.text(kKeptText));
            return kExitDone;
        case WriteVerdict::ResetBySensor: {
            const std::string changes = differences(session, sent, now, kNowLabel, &resetItems);
            const std::string line =
                session.text(kResetText) +
                (changes.empty() ? " " + std::to_string(resets) + session.text(kResetButSameText)
                                 : changes);
            output.line(line);
            // The verdict is also the reason of the failure: in the report, on stderr and in
            // the record.
            session.note(line);
            return kExitParametersReset;
        }
        case WriteVerdict::ReadBackDiffers: {
            const std::string line =
                session.text(target == MemoryTarget::Eeprom ? kMismatchText : kRamMismatchText) +
                differences(session, sent, now, kReadLabel, nullptr);
            output.line(line);
            session.note(line);
            return kExitReadBackDiffers;
        }
    }
    return kExitReadBackDiffers;
}

ExitCode provisionSteps(Session& session, Json& values) {
    Context& ctx = session.ctx();
    Output& output = session.output();
    ParameterSet sent;
    if (const ExitCode refused = parametersToSend(session, sent); refused != kExitDone) {
        return refused;
    }
    if (const ConnectResult r = session.connect(); r != ConnectResult::Connected) {
        return ExitCodeOf(r);
    }
    const std::optional<ParameterRead> before =
        ReadParameterSet(ctx, CurrentLink(ctx), MemoryTarget::Eeprom);
    if (!before) {
        return kExitLinkFailure;
    }
    values["before"] = setJson(before->set);
    output.value("before", values["before"]);
    values["sent"] = setJson(sent);
    output.value("sent", values["sent"]);
    const std::optional<ReadBack> back = writeAndReadBack(ctx, sent, MemoryTarget::Eeprom);
    if (!back) {
        return kExitLinkFailure;
    }
    const ParameterSet& now = back->now;
    values["readBack"] = setJson(now);
    output.field("readBack", values["readBack"], setLines(now));
    std::vector<std::string> resetItems;
    const ExitCode code = judged(session, JudgeWrite(back->resets, sent, now), sent, now,
                                 back->resets, MemoryTarget::Eeprom, resetItems);
    values["reset"] = back->resets;
    values["resetItems"] = resetItems;
    output.value("reset", values["reset"]);
    output.value("resetItems", values["resetItems"]);
    return code;
}

// The name of this machine, for the record.
Json hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return Json();
    }
    return Utf8Prefix(name, sizeof name);
}

// The login name of the user the tool runs as, for the record.
Json loginName() {
    const passwd* user = ::getpwuid(::geteuid());
    if (user == nullptr || user->pw_name == nullptr || user->pw_name[0] == '\0') {
        return Json();
    }
    return std::string(user->pw_name);
}

}  // namespace

ExitCode RunGet(Session& session) {
    const Options& o = session.options();
    Output& output = session.output();
    Context& ctx = session.ctx();
    output.value("from", memoryName(o.memory));
    if (const ConnectResult r = session.connect(); r != ConnectResult::Connected) {
        return ExitCodeOf(r);
    }
    const std::optional<ParameterRead> read = ReadParameterSet(ctx, CurrentLink(ctx), o.memory);
    if (!read) {
        return kExitLinkFailure;
    }
    const ParameterSet set = read->set;
    const int reset = read->reset;
    output.field("parameters", setJson(set), setLines(set));
    output.value("reset", reset);
    if (!o.outputFile.empty()) {
        output.value("file", o.outputFile);
        const int written = WriteParameterFile(o.outputFile, set);
        if (written != 0) {
            session.note(WriteFailureText(ctx.app.language, o.outputFile, written));
            return kExitFileFailure;
        }
    }
    return reset > 0 ? kExitParametersReset : kExitDone;
}

ExitCode RunSend(Session& session) {
    const Options& o = session.options();
    Output& output = session.output();
    output.value("to", memoryName(o.memory));
    if (!o.inputFile.empty()) {
        output.value("file", o.inputFile);
    }
    ParameterSet sent;
    if (const ExitCode refused = parametersToSend(session, sent); refused != kExitDone) {
        return refused;
    }
    output.value("sent", setJson(sent));
    if (const ConnectResult r = session.connect(); r != ConnectResult::Connected) {
        return ExitCodeOf(r);
    }
    const std::optional<ReadBack> back = writeAndReadBack(session.ctx(), sent, o.memory);
    if (!back) {
        return kExitLinkFailure;
    }
    const ParameterSet& now = back->now;
    const WriteVerdict verdict = JudgeWrite(back->resets, sent, now);
    output.field("readBack", setJson(now), setLines(now));
    output.value("kept", verdict == WriteVerdict::Kept);
    output.value("reset", back->resets);
    std::vector<std::string> resetItems;
    const ExitCode code = judged(session, verdict, sent, now, back->resets, o.memory, resetItems);
    output.value("resetItems", resetItems);
    return code;
}

namespace {

// The record's line as far as it is known before the sensor is touched.
Json recordHead(Session& session, std::chrono::system_clock::time_point startedAt) {
    const Options& o = session.options();
    Json entry = Json::object();
    entry["schemaVersion"] = kSchemaVersion;
    entry["time"] = IsoUtc(startedAt);
    entry["endTime"] = Json();  // when the run ends
    entry["link"] = linkName(session);
    entry["stableName"] = stableLinkName(session);
    entry["station"] = o.station.empty() ? hostName() : Json(o.station);
    entry["operator"] = o.operatorName.empty() ? loginName() : Json(o.operatorName);
    entry["programVersion"] = QV_VERSION;
    entry["file"] = o.inputFile;
    const std::optional<std::string> digest = FileSha256Hex(o.inputFile);
    entry["fileSha256"] = digest ? Json(*digest) : Json();
    return entry;
}

// The record's result of a run that ended with `code`.
const char* outcomeOf(ExitCode code) {
    if (code == kExitDone) {
        return "ok";
    }
    if (code == kExitParametersReset) {
        return "reset-by-sensor";
    }
    if (code == kExitReadBackDiffers) {
        return "mismatch";
    }
    if (code == kExitFirmwareRefused) {
        return "refused-firmware";
    }
    return "failed";
}

}  // namespace

// One sensor of a line: what its EEPROM held, the file's values written and stored, the EEPROM
// read back and compared; then the record's line. The record is opened first, so that a sensor
// is never provisioned without a trace.
ExitCode RunProvision(Session& session) {
    const auto started = std::chrono::steady_clock::now();
    const auto startedAt = std::chrono::system_clock::now();
    const Options& o = session.options();
    Output& output = session.output();
    output.value("file", o.inputFile);
    output.value("record", o.recordFile);
    RecordFile record;
    if (const std::string why = record.open(o.recordFile); !why.empty()) {
        session.note(session.text(kRecordNotWritableText) + o.recordFile + " (" + why + ")");
        return kExitFileFailure;
    }
    Json entry = recordHead(session, startedAt);
    Json values = Json::object();
    const ExitCode code = provisionSteps(session, values);
    const char* outcome = outcomeOf(code);
    for (const char* key : {"firmware", "name", "serialNumber"}) {
        entry[key] = output.reported(key);
    }
    const std::string& firmware = session.ctx().link.FirmwareId;
    if (code == kExitFirmwareRefused && !firmware.empty()) {
        entry["firmware"] = firmware;
    }
    for (const char* key : {"before", "sent", "readBack"}) {
        entry[key] = values.contains(key) ? values[key] : Json();
    }
    entry["result"] = outcome;
    // Null when the values were not read back.
    for (const char* key : {"reset", "resetItems"}) {
        entry[key] = values.contains(key) ? values[key] : Json();
    }
    entry["report"] = code == kExitDone ? std::vector<std::string>{} : session.report();
    entry["exitCode"] = static_cast<int>(code);
    entry["durationMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
    entry["endTime"] = IsoUtc(std::chrono::system_clock::now());
    output.value("result", outcome);
    if (const std::string why = record.append(JsonText(entry)); !why.empty()) {
        session.note(session.text(kRecordNotWritableText) + o.recordFile + " (" + why + ")");
        return code == kExitDone ? kExitFileFailure : code;
    }
    return code;
}

}  // namespace qv::cli
