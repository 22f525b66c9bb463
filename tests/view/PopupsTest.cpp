/*
 * Drives QtPopups's modal pop-ups from inside their own event loops. whenModalOpens arms a polling
 * timer before the blocking call; once a modal widget is active, the answer records what the
 * pop-up shows and then dismisses it by key, click, close or accept/reject. The blocking call then
 * returns, and the test compares its result and the recorded texts, focus or geometry with the
 * expected ones. File selection runs in a temporary directory holding one file, so choosing that
 * file, another name or cancelling each give a different result.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/qt/view/QtPopups.h"

namespace qv {
namespace {

// Runs `answer` on the modal pop-up as soon as it is open. The pop-up's own event loop
// delivers the timer, so the call under test is blocked in exec() meanwhile.
void whenModalOpens(std::function<void(QWidget*)> answer) {
    // The timer has no parent; it deletes itself through deleteLater once it has found a modal
    // widget.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        // Until exec() has shown the pop-up, there is no active modal widget, so the tick does
        // nothing and polling goes on every 5 ms.
        if (modal == nullptr) {
            return;
        }
        // Stopping before the answer makes it run just once, even when the answer waits in an
        // event loop of its own, as the focus-ring test does.
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
}

// Returns the first push button whose text matches exactly, including any mnemonic ampersand, or
// null if none does.
QPushButton* buttonLabelled(QWidget* box, const QString& text) {
    for (QPushButton* b : box->findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

struct TwoButtonCase {
    const char* name;
    std::function<void(QWidget*)> answer;
    // The value twoButtonPopup must return: 1 for the first button, 2 for the second.
    int expected;
};

// Every dismissal other than clicking the second button counts as button one, so Escape, Enter and
// closing the window all return 1.
TEST(QtPopupsTest, TwoButtonPopupAnswersButtonOneToEnterEscapeAndClose) {
    const TwoButtonCase cases[] = {
        {"Escape", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }, 1},
        {"Enter", [](QWidget* box) { QTest::keyClick(box->focusWidget(), Qt::Key_Return); }, 1},
        {"window closed", [](QWidget* box) { box->close(); }, 1},
        {"Offline clicked",
         [](QWidget* box) { QTest::mouseClick(buttonLabelled(box, "Offline"), Qt::LeftButton); },
         2},
        {"Close clicked",
         [](QWidget* box) { QTest::mouseClick(buttonLabelled(box, "Close"), Qt::LeftButton); }, 1},
    };
    QtPopups popups;
    for (const TwoButtonCase& c : cases) {
        QString title;
        QString focused;
        // title and focused are captured by reference. They are filled inside the pop-up's event
        // loop and read only after twoButtonPopup has returned.
        whenModalOpens([&, answer = c.answer](QWidget* box) {
            title = box->windowTitle();
            // The focus is read before the answer acts, so it shows the button that had the focus
            // when the pop-up opened.
            auto* focus = qobject_cast<QPushButton*>(box->focusWidget());
            focused = focus != nullptr ? focus->text() : QString();
            answer(box);
        });
        const int result = popups.twoButtonPopup("Message!", "Could not establish connection!",
                                                 "Close", "Offline");
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(title, "Message!") << c.name;
        EXPECT_EQ(focused, "Close") << c.name << ": button 1 has the focus";
    }
}

TEST(QtPopupsTest, ConfirmIsYesOneNoZeroAndEscapeMeansNo) {
    struct Case {
        const char* name;
        std::function<void(QWidget*)> answer;
        int expected;
    };
    // The standard Yes and No buttons carry the ampersand of their mnemonic in their text, so the
    // labels searched for include it.
    const Case cases[] = {
        {"Yes", [](QWidget* b) { QTest::mouseClick(buttonLabelled(b, "&Yes"), Qt::LeftButton); },
         1},
        {"No", [](QWidget* b) { QTest::mouseClick(buttonLabelled(b, "&No"), Qt::LeftButton); }, 0},
        {"Escape", [](QWidget* b) { QTest::keyClick(b, Qt::Key_Escape); }, 0},
    };
    QtPopups popups;
    for (const Case& c : cases) {
        QString text;
        whenModalOpens([&, answer = c.answer](QWidget* box) {
            // The static cast relies on confirmPopup showing a QMessageBox.
            text = static_cast<QMessageBox*>(box)->text();
            answer(box);
        });
        EXPECT_EQ(popups.confirmPopup("Message!", "Do you want to proceed anyway?"), c.expected)
            << c.name;
        EXPECT_EQ(text, "Do you want to proceed anyway?") << c.name;
    }
}

TEST(QtPopupsTest, MessageShowsTitleAndTextWithOneButton) {
    QtPopups popups;
    QString title;
    QString text;
    int buttons = 0;
    whenModalOpens([&](QWidget* box) {
        title = box->windowTitle();
        text = static_cast<QMessageBox*>(box)->text();
        // A message pop-up offers exactly one button, which Escape also dismisses.
        buttons = static_cast<int>(static_cast<QMessageBox*>(box)->buttons().size());
        QTest::keyClick(box, Qt::Key_Escape);
    });
    popups.messagePopup("Info!", "Keine Parameter eingelesen!");
    EXPECT_EQ(title, "Info!");
    EXPECT_EQ(text, "Keine Parameter eingelesen!");
    EXPECT_EQ(buttons, 1);
}

// The names a screen reader announces for the buttons of the pop-up that `open` shows.
QStringList announcedButtonNames(const std::function<void()>& open) {
    // For each visible button of the pop-up, collects the name its accessible interface reports.
    // If no interface is found, an empty string stands in the list so that the test fails.
    QStringList names;
    whenModalOpens([&](QWidget* box) {
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
            // Hidden buttons are skipped, since nothing announces them.
            if (b->isVisible()) {
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
                names << (a != nullptr ? a->text(QAccessible::Name) : QString());
            }
        }
        // Closing the box ends its event loop, so open() returns and the names can be handed back.
        box->close();
    });
    open();
    return names;
}

TEST(QtPopupsTest, EveryPopupButtonCarriesAName) {
    QtPopups popups;
    const struct {
        const char* name;
        std::function<void()> open;
        QStringList expected;
    } cases[] = {
        {"message", [&] { popups.messagePopup("Info!", "Saved."); }, {"OK"}},
        {"confirm", [&] { popups.confirmPopup("Message!", "Proceed?"); }, {"Yes", "No"}},
        {"two buttons",
         [&] { popups.twoButtonPopup("Message!", "No connection!", "Close", "Offline"); },
         {"Close", "Offline"}},
    };
    for (const auto& c : cases) {
        QStringList names = announcedButtonNames(c.open);
        // Both lists are sorted because findChildren does not follow the order in which the
        // buttons are laid out.
        names.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(names, expected) << c.name;
    }
    // The file dialog's buttons include icon-only ones (back, new folder, ...).
    FileSelectRequest request;
    // The file dialog's buttons are not compared by name. There must be at least two, and none may
    // be nameless.
    request.title = "Parameter";
    request.fileTypeList = "*.ini";
    std::string path;
    QStringList names = announcedButtonNames([&] { popups.fileSelectPopup(request, path); });
    EXPECT_GE(names.size(), 2) << "at least accept and cancel";
    for (const QString& name : names) {
        EXPECT_FALSE(name.isEmpty()) << names.join(", ").toStdString();
    }
}

// Prepares a temporary directory with an existing Parameter.ini and a request that opens the
// dialog there, with that file preselected and *.ini as the filter. QTemporaryDir removes the
// directory when the fixture is destroyed.
class FileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile existing(dir.filePath("Parameter.ini"));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        // The file only has to exist, so that choosing it can be told apart from choosing a new
        // name.
        existing.write("[GENERAL INFO]\n");
        request.directory = dir.path().toStdString();
        request.defaultFileName = "Parameter.ini";
        request.fileTypeList = "*.ini";
        request.title = "Parameter";
    }
    QTemporaryDir dir;
    FileSelectRequest request;
    QtPopups popups;
};

TEST_F(FileDialogTest, OpensWithTheRequestAndTellsExistingFromNew) {
    struct Case {
        const char* chosen;  // empty: cancel
        int expected;
    };
    const Case cases[] = {
        {"Parameter.ini", FILE_SELECT_EXISTING},
        {"Other.ini", FILE_SELECT_NEW},
        {"", FILE_SELECT_CANCELLED},
    };
    for (const Case& c : cases) {
        QString title;
        QString startDir;
        QStringList filters;
        QStringList preselected;
        QString acceptText;
        whenModalOpens([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            startDir = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            preselected = dialog->selectedFiles();
            acceptText = dialog->labelText(QFileDialog::Accept);
            // An empty choice stands for the operator cancelling; the dialog is rejected.
            if (QString(c.chosen).isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(dir.filePath(c.chosen));
                // The accept slot is called by name after the file is selected, just as the accept
                // button would call it.
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        // The sentinel shows that a cancelled dialog leaves the caller's path unchanged.
        std::string path = "untouched";
        const int result = popups.fileSelectPopup(request, path);
        EXPECT_EQ(result, c.expected) << c.chosen;
        EXPECT_EQ(title, "Parameter");
        EXPECT_EQ(startDir, QDir(dir.path()).absolutePath());
        ASSERT_FALSE(filters.isEmpty());
        EXPECT_EQ(filters.first(), "*.ini");
        ASSERT_FALSE(preselected.isEmpty());
        EXPECT_EQ(QFileInfo(preselected.first()).fileName(), "Parameter.ini");
        EXPECT_EQ(acceptText, "OK");
        if (c.expected == FILE_SELECT_CANCELLED) {
            EXPECT_EQ(path, "untouched");
        } else {
            // A chosen file is returned as a full path with the platform's native separators.
            EXPECT_EQ(QString::fromStdString(path),
                      QDir::toNativeSeparators(dir.filePath(c.chosen)));
        }
    }
}

TEST(QtPopupsTest, WaitCursorIsBalanced) {
    QtPopups popups;
    popups.setWaitCursor(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    popups.setWaitCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // An extra restore does not take away a cursor that someone else set.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    // After the wait cursor has been restored, one more restore must not pop an override cursor
    // that other code set.
    popups.setWaitCursor(false);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    // Removes the cross cursor so that later tests start with no override cursor.
    QApplication::restoreOverrideCursor();
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Qt's own texts (standard buttons, the file dialog) follow the panel's language, from the
// system's Qt translations.
TEST(QtPopupsTest, QtsOwnTextsFollowThePanelsLanguage) {
    QtPopups popups;
    popups.useLanguage("de");
    // Translations are looked up in the QPlatformTheme context, which holds the standard button
    // texts. The check needs the system's German Qt translations to be installed.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    // Switching back to English must undo the German translation and not merely add to it.
    popups.useLanguage("en");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

// The pop-ups ring the button with the focus as the panel does its controls.
TEST(QtPopupsTest, FocusedButtonIsRinged) {
    struct Case {
        const char* name;
        std::function<void(QtPopups&)> open;
    };
    const Case cases[] = {
        {"message", [](QtPopups& p) { p.messagePopup("Message!", "Done."); }},
        {"question", [](QtPopups& p) { (void)p.confirmPopup("Message!", "Proceed?"); }},
        {"two buttons",
         [](QtPopups& p) { (void)p.twoButtonPopup("Message!", "No link.", "Close", "Offline"); }},
    };
    QtPopups popups;
    for (const Case& c : cases) {
        QRect ringRect;
        QRect expected;
        bool ringShown = false;
        whenModalOpens([&](QWidget* box) {
            // The box takes the focus once the window system has made it active.
            EXPECT_TRUE(QTest::qWaitForWindowActive(box)) << c.name;
            QWidget* focus = box->focusWidget();
            auto* ring = box->findChild<QWidget*>(QStringLiteral("FocusRing"));
            if (focus != nullptr && ring != nullptr) {
                // Waits up to 2000 ms for the ring to show. If the focus or the ring is missing,
                // ringShown stays false and ringRect stays empty.
                ringShown = QTest::qWaitFor([ring] { return ring->isVisible(); }, 2000);
                ringRect = ring->geometry();
                // The expected ring is the focused button's rectangle in the box's coordinates,
                // grown by 3 px on every side, as on the panel.
                expected =
                    QRect(focus->mapTo(box, QPoint(0, 0)), focus->size()).adjusted(-3, -3, 3, 3);
            }
            // Escape dismisses all three kinds of pop-up, so the blocking call returns.
            QTest::keyClick(box, Qt::Key_Escape);
        });
        c.open(popups);
        EXPECT_TRUE(ringShown) << c.name;
        EXPECT_EQ(ringRect, expected) << c.name;
    }
}

}  // namespace
}  // namespace qv
