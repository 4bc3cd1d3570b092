// The fuzzer links the alarm-link loader and the error log without the library's runtime (core/api
// defines where the layers below keep their parts): here the parts are a set of the fuzzer's own,
// made on first use and kept for the whole run.
#include "core/base/LibraryParts.h"

namespace {
struct FuzzParts : pelko::LibraryParts
{
};
} // namespace

pelko::LibraryParts& pelko::libraryParts()
{
    static FuzzParts* const parts = new FuzzParts;
    return *parts;
}

pelko::LibraryParts* pelko::existingLibraryParts()
{
    return &libraryParts();
}
