// The man page and the bash completion are written by hand; the option table is what the tool
// parses. Every command and every long option of the table must be in both, so that neither
// falls behind when the tool grows.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/OptionTable.h"

namespace qv::cli {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The long names of a row, "-o,--output" -> {"--output"}.
std::vector<std::string> longNames(const char* names) {
    std::vector<std::string> found;
    std::istringstream in(names);
    std::string name;
    while (std::getline(in, name, ',')) {
        if (name.rfind("--", 0) == 0) {
            found.push_back(name);
        }
    }
    return found;
}

// roff writes a dash as "\-".
std::string roff(const std::string& word) {
    std::string out;
    for (const char c : word) {
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return out;
}

// `word` as a whole word of a shell script: followed by a blank, a quote or the end of a case.
bool hasWord(const std::string& script, const std::string& word) {
    for (auto at = script.find(word); at != std::string::npos; at = script.find(word, at + 1)) {
        const char after = at + word.size() < script.size() ? script[at + word.size()] : ' ';
        if (after == ' ' || after == '"' || after == ')' || after == '\n') {
            return true;
        }
    }
    return false;
}

struct Docs {
    std::string man = readFile(QV_SOURCE_DIR "/packaging/man/quorvane-cli.1");
    std::string completion = readFile(QV_SOURCE_DIR "/packaging/completion/quorvane-cli");
};

TEST(DocsDrift, TheFilesAreThere) {
    const Docs docs;
    EXPECT_NE(docs.man.find(".SH COMMANDS"), std::string::npos);
    EXPECT_NE(docs.completion.find("complete -F _quorvane_cli quorvane-cli"), std::string::npos);
}

TEST(DocsDrift, EveryCommandIsInTheManPageAndTheCompletion) {
    const Docs docs;
    const auto& commands = CommandRows();
    ASSERT_FALSE(commands.empty());
    const std::string list = docs.completion.substr(docs.completion.find("local commands=\""));
    const std::string words = " " + list.substr(16, list.find('"', 16) - 16) + " ";
    for (const CommandRow& row : commands) {
        const std::string name = row.name;
        // A command's entry opens a tagged paragraph: ".TP" then ".B name" or ".BR name ...".
        const bool inMan = docs.man.find(".TP\n.B " + roff(name) + "\n") != std::string::npos ||
                           docs.man.find(".TP\n.BR " + roff(name) + " ") != std::string::npos;
        EXPECT_TRUE(inMan) << name << " has no entry in the man page";
        EXPECT_NE(words.find(" " + name + " "), std::string::npos) << name << " is not completed";
    }
}

TEST(DocsDrift, EveryLongOptionIsInTheManPageAndTheCompletion) {
    const Docs docs;
    int checked = 0;
    for (const OptionRow& row : OptionRows()) {
        if (row.names == nullptr) {
            continue;
        }
        for (const std::string& name : longNames(row.names)) {
            ++checked;
            EXPECT_NE(docs.man.find(roff(name)), std::string::npos)
                << name << " is not in the man page";
            // Offered after a dash, in the list of options or of a command's own.
            EXPECT_TRUE(hasWord(docs.completion, name)) << name << " is not completed";
        }
    }
    EXPECT_GT(checked, 0);
}

// Each command's --json has its schema, and no schema stands for a command that is gone; the man
// page says where they are installed.
TEST(DocsDrift, EveryCommandHasItsSchemaAndTheManPageNamesWhereTheyAre) {
    const Docs docs;
    const std::filesystem::path dir = QV_SOURCE_DIR "/packaging/schema";
    std::vector<std::string> expected = {"record.schema.json", "usage-error.schema.json"};
    for (const CommandRow& row : CommandRows()) {
        expected.push_back(std::string(row.name) + ".schema.json");
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    EXPECT_NE(docs.man.find(".I /usr/share/quorvane\\-panel/schema/\n"), std::string::npos);
    EXPECT_NE(docs.man.find(".B schemaVersion"), std::string::npos);
}

}  // namespace
}  // namespace qv::cli
