#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ini/AtomicFile.h"
#include "ini/IniDocument.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

#if defined(QV_WRAPPED_FILE_CALLS)
// The test executable is linked with the system's fsync, close and rename wrapped (see
// CMakeLists.txt), so that a test can make one step of a replacement fail the way a full disk,
// a failing disk or a protected directory would, and can see the order of the steps.
namespace fault {

enum class Step { None, SyncTemporary, CloseTemporary, Rename, SyncDirectory };

Step failing = Step::None;
int failingErrno = 0;
bool recording = false;
std::vector<std::string> steps;

bool isTemporary(int fd) {
    char name[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), name, sizeof name - 1);
    if (length <= 0) {
        return false;
    }
    const std::string path(name, static_cast<std::size_t>(length));
    return path.find(".~") != std::string::npos && path.size() > 4 &&
           path.compare(path.size() - 4, 4, ".tmp") == 0;
}

bool isDirectory(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// Records the step and says whether it is the one to fail.
bool step(Step which, const char* name) {
    if (recording) {
        steps.emplace_back(name);
    }
    return failing == which;
}

}  // namespace fault

extern "C" {
int __real_fsync(int fd);
int __real_close(int fd);
int __real_rename(const char* from, const char* to);

int __wrap_fsync(int fd) {
    const bool fail =
        fault::isDirectory(fd)   ? fault::step(fault::Step::SyncDirectory, "sync directory")
        : fault::isTemporary(fd) ? fault::step(fault::Step::SyncTemporary, "sync temporary")
                                 : false;
    if (fail) {
        errno = fault::failingErrno;
        return -1;
    }
    return __real_fsync(fd);
}

// A failing close still closes, as on a network file system that reports a lost write there.
int __wrap_close(int fd) {
    const bool fail =
        fault::isTemporary(fd) && fault::step(fault::Step::CloseTemporary, "close temporary");
    const int result = __real_close(fd);
    if (fail) {
        errno = fault::failingErrno;
        return -1;
    }
    return result;
}

int __wrap_rename(const char* from, const char* to) {
    if (fault::step(fault::Step::Rename, "rename")) {
        errno = fault::failingErrno;
        return -1;
    }
    return __real_rename(from, to);
}
}
#endif

namespace qv {
namespace {

std::set<std::string> entriesOf(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A process id that no process has any more.
pid_t deadProcessId() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

class AtomicFile : public ::testing::Test {
  protected:
    testing::TempDir dir;
    const std::string target = dir.file("Parameter.ini");
    const std::string oldText = "[OLD]\r\nA = 1\r\n\r\n";
};

TEST_F(AtomicFile, CreatesANewFileWithExactlyTheBytes) {
    const std::string bytes("a\r\nb\0c\xff", 8);
    ASSERT_EQ(writeFileAtomically(target, bytes), 0);
    EXPECT_EQ(testing::readBytes(target), bytes);
    EXPECT_EQ(dir.entryCount(), 1u);
}

TEST_F(AtomicFile, ReplacesAnOlderFileAndLeavesNoTemporaryFile) {
    testing::writeBytes(target, std::string(5000, 'o'));
    ASSERT_EQ(writeFileAtomically(target, "new"), 0);
    EXPECT_EQ(testing::readBytes(target), "new");
    ASSERT_EQ(writeFileAtomically(target, ""), 0);
    EXPECT_EQ(testing::readBytes(target), "");
    EXPECT_EQ(dir.entryCount(), 1u);
}

TEST_F(AtomicFile, RelativePathWorksInTheCurrentDirectory) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    const int result = writeFileAtomically("Parameter.ini", "new");
    fs::current_path(previous);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(testing::readBytes(target), "new");
    EXPECT_EQ(dir.entryCount(), 1u);
}

TEST_F(AtomicFile, ReplacementKeepsThePermissionsOfTheOldFile) {
    testing::writeBytes(target, oldText);
    const fs::perms chosen = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(target, chosen);
    ASSERT_EQ(writeFileAtomically(target, "new"), 0);
    EXPECT_EQ(fs::status(target).permissions(), chosen);
    EXPECT_EQ(testing::readBytes(target), "new");
}

// The link and the link it names stay as they were; the file at the end of them is replaced
// and keeps its permissions; no temporary file stays in either directory.
TEST_F(AtomicFile, SymbolicLinkStaysAndTheFileItNamesIsReplaced) {
    fs::create_directory(dir.file("real"));
    const std::string real = dir.file("real/Parameter.ini");
    testing::writeBytes(real, oldText);
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real/Parameter.ini", dir.file("middle.ini"));
    fs::create_symlink("middle.ini", target);

    ASSERT_EQ(writeFileAtomically(target, "new"), 0);

    ASSERT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(fs::read_symlink(target), fs::path("middle.ini"));
    ASSERT_TRUE(fs::is_symlink(dir.file("middle.ini")));
    EXPECT_EQ(fs::read_symlink(dir.file("middle.ini")), fs::path("real/Parameter.ini"));
    EXPECT_EQ(testing::readBytes(real), "new");
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entriesOf(dir.path()),
              (std::set<std::string>{"Parameter.ini", "middle.ini", "real"}));
    EXPECT_EQ(entriesOf(dir.file("real")), (std::set<std::string>{"Parameter.ini"}));
}

TEST_F(AtomicFile, LinkToAFileNotYetThereCreatesThatFile) {
    fs::create_directory(dir.file("real"));
    fs::create_symlink(dir.file("real/Parameter.ini"), target);  // absolute this time

    ASSERT_EQ(writeFileAtomically(target, "new"), 0);

    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(testing::readBytes(dir.file("real/Parameter.ini")), "new");
    EXPECT_EQ(entriesOf(dir.file("real")), (std::set<std::string>{"Parameter.ini"}));
}

TEST_F(AtomicFile, LinkThatLeadsInACircleFailsAndChangesNothing) {
    fs::create_symlink("Parameter.ini", target);
    EXPECT_EQ(writeFileAtomically(target, "new"), INI_ERR_OTHER_OUTPUT);
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(dir.entryCount(), 1u);
}

TEST_F(AtomicFile, TargetThatIsADirectoryIsDeniedAndStaysWhole) {
    const std::string folder = dir.file("Parameter.ini.d");
    fs::create_directory(folder);
    testing::writeBytes(folder + "/inside.ini", oldText);

    IniDocument doc;
    doc.putInt("NEW", "A", 2);
    EXPECT_EQ(doc.writeToFile(folder), INI_ERR_ACCESS_DENIED);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(testing::readBytes(folder + "/inside.ini"), oldText);
    EXPECT_EQ(dir.entryCount(), 1u);
}

TEST_F(AtomicFile, MissingDirectoryFailsWithoutCreatingAnything) {
    const std::string nowhere = dir.file("missing") + "/Parameter.ini";
    EXPECT_EQ(writeFileAtomically(nowhere, oldText), INI_ERR_OTHER_OUTPUT);
    EXPECT_FALSE(fs::exists(dir.file("missing")));
    EXPECT_EQ(dir.entryCount(), 0u);
}

TEST_F(AtomicFile, EmptyPathOrNoFileNameFails) {
    EXPECT_EQ(writeFileAtomically("", oldText), INI_ERR_OTHER_OUTPUT);
    EXPECT_EQ(writeFileAtomically(dir.path().string() + "/", oldText), INI_ERR_OTHER_OUTPUT);
    EXPECT_EQ(dir.entryCount(), 0u);
}

// Runs the write in a child process without administrator rights (an administrator may write
// into any directory) and hands back its result.
int writeWithoutPrivileges(const std::string& path, const std::string& bytes) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return 1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        int result = 1;  // no result: the rights could not be given up
        const uid_t nobody = 65534;
        if (::geteuid() != 0 || (::setgid(nobody) == 0 && ::setuid(nobody) == 0)) {
            result = writeFileAtomically(path, bytes);
        }
        (void)!::write(channel[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(channel[1]);
    int result = 2;  // the child died before answering
    (void)!::read(channel[0], &result, sizeof result);
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return result;
}

TEST_F(AtomicFile, DirectoryThatTakesNoNewFilesIsAccessDeniedAndTheOldFileStays) {
    testing::writeBytes(target, oldText);
    // The file itself may be written by anyone: only the directory refuses.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::others_read |
                                fs::perms::others_write);
    const fs::perms before = fs::status(dir.path()).permissions();
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);

    const int result = writeWithoutPrivileges(target, "new");

    fs::permissions(dir.path(), before);
    ASSERT_NE(result, 1) << "could not give up administrator rights";
    EXPECT_EQ(result, INI_ERR_ACCESS_DENIED);
    EXPECT_EQ(testing::readBytes(target), oldText);
    EXPECT_EQ(dir.entryCount(), 1u);
}

TEST_F(AtomicFile, FileThatMayNotBeWrittenIsAccessDeniedAndStays) {
    testing::writeBytes(target, oldText);
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(writeWithoutPrivileges(target, "new"), INI_ERR_ACCESS_DENIED);
    EXPECT_EQ(testing::readBytes(target), oldText);
    EXPECT_EQ(dir.entryCount(), 1u);
}

// A write that fails half-way (here: the process may not grow a file past 64 bytes, which the
// system reports like a full disk) must leave the old file whole and remove the temporary file.
TEST_F(AtomicFile, WriteFailingHalfWayLeavesTheOldFileWhole) {
    testing::writeBytes(target, oldText);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    IniDocument doc;
    doc.putString("NEW", "TEXT", std::string(4000, 'n'));
    const int result = doc.writeToFile(target);

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(result, INI_ERR_DISK_FULL);
    EXPECT_EQ(testing::readBytes(target), oldText);
    EXPECT_EQ(dir.entryCount(), 1u);
}

// Leftovers of writers that were killed are removed by the next write of the same file; a
// write in progress (a live process, or another thread of this one), other files' temporary
// files and names that only look alike stay.
TEST_F(AtomicFile, NextWriteRemovesLeftoversOfKilledWritersOnly) {
    const std::string dead = std::to_string(deadProcessId());
    const std::string self = std::to_string(::getpid());
    const std::string parent = std::to_string(::getppid());
    const std::set<std::string> staying = {
        "Parameter.ini.~" + self + "-4.tmp",
        "Parameter.ini.~" + parent + "-4.tmp",
        "Other.ini.~" + dead + "-1.tmp",
        "Parameter.ini.~" + dead + "-1.tmp.bak",
        "Parameter.ini.~" + dead + "-x.tmp",
        "Parameter.ini.~-1.tmp",
        "Parameter.ini.~0-1.tmp",
        "Parameter.ini.bak",
    };
    for (const std::string& name : staying) {
        testing::writeBytes(dir.file(name), "x");
    }
    testing::writeBytes(dir.file("Parameter.ini.~" + dead + "-1.tmp"), "half");
    testing::writeBytes(dir.file("Parameter.ini.~" + dead + "-22.tmp"), "");
    testing::writeBytes(target, oldText);

    ASSERT_EQ(writeFileAtomically(target, "new"), 0);

    std::set<std::string> expected = staying;
    expected.insert("Parameter.ini");
    EXPECT_EQ(entriesOf(dir.path()), expected);
    EXPECT_EQ(testing::readBytes(target), "new");
}

#if defined(QV_WRAPPED_FILE_CALLS)

class AtomicFileSteps : public AtomicFile {
  protected:
    void TearDown() override {
        fault::failing = fault::Step::None;
        fault::recording = false;
        fault::steps.clear();
    }
};

// The order that makes a power cut harmless: the content is on the disk before the name
// points at it, and the name change is on the disk before the write counts as done.
TEST_F(AtomicFileSteps, ContentIsSyncedBeforeTheRenameAndTheDirectoryAfterIt) {
    testing::writeBytes(target, oldText);
    fault::recording = true;
    ASSERT_EQ(writeFileAtomically(target, "new"), 0);
    fault::recording = false;
    EXPECT_EQ(fault::steps, (std::vector<std::string>{"sync temporary", "close temporary", "rename",
                                                      "sync directory"}));
}

struct StepFailure {
    const char* name;
    fault::Step step;
    int error;
    int result;
    bool newContent;  // the rename has happened: the new content is in place
};

class AtomicFileStepFailure : public AtomicFileSteps,
                              public ::testing::WithParamInterface<StepFailure> {};

TEST_P(AtomicFileStepFailure, ReportsItAndLeavesOneWholeFile) {
    testing::writeBytes(target, oldText);
    fault::failing = GetParam().step;
    fault::failingErrno = GetParam().error;

    EXPECT_EQ(writeFileAtomically(target, "new"), GetParam().result);

    fault::failing = fault::Step::None;
    EXPECT_EQ(testing::readBytes(target), GetParam().newContent ? "new" : oldText);
    EXPECT_EQ(entriesOf(dir.path()), (std::set<std::string>{"Parameter.ini"}));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, AtomicFileStepFailure,
    ::testing::Values(
        StepFailure{"SyncIoError", fault::Step::SyncTemporary, EIO, INI_ERR_OTHER_OUTPUT, false},
        StepFailure{"SyncDiskFull", fault::Step::SyncTemporary, ENOSPC, INI_ERR_DISK_FULL, false},
        StepFailure{"SyncQuota", fault::Step::SyncTemporary, EDQUOT, INI_ERR_DISK_FULL, false},
        StepFailure{"CloseIoError", fault::Step::CloseTemporary, EIO, INI_ERR_OTHER_OUTPUT, false},
        StepFailure{"RenameDenied", fault::Step::Rename, EACCES, INI_ERR_ACCESS_DENIED, false},
        StepFailure{"RenameNotPermitted", fault::Step::Rename, EPERM, INI_ERR_ACCESS_DENIED, false},
        StepFailure{"RenameDiskFull", fault::Step::Rename, ENOSPC, INI_ERR_DISK_FULL, false},
        StepFailure{"RenameBusy", fault::Step::Rename, EBUSY, INI_ERR_OTHER_OUTPUT, false},
        StepFailure{"DirectorySyncIoError", fault::Step::SyncDirectory, EIO, INI_ERR_OTHER_OUTPUT,
                    true},
        StepFailure{"DirectorySyncUnsupported", fault::Step::SyncDirectory, EINVAL, 0, true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

#endif

// A directory for the kill test, in memory where the system has one: there a write takes
// microseconds instead of the milliseconds of two syncs on a disk, so that a few hundred kills
// land in every step of a write. The order of the syncs is checked on its own above; a kill
// cannot tell whether they happened.
class KillTestDirectory {
  public:
    KillTestDirectory() {
        std::random_device seed;
        const fs::path memory = "/dev/shm";
        std::error_code ec;
        const fs::path base = fs::is_directory(memory, ec) && ::access("/dev/shm", W_OK) == 0
                                  ? memory
                                  : fs::temp_directory_path();
        path_ = base / ("qv-ini-kill-test-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(path_);
    }
    ~KillTestDirectory() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    KillTestDirectory(const KillTestDirectory&) = delete;
    KillTestDirectory& operator=(const KillTestDirectory&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A writer killed at any moment leaves the file whole: the old content or the new one. A child
// process replaces the file again and again, alternating two contents, until it is killed after
// a delay drawn from a fixed sequence; a few hundred times. A killed writer cannot remove its
// temporary file: every leftover must be recognisable as this file's, and the next write
// removes them all.
TEST(AtomicFileKilled, WriterKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    const KillTestDirectory dir;
    const std::string target = (dir.path() / "Parameter.ini").string();
    const std::string contentA = "[A]\r\n" + std::string(20000, 'a') + "\r\n";
    const std::string contentB = "[B]\r\n" + std::string(30000, 'b') + "\r\n";
    ASSERT_EQ(writeFileAtomically(target, contentA), 0);

    std::mt19937 random(7031u);
    std::uniform_int_distribution<int> delayMicroseconds(0, 1500);
    std::string current = contentA;
    int changed = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string& other = current == contentA ? contentB : contentA;
        const std::string& same = current == contentA ? contentA : contentB;
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            for (;;) {
                if (writeFileAtomically(target, other) != 0 ||
                    writeFileAtomically(target, same) != 0) {
                    ::_exit(3);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status)) << "a write failed in round " << round;

        const std::string seen = testing::readBytes(target);
        ASSERT_TRUE(seen == contentA || seen == contentB)
            << "round " << round << ": " << seen.size() << " bytes";
        changed += seen != current ? 1 : 0;
        current = seen;
        for (const std::string& name : entriesOf(dir.path())) {
            ASSERT_TRUE(name == "Parameter.ini" ||
                        (name.rfind("Parameter.ini.~", 0) == 0 && name.size() > 4 &&
                         name.compare(name.size() - 4, 4, ".tmp") == 0))
                << name;
        }
    }
    RecordProperty("RoundsThatChangedTheFile", changed);

    ASSERT_EQ(writeFileAtomically(target, contentB), 0);
    EXPECT_EQ(testing::readBytes(target), contentB);
    EXPECT_EQ(entriesOf(dir.path()), (std::set<std::string>{"Parameter.ini"}));
}

}  // namespace
}  // namespace qv
