#pragma once
// A data tree read from text written in a test; text that does not read is
// the test's own fault and fails it.

#include "core/data/XMLNode.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

inline Ostrel::XMLNode parse(const std::wstring& text) {
    Ostrel::XMLNode node;
    EXPECT_TRUE(node.load(text, 1)) << "bad test data";
    return node;
}

} // namespace testsupport
