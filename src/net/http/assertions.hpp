#pragma once

#include <span>
#include <vector>

#include "models/assertions.hpp"
#include "net/http/response_view.hpp"

namespace korvesta::net {

// One result per enabled rule, in the rules' order. Never fails: a rule that cannot be
// judged fails with an `actual` that says why.
std::vector<AssertionResult> evaluate_assertions_with_json(std::span<const AssertionRule> rules,
                                                           const ResponseView& response);

}  // namespace korvesta::net
