/*
 * Keeps the one parameter record that every gocron conversion reads. It starts at fixed defaults,
 * and setGlobalGocronParameters replaces it whole and then repairs out-of-range fields.
 * getGlobalGocronParameters hands out a pointer to the live record, so writes through that pointer
 * skip the checks. Supported ocron types are 3 to 7, and while the stored base is 0 the number
 * base comes from a per-type table.
 */
#include "zetmatrix/numbers/gocron_parameters.h"

#include "zetmatrix/frame/debug.h"

namespace {
constexpr gocronParametersTag kDefaults = {4, 10, 0, 0, 0, 0, 1, 2, 3, 4};
gocronParametersTag g_parameters = kDefaults;
}  // namespace

// Returns 0 only for a null record. The unsigned casts turn negative values huge, so -1 fails a
// range test just as 11 does. An out-of-range type reverts to its default, and out-of-range
// algorithms or base revert to 0; the end symbol and the digits are taken as given.
int setGlobalGocronParameters(gocronParametersTag* parameters) {
  if (parameters == nullptr) {
    dbPrintf(0, "err: setGlobalGocronParameters: no parameter record given, nothing changed\n");
    return 0;
  }
  g_parameters = *parameters;
  if (static_cast<unsigned>(g_parameters.ocronType) > 10) {
    dbPrintf(0, "err: setGlobalGocronParameters: illegal type %d, set to default\n", g_parameters.ocronType);
    g_parameters.ocronType = kDefaults.ocronType;
  }
  if (static_cast<unsigned>(g_parameters.ocronAlgorithm) > 10) {
    dbPrintf(0, "err: setGlobalGocronParameters: illegal ocron algorithm %d, set to default\n",
             g_parameters.ocronAlgorithm);
    g_parameters.ocronAlgorithm = 0;
  }
  if (static_cast<unsigned>(g_parameters.gocronAlgorithm) > 10) {
    dbPrintf(0, "err: setGlobalGocronParameters: illegal gocron algorithm %d, set to default\n",
             g_parameters.gocronAlgorithm);
    g_parameters.gocronAlgorithm = 0;
  }
  if (static_cast<unsigned>(g_parameters.gocronNumberBase) > 256) {
    dbPrintf(0, "err: setGlobalGocronParameters: illegal gocron number base %d, set to default\n",
             g_parameters.gocronNumberBase);
    g_parameters.gocronNumberBase = 0;
  }
  return 1;
}

gocronParametersTag* getGlobalGocronParameters() { return &g_parameters; }

void setGlobalGocronParametersToDefaults() { g_parameters = kDefaults; }

int isOcronTypeSupported(int type) { return type >= 3 && type <= 7 ? 1 : 0; }

int getGocronNumberBase(int type) {
  // Each default base equals the letter count of its type: 3 for "*P2", 4 for "*P2^", 5 for
  // "*P2^Q", 2 for "*P", and 3 for type 7's "^P2".
  static const int kDefaultBase[8] = {0, 0, 0, 3, 4, 5, 2, 3};
  if (!isOcronTypeSupported(type)) return 0;
  return g_parameters.gocronNumberBase != 0 ? g_parameters.gocronNumberBase : kDefaultBase[type];
}
