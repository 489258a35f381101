#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace korvesta::testing {

// openapi-spec-validator, with its OpenAPI 3.0 rules, on each YAML text: empty when every text
// is a valid description, else one line per invalid text (its index and the validator's
// messages). A python3 without the validator is a failure that says so, never a pass.
inline std::string openapi_30_errors(const std::vector<std::string>& yaml_texts) {
  TempFolder folder;
  // The set-up script's own environment, made where the system's Python lacks the validator.
  const std::filesystem::path own_python = std::filesystem::path(KORVESTA_TEST_TOOLS) / "openapi-venv/bin/python3";
  const std::string python = std::filesystem::exists(own_python) ? own_python.string() : "python3";
  std::string command =
      python + " " + (folder.path() / "validate.py").string() + " " + (folder.path() / "report.txt").string();
  for (std::size_t i = 0; i < yaml_texts.size(); ++i) {
    const std::filesystem::path file = folder.path() / (std::to_string(i) + ".yaml");
    write_file(file, yaml_texts[i]);
    command += " " + file.string();
  }
  const std::string script =
      "import os, sys\n"
      "try:\n"
      "    import yaml\n"
      "    from openapi_spec_validator import OpenAPIV30SpecValidator\n"
      "except ImportError as error:\n"
      "    sys.exit('openapi-spec-validator is not importable by ' + sys.executable + ': ' + str(error))\n"
      "lines = []\n"
      "for path in sys.argv[2:]:\n"
      "    document = yaml.safe_load(open(path, encoding='utf-8'))\n"
      "    messages = [e.message for e in OpenAPIV30SpecValidator(document).iter_errors()]\n"
      "    if messages:\n"
      "        lines.append('export ' + os.path.basename(path)[:-5] + ': ' + ' | '.join(messages))\n"
      "open(sys.argv[1], 'w', encoding='utf-8').write('\\n'.join(lines))\n";
  write_file(folder.path() / "validate.py", script);
  command += " 2>" + (folder.path() / "stderr.txt").string();
  if (std::system(command.c_str()) != 0)
    return "the validator failed: " + read_file(folder.path() / "stderr.txt");
  return read_file(folder.path() / "report.txt");
}

}  // namespace korvesta::testing
