#include "cadplugin/core/drawing/cad_picks.h"

#include <algorithm>

#include "cadplugin/core/drawing/cad_application.h"
#include "platform/cad/db/database.h"
#include "platform/cad/entities/entity.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/editor.h"
#include "platform/cad/host/selection.h"
#include "platform/cad/host/views/views.h"

namespace cad = platform::cad;
namespace dxf = platform::cad::dxf;

namespace {

// How many containing references a nested pick reports.
constexpr size_t kMaxContainers = 100;

}  // namespace

bool PickTextString(cad::Host& host, std::string* out) {
  out->clear();
  const cad::Filter filter = {{-4, "<OR"}, {0, "TEXT"}, {0, "MTEXT"}, {-4, "OR>"}};
  std::vector<cad::ObjectId> picked;
  for (;;) {
    picked.clear();
    const int status = host.editor().select(":$", "\n请选择需要获取的文字:", {}, filter, &picked);
    // The host answers an empty selection with kRtError; it is asked again, as an empty
    // normal answer is. A cancel ends the loop, and so does kRtReject: without a
    // document nobody can ever pick.
    if (status == cad::kRtError && picked.empty())
      continue;
    break;
  }
  cad::Document* document = host.documents().current();
  if (picked.empty() || document == nullptr) {
    host.print("\n得到实体ID失败,退出命令");
    return false;
  }
  auto* entity = document->database().object_as<cad::Entity>(picked.front());
  if (entity == nullptr) {
    host.print("\n打开实体失败,退出命令");
    return false;
  }
  if (entity->dxf_name() == "TEXT") {
    *out = entity->text("AcDbText", 1);
  } else if (entity->dxf_name() == "MTEXT") {
    // The contents may run over groups 3 before the last part in 1.
    std::string contents;
    bool inMText = false;
    for (const dxf::Tag& tag : entity->tags()) {
      if (tag.code == 100)
        inMText = tag.value == "AcDbMText";
      else if (inMText && tag.code == 3)
        contents += tag.value;
    }
    *out = contents + entity->text("AcDbMText", 1);
  } else {
    host.print("\n实体不是文本,退出命令");
    return false;
  }
  return !out->empty();
}

bool PickNestedEntity(cad::Host& host, std::string_view prompt, std::vector<cad::ObjectId>* out) {
  FocusDrawingView(host);
  cad::NestedPick pick;
  cad::Point3d at;
  if (host.editor().nested_entity_select(prompt, &pick, &at) != cad::kRtNorm)
    return false;
  std::vector<cad::ObjectId> containers = pick.containers;  // innermost first
  if (containers.size() > kMaxContainers)
    containers.resize(kMaxContainers);
  out->insert(out->end(), containers.rbegin(), containers.rend());
  cad::Document* document = host.documents().current();
  auto* entity =
      document == nullptr ? nullptr : document->database().object_as<cad::Entity>(pick.entity);
  if (entity == nullptr)
    return false;
  if (entity->dxf_name() == "ATTRIB")
    out->push_back(entity->owner_id());
  out->push_back(pick.entity);
  return true;
}

int GetSelectionLength(const std::vector<cad::ObjectId>& selection, long* count) {
  *count = static_cast<long>(selection.size());
  return 0;
}

std::optional<std::vector<CRbPoint>> PointArrayToRbChain(cad::Host& host,
                                                         const std::vector<cad::Point3d>& points) {
  if (points.empty())
    return std::nullopt;
  std::vector<CRbPoint> chain;
  for (const cad::Point3d& point : points) {
    cad::Point3d user = point;
    // A point the conversion refuses stays as it is.
    if (!host.trans(point, cad::kCoordWorld, cad::kCoordUser, false, &user))
      user = point;
    chain.push_back({kRbPoint3d, user});
  }
  return chain;
}
