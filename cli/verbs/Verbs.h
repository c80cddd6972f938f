// Factories of the verbs, one per file in this folder; listed in VerbRegistry.cpp.
#pragma once

#include "cli/Verb.h"

#include <memory>

namespace tavrix::cli {

std::unique_ptr<Verb> makeInfoVerb();
std::unique_ptr<Verb> makeValidateVerb();
std::unique_ptr<Verb> makeDiffVerb();
std::unique_ptr<Verb> makeExportVerb();
std::unique_ptr<Verb> makeImportVerb();
std::unique_ptr<Verb> makeBackupVerb();
std::unique_ptr<Verb> makeRestoreVerb();
std::unique_ptr<Verb> makeKeysVerb();
std::unique_ptr<Verb> makeAssignVerb();
std::unique_ptr<Verb> makeMacrosVerb();
std::unique_ptr<Verb> makeProfileVerb();
std::unique_ptr<Verb> makeLightingVerb();
std::unique_ptr<Verb> makeRateVerb();
std::unique_ptr<Verb> makeColoursVerb();
std::unique_ptr<Verb> makeUserModeVerb();

} // namespace tavrix::cli
