#include "platform/crt/Format.h"

namespace crt {

std::wstring formatWide(std::wstring_view format, std::span<const FormatArg>) {
    return std::wstring(format);
}

} // namespace crt
