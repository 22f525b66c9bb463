/*
 * Tests the Qt system layer's choice of where the program's own files and the operator's files
 * live, its creation of the per-user directory, and its file check. ChooseProgramDirs is run
 * against a temporary tree laid out like an install prefix, a build tree and some near misses,
 * with a given XDG_CONFIG_HOME value and home path. Its ProgramDirs result feeds
 * ChooseFirstDialogDir and the QtSystem constructor. An installed QtSystem creates its per-user
 * directory when built. MakeUserDirectory and fileExists are checked against real files,
 * directories and symlinks.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "platform/qt/io/QtSystem.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A copy run from its build tree (as this test is) has everything beside its executable.
TEST(QtSystem, BuildTreeCopyKeepsEverythingBesideTheExecutable) {
    // A default-constructed QtSystem looks at where the running test executable sits; this
    // executable runs from its build tree, so it must not count as installed.
    QtSystem system;
    EXPECT_FALSE(system.installed());
    // canonical resolves symlinks on both sides of the comparison, so a path that differs only by
    // links or "." segments still matches.
    const std::string expected = fs::canonical("/proc/self/exe").parent_path().string();
    for (const std::string& dir : {system.projectDir(), system.dataDir()}) {
        EXPECT_EQ(fs::canonical(dir).string(), expected);
        // Asserted before back(), which is undefined on an empty string.
        ASSERT_FALSE(dir.empty());
        // Returned directories carry no trailing separator, so callers can append "/name" without
        // doubling it.
        EXPECT_NE(dir.back(), '/');
    }
}

// Masking with 07777 drops the file-type bits and keeps permission, setuid, setgid and sticky
// bits; a failed stat yields 0, so a missing path never equals 0700.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Installed: the executable in <prefix>/bin and the panel file in <prefix>/share/quorvane-panel.
// The operator's files go to $XDG_CONFIG_HOME/quorvane-panel when that is an absolute path,
// else to ~/.config/quorvane-panel. Anything else is a copy with everything beside it.
TEST(QtSystem, ChoosesInstalledOrBuildTreeAndTheConfigurationDirectory) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string root = tmp.path().toStdString();
    fs::create_directories(root + "/usr/bin");
    fs::create_directories(root + "/usr/share/quorvane-panel");
    // Only a regular panel file under share marks the prefix as installed; the half and odd trees
    // below test the other two cases.
    std::ofstream(root + "/usr/share/quorvane-panel/QuorvaneV10.uir") << "x";
    // A sibling of share that is not named bin, for the last table case.
    fs::create_directories(root + "/usr/lib");
    fs::create_directories(root + "/build/bin");
    // A data directory without the panel file is no installation.
    fs::create_directories(root + "/half/bin");
    fs::create_directories(root + "/half/share/quorvane-panel");
    // The panel file as a directory neither.
    fs::create_directories(root + "/odd/bin");
    fs::create_directories(root + "/odd/share/quorvane-panel/QuorvaneV10.uir");

    // The data directory expected for every installed case.
    const std::string data = root + "/usr/share/quorvane-panel";
    const struct {
        std::string exeDir;
        QString xdg;
        bool installed;
        std::string project;
        std::string data;
    } cases[] = {
        {"/usr/bin", QString(), true, "/home/op/.config/quorvane-panel", data},
        {"/usr/bin", "", true, "/home/op/.config/quorvane-panel", data},
        {"/usr/bin", "/srv/cfg", true, "/srv/cfg/quorvane-panel", data},
        {"/usr/bin", "/srv/cfg/", true, "/srv/cfg/quorvane-panel", data},
        {"/usr/bin", "cfg", true, "/home/op/.config/quorvane-panel", data},
        {"/usr/bin", "./cfg", true, "/home/op/.config/quorvane-panel", data},
        {"/usr/bin/", "/srv/cfg", true, "/srv/cfg/quorvane-panel", data},
        {"/build/bin", "/srv/cfg", false, root + "/build/bin", root + "/build/bin"},
        {"/build/bin", QString(), false, root + "/build/bin", root + "/build/bin"},
        {"/half/bin", QString(), false, root + "/half/bin", root + "/half/bin"},
        {"/odd/bin", QString(), false, root + "/odd/bin", root + "/odd/bin"},
        // Beside <prefix>/share, but not in <prefix>/bin.
        {"/usr/lib", QString(), false, root + "/usr/lib", root + "/usr/lib"},
    };
    for (const auto& c : cases) {
        // A null and an empty QString both print as empty text here, so those two cases read alike
        // in a failure trace.
        SCOPED_TRACE(c.exeDir + " XDG_CONFIG_HOME=" + c.xdg.toStdString());
        // The home path passed in does not exist, yet the expected results are built from it, so
        // the function derives paths from the text without checking the home directory. Worked
        // cases: XDG "/srv/cfg/" gives "/srv/cfg/quorvane-panel" with no doubled slash; the
        // relative "cfg" and "./cfg", the empty string and the null string all fall back to home
        // plus ".config"; an exe directory with a trailing slash still counts as installed.
        const ProgramDirs dirs = ChooseProgramDirs(
            QString::fromStdString(root + c.exeDir), QStringLiteral("bin"),
            QStringLiteral("../share/quorvane-panel"), c.xdg, QStringLiteral("/home/op"));
        // Copies that are not installed ignore XDG_CONFIG_HOME entirely and use their executable
        // directory for both project and data.
        EXPECT_EQ(dirs.installed, c.installed);
        EXPECT_EQ(dirs.project.toStdString(), c.project);
        EXPECT_EQ(dirs.data.toStdString(), c.data);
    }
    // Without the layout nothing counts as installed.
    const QString usrBin = QString::fromStdString(root + "/usr/bin");
    const QString home = QStringLiteral("/home/op");
    // An empty bin name or an empty data path leaves no layout to match, so even a real install
    // tree does not count.
    EXPECT_FALSE(
        ChooseProgramDirs(usrBin, QStringLiteral("bin"), QString(), QString(), home).installed);
    EXPECT_FALSE(ChooseProgramDirs(usrBin, QString(), QStringLiteral("../share/quorvane-panel"),
                                   QString(), home)
                     .installed);
}

// An installed program's first file dialog opens in the documents folder, or the home folder
// when there is none; any other copy keeps opening it in its program directory.
TEST(QtSystem, FirstDialogInTheDocumentsFolderOfAnInstalledProgram) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string home = tmp.path().toStdString();
    // A real documents folder; the regular file below stands in for a documents path that is not a
    // directory.
    fs::create_directories(home + "/Dokumente");
    std::ofstream(home + "/file") << "x";
    const struct {
        const char* name;
        bool installed;
        std::string documents;
        std::string expected;
    } cases[] = {
        {"installed", true, home + "/Dokumente", home + "/Dokumente"},
        {"installed, documents with a trailing separator", true, home + "/Dokumente/",
         home + "/Dokumente"},
        {"installed, documents missing", true, home + "/Documents", home},
        {"installed, documents a file", true, home + "/file", home},
        {"installed, no documents folder named", true, "", home},
        {"build tree", false, home + "/Dokumente", "/src/build/bin"},
    };
    for (const auto& c : cases) {
        // The ProgramDirs paths do not exist; a build-tree copy returns its project directory
        // anyway, regardless of the documents folder.
        const ProgramDirs dirs{QStringLiteral("/src/build/bin"), QStringLiteral("/src/build/bin"),
                               c.installed};
        // Worked cases: a documents path with a trailing separator comes back without it; a
        // missing path, a regular file or an empty name falls back to home.
        EXPECT_EQ(ChooseFirstDialogDir(dirs, QString::fromStdString(c.documents),
                                       QString::fromStdString(home))
                      .toStdString(),
                  c.expected)
            << c.name;
    }
}

TEST(QtSystem, InstalledCreatesItsPerUserDirectoryPrivately) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path home = tmp.path().toStdString();
    const fs::path config = home / ".config";
    const fs::path user = config / "quorvane-panel";

    // Building a copy that is not installed must leave the filesystem untouched, even though its
    // project path points at the per-user location.
    QtSystem copy(ProgramDirs{QString::fromStdString(home.string()),
                              QString::fromStdString(user.string()), false});
    EXPECT_FALSE(fs::exists(config)) << "a copy that is not installed creates nothing";

    // As the checks below show, the first ProgramDirs field comes back as dataDir() and the second
    // as projectDir().
    QtSystem installed(ProgramDirs{QStringLiteral("/usr/share/quorvane-panel"),
                                   QString::fromStdString(user.string()), true});
    EXPECT_TRUE(fs::is_directory(user));
    // The missing .config parent is also created with mode 0700, not just the final directory.
    EXPECT_EQ(modeOf(config), 0700u);
    EXPECT_EQ(modeOf(user), 0700u);
    EXPECT_EQ(installed.projectDir(), user.string());
    EXPECT_EQ(installed.dataDir(), "/usr/share/quorvane-panel");

    // A directory already there keeps its mode and its contents.
    fs::permissions(user, fs::perms(0750));
    // Set to 0750 with a file inside, to show that a second construction neither tightens the mode
    // back to 0700 nor empties the directory.
    std::ofstream(user / "PanelSettings.cfg") << "kept";
    QtSystem again(ProgramDirs{QStringLiteral("/usr/share/quorvane-panel"),
                               QString::fromStdString(user.string()), true});
    EXPECT_EQ(modeOf(user), 0750u);
    EXPECT_TRUE(fs::exists(user / "PanelSettings.cfg"));
}

TEST(QtSystem, MakeUserDirectoryFailsWhereAFileStands) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path root = tmp.path().toStdString();
    std::ofstream(root / "file") << "x";
    // Fails both where a regular file occupies the path and where one occupies a parent component.
    EXPECT_FALSE(MakeUserDirectory(QString::fromStdString((root / "file").string())));
    EXPECT_FALSE(MakeUserDirectory(QString::fromStdString((root / "file" / "sub").string())));
    // An empty path is refused rather than read as the current directory.
    EXPECT_FALSE(MakeUserDirectory(QString()));
    // Missing parents are created on the way, three levels here.
    EXPECT_TRUE(MakeUserDirectory(QString::fromStdString((root / "a" / "b" / "c").string())));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
}

TEST(QtSystem, FileExistsOnlyForFiles) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path root = tmp.path().toStdString();
    std::ofstream(root / "present.cfg") << "x";
    fs::create_directory(root / "folder");
    // A symlink to a regular file counts as a file because the link is followed; a dangling link
    // does not.
    fs::create_symlink(root / "present.cfg", root / "link.cfg");
    fs::create_symlink(root / "gone.cfg", root / "dangling.cfg");

    QtSystem system;
    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {(root / "present.cfg").string(), true},  {(root / "link.cfg").string(), true},
        {(root / "missing.cfg").string(), false}, {(root / "dangling.cfg").string(), false},
        {(root / "folder").string(), false},      {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(system.fileExists(c.path), c.exists) << c.path;
    }
}

}  // namespace
}  // namespace qv
