#include "cadplugin/tools/dwg_dir/sheet_generator.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/drawing/cad_database.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/drawing/document_lock.h"
#include "cadplugin/tools/dwg_dir/dlg_dwg_dir.h"
#include "cadplugin/tools/dwg_dir/generation_progress.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/entity_edit.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/host/automation.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/selection.h"
#include "platform/text/case.h"
#include "platform/ui/users/message_box.h"

namespace cad = platform::cad;
namespace ui = platform::ui;

namespace {

constexpr const char* kFrameBlockMark = "SYN_TK_";
constexpr const char* kRowCellMark = "DR_XM";
constexpr const char* kRowLayer = "TLTUQIAN";
constexpr const char* kFollowingBlockName = "DR_TmpBlock";
constexpr const char* kSaveFilter = "图纸目录文件(*.dwg)|*.dwg||";
constexpr const char* kSaveName = "图纸目录.dwg";
// The drawing format of the saved directory (the 2004 format).
constexpr std::int32_t kSaveAs2004 = 24;
constexpr const char* kColumnTags[] = {"{DR_XH}", "{DR_TM}", "{DR_TF}",
                                       "{DR_TH}", "{DR_ZS}", "{DR_BZ}"};

// Ends an open of an object when it goes.
class HeldOpen {
 public:
  HeldOpen(const cad::Database& db, cad::ObjectId id) : db_(db), id_(id) {}
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  ~HeldOpen() { (void)db_.close(id_); }  // it ends an open that was made: never refused

 private:
  const cad::Database& db_;
  cad::ObjectId id_;
};

// The union of the boxes of the lines and polylines the reference explodes into.
std::optional<cad::Extents3d> OutlineOf(const cad::BlockReference& reference) {
  auto parts = cad::explode(reference);
  if (!parts.ok())
    return std::nullopt;
  std::optional<cad::Extents3d> outline;
  for (const auto& part : parts.value()) {
    const std::string& kind = part->dxf_name();
    if (kind != "LINE" && kind != "LWPOLYLINE" && kind != "POLYLINE")
      continue;
    auto box = cad::entity_extents(*part);
    if (!box)
      continue;
    if (!outline) {
      outline = box;
      continue;
    }
    outline->min_point.x = std::min(outline->min_point.x, box->min_point.x);
    outline->min_point.y = std::min(outline->min_point.y, box->min_point.y);
    outline->max_point.x = std::max(outline->max_point.x, box->max_point.x);
    outline->max_point.y = std::max(outline->max_point.y, box->max_point.y);
  }
  return outline;
}

std::vector<cad::Point3d> PagePolygon(const PageRect& page) {
  const cad::Point3d& a = page.lowerLeft;
  const cad::Point3d& b = page.upperRight;
  return {a, {b.x, a.y, a.z}, b, {a.x, b.y, a.z}, a};
}

// Whether saving onto `target` would replace `file`: the same path text (letter case
// aside), or the same file under another name (a link, a hard link).
bool SameFile(const std::filesystem::path& target, const std::filesystem::path& file) {
  if (EqualNoCase(target.lexically_normal().string(), file.lexically_normal().string()))
    return true;
  std::error_code error;
  return std::filesystem::equivalent(target, file, error) && !error;
}

}  // namespace

bool FillHeadFrame(cad::Database& db, const FrameTexts& texts, PageRect* frame, double* width,
                   double* height) {
  for (cad::ObjectId id : cad::select_entities(db, cad::SelectMode::kAll, {}, {{0, "INSERT"}})) {
    auto opened = db.open<cad::BlockReference>(id, cad::OpenMode::kForRead);
    if (!opened.ok())
      continue;
    HeldOpen reference(db, id);
    if (opened.value()->block_name().find(kFrameBlockMark) == std::string::npos)
      continue;
    auto outline = OutlineOf(*opened.value());
    if (!outline)
      outline = cad::Extents3d{opened.value()->position(), opened.value()->position()};
    frame->lowerLeft = outline->min_point;
    frame->upperRight = outline->max_point;
    *width = std::abs(outline->max_point.x - outline->min_point.x);
    *height = std::abs(outline->max_point.y - outline->min_point.y);
    for (cad::Attribute* attribute : opened.value()->attributes()) {
      auto written = db.open<cad::Attribute>(attribute->object_id(), cad::OpenMode::kForWrite);
      if (!written.ok())
        continue;
      HeldOpen held(db, attribute->object_id());
      const std::string tag = platform::text::to_upper(written.value()->tag());
      const std::string* value = nullptr;
      if (tag == "{PAGENUM}")
        value = &texts.pageNumber;
      else if (tag == "{PAGEMAX}")
        value = &texts.pageCount;
      else if (tag == "{DR_FC}")
        value = &texts.bookName;
      else if (tag == "{DRAWNAME}" && !texts.sheetName.empty())
        value = &texts.sheetName;
      else if (tag == "{PRJNAME}" && !texts.prjName.empty())
        value = &texts.prjName;
      else if (tag == "{DESIGN}" && !texts.prjCode.empty())
        value = &texts.prjCode;
      if (value)
        written.value()->set_text_string(*value);
    }
    return true;
  }
  return false;
}

std::vector<PageMarks> FindPageMarks(const cad::Database& db, const std::vector<PageRect>& pages) {
  std::vector<PageMarks> marks(pages.size());
  if (pages.empty())
    return marks;
  // A grid of page-sized cells: each page is listed in the cells it covers, and an entity
  // is tested against the pages of the cells its box covers (every page when the pages
  // make no grid).
  const cad::Point3d& origin = pages.front().lowerLeft;
  const double width = pages.front().upperRight.x - origin.x;
  const double height = pages.front().upperRight.y - origin.y;
  using Cell = std::pair<long long, long long>;
  // Cells as numbers, held to where the pages lie (a box far off touches none of them).
  double low_x = 0, high_x = 0, low_y = 0, high_y = 0;
  auto cell_of = [&](double x, double y) {
    return Cell{
        static_cast<long long>(std::clamp(std::floor((x - origin.x) / width), low_x, high_x)),
        static_cast<long long>(std::clamp(std::floor((y - origin.y) / height), low_y, high_y))};
  };
  bool gridded = std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
  constexpr double kMaxCell = 1e12;
  for (const PageRect& page : pages) {
    for (const cad::Point3d& corner : {page.lowerLeft, page.upperRight}) {
      const double cx = std::floor((corner.x - origin.x) / width);
      const double cy = std::floor((corner.y - origin.y) / height);
      gridded = gridded && std::abs(cx) < kMaxCell && std::abs(cy) < kMaxCell;
      if (gridded) {
        low_x = std::min(low_x, cx - 1);
        high_x = std::max(high_x, cx + 1);
        low_y = std::min(low_y, cy - 1);
        high_y = std::max(high_y, cy + 1);
      }
    }
  }
  std::map<Cell, std::vector<std::size_t>> pages_in;
  std::vector<std::vector<cad::Point3d>> polygons;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    polygons.push_back(PagePolygon(pages[p]));
    if (!gridded)
      continue;
    const Cell low = cell_of(pages[p].lowerLeft.x, pages[p].lowerLeft.y);
    const Cell high = cell_of(pages[p].upperRight.x, pages[p].upperRight.y);
    for (long long cx = low.first; cx <= high.first; ++cx)
      for (long long cy = low.second; cy <= high.second; ++cy)
        pages_in[{cx, cy}].push_back(p);
  }
  const cad::Filter filter = {{0, "INSERT,TEXT"}, {8, kRowLayer}};
  for (cad::ObjectId id : cad::select_entities(db, cad::SelectMode::kAll, {}, filter)) {
    const auto* entity = db.object_as<cad::Entity>(id);
    std::optional<cad::Extents3d> box = entity ? cad::entity_extents(*entity) : std::nullopt;
    if (!box)
      continue;
    std::vector<std::size_t> near;
    if (!gridded || !std::isfinite(box->min_point.x) || !std::isfinite(box->min_point.y) ||
        !std::isfinite(box->max_point.x) || !std::isfinite(box->max_point.y)) {
      for (std::size_t p = 0; p < pages.size(); ++p)
        near.push_back(p);
    } else {
      const Cell low = cell_of(box->min_point.x, box->min_point.y);
      const Cell high = cell_of(box->max_point.x, box->max_point.y);
      for (long long cx = low.first; cx <= high.first; ++cx) {
        for (auto it = pages_in.lower_bound({cx, low.second});
             it != pages_in.end() && it->first.first == cx && it->first.second <= high.second; ++it)
          near.insert(near.end(), it->second.begin(), it->second.end());
      }
      std::sort(near.begin(), near.end());
      near.erase(std::unique(near.begin(), near.end()), near.end());
    }
    const bool text = entity->dxf_name() == "TEXT";
    for (std::size_t p : near) {
      if (cad::box_lies_as(*box, cad::SelectMode::kCrossingPolygon, polygons[p]))
        (text ? marks[p].texts : marks[p].references).push_back(id);
    }
  }
  return marks;
}

bool FindRowCell(cad::Database& db, const PageMarks& marks, cad::Point3d* cell, double* width,
                 double* row_height) {
  for (cad::ObjectId id : marks.references) {
    std::optional<cad::Extents3d> outline;
    cad::Point3d position;
    {
      auto opened = db.open<cad::BlockReference>(id, cad::OpenMode::kForRead);
      if (!opened.ok())
        continue;  // erased already, or no reference
      HeldOpen reference(db, id);
      if (opened.value()->block_name().find(kRowCellMark) == std::string::npos)
        continue;
      position = opened.value()->position();
      outline = OutlineOf(*opened.value());
    }
    *cell = outline ? outline->min_point : position;
    *width = outline ? outline->max_point.x - outline->min_point.x : 0;
    *row_height = outline ? outline->max_point.y - outline->min_point.y : 0;
    (void)db.erase(id);  // just read, so live, and the layout holds the lock: never refused
    return true;
  }
  return false;
}

std::vector<ColumnAnchor> FindColumnAnchors(cad::Database& db, const PageMarks& marks,
                                            RowTextFormat* format) {
  std::vector<ColumnAnchor> anchors;
  for (cad::ObjectId id : marks.texts) {
    bool used = false;
    {
      auto opened = db.open<cad::Text>(id, cad::OpenMode::kForRead);
      if (!opened.ok())
        continue;
      HeldOpen text(db, id);
      const std::string contents = platform::text::to_upper(opened.value()->text_string());
      for (const char* tag : kColumnTags) {
        if (contents != tag)
          continue;
        // "{DR_XH}" anchors the item "DR_XH".
        std::string item(tag + 1);
        item.pop_back();
        anchors.erase(std::remove_if(anchors.begin(), anchors.end(),
                                     [&](const ColumnAnchor& a) { return a.item == item; }),
                      anchors.end());
        anchors.push_back(ColumnAnchor{item, opened.value()->position()});
        format->height = opened.value()->height();
        format->rotation = opened.value()->rotation();
        format->widthFactor = opened.value()->width_factor();
        format->style = opened.value()->text_style_name();
        used = true;
      }
    }
    if (used)
      (void)db.erase(id);  // just read, so live, and the layout holds the lock: never refused
  }
  return anchors;
}

void DrawPageRows(cad::Host& host, cad::Document& document, const DirectoryTable& table,
                  const PageMarks& marks, const cad::Point3d& cell, double cell_width,
                  double row_height, int first, int end) {
  RowTextFormat format;
  std::vector<ColumnAnchor> anchors = FindColumnAnchors(document.database(), marks, &format);
  if (anchors.empty())
    return;
  const cad::ObjectId style =
      format.style.empty() ? cad::ObjectId() : GetTextStyleId(document.database(), format.style);
  PageDrawing drawing = PlanPageRows(table, first, end, anchors, cell, cell_width, row_height);
  for (const RowText& text : drawing.texts) {
    if (text.kind == RowText::kText) {
      // An add into a live drawing is never refused.
      (void)AddText(host, document, text.text, text.at, format.rotation, format.height,
                    format.widthFactor, style);
      continue;
    }
    std::string vertical = text.text;
    MakeVerticalText(vertical);
    // An add into a live drawing is never refused.
    (void)AddMText(host, document, vertical, text.at, format.rotation, format.height, style);
  }
  for (const RowLine& line : drawing.lines)
    (void)AddLine(host, document, line.from, line.to);  // never refused, as above
}

namespace {

enum class LayoutOutcome { kDone, kNoTitleFrame, kCancelled };

// Lays the pages out in the directory drawing `document` (current and locked while it
// runs): the head frame filled, a following frame inserted for each further page, then
// every page's rows drawn, the progress moved after each of those steps, and the person
// asked after each whether to go on.
LayoutOutcome LayOutSheets(CAcorelModule& module, const CDlgDwgDir& dialog,
                           cad::Document& document) {
  cad::Host& host = module.host;
  const DwgDirSettings& settings = dialog.context().settings;
  const DirectoryTable& table = dialog.table();
  const std::vector<DirectoryPage> pages =
      LayoutPages(table.books, settings.headPageRows, settings.nextPageRows, settings.pagesPerLine,
                  settings.sheetNameTemplate);
  CDocumentLock locked(&document);
  CGenerationProgress progress(host, static_cast<int>(2 * pages.size()));
  std::vector<PageRect> rects;
  cad::Point3d origin;
  double width = 0, height = 0;
  CCADWorkOperate work(module);
  for (const DirectoryPage& page : pages) {
    if (page.head) {
      PageRect frame;
      FrameTexts texts{settings.prjName,
                       settings.prjCode,
                       page.sheetName,
                       page.bookLabel,
                       std::to_string(page.pageNumber),
                       std::to_string(page.pageCount)};
      if (!FillHeadFrame(document.database(), texts, &frame, &width, &height))
        return LayoutOutcome::kNoTitleFrame;
      origin = frame.lowerLeft;
      rects.push_back(frame);
    } else {
      PageRect rect = PlacePage(page, origin, width, height);
      rects.push_back(rect);
      // The insertion works on the current drawing, and the progress window may have let
      // the person activate another since the last page.
      host.documents().set_current(&document);
      // A page whose template cannot be inserted stays empty (the insertion says why).
      (void)work.InsertDwgFillFrame(settings.nextTemplate.string(), kFollowingBlockName,
                                    rect.lowerLeft, 0.0, 1.0, 1, page.sheetName, page.bookLabel,
                                    std::to_string(page.pageNumber),
                                    std::to_string(page.pageCount));
    }
    if (progress.StepAndAskCancelled())
      return LayoutOutcome::kCancelled;
  }
  const std::vector<PageMarks> marks = FindPageMarks(document.database(), rects);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    cad::Point3d cell;
    double cell_width = 0, row_height = 0;
    if (FindRowCell(document.database(), marks[i], &cell, &cell_width, &row_height))
      DrawPageRows(host, document, table, marks[i], cell, cell_width, row_height, pages[i].firstRow,
                   pages[i].endRow);
    if (progress.StepAndAskCancelled())
      return LayoutOutcome::kCancelled;
  }
  return LayoutOutcome::kDone;
}

}  // namespace

void GenerateSheets(CAcorelModule& module, CDlgDwgDir& dialog) {
  cad::Host& host = module.host;
  const DwgDirSettings& settings = dialog.context().settings;
  ui::FileDialogRequest request;
  request.owner = dialog.hwnd();
  request.open = false;
  request.title = "另存为";
  request.filter_text = kSaveFilter;
  request.filters = ui::parse_filter_text(kSaveFilter);
  request.initial_name = kSaveName;
  request.initial_folder = settings.localPath.string();
  request.flags = ui::OFN_OVERWRITEPROMPT | ui::OFN_PATHMUSTEXIST | ui::OFN_HIDEREADONLY;
  auto chosen = ui::file_dialog(request);
  if (!chosen || chosen->empty())
    return;
  const std::filesystem::path target = chosen->front();
  // The directory is saved under the chosen name: onto a template it would replace it.
  if (SameFile(target, settings.headTemplate) || SameFile(target, settings.nextTemplate)) {
    ShowInfoMsg("图纸目录不能保存为模板文件：" + target.string());
    return;
  }
  dialog.show(false);

  // A new drawing from the head template, which stays as it is: the directory has no
  // name of its own until it is saved, so nothing of it can reach the template's file.
  auto application = host.application();
  auto made = application->documents()->add(settings.headTemplate.string());
  cad::Document* document = made.ok() ? made.value()->get() : nullptr;
  if (document == nullptr) {
    dialog.show(true);  // the directory stays in sight
    return;
  }
  host.documents().activate(document);
  (void)application->zoom_extents();  // the view only: the layout reads the database
  host.print("\n状态：保存图纸目录文件\n");
  // Ends before the directory is saved: it goes, and its rows stay in the window.
  auto discard = [&]() {
    host.documents().close(document);
    dialog.show(true);
  };
  switch (LayOutSheets(module, dialog, *document)) {
    case LayoutOutcome::kDone:
      break;
    case LayoutOutcome::kNoTitleFrame:
      host.print("\n错误：图纸目录模板文件不正确，缺少特定标签.\n");
      discard();
      return;
    case LayoutOutcome::kCancelled:
      // Nothing was saved: a directory already under the chosen name stays as it was.
      host.print("\n状态：图纸目录生成已取消，未保存任何文件\n");
      discard();
      return;
  }
  // Saved once, with its rows.
  platform::Result<void> saved = made.value()->save_as(target.string(), kSaveAs2004);
  if (!saved.ok()) {
    discard();
    ShowInfoMsg("图纸目录保存失败：" + target.string() + "\n" + saved.error().message);
    return;
  }
  (void)application->zoom_extents();  // the view only: the directory is saved already
  const std::string line =
      "SaveFileToRemoteEx " + dialog.context().argument1 + "|" + dialog.context().argument2 + "\n";
  dialog.OnCloseDialog();
  host.send_string_to_execute(document, line, true, false, true);
}
