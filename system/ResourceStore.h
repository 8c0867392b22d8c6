#pragma once

#include <cstddef>
#include <string>

namespace norvik {

// One embedded file, found by its type name ("TXT", "XML", "BITMAP", "ICON") and numeric id.
struct ResourceEntry {
    const char* type;
    int id;
    const unsigned char* begin;
    const unsigned char* end;
};

// A table of embedded files; bundles made by the build register themselves while the program
// loads, before main runs.
class ResourceBundle {
  public:
    ResourceBundle(const ResourceEntry* entries, std::size_t count);
};

// The bytes of resource (type, id), the type name matched whatever its case ("xml" finds
// "XML"); false when no bundle linked into the program holds it.
bool FindResource(const char* type, int id, const unsigned char** data, std::size_t* size);

// The resource as narrow text, ending at its first zero byte; false when missing or empty.
bool LoadTextResource(int id, const char* type, std::string& out);

}  // namespace norvik
