#pragma once

#include <map>
#include <optional>
#include <string>

namespace norvik::testing {

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const std::string& name, const std::string& value);
    void Unset(const std::string& name);

  private:
    void Remember(const std::string& name);
    std::map<std::string, std::optional<std::string>> saved_;
};

// A user whose home, XDG folders and system root all lie inside one temporary folder:
// <root>/home, Documents under it, system root <root>/system.
class ScopedUserHome {
  public:
    explicit ScopedUserHome(const std::string& root);
    const std::string& Home() const { return home_; }
    std::string Documents() const { return home_ + "/Documents"; }
    const std::string& SystemRootFolder() const { return systemRoot_; }
    ScopedEnvironment& Environment() { return environment_; }

  private:
    ScopedEnvironment environment_;
    std::string home_;
    std::string systemRoot_;
};

}  // namespace norvik::testing
