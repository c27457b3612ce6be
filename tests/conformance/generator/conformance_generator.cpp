// Writes the conformance matrix through the plug-in module into a folder,
// with manifest.json describing what every file holds; a file that breaks
// the format's schema fails the run:
//   conformance_generator OUTPUT_FOLDER
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/conformance/generator/file_muxer.h"
#include "tests/conformance/generator/file_plan.h"
#include "tests/conformance/generator/manifest.h"
#include "tests/support/schema_check.h"

namespace {

// Replaces an existing file. Closing comes before the test so that a failure in the final flush is
// caught too.
void write_bytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// Muxes, writes and checks one plan at a time. The first failure throws and ends the run, leaving
// the files written so far in the folder.
int run(const std::string &folder)
{
    // `written` keeps pointers to these plans, so the vector must neither change nor go away
    // before the manifest is made.
    const std::vector<conformance::CFilePlan> plans = conformance::conformance_matrix();
    std::vector<conformance::CWrittenFile> written;
    for (const conformance::CFilePlan &plan : plans) {
        conformance::CMuxedFile muxed = conformance::mux_file(plan);
        const int clusters = static_cast<int>(muxed.clusters.size());
        // A minimum of 0 switches the check off. The bound is exclusive: with a minimum of 20, 20
        // clusters fail and 21 pass.
        if (plan.min_clusters > 0 && clusters <= plan.min_clusters) {
            throw std::runtime_error(plan.name + ": " + std::to_string(clusters) +
                                     " clusters, the matrix wants more than " +
                                     std::to_string(plan.min_clusters));
        }
        // Written before the schema check, so a file that breaks the schema stays on disk to be
        // looked at.
        write_bytes(folder + "/" + plan.name, std::string(muxed.bytes.begin(), muxed.bytes.end()));
        const std::vector<schema::CFault> faults = schema::check(muxed.bytes);
        if (!faults.empty()) {
            throw std::runtime_error(plan.name + " breaks the schema:\n" +
                                     schema::describe(faults));
        }
        std::printf("%-28s %8zu bytes, %3d clusters, %6lld ms\n", plan.name.c_str(),
                    muxed.bytes.size(), clusters, static_cast<long long>(muxed.duration_ms));
        // `muxed` is moved away here, so whatever needs it, the printed line included, has to come
        // before.
        written.push_back({&plan, std::move(muxed)});
    }
    // Reached only when every file has passed.
    write_bytes(folder + "/manifest.json", conformance::manifest_json(written));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        return run(argv[1]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "conformance_generator: %s\n", e.what());
        return 1;
    }
}
