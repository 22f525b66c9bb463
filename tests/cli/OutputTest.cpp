/*
 * Tests Output, which writes one command's report either as text lines or as a single JSON object,
 * and PrintableText. Each table case runs the same report function against three Outputs, in Text,
 * JsonObject and Quiet mode, and then calls finish with command "get", exit code 4 and report
 * ["r"]. The text holds only what was given as text. The JSON object starts with schemaVersion,
 * command, ok and exitCode, then holds the reported members and ends with report. Quiet mode
 * writes nothing at all.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/Output.h"

namespace qv::cli {
namespace {

// One report as the three modes must write it; json is the expected object without its final
// newline, which the test appends before comparing.
struct OutputCase {
    const char* name;
    void (*report)(Output& output);
    const char* text;  // what the text shows
    const char* json;  // the object for command "get", exit code 4 and report ["r"]
};

const OutputCase kOutputCases[] = {
    {"AFieldIsItsLinesOrItsMember",
     [](Output& o) {
         // field gives both a JSON member and text lines, value gives only a JSON member, and line
         // gives only text, so "reset" is missing from the expected text and "Reset:" from the
         // JSON.
         o.field("parameters", Json{{"onTime", 500}},
                 std::vector<std::string>{"ON = 500", "OFF = 3"});
         o.value("reset", 2);
         o.line("Reset:");
         o.field("baudRate", 9600, "Baud rate: 9600");
     },
     "ON = 500\nOFF = 3\nReset:\nBaud rate: 9600\n",
     R"({"schemaVersion":1,"command":"get","ok":false,"exitCode":4,"parameters":{"onTime":500},"reset":2,)"
     R"("baudRate":9600,"report":["r"]})"},
    {"AKeyReportedAgainKeepsItsPlace",
     [](Output& o) {
         o.value("resetItems", Json::array({"outs"}));
         o.value("result", "mismatch");
         // Reporting resetItems a second time replaces its value but keeps its first position, so
         // the object has resetItems, holding [], before result.
         o.value("resetItems", Json::array());
     },
     "",
     R"({"schemaVersion":1,"command":"get","ok":false,"exitCode":4,"resetItems":[],"result":"mismatch",)"
     R"("report":["r"]})"},
    {"ARowIsATabbedLineOrAnObject",
     [](Output& o) {
         o.list("ports");
         OutputRow row;
         row.field("number", 1, "COM1");
         // A row field's text may differ from its value: device is "" in the JSON object but "-"
         // in the tabbed line.
         row.field("device", "", "-");
         row.field("vendorId", 1027, "0403:6001");
         // value on a row adds productId to the JSON object only, so the text row keeps three
         // columns.
         row.value("productId", 24577);
         o.row("ports", row);
         OutputRow empty;
         // Empty texts still join with a tab, so this row prints as "\t\n" while its JSON object
         // keeps both members.
         empty.field("number", 2, "");
         empty.field("device", "", "");
         o.row("ports", empty);
     },
     "COM1\t-\t0403:6001\n\t\n",
     R"({"schemaVersion":1,"command":"get","ok":false,"exitCode":4,"ports":[{"number":1,"device":"",)"
     R"("vendorId":1027,"productId":24577},{"number":2,"device":""}],"report":["r"]})"},
    {"AnEmptyListIsNoLineButAnEmptyArray", [](Output& o) { o.list("found"); }, "",
     R"({"schemaVersion":1,"command":"get","ok":false,"exitCode":4,"found":[],"report":["r"]})"},
};

class CliOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(CliOutput, WritesTheTextOrTheJsonOfOneReport) {
    const OutputCase& c = GetParam();
    std::ostringstream text;
    Output textOutput(OutputMode::Text, text);
    c.report(textOutput);
    // The text stream shows none of finish's arguments: neither the command, nor the exit code,
    // nor the report "r".
    textOutput.finish("get", 4, {"r"});
    EXPECT_EQ(text.str(), c.text);

    std::ostringstream json;
    Output jsonOutput(OutputMode::JsonObject, json);
    c.report(jsonOutput);
    jsonOutput.finish("get", 4, {"r"});
    EXPECT_EQ(json.str(), std::string(c.json) + "\n");

    std::ostringstream quiet;
    Output quietOutput(OutputMode::Quiet, quiet);
    c.report(quietOutput);
    quietOutput.finish("get", 4, {"r"});
    EXPECT_EQ(quiet.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, CliOutput, ::testing::ValuesIn(kOutputCases),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

// Exit code 0 makes ok true, and an empty report still appears as [].
TEST(CliOutput, ASuccessSaysOk) {
    std::ostringstream json;
    Output output(OutputMode::JsonObject, json);
    output.value("version", "V1.0.0");
    output.finish("identify", 0, {});
    EXPECT_EQ(
        json.str(),
        R"({"schemaVersion":1,"command":"identify","ok":true,"exitCode":0,"version":"V1.0.0","report":[]})"
        "\n");
}

TEST(CliOutput, PrintableTextEscapesControlCharacters) {
    const struct {
        std::string text;
        const char* printable;
    } cases[] = {
        {"10.0.0.1:5000", "10.0.0.1:5000"},
        {std::string("ok\0", 3), "ok\\u0000"},
        {"\x1b[2J\r\n\t", "\\u001B[2J\\u000D\\u000A\\u0009"},
        {"a\x7F", "a\\u007F"},
        {"\xC2\x9B"
         "31m",
         "\\u009B31m"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xC2\xA0",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xC2\xA0"},
    };
    for (const auto& c : cases) {
        // Streaming the expected text names the failing case.
        EXPECT_EQ(PrintableText(c.text), c.printable) << c.printable;
    }
}

}  // namespace
}  // namespace qv::cli
