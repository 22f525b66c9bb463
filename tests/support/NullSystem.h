#pragma once

// The program directory and file existence, without touching the disk: projectDir() returns
// what setProjectDir set (default "testdir"), dataDir() what setDataDir set or else the project
// directory (as for a copy run from its build tree), fileExists is true for the paths added
// with addFile, firstDialogDir() what setFirstDialogDir set or else the project directory,
// timeOfDay() what setTimeOfDay set (default "12:00:00").

#include <set>
#include <string>

#include "platform/System.h"

namespace qv::test {

class NullSystem : public System {
  public:
    void setProjectDir(std::string dir) { projectDir_ = std::move(dir); }
    void setDataDir(std::string dir) { dataDir_ = std::move(dir); }
    void addFile(const std::string& path) { files_.insert(path); }
    void removeFile(const std::string& path) { files_.erase(path); }
    void setFirstDialogDir(std::string dir) { firstDialogDir_ = std::move(dir); }
    void setTimeOfDay(std::string time) { timeOfDay_ = std::move(time); }

    std::string projectDir() override { return projectDir_; }
    std::string dataDir() override { return dataDir_.empty() ? projectDir_ : dataDir_; }
    bool fileExists(const std::string& path) override { return files_.count(path) > 0; }
    std::string firstDialogDir() override {
        return firstDialogDir_.empty() ? projectDir_ : firstDialogDir_;
    }
    std::string timeOfDay() override { return timeOfDay_; }

  private:
    std::string projectDir_ = "testdir";
    std::string dataDir_;
    std::string firstDialogDir_;
    std::string timeOfDay_ = "12:00:00";
    std::set<std::string> files_;
};

}  // namespace qv::test
