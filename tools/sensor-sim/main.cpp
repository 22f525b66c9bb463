// The simulated sensor: serves request frames on TCP and/or a pseudo-terminal from one poll loop,
// so a slow (delayed or split) reply on one link never holds up the other.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Replay.h"
#include "SimDevice.h"
#include "SimOptions.h"

namespace qvsim {
namespace {

using Clock = std::chrono::steady_clock;

// Self-pipe for signals: the handler writes one byte to the write end, and run() polls the read
// end as its first descriptor, so SIGINT or SIGTERM wakes the poll loop. main creates the pipe and
// makes its write end non-blocking before it installs the handlers.
int gSignalPipe[2] = {-1, -1};

// Only write() is called here, which may be called from a signal handler. The byte's value does
// not matter: any readable byte on the pipe makes run() log "stopping" and return 0.
void onSignal(int) {
    const char byte = 1;
    // Nothing useful can be done if the pipe is full: a wake-up is already pending then.
    [[maybe_unused]] const ssize_t ignored = write(gSignalPipe[1], &byte, 1);
}

// Diagnostics go to stderr, so stdout carries nothing but the single "listening" line that start()
// prints.
void logLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Reads errno at the moment of the call, so callers build the message right after the failing
// call, before anything else can change errno.
std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Keeps the existing flags and adds O_NONBLOCK. It returns false if either fcntl fails, though
// only openTcp acts on the result.
bool setNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Any rate not listed, 115200 included, maps to B115200. As a result, atOwnRate and the rate
// switches treat every unlisted rate exactly like 115200.
speed_t termiosSpeed(int rate) {
    switch (rate) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            return B115200;
    }
}

// Junk for the garbage and extra faults; it never holds qv::kFrameStart, so it cannot pass for a
// start byte.
Bytes junk(int count) {
    // The four bytes repeat for as long as needed. For example, junk(6) gives the four pattern
    // bytes and then the first two again; callers pass only positive counts.
    static constexpr std::uint8_t kPattern[] = {0xDE, 0xAD, 0xBE, 0xEF};
    Bytes out(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = kPattern[i % 4];
    }
    return out;
}

// One timed piece of outgoing bytes. flush writes it only once `due` has passed, and chunks leave
// in queue order.
struct Chunk {
    Clock::time_point due;
    Bytes bytes;
    // Bytes already written. A short write leaves the rest here, so the next flush resumes at that
    // point.
    std::size_t sent = 0;
    std::optional<int> switchBaudIndex;  // applied once the chunk is fully written
    // Once every byte is out, a TCP client is dropped at once, while a pty hang-up is only
    // scheduled, through hangUpBy.
    bool hangUpAfter = false;
};

// Per-link state for either the single TCP client or the pty master. The parser gathers request
// bytes across reads, so a frame split over several reads is still assembled.
struct Channel {
    int fd = -1;
    FrameParser parser;
    std::deque<Chunk> out;
    int answered = 0;      // replies counted towards --drop-after on this connection
    bool closing = false;  // the last reply before a drop is queued; further requests are ignored
    // Set once the last reply before a pty hang-up is out: the client gets until then to read it.
    std::optional<Clock::time_point> hangUpBy;
    // Start of the 200 ms grace that run() allows before it may hang up without having seen the
    // reply sit unread.
    Clock::time_point hangUpFrom;  // bytes written to the master reach the device a little later
    // Latched in run() once FIONREAD on the slave has shown unread bytes. A later count of zero
    // then means the client has read them.
    bool replySeenUnread = false;

    [[nodiscard]] bool open() const { return fd >= 0; }
    // Closes the descriptor and clears all per-connection state. hangUpFrom is left alone, because
    // it is always set together with hangUpBy before it is read.
    void reset() {
        if (fd >= 0) {
            close(fd);
        }
        fd = -1;
        parser.clear();
        out.clear();
        answered = 0;
        closing = false;
        hangUpBy.reset();
        replySeenUnread = false;
    }
};

// Owns the links and the simulated device. start() opens the links, run() serves them until a
// signal, a poll failure or a refused replay request, and the destructor releases everything
// through shutdown().
class Simulator {
  public:
    // options_ is kept as a reference, so the Options passed in must outlive the Simulator; main's
    // `effective` does.
    Simulator(const Options& options, std::optional<Replayer> replay)
        : options_(options), device_(options), replay_(std::move(replay)) {}
    ~Simulator() { shutdown(); }

    bool start(std::string& error);
    int run();

  private:
    bool openTcp(std::string& error);
    bool openPty(std::string& error);
    bool linkPty(std::string& error);
    void shutdown();
    void acceptClient();
    void readFrom(Channel& channel);
    void answer(Channel& channel, const FrameParser::Received& received);
    void answerFromRecording(Channel& channel, const FrameParser::Received& received);
    void flush(Channel& channel);
    void hangUp(Channel& channel);
    void switchPtyRate(int index);
    // Whoever holds the terminal sends at the rate they set on it; the sensor's UART makes
    // sense only of what comes at its own.
    bool atOwnRate();
    void logRequest(const Bytes& bytes);

    const Options& options_;
    SimDevice device_;
    std::optional<Replayer> replay_;
    std::size_t requestsReplayed_ = 0;
    // Once this is set, answer() ignores every request and run() returns the value at the top of
    // its next pass.
    std::optional<int> stopWith_;  // the exit code once the replay found a request it refuses
    FILE* logFile_ = nullptr;
    int listenFd_ = -1;
    int boundPort_ = 0;
    Channel tcp_;
    Channel pty_;
    int ptySlaveFd_ = -1;  // held open so the master never sees a hang-up between clients
    std::string ptySlaveName_;
};

// Opens the log file first, then TCP, then the pty. Anything opened before a failure is released
// later by shutdown() in the destructor.
bool Simulator::start(std::string& error) {
    if (!options_.logPath.empty()) {
        // Append mode keeps the requests logged by earlier runs.
        logFile_ = std::fopen(options_.logPath.c_str(), "a");
        if (logFile_ == nullptr) {
            error = errnoText("cannot open log file " + options_.logPath);
            return false;
        }
    }
    if (options_.useTcp && !openTcp(error)) {
        return false;
    }
    if (!options_.ptyPath.empty() && (!openPty(error) || !linkPty(error))) {
        return false;
    }
    std::string line = "listening";
    if (options_.useTcp) {
        // Reports the port actually bound, which matters when port 0 lets the kernel choose one. A
        // parent process reading stdout learns the port from this line.
        line += " tcp=" + std::to_string(boundPort_);
    }
    if (!options_.ptyPath.empty()) {
        line += " pty=" + options_.ptyPath;
    }
    std::printf("%s\n", line.c_str());
    // Flushed at once, because stdout to a pipe is fully buffered and a reader would otherwise
    // wait for this line.
    std::fflush(stdout);
    return true;
}

bool Simulator::openTcp(std::string& error) {
    addrinfo hints{};
    // AF_UNSPEC lets the bind address be either IPv4 or IPv6; only the first result from
    // getaddrinfo is used.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(options_.tcpPort);
    if (const int rc = getaddrinfo(options_.bindAddress.c_str(), port.c_str(), &hints, &found);
        rc != 0) {
        error = "cannot resolve bind address " + options_.bindAddress + ": " + gai_strerror(rc);
        return false;
    }
    listenFd_ = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    const int on = 1;
    // The chain stops at the first call that fails, and errnoText then reports that call's errno.
    const bool ok = listenFd_ >= 0 &&
                    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                    bind(listenFd_, found->ai_addr, found->ai_addrlen) == 0 &&
                    listen(listenFd_, 4) == 0 && setNonBlocking(listenFd_);
    freeaddrinfo(found);
    if (!ok) {
        error = errnoText("cannot listen on " + options_.bindAddress + " port " + port);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    // Reads back the address the socket was bound to, so that boundPort_ holds the real port even
    // when tcpPort is 0.
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &size);
    boundPort_ =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return true;
}

bool Simulator::openPty(std::string& error) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the simulator's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        error = errnoText("cannot open a pseudo-terminal");
        if (master >= 0) {
            close(master);
        }
        return false;
    }
    const char* slaveName = ptsname(master);
    // The slave end is opened here and kept open in ptySlaveFd_. Its termios and FIONREAD can then
    // be queried at any time.
    const int slave = slaveName ? ::open(slaveName, O_RDWR | O_NOCTTY) : -1;
    termios tio{};
    if (slave < 0 || tcgetattr(slave, &tio) != 0) {
        error = errnoText("cannot open the pseudo-terminal's device");
        close(master);
        if (slave >= 0) {
            close(slave);
        }
        return false;
    }
    // Raw, or the line discipline would echo replies back to us and mangle CR/LF and 0x03.
    cfmakeraw(&tio);
    // The device starts at the rate of the sensor's current baud index, so a client that opens the
    // link at that rate passes atOwnRate.
    const speed_t speed = termiosSpeed(baudRateForIndex(device_.baudIndex()));
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tcsetattr(slave, TCSANOW, &tio);
    // Only the master is read and written, so only the master needs to be non-blocking for the
    // poll loop.
    setNonBlocking(master);
    pty_.fd = master;
    ptySlaveFd_ = slave;
    ptySlaveName_ = slaveName;
    return true;
}

// PATH must be either absent or already a symbolic link. lstat does not follow links, so an
// existing file or directory is refused rather than replaced.
bool Simulator::linkPty(std::string& error) {
    const std::string& path = options_.ptyPath;
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        error = "refusing to replace " + path + ": it exists and is not a symbolic link";
        return false;
    }
    // Link under a temporary name and rename over the old link, so PATH never goes missing.
    const std::string temp = path + ".tmp-" + std::to_string(getpid());
    // Removes a leftover temporary link with this process's id before creating a new one.
    unlink(temp.c_str());
    if (symlink(ptySlaveName_.c_str(), temp.c_str()) != 0 ||
        rename(temp.c_str(), path.c_str()) != 0) {
        error = errnoText("cannot link " + path + " to " + ptySlaveName_);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Every resource is checked and then marked closed, so this can run more than once, including
// after a partial start().
void Simulator::shutdown() {
    tcp_.reset();
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
    }
    if (pty_.open()) {
        // Leave a link alone that someone else has since pointed elsewhere.
        char target[512];
        // readlink does not terminate the string, so the length n is used. A target longer than
        // 511 bytes is cut short, fails to match and leaves the link in place.
        const ssize_t n = readlink(options_.ptyPath.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == ptySlaveName_) {
            unlink(options_.ptyPath.c_str());
        }
        pty_.reset();
        close(ptySlaveFd_);
        ptySlaveFd_ = -1;
    }
    if (logFile_ != nullptr) {
        std::fclose(logFile_);
        logFile_ = nullptr;
    }
}

// Called only while tcp_ is closed, because run() polls the listening socket only then.
// Overwriting tcp_.fd therefore loses no descriptor. A failed accept is simply ignored.
void Simulator::acceptClient() {
    const int fd = accept(listenFd_, nullptr, nullptr);
    if (fd < 0) {
        return;
    }
    // Pieces of a split reply must reach the wire as separate segments.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setNonBlocking(fd);
    tcp_.fd = fd;
    logLine("tcp client connected");
    // When rewindIfPlayed reports true, the log notes that the recording plays again from the
    // start for this client.
    if (replay_ && replay_->rewindIfPlayed()) {
        logLine("replay: the recording was played to its end; playing it again from the start");
    }
}

// Each request goes to stderr and, with a log file, is appended and flushed at once, so the file
// stays current while the simulator runs.
void Simulator::logRequest(const Bytes& bytes) {
    const std::string line = "rx " + toHex(bytes);
    logLine(line);
    if (logFile_ != nullptr) {
        std::fprintf(logFile_, "%s\n", line.c_str());
        std::fflush(logFile_);
    }
}

void Simulator::readFrom(Channel& channel) {
    std::uint8_t buffer[4096];
    // One read per poll event. Anything left over arrives with the next event.
    const ssize_t n = read(channel.fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    // End of file or a real error ends a TCP client. On the pty nothing is reset, because the held
    // slave keeps the master open.
    if (n <= 0) {
        if (&channel == &tcp_) {
            logLine("tcp client left");
            tcp_.reset();
        }
        return;
    }
    // Bytes that arrive while the client's terminal is set to another rate are dropped, together
    // with any partial frame, as the sensor's UART could not make sense of them.
    if (&channel == &pty_ && !atOwnRate()) {
        channel.parser.clear();
        return;
    }
    channel.parser.feed(buffer, static_cast<std::size_t>(n));
    // One read can hold several frames. Each one is logged and answered in turn, so their replies
    // queue back to back.
    while (auto received = channel.parser.next()) {
        logRequest(received->bytes);
        answer(channel, *received);
    }
}

void Simulator::answer(Channel& channel, const FrameParser::Received& received) {
    // After a drop has been queued, or once the replay has been refused, requests are parsed and
    // logged but get no reply.
    if (channel.closing || stopWith_) {
        return;
    }
    if (replay_) {
        answerFromRecording(channel, received);
        return;
    }
    const Faults& faults = options_.faults;
    // Faults apply only if --only-order is unset or equals byte 1 of the request.
    const bool faulted = faults.appliesTo(received.bytes[1]);
    if (faulted && faults.silent) {
        logLine("silent: no reply");
        return;
    }
    Reply reply;
    // Precedence: a forced error code comes first, then a frame the parser marked invalid gets a
    // communication error, and only then does the device execute the request.
    if (faulted && faults.errorReply != 0) {
        reply = SimDevice::errorReply(static_cast<std::uint16_t>(faults.errorReply));
    } else if (!received.valid) {
        reply = SimDevice::errorReply(qv::kErrorCommunication);
    } else {
        reply = device_.execute(received.bytes);
    }

    if (faulted && faults.overlong) {
        // Padding the data to 3000 bytes pushes the payload beyond kMaxPayload, which the panel
        // refuses.
        reply.data.resize(3000, 0);
    }
    Bytes frame = encodeFrame(reply.order, reply.parameter, reply.data);
    if (faulted && faults.badDataCrc) {
        // Flipping the data CRC stored in the header and then recomputing the header CRC keeps the
        // header valid, so only the data check fails. With badHeaderCrc as well, the flip below
        // breaks the header check too.
        frame[qv::kHeaderDataCrcOffset] ^= 0xFF;
        frame[qv::kHeaderCrcOffset] = crc8(frame.data(), qv::kHeaderCrcOffset);
    }
    if (faulted && faults.badHeaderCrc) {
        frame[qv::kHeaderCrcOffset] ^= 0xFF;
    }
    Bytes wire;
    // The bytes on the wire are: leading junk, then the frame, then trailing junk.
    if (faulted && faults.garbage > 0) {
        wire = junk(faults.garbage);
    }
    wire.insert(wire.end(), frame.begin(), frame.end());
    if (faulted && faults.extra > 0) {
        const Bytes tail = junk(faults.extra);
        wire.insert(wire.end(), tail.begin(), tail.end());
    }

    // A delay shifts every piece of the reply, and only faulted orders are delayed.
    const auto base = Clock::now() + std::chrono::milliseconds(faulted ? faults.delayMs : 0);
    // Example: a 20-byte wire with splitBytes 8 and a 20 ms gap gives pieces of 8, 8 and 4 bytes,
    // due at base, base+20 ms and base+40 ms. Unsplit, there is one piece and the gap adds
    // nothing.
    const std::size_t piece = faulted && faults.splitBytes > 0
                                  ? static_cast<std::size_t>(faults.splitBytes)
                                  : wire.size();
    for (std::size_t offset = 0, k = 0; offset < wire.size(); offset += piece, ++k) {
        const std::size_t end = std::min(wire.size(), offset + piece);
        Chunk chunk;
        chunk.due = base + k * std::chrono::milliseconds(faults.splitGapMs);
        chunk.bytes.assign(wire.begin() + static_cast<std::ptrdiff_t>(offset),
                           wire.begin() + static_cast<std::ptrdiff_t>(end));
        channel.out.push_back(std::move(chunk));
    }
    // The rate switch and the hang-up ride on the last piece, so they take effect only after the
    // whole reply is written.
    Chunk& last = channel.out.back();
    last.switchBaudIndex = reply.newBaudIndex;
    // Only faulted replies count. With dropAfter 3, the third faulted reply is the last one sent
    // before the connection is dropped.
    if (faulted && faults.dropAfter > 0 && ++channel.answered >= faults.dropAfter) {
        last.hangUpAfter = true;
        channel.closing = true;
    }
}

void Simulator::answerFromRecording(Channel& channel, const FrameParser::Received& received) {
    ++requestsReplayed_;
    // Saved so the device's rate can be put back when the recording did not switch.
    const int baudBefore = device_.baudIndex();
    // The simulator carries out every request, played or not, so that one the recording does
    // not hold finds the sensor as the session left it.
    const Reply own = received.valid ? device_.execute(received.bytes)
                                     : SimDevice::errorReply(qv::kErrorCommunication);
    const Replayer::Step step = replay_->next(received.bytes);
    const auto now = Clock::now();
    // A refused request sends nothing; it logs the recorded and received bytes, and run() exits
    // with code 3.
    if (step.match == Replayer::Match::Differs) {
        std::string text =
            "quorvane-sensor-sim: --strict: request " + std::to_string(requestsReplayed_) + " ";
        if (step.exchange != nullptr) {
            text += "differs from the recording at exchange " +
                    std::to_string(step.exchange->number) + " (" + step.exchange->lineName + " " +
                    std::to_string(step.exchange->line) +
                    ")\n  recorded: " + toHex(step.exchange->request) +
                    "\n  received: " + toHex(received.bytes);
        } else {
            text += "comes after the recording's last exchange (" +
                    std::to_string(replay_->size()) + ")\n  received: " + toHex(received.bytes);
        }
        logLine(text);
        stopWith_ = 3;
        return;
    }
    // Not in the recording: the simulator's own reply goes out at once, with any rate switch it
    // asked for.
    if (step.match == Replayer::Match::NotRecorded) {
        logLine("replay: not in the recording at this point; answered as the simulator would");
        Chunk chunk;
        chunk.due = now;
        chunk.bytes = encodeFrame(own.order, own.parameter, own.data);
        chunk.switchBaudIndex = own.newBaudIndex;
        channel.out.push_back(std::move(chunk));
        return;
    }
    const RecordedExchange& played = *step.exchange;
    if (step.skipped > 0) {
        logLine("replay: passing over " + std::to_string(step.skipped) +
                " recorded exchange(s) this session did not ask for");
    }
    logLine("replay: " + DescribePlayed(played, replay_->size()));
    auto due = now;
    // Each recorded piece keeps its time offset from the moment the request was received, and
    // `due` ends as the time of the last piece.
    for (const RecordedPiece& piece : played.answer) {
        Chunk chunk;
        chunk.due = now + std::chrono::microseconds(piece.afterMicros);
        chunk.bytes = piece.bytes;
        due = chunk.due;
        channel.out.push_back(std::move(chunk));
    }
    // A new rate holds only where the recorded sensor took it, with its own reply.
    const Bytes* first = played.answer.empty() ? nullptr : &played.answer.front().bytes;
    // The switch is taken only if the device's own reply asked for it and the first recorded piece
    // starts with the frame start byte and carries the SetBaudrate order. Otherwise the device
    // goes back to its earlier index.
    const bool rateTaken = own.newBaudIndex && first != nullptr &&
                           first->size() > static_cast<std::size_t>(qv::kHeaderOrderOffset) &&
                           (*first)[0] == qv::kFrameStart &&
                           (*first)[qv::kHeaderOrderOffset] == qv::SetBaudrate;
    if (rateTaken) {
        // The queue is not empty here, because rateTaken requires a first recorded piece.
        channel.out.back().switchBaudIndex = own.newBaudIndex;
    } else {
        device_.setBaudIndex(baudBefore);
    }
    if (played.hangUpAfterMicros) {
        Chunk hangUp;
        // An empty chunk that only carries the hang-up. It is due no earlier than the last
        // recorded piece, and flush handles it as soon as a zero-byte write completes it.
        hangUp.due = std::max(due, now + std::chrono::microseconds(*played.hangUpAfterMicros));
        hangUp.hangUpAfter = true;
        channel.out.push_back(std::move(hangUp));
        channel.closing = true;
    }
}

// Writes due chunks in order. It stops at the first chunk that is not yet due, at EAGAIN (retried
// on the next POLLOUT), or after a hang-up chunk.
void Simulator::flush(Channel& channel) {
    const auto now = Clock::now();
    while (channel.open() && !channel.out.empty() && channel.out.front().due <= now) {
        Chunk& chunk = channel.out.front();
        const ssize_t n =
            write(channel.fd, chunk.bytes.data() + chunk.sent, chunk.bytes.size() - chunk.sent);
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR && &channel == &tcp_) {
                logLine(errnoText("tcp write failed"));
                tcp_.reset();
            }
            return;
        }
        chunk.sent += static_cast<std::size_t>(n);
        if (chunk.sent < chunk.bytes.size()) {
            // After a short write, the loop tries again. Usually that returns EAGAIN, and the rest
            // waits in `sent`.
            continue;
        }
        // The rate changes only after the reply's last byte has gone out, so the reply itself
        // still travels at the old rate.
        if (chunk.switchBaudIndex) {
            switchPtyRate(*chunk.switchBaudIndex);
        }
        const bool hangUpAfter = chunk.hangUpAfter;
        channel.out.pop_front();
        if (hangUpAfter) {
            if (&channel == &tcp_) {
                hangUp(channel);
            } else {
                // A pty hang-up is deferred: run() watches FIONREAD for up to 2 s so the client
                // can read the last reply.
                channel.hangUpFrom = Clock::now();
                channel.hangUpBy = channel.hangUpFrom + std::chrono::seconds(2);
            }
            return;
        }
    }
}

// Compares the slave's output speed with the device's current rate. If there is no slave, or its
// settings cannot be read, the rate counts as the sensor's own.
bool Simulator::atOwnRate() {
    termios tio{};
    if (ptySlaveFd_ < 0 || tcgetattr(ptySlaveFd_, &tio) != 0) {
        return true;
    }
    const int own = baudRateForIndex(device_.baudIndex());
    if (cfgetospeed(&tio) == termiosSpeed(own)) {
        return true;
    }
    std::string line = "ignored: request not sent at " + std::to_string(own) + " bit/s";
    int sentAt = 0;
    // sentAt stays 0 if no rate in qv::kBaudRates maps to the terminal's speed; the message then
    // omits the rate the request came at.
    for (const long rate : qv::kBaudRates) {
        if (cfgetospeed(&tio) == termiosSpeed(static_cast<int>(rate))) {
            sentAt = static_cast<int>(rate);
        }
    }
    if (sentAt != 0) {
        line += " (it came at " + std::to_string(sentAt) + " bit/s)";
    }
    const std::optional<int> recorded = replay_ ? replay_->rate() : std::nullopt;
    if (recorded) {
        line += "; the recording was made at " + std::to_string(*recorded) + " bit/s";
    }
    logLine(line);
    // Under --strict, a request at the wrong rate ends the run with exit code 3 at the next pass.
    if (replay_ && replay_->strict()) {
        logLine("quorvane-sensor-sim: --strict: a request came at " +
                (sentAt != 0 ? std::to_string(sentAt) : std::string("another rate")) +
                " bit/s where the sensor listens at " + std::to_string(own) + " bit/s" +
                (recorded ? " (the recording's rate is " + std::to_string(*recorded) + " bit/s)"
                          : std::string()));
        stopWith_ = 3;
    }
    return false;
}

// The log line appears on either link, but only the pty's terminal settings change.
void Simulator::switchPtyRate(int index) {
    const int rate = baudRateForIndex(index);
    logLine("baud index " + std::to_string(index) + " -> " + std::to_string(rate) + " bit/s");
    if (ptySlaveFd_ < 0) {
        return;
    }
    termios tio{};
    if (tcgetattr(ptySlaveFd_, &tio) == 0) {
        cfsetispeed(&tio, termiosSpeed(rate));
        cfsetospeed(&tio, termiosSpeed(rate));
        tcsetattr(ptySlaveFd_, TCSANOW, &tio);
    }
}

void Simulator::hangUp(Channel& channel) {
    if (&channel == &tcp_) {
        // Unread input would turn the close into a reset, which can destroy the last reply
        // before the client has read it.
        std::uint8_t discard[4096];
        // The descriptor is non-blocking, so this loop ends on EAGAIN once the pending input is
        // gone.
        while (read(tcp_.fd, discard, sizeof discard) > 0) {
        }
        ::shutdown(tcp_.fd, SHUT_WR);
        logLine("dropping tcp client");
        tcp_.reset();
        return;
    }
    // Closing the master hangs up whoever holds the old device. The fresh one is linked at PATH
    // first, so a client that reopens as soon as it sees the hang-up finds the new device.
    logLine("hanging up pty");
    // The old descriptors are kept aside and pty_.fd is cleared, so reset() does not close the old
    // master. It is closed only after the new device is linked.
    const int oldMaster = pty_.fd;
    const int oldSlave = ptySlaveFd_;
    pty_.fd = -1;
    pty_.reset();
    ptySlaveFd_ = -1;
    std::string error;
    // If reopening fails, pty_ stays closed and run() stops watching it, while TCP goes on being
    // served.
    if (!openPty(error) || !linkPty(error)) {
        logLine(error);
    }
    close(oldMaster);
    close(oldSlave);
}

// Every pass rebuilds the poll set. fds[0] is always the signal pipe, and the listening socket,
// when it is watched, comes last.
int Simulator::run() {
    while (true) {
        if (stopWith_) {
            return *stopWith_;
        }
        std::vector<pollfd> fds{{gSignalPipe[0], POLLIN, 0}};
        // -1 waits without limit. Otherwise this is the time to the earliest chunk not yet due,
        // rounded up: 12.3 ms gives 13.
        int timeoutMs = -1;
        const auto now = Clock::now();
        auto watch = [&](Channel& channel) {
            if (!channel.open()) {
                return;
            }
            short events = POLLIN;
            if (!channel.out.empty()) {
                const auto due = channel.out.front().due;
                // POLLOUT is asked for only once a chunk is due. A writable descriptor would
                // otherwise wake poll without pause.
                if (due <= now) {
                    events |= POLLOUT;
                } else {
                    const auto wait =
                        std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
                    const int waitMs = static_cast<int>(wait);
                    timeoutMs = timeoutMs < 0 ? waitMs : std::min(timeoutMs, waitMs);
                }
            }
            fds.push_back({channel.fd, events, 0});
        };
        watch(tcp_);
        watch(pty_);
        if (pty_.hangUpBy) {
            // Closing the master discards what the client has not read yet, so wait until the
            // reply has reached the device and been read, or the client gives no sign of life.
            int unread = 0;
            // FIONREAD on the slave counts the bytes the master wrote that the client has not read
            // yet.
            const bool queried = ioctl(ptySlaveFd_, FIONREAD, &unread) == 0;
            pty_.replySeenUnread = pty_.replySeenUnread || unread > 0;
            // Example: unread was seen at 5 and now reads 0, so the client has read the reply and
            // the hang-up goes ahead. If unread bytes were never seen, the hang-up waits 200 ms
            // from hangUpFrom, and never more than 2 s in all.
            const bool drained =
                unread == 0 &&
                (pty_.replySeenUnread || now >= pty_.hangUpFrom + std::chrono::milliseconds(200));
            if (!queried || drained || now >= *pty_.hangUpBy) {
                hangUp(pty_);
                continue;
            }
            // Checks the unread count again every 10 ms while a hang-up is pending.
            timeoutMs = timeoutMs < 0 ? 10 : std::min(timeoutMs, 10);
        }
        // One client at a time: later ones wait in the backlog until this one leaves.
        if (listenFd_ >= 0 && !tcp_.open()) {
            fds.push_back({listenFd_, POLLIN, 0});
        }

        if (poll(fds.data(), fds.size(), timeoutMs) < 0) {
            if (errno == EINTR) {
                continue;
            }
            logLine(errnoText("poll failed"));
            return 1;
        }
        // The stop request is checked before the links are served, so a pending signal ends the
        // loop first.
        if (fds[0].revents & POLLIN) {
            logLine("stopping");
            return 0;
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            const pollfd& p = fds[i];
            if (p.revents == 0) {
                continue;
            }
            if (p.fd == listenFd_) {
                acceptClient();
            } else {
                // A channel dropped earlier in this pass no longer owns its old descriptor.
                Channel* channel = p.fd == tcp_.fd ? &tcp_ : p.fd == pty_.fd ? &pty_ : nullptr;
                // POLLHUP and POLLERR also lead to readFrom, where a read returning 0 or an error
                // ends a TCP client.
                if (channel != nullptr && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
                    readFrom(*channel);
                }
            }
        }
        // Flushing after reading lets replies that are due at once go out in the same pass.
        flush(tcp_);
        flush(pty_);
    }
}

}  // namespace
}  // namespace qvsim

// Exit codes: 2 for bad options, 1 for setup failures, and otherwise run()'s result: 0 on a
// signal, 1 if poll fails, 3 for a refused replay.
int main(int argc, char** argv) {
    std::string error;
    const auto options = qvsim::parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "quorvane-sensor-sim: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(qvsim::usageText().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("quorvane-sensor-sim %s\n", QV_VERSION);
        return 0;
    }

    if (pipe(qvsim::gSignalPipe) != 0) {
        std::perror("quorvane-sensor-sim: pipe");
        return 1;
    }
    // The write end is made non-blocking so the handler never blocks on a full pipe.
    qvsim::setNonBlocking(qvsim::gSignalPipe[1]);
    struct sigaction action {};
    action.sa_handler = qvsim::onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // With SIGPIPE ignored, writing to a client that has left fails in flush with EPIPE instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    // The recorded sensor stands in for the one the options describe.
    qvsim::Options effective = *options;
    std::optional<qvsim::Replayer> replay;
    if (!options->replayPath.empty()) {
        qvsim::LoadedRecording loaded = qvsim::LoadRecording(options->replayPath);
        if (!loaded.recording) {
            std::fprintf(stderr, "quorvane-sensor-sim: %s\n", loaded.error.c_str());
            return 1;
        }
        if (!loaded.warning.empty()) {
            std::fprintf(stderr, "quorvane-sensor-sim: warning: %s\n", loaded.warning.c_str());
        }
        // The recorded sensor's identity replaces the values from the options, and the summary
        // line prints the effective ones.
        effective = qvsim::WithRecordedSensor(effective, loaded.recording->sensor);
        std::fprintf(stderr,
                     "replay: %s: %zu recorded exchanges; sensor \"%s\", name \"%s\", serial "
                     "number %u\n",
                     options->replayPath.c_str(), loaded.recording->exchanges.size(),
                     effective.firmware.c_str(), effective.name.c_str(),
                     static_cast<unsigned>(effective.serial));
        // A replay on the pseudo-terminal starts at the rate the recording was made at.
        const std::optional<int> rate = loaded.recording->rate;
        // An explicit --baud wins over the rate the recording was made at.
        if (rate && !options->baudGiven) {
            const auto it = std::find(qv::kBaudRates.begin(), qv::kBaudRates.end(), *rate);
            effective.baudIndex = static_cast<int>(it - qv::kBaudRates.begin());
            if (!options->ptyPath.empty()) {
                std::fprintf(stderr, "replay: at %d bit/s, as recorded (--baud sets another)\n",
                             *rate);
            }
        }
        replay.emplace(std::move(*loaded.recording), options->strict);
    }

    // The simulator keeps a reference to `effective`, which lives until main returns.
    qvsim::Simulator simulator(effective, std::move(replay));
    if (!simulator.start(error)) {
        std::fprintf(stderr, "quorvane-sensor-sim: %s\n", error.c_str());
        return 1;
    }
    return simulator.run();
}
