// `--set NAME=VALUE`: any global parameter of a model by its name. The names and types come from
// the same table that generates the library's getGlobal/setGlobal functions
// (zetmatrix/file/global_parameter_fields.def), so every parameter the library has is reachable.
#pragma once

#include <string>
#include <vector>

#include <zetmatrix/zetmatrix.h>

namespace zet_tool {

struct ParameterSetting {
  std::string name;   // as the table spells it
  std::string value;  // as given
};

// Parses "NAME=VALUE" (names compare without regard to case) and checks the value against the
// parameter's type. UsageError for a malformed setting, an unknown name (listing the close names)
// or a bad value.
ParameterSetting parseParameterSetting(const std::string& text);

// Stores a checked setting into the model's global parameters.
void applyParameterSetting(ZetMatrixMedium* matrix, const ParameterSetting& setting);

// Every parameter name of the table, in table order.
const std::vector<std::string>& globalParameterNames();

}  // namespace zet_tool
