#include "tests/system/DesktopUserAccount.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ProgramOutput.h"

namespace norvik::testing {
namespace {

int RunQuietly(const std::string& program, const std::vector<std::string>& arguments) {
    return RunProgramForOutput(program, arguments, "", [](const char*, std::size_t) {});
}

}  // namespace

DesktopUserAccount::DesktopUserAccount(const std::string& home)
    : name_("nvk-system-" + std::to_string(getpid())) {
    if (geteuid() != 0 ||
        RunQuietly("/usr/sbin/useradd", {"--no-create-home", "--home-dir", home, "--shell",
                                         "/usr/sbin/nologin", "--user-group", name_}) != 0) {
        return;
    }
    if (const passwd* entry = getpwnam(name_.c_str())) {
        uid_ = entry->pw_uid;
        gid_ = entry->pw_gid;
    }
}

DesktopUserAccount::~DesktopUserAccount() {
    if (geteuid() == 0) {
        RunQuietly("/usr/sbin/userdel", {name_});
    }
}

long OwnerOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_uid) : -1;
}

}  // namespace norvik::testing
