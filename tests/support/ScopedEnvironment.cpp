/*
 * Records each variable's value from before its first change, so repeated Set or Unset calls on
 * one name keep the original, and restores all of them when the object is destroyed.
 * ScopedUserHome builds a home and a system root under a given folder and points HOME and
 * NORVIK_SYSTEM_ROOT at them.
 */
#include "tests/support/ScopedEnvironment.h"

#include <cstdlib>

#include "tests/support/TemporaryFolder.h"

namespace norvik::testing {

ScopedEnvironment::~ScopedEnvironment() {
    // A saved value is set again, and a saved absence is unset again.
    for (const auto& [name, value] : saved_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

void ScopedEnvironment::Remember(const std::string& name) {
    // Only a name's first change is saved; saving again would record the test's own value instead
    // of the original.
    if (saved_.count(name) == 0) {
        const char* old = std::getenv(name.c_str());
        // nullopt marks a variable that did not exist, which the destructor then unsets.
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
}

void ScopedEnvironment::Set(const std::string& name, const std::string& value) {
    Remember(name);
    setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::Unset(const std::string& name) {
    Remember(name);
    unsetenv(name.c_str());
}

ScopedUserHome::ScopedUserHome(const std::string& root)
    : home_(root + "/home"), systemRoot_(root + "/system") {
    MakeFolders(home_);
    MakeFolders(systemRoot_);
    environment_.Set("HOME", home_);
    // These are unset so values from the calling process do not follow the test into the fresh
    // home.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "SUDO_UID", "PKEXEC_UID"}) {
        environment_.Unset(name);
    }
    environment_.Set("NORVIK_SYSTEM_ROOT", systemRoot_);
}

}  // namespace norvik::testing
