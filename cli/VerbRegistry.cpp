#include "cli/Verb.h"
#include "cli/verbs/Verbs.h"

#include <algorithm>

namespace tavrix::cli {

namespace {

// One row per verb, in the order the help lists them.
const VerbInfo kVerbs[] = {
    {"info", "show the active profile, the macro capacity and the lighting modes",
     "tavrixctl [--simulate] info [--json]", &makeInfoVerb},
};

} // namespace

std::span<const VerbInfo> registeredVerbs() {
    return kVerbs;
}

const VerbInfo* findVerb(std::string_view name) {
    auto verbs = registeredVerbs();
    auto it = std::find_if(verbs.begin(), verbs.end(),
                           [&](const VerbInfo& info) { return info.name == name; });
    return it == verbs.end() ? nullptr : &*it;
}

} // namespace tavrix::cli
