/*
 * Helpers that check desktop entry files the way desktops read them: run the system validator,
 * parse the file with GLib, and split an Exec value into words.
 */
#include "tests/system/DesktopEntryChecks.h"

#include <glib.h>

#include "platform/process/ProgramOutput.h"

namespace norvik::testing {

std::string DesktopFileProblems(const std::string& path) {
    std::string output;
    const int exitCode = RunProgramForOutput(
        "/usr/bin/desktop-file-validate", {path}, "",
        [&output](const char* bytes, std::size_t count) { output.append(bytes, count); });
    // A failing run with no output would otherwise look like a pass, so the exit code becomes the
    // message.
    if (exitCode != 0 && output.empty()) {
        output = "desktop-file-validate exit code " + std::to_string(exitCode);
    }
    return output;
}

std::map<std::string, std::string> ReadDesktopEntryFile(const std::string& path) {
    std::map<std::string, std::string> values;
    GKeyFile* file = g_key_file_new();
    if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        gsize count = 0;
        // keys is null when the group is missing; the loop checks for that, and g_strfreev accepts
        // null.
        gchar** keys = g_key_file_get_keys(file, "Desktop Entry", &count, nullptr);
        for (gsize i = 0; keys != nullptr && i < count; ++i) {
            // g_key_file_get_string returns the value unescaped; g_free does nothing on null, so a
            // key whose value cannot be read is simply skipped.
            gchar* value = g_key_file_get_string(file, "Desktop Entry", keys[i], nullptr);
            if (value != nullptr) {
                values[keys[i]] = value;
            }
            g_free(value);
        }
        g_strfreev(keys);
    }
    g_key_file_free(file);
    return values;
}

std::vector<std::string> ExecWords(const std::string& exec) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // "%%" becomes one '%' both inside and outside quotes.
        if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            word += '%';
            inWord = true;
            ++i;
        } else if (quoted && c == '\\' && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            // Setting inWord here lets an empty pair of quotes yield an empty word.
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) {
                words.push_back(word);
            }
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

}  // namespace norvik::testing
