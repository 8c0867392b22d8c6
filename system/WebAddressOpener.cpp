#include "system/WebAddressOpener.h"

#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "platform/process/ProcessLauncher.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

struct Opener {
    std::mutex lock;
    std::string program = "/usr/bin/xdg-open";
};

Opener& TheOpener() {
    static Opener opener;
    return opener;
}

std::string OpenerProgram() {
    Opener& opener = TheOpener();
    std::lock_guard<std::mutex> lock(opener.lock);
    return opener.program;
}

}  // namespace

void SetWebOpenerProgram(const std::string& program) {
    Opener& opener = TheOpener();
    std::lock_guard<std::mutex> lock(opener.lock);
    opener.program = program;
}

bool OpenWebAddress(const std::string& address) {
    if (address.empty()) {
        return false;
    }
    // The window side is the desktop user; root here has nobody behind it to open a page for.
    if (geteuid() == 0) {
        LogLine("OpenWebAddress : no desktop user to open %s for.\n", address.c_str());
        return false;
    }
    const pid_t opener = StartProgram(OpenerProgram(), {address}, "");
    if (opener <= 0) {
        return false;
    }
    // The opener hands the address to the browser and ends; it is reaped without holding the
    // caller up.
    std::thread([opener] { waitpid(opener, nullptr, 0); }).detach();
    return true;
}

}  // namespace norvik
