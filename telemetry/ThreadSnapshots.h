#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/ucontext.h>

#include <atomic>
#include <cstddef>

#include "telemetry/MinidumpFormat.h"

namespace norvik {

// The registers of every thread of the process at a crash. The crashing thread gives its own
// from its signal context; every other thread is sent a signal whose handler copies its
// registers and then keeps it still (its stack unchanged) until Release. Capture and Release
// are async-signal-safe and allocate nothing; the object belongs in memory made beforehand.
class ThreadSnapshots {
  public:
    static constexpr std::size_t kMaxThreads = 512;

    // Installs the handler of the signal through which other threads answer; for one object in
    // the process. Not async-signal-safe.
    void Prepare();
    // Slot 0 is the crashing thread; the others follow in the kernel's order, each waited for
    // 300 ms at most in all. Returns the number of slots.
    std::size_t Capture(pid_t crashingThread, const ucontext_t& context);
    // Lets the answering threads go on.
    void Release();

    bool Captured(std::size_t slot) const;
    pid_t ThreadId(std::size_t slot) const { return slots_[slot].tid.load(); }
    const minidump::ContextAmd64& Context(std::size_t slot) const { return slots_[slot].context; }

  private:
    struct Slot {
        std::atomic<pid_t> tid{0};  // 0: gone
        std::atomic<bool> captured{false};
        minidump::ContextAmd64 context{};
    };

    static void OnSnapshotSignal(int signal, siginfo_t* info, void* context);
    void Answer(const ucontext_t& context);
    void AskOtherThreads(pid_t crashingThread);
    void WaitForAnswers();

    Slot slots_[kMaxThreads];
    std::atomic<std::size_t> count_{0};
    std::atomic<bool> released_{true};
    int signal_ = 0;
    char listing_[8192] = {};
};

// The x86-64 minidump context of a signal context.
void FillContext(const ucontext_t& source, minidump::ContextAmd64& context);

}  // namespace norvik
