/*
 * Catches the fatal signals, writes a minidump inside the handler and has a separate thread upload
 * it before the process ends. The first install builds one HandlerState, reached through gHandler
 * and never freed, holding the dump file, two pipes and the reporting thread. The first thread to
 * claim handlingThread runs CrashFilter, which writes the dump, sends a byte on the request pipe
 * and waits for the reply. The handler then re-raises with the default action.
 */
#include "telemetry/CrashHandler.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"
#include "platform/machine/UserFolders.h"
#include "system/DocumentsPath.h"
#include "system/Identifiers.h"
#include "system/InstallLog.h"
#include "system/ProcessValues.h"
#include "telemetry/CrashReport.h"
#include "telemetry/MiniDump.h"
#include "telemetry/ServiceAddress.h"
#include "telemetry/SignalSafe.h"

namespace norvik {
namespace {

// Indexes here match HandlerState::previous, so this order decides which saved action each slot
// restores.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kFatalSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);
constexpr std::size_t kAlternateStackBytes = 64 * 1024;
constexpr long kReportWaitMilliseconds = 120000;
constexpr char kProductName[] = "Norvik Zentaro Downloader";

// Made by the first install and kept to the process's end.
struct HandlerState {
    CrashHandlerSettings settings;
    PreparedFile dumpFile;  // its folder reached at install, as the handler may look nothing up
    struct sigaction previous[kFatalSignalCount] = {};
    bool installed = false;
    // The crashing thread writes one byte here per crash; the reporting thread blocks reading it,
    // and answers with one byte on replyPipe.
    int requestPipe[2] = {-1, -1};
    int replyPipe[2] = {-1, -1};
    // Set by the reporting thread itself, so a crash on that thread ends at once instead of
    // waiting for its own report.
    std::atomic<pid_t> reporterThread{0};
    // 0 until the first crashing thread claims it with a compare-exchange.
    std::atomic<pid_t> handlingThread{0};
    std::atomic<int> crashSignal{0};
    std::atomic<std::uint64_t> crashAddress{0};
    std::atomic<bool> dumpWritten{false};
};

std::mutex gInstallMutex;  // install and remove only; the handler never takes it
// Set once by Prepare and never cleared; RemoveCrashHandler leaves it, so a later install reuses
// the state.
std::atomic<HandlerState*> gHandler{nullptr};

// Runs on the reporting thread, outside any signal handler, so it may allocate and lock; the
// crashed thread waits for it with a time limit in case a lock it needs died with the crash.
void ReportCrash(HandlerState& state) {
    const bool dumped = state.dumpWritten.load();
    LogLine("CrashFilter : signal(%d), address(0x%llx), dump written(%d).\n",
            state.crashSignal.load(), static_cast<unsigned long long>(state.crashAddress.load()),
            dumped ? 1 : 0);
    // The upload names the dump and log after this id, so an empty run id is replaced by a new
    // GUID.
    std::string uuid = RunId().Get();
    if (uuid.empty()) {
        uuid = MakeGuidText();
    }
    UploadCrashReport(state.settings.crashUrl, state.settings.appId, state.settings.dumpPath,
                      state.settings.logPath, uuid);
}

void ReportCrashes(HandlerState* state) {
    state->reporterThread.store(CurrentThreadId());
    for (;;) {
        char request = 0;
        const ssize_t got = read(state->requestPipe[0], &request, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of file or another error ends the thread; the request pipe's read end stays open, so
        // a later request still writes and CrashFilter then waits out its full limit.
        if (got <= 0) {
            return;
        }
        ReportCrash(*state);
        const char done = 1;
        while (write(state->replyPipe[1], &done, 1) < 0 && errno == EINTR) {
        }
    }
}

void WaitForReport(const HandlerState& state) {
    // The deadline is fixed once, so interrupted polls do not extend the wait: interrupted after
    // 30 s, the next poll gets 90000 ms.
    const long deadline = MonotonicMilliseconds() + kReportWaitMilliseconds;
    for (;;) {
        const long left = deadline - MonotonicMilliseconds();
        if (left <= 0) {
            return;
        }
        pollfd reply{state.replyPipe[0], POLLIN, 0};
        const int ready = poll(&reply, 1, static_cast<int>(left));
        if (ready > 0 || (ready < 0 && errno != EINTR)) {
            return;
        }
    }
}

// The signal's default action, taken as soon as the handler returns: a fault recurs at once,
// and the signal sent here is delivered when the handler's mask is lifted.
void EndWithSignal(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // Sent to this thread alone, so the default action hits the crashed thread and not another
    // one.
    syscall(SYS_tgkill, getpid(), CurrentThreadId(), signal);
}

std::uint64_t FaultAddress(int signal, const siginfo_t& info, const ucontext_t& context) {
    // A positive si_code means the kernel raised the signal; for abort() or a kill si_addr tells
    // nothing, so the interrupted context's instruction pointer is used.
    const bool sentByKernel = info.si_code > 0;
    const bool faults =
        signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
    return sentByKernel && faults ? reinterpret_cast<std::uint64_t>(info.si_addr)
                                  : static_cast<std::uint64_t>(context.uc_mcontext.gregs[REG_RIP]);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
    HandlerState* state = gHandler.load();
    const pid_t self = CurrentThreadId();
    pid_t first = 0;
    // On failure first holds the claiming thread; the claimer itself, the reporter, or any thread
    // without state end at once, and every other thread sleeps until the claimer ends the process.
    if (state == nullptr || !state->handlingThread.compare_exchange_strong(first, self)) {
        const bool insideTheHandling =
            state == nullptr || first == self || self == state->reporterThread.load();
        while (!insideTheHandling) {
            pause();  // another thread's crash is being reported; that thread ends the process
        }
        EndWithSignal(signal);
        return;
    }
    const auto& machine = *static_cast<const ucontext_t*>(context);
    CrashInfo crash;
    crash.signal = signal;
    crash.code = info->si_code;
    crash.faultAddress = FaultAddress(signal, *info, machine);
    crash.threadId = self;
    crash.context = &machine;
    CrashFilter(crash);
    EndWithSignal(signal);
}

// The calling thread's alternate signal stack, so that a stack overflow can still be handled.
void EnsureAlternateStack() {
    stack_t current{};
    // Does nothing when an alternate stack is already enabled, so repeated installs on one thread
    // map no more memory.
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) {
        return;
    }
    void* memory = mmap(nullptr, kAlternateStackBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        return;
    }
    stack_t alternate{};
    alternate.ss_sp = memory;
    alternate.ss_size = kAlternateStackBytes;
    if (sigaltstack(&alternate, nullptr) != 0) {
        munmap(memory, kAlternateStackBytes);
    }
}

HandlerState* Prepare(const CrashHandlerSettings& settings) {
    // The unique_ptr frees the state on the early returns; on success it is released and lives to
    // the process's end.
    auto state = std::make_unique<HandlerState>();
    state->settings = settings;
    state->dumpFile.Prepare(settings.dumpPath);
    if (pipe2(state->requestPipe, O_CLOEXEC) != 0) {
        return nullptr;
    }
    if (pipe2(state->replyPipe, O_CLOEXEC) != 0) {
        close(state->requestPipe[0]);
        close(state->requestPipe[1]);
        return nullptr;
    }
    PrepareMiniDump();
    std::thread(ReportCrashes, state.get()).detach();
    // Published only after both pipes and the thread exist; when Prepare fails gHandler stays null
    // and the next install tries again.
    gHandler.store(state.get());
    return state.release();
}

void PutHandlerInPlace(HandlerState& state) {
    struct sigaction action {};
    action.sa_sigaction = &OnFatalSignal;
    // SA_SIGINFO hands over the siginfo and context; SA_ONSTACK uses the thread's alternate stack
    // when it has one.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals) {
        sigaddset(&action.sa_mask, signal);  // a fault inside the handling ends the process
    }
    for (std::size_t index = 0; index < kFatalSignalCount; ++index) {
        // Earlier actions are saved only on the first placement, so later calls do not store this
        // handler as the one to restore.
        sigaction(kFatalSignals[index], &action,
                  state.installed ? nullptr : &state.previous[index]);
    }
    state.installed = true;
}

void Install(const CrashHandlerSettings* settings) {
    std::lock_guard<std::mutex> lock(gInstallMutex);
    HandlerState* state = gHandler.load();
    if (state == nullptr) {
        // Settings only matter on the first successful call; later ones keep the prepared state.
        state = Prepare(settings != nullptr ? *settings : DefaultCrashHandlerSettings());
    }
    if (state != nullptr) {
        EnsureAlternateStack();
        PutHandlerInPlace(*state);
    }
}

}  // namespace

CrashHandlerSettings DefaultCrashHandlerSettings() {
    CrashHandlerSettings settings;
    settings.crashUrl = StatisticsServiceUrl(kCrashReportPath);
    settings.appId = kProductName;
    settings.dumpPath =
        ToNarrow(GetDocumentsPath(L"Norvik Zentaro Downloader", L"install.dmp", true));
    settings.logPath = ToNarrow(InstallLogPath());
    return settings;
}

CrashHandlerSettings RootHelperCrashHandlerSettings() {
    CrashHandlerSettings settings;
    settings.crashUrl = StatisticsServiceUrl(kCrashReportPath);
    settings.appId = kProductName;
    const std::string folder = UnderSystemRoot("/var/lib/norvik-setup/crash");
    // When chmod fails dumpPath stays empty and UploadCrashReport refuses to send anything.
    MakeFolderTree(folder);
    // The dump holds what the helper held: nobody but root may read it.
    if (chmod(folder.c_str(), 0700) == 0) {
        settings.dumpPath = folder + "/install.dmp";
    }
    return settings;
}

void InstallCrashHandler() {
    Install(nullptr);
}

void InstallCrashHandler(const CrashHandlerSettings& settings) {
    Install(&settings);
}

void RemoveCrashHandler() {
    std::lock_guard<std::mutex> lock(gInstallMutex);
    HandlerState* state = gHandler.load();
    if (state == nullptr || !state->installed) {
        return;
    }
    for (std::size_t index = 0; index < kFatalSignalCount; ++index) {
        sigaction(kFatalSignals[index], &state->previous[index], nullptr);
    }
    state->installed = false;
}

int CrashFilter(const CrashInfo& crash) {
    HandlerState* state = gHandler.load();
    if (state == nullptr) {
        return 1;
    }
    state->dumpWritten.store(WriteMiniDump(crash, state->dumpFile));
    state->crashSignal.store(crash.signal);
    state->crashAddress.store(crash.faultAddress);
    const char request = 1;
    // Waits only when the request byte went out; otherwise returns at once.
    if (write(state->requestPipe[1], &request, 1) == 1) {
        WaitForReport(*state);
    }
    return 1;
}

}  // namespace norvik
