// quorvane-panel-shot: shows the panel as the program does at start-up and saves a PNG of its
// window. The panel file and the language files are taken from the program's directory.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFontInfo>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "parameters/ParameterTable.h"
#include "platform/PanelModel.h"
#include "platform/qt/view/QtPanelView.h"
#include "ui/ControlIds.h"
#include "ui/StartUp.h"

namespace {

// Prints the message to stderr with the tool's prefix and returns 2, the status that every error
// path uses, including the one inside the timer callback, which hands it to exit().
int fail(const QString& message) {
    std::fprintf(stderr, "quorvane-panel-shot: %s\n", qPrintable(message));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The application must exist before the parser processes it and before any widget is built;
    // process() handles --help and malformed options itself and ends the program before the code
    // below runs.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvane-panel-shot"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Saves a PNG of the QUORVANE V1.0 panel window with one page in front."));
    parser.addHelpOption();
    const QCommandLineOption languageOption(
        QStringLiteral("language"),
        QStringLiteral("Apply language_<lang>.lwl (ger or eng); without it the panel shows the "
                       "texts of the panel file."),
        QStringLiteral("lang"));
    // Because of the default "parameter", value() on this option is never empty, so the page check
    // below only has to reject unknown names.
    const QCommandLineOption pageOption(QStringLiteral("page"),
                                        QStringLiteral("Page in front: connection or parameter "
                                                       "(default parameter, as at start-up)."),
                                        QStringLiteral("page"), QStringLiteral("parameter"));
    const QCommandLineOption tcpOption(
        QStringLiteral("tcp"),
        QStringLiteral("Show the connection page's TCP/IP controls instead of the RS-232 ones."));
    const QCommandLineOption modeOption(
        QStringLiteral("mode"),
        QStringLiteral("Control mode value; the time knobs are usable unless it is 0 (STATIC)."),
        QStringLiteral("value"));
    const QCommandLineOption outputsOption(
        QStringLiteral("outputs"),
        QStringLiteral("Active outputs as a mask: 0x01 OUT 1 up to 0x10 OUT 5 on."),
        QStringLiteral("mask"));
    const QCommandLineOption statusOption(QStringLiteral("status"),
                                          QStringLiteral("Text to put into the status box."),
                                          QStringLiteral("text"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Print the font and resolution in use."));
    parser.addOptions({languageOption, pageOption, tcpOption, modeOption, outputsOption,
                       statusOption, verboseOption});
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("PNG file to write."));
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    // Zero outputs and two outputs both stop with status 2.
    if (positional.size() != 1) {
        return fail(QStringLiteral("give exactly one output file (see --help)"));
    }
    const QString output = positional.front();

    // The front page starts as the parameter page and only "connection" changes it; any other
    // name, such as "settings", fails.
    int pageIndex = qv::PARAMETER_PAGE_INDEX;
    const QString page = parser.value(pageOption);
    if (page == QLatin1String("connection")) {
        pageIndex = qv::CONNECTION_PAGE_INDEX;
    } else if (page != QLatin1String("parameter")) {
        return fail(QStringLiteral("unknown page \"%1\" (connection or parameter)").arg(page));
    }

    const QString language = parser.value(languageOption);
    // An absent option gives an empty value and skips this check, but an explicit empty value such
    // as --language= is set and not ger or eng, so it fails here.
    if (parser.isSet(languageOption) && language != QLatin1String("ger") &&
        language != QLatin1String("eng")) {
        return fail(QStringLiteral("unknown language \"%1\" (ger or eng)").arg(language));
    }

    // The panel file and language files are looked up next to the executable, not in the working
    // directory.
    const QDir dir(QCoreApplication::applicationDirPath());
    qv::PanelModel model;
    const QString panelFile = dir.filePath(QString::fromUtf8(qv::kPanelFileName));
    // The panel is loaded with parent 0, and a negative handle is taken as a load failure.
    const int main = model.loadPanel(0, panelFile.toStdString(), qv::MAINP);
    if (main < 0) {
        return fail(QStringLiteral("cannot load %1").arg(panelFile));
    }
    // All connection-page controls below are addressed through this panel handle of the tab page,
    // not through the main panel.
    const int connection = model.tabPagePanel(main, qv::MAINP_TABMAIN1, qv::CONNECTION_PAGE_INDEX);

    // What start-up puts on the panel before it is shown: the title, the title text, the
    // hidden settings page and the combo box on the server-address field.
    model.setPanelTitle(main, qv::kPanelTitle);
    // The returned id of the new text message is what the appearance, tooltip and text calls that
    // follow address.
    const int title = model.newTextMessage(main, 15, 20);
    model.setTextAppearance(main, title, qv::kTitleFont, 0xFFFFFF, 0x000000, 22);
    model.setTooltip(main, title, qv::kTitleTooltip);
    model.setText(main, title, qv::kPanelTitle);
    model.makeCombo(connection, qv::CONNP_STRING_IP_ADRESS);
    model.setComboFrameColor(connection, qv::CONNP_STRING_IP_ADRESS, 0xE0E0E0);
    // The settings page is hidden before the panel is shown, as start-up does.
    model.setTabPageVisible(main, qv::MAINP_TABMAIN1, qv::SETTINGS_PAGE_INDEX, false);

    // Without a language the panel keeps the panel file's texts; a file that fails to apply ends
    // the tool.
    if (!language.isEmpty()) {
        const QString file = dir.filePath(QStringLiteral("language_%1.lwl").arg(language));
        if (model.localizePanel(main, file.toStdString()) != qv::PANEL_OK) {
            return fail(QStringLiteral("cannot apply %1").arg(file));
        }
        // The language control on the connection page is set to match: 0 for ger, 1 for eng.
        model.setValue(connection, qv::CONNP_EDIT_LANGUAGE,
                       language == QLatin1String("ger") ? 0 : 1);
    }
    // The compare table's rows are named by the parameters, as the panel names them.
    const int parameterPage =
        model.tabPagePanel(main, qv::MAINP_TABMAIN1, qv::PARAMETER_PAGE_INDEX);
    // Each row gets its parameter's name; any language other than "ger", including none at all,
    // selects the English names.
    for (std::size_t row = 0; row < qv::kParameters.size(); ++row) {
        model.setTableRowLabel(parameterPage, qv::PARAP_TABLE_COMPARE, static_cast<int>(row),
                               qv::kParameters[row].rowName.in(language == QLatin1String("ger")
                                                                   ? qv::LANGUAGE_GERMAN
                                                                   : qv::LANGUAGE_ENGLISH));
    }

    if (parser.isSet(tcpOption)) {
        // TCP/IP is selected by setting the protocol control to 1, then the six RS-232 controls
        // are hidden and the address field, its combo box and the port number are shown.
        model.setValue(connection, qv::CONNP_EDIT_COM_PROTOCOL, 1);
        for (int control : {qv::CONNP_BUTTON_FIND_COM_PORTS, qv::CONNP_EDIT_COM_PORT,
                            qv::CONNP_EDIT_BAUDRATE, qv::CONNP_BUTTON_CHANGE_BAUDRATE,
                            qv::CONNP_BUTTON_FIND_SENSOR, qv::CONNP_TGBTN_RECONNECT}) {
            model.setVisible(connection, control, false);
        }
        model.setVisible(connection, qv::CONNP_STRING_IP_ADRESS, true);
        model.setComboVisible(connection, qv::CONNP_STRING_IP_ADRESS, true);
        model.setVisible(connection, qv::CONNP_STRING_PORT_NUMBER, true);
    }
    const int parameters = model.tabPagePanel(main, qv::MAINP_TABMAIN1, qv::PARAMETER_PAGE_INDEX);
    if (parser.isSet(modeOption)) {
        // toInt() without a check returns 0 for text that is not a number, so such a value is
        // treated as mode 0.
        const int mode = parser.value(modeOption).toInt();
        // A value the control does not accept is reported as an unknown control mode.
        if (model.setValue(parameters, qv::PARAP_EDIT_CTRL_MODE, mode) != qv::PANEL_OK) {
            return fail(QStringLiteral("no control mode %1").arg(mode));
        }
        // Both time knobs are dimmed only when the mode is 0 and enabled for any other mode.
        for (int knob : {qv::PARAP_NUMKNOB_ON_TIME, qv::PARAP_NUMKNOB_OFF_TIME}) {
            model.setDimmed(parameters, knob, mode == 0);
        }
    }
    if (parser.isSet(outputsOption)) {
        bool ok = false;
        // Base 0 accepts decimal, 0x-prefixed hex and leading-zero octal; the mask must lie in
        // 0..0x1F.
        const int mask = parser.value(outputsOption).toInt(&ok, 0);
        if (!ok || mask < 0 || mask > 0x1F) {
            return fail(QStringLiteral("bad output mask \"%1\"").arg(parser.value(outputsOption)));
        }
        const int toggles[] = {qv::PARAP_TGBTN_OUT1, qv::PARAP_TGBTN_OUT2, qv::PARAP_TGBTN_OUT3,
                               qv::PARAP_TGBTN_OUT4, qv::PARAP_TGBTN_OUT5};
        // Bit n switches OUT n+1, and every toggle is set, so clear bits turn outputs off; for
        // example 0x05 turns OUT 1 and OUT 3 on and the other three off.
        for (int bit = 0; bit < 5; ++bit) {
            model.setValue(parameters, toggles[bit], (mask >> bit) & 1);
        }
    }
    if (parser.isSet(statusOption)) {
        model.setText(
            connection, qv::CONNP_TEXTBOX_STATUS,
            parser.value(statusOption).replace(QStringLiteral("\\n"), "\n").toStdString());
    }
    // The front page is chosen before the panel is displayed.
    model.setActiveTabPage(main, qv::MAINP_TABMAIN1, pageIndex);

    qv::QtPanelView view(model);
    model.displayPanel(main);
    // A null window after displayPanel ends the tool with status 2.
    QWidget* window = view.window(main);
    if (window == nullptr) {
        return fail(QStringLiteral("the panel window did not appear"));
    }
    // The image is painted once the event loop has delivered what showing the window posted.
    // The window refuses to be closed (closing only asks the panel's callback), so the loop is
    // left with exit() rather than quit(), which would first try to close it.
    const bool verbose = parser.isSet(verboseOption);
    // A zero-delay timer runs once the event loop has started; the lambda captures locals by
    // reference, and they stay alive until exec() returns.
    QTimer::singleShot(0, &app, [&] {
        if (verbose) {
            const QFontInfo font(QApplication::font());
            std::printf("font %s %gpt, %d dpi, window %dx%d", qPrintable(font.family()),
                        font.pointSizeF(), window->logicalDpiY(), window->width(),
                        window->height());
            // qobject_cast gives null if the widget is not a QTabWidget, and the page size is then
            // left out of the line.
            if (const auto* tabs =
                    qobject_cast<QTabWidget*>(view.widget(main, qv::MAINP_TABMAIN1))) {
                std::printf(", page %dx%d", tabs->currentWidget()->width(),
                            tabs->currentWidget()->height());
            }
            std::printf("\n");
        }
        // A null pixmap or a failed save ends the loop with status 2 from fail().
        const QPixmap shot = window->grab();
        if (shot.isNull() || !shot.save(output, "PNG")) {
            QCoreApplication::exit(fail(QStringLiteral("cannot write %1").arg(output)));
            return;
        }
        QCoreApplication::exit(0);
    });
    // exec() returns the code passed to exit(), so it becomes the tool's exit status.
    return QApplication::exec();
}
