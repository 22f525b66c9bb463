// The support bundle on its own: which files it holds and in what order, what README.txt says of
// them, the link as text, and the zip written whole or not at all.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "files/SupportBundle.h"
#include "ini/IniDocument.h"
#include "support/TempDir.h"
#include "support/Unzipped.h"

namespace qv::test {
namespace {

// Fills every part except the sensor identity, the compare table, the names, the home and the
// times, writes the zip and reads it back: nine entries, README.txt first, then the eight parts in
// a fixed order, each byte for byte. The two parts left empty appear in README.txt under "Not in
// this bundle".
TEST(SupportBundle, HoldsEachPartUnderItsNameAndAReadmeFirst) {
    SupportBundleContents contents;
    contents.hwInfoFile = "[GENERAL INFO]\r\n";
    contents.trace = "0.000000\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId\tx:1\n";
    // The length 5 keeps the trailing zero byte in the string, so the capture checks that binary
    // content survives the round trip whole.
    contents.pcapng = std::string("\x0A\x0D\x0D\x0A\x00", 5);
    contents.ports = "COM1\t/dev/ttyS0\t-\t-\t-\t-\t-\n";
    contents.versions = "program = p\n";
    contents.link = "protocol = TCP/IP\n";
    contents.settings = "[CONNECTION]\r\n";
    contents.status = "Try to connect!\n";
    qv::testing::TempDir dir;
    const std::string path = (dir.path() / "support.zip").string();

    // Building the file list and writing the zip are separate steps; the later tests check the
    // list from SupportBundleFiles alone, without writing a zip.
    const BundleWritten written = WriteSupportBundle(path, SupportBundleFiles(contents));

    ASSERT_EQ(written.result, BundleWriteResult::Written);
    // The zip ends with its end-of-central-directory record, not with padding.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The end-of-central-directory record is 22 bytes when the archive comment is empty, and it
    // starts with the signature PK 05 06. Finding that signature exactly 22 bytes before the end
    // proves nothing follows the record.
    ASSERT_GT(bytes.size(), 22u);
    EXPECT_EQ(bytes.substr(bytes.size() - 22, 4), std::string("PK\x05\x06", 4));
    // Unzipped gives name and content pairs in archive order, so comparing them also checks the
    // order of the entries.
    const ZipFiles files = Unzipped(path);
    ASSERT_EQ(files.size(), 9u);
    EXPECT_EQ(files[0].first, "README.txt");
    EXPECT_EQ(files[0].second,
              "QUORVANE V1.0 support bundle\n"
              "\n"
              "Files:\n"
              "  HardwareInitialFile.ini: the hardware info file, byte for byte as the program "
              "wrote it: the firmware identity, the sensor's 512-byte hardware block and its RAM "
              "parameters\n"
              "  traffic.txt: every request and every part of an answer on the link since the "
              "program started, a line an entry: time, TX/RX/--, the bytes in hex, what they "
              "mean, the link\n"
              "  traffic.pcapng: the same traffic as a capture for Wireshark and tshark, a "
              "packet a frame, decoded by the quorvane dissector that the package installs\n"
              "  ports.txt: the serial ports present, as \"quorvane-cli ports\" lists them\n"
              "  versions.txt: the program's, the platform's and the system's versions, and the "
              "time\n"
              "  link.txt: the link settings in use\n"
              "  PanelSettings.cfg: the panel's settings file\n"
              "  status.txt: what the operator was told, as the status box showed it\n"
              "\n"
              "Not in this bundle (nothing to tell when it was made):\n"
              "  sensor.txt: the sensor's identity: firmware, name, serial number, link and rate\n"
              "  compare.txt: the compare table's columns (page, RAM, EEPROM, file) when saved\n"
              "\n"
              "Personal data in this bundle (check before sending it):\n"
              "  station: none\n"
              "  operator: none\n"
              "  port names: /dev/ttyS0 (with the adapters' makers and serial numbers in "
              "ports.txt)\n"
              "  the home directory is written as ~; the traffic holds the link's name (a host or "
              "a device) on each line\n"
              "\n"
              "To play the sensor's answers back, as it gave them, to the panel or "
              "quorvane-cli:\n"
              "  quorvane-sensor-sim --tcp 5000 --replay THIS.zip\n"
              "  quorvane-sensor-sim --pty /tmp/sensor --replay THIS.zip\n"
              "and connect to 127.0.0.1:5000, or to the serial device /tmp/sensor. --strict "
              "ends the\n"
              "replay at the first request that differs from the recorded ones.\n");
    // The remaining eight entries are compared in one go, so a missing, extra or reordered entry
    // fails here.
    const ZipFiles rest(files.begin() + 1, files.end());
    EXPECT_EQ(
        rest,
        (ZipFiles{{"HardwareInitialFile.ini", "[GENERAL INFO]\r\n"},
                  {"traffic.txt", "0.000000\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId\tx:1\n"},
                  {"traffic.pcapng", std::string("\x0A\x0D\x0D\x0A\x00", 5)},
                  {"ports.txt", "COM1\t/dev/ttyS0\t-\t-\t-\t-\t-\n"},
                  {"versions.txt", "program = p\n"},
                  {"link.txt", "protocol = TCP/IP\n"},
                  {"PanelSettings.cfg", "[CONNECTION]\r\n"},
                  {"status.txt", "Try to connect!\n"}}));
}

// With a home, a station, an operator and both times set, each text file the bundle builds gains a
// time line, and the home prefix becomes ~. The pcapng capture is the exception: its bytes stay
// exactly as given.
TEST(SupportBundle, WritesTheHomeAsTildeAndTheTimeInEachFileItMakes) {
    SupportBundleContents contents;
    contents.hwInfoFile = "[GENERAL INFO]\r\n";
    contents.trace =
        "0.000000\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId\t/home/anna/sensor 9600\n";
    // The capture keeps "/home/anna/x" unchanged, so the home is never replaced inside binary
    // content.
    contents.pcapng = std::string("/home/anna/x\0", 13);
    contents.ports = "COM1\t/dev/ttyS0\t-\t-\t-\t-\t-\nCOM2\t/home/anna/pty\t-\t-\t-\t-\t-\n";
    contents.versions = "program = p\n";
    contents.link = "protocol = RS232\nport = COM2\ndevice = /home/anna/pty\nbaud rate = 9600\n";
    // "/home/annabel/y" must stay as it is: the home "/home/anna/" ends with a slash, so only
    // whole path components match. "Saved in /home/anna" in the status part still becomes "Saved
    // in ~".
    contents.settings =
        "PARAMETER FILE = \"/home/anna/.config/p.ini\"\r\nX = \"/home/annabel/y\"\r\n";
    contents.status = "Saved in /home/anna\n";
    // The identity's link "/home/anna/pty" is expected to come out as "link = ~/pty" in
    // sensor.txt.
    contents.sensor =
        SensorIdentityText({"QUORVANE V1.0.0", "QV-SIM", 1003, "/home/anna/pty", 9600});
    contents.compare = "\tpage\tRAM\tEEPROM\tfile\n";
    contents.station = "line-3";
    contents.operatorName = "anna";
    contents.home = "/home/anna/";
    contents.madeAt = "2026-12-13T20:41:07+01:00";
    contents.traceStartedAt = "2026-12-13T20:40:00+01:00";

    const std::vector<BundleFile> files = SupportBundleFiles(contents);

    // There are eleven files: README.txt plus ten parts. Now sensor.txt and compare.txt are
    // present because a time is given for them.
    ASSERT_EQ(files.size(), 11u);
    const std::string& readme = files[0].bytes;
    // The first 60 characters are the 29-character title line plus "made " with the 25-character
    // time and its newline (5 + 25 + 1 = 31).
    EXPECT_EQ(readme.substr(0, 60),
              "QUORVANE V1.0 support bundle\nmade 2026-12-13T20:41:07+01:00\n");
    // The port names are taken from the device column of ports.txt, with the home written as ~,
    // and joined by ", ".
    EXPECT_NE(readme.find("  station: line-3\n  operator: anna\n  port names: /dev/ttyS0, ~/pty "),
              std::string::npos)
        << readme;
    // Every part is present here, so README.txt has no "Not in this bundle" section at all.
    EXPECT_EQ(readme.find("Not in this bundle"), std::string::npos);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"HardwareInitialFile.ini", "[GENERAL INFO]\r\n"},
        {"traffic.txt",
         "0.000000\t--\t\twall clock at 0.000000: 2026-12-13T20:40:00+01:00; bundle made "
         "2026-12-13T20:41:07+01:00\t\n"
         "0.000000\tTX\t55 07 00 00 00 00 AA 52\tReadFirmwareId\t~/sensor 9600\n"},
        {"traffic.pcapng", std::string("/home/anna/x\0", 13)},
        {"ports.txt",
         "# listed "
         "2026-12-13T20:41:07+01:00\nCOM1\t/dev/ttyS0\t-\t-\t-\t-\t-\nCOM2\t~/"
         "pty\t-\t-\t-\t-\t-\n"},
        {"versions.txt", "program = p\nlocal time = 2026-12-13T20:41:07+01:00\n"},
        {"link.txt",
         "protocol = RS232\nport = COM2\ndevice = ~/pty\nbaud rate = 9600\ntime = "
         "2026-12-13T20:41:07+01:00\n"},
        {"PanelSettings.cfg",
         "PARAMETER FILE = \"~/.config/p.ini\"\r\nX = \"/home/annabel/y\"\r\n"},
        {"status.txt", "# saved 2026-12-13T20:41:07+01:00\nSaved in ~\n"},
        {"sensor.txt",
         "firmware = QUORVANE V1.0.0\nname = QV-SIM\nserial number = 1003\nlink = ~/pty\nbaud rate "
         "= 9600\ntime = 2026-12-13T20:41:07+01:00\n"},
        {"compare.txt", "# saved 2026-12-13T20:41:07+01:00\n\tpage\tRAM\tEEPROM\tfile\n"},
    };
    // files[0] is README.txt, so the expected list lines up with files from index 1 on.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(files[i + 1].name, expected[i].first);
        EXPECT_EQ(files[i + 1].bytes, expected[i].second) << expected[i].first;
    }
}

// Epoch 0 is shown in the machine's own zone, so only the shape is checked: "YYYY-MM-DDTHH:MM:SS"
// (19 characters), then a sign at index 19 and "HH:MM" with the colon at index 22, 25 characters
// in all.
TEST(SupportBundle, LocalTimeCarriesItsOffset) {
    const std::string iso = LocalIsoTime(0);
    ASSERT_EQ(iso.size(), 25u) << iso;
    EXPECT_EQ(iso[10], 'T');
    EXPECT_TRUE(iso[19] == '+' || iso[19] == '-') << iso;
    EXPECT_EQ(iso[22], ':');
}

// Only the trace is given, so the bundle holds README.txt and traffic.txt. The empty hardware info
// file is left out of the bundle and listed under "Not in this bundle" instead.
TEST(SupportBundle, LeavesOutWhatIsEmptyAndSaysSo) {
    SupportBundleContents contents;
    contents.trace = "0.1\tRX\t55\tx\ty\n";

    const std::vector<BundleFile> files = SupportBundleFiles(contents);

    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].name, "traffic.txt");
    const std::string& readme = files[0].bytes;
    EXPECT_NE(readme.find("Files:\n  traffic.txt: every request"), std::string::npos) << readme;
    EXPECT_NE(readme.find("\nNot in this bundle (nothing to tell when it was made):\n"
                          "  HardwareInitialFile.ini: the hardware info file"),
              std::string::npos)
        << readme;
}

struct LinkCase {
    const char* name;
    LinkSettings link;
    const char* text;
};

// Sets only the protocol, the server and the port text; every other field keeps its default.
LinkSettings tcp(const char* server, const char* port) {
    LinkSettings link;
    link.protocol = LINK_TCPIP;
    link.serverName = server;
    link.portText = port;
    return link;
}

// The baud rate is passed as an index, not as a rate, and the device may be empty.
LinkSettings serial(std::uint16_t port, std::uint16_t baudIndex, const char* device) {
    LinkSettings link;
    link.protocol = LINK_RS232;
    link.comPort = port;
    link.baudIndex = baudIndex;
    link.comDevice = device;
    return link;
}

// Index 7 gives 921600 and index 0 gives 9600. Index 99 is out of range and comes out as 115200.
// The "device =" line appears only when a device name is set.
const LinkCase kLinkCases[] = {
    {"Tcp", tcp("192.168.0.17", "5017"), "protocol = TCP/IP\nserver = 192.168.0.17\nport = 5017\n"},
    {"SerialByNumber", serial(33, 7, ""), "protocol = RS232\nport = COM33\nbaud rate = 921600\n"},
    {"SerialDevice", serial(1, 0, "/dev/ttyUSB0"),
     "protocol = RS232\nport = COM1\ndevice = /dev/ttyUSB0\nbaud rate = 9600\n"},
    {"UnknownRateIndexAsThePanelTakesIt", serial(2, 99, ""),
     "protocol = RS232\nport = COM2\nbaud rate = 115200\n"},
};

class SupportBundleLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SupportBundleLink, AsText) {
    EXPECT_EQ(LinkSettingsText(GetParam().link), GetParam().text);
}

// Each instance is named by the name field of its case.
INSTANTIATE_TEST_SUITE_P(Cases, SupportBundleLink, ::testing::ValuesIn(kLinkCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The zip's directory "gone" does not exist, so the write fails. The result carries both the
// bundle result and the INI error code, and the temporary directory stays empty: no partial zip,
// no temporary file, no created folder.
TEST(SupportBundle, AWriteThatFailsIsReportedAndLeavesNothing) {
    qv::testing::TempDir dir;
    const std::filesystem::path path = dir.path() / "gone" / "support.zip";
    SupportBundleContents contents;
    // The status text gives the list one part besides README.txt.
    contents.status = "first\n";

    const BundleWritten written = WriteSupportBundle(path.string(), SupportBundleFiles(contents));

    EXPECT_EQ(written.result, BundleWriteResult::WriteFailed);
    EXPECT_EQ(written.iniResult, INI_ERR_OTHER_OUTPUT);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace qv::test
