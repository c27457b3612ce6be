// Holds files to the format's schema (tests/support/schema_check):
//   schema_check_files FILE...
// Lists every fault of every file; exits 1 when one has a fault or cannot
// be read, 2 on wrong usage.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ebml_reader.h"
#include "tests/support/schema_check.h"

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::vector<schema::CFault> faults = schema::check(readback::parse_file(argv[i]));
        if (faults.empty()) {
            std::printf("%s: no fault\n", argv[i]);
            continue;
        }
        status = 1;
        std::printf("%s: %zu fault(s)\n%s", argv[i], faults.size(),
                    schema::describe(faults, faults.size()).c_str());
    }
    return status;
}
