#pragma once

#include <string>
#include <vector>

namespace norvik {

// A freedesktop desktop entry: the shortcut of this system. An application entry starts its
// target with the arguments in the working folder; a link entry opens a web address.
struct DesktopEntry {
    enum class Kind { Application, Link };
    Kind kind = Kind::Application;
    std::string name;
    std::string comment;  // left out when empty
    std::string target;   // the program, or the address of a link entry
    std::vector<std::string> arguments;
    std::string workingFolder;  // left out when empty
    std::string icon;           // left out when empty
};

// A target that is a web address ("scheme://…") makes a link entry.
bool IsWebAddress(const std::string& target);

// Whether every text of the entry can be written as a desktop-entry value: UTF-8 with no control
// character other than tab, line feed and carriage return, which have escapes.
bool CanWriteDesktopEntry(const DesktopEntry& entry);

// The file's text, UTF-8, each value escaped by the desktop-entry rules.
std::string DesktopEntryText(const DesktopEntry& entry);

// One argument of an Exec value: double-quoted, with '"', '`', '$' and '\' escaped by a
// backslash and '%' doubled (before the value's own escaping).
std::string QuoteExecArgument(const std::string& argument);
// A string value with '\', tab, line feed, carriage return and a leading blank escaped.
std::string EscapeValue(const std::string& text);

}  // namespace norvik
