/*
 * Finds the plug-in library, opens it and fetches its two muxer descriptors. load_plugin takes the
 * first candidate that opens and yields both; each one that fails adds its reason to a text that
 * is thrown when none is left. An explicit path replaces the whole candidate list, so nothing else
 * is tried after it.
 */
#include "tools/mkvmux/output/plugin_loader.h"

#include <climits>

#include <dlfcn.h>
#include <unistd.h>

#include "tools/mkvmux/input_error.h"

namespace {

const char kPluginFile[] = "libmatroskaenc.so";

std::string program_folder()
{
    char path[PATH_MAX];
    // The link names the running binary itself, so the folder is right even when the program was
    // started through a symbolic link or PATH. On failure the empty result leaves only the
    // configured folder as a candidate.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "";
    }
    const std::string program(path, static_cast<size_t>(length));
    const size_t slash = program.find_last_of('/');
    return slash == std::string::npos ? "" : program.substr(0, slash);
}

// Null means either that the export is missing or that it returned null; load_plugin treats both
// alike.
const MuxerDescriptor *descriptor(void *library, const char *name)
{
    void *symbol = ::dlsym(library, name);
    if (symbol == nullptr) {
        return nullptr;
    }
    GetMuxerFunction function = nullptr;
    static_assert(sizeof function == sizeof symbol, "function and object pointers differ");
    // The bytes are copied because C++ does not guarantee a cast from an object pointer to a
    // function pointer.
    __builtin_memcpy(&function, &symbol, sizeof function);
    return function();
}

} // namespace

std::vector<std::string> plugin_candidates()
{
    std::vector<std::string> candidates;
    const std::string folder = program_folder();
    if (!folder.empty()) {
        candidates.push_back(folder + "/" + kPluginFile);
        candidates.push_back(folder + "/../" + kPluginFile);
        candidates.push_back(folder + "/../" + MKVMUX_LIBDIR + "/" + kPluginFile);
    }
    candidates.push_back(std::string(MKVMUX_PLUGIN_DIR) + "/" + kPluginFile);
    return candidates;
}

CPlugin load_plugin(const std::string &explicit_path)
{
    const std::vector<std::string> candidates =
        explicit_path.empty() ? plugin_candidates() : std::vector<std::string>{explicit_path};
    std::string failures;
    for (const std::string &candidate : candidates) {
        // An explicit path skips this test and goes straight to dlopen, so the loader's own error
        // text is reported for it.
        if (explicit_path.empty() && ::access(candidate.c_str(), F_OK) != 0) {
            failures += (failures.empty() ? "" : ", ") + candidate + " (not found)";
            continue;
        }
        void *library = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char *error = ::dlerror();
            failures += (failures.empty() ? "" : ", ") + std::string(error ? error : candidate);
            continue;
        }
        CPlugin plugin;
        plugin.path = candidate;
        plugin.matroska = descriptor(library, "GetMatroskaMuxer");
        plugin.webm = descriptor(library, "GetWebmMuxer");
        if (plugin.matroska == nullptr || plugin.webm == nullptr) {
            ::dlclose(library);
            failures += (failures.empty() ? "" : ", ") + candidate +
                        " (no GetMatroskaMuxer/GetWebmMuxer export)";
            continue;
        }
        // The handle is dropped without dlclose, because the descriptors came from the library and
        // may point into it.
        return plugin;
    }
    throw CInputError("cannot load the plug-in: " + failures);
}
