/*
 * Builds the setup window's starting facts: string resources trimmed to a fixed length, a product
 * record copied from the profile, option flags read from the product's uninstall key, and a
 * proposed program folder. The record is filled first, because both the flag read and the
 * earlier-install lookup take their uninstall key name from it through ProductFactsOf.
 */
#include "setup/SetupFacts.h"

#include <algorithm>
#include <cstdlib>

#include "platform/TextCodec.h"
#include "platform/machine/UserFolders.h"
#include "system/OldVersion.h"
#include "system/PathText.h"
#include "system/ProductInfo.h"
#include "system/StringResources.h"
#include "system/UninstallItem.h"

namespace norvik {
namespace {

constexpr std::size_t kResourceTextLimit = 259;

// Copies the profile's facts into a value-initialised header record; a null profile returns that
// record with no field set.
SetupFileHeader ProductRecordOfProfile(const ProductInfoHolder& profile) {
    SetupFileHeader record{};
    if (!profile) {
        return record;
    }
    record.isX64 = profile->Is64BitProduct() ? 1 : 0;
    SetHeaderText(record.productName, profile->GetProductName());
    SetHeaderText(record.folderName, profile->GetFolderName());
    SetHeaderText(record.displayName, profile->GetDisplayName());
    SetHeaderText(record.version, profile->GetVersion());
    SetHeaderText(record.publisher, profile->GetPublisher());
    return record;
}

// An earlier install's InstallLocation wins whatever the word size. Otherwise a 64-bit product on
// a 64-bit system with ProgramW6432 set uses that folder, while a 32-bit product, a 32-bit system
// or an unset variable keeps ProgramFilesFolder().
std::wstring ProposedInstallDir(const SetupFileHeader& record, bool is64BitOs) {
    const std::string oldFolder = FindOldInstallPath(ProductFactsOf(record));
    if (!oldFolder.empty()) {
        return ToWide(oldFolder);
    }
    std::string base = ProgramFilesFolder();
    const char* programs64 = std::getenv("ProgramW6432");
    if (record.isX64 != 0 && is64BitOs && programs64 != nullptr) {
        base = programs64;
    }
    std::wstring folder = ToWide(base);
    PathAppend(folder, L"Norvik");
    PathAppend(folder, ToWide(HeaderText(record.folderName)));
    return folder;
}

}  // namespace

SetupFacts ReadSetupFacts(const ProductInfoHolder& profile, bool is64BitOs) {
    SetupFacts facts;
    LoadStringResource(kWhatsNewUrlStringId, facts.whatsNewUrl);
    LoadStringResource(kSourceTagStringId, facts.sourceTag);
    // min keeps a shorter text at its own length and cuts a longer one to kResourceTextLimit
    // characters.
    facts.whatsNewUrl.resize(std::min(facts.whatsNewUrl.size(), kResourceTextLimit));
    facts.sourceTag.resize(std::min(facts.sourceTag.size(), kResourceTextLimit));
    facts.productRecord = ProductRecordOfProfile(profile);
    // optionFlags keeps its default of -1 when the key has no cfg_flag value.
    ReadSetupCfgFlag(ProductFactsOf(facts.productRecord), facts.optionFlags);
    // Runs after the record is filled, since the earlier-install lookup and the folder name both
    // read it.
    facts.installDir = ProposedInstallDir(facts.productRecord, is64BitOs);
    return facts;
}

}  // namespace norvik
