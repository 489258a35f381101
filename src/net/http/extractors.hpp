#pragma once

#include <span>
#include <vector>

#include "models/assertions.hpp"
#include "net/http/response_view.hpp"

namespace korvesta::net {

// One result per enabled extractor with a non-blank expression, in the extractors' order.
// Never fails: a bad expression or a body that is not JSON lands in that result's `error`.
std::vector<ExtractedVarResult> evaluate_extractors_with_json(std::span<const ResponseExtractor> extractors,
                                                              const ResponseView& response);

}  // namespace korvesta::net
