// quorvane-cli as a script runs it: the real binary against the simulated sensor over loopback
// TCP and a pseudo-terminal, judged by the requests the sensor received, the files written,
// stdout, stderr and the exit code.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "launcher/SimulatedSensor.h"
#include "protocol/PcapngReader.h"
#include "support/Unzipped.h"

namespace {

using qvsim::SimulatedSensor;
using Requests = std::vector<std::string>;

// The handshake: ReadFirmwareId, ReadSerialNumber, then ReadRam.
const std::string kReadFirmwareId = "55 07 00 00 00 00 AA 52";
// Each request below is a bare eight-byte header with a zero parameter and a zero length, and its
// second byte is the order: here 0x0F = 15, ReadSerialNumber. They are written in the same
// upper-case, blank-separated hex that sensor->requests() returns, so lists compare as strings.
const std::string kReadSerialNumber = "55 0F 00 00 00 00 AA F3";
// Order 0x02 is ReadRam. Most commands end with it, reading back what the RAM now holds.
const std::string kReadRam = "55 02 00 00 00 00 AA B9";
// 0x03 is StoreEeprom and 0x04 is LoadEeprom. Writes meant for the EEPROM are checked by loading
// it and reading the RAM again.
const std::string kStoreEeprom = "55 03 00 00 00 00 AA 8E";
const std::string kLoadEeprom = "55 04 00 00 00 00 AA 0B";
// identify sends exactly these three. Most other expectations begin with them, while scan stops
// after the first two and a refused firmware after the first one.
const Requests kHandshake = {kReadFirmwareId, kReadSerialNumber, kReadRam};

// What identify prints on stdout in the English locale that run() sets by default.
const char* const kIdentified = "QUORVANE V1.0\nSensor: QV-SIM\nSerial number: 4711\n";

// a is taken by value, so kHandshake + Requests{...} builds a new list and leaves the constant
// untouched; the lists join left to right, in the order the requests go out.
Requests operator+(Requests a, const Requests& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// finished stays false both when the process never started and when it outran run()'s bound.
// exitCode is -1 in both cases and also whenever the process did not exit normally.
struct CliRun {
    bool finished = false;
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Which side of the simulator the tool talks to: loopback TCP, or a pseudo-terminal that the tool
// opens as a serial device.
enum class Link { Tcp, Pty };

class CliRunTest : public ::testing::Test {
  protected:
    // Every file the tests write, the pseudo-terminal's path included, lives in dir, so a
    // temporary directory that could not be made ends the test at once.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The test's own simulator options come first and the link options are appended. "--tcp 0"
    // lets the simulator pick a free port, which tcpPort() reports. An ASSERT here leaves only
    // this helper, so every caller follows it with ASSERT_FALSE(HasFatalFailure()).
    void startSensor(Link link, QStringList arguments = {}) {
        if (link == Link::Tcp) {
            arguments << "--tcp"
                      << "0";
        } else {
            arguments << "--pty" << dir.filePath("sensor-pty");
        }
        sensor = std::make_unique<SimulatedSensor>(arguments);
        ASSERT_TRUE(sensor->started()) << sensor->failure();
    }

    // Dereferences sensor, so it is valid only after startSensor; the tests that need an address
    // after a reset save it first.
    QStringList linkArguments(Link link) const {
        if (link == Link::Tcp) {
            return {"--tcp", QString("127.0.0.1:%1").arg(sensor->tcpPort())};
        }
        return {"--serial", QString::fromStdString(sensor->ptyPath())};
    }

    // Runs the tool with `arguments` in an English locale unless `environment` says otherwise.
    // The longest failure (a connect time-out, then two unanswered waits) ends well before the
    // bound, which only keeps a hang from stalling the suite.
    CliRun run(const QStringList& arguments, const QStringList& environment = {},
               const QString& program = cliPath()) {
        QProcess process;
        // Starts from the caller's environment. LC_ALL and LC_MESSAGES would override LANG, so
        // they are removed and C.UTF-8 gives English unless the test passes its own setting.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("LC_ALL");
        env.remove("LC_MESSAGES");
        env.insert("LANG", "C.UTF-8");
        // Each setting is "NAME=value", split at the first '=' so that the value may hold more of
        // them. "LANG=de_DE.UTF-8" replaces the English default.
        for (const QString& setting : environment) {
            env.insert(setting.section('=', 0, 0), setting.section('=', 1));
        }
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        CliRun result;
        // A tool that cannot start leaves result as constructed: not finished, exit code -1, no
        // output.
        if (!process.waitForStarted(10000)) {
            return result;
        }
        // At the bound the process is killed and reaped, so no run outlives its test. Whatever it
        // wrote so far is still collected below.
        result.finished = process.waitForFinished(60000);
        if (!result.finished) {
            process.kill();
            process.waitForFinished();
        }
        // A crash or the kill above counts as -1, so it can never match an exit code a test
        // expects.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput().toStdString();
        result.err = process.readAllStandardError().toStdString();
        // Every run given --json is also validated against the schemas, so each such test checks
        // its output's shape besides its content.
        if (result.finished && arguments.contains("--json")) {
            EXPECT_EQ(schemaFaults(result.out), "") << result.out;
        }
        return result;
    }

    // What the schemas of packaging/schema find wrong with `lines`, JSON lines the tool
    // wrote; empty when every line follows its schema. With `everySchema`, every schema must
    // have been used by one of the lines.
    static std::string schemaFaults(const std::string& lines, bool everySchema = false) {
        QProcess validator;
        QStringList arguments = {QV_SOURCE_DIR "/tests/cli/validate_json.py",
                                 QV_SOURCE_DIR "/packaging/schema"};
        if (everySchema) {
            arguments << "--all";
        }
        // QV_SOURCE_DIR is a string literal joined at compile time with the script's and the
        // schema directory's paths.
        validator.start(QV_PYTHON3, arguments);
        if (!validator.waitForStarted(10000)) {
            return "the validator did not start";
        }
        // The lines go to the validator's stdin. Closing the write channel gives it end of input;
        // without that it would wait for more until the 60 s bound killed it.
        validator.write(lines.data(), static_cast<qint64>(lines.size()));
        validator.closeWriteChannel();
        if (!validator.waitForFinished(60000)) {
            validator.kill();
            validator.waitForFinished();
            return "the validator did not end";
        }
        // Findings are read from stderr, one report per fault beginning "<stdin>:N:", as
        // TheSchemasRefuseWhatTheToolMustNotWrite expects.
        const std::string faults = validator.readAllStandardError().toStdString();
        // A failing exit with nothing on stderr still returns text, because callers take an empty
        // string for success.
        if (validator.exitStatus() != QProcess::NormalExit || validator.exitCode() != 0) {
            return faults.empty() ? std::string("the validator failed") : faults;
        }
        return faults;
    }

    // The tool under test is expected beside this test binary;
    // PortsListsANumberBoundInPortsAndItConnects copies it from here.
    static QString cliPath() { return QCoreApplication::applicationDirPath() + "/quorvane-cli"; }

    std::string file(const char* name) const { return dir.filePath(name).toStdString(); }

    // "wb" keeps the parameter files' "\r\n" line ends byte for byte. ASSERT_NE is allowed here
    // because the function returns void.
    static void write(const std::string& path, const std::string& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    // "<missing>" lets a test tell a file that was never written from an empty one.
    static std::string read(const std::string& path) {
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly)) {
            return "<missing>";
        }
        return f.readAll().toStdString();
    }

    // A fresh directory for each test, removed with the fixture, so names such as "line.ini" or
    // "support.zip" never meet across tests.
    QTemporaryDir dir;
    // reset() ends the simulator. The tests rely on that to start a second one, to replay what the
    // first recorded, or to leave a port that nobody listens on.
    std::unique_ptr<SimulatedSensor> sensor;
};

// Each TEST_P of this fixture runs once per link, under the names Tcp and Pty.
class CliOnBothLinks : public CliRunTest, public ::testing::WithParamInterface<Link> {};

INSTANTIATE_TEST_SUITE_P(Links, CliOnBothLinks, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const auto& paramInfo) {
                             return paramInfo.param == Link::Tcp ? "Tcp" : "Pty";
                         });

// Over either link, identify must send the handshake and nothing more, and leave stderr empty.
TEST_P(CliOnBothLinks, IdentifyRunsThePanelsHandshake) {
    startSensor(GetParam());
    ASSERT_FALSE(HasFatalFailure());

    const CliRun r = run(linkArguments(GetParam()) << "identify");

    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kIdentified);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(sensor->requests(), kHandshake);
}

TEST_P(CliOnBothLinks, SendFileToEepromIsWrittenStoredAndReadBack) {
    startSensor(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    // A parameter file as the panel saves it, with CRLF lines; its values are 1, 700, 100 and 21.
    write(file("line3.ini"),
          "[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\nSCOPE VERSION: = \"QUORVANE "
          "V1.0\"\r\n\r\n[PARAMETER]\r\nCONTROL MODE = 1\r\nON TIME = 700\r\nOFF TIME = "
          "100\r\nOUTs = 21\r\n\r\n");

    const CliRun r =
        run(linkArguments(GetParam()) << "send"
                                      << "--to"
                                      << "eeprom" << QString::fromStdString(file("line3.ini")));

    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "CONTROL MODE = 1\nON TIME = 700\nOFF TIME = 100\nOUTs = 21\nKept by the sensor.\n");
    EXPECT_EQ(r.err, "");
    // The WriteRam frame's header announces length 08 00 = 8, four little-endian words: 01 00 = 1,
    // BC 02 = 700, 64 00 = 100, 15 00 = 21. StoreEeprom, LoadEeprom and ReadRam follow, so "Kept
    // by the sensor." rests on values read back through the EEPROM.
    EXPECT_EQ(sensor->requests(),
              (kHandshake + Requests{"55 01 00 00 08 00 A1 E5 01 00 BC 02 64 00 15 00",
                                     kStoreEeprom, kLoadEeprom, kReadRam}));
}

TEST_P(CliOnBothLinks, DiffReadsTheEepromAndLeavesTheRamAsItWas) {
    // RAM and EEPROM differ in three values and the file matches the RAM. 0x1B is 27, which is how
    // the table prints it.
    startSensor(GetParam(), {"--ram", "1,500,100,31", "--eeprom", "2,1500,100,0x1B"});
    ASSERT_FALSE(HasFatalFailure());
    write(file("line3.ini"),
          "[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\nSCOPE VERSION: = \"QUORVANE "
          "V1.0\"\r\n\r\n[PARAMETER]\r\nCONTROL MODE = 1\r\nON TIME = 500\r\nOFF TIME = "
          "100\r\nOUTs = 31\r\n\r\n");

    const CliRun r =
        run(linkArguments(GetParam()) << "--lang"
                                      << "de"
                                      << "diff" << QString::fromStdString(file("line3.ini")));

    ASSERT_TRUE(r.finished);
    // Exit code 7 reports a difference. ≠ marks each EEPROM value unlike the RAM's, and --lang de
    // turns the headings and the last line into German while the parameter names stay as they are.
    EXPECT_EQ(r.exitCode, 7) << r.err;
    EXPECT_EQ(r.out,
              "              RAM     EEPROM  DATEI\n"
              "CONTROL MODE  1       ≠2      1\n"
              "ON TIME       500     ≠1500   500\n"
              "OFF TIME      100     100     100\n"
              "OUTs          31      ≠27     31\n"
              "Weichen ab: CONTROL MODE, ON TIME, OUTs\n");
    // The RAM read first goes back after the EEPROM was loaded and read.
    EXPECT_EQ(sensor->requests(),
              (kHandshake + Requests{kReadRam, kLoadEeprom, kReadRam,
                                     "55 01 00 00 08 00 DC E0 01 00 F4 01 64 00 1F 00"}));

    // Without a file the JSON still ends with 7, compares RAM and EEPROM only, and names the
    // differing fields in camelCase.
    const CliRun json = run(linkArguments(GetParam()) << "--json"
                                                      << "diff");
    EXPECT_EQ(json.exitCode, 7);
    EXPECT_EQ(json.out,
              "{\"schemaVersion\":1,\"command\":\"diff\",\"ok\":false,\"exitCode\":7,\"firmware\":"
              "\"QUORVANE "
              "V1.0.0\",\"name\":\"QV-SIM\",\"serialNumber\":4711,\"ram\":{\"controlMode\":1,"
              "\"onTime\":500,\"offTime\":100,\"outs\":31},\"eeprom\":{\"controlMode\":2,"
              "\"onTime\":1500,\"offTime\":100,\"outs\":27},\"reset\":0,\"differs\":["
              "\"controlMode\",\"onTime\",\"outs\"],\"report\":[\"Try to connect!\",\"QUORVANE "
              "V1.0\",\"Sensor: QV-SIM\",\"Serial number: 4711\"]}\n");
}

TEST_P(CliOnBothLinks, DiffOfAnEepromTheSensorCorrectsOnLoadingStillPutsTheRamBack) {
    // An on time of 0 fails the sensor's plausibility check when the EEPROM is loaded.
    startSensor(GetParam(), {"--ram", "1,500,100,31", "--eeprom", "1,0,100,31"});
    ASSERT_FALSE(HasFatalFailure());

    const CliRun r = run(linkArguments(GetParam()) << "diff");

    ASSERT_TRUE(r.finished);
    // Exit 4 means the sensor's plausibility check replaced values. The EEPROM's on time of 0
    // loads as 500, so the EEPROM column equals the RAM, yet the last line warns that the EEPROM
    // itself holds other values.
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_EQ(r.out,
              "              RAM     EEPROM\n"
              "CONTROL MODE  1       1\n"
              "ON TIME       500     500\n"
              "OFF TIME      100     100\n"
              "OUTs          31      31\n"
              "1 EEPROM value(s) corrected by the sensor's plausibility check on loading: the "
              "EEPROM itself holds other values.\n");
    EXPECT_NE(r.err.find("Message!\n1 Parameter from EEPROM did not pass plausibility check and "
                         "were set to default value!"),
              std::string::npos)
        << r.err;
    // A second run reads the RAM: diff has put back 1, 500, 100, 31, and the last request sent is
    // a ReadRam.
    const CliRun after = run(linkArguments(GetParam()) << "get");
    EXPECT_EQ(after.out, "CONTROL MODE = 1\nON TIME = 500\nOFF TIME = 100\nOUTs = 31\n");
    EXPECT_EQ(sensor->requests().back(), kReadRam);
}

TEST_P(CliOnBothLinks, GetFromEepromSavesTheParameterFile) {
    // 0x1B appears as 27 both in the printed parameters and in the saved file.
    startSensor(GetParam(), {"--eeprom", "2,1500,250,0x1B"});
    ASSERT_FALSE(HasFatalFailure());

    const CliRun r =
        run(linkArguments(GetParam()) << "get"
                                      << "--from"
                                      << "eeprom"
                                      << "-o" << QString::fromStdString(file("saved.ini")));

    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "CONTROL MODE = 2\nON TIME = 1500\nOFF TIME = 250\nOUTs = 27\n");
    EXPECT_EQ(read(file("saved.ini")),
              "[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\nSCOPE VERSION: = "
              "\"QUORVANE V1.0\"\r\n\r\n[PARAMETER]\r\nCONTROL MODE = 2\r\nON TIME = "
              "1500\r\nOFF TIME = 250\r\nOUTs = 27\r\n\r\n");
    // Reading from the EEPROM is LoadEeprom followed by ReadRam; no request reads the EEPROM
    // directly.
    EXPECT_EQ(sensor->requests(), (kHandshake + Requests{kLoadEeprom, kReadRam}));
}

TEST_P(CliOnBothLinks, HwInfoSavesTheHardwareInfoFile) {
    startSensor(GetParam(), {"--ram", "1,700,100,21"});
    ASSERT_FALSE(HasFatalFailure());

    const CliRun r =
        run(linkArguments(GetParam()) << "hwinfo"
                                      << "-o" << QString::fromStdString(file("hw.ini")));

    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // stdout names the saved path on the line after the message.
    EXPECT_EQ(r.out, "File has been saved!\n" + file("hw.ini") + "\n");
    // The simulator's block: word i is 0x1234 + i * 0x0103, written as four hex digits each,
    // 80 characters to a line.
    std::string data;
    // There are 256 words. The mask keeps four hex digits once the sum passes 0xFFFF: for i = 255,
    // 0x1234 + 0x101FD = 0x11431, which is written as 1431.
    for (unsigned i = 0; i < 256; ++i) {
        char word[5];
        std::snprintf(word, sizeof word, "%04X", (0x1234 + i * 0x0103) & 0xFFFF);
        data += word;
    }
    std::string lines;
    // 1024 characters make 13 lines of 80, and the last holds 64. substr stops at the end of data,
    // so the short line needs no special case, and n numbers the lines from "DATA Line0001".
    for (std::size_t at = 0, n = 1; at < data.size(); at += 80, ++n) {
        char tag[32];
        std::snprintf(tag, sizeof tag, "DATA Line%04zu = \"", n);
        lines += tag + data.substr(at, 80) + "\"\r\n";
    }
    EXPECT_EQ(read(file("hw.ini")),
              "[GENERAL INFO]\r\nFILE TYPE: = \"Hardware Initial File\"\r\nSCOPE VERSION: = "
              "\"QUORVANE V1.0.0\"\r\nFIRMWARE VERSION: = \"QUORVANE V1.0.0\"\r\n\r\n"
              "[HARDWARE INFO]\r\n" +
                  lines +
                  "\r\n[PARAMETER]\r\nCONTROL MODE = 1\r\nON TIME = 700\r\nOFF TIME = "
                  "100\r\nOUTs = 21\r\n\r\n");
    // After the handshake the RAM is read for the file's PARAMETER section, then ReadHwInfo
    // follows. That request is order 0xC2 = 194 with parameter bytes 93 5E, which read
    // little-endian as 0x5E93, kReadHwInfoParameter.
    EXPECT_EQ(sensor->requests(), (kHandshake + Requests{kReadRam, "55 C2 93 5E 00 00 AA 12"}));
}

TEST_F(CliRunTest, IdentifySpeaksJsonAndGerman) {
    startSensor(Link::Tcp);
    ASSERT_FALSE(HasFatalFailure());

    const CliRun json = run(linkArguments(Link::Tcp) << "identify"
                                                     << "--json");
    EXPECT_EQ(json.exitCode, 0);
    // The JSON keeps the report lines that stdout prints as kIdentified, next to the parsed
    // firmware, name and serial number.
    EXPECT_EQ(json.out,
              "{\"schemaVersion\":1,\"command\":\"identify\",\"ok\":true,\"exitCode\":0,"
              "\"firmware\":\"QUORVANE "
              "V1.0.0\",\"name\":\"QV-SIM\",\"serialNumber\":4711,\"version\":\"QUORVANE "
              "V1.0\",\"report\":[\"Try to connect!\",\"QUORVANE V1.0\",\"Sensor: QV-SIM\","
              "\"Serial number: 4711\"]}\n");

    // German comes equally from --lang de and from LANG=de_DE.UTF-8 in the environment, which
    // run() lets a test set.
    const char* const german = "QUORVANE V1.0\nSensor: QV-SIM\nSeriennummer: 4711\n";
    EXPECT_EQ(run(linkArguments(Link::Tcp) << "identify"
                                           << "--lang"
                                           << "de")
                  .out,
              german);
    EXPECT_EQ(run(linkArguments(Link::Tcp) << "identify", {"LANG=de_DE.UTF-8"}).out, german);
    // With --quiet a successful identify leaves stdout empty.
    EXPECT_EQ(run(linkArguments(Link::Tcp) << "identify"
                                           << "--quiet")
                  .out,
              "");
}

TEST_F(CliRunTest, SendValuesTheSensorResetsEndsWithFour) {
    startSensor(Link::Tcp);
    ASSERT_FALSE(HasFatalFailure());

    // Mode 7 and on time 0 go out as given, and 0x15 is read as hex and sent as 21.
    const CliRun r = run(linkArguments(Link::Tcp) << "send"
                                                  << "--mode"
                                                  << "7"
                                                  << "--on"
                                                  << "0"
                                                  << "--off"
                                                  << "100"
                                                  << "--outs"
                                                  << "0x15");

    ASSERT_TRUE(r.finished);
    // Exit 4: the read-back shows that the sensor replaced mode 7 with 0 and on time 0 with 500.
    // Both are named with their sent and current values, and stderr carries the sensor's message.
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.out,
              "CONTROL MODE = 0\nON TIME = 500\nOFF TIME = 100\nOUTs = 21\nReset by the "
              "sensor's plausibility check: CONTROL MODE (sent 7, now 0) ON TIME (sent 0, now "
              "500)\n");
    EXPECT_NE(r.err.find("Message!\n2 Parameter in RAM did not pass plausibility check and were "
                         "set to default value!\n"),
              std::string::npos)
        << r.err;
    // The payload words 07 00, 00 00, 64 00, 15 00 show that the tool sent the values unchanged
    // and left the correcting to the sensor.
    EXPECT_EQ(sensor->requests(),
              (kHandshake + Requests{"55 01 00 00 08 00 CB FE 07 00 00 00 64 00 15 00", kReadRam}));
}

TEST_F(CliRunTest, SetBaudOverThePseudoTerminalAndStoreIt) {
    startSensor(Link::Pty);
    ASSERT_FALSE(HasFatalFailure());

    const CliRun r = run(linkArguments(Link::Pty) << "set-baud"
                                                  << "921600");
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Baud rate: 921600\n");
    EXPECT_EQ(r.err,
              "The sensor keeps 921600 baud only until it is switched off; set-baud 921600 --store "
              "keeps it in the EEPROM.\n");
    // SetBaudrate is order 0xBE = 190 with parameter 7, the index of 921600 in kBaudRates. The
    // handshake then runs again, at the new rate.
    EXPECT_EQ(sensor->requests(), (kHandshake + Requests{"55 BE 07 00 00 00 AA 92"} + kHandshake));

    // This second run must start at 921600 because the same simulator still runs at that rate.
    // requests() keeps adding to the first run's list, hence the prefix once.
    const CliRun stored = run(linkArguments(Link::Pty) << "--baud"
                                                       << "921600"
                                                       << "set-baud"
                                                       << "9600"
                                                       << "--store");
    ASSERT_TRUE(stored.finished);
    EXPECT_EQ(stored.exitCode, 0) << stored.err;
    EXPECT_EQ(stored.out, "Baud rate: 9600\nParameters stored in the EEPROM.\n");
    EXPECT_EQ(stored.err, "");
    const Requests once = kHandshake + Requests{"55 BE 07 00 00 00 AA 92"} + kHandshake;
    // Index 0 selects 9600. With --store the RAM is read and written back unchanged (00 00, F4 01
    // = 500, 01 00, 00 00, the values a fresh simulator prints elsewhere) and then stored.
    EXPECT_EQ(
        sensor->requests(),
        (once + kHandshake + Requests{"55 BE 00 00 00 00 AA C3"} + kHandshake +
         Requests{kReadRam, "55 01 00 00 08 00 7A 92 00 00 F4 01 01 00 00 00", kStoreEeprom}));
}

TEST_F(CliRunTest, PortsListsANumberBoundInPortsAndItConnects) {
    startSensor(Link::Pty);
    ASSERT_FALSE(HasFatalFailure());
    // A copy of the tool with its own ports/ table, as an installation beside a rig would have.
    const QString program = dir.filePath("quorvane-cli");
    ASSERT_TRUE(QFile::copy(cliPath(), program));
    ASSERT_TRUE(QDir(dir.path()).mkpath("ports"));
    // ports/COM9 is a symlink to the pseudo-terminal, placed beside the copied tool; the listing
    // shows the link's target by its canonical path.
    ASSERT_TRUE(QFile::link(QString::fromStdString(sensor->ptyPath()), dir.filePath("ports/COM9")));
    const std::string device =
        QFileInfo(QString::fromStdString(sensor->ptyPath())).canonicalFilePath().toStdString();

    const CliRun listed = run({"ports"}, {}, program);
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    // Five "-" columns stand for details a pseudo-terminal lacks; the JSON gives them as null.
    EXPECT_NE(listed.out.find("COM9\t" + device + "\t-\t-\t-\t-\t-\n"), std::string::npos)
        << listed.out;

    const CliRun json = run({"ports", "--json"}, {}, program);
    EXPECT_NE(json.out.find("{\"number\":9,\"device\":\"" + device +
                            "\",\"description\":null,\"manufacturer\":null,\"vendorId\":null,"
                            "\"productId\":null,\"usbSerialNumber\":null,\"stableName\":null}"),
              std::string::npos)
        << json.out;

    // "--serial 9" resolves through the COM9 entry and reaches the simulator.
    const CliRun identified = run({"--serial", "9", "identify"}, {}, program);
    EXPECT_EQ(identified.exitCode, 0) << identified.err;
    EXPECT_EQ(identified.out, kIdentified);
}

class CliScan : public CliRunTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CliScan, FindsASensorThatAnswersOnlyAtItsOwnRate) {
    const std::string rate = GetParam();
    // The simulator answers only at the rate it was given, so scan has to find that rate by
    // trying.
    startSensor(Link::Pty, {"--baud", QString::fromStdString(rate)});
    ASSERT_FALSE(HasFatalFailure());
    QElapsedTimer timer;
    timer.start();

    const CliRun r = run(linkArguments(Link::Pty) << "scan");

    const qint64 ms = timer.elapsed();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // One tab-separated line per sensor found: device, rate, firmware, name and serial number.
    EXPECT_EQ(r.out, sensor->ptyPath() + "\t" + rate + "\tQUORVANE V1.0.0\tQV-SIM\t4711\n");
    // Only the two handshake requests at the matching rate show up in requests(); the tries at
    // other rates leave nothing in the list.
    EXPECT_EQ(sensor->requests(), (Requests{kReadFirmwareId, kReadSerialNumber}));
    // How long each rate is waited for is ScanWait's test; the time of the whole run depends on
    // the machine and is only shown.
    std::printf("scan found the sensor at %s bit/s in %lld ms\n", rate.c_str(),
                static_cast<long long>(ms));
}

// Test names become "At" followed by the rate, such as At19200.
INSTANTIATE_TEST_SUITE_P(Rates, CliScan, ::testing::Values("19200", "921600"),
                         [](const auto& paramInfo) { return std::string("At") + paramInfo.param; });

TEST_F(CliRunTest, ScanWhereNoSensorAnswersEndsWithOne) {
    startSensor(Link::Pty, {"--silent"});
    ASSERT_FALSE(HasFatalFailure());
    const CliRun r = run(linkArguments(Link::Pty) << "scan");
    ASSERT_TRUE(r.finished);
    // No sensor found: exit 1, nothing on stdout, and the reason on stderr.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("No sensor answered."), std::string::npos) << r.err;
}

// Every bad file is refused before a byte is sent, which the empty request list checks once all
// four refusals have run.
TEST_F(CliRunTest, ParameterFilesAreCheckedBeforeTheSensorIsTouched) {
    startSensor(Link::Tcp);
    ASSERT_FALSE(HasFatalFailure());
    const std::string foreign = file("hw.ini");
    write(foreign,
          "[GENERAL INFO]\r\nFILE TYPE: = \"Hardware Initial File\"\r\nSCOPE VERSION: = "
          "\"QUORVANE V1.0.0\"\r\n\r\n[PARAMETER]\r\nCONTROL MODE = 2\r\nON TIME = 40\r\nOFF "
          "TIME = 60\r\nOUTs = 3\r\n\r\n");
    const std::string partial = file("partial.ini");
    write(partial,
          "[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\nSCOPE VERSION: = \"QUORVANE "
          "V1.0\"\r\n\r\n[PARAMETER]\r\nCONTROL MODE = 1\r\nOUTs = 1\r\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir("a-directory"));

    // A hardware info file is refused with exit 5 and a hint to use --force.
    const CliRun refused =
        run(linkArguments(Link::Tcp) << "send" << QString::fromStdString(foreign));
    EXPECT_EQ(refused.exitCode, 5);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(
        refused.err,
        foreign + " is a hardware info file, not a parameter file; --force sends it anyway\n");

    // The file lacks ON TIME and OFF TIME, and those two are the ones listed.
    const CliRun lacking =
        run(linkArguments(Link::Tcp) << "send" << QString::fromStdString(partial));
    EXPECT_EQ(lacking.exitCode, 5);
    EXPECT_EQ(lacking.err,
              "Following parameter could not be read\nand were set to default value:\n"
              "ON TIME\nOFF TIME\n--force sends it anyway.\n");

    // A directory cannot be read as a file: exit 5.
    const CliRun unreadable =
        run(linkArguments(Link::Tcp) << "send" << dir.filePath("a-directory"));
    EXPECT_EQ(unreadable.exitCode, 5);
    EXPECT_EQ(unreadable.err, "Cannot read the file: " + file("a-directory") + "\n");

    // A path that does not exist counts as a command-line error: exit 2, with the program's name
    // in front.
    const CliRun missing = run(linkArguments(Link::Tcp) << "send" << dir.filePath("none.ini"));
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "quorvane-cli: no such file: " + file("none.ini") + "\n");

    EXPECT_EQ(sensor->requests(), (Requests{}));

    // With --force, the hardware info file's PARAMETER section is sent and kept.
    const CliRun forced =
        run(linkArguments(Link::Tcp) << "send" << QString::fromStdString(foreign) << "--force");
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(forced.out,
              "CONTROL MODE = 2\nON TIME = 40\nOFF TIME = 60\nOUTs = 3\nKept by the sensor.\n");
}

TEST_F(CliRunTest, AFileThatCannotBeWrittenEndsWithFive) {
    startSensor(Link::Tcp);
    ASSERT_FALSE(HasFatalFailure());
    const std::string target = file("no-such-dir/saved.ini");

    const CliRun r = run(linkArguments(Link::Tcp) << "get"
                                                  << "-o" << QString::fromStdString(target));

    // Exit 5 comes after the read has succeeded: the fresh simulator's 0, 500, 1 and 0 are printed
    // even though the file could not be written.
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_EQ(r.out, "CONTROL MODE = 0\nON TIME = 500\nOFF TIME = 1\nOUTs = 0\n");
    EXPECT_NE(r.err.find("File could not be saved: " + target + " ("), std::string::npos) << r.err;
}

// A FIFO where the file should go: neither looking at it nor replacing it may wait for a
// reader or writer that never comes.
TEST_F(CliRunTest, AHardwareInfoFileOnAFifoEndsWithFiveAndDoesNotHang) {
    startSensor(Link::Tcp);
    ASSERT_FALSE(HasFatalFailure());
    const std::string target = file("hw.fifo");
    // ::mkfifo creates the named pipe. The test requires only that the run finishes within run()'s
    // bound and ends with 5.
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);

    const CliRun r = run(linkArguments(Link::Tcp) << "hwinfo"
                                                  << "-o" << QString::fromStdString(target));

    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_NE(r.err.find("File could not be saved: " + target + " ("), std::string::npos) << r.err;
}

TEST_F(CliRunTest, AFirmwareOfAnotherVersionIsRefusedWithThree) {
    startSensor(Link::Tcp, {"--firmware", "QUORVANE V2.0.1 B"});
    ASSERT_FALSE(HasFatalFailure());

    const CliRun r = run(linkArguments(Link::Tcp) << "get");

    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "");
    // The report names the firmware as "QUORVANE V2.0", though the simulator was given the longer
    // string.
    EXPECT_EQ(r.err,
              "Try to connect!\nSensor firmware and scope version do not match!\nFirmware of "
              "connected sensor is: QUORVANE V2.0\nCould not establish connection!\n");
    // The tool refuses after the first answer and sends nothing more.
    EXPECT_EQ(sensor->requests(), (Requests{kReadFirmwareId}));
}

// One simulated fault, the command that meets it, and the report it must produce.
struct FaultCase {
    const char* name;
    QStringList faults;
    QStringList command;
    // The panel's report, as the lines stderr must contain in this order.
    std::string report;
};

class CliFaults : public CliRunTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CliFaults, EndWithThePanelsReportAndOne) {
    const FaultCase& c = GetParam();
    startSensor(Link::Tcp, c.faults);
    ASSERT_FALSE(HasFatalFailure());

    // QStringList's + joins the link arguments and the command. Every case must end with 1 and
    // contain its report somewhere in stderr.
    const CliRun r = run(linkArguments(Link::Tcp) + c.command);

    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.report), std::string::npos) << r.err;
}

// The lines printed when no answer comes in time. Silent expects "Could not establish connection!"
// after them, because its fault stops the handshake.
const std::string kTimeout =
    "TIMEOUT!\nNo data received!\nCommunication error!\nCheck power supply and COM settings.\n"
    "Try to connect again!\n";

// The numbers after --fault-order are order numbers from WireContract.h (2 ReadRam, 4 LoadEeprom,
// 3 StoreEeprom, 1 WriteRam, 194 ReadHwInfo), and each case's command sends that order.
// --error-reply 1 and 2 match kErrorUnknownOrder and kErrorCommunication, and so the two reports.
INSTANTIATE_TEST_SUITE_P(
    Simulated, CliFaults,
    ::testing::Values(
        FaultCase{
            "Silent", {"--silent"}, {"identify"}, kTimeout + "Could not establish connection!\n"},
        FaultCase{"TooLate", {"--delay", "3500"}, {"identify"}, kTimeout},
        FaultCase{"BadHeaderCrc",
                  {"--bad-header-crc"},
                  {"identify"},
                  "ATTENTION!\nReceived header frame is incorrect!\n"},
        FaultCase{"BadDataCrc",
                  {"--bad-data-crc"},
                  {"identify"},
                  "ATTENTION!\nReceived data frame is incorrect!\n"},
        FaultCase{"ErrorReply1",
                  {"--error-reply", "1"},
                  {"identify"},
                  "Invalid order number!\nVerify PC and sensor software!\n"},
        FaultCase{"ErrorReply2",
                  {"--error-reply", "2"},
                  {"identify"},
                  "Communication error!\nYou may have to reduce baudrate!\n"},
        FaultCase{"Overlong",
                  {"--overlong"},
                  {"identify"},
                  "ATTENTION!\nReceived header frame is incorrect!\n"},
        FaultCase{"Garbage",
                  {"--garbage", "5"},
                  {"identify"},
                  "ATTENTION!\nReceived header frame is incorrect!\n"},
        FaultCase{"DroppedAfterFirstReply",
                  {"--drop-after", "1"},
                  {"identify"},
                  "Server has closed connection!\n"},
        FaultCase{
            "ParametersUnanswered", {"--fault-order", "2", "--silent"}, {"identify"}, kTimeout},
        FaultCase{"EepromLoadUnanswered",
                  {"--fault-order", "4", "--silent"},
                  {"get", "--from", "eeprom"},
                  kTimeout},
        FaultCase{
            "EepromStoreRefused",
            {"--fault-order", "3", "--error-reply", "1"},
            {"send", "--to", "eeprom", "--mode", "1", "--on", "5", "--off", "5", "--outs", "1"},
            "Invalid order number!\nVerify PC and sensor software!\n"},
        FaultCase{"RamWriteAnswerCorrupted",
                  {"--fault-order", "1", "--bad-header-crc"},
                  {"send", "--mode", "1", "--on", "5", "--off", "5", "--outs", "1"},
                  "ATTENTION!\nReceived header frame is incorrect!\n"},
        FaultCase{"HwBlockUnanswered",
                  {"--fault-order", "194", "--silent"},
                  {"hwinfo", "-o", "never-written.ini"},
                  kTimeout}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

TEST_F(CliRunTest, ALinkThatCannotBeOpenedEndsWithOne) {
    // A path with no device behind it gives exit 1, the panel's report, and a line that names the
    // path at the default 115200 and points to the ports command.
    const CliRun device = run({"--serial", dir.filePath("no-such-device"), "identify"});
    EXPECT_EQ(device.exitCode, 1);
    EXPECT_EQ(device.err,
              "Try to connect!\nNo serial port found\nCould not establish connection!\n" +
                  dir.filePath("no-such-device").toStdString() +
                  " at 115200: no such device. quorvane-cli ports lists the serial ports "
                  "present.\n");

    // A port nobody listens on: bind one, note it, let it go.
    startSensor(Link::Tcp);
    ASSERT_FALSE(HasFatalFailure());
    // The address is saved before reset because linkArguments needs a running sensor; after the
    // reset nobody listens on that port.
    const QStringList closed = linkArguments(Link::Tcp);
    sensor.reset();
    const CliRun refused = run(closed + QStringList{"identify", "--json"});
    EXPECT_EQ(refused.exitCode, 1);
    const std::string where = closed[1].toStdString();
    EXPECT_EQ(refused.out,
              "{\"schemaVersion\":1,\"command\":\"identify\",\"ok\":false,\"exitCode\":1,"
              "\"report\":[\"Try to "
              "connect!\",\"Unable to establish connection\",\"Could not establish "
              "connection!\",\"" +
                  where +
                  ": connection refused. Check the port number, and that the sensor is on and "
                  "listens there.\"]}\n");
}

// With --quiet, a failure is one line on stderr: the sensor (its link, and its serial number
// once the handshake told it) and why, so that the lines of a line's runs in parallel can be
// told apart; the record's report holds the reason too.
TEST_F(CliRunTest, QuietFailuresAreOneLineThatNamesTheSensorAndWhy) {
    const char* const lineFile =
        "[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\nSCOPE VERSION: = \"QUORVANE "
        "V1.0\"\r\n\r\n[PARAMETER]\r\nCONTROL MODE = 2\r\nON TIME = 1200\r\nOFF TIME = "
        "300\r\nOUTs = 19\r\n\r\n";
    // --stuck-eeprom makes the read-back differ from the file in all four values, and --serial
    // 1003 gives the line a number to name.
    startSensor(Link::Tcp, {"--stuck-eeprom", "--serial", "1003"});
    ASSERT_FALSE(HasFatalFailure());
    write(file("line.ini"), lineFile);
    const std::string where = "127.0.0.1:" + std::to_string(sensor->tcpPort());
    const std::string reason =
        "Read back from the EEPROM differs from what was sent: CONTROL MODE (sent 2, read 0) ON "
        "TIME (sent 1200, read 500) OFF TIME (sent 300, read 1) OUTs (sent 19, read 0)";

    const CliRun bad = run(QStringList{"--quiet"} + linkArguments(Link::Tcp) +
                           QStringList{"provision", dir.filePath("line.ini"), "--record",
                                       dir.filePath("line.jsonl"), "--station", "line-3"});

    // Exit 6 is a read-back mismatch. With --quiet, stdout stays empty and stderr holds exactly
    // the one line.
    EXPECT_EQ(bad.exitCode, 6);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, where + " (serial number 1003): " + reason + "\n");
    // The record written to --record ends its report with the same reason, right after the serial
    // number line.
    EXPECT_NE(read(file("line.jsonl")).find("\"Serial number: 1003\",\"" + reason + "\"]"),
              std::string::npos)
        << read(file("line.jsonl"));

    sensor.reset();
    startSensor(Link::Tcp, {"--silent"});
    ASSERT_FALSE(HasFatalFailure());
    const CliRun silent =
        run(QStringList{"--quiet"} + linkArguments(Link::Tcp) + QStringList{"identify"});
    EXPECT_EQ(silent.exitCode, 1);
    // Here the handshake failed at order 7 before any serial number was known, so the line names
    // only the link and the order it waited for.
    EXPECT_EQ(silent.err, "127.0.0.1:" + std::to_string(sensor->tcpPort()) +
                              ": no answer to order 7 (ReadFirmwareId) within 3 s. Is the sensor "
                              "on and at this address?\n");
}

// diff says of a missing file and of a file of another kind what send says.
TEST_F(CliRunTest, DiffNamesAFileOfAnotherKindAndAMissingOne) {
    startSensor(Link::Tcp);
    ASSERT_FALSE(HasFatalFailure());
    const std::string hw = file("hw-1042.ini");
    write(hw,
          "[GENERAL INFO]\r\nFILE TYPE: = \"Hardware Initial File\"\r\nSCOPE VERSION: = "
          "\"QUORVANE V1.0.0\"\r\n\r\n[PARAMETER]\r\nCONTROL MODE = 2\r\nON TIME = 40\r\nOFF "
          "TIME = 60\r\nOUTs = 3\r\n\r\n");

    // diff refuses the hardware info file as send does, with 5; its hint speaks of comparing.
    const CliRun kind = run(linkArguments(Link::Tcp) << "diff" << QString::fromStdString(hw));
    EXPECT_EQ(kind.exitCode, 5);
    EXPECT_EQ(kind.err,
              hw + " is a hardware info file, not a parameter file; --force compares it anyway\n");
    const CliRun german = run(linkArguments(Link::Tcp) << "--lang"
                                                       << "de"
                                                       << "diff" << QString::fromStdString(hw));
    EXPECT_EQ(german.err, hw + " ist eine Hardware-Info-Datei, keine Parameter-Datei; mit --force "
                               "wird sie trotzdem verglichen\n");

    // A missing file is again a command-line error, exit 2.
    const CliRun missing = run(linkArguments(Link::Tcp) << "diff" << dir.filePath("nosuch.ini"));
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "quorvane-cli: no such file: " + file("nosuch.ini") + "\n");
    // None of these refusals reached the sensor.
    EXPECT_EQ(sensor->requests(), (Requests{}));

    // Forced, the hardware info file's values are compared with the sensor's defaults and differ,
    // hence 7.
    const CliRun forced = run(linkArguments(Link::Tcp) << "diff"
                                                       << "--force" << QString::fromStdString(hw));
    EXPECT_EQ(forced.exitCode, 7) << forced.err;
}

// The parameter set a line sends, as the panel saves it.
const char* const kLineFile =
    "[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\nSCOPE VERSION: = \"QUORVANE "
    "V1.0\"\r\n\r\n[PARAMETER]\r\nCONTROL MODE = 2\r\nON TIME = 1200\r\nOFF TIME = "
    "300\r\nOUTs = 19\r\n\r\n";

// A record's lines with the clock's readings masked: the times as T, the duration as D.
std::string masked(const std::string& record) {
    // Matches "time" and "endTime" with UTC times to the millisecond, and $1 keeps which of the
    // two keys it was.
    static const std::regex time(
        "\"(time|endTime)\":\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"
        "\\.[0-9]{3}Z\"");
    static const std::regex duration("\"durationMs\":[0-9]+");
    // The port in a line of the report, not the link's own field.
    static const std::regex port("\"127\\.0\\.0\\.1:[0-9]+: ");
    // Applied innermost first: the times, then the duration, then the port in the report.
    return std::regex_replace(std::regex_replace(std::regex_replace(record, time, "\"$1\":\"T\""),
                                                 duration, "\"durationMs\":D"),
                              port, "\"127.0.0.1:PORT: ");
}

// SHA-256 of kLineFile, from sha256sum.
const char* const kLineFileSha256 =
    "93526b855ae7088760002cf1bae00a412ba32c33f868a1456be2f5c540b7c896";

// One provisioning outcome: the simulator's options, the expected exit code and stdout, the tail
// of the record line, and the requests sent.
struct ProvisionCase {
    const char* name;
    QStringList sensor;
    int exitCode;
    std::string out;
    // The record's line after "fileSha256":"...", with time and duration masked.
    std::string record;
    Requests requests;
};

class CliProvision : public CliRunTest, public ::testing::WithParamInterface<ProvisionCase> {};

TEST_P(CliProvision, RecordsWhatTheSensorHeldWhatWasSentAndWhatCameBack) {
    const ProvisionCase& c = GetParam();
    startSensor(Link::Tcp, c.sensor);
    ASSERT_FALSE(HasFatalFailure());
    write(file("line.ini"), kLineFile);
    const std::string record = file("line.jsonl");
    // Earlier lines stay as they are.
    write(record, "{\"earlier\":true}\n");

    // The station and operator values go into the record as they are given.
    const CliRun r =
        run(linkArguments(Link::Tcp) << "provision" << QString::fromStdString(file("line.ini"))
                                     << "--record" << QString::fromStdString(record) << "--station"
                                     << "line-3"
                                     << "--operator"
                                     << "anna");

    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.out, c.out);
    const std::string written = read(record);
    // The record gains exactly one line after the earlier one. Its head (link, station, program
    // version, file and the file's SHA-256) is the same for every case; only c.record varies.
    EXPECT_EQ(masked(written),
              "{\"earlier\":true}\n{\"schemaVersion\":1,\"time\":\"T\",\"endTime\":\"T\","
              "\"link\":\"127.0.0.1:" +
                  std::to_string(sensor->tcpPort()) +
                  "\",\"stableName\":null,\"station\":\"line-3\",\"operator\":\"anna\","
                  "\"programVersion\":\"1.0\",\"file\":\"" +
                  file("line.ini") + "\",\"fileSha256\":\"" + kLineFileSha256 + "\"," + c.record +
                  "\n");
    // Only the appended line is validated, because the first line is the test's own and follows no
    // schema.
    EXPECT_EQ(schemaFaults(written.substr(written.find('\n') + 1)), "");
    EXPECT_EQ(sensor->requests(), c.requests);
}

// WriteRam of 2, 1200, 300, 19; the simulator checks the CRC and would answer a wrong one with
// an error reply.
const std::string kLineWritten = "55 01 00 00 08 00 78 2E 02 00 B0 04 2C 01 13 00";

// Ok: "before" is the EEPROM as loaded; the file's values are then written, stored, loaded and
// read back. ResetBySensor: --max-on-time 1000 turns 1200 into 500, exit 4. Mismatch:
// --stuck-eeprom keeps the old values, exit 6. RefusedFirmware: only ReadFirmwareId is sent and
// later fields are null, exit 3. Failed: StoreEeprom meets error reply 1, so there is no
// read-back, exit 1.
INSTANTIATE_TEST_SUITE_P(
    Results, CliProvision,
    ::testing::Values(
        ProvisionCase{
            "Ok",
            {"--eeprom", "1,700,100,21", "--serial", "1042"},
            0,
            "CONTROL MODE = 2\nON TIME = 1200\nOFF TIME = 300\nOUTs = 19\nKept by the sensor.\n",
            "\"firmware\":\"QUORVANE V1.0.0\",\"name\":\"QV-SIM\","
            "\"serialNumber\":1042,\"before\":{\"controlMode\":1,\"onTime\":700,\"offTime\":100,"
            "\"outs\":21},\"sent\":{\"controlMode\":2,\"onTime\":1200,\"offTime\":300,\"outs\":19},"
            "\"readBack\":{\"controlMode\":2,\"onTime\":1200,\"offTime\":300,\"outs\":19},"
            "\"result\":\"ok\",\"reset\":0,\"resetItems\":[],\"report\":[],\"exitCode\":0,"
            "\"durationMs\":D}",
            kHandshake +
                Requests{kLoadEeprom, kReadRam, kLineWritten, kStoreEeprom, kLoadEeprom, kReadRam}},
        ProvisionCase{
            "ResetBySensor",
            {"--max-on-time", "1000"},
            4,
            "CONTROL MODE = 2\nON TIME = 500\nOFF TIME = 300\nOUTs = 19\nReset by the sensor's "
            "plausibility check: ON TIME (sent 1200, now 500)\n",
            "\"firmware\":\"QUORVANE V1.0.0\",\"name\":\"QV-SIM\","
            "\"serialNumber\":4711,\"before\":{\"controlMode\":0,\"onTime\":500,\"offTime\":1,"
            "\"outs\":0},\"sent\":{\"controlMode\":2,\"onTime\":1200,\"offTime\":300,\"outs\":19},"
            "\"readBack\":{\"controlMode\":2,\"onTime\":500,\"offTime\":300,\"outs\":19},"
            "\"result\":\"reset-by-sensor\",\"reset\":1,\"resetItems\":[\"onTime\"],"
            "\"report\":[\"Try to "
            "connect!\",\"QUORVANE V1.0\",\"Sensor: QV-SIM\",\"Serial number: 4711\",\"Message!\","
            "\"1 Parameter in RAM did not pass plausibility check and were set to default "
            "value!\",\"Reset by the sensor's plausibility check: ON TIME (sent 1200, now "
            "500)\"],\"exitCode\":4,\"durationMs\":D}",
            kHandshake +
                Requests{kLoadEeprom, kReadRam, kLineWritten, kStoreEeprom, kLoadEeprom, kReadRam}},
        ProvisionCase{
            "Mismatch",
            {"--stuck-eeprom", "--eeprom", "1,700,100,21"},
            6,
            "CONTROL MODE = 1\nON TIME = 700\nOFF TIME = 100\nOUTs = 21\nRead back from the "
            "EEPROM differs from what was sent: CONTROL MODE (sent 2, read 1) ON TIME (sent 1200, "
            "read 700) OFF TIME (sent 300, read 100) OUTs (sent 19, read 21)\n",
            "\"firmware\":\"QUORVANE V1.0.0\",\"name\":\"QV-SIM\","
            "\"serialNumber\":4711,\"before\":{\"controlMode\":1,\"onTime\":700,\"offTime\":100,"
            "\"outs\":21},\"sent\":{\"controlMode\":2,\"onTime\":1200,\"offTime\":300,\"outs\":19},"
            "\"readBack\":{\"controlMode\":1,\"onTime\":700,\"offTime\":100,\"outs\":21},"
            "\"result\":\"mismatch\",\"reset\":0,\"resetItems\":[],\"report\":[\"Try to "
            "connect!\",\"QUORVANE "
            "V1.0\",\"Sensor: QV-SIM\",\"Serial number: 4711\",\"Read back from the EEPROM "
            "differs from what was sent: CONTROL MODE (sent 2, read 1) ON TIME (sent 1200, read "
            "700) OFF TIME (sent 300, read 100) OUTs (sent 19, read 21)\"],\"exitCode\":6,"
            "\"durationMs\":D}",
            kHandshake +
                Requests{kLoadEeprom, kReadRam, kLineWritten, kStoreEeprom, kLoadEeprom, kReadRam}},
        ProvisionCase{
            "RefusedFirmware",
            {"--firmware", "QUORVANE V2.0.1 B"},
            3,
            "",
            "\"firmware\":\"QUORVANE V2.0.1 B\",\"name\":null,"
            "\"serialNumber\":null,\"before\":null,\"sent\":null,\"readBack\":null,"
            "\"result\":\"refused-firmware\",\"reset\":null,\"resetItems\":null,\"report\":[\"Try "
            "to connect!\","
            "\"Sensor firmware and scope version do not match!\",\"Firmware of connected sensor "
            "is: QUORVANE V2.0\",\"Could not establish connection!\"],\"exitCode\":3,"
            "\"durationMs\":D}",
            Requests{kReadFirmwareId}},
        ProvisionCase{
            "Failed",
            {"--fault-order", "3", "--error-reply", "1"},
            1,
            "",
            "\"firmware\":\"QUORVANE V1.0.0\",\"name\":\"QV-SIM\","
            "\"serialNumber\":4711,\"before\":{\"controlMode\":0,\"onTime\":500,\"offTime\":1,"
            "\"outs\":0},\"sent\":{\"controlMode\":2,\"onTime\":1200,\"offTime\":300,\"outs\":19},"
            "\"readBack\":null,\"result\":\"failed\",\"reset\":null,\"resetItems\":null,"
            "\"report\":[\"Try to "
            "connect!\",\"QUORVANE V1.0\",\"Sensor: QV-SIM\",\"Serial number: 4711\",\"Invalid "
            "order number!\",\"Verify PC and sensor software!\",\"127.0.0.1:PORT: the sensor does "
            "not know order 3 (StoreEeprom) (error reply 1). The traffic "
            "window (Ctrl+T) or --trace FILE shows the bytes.\"],\"exitCode\":1,"
            "\"durationMs\":D}",
            kHandshake + Requests{kLoadEeprom, kReadRam, kLineWritten, kStoreEeprom}}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

TEST_F(CliRunTest, ARecordThatCannotBeWrittenLeavesTheSensorUntouched) {
    startSensor(Link::Tcp);
    ASSERT_FALSE(HasFatalFailure());
    write(file("line.ini"), kLineFile);
    ASSERT_TRUE(QDir(dir.path()).mkdir("a-directory"));
    const std::string fifo = file("record.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // Three targets the record cannot go to: a path in a directory that does not exist, a
    // directory, and a FIFO, each reported with its own reason.
    const struct {
        std::string record;
        std::string err;
    } cases[] = {
        {file("no-such-dir/line.jsonl"),
         "Cannot write the record: " + file("no-such-dir/line.jsonl") +
             " (No such file or directory)\n"},
        {file("a-directory"),
         "Cannot write the record: " + file("a-directory") + " (Is a directory)\n"},
        {fifo, "Cannot write the record: " + fifo + " (not a regular file)\n"},
    };
    // Each case ends with 5 and an empty stdout.
    for (const auto& c : cases) {
        const CliRun r =
            run(linkArguments(Link::Tcp) << "provision" << QString::fromStdString(file("line.ini"))
                                         << "--record" << QString::fromStdString(c.record));
        ASSERT_TRUE(r.finished) << c.record;
        EXPECT_EQ(r.exitCode, 5) << c.record;
        EXPECT_EQ(r.out, "") << c.record;
        EXPECT_EQ(r.err, c.err);
    }
    // No request reached the sensor, so the record's target is checked before provisioning begins.
    EXPECT_EQ(sensor->requests(), (Requests{}));
}

TEST_F(CliRunTest, SummaryCountsResultsRepeatsAndRate) {
    const std::string record = file("line.jsonl");
    // Five records over 30 minutes (the last ends 30 minutes after the first began): 10 an hour.
    // 1001 was provisioned twice on one link with two results, 1002 on two links; 1003 twice
    // with the same result on the same adapter, once by its number and once by its by-id name.
    write(record,
          "{\"time\":\"2026-03-02T08:00:00.000Z\",\"link\":\"10.0.0.1:5000\",\"stableName\":null,"
          "\"serialNumber\":1001,\"result\":\"failed\",\"exitCode\":1,\"durationMs\":3000}\n"
          "{\"time\":\"2026-03-02T08:05:00.000Z\",\"link\":\"10.0.0.1:5000\",\"stableName\":null,"
          "\"serialNumber\":1001,\"result\":\"ok\",\"exitCode\":0,\"durationMs\":40}\n"
          "{\"time\":\"2026-03-02T08:10:00.000Z\",\"link\":\"10.0.0.2:5000\",\"stableName\":null,"
          "\"serialNumber\":1002,\"result\":\"ok\",\"exitCode\":0,\"durationMs\":40}\n"
          "\n"
          "{\"time\":\"2026-03-02T08:20:00.000Z\",\"link\":\"10.0.0.3:5000\",\"stableName\":null,"
          "\"serialNumber\":1002,\"result\":\"ok\",\"exitCode\":0,\"durationMs\":40}\n"
          "{\"time\":\"2026-03-02T08:29:59.000Z\",\"link\":\"/dev/ttyUSB0\",\"stableName\":null,"
          "\"serialNumber\":null,\"result\":\"refused-firmware\",\"exitCode\":3,"
          "\"durationMs\":1000}\n");

    // Records: 5, because the blank line is skipped rather than counted as unreadable. Sensors per
    // hour: 6, that is three sensors over the half hour from the first record's start to the last
    // one's end, 29:59 plus its 1000 ms.
    const CliRun text = run({"summary", QString::fromStdString(record)});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    // Passed 2 and failed 1 add up to the 3 sensors. 1001 is repeated with two results on one
    // link; "and others" marks that 1002 also appeared on a second link.
    EXPECT_EQ(text.out,
              "Records: 5\nSensors: 3\nPassed: 2\nFailed: 1\n  refused-firmware: 1\n"
              "Provisioned more than once: 2\n  with other results: 1\n  on other links: 1\n"
              "Most records:\n"
              "  1001: 2 (ok 1, failed 1) on 10.0.0.1:5000\n"
              "  1002: 2 (ok 2) on 10.0.0.2:5000 and others\n"
              "Sensors per hour: 6\n");
    EXPECT_EQ(text.err, "");

    // The JSON gives each repeated sensor its first link and an otherLinks flag in place of "and
    // others".
    const CliRun json = run({"summary", "--json", QString::fromStdString(record)});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(
        json.out,
        "{\"schemaVersion\":1,\"command\":\"summary\",\"ok\":true,\"exitCode\":0,\"record\":\"" +
            record +
            "\",\"records\":5,\"sensors\":3,\"passed\":2,\"failed\":1,\"failures\":{"
            "\"refused-firmware\":1},\"provisionedMoreThanOnce\":2,"
            "\"withOtherResults\":1,\"onOtherLinks\":1,\"repeated\":[{\"serialNumber\":1001,"
            "\"records\":2,\"results\":{\"ok\":1,\"failed\":1},\"link\":\"10.0.0.1:5000\","
            "\"otherLinks\":false},{\"serialNumber\":1002,\"records\":2,\"results\":{\"ok\":2},"
            "\"link\":\"10.0.0.2:5000\",\"otherLinks\":true}],\"sensorsPerHour\":6,"
            "\"unreadableLines\":[],\"refusedLines\":0,\"report\":[]}\n");

    // A torn line is named; the rest is still counted. One run of 3 s is no rate of sensors
    // per hour.
    write(record,
          "{\"time\":\"2026-03-02T08:00:00.000Z\",\"link\":\"10.0.0.1:5000\",\"serialNumber\":7,"
          "\"result\":\"ok\",\"exitCode\":0,\"durationMs\":3000}\n{\"time\":\"2026-03-02T\n");
    // Exit 5 names the torn line by its number, and the one readable record is still counted.
    const CliRun torn = run({"summary", QString::fromStdString(record)});
    EXPECT_EQ(torn.exitCode, 5);
    EXPECT_EQ(torn.out, "Records: 1\nSensors: 1\nPassed: 1\nFailed: 0\nSensors per hour: -\n");
    EXPECT_EQ(torn.err, "Not a record line: line 2, time: ends before the record does\n");

    // A sensor provisioned twice on a link whose name holds control characters: they reach the
    // terminal escaped.
    write(record,
          "{\"time\":\"2026-03-02T08:00:00.000Z\",\"link\":\"/dev/ttyS0\\u001b[2J\","
          "\"serialNumber\":7,\"result\":\"ok\",\"exitCode\":0,\"durationMs\":3000}\n"
          "{\"time\":\"2026-03-02T08:01:00.000Z\",\"link\":\"/dev/ttyS0\\u001b[2J\","
          "\"serialNumber\":7,\"result\":\"mismatch\",\"exitCode\":6,\"durationMs\":3000}\n");
    const CliRun twice = run({"summary", QString::fromStdString(record)});
    EXPECT_EQ(twice.exitCode, 0);
    EXPECT_EQ(twice.out,
              "Records: 2\nSensors: 1\nPassed: 0\nFailed: 1\n  mismatch: 1\n"
              "Provisioned more than once: 1\n  with other results: 1\n  on other links: 0\n"
              "Most records:\n  7: 2 (ok 1, mismatch 1) on /dev/ttyS0\\u001B[2J\n"
              "Sensors per hour: 57\n");

    // A FIFO nobody writes to is refused at once rather than waited on.
    const std::string fifo = file("record.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Exit 5 with the reason, returned at once.
    const CliRun pipe = run({"summary", QString::fromStdString(fifo)});
    EXPECT_EQ(pipe.exitCode, 5);
    EXPECT_EQ(pipe.err, "Cannot read the file: " + fifo + " (a pipe nobody writes to)\n");

    // A missing record file is a command-line error, 2, as it is for send.
    const CliRun missing = run({"summary", dir.filePath("none.jsonl")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "quorvane-cli: no such file: " + file("none.jsonl") + "\n");
}

TEST_F(CliRunTest, SummaryShowsTheTenSensorsWithTheMostRecordsAndJsonAllOfThem) {
    // Sensor k provisioned k times, 1 to 12, one record a second, sensor 3 once with mismatch.
    std::string lines;
    // second counts records across all sensors, so the record times run from 0 to 77 s.
    int second = 0;
    for (int serial = 1; serial <= 12; ++serial) {
        // Sensor 3's first record is the only mismatch, and it is followed by two ok records.
        for (int n = 0; n < serial; ++n, ++second) {
            char line[256];
            // The minute and second come from second. The link's last octet is the serial number,
            // so no sensor appears on two links.
            std::snprintf(line, sizeof line,
                          "{\"time\":\"2026-03-02T08:%02d:%02d.000Z\",\"link\":\"10.0.0.%d:5000\","
                          "\"serialNumber\":%d,\"result\":\"%s\",\"durationMs\":0}\n",
                          second / 60, second % 60, serial, serial,
                          serial == 3 && n == 0 ? "mismatch" : "ok");
            lines += line;
        }
    }
    const std::string record = file("line.jsonl");
    write(record, lines);

    // 1 + 2 + … + 12 gives 78 records. The last record starts at 77 s and lasts 0 ms, so 12 × 3600
    // / 77 = 561.03, printed as 561. The text lists only the ten sensors with the most records, so
    // sensor 2 is left out.
    const CliRun text = run({"summary", QString::fromStdString(record)});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out,
              "Records: 78\nSensors: 12\nPassed: 12\nFailed: 0\n"
              "Provisioned more than once: 11\n  with other results: 1\n  on other links: 0\n"
              "Most records:\n"
              "  12: 12 (ok 12) on 10.0.0.12:5000\n"
              "  11: 11 (ok 11) on 10.0.0.11:5000\n"
              "  10: 10 (ok 10) on 10.0.0.10:5000\n"
              "  9: 9 (ok 9) on 10.0.0.9:5000\n"
              "  8: 8 (ok 8) on 10.0.0.8:5000\n"
              "  7: 7 (ok 7) on 10.0.0.7:5000\n"
              "  6: 6 (ok 6) on 10.0.0.6:5000\n"
              "  5: 5 (ok 5) on 10.0.0.5:5000\n"
              "  4: 4 (ok 4) on 10.0.0.4:5000\n"
              "  3: 3 (ok 2, mismatch 1) on 10.0.0.3:5000\n"
              "Sensors per hour: 561\n");

    const CliRun json = run({"summary", "--json", QString::fromStdString(record)});
    EXPECT_EQ(json.exitCode, 0);
    // Every repeated sensor, by serial number: 2 too, which the text leaves out.
    const std::string::size_type from = json.out.find("\"repeated\":[");
    const std::string::size_type to = json.out.find("],\"sensorsPerHour\"");
    ASSERT_NE(from, std::string::npos) << json.out;
    ASSERT_NE(to, std::string::npos) << json.out;
    // The first 319 characters hold sensors 2, 3 and 4 and the start of 5, in ascending serial
    // number.
    EXPECT_EQ(json.out.substr(from, 319),
              "\"repeated\":[{\"serialNumber\":2,\"records\":2,\"results\":{\"ok\":2},\"link\":"
              "\"10.0.0.2:5000\",\"otherLinks\":false},{\"serialNumber\":3,\"records\":3,"
              "\"results\":{\"ok\":2,\"mismatch\":1},\"link\":\"10.0.0.3:5000\",\"otherLinks\":"
              "false},{\"serialNumber\":4,\"records\":4,\"results\":{\"ok\":4},\"link\":\"10.0.0."
              "4:5000\",\"otherLinks\":false},{\"serialNumber\":5,");
    // The 95 characters just before the list's end are its last object, sensor 12.
    EXPECT_EQ(
        json.out.substr(to - 95, 95),
        "{\"serialNumber\":12,\"records\":12,\"results\":{\"ok\":12},\"link\":\"10.0.0.12:5000\""
        ",\"otherLinks\":false}");
}

// Each command's --json, a refused command line and a record line: together they use every
// schema the package installs.
TEST_F(CliRunTest, EveryJsonTheToolWritesFollowsItsSchema) {
    startSensor(Link::Pty);
    ASSERT_FALSE(HasFatalFailure());
    write(file("line.ini"), kLineFile);
    const QString record = dir.filePath("line.jsonl");
    const QStringList pty = linkArguments(Link::Pty);
    // Every command, each with its expected exit code. The last, a port number out of range, gives
    // the JSON of a refused command line with 2.
    const struct {
        QStringList arguments;
        int exitCode;
    } runs[] = {
        {pty + QStringList{"identify"}, 0},
        {pty + QStringList{"get", "--from", "eeprom", "-o", dir.filePath("got.ini")}, 0},
        {pty + QStringList{"send", "--mode", "1", "--on", "700", "--off", "100", "--outs", "21"},
         0},
        {pty + QStringList{"hwinfo", "-o", dir.filePath("hw.ini")}, 0},
        {pty + QStringList{"bundle", "-o", dir.filePath("support.zip")}, 0},
        {pty + QStringList{"provision", dir.filePath("line.ini"), "--record", record}, 0},
        {pty + QStringList{"diff", dir.filePath("line.ini")}, 0},
        {pty + QStringList{"set-baud", "9600"}, 0},
        {pty + QStringList{"scan"}, 0},
        {{"ports"}, 0},
        {{"summary", record}, 0},
        {{"--serial", "256", "identify"}, 2},
    };
    std::string lines;
    for (const auto& c : runs) {
        // run() already validates each output on its own; the combined check below adds
        // everySchema, so a schema that no output uses fails too.
        const CliRun r = run(c.arguments + QStringList{"--json"});
        ASSERT_TRUE(r.finished) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments.join(' ').toStdString() << "\n" << r.err;
        lines += r.out;
    }
    // The record written by provision supplies the line for the record schema.
    lines += read(record.toStdString());
    EXPECT_EQ(schemaFaults(lines, true), "");
}

// Outputs the tool must not write, each refused by its schema at the field that is wrong.
TEST_F(CliRunTest, TheSchemasRefuseWhatTheToolMustNotWrite) {
    const std::string kGet =
        R"({"schemaVersion":1,"command":"get","ok":true,"exitCode":0,"from":"ram",)"
        R"("parameters":{"controlMode":0,"onTime":500,"offTime":1,"outs":0},)";
    const std::string kRecord =
        R"({"schemaVersion":1,"time":"2026-03-02T08:00:00.000Z","endTime":"2026-03-02T08:00:00.)"
        R"(040Z","link":"10.0.0.1:5000","stableName":null,"station":"line-3","operator":"anna",)"
        R"("programVersion":"1.0","file":"line.ini","fileSha256":null,"firmware":null,"name":)"
        R"(null,"serialNumber":null,"before":null,"sent":null,"readBack":null,"result":"ok",)";
    // Each case is one line, or two, that breaks exactly one rule. fault is how the validator's
    // report must begin: input, line number, schema and field.
    const struct {
        const char* name;
        std::string line;
        std::string fault;  // how the validator's report begins
    } cases[] = {
        {"ResetAsNames", kGet + R"("reset":["onTime"],"report":[]})", "<stdin>:1: get: reset: "},
        {"OkThatFailed",
         kGet + R"("reset":0,"report":[]})" + "\n" +
             R"({"schemaVersion":1,"command":"identify","ok":true,"exitCode":1,)"
             R"("report":[]})",
         "<stdin>:2: identify: ok: "},
        {"AMemberOfNoCommand", kGet + R"("reset":0,"rate":9600,"report":[]})",
         "<stdin>:1: get: (the object): "},
        {"ARecordWithResetNames",
         kRecord + R"("reset":["onTime"],"resetItems":null,"report":[],"exitCode":0,)"
                   R"("durationMs":40})",
         "<stdin>:1: record: reset: "},
        {"ARecordWithoutItsStation",
         std::regex_replace(kRecord, std::regex(R"("station":"line-3",)"), "") +
             R"("reset":0,"resetItems":[],"report":[],"exitCode":0,"durationMs":40})",
         "<stdin>:1: record: (the object): "},
    };
    // Only the start of the report is compared, so the validator's wording after the field may
    // change.
    for (const auto& c : cases) {
        const std::string faults = schemaFaults(c.line + "\n");
        EXPECT_EQ(faults.substr(0, c.fault.size()), c.fault) << c.name << ": " << faults;
    }
}

TEST_F(CliRunTest, EveryCommandHasItsHelpAndTheProgramsTellTheirVersion) {
    const CliRun help = run({"provision", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    // rfind(..., 0) == 0 holds only when the help begins with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: quorvane-cli [options] provision FILE --record RECORD "
                             "[--station NAME] [--operator NAME]\n",
                             0),
              0u)
        << help.out;
    const CliRun getHelp = run({"get", "-h"});
    EXPECT_EQ(getHelp.out,
              "Usage: quorvane-cli [options] get [--from ram|eeprom] [-o FILE]\n  Reads the "
              "parameters and prints them; -o saves them as a parameter file.\n"
              "  --from eeprom has the sensor load its EEPROM into the RAM and reads them from\n"
              "  there, as the panel's GET with EEPROM does: what the RAM held is replaced, and\n"
              "  the sensor runs the EEPROM's values afterwards. diff reads the EEPROM and leaves\n"
              "  the RAM as it was.\n\nThe link, the "
              "output options and the exit codes: quorvane-cli --help\n");

    const CliRun version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "quorvane-cli 1.0 (QUORVANE V1.0)\n");
    const QString bin = QCoreApplication::applicationDirPath();
    EXPECT_EQ(run({"--version"}, {}, bin + "/quorvane-sensor-sim").out,
              "quorvane-sensor-sim 1.0\n");
    // The panel's version is checked only when the panel was built beside the tool.
    if (QFileInfo::exists(bin + "/quorvane-panel")) {
        EXPECT_EQ(run({"--version"}, {}, bin + "/quorvane-panel").out,
                  "quorvane-panel 1.0 (QUORVANE V1.0)\n");
    }
}

TEST_F(CliRunTest, BadArgumentsEndWithTwoAndTouchNothing) {
    const CliRun unknown = run({"flash"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err, "quorvane-cli: unknown command \"flash\" (see --help)\n");

    // An out-of-range --serial is refused with 2 before anything is opened, and with --json the
    // error comes out as JSON.
    const CliRun range = run({"--serial", "256", "identify", "--json"});
    EXPECT_EQ(range.exitCode, 2);
    EXPECT_EQ(range.out,
              "{\"schemaVersion\":1,\"command\":\"identify\",\"ok\":false,\"exitCode\":2,\"error\":"
              "\"--serial: the "
              "port number must be from 1 to 255, not 256\"}\n");

    const CliRun help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Exit codes:\n  0  done\n  1  link or protocol failure"),
              std::string::npos);
}

}  // namespace

namespace qv::test {
namespace {

// Times and the TCP port vary from run to run.
std::string maskedTrace(const std::string& text) {
    // Each line's first column, seconds with six decimals, becomes "t"; multiline makes ^ match at
    // the start of every line.
    std::string out =
        std::regex_replace(text, std::regex("^[0-9]+\\.[0-9]{6}\\t", std::regex::multiline), "t\t");
    // Outcome durations such as "after 0.4 ms" become "after N ms".
    out = std::regex_replace(out, std::regex("after [0-9]+\\.[0-9] ms"), "after N ms");
    return std::regex_replace(out, std::regex("127\\.0\\.0\\.1:[0-9]+"), "127.0.0.1:PORT");
}

TEST_F(CliRunTest, TraceGoesToStderrAsItHappensAndAFailedExchangeSaysHow) {
    // The bad data CRC hits only order 15's answer, so ReadFirmwareId passes and ReadSerialNumber
    // fails.
    startSensor(Link::Tcp, {"--bad-data-crc", "--fault-order", "15"});
    ASSERT_FALSE(HasFatalFailure());

    const CliRun r = run(linkArguments(Link::Tcp) << "--trace"
                                                  << "-"
                                                  << "identify");

    // In the trace below, header 55 0F 67 12 06 00 announces parameter 0x1267 = 4711 and 6 data
    // bytes. Its data CRC byte 9C does not match the data, so the data line reads crc=bad and the
    // outcome "data invalid"; the final report repeats that CRC as "0x9C announced".
    EXPECT_EQ(r.exitCode, 1);
    // The trace comes as the frames go; the panel's report at the end.
    EXPECT_EQ(maskedTrace(r.err),
              "t\t--\t\tlink: connected\t127.0.0.1:PORT\n"
              "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t"
              "127.0.0.1:PORT\n"
              "t\tRX\t55 07 00 00 0F 00 60 B9\tReadFirmwareId reply parameter=0 length=15 "
              "crc=ok\t127.0.0.1:PORT\n"
              "t\tRX\t51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 30\tdata length=15 crc=ok\t"
              "127.0.0.1:PORT\n"
              "t\t--\t\tReadFirmwareId: answered after N ms\t127.0.0.1:PORT\n"
              "t\tTX\t55 0F 00 00 00 00 AA F3\tReadSerialNumber parameter=0 length=0 crc=ok\t"
              "127.0.0.1:PORT\n"
              "t\tRX\t55 0F 67 12 06 00 9C 3E\tReadSerialNumber reply parameter=4711 length=6 "
              "crc=ok\t127.0.0.1:PORT\n"
              "t\tRX\t51 56 2D 53 49 4D\tdata length=6 crc=bad\t127.0.0.1:PORT\n"
              "t\t--\t\tReadSerialNumber: data invalid after N ms\t127.0.0.1:PORT\n"
              "t\t--\t\tlink: closed\t127.0.0.1:PORT\n"
              "Try to connect!\nQUORVANE V1.0\nATTENTION!\nReceived data frame is incorrect!\n"
              "Could not establish connection!\n"
              "127.0.0.1:PORT: the data of the answer to order 15 (ReadSerialNumber) fail their "
              "check (CRC 0x9C announced, 0x63 computed). The traffic window (Ctrl+T) or --trace "
              "FILE shows the bytes.\n");
}

TEST_F(CliRunTest, HwInfoWithATraceFileWritesBothAndAnUnwritableTraceEndsWithFive) {
    startSensor(Link::Tcp);
    ASSERT_FALSE(HasFatalFailure());

    // --trace with a file name writes the same line format to that file, and the JSON names the
    // file under "trace".
    const CliRun r =
        run(linkArguments(Link::Tcp) << "hwinfo"
                                     << "-o" << QString::fromStdString(file("hw.ini")) << "--trace"
                                     << QString::fromStdString(file("trace.txt")) << "--json");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string trace = maskedTrace(read(file("trace.txt")));
    const std::string first =
        "t\t--\t\tlink: connected\t127.0.0.1:PORT\n"
        "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t"
        "127.0.0.1:PORT\n";
    EXPECT_EQ(trace.substr(0, first.size()), first);
    // ReadHwInfo's parameter 24211 is 0x5E93 in decimal.
    EXPECT_NE(trace.find("t\tTX\t55 C2 93 5E 00 00 AA 12\tReadHwInfo parameter=24211 length=0 "
                         "crc=ok\t127.0.0.1:PORT\n"),
              std::string::npos)
        << trace;
    EXPECT_NE(r.out.find("\"trace\":\"" + file("trace.txt") + "\""), std::string::npos) << r.out;

    // A trace that cannot be written is a file failure; the hardware info file is there.
    const CliRun blocked =
        run(linkArguments(Link::Tcp)
            << "hwinfo"
            << "-o" << QString::fromStdString(file("hw2.ini")) << "--trace" << dir.path());
    // A directory as the trace file ends with 5, yet hw2.ini is written, so a failing trace does
    // not cost the command's own file.
    EXPECT_EQ(blocked.exitCode, 5);
    EXPECT_NE(read(file("hw2.ini")), "<missing>");
    EXPECT_NE(blocked.err.find("File could not be saved: " + dir.path().toStdString()),
              std::string::npos)
        << blocked.err;
}

// A session against a faulty sensor, recorded with --trace and played back by the simulator:
// the same command against the replay reports word for word what it reported against the
// sensor, because the same bytes come back at the same points.
struct ReplayCase {
    // One recorded fault: the simulator's options, the command, its exit code, and a line proving
    // the fault reached the tool.
    const char* name;
    QStringList faults;
    QStringList command;
    int exitCode;
    // A line of the report that shows the fault came through, on stdout or stderr.
    std::string telling;
};

// Four faults on four orders. In the last, --extra 5 puts five bytes after ReadRam's answer and
// get still succeeds with 0.
const ReplayCase kReplayCases[] = {
    {"BadDataCrcOnTheSerialNumber",
     {"--bad-data-crc", "--fault-order", "15"},
     {"identify"},
     1,
     "ATTENTION!\nReceived data frame is incorrect!\nCould not establish connection!\n"},
    {"SilentOnTheParameters",
     {"--silent", "--fault-order", "2"},
     {"identify"},
     1,
     "TIMEOUT!\nNo data received!\n"},
    {"ErrorReplyToTheHardwareBlock",
     {"--error-reply", "1", "--fault-order", "194"},
     {"hwinfo", "-o", "hw.ini"},
     1,
     "Invalid order number!\nVerify PC and sensor software!\n"},
    {"BytesBeyondTheParameters",
     {"--extra", "5", "--fault-order", "2"},
     {"get"},
     0,
     "CONTROL MODE = 0\nON TIME = 500\nOFF TIME = 1\nOUTs = 0\n"},
};

// How the session is recorded: the text trace or the pcapng capture.
enum class Recorded { Trace, Capture };

// A capture's packets as "TX 55 07 ...", a line each, for comparing two captures.
std::string packetLines(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return "<missing>";
    }
    const QByteArray bytes = file.readAll();
    const PcapngRead read = ReadPcapng(std::string_view(bytes.constData(), bytes.size()));
    // A capture that the reader cannot take whole shows its problem on the first line, so
    // comparing two captures also compares their problems.
    std::string lines = read.problem ? PcapngProblemText(*read.problem) + "\n" : "";
    for (const PcapngPacket& packet : read.packets) {
        // Sent packets are TX and the others RX; " %02X" puts a blank before each byte.
        lines += packet.sent ? "TX" : "RX";
        for (const std::uint8_t byte : packet.bytes) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", byte);
            lines += hex;
        }
        lines += "\n";
    }
    return lines;
}

class CliReplay : public CliRunTest,
                  public ::testing::WithParamInterface<std::tuple<ReplayCase, Link, Recorded>> {};

TEST_P(CliReplay, ReportsAsAgainstTheRecordedSensor) {
    const auto& [c, link, format] = GetParam();
    const char* suffix = format == Recorded::Capture ? ".pcapng" : ".txt";
    const QString recorded = dir.filePath(QString("recorded") + suffix);
    const QString replayed = dir.filePath(QString("replayed") + suffix);
    QStringList command = c.command;
    // The hw.ini in a case's command becomes a path in the temporary directory, the same for both
    // runs.
    command.replaceInStrings("hw.ini", dir.filePath("hw.ini"));

    startSensor(link, c.faults);
    ASSERT_FALSE(HasFatalFailure());
    const CliRun original = run(linkArguments(link) << "--trace" << recorded << command);
    // The requests are taken before reset, which ends that simulator.
    const Requests originalRequests = sensor->requests();
    sensor.reset();
    ASSERT_TRUE(original.finished);
    EXPECT_EQ(original.exitCode, c.exitCode) << original.err;
    EXPECT_NE((original.out + original.err).find(c.telling), std::string::npos)
        << original.out << original.err;
    // Removed so that the replayed run has to write the file again itself.
    QFile::remove(dir.filePath("hw.ini"));

    // The new simulator replays the recording just made, over the same kind of link.
    startSensor(link, {"--replay", recorded});
    ASSERT_FALSE(HasFatalFailure());
    const CliRun again = run(linkArguments(link) << "--trace" << replayed << command);

    ASSERT_TRUE(again.finished);
    EXPECT_EQ(again.exitCode, original.exitCode);
    EXPECT_EQ(again.out, original.out);
    // The line after the report names the link, whose port is the replay's own.
    const std::regex port("127\\.0\\.0\\.1:[0-9]+");
    // stderr is compared with ports masked, because the replay listens on a port of its own.
    EXPECT_EQ(std::regex_replace(again.err, port, "127.0.0.1:PORT"),
              std::regex_replace(original.err, port, "127.0.0.1:PORT"));
    // The replay must have received the same requests the faulty sensor did.
    EXPECT_EQ(sensor->requests(), originalRequests);
    // The wire itself: the same entries in the same order, times and port aside.
    if (format == Recorded::Capture) {
        const std::string packets = packetLines(recorded.toStdString());
        EXPECT_EQ(packetLines(replayed.toStdString()), packets);
        // The first packet is the handshake's ReadFirmwareId: "TX " plus 23 characters plus the
        // line break make 27.
        EXPECT_EQ(packets.substr(0, 27), "TX 55 07 00 00 00 00 AA 52\n");
    } else {
        EXPECT_EQ(maskedTrace(read(replayed.toStdString())),
                  maskedTrace(read(recorded.toStdString())));
    }
}

// Every case over both links and both formats, 4 × 2 × 2 = 16 tests, named for example
// SilentOnTheParametersPtyCapture.
INSTANTIATE_TEST_SUITE_P(Faults, CliReplay,
                         ::testing::Combine(::testing::ValuesIn(kReplayCases),
                                            ::testing::Values(Link::Tcp, Link::Pty),
                                            ::testing::Values(Recorded::Trace, Recorded::Capture)),
                         [](const auto& paramInfo) {
                             return std::string(std::get<0>(paramInfo.param).name) +
                                    (std::get<1>(paramInfo.param) == Link::Tcp ? "Tcp" : "Pty") +
                                    (std::get<2>(paramInfo.param) == Recorded::Capture ? "Capture"
                                                                                       : "");
                         });

TEST_F(CliRunTest, ACaptureReplaysStrictlyAndOneCutShortIsRefused) {
    startSensor(Link::Tcp);
    ASSERT_FALSE(HasFatalFailure());
    const CliRun recorded =
        run(linkArguments(Link::Tcp) << "--trace" << dir.filePath("x.pcapng") << "hwinfo"
                                     << "-o" << dir.filePath("hw.ini"));
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    sensor.reset();

    // The recording read RAM a second time; loading the EEPROM there differs at packet 7.
    QProcess replay;
    // Started by hand rather than through startSensor, so that its exit code and stderr can be
    // read.
    replay.start(QCoreApplication::applicationDirPath() + "/quorvane-sensor-sim",
                 {"--tcp", "0", "--replay", dir.filePath("x.pcapng"), "--strict"});
    ASSERT_TRUE(replay.waitForStarted(10000));
    QByteArray listening;
    // Collects stdout until its first line break, the line holding "tcp=N", or until 10 s pass
    // without output.
    while (!listening.contains('\n') && replay.waitForReadyRead(10000)) {
        listening += replay.readAllStandardOutput();
    }
    const std::string listeningLine = listening.toStdString();
    std::smatch port;
    ASSERT_TRUE(std::regex_search(listeningLine, port, std::regex("tcp=([0-9]+)")))
        << listeningLine;
    // get --from eeprom sends LoadEeprom where the recording holds ReadRam after the handshake.
    // --strict ends the simulator there with 3, and the tool, left without an answer, ends with 1.
    const CliRun r = run(
        {"--tcp", QString::fromStdString("127.0.0.1:" + port[1].str()), "get", "--from", "eeprom"});
    ASSERT_TRUE(replay.waitForFinished(10000));
    EXPECT_EQ(replay.exitCode(), 3);
    const std::string said = replay.readAllStandardError().toStdString();
    const std::string message =
        "quorvane-sensor-sim: --strict: request 4 differs from the recording at exchange 4 "
        "(packet 7)\n  recorded: 55 02 00 00 00 00 AA B9\n  received: 55 04 00 00 00 00 AA 0B\n";
    ASSERT_GE(said.size(), message.size()) << said;
    // The message must be the last thing the simulator wrote on stderr.
    EXPECT_EQ(said.substr(said.size() - message.size()), message) << said;
    EXPECT_EQ(r.exitCode, 1) << r.err;

    // Cut in its last packet: refused, naming the packet.
    std::string bytes = read(file("x.pcapng"));
    // Ten bytes off the end cut into the last packet. The replay refuses the file with 1 before
    // listening and leaves stdout empty.
    bytes.resize(bytes.size() - 10);
    write(file("cut.pcapng"), bytes);
    QProcess refused;
    refused.start(QCoreApplication::applicationDirPath() + "/quorvane-sensor-sim",
                  {"--tcp", "0", "--replay", dir.filePath("cut.pcapng")});
    ASSERT_TRUE(refused.waitForFinished(10000));
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_EQ(refused.readAllStandardOutput().toStdString(), "");
    const std::string why = refused.readAllStandardError().toStdString();
    EXPECT_TRUE(std::regex_match(
        why, std::regex("quorvane-sensor-sim: " + file("cut.pcapng") +
                        ": packet 10 \\(at byte [0-9]+\\): the file is cut short: the block runs "
                        "past its end\n")))
        << why;

    // A bundle that holds only the capture (a support desk kept what Wireshark opens) plays
    // as the capture does: the same run reads the same hardware info back.
    ASSERT_TRUE(
        test::Zipped(file("capture-only.zip"), {{"traffic.pcapng", read(file("x.pcapng"))}}));
    // A zip holding only traffic.pcapng replays like the capture itself, and the hardware info
    // read back equals the first run's.
    startSensor(Link::Tcp, {"--replay", dir.filePath("capture-only.zip")});
    ASSERT_FALSE(HasFatalFailure());
    const CliRun again = run(linkArguments(Link::Tcp) << "hwinfo"
                                                      << "-o" << dir.filePath("hw-again.ini"));
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "File has been saved!\n" + file("hw-again.ini") + "\n");
    EXPECT_EQ(read(file("hw-again.ini")), read(file("hw.ini")));
}

// The recording of a sensor that answered ReadFirmwareId and then was asked for its RAM,
// written out by hand.
const char* const kRecordedIdentity =
    "0.000000\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t"
    "127.0.0.1:5000\n"
    "0.000400\tRX\t55 07 00 00 0F 00 60 B9\tReadFirmwareId reply parameter=0 length=15 crc=ok\t"
    "127.0.0.1:5000\n"
    "0.000420\tRX\t51 55 4F 52 56 41 4E 45 20 56 31 2E 30 2E 30\tdata length=15 crc=ok\t"
    "127.0.0.1:5000\n"
    "0.000430\t--\t\tReadFirmwareId: answered after 0.4 ms\t127.0.0.1:5000\n";
const char* const kRecordedReadRam =
    "0.001000\tTX\t55 02 00 00 00 00 AA B9\tReadRam parameter=0 length=0 crc=ok\t"
    "127.0.0.1:5000\n"
    "3.001000\t--\t\tReadRam: time-out after 3000.0 ms\t127.0.0.1:5000\n";

struct StrictCase {
    const char* name;
    std::string trace;
    std::string message;  // the simulator's last words on stderr
};

const StrictCase kStrictCases[] = {
    {"ARequestOtherThanRecorded", std::string(kRecordedIdentity) + kRecordedReadRam,
     "quorvane-sensor-sim: --strict: request 2 differs from the recording at exchange 2 (trace "
     "line 5)\n  recorded: 55 02 00 00 00 00 AA B9\n  received: 55 0F 00 00 00 00 AA F3\n"},
    {"ARequestAfterTheEnd", kRecordedIdentity,
     "quorvane-sensor-sim: --strict: request 2 comes after the recording's last exchange (1)\n"
     "  received: 55 0F 00 00 00 00 AA F3\n"},
};

class CliReplayStrict : public CliRunTest, public ::testing::WithParamInterface<StrictCase> {};

TEST_P(CliReplayStrict, EndsAtTheFirstRequestThatDiffers) {
    const StrictCase& c = GetParam();
    // The recording is written by hand, with no sensor run before it.
    write(file("recorded.txt"), c.trace);
    QProcess replay;
    replay.start(QCoreApplication::applicationDirPath() + "/quorvane-sensor-sim",
                 {"--tcp", "0", "--replay", dir.filePath("recorded.txt"), "--strict"});
    ASSERT_TRUE(replay.waitForStarted(10000));
    QByteArray listening;
    while (!listening.contains('\n') && replay.waitForReadyRead(10000)) {
        listening += replay.readAllStandardOutput();
    }
    const std::string listeningLine = listening.toStdString();
    std::smatch port;
    ASSERT_TRUE(std::regex_search(listeningLine, port, std::regex("tcp=([0-9]+)")))
        << listeningLine;

    const CliRun r =
        run({"--tcp", QString::fromStdString("127.0.0.1:" + port[1].str()), "identify"});

    ASSERT_TRUE(replay.waitForFinished(10000));
    EXPECT_EQ(replay.exitCode(), 3);
    const std::string said = replay.readAllStandardError().toStdString();
    ASSERT_GE(said.size(), c.message.size()) << said;
    EXPECT_EQ(said.substr(said.size() - c.message.size()), c.message) << said;
    EXPECT_EQ(r.exitCode, 1) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Recordings, CliReplayStrict, ::testing::ValuesIn(kStrictCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(CliRunTest, AFileThatIsNoWholeTraceIsNotReplayed) {
    write(file("edited.txt"),
          std::string(kRecordedIdentity) + "0.5\tRX\t55 0\tx\t\n" + kRecordedReadRam);
    QProcess replay;
    replay.start(QCoreApplication::applicationDirPath() + "/quorvane-sensor-sim",
                 {"--tcp", "0", "--replay", dir.filePath("edited.txt")});
    ASSERT_TRUE(replay.waitForFinished(10000));

    // The whole file is refused with 1 and nothing on stdout, so nothing is replayed from a partly
    // readable trace.
    EXPECT_EQ(replay.exitCode(), 1);
    EXPECT_EQ(replay.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(replay.readAllStandardError().toStdString(),
              "quorvane-sensor-sim: " + file("edited.txt") +
                  ": line 5: the bytes are not two-digit hex numbers, one blank apart "
                  "(\"55 02 00\")\n");
}

TEST_F(CliRunTest, BundleHoldsWhatSupportNeedsAndPlaysBack) {
    // --extra 3 on order 194 puts three bytes after the ReadHwInfo answer; the trace later shows
    // them as "DE AD BE", "3 bytes beyond the answer".
    startSensor(Link::Tcp, {"--extra", "3", "--fault-order", "194"});
    ASSERT_FALSE(HasFatalFailure());
    const CliRun hwInfo = run(linkArguments(Link::Tcp) << "hwinfo"
                                                       << "-o" << dir.filePath("hw.ini"));
    ASSERT_EQ(hwInfo.exitCode, 0) << hwInfo.err;
    // The listing is kept to compare with the bundle's ports.txt, after its first line.
    const CliRun ports = run({"ports"});

    // HOME points at the temporary directory, so the later check that no file holds that path
    // covers every path from this run.
    const CliRun r = run(linkArguments(Link::Tcp) << "bundle"
                                                  << "-o" << dir.filePath("support.zip"),
                         {"HOME=" + dir.path()});

    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "File has been saved!\n" + file("support.zip") + "\n");
    auto files = test::Unzipped(file("support.zip"));
    // The panel's settings file is there only where a panel ran beside the tool before.
    std::erase_if(files, [](const auto& f) { return f.first == "PanelSettings.cfg"; });
    std::vector<std::string> names;
    for (const auto& f : files) {
        names.push_back(f.first);
    }
    // ASSERT, because the checks below take the files by position.
    ASSERT_EQ(names, (std::vector<std::string>{
                         "README.txt", "HardwareInitialFile.ini", "traffic.txt", "traffic.pcapng",
                         "ports.txt", "versions.txt", "link.txt", "status.txt", "sensor.txt"}));
    // Each file the bundle makes says when, on the wall clock with its offset.
    const std::string iso = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}[+-][0-9]{2}:[0-9]{2}";
    const std::regex readmeStart("QUORVANE V1\\.0 support bundle\nmade " + iso +
                                 "\n\nFiles:\n  HardwareInitialFile\\.ini: the hardware info "
                                 "file(.|\n)*");
    EXPECT_TRUE(std::regex_match(files[0].second, readmeStart)) << files[0].second;
    EXPECT_NE(files[0].second.find("Personal data in this bundle (check before sending it):\n"
                                   "  station: none\n  operator: none\n"),
              std::string::npos)
        << files[0].second;
    EXPECT_NE(files[0].second.find("quorvane-sensor-sim --tcp 5000 --replay THIS.zip\n"),
              std::string::npos);
    // The bundle's hardware info file equals the one hwinfo saved.
    EXPECT_EQ(files[1].second, read(file("hw.ini")));
    const std::string trace = maskedTrace(files[2].second);
    // traffic.txt opens with a wall-clock note, and the entries follow from its second line on.
    EXPECT_TRUE(std::regex_search(trace, std::regex("^t\t--\t\twall clock at 0\\.000000: " + iso +
                                                    "; bundle made " + iso + "\t\n")))
        << trace;
    const std::string firstLines =
        "t\t--\t\tlink: connected\t127.0.0.1:PORT\n"
        "t\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId parameter=0 length=0 crc=ok\t"
        "127.0.0.1:PORT\n";
    EXPECT_EQ(trace.substr(trace.find('\n') + 1, firstLines.size()), firstLines);
    EXPECT_NE(trace.find("t\tRX\tDE AD BE\t3 bytes beyond the answer\t127.0.0.1:PORT\n"),
              std::string::npos)
        << trace;
    // traffic.pcapng starts with the block type of a pcapng section header, 0A 0D 0D 0A.
    EXPECT_EQ(files[3].second.substr(0, 4), std::string("\x0A\x0D\x0D\x0A", 4));
    EXPECT_NE(files[3].second.find("quorvane-cli 1.0"), std::string::npos);
    EXPECT_TRUE(std::regex_match(files[4].second, std::regex("# listed " + iso + "\n(.|\n)*")));
    // ports.txt is a "# listed" line followed by exactly what the ports command printed.
    EXPECT_EQ(files[4].second.substr(files[4].second.find('\n') + 1), ports.out);
    EXPECT_TRUE(std::regex_match(files[5].second,
                                 std::regex("program = quorvane-cli 1\\.0 \\(QUORVANE V1\\.0\\)\n"
                                            "Qt = 6\\.[0-9.]+\nkernel = .+\ndistribution = .+\n"
                                            "time = [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z\n"
                                            "local time = " +
                                            iso + "\n")))
        << files[5].second;
    EXPECT_TRUE(std::regex_match(
        files[6].second, std::regex("protocol = TCP/IP\nserver = 127\\.0\\.0\\.1\nport = " +
                                    std::to_string(sensor->tcpPort()) + "\ntime = " + iso + "\n")))
        << files[6].second;
    EXPECT_TRUE(std::regex_match(
        files[7].second,
        std::regex("# saved " + iso +
                   "\nTry to connect!\nQUORVANE V1\\.0\nSensor: QV-SIM\nSerial number: 4711\n")))
        << files[7].second;
    EXPECT_TRUE(std::regex_match(
        files[8].second,
        std::regex("firmware = QUORVANE V1\\.0\\.0\nname = QV-SIM\nserial number = 4711\nlink = "
                   "127\\.0\\.0\\.1:" +
                   std::to_string(sensor->tcpPort()) + "\ntime = " + iso + "\n")))
        << files[8].second;
    // No path below the home directory: HOME is where the run's files are.
    for (const auto& f : files) {
        // The capture is left out of the path check.
        if (f.first != "traffic.pcapng") {
            EXPECT_EQ(f.second.find(dir.path().toStdString()), std::string::npos) << f.first;
        }
    }

    // The bundle itself plays back: the same run against it reports the same and puts the same
    // traffic on the wire.
    sensor.reset();
    startSensor(Link::Tcp, {"--replay", dir.filePath("support.zip")});
    ASSERT_FALSE(HasFatalFailure());
    // The replayed run writes support.zip over the first bundle, whose files were already read
    // into files.
    const CliRun again = run(linkArguments(Link::Tcp) << "bundle"
                                                      << "-o" << dir.filePath("support.zip"));
    EXPECT_EQ(again.exitCode, r.exitCode);
    EXPECT_EQ(again.out, r.out);
    EXPECT_EQ(again.err, r.err);
    const auto replayed = test::Unzipped(file("support.zip"));
    ASSERT_GE(replayed.size(), 3u);
    EXPECT_EQ(replayed[1].second, files[1].second);
    // The wall clock aside, the same traffic.
    const auto played = maskedTrace(replayed[2].second);
    // Compared from the first line break on, which skips the wall-clock line.
    EXPECT_EQ(played.substr(played.find('\n')), trace.substr(trace.find('\n')));
}

TEST_F(CliRunTest, ASensorThatFailsStillGetsItsBundleWithTheTrace) {
    // Silence on order 15 makes the handshake fail at ReadSerialNumber.
    startSensor(Link::Tcp, {"--silent", "--fault-order", "15"});
    ASSERT_FALSE(HasFatalFailure());

    const CliRun r = run(linkArguments(Link::Tcp) << "bundle"
                                                  << "-o" << dir.filePath("support.zip"));

    EXPECT_EQ(r.exitCode, 1);
    auto files = test::Unzipped(file("support.zip"));
    std::erase_if(files, [](const auto& f) { return f.first == "PanelSettings.cfg"; });
    std::vector<std::string> names;
    for (const auto& f : files) {
        names.push_back(f.first);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"README.txt", "traffic.txt", "traffic.pcapng", "ports.txt",
                                        "versions.txt", "link.txt", "status.txt", "sensor.txt"}));
    // Without a hardware info file the bundle holds eight files, and the README says why that one
    // is missing.
    ASSERT_EQ(files.size(), 8u);
    EXPECT_NE(files[0].second.find("Not in this bundle (nothing to tell when it was made):\n"
                                   "  HardwareInitialFile.ini:"),
              std::string::npos)
        << files[0].second;
    // The trace ends ReadSerialNumber with a time-out outcome, so the bundle still shows where the
    // run stopped.
    EXPECT_NE(maskedTrace(files[1].second)
                  .find("t\t--\t\tReadSerialNumber: time-out after N ms\t127.0.0.1:PORT\n"),
              std::string::npos)
        << files[1].second;
}

}  // namespace
}  // namespace qv::test
