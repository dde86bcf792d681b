// The program block: start-up, the single-instance guard, the main window and its message
// loop, and the teardown in reverse order.

#include "app/desktop/CommandLineSaveRules.h"
#include "app/desktop/FileLoadRules.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/program/ProgramStartup.h"
#include "app/startup/CommandLineSwitches.h"
#include "app/startup/TParamStrings.h"
#include "chunkfiles/JXStrings.h"
#include "common/AppIni.h"
#include "common/RunStatus.h"
#include "common/SystemRoutines.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "platform/gui/TQtMessageLoop.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "platform/system/TSingleInstanceGuard.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TConsoleDialogProvider.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/settings/SettingsReaders.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace kelvara;

namespace {

constexpr std::uint32_t SettingsExtensionTextID = 0x100009;

// The write end of the pipe that carries the system's end requests to the main thread.
int EndRequestPipe = -1;

void EndRequested(int)
{
    NoteEndSignal();
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(EndRequestPipe, &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP (logout, a terminal) close the main window as its close box
// would, and every loop with it, a modal window's as well; the signal handler only notes the
// request for long work that asks for it and writes to a pipe that the loop watches.
std::unique_ptr<QSocketNotifier> WatchEndRequests(const std::function<void()> &onEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return nullptr;
    }
    EndRequestPipe = fds[1];
    struct sigaction action
    {};
    action.sa_handler = &EndRequested;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
    auto notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [fd = fds[0], onEnd] {
        char bytes[16];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        LogLine("startup", "end requested by the system");
        onEnd();
    });
    return notifier;
}

std::vector<std::u16string> Parameters(int argc, char **argv)
{
    std::vector<std::u16string> parameters;
    for (int i = 1; i < argc; ++i) {
        parameters.push_back(Utf8ToWide(argv[i]));
    }
    return parameters;
}

// The parameters as a second start hands them over, relative names made full in this
// process's working folder, and the error lines the running instance will report as well,
// here before the hand-over, in the order it reports them: file switches naming no file
// (a folder named as such), files that cannot be read, saves refused for their values. The
// texts are loaded for this and dropped again.
struct THandOver
{
    THandOverParameters Parameters;
    std::vector<WideString> Errors;
};
THandOver HandOverParameters(int argc, char **argv)
{
    const std::filesystem::path programFile(WideToUtf8(GetModuleFileNameText()));
    InitTexts(Utf8ToWide(programFile.parent_path().string()));
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    const auto exists = [](const WideString &fileName) {
        std::error_code statError;
        return std::filesystem::is_regular_file(WideToUtf8(fileName), statError);
    };
    const std::vector<WideString> parameters = Parameters(argc, argv);
    const WideString settingsExtension = UITexts.GetItem(SettingsExtensionTextID);
    THandOver handOver;
    handOver.Parameters = ResolveHandOverParameters(
        parameters, Utf8ToWide(folder.string()), settingsExtension, exists);
    if (!handOver.Parameters.Missing.empty()) {
        TFileSwitchCheck check;
        check.Missing = handOver.Parameters.Missing;
        handOver.Errors.push_back(FileSwitchCheckText(check, NoFileMessage));
    }
    for (const WideString &file : handOver.Parameters.Files) {
        if (WideString unreadable = UnreadableFileMessage(file); !unreadable.empty()) {
            handOver.Errors.push_back(std::move(unreadable));
        }
    }
    for (WideString &refusal : CommandLineSaveRefusals(parameters, settingsExtension)) {
        handOver.Errors.push_back(std::move(refusal));
    }
    DoneTexts();
    return handOver;
}

void ShowError(const std::exception &e)
{
    const auto *exception = dynamic_cast<const Exception *>(&e);
    const WideString text = exception != nullptr ? exception->Message() : Utf8ToWide(e.what());
    LogLine("startup", "error: " + WideToUtf8(text));
    MarkRunFailed();
    MessageDlgW(text, TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK}, 0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // The application object gave the C library the user's locale; numbers the C library
    // formats (edit fields, unit names, file texts) keep the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    // Only the main window's close ends the loop; floating windows left open do not keep the
    // program running, nor does closing the last of them end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Without a screen nobody answers a dialog: boxes go to the standard error stream.
    SetRunsUnattended(IsUnattendedPlatform(QGuiApplication::platformName().toStdString()));
    TConsoleDialogProvider consoleDialogs;
    if (RunsUnattended()) {
        SetDialogProvider(&consoleDialogs);
    }
    TQtMessageLoop loop;
    SetCurrentMessageLoop(&loop);
    loop.SetExceptionHook([](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            ShowError(e);
        } catch (...) {
            LogLine("startup", "error: an unknown exception");
            MarkRunFailed();
        }
    });

    std::vector<WideString> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(Utf8ToWide(argv[i]));
    }
    SetProcessArguments(std::move(arguments));

    int status = 0;
    std::unique_ptr<TKLVMainForm> form;
    std::unique_ptr<TSingleInstanceGuard> guard;
    bool run = true;
    if (!ReadMultipleInstances()) {
        guard =
            std::make_unique<TSingleInstanceGuard>(DefaultInstanceFolder(), CanonicalProgramPath());
        // A hand-over reaches the main thread through Qt's queue; the window comes to the
        // front and the command line goes to the store.
        QPointer<QApplication> target(&application);
        auto receiver = [&form, target](std::u16string text) {
            if (!target) {
                return;
            }
            QMetaObject::invokeMethod(
                target.data(),
                [&form, text] {
                    if (form) {
                        if (form->isMinimized()) {
                            form->showNormal();
                        }
                        form->raise();
                        form->activateWindow();
                    }
                    AppParamStrings().HandOver(text);
                },
                Qt::QueuedConnection);
        };
        // Other programs' generator writes are carried out on the main thread; without a
        // window they get no answer.
        guard->SetGeneratorWriteHandler(
            [&form, target](std::string block, std::function<void(std::int32_t)> answer) {
                if (!target) {
                    return;
                }
                QMetaObject::invokeMethod(
                    target.data(),
                    [&form, block = std::move(block), answer = std::move(answer)] {
                        if (form) {
                            answer(form->WriteGeneratorSettings(block));
                        }
                    },
                    Qt::QueuedConnection);
            });
        // The running instance works in another folder: relative names are made full here.
        const THandOver handOver = HandOverParameters(argc, argv);
        try {
            run = !guard->CheckPreviousInstance(handOver.Parameters.Items, receiver);
            if (!run) {
                LogLine("startup", "the command line went to the running instance");
                for (const WideString &line : handOver.Errors) {
                    WriteConsoleLine("error: ", line);
                    status = 1;
                }
            }
        } catch (const EInstanceHandOver &e) {
            std::fprintf(stderr, "error: %s\n", e.what());
            run = false;
            status = 1;
        }
    }

    // The libraries start only in the instance that runs, so a second start hands its command
    // line over at once.
    const std::filesystem::path programFile(WideToUtf8(GetModuleFileNameText()));
    if (run) {
        StartUpLibraries(Utf8ToWide(programFile.parent_path().string()), loop);
        TOwnActionManagersKeyFilter keyFilter;
        application.installEventFilter(&keyFilter);
        // A request that comes while the window is being made is carried out once the loop
        // runs.
        bool endRequested = false;
        std::unique_ptr<QSocketNotifier> endRequests =
            WatchEndRequests([&form, &endRequested, &consoleDialogs] {
                // Nobody is waited for any more: the boxes still to come go to the standard
                // error stream, and a modal window open now ends with the loops.
                MarkEndRequested();
                SetDialogProvider(&consoleDialogs);
                if (form) {
                    form->close();
                } else {
                    endRequested = true;
                }
            });
        try {
            form = std::make_unique<TKLVMainForm>(loop);
            keyFilter.SetMainWindow(form.get());
            form->show();
            if (endRequested) {
                QMetaObject::invokeMethod(
                    form.get(), [&form] { form->close(); }, Qt::QueuedConnection);
            }
            LogLine("startup", "message loop");
            application.exec();
            form->ApplicationClosing();
        } catch (const Exception &e) {
            // Our own errors end the window with a message; any other goes to the system.
            form.reset();
            ShowError(e);
        }
        endRequests.reset();
        form.reset();
        application.removeEventFilter(&keyFilter);
    }
    // The exit traces of the window are kept with the other unsent traces.
    FreeUsageStatistics();
    guard.reset();
    if (run) {
        ShutDownLibraries();
    } else {
        FinalizeAppIni();
    }
    SetCurrentMessageLoop(nullptr);
    SetDialogProvider(nullptr);
    // A command line that could not be carried out, or an error the program showed, ends the
    // run with a failure status.
    return RunFailed() ? 1 : status;
}
