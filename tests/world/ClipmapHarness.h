#pragma once
// A clipmap terrain made from the inner text of its entry, released by its
// reference when the test lets it go.

#include "core/data/XMLNode.h"
#include "tests/support/XmlText.h"
#include "world/OstrelObjekt/ClipmapObjekt.h"

#include <memory>
#include <string>

namespace testsupport {

struct ClipmapReleaser {
    void operator()(Ostrel::ClipmapObjekt* o) const { o->release(); }
};
using HeldClipmap = std::unique_ptr<Ostrel::ClipmapObjekt, ClipmapReleaser>;

inline HeldClipmap makeClipmap(const std::wstring& inner, const std::wstring& name = L"Weite") {
    Ostrel::XMLNode node = parse(L"<OBJEKT NAME=\"" + name + L"\" TYPE=\"CLIPMAP\">" + inner + L"</OBJEKT>");
    return HeldClipmap(new Ostrel::ClipmapObjekt(node, nullptr));
}

} // namespace testsupport
