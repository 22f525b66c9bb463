/*
 * Tests StableNameOfDevice, which maps a device path to the stable name of a listed serial port.
 * ListedPorts is a SerialPorts that answers only listing and description, from a fixed map, and
 * refuses opening and all I/O. The fixture builds a temporary tree of device files and relative
 * symlinks, so the paths are resolved through the file system. A device, or a link to it
 * elsewhere, yields the port's stable name, while a link beside the stable name stays as given. A
 * port without a stable name, an unlisted device or a missing path yields nullopt.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/Ports.h"

namespace qv::cli {
namespace {

namespace fs = std::filesystem;

// Ports that are only listed and described.
class ListedPorts : public SerialPorts {
  public:
    explicit ListedPorts(std::map<int, SerialPortDetails> ports) : ports_(std::move(ports)) {}

    // Opening always fails with SERIAL_CANNOT_OPEN, and every I/O call reports
    // SERIAL_PORT_NOT_OPEN, so no test can reach real I/O.
    int openComConfig(int, const std::string&, long, int, int, int, int, int) override {
        return SERIAL_CANNOT_OPEN;
    }
    bool lastOpenDenied() const override { return false; }
    int setComTime(int, double) override { return SERIAL_PORT_NOT_OPEN; }
    int flushInQ(int) override { return SERIAL_PORT_NOT_OPEN; }
    int flushOutQ(int) override { return SERIAL_PORT_NOT_OPEN; }
    int setCTSMode(int, int) override { return SERIAL_PORT_NOT_OPEN; }
    int closeCom(int) override { return 0; }
    int comWrt(int, const std::uint8_t*, int) override { return SERIAL_PORT_NOT_OPEN; }
    int comRd(int, std::uint8_t*, int) override { return SERIAL_PORT_NOT_OPEN; }
    int getInQLen(int) override { return SERIAL_PORT_NOT_OPEN; }
    int getComStat(int) override { return SERIAL_PORT_NOT_OPEN; }
    // Fills in at most capacity port numbers, in ascending key order, and returns how many it
    // gave.
    int locateCom(std::vector<int>& ports, int capacity) override {
        ports.clear();
        for (const auto& [n, details] : ports_) {
            if (static_cast<int>(ports.size()) < capacity) {
                ports.push_back(n);
            }
        }
        return static_cast<int>(ports.size());
    }
    // operator[] inserts empty details for an unknown port number, so describeCom never throws.
    SerialPortDetails describeCom(int port) override { return ports_[port]; }
    void onDeviceLost(std::function<void(int)>) override {}
    void watchForDevice(int, const std::string&, double, std::function<void(int)>) override {}
    void stopWatching(int) override {}

  private:
    std::map<int, SerialPortDetails> ports_;
};

struct StableNameCase {
    const char* name;
    const char* device;    // in the directory below
    const char* expected;  // in the directory below; null: none
};

// COM1 is dev/ttyUSB0, named by-id/usb-A; COM2 is dev/ttyUSB1 without a stable name;
// dev/ttyUSB9 is no listed port.
const StableNameCase kStableNameCases[] = {
    {"TheDevice", "dev/ttyUSB0", "by-id/usb-A"},
    {"ItsStableName", "by-id/usb-A", "by-id/usb-A"},
    {"AnotherLinkBesideTheStableName", "by-id/usb-A-if00", "by-id/usb-A-if00"},
    {"ALinkElsewhere", "mine/sensor", "by-id/usb-A"},
    {"APortWithoutAStableName", "dev/ttyUSB1", nullptr},
    {"ADeviceNoPortStandsFor", "dev/ttyUSB9", nullptr},
    {"NoSuchDevice", "dev/ttyUSB7", nullptr},
};

class CliStableName : public ::testing::TestWithParam<StableNameCase> {
  protected:
    // The links point at "../dev/ttyUSB0" relative to their own directory, so they resolve inside
    // the temporary tree; dev/ttyUSB9 exists but no listed port uses it.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qv-stable-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        for (const char* sub : {"dev", "by-id", "mine"}) {
            fs::create_directory(dir_ / sub);
        }
        for (const char* device : {"dev/ttyUSB0", "dev/ttyUSB1", "dev/ttyUSB9"}) {
            std::ofstream(dir_ / device) << "";
        }
        fs::create_symlink("../dev/ttyUSB0", dir_ / "by-id/usb-A");
        fs::create_symlink("../dev/ttyUSB0", dir_ / "by-id/usb-A-if00");
        fs::create_symlink("../dev/ttyUSB0", dir_ / "mine/sensor");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps TearDown from throwing if the removal fails.
        fs::remove_all(dir_, ec);
    }
    // Full path of name inside this test's temporary directory.
    std::string in(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_P(CliStableName, ComesFromTheListedPorts) {
    const StableNameCase& c = GetParam();
    // COM1 has both a device and a stable name; COM2 has only a device, which gives the nullopt of
    // APortWithoutAStableName.
    SerialPortDetails com1;
    com1.device = in("dev/ttyUSB0");
    com1.stableName = in("by-id/usb-A");
    SerialPortDetails com2;
    com2.device = in("dev/ttyUSB1");
    ListedPorts ports({{1, com1}, {2, com2}});
    const std::optional<std::string> stable = StableNameOfDevice(ports, in(c.device));
    if (c.expected == nullptr) {
        EXPECT_EQ(stable, std::nullopt);
    } else {
        EXPECT_EQ(stable, in(c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliStableName, ::testing::ValuesIn(kStableNameCases),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

}  // namespace
}  // namespace qv::cli
