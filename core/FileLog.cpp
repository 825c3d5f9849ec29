/*
 * Prefixes the text and sends it to the wide error stream; callers supply any line break.
 */
#include "core/FileLog.h"

#include <iostream>

namespace Ostrel {

void logFileProblem(const std::wstring& text) {
    std::wcerr << L"ERROR " << text;
}

} // namespace Ostrel
