// Metadata dictionaries: unique, case-sensitive keys with text values, read
// by the plug-in through host_metadata_get.
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/host_api.h"
#include "host/stand_in_host.h"

namespace {

// One entry; its tag points into its own strings, so entries are kept
// behind pointers that stay put while the dictionary grows.
struct CDictionaryEntry {
    std::string key;
    std::string value;
    HostMetadataTag tag{};

    void refresh_tag() noexcept { tag = HostMetadataTag{key.c_str(), value.c_str()}; }
};

} // namespace

struct HostDictionary {
    std::vector<std::unique_ptr<CDictionaryEntry>> entries;

    CDictionaryEntry *find(const char *key) const noexcept
    {
        for (const auto &entry : entries) {
            if (std::strcmp(entry->key.c_str(), key) == 0) {
                return entry.get();
            }
        }
        return nullptr;
    }
};

HOST_API HostDictionary *host_dictionary_create(void)
{
    return new (std::nothrow) HostDictionary();
}

HOST_API int32_t host_dictionary_set(HostDictionary *dictionary, const char *key, const char *value)
{
    if (dictionary == nullptr || key == nullptr || value == nullptr) {
        return -EINVAL;
    }
    try {
        if (CDictionaryEntry *entry = dictionary->find(key)) {
            std::string replacement = value;
            entry->value.swap(replacement);
            entry->refresh_tag();
            return 0;
        }
        auto entry = std::make_unique<CDictionaryEntry>();
        entry->key = key;
        entry->value = value;
        entry->refresh_tag();
        dictionary->entries.push_back(std::move(entry));
        return 0;
    } catch (...) {
        return -ENOMEM;
    }
}

HOST_API void host_dictionary_free(HostDictionary *dictionary)
{
    delete dictionary;
}

HOST_API const HostMetadataTag *host_metadata_get(const HostDictionary *dictionary, const char *key,
                                                  const HostMetadataTag *prev, int32_t /*flags*/)
{
    // Keys are unique: nothing follows a previous match.
    if (dictionary == nullptr || key == nullptr || prev != nullptr) {
        return nullptr;
    }
    const CDictionaryEntry *entry = dictionary->find(key);
    return entry != nullptr ? &entry->tag : nullptr;
}
