#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/SerialPorts.h"
#include "platform/qt/io/LowLatency.h"

namespace qv {

// Status bits of getComStat, one per kind of fault QSerialPort reports.
enum SerialStatusBit : int {
    SERIAL_STATUS_READ_ERROR = 0x01,
    SERIAL_STATUS_WRITE_ERROR = 0x02,
    // The device went away or cannot be read any more (a pulled USB adapter, a closed
    // pseudo-terminal); the port has been closed so that the next openComConfig can open it
    // afresh. Comes with every read error.
    SERIAL_STATUS_DEVICE_LOST = 0x04,
    SERIAL_STATUS_OTHER_ERROR = 0x08,
};

// Serial ports addressed by number, on QSerialPort. Waits run the event loop, so the window
// stays responsive while a read waits for its bytes.
//
// On Linux number n is the device named by `<programDir>/ports/COMn` (a symbolic link to the
// device, or a file whose first line is the device path) or else the fixed default
// COM1-32 = /dev/ttyS0-31, COM33-64 = /dev/ttyUSB0-31, COM65-96 = /dev/ttyACM0-31.
// On Windows number n is COMn.
//
// A port whose driver offers low latency (a USB adapter, an on-board UART) is opened with it
// and its driver flags are put back on close; one that does not is used as it is.
class QtSerialPorts : public SerialPorts {
  public:
    // `stableNamesDir` holds the system's stable links to serial devices, `sysDir` the kernel's
    // device tree (drivers and their settings); `driver` sets the driver's flags.
    QtSerialPorts(EventLoop& events, std::string programDir,
                  std::string stableNamesDir = "/dev/serial/by-id",
                  SerialDriverCalls& driver = SystemSerialDriverCalls(),
                  std::string sysDir = "/sys");
    ~QtSerialPorts() override;
    QtSerialPorts(const QtSerialPorts&) = delete;
    QtSerialPorts& operator=(const QtSerialPorts&) = delete;

    int openComConfig(int port, const std::string& deviceName, long baudRate, int parity,
                      int dataBits, int stopBits, int inputQueueSize, int outputQueueSize) override;
    [[nodiscard]] bool lastOpenDenied() const override { return lastOpenDenied_; }
    int setComTime(int port, double seconds) override;
    int flushInQ(int port) override;
    int flushOutQ(int port) override;
    int setCTSMode(int port, int mode) override;
    int closeCom(int port) override;
    int comWrt(int port, const std::uint8_t* data, int count) override;
    int comRd(int port, std::uint8_t* buffer, int count) override;
    int getInQLen(int port) override;
    int getComStat(int port) override;
    int locateCom(std::vector<int>& ports, int capacity) override;
    SerialPortDetails describeCom(int port) override;
    void onDeviceLost(std::function<void(int port)> handler) override;
    void watchForDevice(int port, const std::string& deviceName, double intervalSeconds,
                        std::function<void(int port)> present) override;
    void stopWatching(int port) override;

    // The device that number `port` stands for, whether or not it is present; empty when the
    // number stands for none.
    [[nodiscard]] std::string devicePath(int port) const;
    // The rate port `port` is open at; 0 when it is not open.
    [[nodiscard]] long baudRate(int port) const;
    // True while port `port` is open with the driver's low latency switched on by this program.
    [[nodiscard]] bool lowLatency(int port) const;

  private:
    struct Port;
    // The port if it is open and usable, else nullptr.
    Port* usable(int port);
    void onError(int port, std::uint64_t id, int error);
    // The driver and its latency timer of the USB port `device` (its real name), if it is one.
    void describeDriver(const QString& device, SerialPortDetails& details) const;

    EventLoop& events_;
    std::string programDir_;
    std::string stableNamesDir_;
    SerialDriverCalls& driver_;
    std::string sysDir_;
    std::map<int, std::unique_ptr<Port>> ports_;
    std::function<void(int port)> lostHandler_;
    struct Watch;
    std::map<int, std::unique_ptr<Watch>> watches_;
    // The context of the queued calls, so none runs after this object is gone.
    std::unique_ptr<QObject> owner_;
    std::uint64_t nextId_ = 1;
    bool lastOpenDenied_ = false;
};

}  // namespace qv
