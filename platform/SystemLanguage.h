// The system language as a Windows language id, the currency the language texts deal in.
#pragma once

#include <QLocale>
#include <cstdint>

namespace tavrix::platform {

// The Windows language id of `locale`: the row for its language and territory when there is
// one, else the row for the language in general, else 0 (which the language texts treat as
// English). The C locale counts as US English.
std::uint32_t windowsLanguageId(const QLocale& locale);
// windowsLanguageId(QLocale::system()).
std::uint32_t systemLanguageId();

} // namespace tavrix::platform
