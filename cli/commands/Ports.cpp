#include "cli/commands/Ports.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/Families.h"
#include "core/SerialPortName.h"
#include "link/Scan.h"
#include "link/SerialLink.h"

namespace qv::cli {

namespace {

std::string orDash(const std::string& s) {
    return s.empty() ? std::string("-") : s;
}

// A text the port does not have is null in the JSON, as everywhere in the tool's output.
Json orNull(const std::string& s) {
    return s.empty() ? Json() : Json(s);
}

// A USB port's driver and, for FTDI, its latency timer; nothing for other ports, so that their
// lines keep their seven fields.
void addDriverColumns(const SerialPortDetails& d, OutputRow& row) {
    if (d.driver.empty()) {
        return;
    }
    const std::string latency =
        d.latencyTimerMs >= 0 ? std::to_string(d.latencyTimerMs) + " ms" : "-";
    row.field("driver", d.driver, d.driver);
    row.field("latencyTimerMs", d.latencyTimerMs >= 0 ? Json(d.latencyTimerMs) : Json(), latency);
}

// Whether two names lead to the same file; false when either is not there.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

std::optional<std::string> StableNameOfDevice(SerialPorts& ports, const std::string& device) {
    namespace fs = std::filesystem;
    std::vector<int> numbers;
    ports.locateCom(numbers, kMaxListedComPorts);
    for (const int n : numbers) {
        const SerialPortDetails d = ports.describeCom(n);
        if (d.stableName.empty() || (!sameFile(d.device, device) && d.stableName != device)) {
            continue;
        }
        // The device named by another link beside the port's stable name, as udev may make
        // several, is recorded by the name it was given.
        if (fs::path(device).parent_path() == fs::path(d.stableName).parent_path()) {
            return device;
        }
        return d.stableName;
    }
    return std::nullopt;
}

ExitCode RunPorts(Session& session) {
    Context& ctx = session.ctx();
    std::vector<int> numbers;
    ctx.serial.locateCom(numbers, kMaxListedComPorts);
    session.output().list("ports");
    for (const int n : numbers) {
        const SerialPortDetails d = ctx.serial.describeCom(n);
        char ids[16] = "-";
        if (d.vendorId >= 0 && d.productId >= 0) {
            std::snprintf(ids, sizeof ids, "%04x:%04x", d.vendorId & 0xFFFF, d.productId & 0xFFFF);
        }
        OutputRow row;
        row.field("number", n, SerialPortName(n));
        row.field("device", orNull(d.device), orDash(d.device));
        row.field("description", orNull(d.description), orDash(d.description));
        row.field("manufacturer", orNull(d.manufacturer), orDash(d.manufacturer));
        row.field("vendorId", d.vendorId >= 0 ? Json(d.vendorId) : Json(), ids);
        row.value("productId", d.productId >= 0 ? Json(d.productId) : Json());
        // The adapter's own serial number, a text; serialNumber is always the sensor's.
        row.field("usbSerialNumber", orNull(d.serialNumber), orDash(d.serialNumber));
        row.field("stableName", orNull(d.stableName), orDash(d.stableName));
        addDriverColumns(d, row);
        session.output().row("ports", row);
    }
    return kExitDone;
}

ExitCode RunScan(Session& session) {
    struct Target {
        int port;
        std::string device;
    };
    Context& ctx = session.ctx();
    std::vector<Target> targets;
    if (session.options().allPorts) {
        std::vector<int> numbers;
        ctx.serial.locateCom(numbers, kMaxListedComPorts);
        for (const int n : numbers) {
            targets.push_back({n, ""});
        }
    } else {
        const LinkSettings link = session.chosenLink(kDefaultBaudIndex);
        targets.push_back({link.comPort, link.comDevice});
    }
    session.output().list("found");
    bool found = false;
    for (const Target& t : targets) {
        const std::optional<ScanHit> hit = ScanSerialPort(ctx, t.port, t.device);
        if (!hit) {
            continue;
        }
        const std::string where = SerialPortName(t.port, t.device);
        OutputRow row;
        row.field("port", where, where);
        row.field("baudRate", static_cast<int>(hit->rate), std::to_string(hit->rate));
        row.field("firmware", hit->firmwareId, hit->firmwareId);
        row.field("name", hit->sensorName, hit->sensorName);
        row.field("serialNumber", static_cast<int>(hit->serialNumber),
                  std::to_string(hit->serialNumber));
        session.output().row("found", row);
        found = true;
    }
    return found ? kExitDone : kExitLinkFailure;
}

}  // namespace qv::cli
