// Macro blocks as a keyboard might hand them back: the decoder must refuse what does not fit
// and never read outside the block; what it accepts must build into a block it accepts again
// with the same shape.
#include "macros/MacroBlock.h"
#include "tests/support/FakeTexts.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so AddressSanitizer sees any read past the block.
    const std::vector<std::uint8_t> block(data, data + size);
    static const tavrix::testsupport::FakeTexts texts = [] {
        tavrix::testsupport::FakeTexts every;
        every.texts.clear();
        every.missing = "Macro ";
        return every;
    }();
    const auto macros = tavrix::parseMacroBlock(block, texts);
    if (!macros) return 0;
    const tavrix::MacroBlockSizes sizes = tavrix::macroBlockSizes(*macros);
    if (sizes.full > 0xFFFF) return 0;
    std::vector<std::uint8_t> rebuilt(sizes.full);
    if (!tavrix::buildMacroBlock(*macros, rebuilt, true)) std::abort();
    const auto again = tavrix::parseMacroBlock(rebuilt, texts);
    if (!again || again->size() != macros->size()) std::abort();
    for (std::size_t i = 0; i < macros->size(); ++i)
        if ((*again)[i].actionCount != (*macros)[i].actionCount ||
            (*again)[i].cycles != (*macros)[i].cycles)
            std::abort();
    return 0;
}
