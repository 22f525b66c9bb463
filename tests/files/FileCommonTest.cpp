#include <gtest/gtest.h>

#include <string>

#include "files/FileCommon.h"

namespace qv {
namespace {

// Where the parameter and hardware info files' dialog starts: the first folder the platform
// names while the remembered path is the default one in the program directory, the remembered
// path's own directory once the operator chose another.
TEST(DialogStartDirTest, FirstFolderUntilTheOperatorChoseAnother) {
    struct Case {
        const char* name;
        std::string remembered;
        std::string projectDir;
        std::string firstDialogDir;
        std::string expected;
    };
    const Case cases[] = {
        {"installed, the default file", "/home/op/.config/quorvane-panel/Parameter.ini",
         "/home/op/.config/quorvane-panel", "/home/op/Documents", "/home/op/Documents"},
        {"installed, a file chosen before", "/home/op/Documents/line3/sensor.ini",
         "/home/op/.config/quorvane-panel", "/home/op/Documents", "/home/op/Documents/line3"},
        {"installed, a file in a folder below the program's",
         "/home/op/.config/quorvane-panel/old/p.ini", "/home/op/.config/quorvane-panel", "/home/op",
         "/home/op/.config/quorvane-panel/old"},
        {"build tree, the default file", "/src/build/bin/HardwareInitialFile.ini", "/src/build/bin",
         "/src/build/bin", "/src/build/bin"},
        {"build tree, settings naming the program directory itself", "/src/build/bin",
         "/src/build/bin", "/src/build/bin", "/src/build/bin"},
        {"installed, settings naming the program directory itself",
         "/home/op/.config/quorvane-panel", "/home/op/.config/quorvane-panel", "/home/op/Documents",
         "/home/op/Documents"},
        {"no first folder", "/home/op/.config/quorvane-panel/Parameter.ini",
         "/home/op/.config/quorvane-panel", "", "/home/op/.config/quorvane-panel"},
        {"no program directory", "data/Parameter.ini", "", "/home/op/Documents", "data"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DialogStartDir(c.remembered, c.projectDir, c.firstDialogDir), c.expected)
            << c.name;
    }
}

}  // namespace
}  // namespace qv
