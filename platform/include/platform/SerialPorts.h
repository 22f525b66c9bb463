#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

// Error codes of the serial port operations (negative results).
enum SerialError : int {
    SERIAL_UNKNOWN_SYSTEM_ERROR = -1,
    SERIAL_INVALID_PORT = -2,
    SERIAL_PORT_NOT_OPEN = -3,
    SERIAL_IO_ERROR = -4,
    SERIAL_NO_PORT_FOUND = -6,
    SERIAL_CANNOT_OPEN = -7,
    SERIAL_INVALID_BAUD = -14,
    SERIAL_TIMEOUT = -99,
};

enum SerialParity : int { PARITY_NONE = 0, PARITY_ODD = 1, PARITY_EVEN = 2 };

// What the system knows of the device behind a port number; an empty text or a negative id
// means unknown.
struct SerialPortDetails {
    std::string device;  // the device the number stands for, e.g. "/dev/ttyUSB0" or "COM3"
    std::string description;
    std::string manufacturer;
    std::string serialNumber;
    int vendorId = -1;
    int productId = -1;
    // A name of the device that survives re-plugging and renumbering, e.g. its link in
    // /dev/serial/by-id.
    std::string stableName;
    // For a USB port, the kernel's driver of it, e.g. "ftdi_sio", "cp210x", "ch341-uart",
    // "pl2303" or "cdc_acm".
    std::string driver;
    // For an FTDI adapter, the time in ms after which it hands over a partly filled buffer;
    // -1 when unknown or not such an adapter.
    int latencyTimerMs = -1;
};

// Serial ports addressed by number (1 is COM1). The program holds no handle.
class SerialPorts {
  public:
    virtual ~SerialPorts() = default;

    // Opens and configures the port; an empty device name derives the device from the number.
    // Returns 0 or more on success, a SerialError otherwise.
    virtual int openComConfig(int port, const std::string& deviceName, long baudRate, int parity,
                              int dataBits, int stopBits, int inputQueueSize,
                              int outputQueueSize) = 0;
    // True when the last failed openComConfig was refused because the user may not use the
    // device (on Linux: not a member of the group that owns it, usually "dialout"), as opposed
    // to a port that is busy or is no serial port.
    [[nodiscard]] virtual bool lastOpenDenied() const = 0;
    // Read and write time-out of the open port.
    virtual int setComTime(int port, double seconds) = 0;
    virtual int flushInQ(int port) = 0;
    virtual int flushOutQ(int port) = 0;
    // 0: no hardware handshake.
    virtual int setCTSMode(int port, int mode) = 0;
    // Closing a port that is not open does no harm.
    virtual int closeCom(int port) = 0;

    // Writes `count` bytes; returns the count written or a negative error.
    virtual int comWrt(int port, const std::uint8_t* data, int count) = 0;
    // Reads up to `count` bytes, waiting at most the port's time-out for them to arrive;
    // returns the number read (fewer on time-out) or a negative error.
    virtual int comRd(int port, std::uint8_t* buffer, int count) = 0;
    // Bytes waiting in the input queue, or a negative error.
    virtual int getInQLen(int port) = 0;
    // Error bits seen since the last call (0: none), or a negative error.
    virtual int getComStat(int port) = 0;

    // Fills `ports` with the numbers of the ports present, at most `capacity`; returns the count.
    virtual int locateCom(std::vector<int>& ports, int capacity) = 0;
    // What the system knows of the device that number `port` stands for.
    virtual SerialPortDetails describeCom(int port) = 0;

    // `handler` is called from the event loop, once, when the device behind an open port goes
    // away (a USB adapter pulled, a hang-up); the port is closed then. One handler serves all
    // ports; an empty one stops the calls.
    virtual void onDeviceLost(std::function<void(int port)> handler) = 0;

    // Watches for the device that `port` stands for (or `deviceName`, when not empty) to be
    // there again, looking every `intervalSeconds` from the event loop. Once it has been seen on
    // two looks in a row (the system may still be setting it up on the first), `present` is
    // called and the watch ends. A new watch of the same port replaces the old one.
    virtual void watchForDevice(int port, const std::string& deviceName, double intervalSeconds,
                                std::function<void(int port)> present) = 0;
    // Ends the watch of `port`; none there is no error.
    virtual void stopWatching(int port) = 0;
};

}  // namespace qv
