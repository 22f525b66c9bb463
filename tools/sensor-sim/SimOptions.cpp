/*
 * Turns the command line into Options. Each option that takes a value is looked up in a table of
 * setters that parse, check a range and store, and each flag is looked up in a table of booleans
 * to set. A value may follow as "--opt=value" or as the next argument. After all arguments are
 * read, the combinations are checked: TCP is used unless only a pseudo-terminal was asked for,
 * --strict needs --replay, and --replay takes no faults. usageText returns the help text.
 */
#include "SimOptions.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "ini/Number.h"

namespace qvsim {

namespace {

// Decimal or 0x-prefixed hexadecimal, "010" being ten.
bool parseNumber(const std::string& text, long min, long max, long& out) {
    // On failure out is left unchanged and false is returned.
    const auto value = qv::ParseBoundedNumber(text, min, max, qv::NumberForm::DecimalOrHex);
    if (value) {
        out = static_cast<long>(*value);
    }
    return value.has_value();
}

// Splits on commas, and each field must be a number in 0..0xFFFF. "0,500,1,0" gives the four
// values, while "1,2,3" and "1,2,3,4,5" are rejected by the field count.
bool parseParameterValues(const std::string& text, ParameterValues& out) {
    std::vector<std::uint16_t> fields;
    std::size_t pos = 0;
    while (true) {
        const std::size_t comma = text.find(',', pos);
        long value = 0;
        // When no comma is left, comma - pos wraps to a huge count, so substr takes the rest of
        // the text.
        if (!parseNumber(text.substr(pos, comma - pos), 0, 0xFFFF, value)) {
            return false;
        }
        fields.push_back(static_cast<std::uint16_t>(value));
        if (comma == std::string::npos) {
            break;
        }
        pos = comma + 1;
    }
    if (fields.size() != 4) {
        return false;
    }
    out = {fields[0], fields[1], fields[2], fields[3]};
    return true;
}

}  // namespace

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options options;
    bool tcpGiven = false;

    using Setter = std::function<bool(const std::string&)>;
    // Wraps a bounded parse and an assign step into a Setter. min and max are copied in, and the
    // assign lambdas hold references to locals that outlive the tables, since both live only
    // inside this function.
    auto number = [](long min, long max, auto assign) {
        return Setter([=](const std::string& text) {
            long value = 0;
            if (!parseNumber(text, min, max, value)) {
                return false;
            }
            assign(value);
            return true;
        });
    };
    Faults& f = options.faults;
    // Every setter returns false for a value it refuses, which ends parsing with an error naming
    // the option and the value.
    const std::map<std::string, Setter> withValue = {
        {"--tcp", number(0, 65535,
                         [&](long v) {
                             options.tcpPort = static_cast<int>(v);
                             tcpGiven = true;
                         })},
        {"--bind", [&](const std::string& t) { return !(options.bindAddress = t).empty(); }},
        {"--pty", [&](const std::string& t) { return !(options.ptyPath = t).empty(); }},
        {"--baud",
         [&](const std::string& t) {
             // The rate must be one of the listed rates, and its position in the list becomes the
             // start index: 9600 gives index 0.
             long rate = 0;
             if (!parseNumber(t, 1, 10000000, rate)) {
                 return false;
             }
             const auto it = std::find(qv::kBaudRates.begin(), qv::kBaudRates.end(), rate);
             options.baudIndex = static_cast<int>(it - qv::kBaudRates.begin());
             options.baudGiven = true;
             return it != qv::kBaudRates.end();
         }},
        {"--firmware",
         [&](const std::string& t) { return (options.firmware = t).size() <= kMaxPayload; }},
        {"--serial",
         number(0, 0xFFFF, [&](long v) { options.serial = static_cast<std::uint16_t>(v); })},
        {"--name", [&](const std::string& t) { return (options.name = t).size() <= kMaxPayload; }},
        {"--hw-seed",
         number(0, 0xFFFF, [&](long v) { options.hwSeed = static_cast<std::uint16_t>(v); })},
        {"--eeprom", [&](const std::string& t) { return parseParameterValues(t, options.eeprom); }},
        {"--ram", [&](const std::string& t) { return parseParameterValues(t, options.ram); }},
        {"--max-on-time",
         number(1, 60000, [&](long v) { options.maxOnTime = static_cast<std::uint16_t>(v); })},
        {"--log", [&](const std::string& t) { return !(options.logPath = t).empty(); }},
        {"--replay", [&](const std::string& t) { return !(options.replayPath = t).empty(); }},
        {"--fault-order", number(0, 255, [&](long v) { f.onlyOrder = static_cast<int>(v); })},
        {"--delay", number(0, 600000, [&](long v) { f.delayMs = static_cast<int>(v); })},
        {"--split", number(1, 65536, [&](long v) { f.splitBytes = static_cast<int>(v); })},
        {"--split-gap", number(0, 600000, [&](long v) { f.splitGapMs = static_cast<int>(v); })},
        {"--error-reply", number(qv::kErrorUnknownOrder, qv::kErrorCommunication,
                                 [&](long v) { f.errorReply = static_cast<int>(v); })},
        {"--drop-after", number(1, 1000000, [&](long v) { f.dropAfter = static_cast<int>(v); })},
        {"--garbage", number(1, 1000000, [&](long v) { f.garbage = static_cast<int>(v); })},
        {"--extra", number(1, 1000000, [&](long v) { f.extra = static_cast<int>(v); })},
    };
    // A flag takes no value; "--silent=1" therefore misses this table and also the value table,
    // and is reported as unknown.
    const std::map<std::string, bool*> flags = {
        {"--silent", &f.silent},           {"--bad-header-crc", &f.badHeaderCrc},
        {"--bad-data-crc", &f.badDataCrc}, {"--overlong", &f.overlong},
        {"--help", &options.help},         {"-h", &options.help},
        {"--version", &options.version},   {"--stuck-eeprom", &f.stuckEeprom},
        {"--strict", &options.strict},
    };

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inlineValue;
        // Only arguments starting with "--" are split at '=', so "-h=x" stays whole and is
        // unknown.
        if (const std::size_t eq = arg.find('=');
            arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        if (auto flag = flags.find(arg); flag != flags.end() && !inlineValue) {
            *flag->second = true;
            continue;
        }
        auto setter = withValue.find(arg);
        if (setter == withValue.end()) {
            // The message quotes the argument as typed, including any "=value".
            error = "unknown option: " + std::string(argv[i]);
            return std::nullopt;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return std::nullopt;
            }
            // The next argument is taken as the value even if it looks like an option: "--name
            // --tcp" names the sensor "--tcp".
            inlineValue = argv[++i];
        }
        if (!setter->second(*inlineValue)) {
            error = "bad value for " + arg + ": \"" + *inlineValue + "\"";
            return std::nullopt;
        }
    }
    // TCP is used when --tcp is given, or when --pty is absent.
    options.useTcp = tcpGiven || options.ptyPath.empty();
    if (options.strict && options.replayPath.empty()) {
        error = "--strict compares with a recording: it needs --replay FILE";
        return std::nullopt;
    }
    // The recording answers as the sensor did, faults and all; faults on top of it would make
    // the replay tell of something that never happened.
    const Faults none;
    // A fault counts as given when it differs from a default Faults or is set; every fault option
    // is checked.
    if (!options.replayPath.empty() &&
        (f.onlyOrder || f.silent || f.delayMs != none.delayMs || f.splitBytes != none.splitBytes ||
         f.splitGapMs != none.splitGapMs || f.badHeaderCrc || f.badDataCrc || f.errorReply != 0 ||
         f.dropAfter != 0 || f.overlong || f.garbage != 0 || f.extra != 0 || f.stuckEeprom)) {
        error = "--replay plays the recorded answers as they were; it takes no faults";
        return std::nullopt;
    }
    return options;
}

// Returns the help text shown for --help and -h, as one raw string.
std::string usageText() {
    return R"(Usage: quorvane-sensor-sim [options]

A simulated QUORVANE sensor. It answers the panel's request frames on a TCP port and/or a
pseudo-terminal, one request at a time, with one reply each.

Links (at least one; without --tcp and --pty it listens on TCP port 5000):
  --tcp PORT          listen on TCP PORT; 0 picks a free port. One client at a time; the next
                      one is accepted when the current client has left.
  --bind ADDR         address to listen on (default 127.0.0.1, loopback only).
  --pty PATH          open a pseudo-terminal in raw mode and make PATH a symbolic link to its
                      device. An existing link at PATH is replaced; the link is removed at exit.
  --baud RATE         the rate the sensor starts at: 9600, 19200, 38400, 57600, 115200
                      (default), 230400, 460800 or 921600. On the pseudo-terminal it answers
                      only requests sent at its rate, as read from the terminal's settings at
                      the time the request arrives; others are logged and ignored, as a UART
                      at another rate would see only garbage. With --replay of a recording
                      made on a serial link, the default is the rate the recording names.

Once the links are up, one line is printed to stdout and flushed:
  listening tcp=PORT pty=PATH
with PORT the port actually bound; a part is left out when its link is not used.

Sensor contents:
  --firmware TEXT     identity returned by ReadFirmwareId (7) (default "QUORVANE V1.0.0").
  --serial N          serial number returned by ReadSerialNumber (15) in the reply's
                      parameter (0..65535, default 4711).
  --name TEXT         sensor name returned by ReadSerialNumber as data (default "QV-SIM").
  --hw-seed N         seed of the 512-byte ReadHwInfo (194) block: word i (little-endian)
                      is (N + i * 0x0103) & 0xFFFF, i = 0..255 (default 0x1234).
  --ram M,ON,OFF,OUTS     preset RAM parameters (default 0,500,1,0).
  --eeprom M,ON,OFF,OUTS  preset EEPROM parameters (default 0,500,1,0).
                      Presets are not checked, so implausible values can be staged.
Numbers may be decimal or 0x-prefixed hexadecimal.

Orders: 1 WriteRam, 2 ReadRam, 3 StoreEeprom, 4 LoadEeprom, 7 ReadFirmwareId,
15 ReadSerialNumber, 190 SetBaudrate, 194 ReadHwInfo (request parameter must be 0x5E93).
Normal replies echo the request's order. Other orders get the error reply with code 1; a bad
header CRC, a bad payload CRC or a WriteRam payload that is not 8 bytes gets code 2. Bytes in
front of a 0x55 that starts a valid header are dropped (one error reply per bad header run).

Plausibility check (after WriteRam, and on RAM after LoadEeprom copies EEPROM to RAM): each
implausible field is reset to its default and the reply's parameter is the number reset.
  controlMode  must be 0, 1 or 2        (default 0)
  onTime       must be 1..60000         (default 500)
  offTime      must be 1..60000         (default 1)
  outs         must be <= 0x1F          (default 0)
The EEPROM keeps what it holds; only RAM is corrected.
  --max-on-time MS    a narrower onTime limit, 1..60000 (default 60000), as a sensor of
                      another variant would check.

SetBaudrate (190) takes the index 0..7 (9600, 19200, 38400, 57600, 115200, 230400, 460800,
921600; other values mean 115200). The reply goes out at the old rate; then the pseudo-
terminal is switched to the new rate. Over TCP the index is only remembered and logged.

Faults (each applies to every order unless --fault-order is given):
  --fault-order N     limit the faults to requests with order number N.
  --silent            never answer (the request is logged but not carried out).
  --delay MS          wait MS milliseconds before answering.
  --split N           send the reply in pieces of N bytes ...
  --split-gap MS      ... MS milliseconds apart (default 20).
  --bad-header-crc    corrupt the reply's header CRC.
  --bad-data-crc      corrupt the reply's data CRC (the header CRC stays valid).
  --error-reply 1|2   answer with the error reply of that code instead (order not carried out).
  --drop-after N      close the TCP connection, or hang up the pseudo-terminal (a new one is
                      linked at PATH), after answering N requests on it.
  --overlong          announce 3000 data bytes in a valid header and send 8 + 3000 bytes.
  --garbage N         send N junk bytes (never 0x55) in front of the reply.
  --extra N           send N junk bytes after the reply.
  --stuck-eeprom      answer StoreEeprom (3) normally but keep the EEPROM as it was.

Replay:
  --replay FILE       answer as a recorded sensor did: FILE is a trace written by the panel
                      (Save... in the traffic window, or the file offered beside a hardware
                      info file) or by quorvane-cli --trace, as text or as a pcapng capture
                      (.pcapng), or a support bundle (.zip, from the panel or quorvane-cli
                      bundle) holding one as traffic.txt or traffic.pcapng. Each
                      request is answered as the sensor answered the same request at that
                      point of the recording: the same header and data bytes, bytes beyond the
                      answer, after the recorded delay and in the recorded pieces; silence
                      where the recording timed out; a bad CRC where it had one. A request the
                      recording left out is passed over; a request it does not hold at that
                      point is answered as the simulator would, for the sensor of the
                      recording: its firmware identity, name and serial number, its first
                      parameters read and its hardware block replace --firmware, --name,
                      --serial, --ram, --eeprom and --hw-seed. Where the server closed the
                      connection, the replay closes it too. A new TCP client after the last
                      recorded exchange hears the recording from its start. Every request
                      played prints to stderr which recorded exchange answers it:
                        replay: exchange 3 of 7 (trace line 9): ReadRam: answered after 0.4 ms,
                        16 bytes in 1 piece from 0.4 ms
                      No faults can be added. A file that is not a whole trace is refused with
                      the line at fault (exit code 1); a trace cut off in its last line is
                      played up to there, with a warning. A capture is played only when the
                      panel or quorvane-cli wrote it, and whole; its exchanges are named by
                      packet ("packet 9") in place of the trace line.
  --strict            with --replay: end at the first request that differs from the recorded
                      one at that point, or comes after the recording's end, naming it with the
                      recorded and the received bytes (exit code 3).

Logging:
  Every request received is written to stderr as one line "rx <hex bytes>" (upper-case hex,
  separated by single blanks). Other events go to stderr only.
  --log FILE          also append the "rx" lines to FILE, flushed line by line.

  --help, -h          show this text.
  --version           show the program's version.

SIGINT and SIGTERM end the simulator cleanly (exit code 0).
)";
}

}  // namespace qvsim
