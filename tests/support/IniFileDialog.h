#pragma once

// The file dialog that both the parameter file and the hardware info file open.

#include <gtest/gtest.h>

#include <string>

#include "platform/Popups.h"

namespace qv::test {

// Starts in `directory`, offers `defaultFileName` among "*.ini" files under `title`, with the
// plain OK button; cancelling and making directories allowed, nothing restricted.
inline void expectIniFileDialog(const FileSelectRequest& request, const std::string& directory,
                                const std::string& defaultFileName, const std::string& title) {
    EXPECT_EQ(request.directory, directory);
    EXPECT_EQ(request.defaultFileName, defaultFileName);
    EXPECT_EQ(request.fileTypeList, "*.ini");
    EXPECT_EQ(request.title, title);
    EXPECT_EQ(request.button, FileDialogButton::Ok);
    EXPECT_FALSE(request.restrictDirectory);
    EXPECT_FALSE(request.restrictExtension);
    EXPECT_TRUE(request.allowCancel);
    EXPECT_TRUE(request.allowMakeDirectory);
}

}  // namespace qv::test
