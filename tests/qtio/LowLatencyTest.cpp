/*
 * Checks that EnableLowLatency changes a driver's flags only when it can read them first and so
 * put them back, and that QtSerialPorts turns the change on when a port opens and restores the old
 * flags when it closes or is destroyed. FakeDriverCalls keeps the flags in memory and logs every
 * call, so each test compares the call sequence and the final flags. A pseudo-terminal linked as
 * COM7 in a temporary program directory is the device for the port tests. A small tree of files
 * and links built in a temporary directory checks how describeCom reads the driver name and
 * latency timer for COM9.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/io/LowLatency.h"
#include "platform/qt/io/QtEventLoop.h"
#include "platform/qt/io/QtSerialPorts.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The driver's flags in memory; every call is logged as "get" or "set 0x2010".
class FakeDriverCalls : public SerialDriverCalls {
  public:
    // When false, both calls are logged and then fail.
    bool hasCall = true;
    // When true, setFlags is logged and fails, leaving the flags as they were.
    bool refusesSet = false;
    // From 0x0010 the Supported case expects a set of 0x2010, so the added bit is 0x2000 and the
    // other bits are kept.
    int flags = 0x0010;
    std::vector<std::string> log;
    // Whether every call came with a terminal.
    bool onlyTerminals = true;

    // The call is noted before hasCall is checked, so even a failed get appears in the log, as the
    // NoSuchCall case expects with {"get"}.
    bool getFlags(int fd, int& out) override {
        note(fd, "get");
        if (!hasCall) {
            return false;
        }
        out = flags;
        return true;
    }
    bool setFlags(int fd, int value) override {
        char line[32];
        // Four hex digits give log lines such as "set 0x2010" that the tests compare literally.
        std::snprintf(line, sizeof line, "set 0x%04x", value);
        note(fd, line);
        if (!hasCall || refusesSet) {
            return false;
        }
        flags = value;
        return true;
    }

  private:
    void note(int fd, const std::string& call) {
        // Only the port tests check this; there it proves QtSerialPorts passed the
        // pseudo-terminal's descriptor, not some other one.
        onlyTerminals = onlyTerminals && ::isatty(fd) == 1;
        log.push_back(call);
    }
};

// restore is the value EnableLowLatency is expected to return: the old flags when it changed them,
// nullopt when nothing was changed; log and flagsAfter are the expected calls and final flags.
struct EnableCase {
    const char* name;
    bool hasCall;
    bool refusesSet;
    int flagsBefore;
    std::optional<int> restore;
    std::vector<std::string> log;
    int flagsAfter;
};

class EnableLowLatencyTest : public ::testing::TestWithParam<EnableCase> {};

// Supported returns the old 0x0010 for restoring; AlreadyOn stops after the get because the bit is
// set; NoSuchCall stops when the get fails; SetRefused tries the set but returns nullopt because
// nothing changed.
TEST_P(EnableLowLatencyTest, ChangesOnlyWhatItCanRestore) {
    const EnableCase& c = GetParam();
    FakeDriverCalls driver;
    driver.hasCall = c.hasCall;
    driver.refusesSet = c.refusesSet;
    driver.flags = c.flagsBefore;
    // Any open descriptor will do: the fake never touches it.
    EXPECT_EQ(EnableLowLatency(driver, 0), c.restore);
    EXPECT_EQ(driver.log, c.log);
    EXPECT_EQ(driver.flags, c.flagsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, EnableLowLatencyTest,
    ::testing::Values(
        EnableCase{"Supported", true, false, 0x0010, 0x0010, {"get", "set 0x2010"}, 0x2010},
        EnableCase{"AlreadyOn", true, false, 0x2010, std::nullopt, {"get"}, 0x2010},
        EnableCase{"NoSuchCall", false, false, 0x0010, std::nullopt, {"get"}, 0x0010},
        EnableCase{"SetRefused", true, true, 0x0010, std::nullopt, {"get", "set 0x2010"}, 0x0010}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A negative descriptor makes neither function touch the driver, so the log stays empty.
TEST(EnableLowLatency, ANegativeDescriptorIsLeftAlone) {
    FakeDriverCalls driver;
    EXPECT_EQ(EnableLowLatency(driver, -1), std::nullopt);
    RestoreDriverFlags(driver, -1, 0);
    EXPECT_TRUE(driver.log.empty());
}

// A pseudo-terminal as the device behind port 7.
class LowLatencyPortTest : public ::testing::Test {
  protected:
    // grantpt and unlockpt must succeed before the slave side can be opened; the COM7 link in the
    // ports directory makes port 7 resolve to that slave.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        const fs::path ports = fs::path(dir.path().toStdString()) / "ports";
        fs::create_directory(ports);
        fs::create_symlink(::ptsname(master), ports / "COM7");
    }
    void TearDown() override {
        if (master >= 0) {
            ::close(master);
        }
    }

    // The empty path argument makes the port be found through the ports directory.
    int open(QtSerialPorts& ports) {
        return ports.openComConfig(7, "", 115200, PARITY_NONE, 8, 1, 1024, 1024);
    }

    QTemporaryDir dir;
    QtEventLoop loop;
    // Stays -1 until posix_openpt succeeds, so TearDown closes only a descriptor that was opened.
    int master = -1;
};

// Opening does one get and one set; closing adds a set back to 0x0010, the value the get returned,
// and lowLatency then reports false.
TEST_F(LowLatencyPortTest, SetOnOpenAndRestoredOnClose) {
    FakeDriverCalls driver;
    QtSerialPorts ports(loop, dir.path().toStdString(), "/nonexistent", driver);
    ASSERT_EQ(open(ports), 0);
    EXPECT_EQ(driver.log, (std::vector<std::string>{"get", "set 0x2010"}));
    EXPECT_TRUE(ports.lowLatency(7));
    EXPECT_EQ(ports.closeCom(7), 0);
    EXPECT_EQ(driver.log, (std::vector<std::string>{"get", "set 0x2010", "set 0x0010"}));
    EXPECT_EQ(driver.flags, 0x0010);
    EXPECT_TRUE(driver.onlyTerminals);
    EXPECT_FALSE(ports.lowLatency(7));
}

// The destructor closes the still-open port, and that close writes the old flags back.
TEST_F(LowLatencyPortTest, APortOpenAtTheEndIsRestoredToo) {
    FakeDriverCalls driver;
    {
        QtSerialPorts ports(loop, dir.path().toStdString(), "/nonexistent", driver);
        ASSERT_EQ(open(ports), 0);
    }
    EXPECT_EQ(driver.log, (std::vector<std::string>{"get", "set 0x2010", "set 0x0010"}));
}

// A refused set does not fail the open or writes, and since no flags changed, closing adds no
// restoring set.
TEST_F(LowLatencyPortTest, ARefusalLeavesThePortUsable) {
    FakeDriverCalls driver;
    driver.refusesSet = true;
    QtSerialPorts ports(loop, dir.path().toStdString(), "/nonexistent", driver);
    ASSERT_EQ(open(ports), 0);
    EXPECT_FALSE(ports.lowLatency(7));
    const std::uint8_t request[2] = {0x55, 0xAA};
    EXPECT_EQ(ports.comWrt(7, request, 2), 2);
    ports.closeCom(7);
    // Nothing was changed, so nothing is put back.
    EXPECT_EQ(driver.log, (std::vector<std::string>{"get", "set 0x2010"}));
}

// With the real driver calls, a pseudo-terminal refuses the change, yet bytes written to the port
// still arrive at the master side.
TEST_F(LowLatencyPortTest, APseudoTerminalRefusesAndStillWorks) {
    QtSerialPorts ports(loop, dir.path().toStdString());
    ASSERT_EQ(open(ports), 0);
    EXPECT_FALSE(ports.lowLatency(7));
    const std::uint8_t request[2] = {0x55, 0xAA};
    ASSERT_EQ(ports.comWrt(7, request, 2), 2);
    char got[2] = {};
    ASSERT_EQ(::read(master, got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "\x55\xAA");
}

// The kernel's tree as it looks for three kinds of port.
struct DriverCase {
    const char* name;
    const char* terminal;  // the device's name in /dev
    const char* hardware;  // what the terminal runs on, below devices/
    const char* driver;    // empty: the tree names none
    const char* latency;   // the latency_timer file's text; nullptr: no such file
    // The expected SerialPortDetails values; -1 means no latency timer could be read.
    std::string shownDriver;
    int shownLatency;
};

class DriverDetailsTest : public ::testing::TestWithParam<DriverCase> {};

// The tree links ports/COM9 to a file in dev, links sys/class/tty/<terminal>/device to the
// hardware directory, and adds a driver link and latency_timer file only when the case names them.
TEST_P(DriverDetailsTest, ComeFromTheKernelsTree) {
    const DriverCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path root(dir.path().toStdString());
    const fs::path sys = root / "sys";
    const fs::path device = root / "dev" / c.terminal;
    fs::create_directories(device.parent_path());
    // The device must exist, since an entry whose target is missing finds no port.
    std::ofstream(device).put('\n');
    fs::create_directories(root / "ports");
    fs::create_symlink(device, root / "ports" / "COM9");

    const fs::path hardware = sys / "devices" / c.hardware;
    fs::create_directories(hardware);
    fs::create_directories(sys / "class" / "tty" / c.terminal);
    fs::create_directory_symlink(hardware, sys / "class" / "tty" / c.terminal / "device");
    if (*c.driver != '\0') {
        const fs::path driverDir = sys / "bus" / "usb" / "drivers" / c.driver;
        fs::create_directories(driverDir);
        fs::create_directory_symlink(driverDir, hardware / "driver");
    }
    if (c.latency != nullptr) {
        std::ofstream(hardware / "latency_timer") << c.latency;
    }

    QtEventLoop loop;
    // The last argument gives the fake sys directory as the root from which details are read.
    QtSerialPorts ports(loop, root.string(), (root / "by-id").string(), SystemSerialDriverCalls(),
                        sys.string());
    const SerialPortDetails details = ports.describeCom(9);
    EXPECT_EQ(details.device, device.string());
    EXPECT_EQ(details.driver, c.shownDriver);
    EXPECT_EQ(details.latencyTimerMs, c.shownLatency);
}

// Ftdi shows the timer's text "16\n" parsed as 16; Acm has no latency_timer, so -1; OnBoard has a
// driver link, yet shows no driver name.
INSTANTIATE_TEST_SUITE_P(
    Ports, DriverDetailsTest,
    ::testing::Values(DriverCase{"Ftdi", "ttyUSB0", "pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0",
                                 "ftdi_sio", "16\n", "ftdi_sio", 16},
                      DriverCase{"Acm", "ttyACM0", "pci0000:00/usb1/1-2/1-2:1.0", "cdc_acm",
                                 nullptr, "cdc_acm", -1},
                      // An on-board UART is no USB port: nothing to show.
                      DriverCase{"OnBoard", "ttyS0", "platform/serial8250/tty/ttyS0", "serial8250",
                                 nullptr, "", -1}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qv
