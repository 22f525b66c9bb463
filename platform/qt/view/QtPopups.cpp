/*
 * Shows the program's popups as modal Qt dialogs. Each dialog is built on the stack, parented to
 * whichever window is active, wrapped in a FocusRing and run with exec, so the call returns only
 * once the operator has answered. The message boxes map the button pressed to 1/0 or 1/2. The file
 * dialog turns a request into name filters, a default suffix and an optional directory lock, and
 * reports whether the chosen path exists. The wait cursor is counted so that each busy call gets
 * one restore, and the translator for Qt's own texts is replaced on each change of language.
 */
#include "platform/qt/view/QtPopups.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/view/FocusRing.h"

namespace qv {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Null when none of the application's windows is active; the dialog is then a top-level window of
// its own.
QWidget* owner() {
    return QApplication::activeWindow();
}

// Ok and any value not listed fall through to "OK".
QString acceptLabel(FileDialogButton button) {
    switch (button) {
        case FileDialogButton::Save:
            return QStringLiteral("Save");
        case FileDialogButton::Load:
            return QStringLiteral("Load");
        case FileDialogButton::Select:
            return QStringLiteral("Select");
        case FileDialogButton::Ok:
            break;
    }
    return QStringLiteral("OK");
}

}  // namespace

QtPopups::~QtPopups() {
    // Pops each override still pushed by setWaitCursor(true), so the application cursor is not
    // left busy.
    while (waitCursorDepth_ > 0) {
        setWaitCursor(false);
    }
}

void QtPopups::messagePopup(const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::Information, qs(title), qs(text), QMessageBox::Ok, owner());
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    FocusRing ring(&box);
    box.exec();
}

int QtPopups::confirmPopup(const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::Question, qs(title), qs(text), QMessageBox::Yes | QMessageBox::No,
                    owner());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    FocusRing ring(&box);
    // Escape and closing the box both give No, and so 0.
    return box.exec() == QMessageBox::Yes ? 1 : 0;
}

int QtPopups::twoButtonPopup(const std::string& title, const std::string& text,
                             const std::string& button1, const std::string& button2) {
    QMessageBox box(QMessageBox::Question, qs(title), qs(text), QMessageBox::NoButton, owner());
    QPushButton* first = box.addButton(qs(button1), QMessageBox::AcceptRole);
    QPushButton* second = box.addButton(qs(button2), QMessageBox::RejectRole);
    // Button 1 is the answer to Enter, to Escape and to closing the box.
    box.setDefaultButton(first);
    box.setEscapeButton(first);
    first->setFocus();
    FocusRing ring(&box);
    box.exec();
    // Enter, Escape, closing the box or clicking the first button all give 1; only a click on the
    // second button gives 2.
    return box.clickedButton() == second ? 2 : 1;
}

int QtPopups::fileSelectPopup(const FileSelectRequest& request, std::string& path) {
    QFileDialog dialog(owner(), qs(request.title));
    // The desktop's own dialog where the platform offers one, Qt's otherwise; title and options
    // are the same either way. One dialog for both directions: an existing file or a new name may
    // be chosen.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile in save mode lets a name that does not exist yet be typed. No overwrite question is
    // asked; the result tells the caller whether the file exists.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Blocks making folders in the dialog unless the request allows it.
    dialog.setOption(QFileDialog::ReadOnly, !request.allowMakeDirectory);
    dialog.setLabelText(QFileDialog::Accept, acceptLabel(request.button));

    const QString directory = qs(request.directory);
    if (!directory.isEmpty() && QFileInfo(directory).isDir()) {
        dialog.setDirectory(directory);
    }
    QStringList filters;
    if (!request.fileTypeList.empty()) {
        filters << qs(request.fileTypeList);
    }
    for (const std::string& other : request.otherFileTypeLists) {
        filters << qs(other);
    }
    // The catch-all "*" filter is offered only when extensions are not restricted.
    if (!request.restrictExtension) {
        filters << QStringLiteral("*");
    }
    dialog.setNameFilters(filters);
    if (request.restrictExtension && !request.fileTypeList.empty()) {
        // The first pattern gives the suffix: "*.txt;*.log" becomes "*.txt", then "txt". A pattern
        // "*.*" leaves "*", which sets no suffix.
        QString suffix = qs(request.fileTypeList).section(QLatin1Char(';'), 0, 0);
        suffix.remove(QStringLiteral("*."));
        if (!suffix.isEmpty() && !suffix.contains(QLatin1Char('*'))) {
            dialog.setDefaultSuffix(suffix);
        }
    }
    if (request.restrictDirectory && !directory.isEmpty()) {
        const QString home = QDir(directory).absolutePath();
        // Any directory entered other than the starting one, compared as absolute paths, sends the
        // dialog back to the starting one.
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                         [&dialog, home](const QString& entered) {
                             if (QDir(entered).absolutePath() != home) {
                                 dialog.setDirectory(home);
                             }
                         });
    }
    if (!request.defaultFileName.empty()) {
        dialog.selectFile(qs(request.defaultFileName));
    }

    // Seen only where the dialog is Qt's own; a desktop's dialog marks its focus itself.
    FocusRing ring(&dialog);
    if (dialog.exec() != QDialog::Accepted) {
        return FILE_SELECT_CANCELLED;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) {
        return FILE_SELECT_CANCELLED;
    }
    // The path is made absolute and given native separators; whether it exists then decides
    // between EXISTING and NEW.
    const QString file = QDir::toNativeSeparators(QFileInfo(chosen.first()).absoluteFilePath());
    path = file.toStdString();
    return QFileInfo::exists(file) ? FILE_SELECT_EXISTING : FILE_SELECT_NEW;
}

void QtPopups::setWaitCursor(bool busy) {
    // Calls nest: each true pushes one override and each false pops one. A false with nothing
    // pushed is ignored.
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++waitCursorDepth_;
    } else if (waitCursorDepth_ > 0) {
        QApplication::restoreOverrideCursor();
        --waitCursorDepth_;
    }
}

void QtPopups::useLanguage(const std::string& code) {
    // The old translator is removed before any new load, so "en" or a failed load leaves Qt's
    // texts untranslated.
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    if (code == "en") {
        return;
    }
    auto translator = std::make_unique<QTranslator>();
    // Looks for the qtbase file for this locale in Qt's translations directory; if none loads, no
    // translator is installed.
    if (translator->load(QLocale(qs(code)), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        translator_ = std::move(translator);
    }
}

}  // namespace qv
