/*
 * Turns a drawing file into block content of the working drawing and asks for the numbers that
 * placing it needs. A caller takes the working database, brings the file in as a block, makes a
 * reference to it and appends that itself, into the space chosen here; exploding comes last, since
 * it opens the reference by its id in the database. Nothing is kept between calls, and failures
 * come back as a null or empty result. The prompts leave the caller's value alone unless an
 * accepted number replaces it.
 */
#include "cadplugin/core/drawing/work_operate_blocks.h"

#include <charconv>
#include <string>

#include "platform/cad/entities/entity_edit.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/editor.h"
#include "platform/cad/refs/block_insert.h"

namespace cad = platform::cad;

namespace acorel_blocks {

cad::Database* WorkingDatabase(cad::Host& host) {
  cad::Document* document = host.documents().current();
  return document == nullptr ? nullptr : &document->database();
}

cad::ObjectId PlacingSpace(cad::Host& host, cad::Database& db) {
  const std::string cvport = host.get_variable("CVPORT");
  // The 1 stands when CVPORT holds no readable number, since from_chars leaves its target
  // untouched then; TILEMODE alone decides in that case.
  int viewport = 1;
  std::from_chars(cvport.data(), cvport.data() + cvport.size(), viewport);
  const bool below_one = viewport < 1;
  if (host.get_variable("TILEMODE") == "1" || below_one)
    return db.model_space_id();
  return db.paper_space_id();
}

cad::ObjectId InsertFileAsBlock(cad::Host& host, cad::Database& db, const std::string& path,
                                std::string_view name, std::string_view read_failed,
                                std::string_view insert_failed, std::string* message) {
  auto fail = [&](std::string text) {
    host.print(text);
    if (message != nullptr)
      *message = text;
    return cad::ObjectId();
  };
  cad::Database side;
  if (!side.read_dxf_file(path, cad::ShareMode::kDenyWrite).ok()) {
    std::string text(read_failed);
    if (const size_t at = text.find("%s"); at != std::string::npos)
      text.replace(at, 2, path);
    return fail(text);
  }
  platform::Result<cad::ObjectId> block = cad::insert_database(db, name, side);
  if (!block.ok())
    return fail(std::string(insert_failed));
  return block.value();
}

std::unique_ptr<cad::BlockReference> NewReference(cad::Database& db, cad::ObjectId block,
                                                  const cad::Point3d& at, double rotation,
                                                  double scale) {
  platform::Result<std::unique_ptr<cad::BlockReference>> made =
      cad::make_block_reference(db, block, at, cad::Scale3d{scale, scale, scale}, rotation);
  return made.ok() ? std::move(made).value() : nullptr;
}

std::vector<cad::ObjectId> ExplodeInPlace(cad::Database& db, cad::ObjectId reference,
                                          cad::ObjectId space) {
  platform::Result<cad::BlockReference*> opened =
      db.open<cad::BlockReference>(reference, cad::OpenMode::kForWrite);
  if (!opened.ok())
    return {};
  platform::Result<std::vector<std::unique_ptr<cad::Entity>>> parts = cad::explode(*opened.value());
  (void)db.close(reference);  // the parts are made already; the erase below says if it went
  // The erase runs only after a successful explode. If it fails, the parts are dropped unappended,
  // so the drawing does not show the content twice.
  if (!parts.ok() || !db.erase(reference).ok())
    return {};
  std::vector<cad::ObjectId> appended;
  for (std::unique_ptr<cad::Entity>& part : parts.value()) {
    platform::Result<cad::ObjectId> added = db.append_entity(std::move(part), space);
    if (added.ok())
      appended.push_back(added.value());
  }
  return appended;
}

namespace {

bool AskReal(cad::Host& host, const char* prompt, int initFlags, double* value) {
  for (;;) {
    double typed = 0;
    // Set in each round, so that a question repeated after an input error carries the same flags
    // as the first.
    host.editor().init_get(initFlags, "");
    const int status = host.editor().get_real(prompt, &typed);
    if (status == cad::kRtNorm) {
      *value = typed;
      return true;
    }
    if (status == cad::kRtNone)
      return true;
    if (status != cad::kRtError)
      return false;
  }
}

}  // namespace

bool AskRealOrKeep(cad::Host& host, const char* prompt, double* value) {
  return AskReal(host, prompt, 0, value);
}

bool AskScaleOrKeep(cad::Host& host, const char* prompt, const ContentReach& reach,
                    const cad::Point3d& at, double* value) {
  for (;;) {
    // Asked into a copy, so a refused scale does not become the default: with 1.0 in *value, a
    // refused entry followed by Enter tests 1.0 again.
    double scale = *value;
    if (!AskReal(host, prompt, cad::kInitNoZero, &scale))
      return false;
    if (ScaleKeepsFinite(reach, at, scale)) {
      *value = scale;
      return true;
    }
    host.print(std::string("\n") + kScaleTooLarge + "\n");
  }
}

}  // namespace acorel_blocks
