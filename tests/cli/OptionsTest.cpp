/*
 * Tests ParseArguments as the tool calls it: the link, the command and the command's options may
 * come in any order, and a list that is taken fills the Options of the ParseResult, while a list
 * that is not yields one exact message in its error. Parameterized tables cover the link forms and
 * the refusals; single tests cover send, provision, summary, set-baud and scan. Last come
 * LanguageFromLocale, which picks the language from the locale variables, the JSON text helpers
 * and SplitLines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliOperator.h"
#include "cli/Json.h"
#include "cli/Options.h"

namespace qv::cli {
namespace {

// The vector is taken by value so the brace lists of the tests bind to it; the language is fixed
// to English so every expected error is the English text.
ParseResult parse(std::vector<std::string> args) {
    return ParseArguments(args, LANGUAGE_ENGLISH);
}

// Here the command and its options come before the link, and the parser still fills both; -o sets
// outputFile and --json sets json.
TEST(CliOptions, LinkAndCommandInAnyOrder) {
    const ParseResult r = parse(
        {"get", "--from", "eeprom", "--tcp", "sensor-7.local:5017", "-o", "set.ini", "--json"});
    ASSERT_EQ(r.error, "");
    const Options& o = r.options;
    EXPECT_EQ(o.command, Command::Get);
    EXPECT_EQ(o.link, LinkKind::Tcp);
    EXPECT_EQ(o.host, "sensor-7.local");
    // A port after the host replaces the default of 5000.
    EXPECT_EQ(o.tcpPort, 5017);
    EXPECT_EQ(o.memory, MemoryTarget::Eeprom);
    EXPECT_EQ(o.outputFile, "set.ini");
    EXPECT_TRUE(o.json);
}

// The fields of Options a link list must set; the side not used keeps its defaults, so each case
// also pins them: tcpPort 5000 for serial, comPort 0 and empty comDevice for TCP, and baudIndex 4
// when no --baud is given.
struct LinkCase {
    const char* name;
    std::vector<std::string> args;
    LinkKind link;
    std::string host;
    int tcpPort;
    int comPort;
    std::string comDevice;
    int baudIndex;
};

class CliLinkOptions : public ::testing::TestWithParam<LinkCase> {};

// "identify" is appended so each list has a command that needs a link; ASSERT stops on a refusal,
// so the fields are compared only for a taken list.
TEST_P(CliLinkOptions, AreUnderstood) {
    const LinkCase& c = GetParam();
    std::vector<std::string> args = c.args;
    args.push_back("identify");
    const ParseResult r = parse(args);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.link, c.link);
    EXPECT_EQ(r.options.host, c.host);
    EXPECT_EQ(r.options.tcpPort, c.tcpPort);
    EXPECT_EQ(r.options.comPort, c.comPort);
    EXPECT_EQ(r.options.comDevice, c.comDevice);
    // baudIndex uses the indices of ParseBaudRate: 9600 is 0, 921600 is 7, and 4 is what these
    // cases show without --baud.
    EXPECT_EQ(r.options.baudIndex, c.baudIndex);
}

// The cases cover the inline form "--tcp=host:1", a bracketed IPv6 host, the highest COM number
// and device paths; a --serial value that is not a number lands in comDevice while comPort stays
// 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliLinkOptions,
    ::testing::Values(
        LinkCase{"TcpDefaultPort",
                 {"--tcp", "192.168.0.17"},
                 LinkKind::Tcp,
                 "192.168.0.17",
                 5000,
                 0,
                 "",
                 4},
        LinkCase{"TcpInlineValue", {"--tcp=host:1"}, LinkKind::Tcp, "host", 1, 0, "", 4},
        LinkCase{"TcpIpv6", {"--tcp", "[::1]:65535"}, LinkKind::Tcp, "::1", 65535, 0, "", 4},
        LinkCase{"SerialNumber", {"--serial", "33"}, LinkKind::Serial, "", 5000, 33, "", 4},
        LinkCase{"SerialHighest",
                 {"--serial", "255", "--baud", "9600"},
                 LinkKind::Serial,
                 "",
                 5000,
                 255,
                 "",
                 0},
        LinkCase{"SerialDevice",
                 {"--serial", "/dev/serial/by-id/usb-x", "--baud", "921600"},
                 LinkKind::Serial,
                 "",
                 5000,
                 0,
                 "/dev/serial/by-id/usb-x",
                 7},
        LinkCase{"SerialRelativeDevice",
                 {"--serial", "ttyUSB0"},
                 LinkKind::Serial,
                 "",
                 5000,
                 0,
                 "ttyUSB0",
                 4}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

// send takes its parameter file as the argument after the command, with --to choosing the memory.
// With the four values instead, each is parsed as decimal or 0x hex, so "0xFFFF" is 65535 and
// "0x1f" is 31.
TEST(CliOptions, SendTakesAFileOrAllFourValues) {
    const ParseResult file = parse({"--tcp", "h", "send", "--to", "eeprom", "line3.ini"});
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.options.inputFile, "line3.ini");
    EXPECT_EQ(file.options.memory, MemoryTarget::Eeprom);

    const ParseResult values = parse(
        {"--tcp", "h", "send", "--mode", "2", "--on", "0xFFFF", "--off", "0", "--outs", "0x1f"});
    ASSERT_EQ(values.error, "");
    EXPECT_EQ(values.options.mode, 2);
    EXPECT_EQ(values.options.onTime, 65535);
    EXPECT_EQ(values.options.offTime, 0);
    EXPECT_EQ(values.options.outs, 31);
    // Without --to, send writes to RAM.
    EXPECT_EQ(values.options.memory, MemoryTarget::Ram);
}

// After "--" each argument is positional even when it starts with a dash, while options before it,
// here --to, still count.
TEST(CliOptions, AfterADoubleDashEveryArgumentIsTakenAsItIs) {
    const ParseResult r = parse({"--tcp", "h", "send", "--to", "eeprom", "--", "-line3.ini"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.inputFile, "-line3.ini");
    EXPECT_EQ(r.options.memory, MemoryTarget::Eeprom);
    // Without it, the same name is an option nobody knows.
    EXPECT_EQ(parse({"--tcp", "h", "send", "-line3.ini"}).error, "unknown option -line3.ini");
}

// provision takes exactly one parameter file and --record; station and operator stay empty unless
// given. Options may sit before the link or after the file, in inline form too. summary reads its
// record file from its positional argument into recordFile.
TEST(CliOptions, ProvisionAndSummaryTakeTheirFiles) {
    const ParseResult p = parse(
        {"--serial", "/dev/serial/by-id/usb-x", "provision", "--record", "line.jsonl", "line.ini"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.command, Command::Provision);
    EXPECT_EQ(p.options.inputFile, "line.ini");
    EXPECT_EQ(p.options.recordFile, "line.jsonl");
    EXPECT_EQ(p.options.station, "");
    EXPECT_EQ(p.options.operatorName, "");

    const ParseResult named = parse({"--station", "line-3", "--tcp", "h", "provision", "line.ini",
                                     "--record", "r.jsonl", "--operator=anna"});
    ASSERT_EQ(named.error, "");
    EXPECT_EQ(named.options.station, "line-3");
    EXPECT_EQ(named.options.operatorName, "anna");

    const ParseResult s = parse({"summary", "--json", "line.jsonl"});
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(s.options.command, Command::Summary);
    EXPECT_EQ(s.options.recordFile, "line.jsonl");
    EXPECT_TRUE(s.options.json);

    // --help after a command sets help and commandName and leaves no error, though provision with
    // no link is refused otherwise, so the command's own checks do not run for help.
    const ParseResult help = parse({"provision", "--help"});
    ASSERT_EQ(help.error, "");
    EXPECT_TRUE(help.options.help);
    EXPECT_EQ(help.options.commandName, "provision");
    // --version alone parses although a list with no command is refused otherwise.
    EXPECT_TRUE(parse({"--version"}).options.version);
}

// The rate is the argument after set-baud and goes to newBaudIndex, apart from the link's
// baudIndex: 460800 is index 6.
TEST(CliOptions, SetBaudTakesTheRateAndStore) {
    const ParseResult r = parse({"--serial", "3", "set-baud", "460800", "--store"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.newBaudIndex, 6);
    EXPECT_TRUE(r.options.store);
}

// scan with --serial keeps the port number and leaves allPorts false; scan --all needs no link, so
// link stays None.
TEST(CliOptions, ScanTakesASerialPortOrAll) {
    const ParseResult one = parse({"--serial", "3", "scan"});
    ASSERT_EQ(one.error, "");
    EXPECT_EQ(one.options.command, Command::Scan);
    EXPECT_EQ(one.options.comPort, 3);
    EXPECT_FALSE(one.options.allPorts);
    const ParseResult all = parse({"scan", "--all"});
    ASSERT_EQ(all.error, "");
    EXPECT_TRUE(all.options.allPorts);
    EXPECT_EQ(all.options.link, LinkKind::None);
}

// name is the suffix of the test name, args the list given to parse, error the exact message
// expected.
struct BadCase {
    const char* name;
    std::vector<std::string> args;
    const char* error;
};

class CliBadArguments : public ::testing::TestWithParam<BadCase> {};

// The error must match the whole text, so any change to a message changes these rows.
TEST_P(CliBadArguments, AreRefusedWithAClearMessage) {
    const ParseResult r = parse(GetParam().args);
    EXPECT_EQ(r.error, GetParam().error);
}

// Among these, the empty --serial value is refused in both spaced and inline form, a flag given
// "=value" is refused, any second argument after a command is unexpected even when it names
// another command, and a port number far beyond any integer is echoed digit for digit in its
// message.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadArguments,
    ::testing::Values(
        BadCase{"NoCommand", {"--tcp", "h"}, "no command given (see --help)"},
        BadCase{
            "UnknownCommand", {"--tcp", "h", "flash"}, "unknown command \"flash\" (see --help)"},
        BadCase{
            "UnknownOption", {"--tcp", "h", "identify", "--verbose"}, "unknown option --verbose"},
        BadCase{"OptionWithoutValue", {"identify", "--tcp"}, "option --tcp needs a value"},
        BadCase{"NoLink",
                {"identify"},
                "identify needs a link: --tcp HOST[:PORT] or --serial N|DEVICE"},
        BadCase{"SerialEmpty",
                {"--serial", "", "identify"},
                "--serial needs a port number or a device path"},
        BadCase{"SerialEmptyInline",
                {"--serial=", "identify"},
                "--serial needs a port number or a device path"},
        BadCase{"BaudOverTcp",
                {"--tcp", "h", "--baud", "9600", "identify"},
                "--baud belongs to --serial"},
        BadCase{"BaudForPorts", {"--baud", "9600", "ports"}, "--baud belongs to --serial"},
        BadCase{"PortNumberZero",
                {"--serial", "0", "identify"},
                "--serial: the port number must be from 1 to 255, not 0"},
        BadCase{"PortNumberTooHigh",
                {"--serial", "256", "identify"},
                "--serial: the port number must be from 1 to 255, not 256"},
        BadCase{"PortNumberHuge",
                {"--serial", "99999999999999999999", "identify"},
                "--serial: the port number must be from 1 to 255, not 99999999999999999999"},
        BadCase{"TcpPortTooHigh",
                {"--tcp", "h:65536", "identify"},
                "--tcp: the port must be a number from 1 to 65535, not \"65536\""},
        BadCase{"TcpPortNotANumber",
                {"--tcp", "h:50x", "identify"},
                "--tcp: the port must be a number from 1 to 65535, not \"50x\""},
        BadCase{
            "TcpPortEmpty", {"--tcp", "h:", "identify"}, "--tcp: the port after ':' is missing"},
        BadCase{"TcpNoHost", {"--tcp", ":5000", "identify"}, "--tcp: the host is missing"},
        BadCase{"TcpBareIpv6",
                {"--tcp", "::1", "identify"},
                "--tcp: write an IPv6 address in brackets, e.g. [::1]:5000"},
        BadCase{"RateNotInTable",
                {"--serial", "1", "--baud", "115201", "identify"},
                "--baud: the rate must be one of 9600, 19200, 38400, 57600, 115200, 230400, "
                "460800, 921600, not \"115201\""},
        BadCase{"ParameterBeyond16Bits",
                {"--tcp", "h", "send", "--mode", "0", "--on", "65536", "--off", "1", "--outs", "0"},
                "option --on needs a number from 0 to 65535 (16 bits), not \"65536\""},
        BadCase{"ParameterNegative",
                {"--tcp", "h", "send", "--mode", "-1", "--on", "1", "--off", "1", "--outs", "0"},
                "option --mode needs a number from 0 to 65535 (16 bits), not \"-1\""},
        BadCase{
            "ParameterHexBeyond16Bits",
            {"--tcp", "h", "send", "--mode", "0", "--on", "1", "--off", "1", "--outs", "0x10000"},
            "option --outs needs a number from 0 to 65535 (16 bits), not \"0x10000\""},
        BadCase{"SendThreeValues",
                {"--tcp", "h", "send", "--mode", "0", "--on", "1", "--off", "1"},
                "send needs all four of --mode, --on, --off and --outs"},
        BadCase{"SendNothing",
                {"--tcp", "h", "send"},
                "send needs a parameter file or --mode, --on, --off and --outs"},
        BadCase{"SendFileAndValues",
                {"--tcp", "h", "send", "p.ini", "--mode", "0", "--on", "1", "--off", "1", "--outs",
                 "0"},
                "send takes a parameter file or --mode, --on, --off and --outs, not both"},
        BadCase{"SendFrom",
                {"--tcp", "h", "send", "p.ini", "--from", "ram"},
                "send writes --to ram or eeprom"},
        BadCase{"MemoryUnknown",
                {"--tcp", "h", "get", "--from", "flash"},
                "option --from takes ram or eeprom, not \"flash\""},
        BadCase{"HwInfoWithoutFile", {"--tcp", "h", "hwinfo"}, "hwinfo needs -o FILE"},
        BadCase{"SetBaudOverTcp",
                {"--tcp", "h", "set-baud", "9600"},
                "set-baud changes the serial rate: give --serial"},
        BadCase{"SetBaudWithoutRate", {"--serial", "1", "set-baud"}, "set-baud needs the new RATE"},
        BadCase{"StoreElsewhere",
                {"--serial", "1", "identify", "--store"},
                "--store belongs to set-baud"},
        BadCase{"ExtraArgument", {"--tcp", "h", "identify", "now"}, "unexpected argument \"now\""},
        BadCase{"TwoCommands", {"--tcp", "h", "get", "send"}, "unexpected argument \"send\""},
        BadCase{"PortsWithLink",
                {"--tcp", "h", "ports"},
                "ports lists this PC's serial ports and needs no link"},
        BadCase{"LanguageUnknown",
                {"--lang", "fr", "ports"},
                "option --lang takes de or en, not \"fr\""},
        BadCase{"FlagWithValue", {"--json=yes", "ports"}, "option --json takes no value"},
        BadCase{"ProvisionWithoutFile",
                {"--tcp", "h", "provision", "--record", "r.jsonl"},
                "provision needs a parameter file"},
        BadCase{"ProvisionWithoutRecord",
                {"--tcp", "h", "provision", "line.ini"},
                "provision needs --record RECORD"},
        BadCase{"ProvisionRecordEmpty",
                {"--tcp", "h", "provision", "line.ini", "--record="},
                "option --record needs a file name"},
        BadCase{"ProvisionWithoutLink",
                {"provision", "line.ini", "--record", "r.jsonl"},
                "provision needs a link: --tcp HOST[:PORT] or --serial N|DEVICE"},
        BadCase{"ProvisionTwoFiles",
                {"--tcp", "h", "provision", "a.ini", "b.ini", "--record", "r.jsonl"},
                "unexpected argument \"b.ini\""},
        BadCase{"ProvisionForced",
                {"--tcp", "h", "provision", "a.ini", "--record", "r.jsonl", "--force"},
                "--force belongs to send and diff"},
        BadCase{"RecordElsewhere",
                {"--tcp", "h", "send", "a.ini", "--record", "r.jsonl"},
                "--record belongs to provision"},
        BadCase{"StationElsewhere",
                {"--tcp", "h", "identify", "--station", "line-3"},
                "--station and --operator belong to provision"},
        BadCase{"OperatorEmpty",
                {"--tcp", "h", "provision", "line.ini", "--record", "r.jsonl", "--operator="},
                "option --operator needs a name"},
        BadCase{"StationTooLong",
                {"--tcp", "h", "provision", "line.ini", "--record", "r.jsonl", "--station",
                 std::string(256, 's')},
                "option --station takes a name of at most 255 bytes"},
        BadCase{"SummaryWithoutRecord", {"summary"}, "summary needs the RECORD file"},
        BadCase{"SummaryWithLink",
                {"--tcp", "h", "summary", "r.jsonl"},
                "summary reads a record and needs no link"},
        BadCase{"VersionWithValue", {"--version=1"}, "option --version takes no value"},
        BadCase{"ScanOverTcp",
                {"--tcp", "h", "scan"},
                "scan searches a serial port: give --serial N|DEVICE, or --all"},
        BadCase{"ScanAllWithLink",
                {"--serial", "1", "scan", "--all"},
                "scan --all tries every port present and needs no link"},
        BadCase{"ScanWithRate",
                {"--serial", "1", "--baud", "9600", "scan"},
                "scan tries every rate: --baud is not needed"},
        BadCase{"AllElsewhere", {"--serial", "1", "identify", "--all"}, "--all belongs to scan"}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides; empty ones are
// skipped. German needs "de" alone or "de_" at the start: "dea_XX" and "fr_FR.UTF-8" are English,
// and "C" in LC_ALL gives English even with German below it. With none set, English.
TEST(CliOptions, LanguageFollowsTheFirstLocaleVariableSet) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, LANGUAGE_ENGLISH},
        {nullptr, nullptr, "de_DE.UTF-8", LANGUAGE_GERMAN},
        {nullptr, nullptr, "de", LANGUAGE_GERMAN},
        {nullptr, "de_AT.UTF-8", "en_US.UTF-8", LANGUAGE_GERMAN},
        {"C", "de_DE.UTF-8", "de_DE.UTF-8", LANGUAGE_ENGLISH},
        {"", "", "de_CH", LANGUAGE_GERMAN},
        {nullptr, nullptr, "dea_XX", LANGUAGE_ENGLISH},
        {nullptr, nullptr, "fr_FR.UTF-8", LANGUAGE_ENGLISH},
    };
    for (const Case& c : cases) {
        // An unset variable is printed as "-" so the failing case can be told apart from one with
        // an empty value.
        EXPECT_EQ(LanguageFromLocale(c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    // --lang wins over the language passed in to ParseArguments, which serves only as the default.
    const ParseResult r = ParseArguments({"--lang", "en", "ports"}, LANGUAGE_GERMAN);
    EXPECT_EQ(r.options.language, LANGUAGE_ENGLISH);
}

TEST(CliJson, EscapesWhatJsonRequiresAndReplacesBrokenUtf8) {
    EXPECT_EQ(JsonString("QV \"7\"\\\n\t\x01"), "\"QV \\\"7\\\"\\\\\\n\\t\\u0001\"");
    // Valid UTF-8 of several bytes is passed through as bytes, not escaped.
    EXPECT_EQ(JsonString("Schlie\xC3\x9F"
                         "en"),
              "\"Schlie\xC3\x9F"
              "en\"");
    // A lone continuation byte, a cut sequence and an overlong slash.
    EXPECT_EQ(JsonString("a\x80"
                         "b\xE2\x82"),
              "\"a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD\"");
    // Each byte that is not part of a valid sequence becomes its own U+FFFD (EF BF BD): the
    // overlong pair C0 AF gives two, as does the cut sequence E2 82 above.
    EXPECT_EQ(JsonString("\xC0\xAF"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
    // Every control character and DEL as \uXXXX with upper-case digits.
    EXPECT_EQ(JsonString("\b\f\x1F\x7F\x0B"), "\"\\u0008\\u000C\\u001F\\u007F\\u000B\"");
    // Keys are made valid too.
    EXPECT_EQ(JsonText(Json{{"k\xFF", "\xE2\x82\xAC"}}), "{\"k\xEF\xBF\xBD\":\"\xE2\x82\xAC\"}");

    // The members print in the order they were set (ok, n, p, v, lines), with no spaces; a nested
    // Json, null, a negative integer and a vector of strings each take their JSON form.
    Json o = Json::object();
    o["ok"] = true;
    o["n"] = std::int64_t{-3};
    o["p"] = Json{{"onTime", 500}};
    o["v"] = nullptr;
    o["lines"] = std::vector<std::string>{"a", "b"};
    EXPECT_EQ(JsonText(o),
              "{\"ok\":true,\"n\":-3,\"p\":{\"onTime\":500},\"v\":null,"
              "\"lines\":[\"a\",\"b\"]}");
}

// SplitLines splits at newlines, strips trailing blanks from each line and drops lines left empty;
// empty text gives no lines, and text without a newline gives one.
TEST(CliReport, LinesLoseTrailingBlanksAndEmptyLines) {
    EXPECT_EQ(SplitLines("TIMEOUT! \nNo data received! \n\n"),
              (std::vector<std::string>{"TIMEOUT!", "No data received!"}));
    EXPECT_EQ(SplitLines(""), std::vector<std::string>{});
    EXPECT_EQ(SplitLines("one"), std::vector<std::string>{"one"});
}

}  // namespace
}  // namespace qv::cli
