/*
 * Feeds randomly assembled YAML text to the collection reader and checks how it ends: a normal
 * return or a ReadError is accepted, while another standard exception fails the test. Each round
 * joins a few fragments from a fixed table, so the text is often nearly a valid collection but
 * broken in structure.
 */
#include <random>

#include <gtest/gtest.h>

#include "models/codec.hpp"

namespace korvesta {
namespace {

// Random documents built from YAML's structural pieces: every one either reads or fails
// with a ReadError, never anything else.
TEST(YamlRobustness, RandomDocumentsReadOrFailCleanly) {
  // Whole lines a collection could contain are mixed with bare syntax such as an anchor, its
  // alias, unpaired brackets, block scalar markers and a tab. The "\xff" piece is a byte that
  // cannot occur in valid UTF-8.
  const std::vector<std::string> pieces = {"id: c\n",
                                           "name: n\n",
                                           "requests:\n",
                                           "- ",
                                           "  ",
                                           "id: r\n",
                                           "method: GET\n",
                                           "url: u\n",
                                           "auth:\n",
                                           "type: bearer\n",
                                           "token: 1\n",
                                           "body: [form, [[a, b]]]\n",
                                           "headers:\n",
                                           "key: k\n",
                                           "value: v\n",
                                           "&a ",
                                           "*a\n",
                                           "[",
                                           "]",
                                           "{",
                                           "}",
                                           ", ",
                                           ": ",
                                           "'q'",
                                           "\"d\"",
                                           "|\n",
                                           ">-\n",
                                           "---\n",
                                           "...\n",
                                           "!x ",
                                           "? ",
                                           "~\n",
                                           "\t",
                                           "#c\n",
                                           "\xff",
                                           "\n"};
  // The constant seed makes each run build the same documents, so a failure can be repeated.
  // Reordering or adding pieces changes the documents that later rounds produce.
  std::mt19937 random(7);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    // Gives 0 to 23 pieces, so the empty document is among the possible inputs.
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
    try {
      (void)read_yaml_document<CollectionFile>(text);
    } catch (const ReadError&) {
    } catch (const std::exception& error) {
      // ReadError is caught by the handler before this one, so it never lands here. FAIL leaves
      // the test at the first bad document and prints the text needed to reproduce it.
      FAIL() << error.what() << "\n" << text;
    }
  }
}

}  // namespace
}  // namespace korvesta
