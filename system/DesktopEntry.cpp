/*
 * Builds the text of a freedesktop desktop entry after CanWriteDesktopEntry has checked every
 * field. Values pass through two layers of escaping: each Exec argument is first quoted by
 * QuoteExecArgument, then every value, Exec included, is escaped by EscapeValue as AddValue
 * appends it.
 */
#include "system/DesktopEntry.h"

#include "platform/TextCodec.h"

namespace norvik {
namespace {

bool HasUnwritableCharacter(const std::string& text) {
    for (unsigned char c : text) {
        // Tab, line feed and carriage return pass because EscapeValue has escapes for them; the
        // other control characters below 0x20 and DEL do not.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) {
            return true;
        }
    }
    // A round trip through wide text that changes any byte marks the text as unwritable.
    return ToNarrow(ToWide(text)) != text;  // not UTF-8
}

void AddValue(std::string& text, const char* key, const std::string& value) {
    // Empty values are skipped, so an empty comment, working folder or icon leaves no line; Exec
    // is never empty, because the target is always quoted.
    if (!value.empty()) {
        text += std::string(key) + "=" + EscapeValue(value) + "\n";
    }
}

std::string ExecValue(const DesktopEntry& entry) {
    std::string exec = QuoteExecArgument(entry.target);
    for (const std::string& argument : entry.arguments) {
        exec += " " + QuoteExecArgument(argument);
    }
    return exec;
}

}  // namespace

bool IsWebAddress(const std::string& target) {
    const std::size_t colon = target.find("://");
    // colon == 0 rejects an address with no scheme, as in "://host".
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = target[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
        if (!letter && !other) {
            return false;
        }
    }
    return true;
}

bool CanWriteDesktopEntry(const DesktopEntry& entry) {
    if (HasUnwritableCharacter(entry.name) || HasUnwritableCharacter(entry.comment) ||
        HasUnwritableCharacter(entry.target) || HasUnwritableCharacter(entry.workingFolder) ||
        HasUnwritableCharacter(entry.icon)) {
        return false;
    }
    for (const std::string& argument : entry.arguments) {
        if (HasUnwritableCharacter(argument)) {
            return false;
        }
    }
    // The name and target must be non-empty; the list of arguments may be empty.
    return !entry.name.empty() && !entry.target.empty();
}

std::string QuoteExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            // Example: a$b becomes "a\$b" and 50% becomes "50%%"; EscapeValue later doubles that
            // backslash when the Exec line is written.
            quoted += '\\';
        } else if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string EscapeValue(const std::string& text) {
    std::string escaped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == ' ' && i == 0) {
            escaped += "\\s";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string DesktopEntryText(const DesktopEntry& entry) {
    const bool link = entry.kind == DesktopEntry::Kind::Link;
    std::string text = "[Desktop Entry]\n";
    text += link ? "Type=Link\n" : "Type=Application\n";
    AddValue(text, "Name", entry.name);
    AddValue(text, "Comment", entry.comment);
    if (link) {
        AddValue(text, "URL", entry.target);
    } else {
        AddValue(text, "Exec", ExecValue(entry));
        AddValue(text, "Path", entry.workingFolder);
    }
    AddValue(text, "Icon", entry.icon);
    return text;
}

}  // namespace norvik
