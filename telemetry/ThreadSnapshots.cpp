/*
 * Captures the registers of every thread at a crash. Capture fills slot 0 from the crashing
 * thread's signal context. It then lists /proc/self/task and sends each other thread a real-time
 * signal. Each signalled handler finds its slot by thread id, writes its registers and spins until
 * Release. WaitForAnswers gives all those threads 300 ms in total. Prepare must run first so that
 * the handler and the global pointer exist, and Release must follow Capture or the answering
 * threads stay parked.
 */
#include "telemetry/ThreadSnapshots.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "telemetry/SignalSafe.h"

#if !defined(__x86_64__)
#error "crash dumps carry x86-64 thread contexts only"
#endif

namespace norvik {
namespace {

// The time allowed for all other threads together, not for each one.
constexpr long kAnswerWaitMilliseconds = 300;

// The object the static handler forwards to. It stays null until Prepare, so a signal that arrives
// earlier is ignored.
std::atomic<ThreadSnapshots*> gSnapshots{nullptr};

}  // namespace

// Zeroes the whole context first, so any field not copied here reads as 0 in the dump.
void FillContext(const ucontext_t& source, minidump::ContextAmd64& context) {
    namespace md = minidump;
    context = md::ContextAmd64{};
    const greg_t* registers = source.uc_mcontext.gregs;
    const auto at = [registers](int index) { return static_cast<std::uint64_t>(registers[index]); };
    context.contextFlags = md::kContextControl | md::kContextInteger | md::kContextSegments;
    context.rax = at(REG_RAX);
    context.rcx = at(REG_RCX);
    context.rdx = at(REG_RDX);
    context.rbx = at(REG_RBX);
    context.rsp = at(REG_RSP);
    context.rbp = at(REG_RBP);
    context.rsi = at(REG_RSI);
    context.rdi = at(REG_RDI);
    context.r8 = at(REG_R8);
    context.r9 = at(REG_R9);
    context.r10 = at(REG_R10);
    context.r11 = at(REG_R11);
    context.r12 = at(REG_R12);
    context.r13 = at(REG_R13);
    context.r14 = at(REG_R14);
    context.r15 = at(REG_R15);
    context.rip = at(REG_RIP);
    context.eFlags = static_cast<std::uint32_t>(at(REG_EFL));
    const std::uint64_t segments = at(REG_CSGSFS);  // cs, gs, fs in 16-bit fields
    context.segCs = static_cast<std::uint16_t>(segments);
    context.segGs = static_cast<std::uint16_t>(segments >> 16);
    context.segFs = static_cast<std::uint16_t>(segments >> 32);
    // When the signal context has no floating-point state, the floating-point flag stays off and
    // the dump claims only control, integer and segment registers.
    if (source.uc_mcontext.fpregs != nullptr) {
        static_assert(sizeof(*source.uc_mcontext.fpregs) == sizeof(context.fxsave));
        std::memcpy(context.fxsave, source.uc_mcontext.fpregs, sizeof(context.fxsave));
        context.mxCsr = source.uc_mcontext.fpregs->mxcsr;
        context.contextFlags |= md::kContextFloatingPoint;
    }
}

void ThreadSnapshots::Prepare() {
    signal_ = SIGRTMIN + 3;
    struct sigaction action {};
    action.sa_sigaction = &ThreadSnapshots::OnSnapshotSignal;
    // SA_ONSTACK uses the thread's alternate signal stack if it has one. SA_RESTART resumes system
    // calls that the signal interrupted.
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(signal_, &action, nullptr);
    // Stored after sigaction, so the handler can see a null pointer but never a half-prepared
    // object.
    gSnapshots.store(this);
}

void ThreadSnapshots::OnSnapshotSignal(int, siginfo_t* info, void* context) {
    ThreadSnapshots* snapshots = gSnapshots.load();
    // Answers only tgkill signals sent from inside this process. A signal of the same number from
    // elsewhere does nothing.
    if (snapshots != nullptr && info->si_code == SI_TKILL && info->si_pid == getpid()) {
        // FillContext and the sleeps can change errno, so the interrupted thread gets its own
        // value back.
        const int savedErrno = errno;
        snapshots->Answer(*static_cast<const ucontext_t*>(context));
        errno = savedErrno;
    }
}

void ThreadSnapshots::Answer(const ucontext_t& context) {
    const pid_t self = CurrentThreadId();
    const std::size_t count = count_.load();
    // Starts at 1 because slot 0 is the crashing thread. If Release has already happened, the
    // thread answered too late and returns at once.
    for (std::size_t index = 1; index < count && !released_.load(); ++index) {
        Slot& slot = slots_[index];
        if (slot.tid.load() == self) {
            FillContext(context, slot.context);
            slot.captured.store(true);
            // Parks the thread so its stack stays as captured while the dump is written.
            while (!released_.load()) {
                SleepMilliseconds(1);
            }
            return;
        }
    }
}

std::size_t ThreadSnapshots::Capture(pid_t crashingThread, const ucontext_t& context) {
    // Cleared before any thread is signalled. Its default of true lets a stray signal before the
    // first capture return straight away.
    released_.store(false);
    Slot& crashing = slots_[0];
    crashing.tid.store(crashingThread);
    FillContext(context, crashing.context);
    crashing.captured.store(true);
    // Other threads' slots are appended after the crashing thread's slot.
    count_.store(1);
    AskOtherThreads(crashingThread);
    WaitForAnswers();
    return count_.load();
}

void ThreadSnapshots::AskOtherThreads(pid_t crashingThread) {
    const int folder = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    const pid_t process = getpid();
    long got = 0;
    // Reads raw directory records into listing_ instead of using opendir, which allocates. The
    // records are walked by d_reclen.
    while ((got = syscall(SYS_getdents64, folder, listing_, sizeof(listing_))) > 0) {
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(listing_ + at);
            at += entry->d_reclen;
            pid_t tid = 0;
            // Parses the decimal name. "." and ".." have no leading digit, so they give 0 and are
            // skipped below.
            for (const char* digit = entry->d_name; *digit >= '0' && *digit <= '9'; ++digit) {
                tid = tid * 10 + (*digit - '0');
            }
            const std::size_t count = count_.load();
            // Once 512 slots are used, any further threads are left out.
            if (tid == 0 || tid == crashingThread || count >= kMaxThreads) {
                continue;
            }
            Slot& slot = slots_[count];
            slot.captured.store(false);
            slot.tid.store(tid);
            count_.store(count + 1);  // after the slot is filled: its thread looks for it
            if (syscall(SYS_tgkill, process, tid, signal_) != 0) {
                // The thread has probably exited. A tid of 0 makes WaitForAnswers skip the slot
                // and Captured report false.
                slot.tid.store(0);
            }
        }
    }
    close(folder);
}

void ThreadSnapshots::WaitForAnswers() {
    const long deadline = MonotonicMilliseconds() + kAnswerWaitMilliseconds;
    const std::size_t count = count_.load();
    for (std::size_t index = 1; index < count; ++index) {
        // Moves on when the slot has answered, has been marked gone, or the shared deadline has
        // passed.
        while (slots_[index].tid.load() != 0 && !slots_[index].captured.load() &&
               MonotonicMilliseconds() < deadline) {
            SleepMilliseconds(1);
        }
    }
}

void ThreadSnapshots::Release() {
    released_.store(true);
}

bool ThreadSnapshots::Captured(std::size_t slot) const {
    // A slot counts only if its thread was signalled successfully and then wrote its context.
    return slots_[slot].tid.load() != 0 && slots_[slot].captured.load();
}

}  // namespace norvik
