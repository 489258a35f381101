#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_folder.hpp"

namespace korvesta::testing {

// Python's YAML reader (another implementation than ours) on the YAML text, compared with
// Python's JSON reader on the JSON text: "same", or what differed.
inline std::string python_yaml_versus_json(std::string_view yaml_text, std::string_view json_text) {
  TempFolder folder;
  write_file(folder.path() / "doc.yaml", yaml_text);
  write_file(folder.path() / "doc.json", json_text);
  const std::filesystem::path report = folder.path() / "report.txt";
  const std::string script =
      "import json, sys, yaml\n"
      "y = yaml.safe_load(open(sys.argv[1], encoding='utf-8'))\n"
      "j = json.load(open(sys.argv[2], encoding='utf-8'))\n"
      "open(sys.argv[3], 'w').write('same' if y == j else 'YAML gives ' + repr(y) + '\\nJSON gives ' + repr(j))\n";
  write_file(folder.path() / "compare.py", script);
  const std::string command = "/usr/bin/python3 " + (folder.path() / "compare.py").string() + " " +
                              (folder.path() / "doc.yaml").string() + " " + (folder.path() / "doc.json").string() +
                              " " + report.string() + " 2>" + (folder.path() / "stderr.txt").string();
  if (std::system(command.c_str()) != 0) return "python failed: " + read_file(folder.path() / "stderr.txt");
  return read_file(report);
}

}  // namespace korvesta::testing
