#pragma once

#include <QString>
#include <string>

#include "platform/System.h"

namespace qv {

// Where the program reads its files from and where it keeps the operator's.
struct ProgramDirs {
    QString data;     // the panel file and the language files
    QString project;  // settings, default parameter and hardware info files, ports/
    bool installed = false;
};

// An installed program runs from a directory named `binDirName` (<prefix>/bin) and finds its
// panel file in `dataFromBin` relative to it (<prefix>/share/quorvane-panel). It reads its files
// from there and keeps the operator's in `$XDG_CONFIG_HOME/quorvane-panel`, or
// `<home>/.config/quorvane-panel` when XDG_CONFIG_HOME is unset, empty or not absolute. Any
// other copy (a build tree, a directory of its own) has everything beside its executable.
// The lookup is relative, so an installed tree keeps working when it is moved.
ProgramDirs ChooseProgramDirs(const QString& executableDir, const QString& binDirName,
                              const QString& dataFromBin, const QString& xdgConfigHome,
                              const QString& home);

// Creates `path` and any missing parent with mode 0700 (as the base directory rules ask of a
// configuration directory); directories already there keep their mode. True when `path` is a
// directory afterwards.
bool MakeUserDirectory(const QString& path);

// The directories of the running program, from QCoreApplication::applicationDirPath and the
// environment; needs the application object. Creates nothing.
[[nodiscard]] ProgramDirs RunningProgramDirs();

// Where an operator's first file dialog starts: for an installed program `documents` (the
// documents folder the desktop names) when that is a directory, else `home`; for any other copy
// its program directory, as the program has always done.
[[nodiscard]] QString ChooseFirstDialogDir(const ProgramDirs& dirs, const QString& documents,
                                           const QString& home);

class QtSystem : public System {
  public:
    // The directories of the running program, from QCoreApplication::applicationDirPath and the
    // environment; needs the application object. An installed program's per-user directory is
    // created here when it is missing.
    QtSystem();
    // Fixed directories (for tests); the project directory is created when `dirs.installed`.
    explicit QtSystem(ProgramDirs dirs);

    std::string projectDir() override;
    std::string dataDir() override;
    // True for an existing regular file (also through a symbolic link); false for directories.
    bool fileExists(const std::string& path) override;
    // From ChooseFirstDialogDir with the desktop's documents folder and the home folder.
    std::string firstDialogDir() override;
    std::string timeOfDay() override;
    // From QLibraryInfo and QSysInfo.
    std::string versionsText() override;
    std::string osText() override;
    std::string machineText() override;

    [[nodiscard]] bool installed() const { return dirs_.installed; }

  private:
    ProgramDirs dirs_;
};

}  // namespace qv
