#include "platform/qt/io/QtSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTime>
#include <QtGlobal>
#include <utility>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace qv {

namespace {

// The panel file: an installed program cannot start without it in its data directory, so its
// presence there tells an installed program from any other copy.
constexpr char kPanelFileName[] = "QuorvaneV10.uir";
// The name of the per-user directory under the configuration base directory.
constexpr char kUserDirName[] = "quorvane-panel";

std::string toStdPath(const QString& path) {
    QString dir = QDir::toNativeSeparators(path);
    // The root directory is the one case where Qt keeps a trailing separator.
    while (dir.size() > 1 && (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))) {
        dir.chop(1);
    }
    return dir.toStdString();
}

}  // namespace

ProgramDirs ChooseProgramDirs(const QString& executableDir, const QString& binDirName,
                              const QString& dataFromBin, const QString& xdgConfigHome,
                              const QString& home) {
    const QString exeDir = QDir::cleanPath(executableDir);
    if (!binDirName.isEmpty() && !dataFromBin.isEmpty() &&
        QFileInfo(exeDir).fileName() == binDirName) {
        const QString data = QDir::cleanPath(exeDir + QLatin1Char('/') + dataFromBin);
        if (QFileInfo(data + QLatin1Char('/') + QLatin1String(kPanelFileName)).isFile()) {
            // A relative XDG_CONFIG_HOME is invalid and ignored, as an empty one.
            const QString base = QDir::isAbsolutePath(xdgConfigHome)
                                     ? xdgConfigHome
                                     : home + QStringLiteral("/.config");
            return {data, QDir::cleanPath(base + QLatin1Char('/') + QLatin1String(kUserDirName)),
                    true};
        }
    }
    return {exeDir, exeDir, false};
}

bool MakeUserDirectory(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
#ifdef Q_OS_WIN
    QDir().mkpath(target);
#else
    // Each missing component in turn; one that exists (or cannot be made) is left as it is,
    // the final check tells whether the whole path is there.
    for (qsizetype i = 1; i <= target.size(); ++i) {
        if (i == target.size() || target.at(i) == QLatin1Char('/')) {
            const QByteArray component = QFile::encodeName(target.left(i));
            ::mkdir(component.constData(), 0700);
        }
    }
#endif
    return QFileInfo(target).isDir();
}

ProgramDirs RunningProgramDirs() {
    return ChooseProgramDirs(QCoreApplication::applicationDirPath(),
                             QStringLiteral(QV_BIN_DIR_NAME), QStringLiteral(QV_DATA_FROM_BIN),
                             qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
}

QString ChooseFirstDialogDir(const ProgramDirs& dirs, const QString& documents,
                             const QString& home) {
    if (!dirs.installed) {
        return dirs.project;
    }
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) {
        return QDir::cleanPath(documents);
    }
    return QDir::cleanPath(home);
}

QtSystem::QtSystem() : QtSystem(RunningProgramDirs()) {}

QtSystem::QtSystem(ProgramDirs dirs) : dirs_(std::move(dirs)) {
    if (dirs_.installed) {
        // A failure shows later, when the settings cannot be written there.
        MakeUserDirectory(dirs_.project);
    }
}

std::string QtSystem::projectDir() {
    return toStdPath(dirs_.project);
}

std::string QtSystem::dataDir() {
    return toStdPath(dirs_.data);
}

std::string QtSystem::firstDialogDir() {
    return toStdPath(ChooseFirstDialogDir(
        dirs_, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QDir::homePath()));
}

std::string QtSystem::timeOfDay() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString();
}

std::string QtSystem::versionsText() {
    return "Qt = " + std::string(qVersion()) +
           "\nkernel = " + QSysInfo::kernelType().toStdString() + " " +
           QSysInfo::kernelVersion().toStdString() +
           "\ndistribution = " + QSysInfo::prettyProductName().toStdString() + "\n";
}

std::string QtSystem::osText() {
    return QSysInfo::prettyProductName().toStdString() + ", " +
           QSysInfo::kernelType().toStdString() + " " + QSysInfo::kernelVersion().toStdString();
}

std::string QtSystem::machineText() {
    return QSysInfo::currentCpuArchitecture().toStdString();
}

bool QtSystem::fileExists(const std::string& path) {
    return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile();
}

}  // namespace qv
