/*
 * Keeps the table of command-line verbs, each row pairing a verb's name with its summary, its
 * usage text and the factory that makes it. The rest of the program reaches the table in two ways:
 * as a span over the rows, or through a lookup by name. Both hand out references into the same
 * constant array, so nothing is copied and nothing has to be freed. A verb can be found only when
 * it has a row here; declaring its factory in Verbs.h is not enough.
 */
#include "cli/Verb.h"
#include "cli/verbs/Verbs.h"

#include <algorithm>

namespace tavrix::cli {

namespace {

// One row per verb, in the order the help lists them.
const VerbInfo kVerbs[] = {
    {"info", "show the active profile, the macro capacity and the lighting modes",
     "tavrixctl [--simulate] info [--json]", &makeInfoVerb},
    {"keys", "show what every key of a profile does",
     "tavrixctl [--simulate] keys [--profile N] [--json]", &makeKeysVerb},
    {"assign", "change what one key of a profile does",
     "tavrixctl [--simulate] assign [--profile N] KEY ACTION\n"
     "  ACTION: default | disable | key:NAME | mouse:left|right|middle|wheel-up|wheel-down |\n"
     "          media:NAME | function:N | macro:NAME[*COUNT] | stop-macro",
     &makeAssignVerb},
    {"macros", "list the keyboard's macros", "tavrixctl [--simulate] macros [--json]",
     &makeMacrosVerb},
    {"backup", "save the keyboard's key maps and macros to a profile file",
     "tavrixctl [--simulate] backup OUT.fwc", &makeBackupVerb},
    {"restore", "send a profile file to the keyboard (all profiles and macros)",
     "tavrixctl [--simulate] restore FILE.fwc --yes", &makeRestoreVerb},
    {"validate", "check a profile file", "tavrixctl validate FILE [--json]", &makeValidateVerb},
    {"diff", "compare a profile file with the keyboard, or two profile files",
     "tavrixctl [--simulate] diff FILE [FILE2] [--json]\n"
     "  exit status: 0 the same, 1 different, 2 a wrong command line or a file that cannot be\n"
     "  read or is damaged, 3..6 as for every verb",
     &makeDiffVerb},
    {"export", "write a profile file as JSON", "tavrixctl export FILE.fwc [-o OUT.json]",
     &makeExportVerb},
    {"import", "make a profile file from its JSON form", "tavrixctl import FILE.json -o OUT.fwc",
     &makeImportVerb},
    {"profile", "show the active on-board profile, or switch to profile N",
     "tavrixctl [--simulate] profile [N] [--json]", &makeProfileVerb},
    {"lighting", "show or change the lighting of a profile",
     "tavrixctl [--simulate] lighting [--profile N] [show [--json] | defaults |\n"
     "          set FIELD=VALUE...]\n"
     "  FIELD=VALUE: mode=M brightness=0..5 speed=0..5 direction=first|second\n"
     "               colour=#RRGGBB multicolour=on|off fixed=red|yellow|green|blue",
     &makeLightingVerb},
    {"rate", "show or set the report rate of a profile",
     "tavrixctl [--simulate] rate [--profile N] [0..3] [--json]", &makeRateVerb},
    {"colours", "show or paint the per-key colours of the user lighting mode",
     "tavrixctl [--simulate] colours [--profile N] [show [--json] | set KEY #RRGGBB |\n"
     "          upload USERMODE]\n"
     "  KEY: a key name (Esc, Left Ctrl, ...), D1..D6 or Fn; USERMODE: 0..9",
     &makeColoursVerb},
    {"usermode", "list, choose or rename the user lighting modes of a profile",
     "tavrixctl [--simulate] usermode [--profile N] [list [--json] | select M | rename M NAME]\n"
     "  M: 0..9",
     &makeUserModeVerb},
};

} // namespace

// The span views the static table itself, so it stays valid for the whole run and follows the row
// order above.
std::span<const VerbInfo> registeredVerbs() {
    return kVerbs;
}

// The name must match a row exactly, including case: "keys" finds its row, while "Keys" or "key"
// gives null. Callers must therefore check the result before using it.
const VerbInfo* findVerb(std::string_view name) {
    auto verbs = registeredVerbs();
    // The scan stops at the first match, so a second row with the same name could never be
    // reached.
    auto it = std::find_if(verbs.begin(), verbs.end(),
                           [&](const VerbInfo& info) { return info.name == name; });
    // The pointer refers to the table row, not to the local span, so it outlives this call.
    return it == verbs.end() ? nullptr : &*it;
}

} // namespace tavrix::cli
