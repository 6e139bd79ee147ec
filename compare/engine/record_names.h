// The layer and linetype records that entities name. An entity writes the name of its
// layer and linetype as text, in whatever letter case it was given ("wall" for the layer
// record "WALL"), and no linetype at all means ByLayer; the drawing finds the record
// ignoring case. The compare compares the records' own names, so that only a difference
// of the records themselves counts.
// Thread: the CAD host's UI thread. The database must outlive the object.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/text/case.h"

namespace platform::cad {
class Database;
class Entity;
}  // namespace platform::cad

class RecordNames {
 public:
  // Reads the names of the drawing's layer and linetype records (erased ones skipped).
  explicit RecordNames(const platform::cad::Database& db);

  // The name of the record the entity's layer (linetype) text names; the text itself
  // when the drawing has no such record. The view lives as long as this object and the
  // entity's tags.
  std::string_view LayerOf(const platform::cad::Entity& entity) const;
  std::string_view LinetypeOf(const platform::cad::Entity& entity) const;

  // True when every text names the same record name in both drawings: both hold the same
  // records, spelt alike. Then two entities that write the same texts need no look-up.
  static bool ResolveAlike(const RecordNames& names1, const RecordNames& names2);

 private:
  using NameMap = std::map<std::string, std::string, platform::text::IgnoreCaseLess>;
  static std::string_view Resolve(const NameMap& names, std::string_view written);
  NameMap m_layers;
  NameMap m_linetypes;
};

// The same look-up straight from the entity's own database, for entities compared
// without a prepared RecordNames.
std::string ResolvedLayerName(const platform::cad::Entity& entity);
std::string ResolvedLinetypeName(const platform::cad::Entity& entity);
