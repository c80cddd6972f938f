// Factories of the verbs, one per file in this folder; listed in cli/VerbRegistry.cpp.
#pragma once

#include "cli/Verb.h"

#include <memory>

namespace tavrix::cli {

std::unique_ptr<Verb> makeInfoVerb();

} // namespace tavrix::cli
