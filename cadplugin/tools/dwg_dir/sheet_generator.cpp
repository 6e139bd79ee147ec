#include "cadplugin/tools/dwg_dir/sheet_generator.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "cadplugin/core/acorel_module.h"
#include "cadplugin/core/cad_database.h"
#include "cadplugin/core/cad_work_operate.h"
#include "cadplugin/core/message_boxes.h"
#include "cadplugin/core/text_helpers.h"
#include "cadplugin/tools/dwg_dir/dlg_dwg_dir.h"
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
  ~HeldOpen() { (void)db_.close(id_); }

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

bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
  return EqualNoCase(a.lexically_normal().string(), b.lexically_normal().string());
}

// The template is opened as the document that becomes the directory: it must be writable.
void MakeWritable(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add, error);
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

bool FindRowCell(cad::Database& db, const PageRect& page, cad::Point3d* cell, double* width,
                 double* row_height) {
  const cad::Filter filter = {{0, "INSERT"}, {8, kRowLayer}};
  for (cad::ObjectId id :
       cad::select_entities(db, cad::SelectMode::kCrossingPolygon, PagePolygon(page), filter)) {
    std::optional<cad::Extents3d> outline;
    cad::Point3d position;
    {
      auto opened = db.open<cad::BlockReference>(id, cad::OpenMode::kForRead);
      if (!opened.ok())
        continue;
      HeldOpen reference(db, id);
      if (opened.value()->block_name().find(kRowCellMark) == std::string::npos)
        continue;
      position = opened.value()->position();
      outline = OutlineOf(*opened.value());
    }
    *cell = outline ? outline->min_point : position;
    *width = outline ? outline->max_point.x - outline->min_point.x : 0;
    *row_height = outline ? outline->max_point.y - outline->min_point.y : 0;
    (void)db.erase(id);
    return true;
  }
  return false;
}

std::vector<ColumnAnchor> FindColumnAnchors(cad::Database& db, const PageRect& page,
                                            RowTextFormat* format) {
  std::vector<ColumnAnchor> anchors;
  const cad::Filter filter = {{0, "TEXT"}, {8, kRowLayer}};
  for (cad::ObjectId id :
       cad::select_entities(db, cad::SelectMode::kCrossingPolygon, PagePolygon(page), filter)) {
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
      (void)db.erase(id);
  }
  return anchors;
}

void DrawPageRows(cad::Host& host, const DirectoryTable& table, const PageRect& page,
                  const cad::Point3d& cell, double cell_width, double row_height, int first,
                  int end) {
  cad::Document* document = host.documents().current();
  if (document == nullptr)
    return;
  RowTextFormat format;
  std::vector<ColumnAnchor> anchors = FindColumnAnchors(document->database(), page, &format);
  if (anchors.empty())
    return;
  const cad::ObjectId style =
      format.style.empty() ? cad::ObjectId() : GetTextStyleId(host, format.style);
  PageDrawing drawing = PlanPageRows(table, first, end, anchors, cell, cell_width, row_height);
  for (const RowText& text : drawing.texts) {
    if (text.kind == RowText::kText) {
      (void)AddText(host, text.text, text.at, format.rotation, format.height, format.widthFactor,
                    style);
      continue;
    }
    std::string vertical = text.text;
    MakeVerticalText(vertical);
    (void)AddMText(host, vertical, text.at, format.rotation, format.height, style);
  }
  for (const RowLine& line : drawing.lines)
    (void)AddLine(host, line.from, line.to);
}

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
  // The template is opened and saved under the chosen name: saving onto a template would
  // overwrite it with the directory.
  if (SamePath(target, settings.headTemplate) || SamePath(target, settings.nextTemplate)) {
    ShowInfoMsg("图纸目录不能保存为模板文件：" + target.string());
    return;
  }
  dialog.show(false);
  // Ends early: the window comes back so that the directory is not lost from sight.
  auto give_up = [&]() { dialog.show(true); };

  MakeWritable(settings.headTemplate);
  auto opened = OpenDwgDocument(module, settings.headTemplate.string(), 1);
  if (!opened) {
    give_up();
    return;
  }
  auto application = host.application();
  (void)application->zoom_extents();
  cad::Document* document = nullptr;
  for (const auto& candidate : host.documents().documents())
    if (SamePath(candidate->file_name(), settings.headTemplate))
      document = candidate.get();
  if (document == nullptr) {
    give_up();
    return;
  }
  host.documents().set_current(document);
  host.print("\n状态：保存图纸目录文件\n");

  const DirectoryTable& table = dialog.table();
  std::vector<DirectoryPage> pages =
      LayoutPages(table.books, settings.headPageRows, settings.nextPageRows, settings.pagesPerLine,
                  settings.sheetNameTemplate);
  // The document is changed from here on: it is locked for writing until the rows are in.
  document->lock_for_write();
  struct Unlock {
    cad::Document* document;
    ~Unlock() { document->unlock(); }
  } unlock{document};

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
      if (!FillHeadFrame(document->database(), texts, &frame, &width, &height)) {
        host.print("\n错误：图纸目录模板文件不正确，缺少特定标签.\n");
        give_up();
        return;
      }
      origin = frame.lowerLeft;
      rects.push_back(frame);
      continue;
    }
    PageRect rect = PlacePage(page, origin, width, height);
    rects.push_back(rect);
    // A page whose template cannot be inserted stays empty (the insertion says why).
    (void)work.InsertDwgFillFrame(settings.nextTemplate.string(), kFollowingBlockName,
                                  rect.lowerLeft, 0.0, 1.0, 1, page.sheetName, page.bookLabel,
                                  std::to_string(page.pageNumber), std::to_string(page.pageCount));
  }
  auto automation_document = application->active_document();
  if (automation_document.ok())
    (void)automation_document.value()->save_as(target.string(), kSaveAs2004);
  (void)application->zoom_extents();

  for (std::size_t i = 0; i < pages.size(); ++i) {
    cad::Point3d cell;
    double cell_width = 0, row_height = 0;
    if (FindRowCell(document->database(), rects[i], &cell, &cell_width, &row_height))
      DrawPageRows(host, table, rects[i], cell, cell_width, row_height, pages[i].firstRow,
                   pages[i].endRow);
  }
  // Saved again, so that the file holds the rows and not only the frames.
  automation_document = application->active_document();
  if (automation_document.ok())
    (void)automation_document.value()->save_as(target.string(), kSaveAs2004);

  const std::string line =
      "SaveFileToRemoteEx " + dialog.context().argument1 + "|" + dialog.context().argument2 + "\n";
  dialog.OnCloseDialog();
  host.send_string_to_execute(document, line, true, false, true);
}
