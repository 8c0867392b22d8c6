/*
 * Builds the text values of the product's uninstall entry and writes them through the uninstall
 * key helpers. WriteUninstallItem trims the program folder and derives the key name, icon path,
 * display name, install date and shell-quoted uninstall command. It then writes each value, ending
 * with the option flags. ReadSetupCfgFlag reads those flags back under the same key name.
 */
#include "system/UninstallItem.h"

#include "platform/TextCodec.h"
#include "system/InstallLog.h"
#include "system/ProductPrograms.h"
#include "system/UninstallKey.h"

namespace norvik {
namespace {

// Keeps a lone "/" so the root folder is not emptied; "/opt/app//" becomes "/opt/app".
std::string WithoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::string JoinPath(const std::string& folder, const std::string& fileName) {
    // Root gets no second slash: "/" and "x" give "/x".
    return folder == "/" ? folder + fileName : folder + "/" + fileName;
}

// Adds " (x64)" for the 64-bit product, then the release date in brackets.
std::string DisplayNameOf(const ProductFacts& productRecord) {
    return productRecord.displayName + (productRecord.isX64 ? " (x64)" : "") + " (" +
           productRecord.releaseDate + ")";
}

}  // namespace

std::string InstallDateOf(const std::string& releaseDate) {
    std::string date;
    // Positions 4 and 7 are skipped unchecked; e.g. "abcd-ef" gives "abcdef", and a shorter or
    // NUL-cut text stops early.
    for (std::size_t position : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (position >= releaseDate.size() || releaseDate[position] == '\0') {
            break;
        }
        date += releaseDate[position];
    }
    return date;
}

std::string UninstallCommand(const std::string& programFolder) {
    const std::string path = JoinPath(WithoutTrailingSlashes(programFolder), kUninstallerName);
    std::string command = "\"";
    for (char c : path) {
        // Only the characters still special inside double quotes get a backslash; a folder
        // "/opt/a$b" gives "/opt/a\$b/" plus the uninstaller's name, in quotes.
        if (c == '"' || c == '\\' || c == '$' || c == '`') {
            command += '\\';
        }
        command += c;
    }
    return command + "\"";
}

void WriteUninstallItem(const ProductFacts& productRecord, const std::wstring& programFolder,
                        std::int32_t optionFlags) {
    const std::string folder = WithoutTrailingSlashes(ToNarrow(programFolder));
    const std::string keyName = UninstallKeyName(productRecord);
    const std::string command = UninstallCommand(folder);
    const std::string& webUrl = productRecord.webUrl;

    // The icon is the main executable of the product's bitness in the program folder.
    WriteUninstallString(keyName, "DisplayIcon",
                         JoinPath(folder, MainExecutableName(productRecord.isX64)));
    WriteUninstallString(keyName, "Version", productRecord.version);
    WriteUninstallString(keyName, "DisplayVersion", productRecord.version);
    WriteUninstallString(keyName, "DisplayName", DisplayNameOf(productRecord));
    WriteUninstallDword(keyName, "EstimatedSize", kEstimatedSize);
    WriteUninstallString(keyName, "HelpLink", webUrl);
    WriteUninstallString(keyName, "InstallDate", InstallDateOf(productRecord.releaseDate));
    WriteUninstallString(keyName, "InstallLocation", folder);
    WriteUninstallDword(keyName, "NoModify", 1);
    WriteUninstallDword(keyName, "NoRepair", 1);
    WriteUninstallString(keyName, "Publisher", productRecord.publisher);
    // kSilentSwitch is appended after the closing quote, outside the quoted path.
    WriteUninstallString(keyName, "QuietUninstallString", command + kSilentSwitch);
    WriteUninstallDword(keyName, "sEstimatedSize2", kEstimatedSize2);
    WriteUninstallString(keyName, "UninstallString", command);
    WriteUninstallString(keyName, "URLInfoAbout", webUrl);
    WriteUninstallString(keyName, "URLUpdateInfo", webUrl);
    WriteSetupCfgFlag(productRecord, optionFlags);
}

void WriteSetupCfgFlag(const ProductFacts& productRecord, std::int32_t optionFlags) {
    const std::string keyName = UninstallKeyName(productRecord);
    WriteUninstallDword(keyName, kCfgFlagValueName, optionFlags);
    LogLine("Write Setup Cfg Flag : %d, root(%s), key(%s).\n", optionFlags, keyName.c_str(),
            kCfgFlagValueName);
}

void ReadSetupCfgFlag(const ProductFacts& productRecord, std::int32_t& optionFlags) {
    const std::string keyName = UninstallKeyName(productRecord);
    // The log shows optionFlags whether or not the read changed it, so a kept default looks the
    // same as a read value.
    ReadUninstallDword(keyName, kCfgFlagValueName, optionFlags);
    LogLine("Read Setup Cfg Flag : %d, root(%s), key(%s).\n", optionFlags, keyName.c_str(),
            kCfgFlagValueName);
}

}  // namespace norvik
