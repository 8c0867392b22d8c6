#pragma once

#include <map>
#include <string>
#include <vector>

namespace norvik::testing {

// What desktop-file-validate says about the file: empty when it passes (exit code 0, no output).
std::string DesktopFileProblems(const std::string& path);

// The keys of the file's [Desktop Entry] group with their values unescaped, as GLib's key-file
// reader (the one desktops use) reads them; empty when the file does not parse.
std::map<std::string, std::string> ReadDesktopEntryFile(const std::string& path);

// The argument words of an (already unescaped) Exec value by the Desktop Entry rules: blanks
// separate words outside double quotes; inside them '\' takes the next character literally;
// "%%" is '%'.
std::vector<std::string> ExecWords(const std::string& exec);

}  // namespace norvik::testing
