#pragma once

#include <string>

namespace qv {

class System {
  public:
    virtual ~System() = default;

    // The program directory, without a trailing separator: where the operator's files live
    // (the panel settings, the default parameter and hardware info files, the ports/ table).
    // It is writable by the operator.
    virtual std::string projectDir() = 0;
    // The directory the panel file and the language files are read from, without a trailing
    // separator. It may be the program directory itself.
    virtual std::string dataDir() = 0;
    virtual bool fileExists(const std::string& path) = 0;
    // Where the file dialog for an operator's file (a parameter file, a hardware info file)
    // starts while no other folder was chosen for it, without a trailing separator: for an
    // installed program the operator's documents folder, for any other copy the program
    // directory.
    [[nodiscard]] virtual std::string firstDialogDir() { return projectDir(); }
    // The local time of day, "HH:MM:SS".
    [[nodiscard]] virtual std::string timeOfDay() = 0;
    // The platform's and the system's versions for a support bundle, a "name = value" line
    // each ("Qt = 6.4.2", "kernel = linux 6.1.0", "distribution = Debian GNU/Linux 12"); empty
    // where they are not known.
    [[nodiscard]] virtual std::string versionsText() { return {}; }
    // The operating system ("Debian GNU/Linux 12 (bookworm), linux 6.1.0") and the machine
    // ("x86_64") for the header of a pcapng recording; empty where they are not known.
    [[nodiscard]] virtual std::string osText() { return {}; }
    [[nodiscard]] virtual std::string machineText() { return {}; }
};

}  // namespace qv
