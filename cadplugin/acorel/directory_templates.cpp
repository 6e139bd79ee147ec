// The drawing directory's two template sheets, A3 landscape in millimetres: a title frame
// block ("SYN_TK_HEAD", "SYN_TK_NEXT") with the attributes the generator fills, the table's
// column titles and lines, and on layer "TLTUQIAN" the row cell (block "DR_XM", the project
// item cell of the first row) and the six column anchors "{DR_XH}" ... "{DR_BZ}".
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cadplugin/acorel/shipped_files.h"
#include "platform/cad/base/status.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/refs/block_insert.h"

namespace acorel_shipped {

namespace {

namespace cad = platform::cad;
namespace dxf = platform::cad::dxf;

// Model space is drawn one unit to the millimetre with the sheet's lower left corner at the
// origin, so these sizes serve directly as coordinates.
constexpr double kSheetWidthMm = 420;
constexpr double kSheetHeightMm = 297;
// The border: wider on the left, where sheets are bound.
constexpr double kBorderLeftMm = 25;
constexpr double kBorderMm = 5;
constexpr double kTextMm = 3.5;
constexpr double kRowHeightMm = 8;
// Used twice: for the row of column titles above the table and for the three rows of the title bar
// in the frame.
constexpr double kTitleRowMm = 10;
constexpr const char* kAnchorLayer = "TLTUQIAN";
constexpr const char* kTextStyle = "HZ";

// The table's column edges: project item, number, name, size, drawing number, count, remark.
constexpr double kColumnEdges[] = {30, 70, 85, 235, 260, 320, 340, 410};
// One title per column, so there is one title fewer than there are edges; title i starts at edge
// i.
constexpr const char* kColumnTitles[] = {"项目", "序号", "图纸名称", "图幅",
                                         "图号", "张数", "备注"};
// These start at the second column, since the first is marked by the row cell instead: anchor i
// belongs under title i + 1.
constexpr const char* kColumnAnchors[] = {"{DR_XH}", "{DR_TM}", "{DR_TF}",
                                          "{DR_TH}", "{DR_ZS}", "{DR_BZ}"};

// What differs between the two sheets. The rows must fit between titleRowBottom and the title bar,
// whose top is at 35: the head page's 16 rows of 8 mm end at 246 - 128 = 118, the following page's
// 19 at 264 - 152 = 112.
struct Page {
  const char* frameBlock;
  const char* heading;
  double titleRowBottom;  // the column titles' row
  int rows;
  bool project;  // the head page carries the project's name and code
};

// The tags an entity begins with; the callers append their own subclass marker and data after
// them, since DXF data belongs to the marker before it.
std::vector<dxf::Tag> Head(const char* layer) {
  return {{100, "AcDbEntity"}, {8, layer}};
}

// DXF spreads a point over three group codes ten apart, so code 10 gives 10, 20, 30 and code 11
// gives 11, 21, 31. Z is zero throughout, as the sheets are flat.
void Point(std::vector<dxf::Tag>& tags, int code, double x, double y) {
  tags.push_back(dxf::real_tag(code, x));
  tags.push_back(dxf::real_tag(code + 10, y));
  tags.push_back(dxf::real_tag(code + 20, 0));
}

// Builds entities from DXF tags and adds them to a block of the database. The drawing methods
// return nothing; a failed append is remembered instead, so a caller can draw everything and ask
// failed() once at the end. The database must outlive the writer, which holds a reference to it.
class SheetWriter {
 public:
  explicit SheetWriter(cad::Database& db) : db_(db) {}

  void Line(cad::ObjectId block, double x0, double y0, double x1, double y1) {
    std::vector<dxf::Tag> tags = Head("0");
    tags.push_back({100, "AcDbLine"});
    Point(tags, 10, x0, y0);
    Point(tags, 11, x1, y1);
    Append(cad::new_entity("LINE", std::move(tags)), block);
  }
  void Rectangle(cad::ObjectId block, double x0, double y0, double x1, double y1) {
    Line(block, x0, y0, x1, y0);
    Line(block, x1, y0, x1, y1);
    Line(block, x1, y1, x0, y1);
    Line(block, x0, y1, x0, y0);
  }
  void Text(cad::ObjectId block, const char* layer, double x, double y, double height,
            const std::string& text) {
    std::vector<dxf::Tag> tags = Head(layer);
    tags.push_back({100, "AcDbText"});
    Point(tags, 10, x, y);
    tags.push_back(dxf::real_tag(40, height));
    tags.push_back({1, text});
    tags.push_back({7, kTextStyle});
    // DXF gives TEXT the same subclass marker twice, the second one opening the vertical alignment
    // data; none follows here, so the default applies.
    tags.push_back({100, "AcDbText"});
    Append(cad::new_entity("TEXT", std::move(tags)), block);
  }
  // The definition's default value is empty, and the tag doubles as the prompt (code 3). Flags of
  // 0 make it an ordinary visible attribute, neither constant nor preset.
  void Attribute(cad::ObjectId block, double x, double y, const char* tag) {
    std::vector<dxf::Tag> tags = Head("0");
    tags.push_back({100, "AcDbText"});
    Point(tags, 10, x, y);
    tags.push_back(dxf::real_tag(40, kTextMm));
    tags.push_back({1, ""});
    tags.push_back({7, kTextStyle});
    tags.push_back({100, "AcDbAttributeDefinition"});
    tags.push_back({3, tag});
    tags.push_back({2, tag});
    tags.push_back(dxf::integer_tag(70, 0));
    Append(cad::new_entity("ATTDEF", std::move(tags)), block);
  }
  // The lower left corner lies on the block's origin, so the point where the block is inserted
  // becomes the cell's lower left corner.
  void RowCell(cad::ObjectId block, double width, double height) {
    std::vector<dxf::Tag> tags = Head(kAnchorLayer);
    tags.push_back({100, "AcDbPolyline"});
    // Code 90 must equal the number of vertices that follow, and 70 with value 1 closes the
    // outline, so the first corner isn't repeated.
    tags.push_back(dxf::integer_tag(90, 4));
    tags.push_back(dxf::integer_tag(70, 1));
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {width, 0.0}, {width, height}, {0.0, height}}) {
      tags.push_back(dxf::real_tag(10, x));
      tags.push_back(dxf::real_tag(20, y));
    }
    Append(cad::new_entity("LWPOLYLINE", std::move(tags)), block);
  }
  void Append(std::unique_ptr<cad::Entity> entity, cad::ObjectId block) {
    // After the first failure nothing more is added: the flag is tested first, and the entity is
    // simply destroyed on return.
    if (failed_ || !db_.append_entity(std::move(entity), block).ok())
      failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  cad::Database& db_;
  bool failed_ = false;
};

// The frame: sheet outline, border and the title bar in the lower right corner.
void DrawFrame(SheetWriter& w, cad::ObjectId frame, const Page& page) {
  w.Rectangle(frame, 0, 0, kSheetWidthMm, kSheetHeightMm);
  const double right = kSheetWidthMm - kBorderMm;
  w.Rectangle(frame, kBorderLeftMm, kBorderMm, right, kSheetHeightMm - kBorderMm);
  // Three rows of 10 mm above the border at 5 put the top at 35. The two inner edges split each
  // row into label, value and page columns.
  const double left = 235, label = 258, middle = 335, top = kBorderMm + 3 * kTitleRowMm;
  w.Rectangle(frame, left, kBorderMm, right, top);
  for (int row = 1; row < 3; ++row)
    w.Line(frame, left, kBorderMm + row * kTitleRowMm, right, kBorderMm + row * kTitleRowMm);
  w.Line(frame, label, kBorderMm, label, top);
  w.Line(frame, middle, kBorderMm, middle, top);
  // Rows count from the bottom, and the text sits 3 mm above its row's lower line: rows 0, 1 and 2
  // give 8, 18 and 28.
  auto textRow = [](int row) { return kBorderMm + row * kTitleRowMm + 3; };
  w.Text(frame, "0", left + 2, textRow(2), kTextMm, "图名");
  w.Attribute(frame, label + 2, textRow(2), "{DRAWNAME}");
  w.Text(frame, "0", left + 2, textRow(1), kTextMm, "分册");
  w.Attribute(frame, label + 2, textRow(1), "{DR_FC}");
  w.Text(frame, "0", middle + 2, textRow(2), kTextMm, "第");
  w.Attribute(frame, middle + 12, textRow(2), "{PAGENUM}");
  w.Text(frame, "0", middle + 2, textRow(1), kTextMm, "共");
  w.Attribute(frame, middle + 12, textRow(1), "{PAGEMAX}");
  // On a page without project data the bottom row keeps its lines but gets neither labels nor
  // attributes.
  if (page.project) {
    w.Text(frame, "0", left + 2, textRow(0), kTextMm, "工程名称");
    w.Attribute(frame, label + 2, textRow(0), "{PRJNAME}");
    w.Text(frame, "0", middle + 2, textRow(0), kTextMm, "设计编号");
    w.Attribute(frame, middle + 22, textRow(0), "{DESIGN}");
  }
}

// The table below the heading: column titles, row lines (the project item column's lines
// are the generator's, drawn between groups), and the cell and anchors of the first row.
void DrawTable(SheetWriter& w, cad::ObjectId space, const Page& page) {
  // On the head page, with titleRowBottom at 246, the titles reach up to 256, the first row's
  // lower edge is at 238 and the table ends at 118.
  const double titleTop = page.titleRowBottom + kTitleRowMm;
  const double firstRow = page.titleRowBottom - kRowHeightMm;
  const double bottom = page.titleRowBottom - page.rows * kRowHeightMm;
  const double left = kColumnEdges[0], right = kColumnEdges[std::size(kColumnEdges) - 1];
  // Text is placed by its left end, so the heading is shifted 14 mm left of the table's middle,
  // from 220 to 206, to look roughly centred.
  w.Text(space, "0", (left + right) / 2 - 14, titleTop + 8, 7, page.heading);
  w.Rectangle(space, left, bottom, right, titleTop);
  w.Line(space, left, page.titleRowBottom, right, page.titleRowBottom);
  for (double x : kColumnEdges)
    w.Line(space, x, bottom, x, titleTop);
  // Starts at 1 and stops before page.rows because the rectangle and the title line already draw
  // the outer two; 16 rows need 15 lines.
  for (int row = 1; row < page.rows; ++row) {
    const double y = page.titleRowBottom - row * kRowHeightMm;
    w.Line(space, kColumnEdges[1], y, right, y);
  }
  for (size_t i = 0; i < std::size(kColumnTitles); ++i)
    w.Text(space, "0", kColumnEdges[i] + 2, page.titleRowBottom + 3, kTextMm, kColumnTitles[i]);
  // The first anchor lands at x = 70 + 2 = 72, and on the head page at y = 238 + 2.5 = 240.5,
  // inside the first row.
  for (size_t i = 0; i < std::size(kColumnAnchors); ++i)
    w.Text(space, kAnchorLayer, kColumnEdges[i + 1] + 2, firstRow + 2.5, 3, kColumnAnchors[i]);
}

// Builds one sheet in a new database and saves it. Any failure returns before save_as, so no
// partly drawn sheet is written.
platform::Result<void> WriteSheet(const std::filesystem::path& file, const Page& page) {
  std::unique_ptr<cad::Database> db = cad::Database::create_default();
  // The layer and the text style come first because the entities drawn later refer to them by
  // name.
  if (auto r = db->add_layer(kAnchorLayer, cad::Color::from_index(1)); !r.ok())
    return r.error();
  if (auto r = db->add_text_style(kTextStyle, "gbenor.shx", "gbcbig.shx"); !r.ok())
    return r.error();
  platform::Result<cad::ObjectId> frame = db->add_block(page.frameBlock);
  platform::Result<cad::ObjectId> cell = db->add_block("DR_XM");
  if (!frame.ok())
    return frame.error();
  if (!cell.ok())
    return cell.error();
  SheetWriter w(*db);
  // The frame is drawn before it is inserted, so its attribute definitions exist when the
  // reference is made.
  DrawFrame(w, frame.value(), page);
  w.RowCell(cell.value(), kColumnEdges[1] - kColumnEdges[0], kRowHeightMm);
  DrawTable(w, db->model_space_id(), page);
  // Only a failure to make the reference is returned here; a failed append goes into the writer's
  // flag, which is read after both placements.
  auto placed = [&](cad::ObjectId block, double x, double y,
                    const char* layer) -> platform::Result<void> {
    platform::Result<std::unique_ptr<cad::BlockReference>> reference =
        cad::make_block_reference(*db, block, {x, y, 0});
    if (!reference.ok())
      return reference.error();
    reference.value()->set_layer(layer);
    w.Append(std::move(reference).value(), db->model_space_id());
    return platform::Success{};
  };
  if (auto r = placed(frame.value(), 0, 0, "0"); !r.ok())
    return r;
  // On the head page the cell goes to (30, 238) and, being 40 by 8, fills the project column's
  // first row exactly up to the title line at 246.
  if (auto r =
          placed(cell.value(), kColumnEdges[0], page.titleRowBottom - kRowHeightMm, kAnchorLayer);
      !r.ok())
    return r;
  if (w.failed())
    return platform::Error{cad::kStatusInvalidInput,
                           "an entity of " + file.string() + " could not be added"};
  return db->save_as(file);
}

}  // namespace

// The row counts must agree with DRHeadPageNums and DRNextPageNums in the shipped settings, which
// state 16 and 19 separately. If the head page fails, the following page isn't attempted.
platform::Result<void> WriteDirectoryTemplates(const std::filesystem::path& folder) {
  const Page head{"SYN_TK_HEAD", "图纸目录", 246, 16, true};
  const Page next{"SYN_TK_NEXT", "图纸目录（续）", 264, 19, false};
  if (auto r = WriteSheet(folder / kHeadPageTemplate, head); !r.ok())
    return r;
  return WriteSheet(folder / kNextPageTemplate, next);
}

}  // namespace acorel_shipped
