/*
 * Drives the host's layout and plot objects by numeric member ids, with a Result coming back from
 * each call. Prepare has to succeed first: it fetches the objects that the preview, plot and
 * read-back methods then use without testing for null. An error ends a method where it occurs, and
 * the layout keeps the settings written up to then. The destructor undoes only the BACKGROUNDPLOT
 * switch, so the other changes stay in the drawing's layout.
 */
#include "cadplugin/tools/plot_jobs/plot_session.h"

#include "cadplugin/core/base/text_helpers.h"
#include "platform/cad/host/views/views.h"
#include "platform/text/case.h"
#include "platform/text/format.h"

namespace cad = platform::cad;
namespace automation = platform::cad::automation;
namespace dispid = platform::cad::automation::dispid;
using automation::Value;

namespace {

constexpr const char* kBackgroundPlot = "BACKGROUNDPLOT";
// Compared exactly with the set's texts. An orientation or unit that matches neither of its two
// words leaves the layout's own setting as it is.
constexpr const char* kLandscape = "横向";
constexpr const char* kPortrait = "纵向";
constexpr const char* kMillimetres = "毫米";
constexpr const char* kInches = "英寸";
constexpr const char* kCustomScale = "自定义";
constexpr std::int32_t kPaperUnitsInches = 0;
constexpr std::int32_t kPaperUnitsMillimetres = 1;
// These numbers go to the host unchanged, so they have to agree with its automation interface and
// cannot be renumbered.
constexpr std::int32_t kPlotTypeDisplay = 0;
constexpr std::int32_t kPlotTypeExtents = 1;
constexpr std::int32_t kPlotTypeView = 3;
constexpr std::int32_t kPlotTypeWindow = 4;
constexpr std::int32_t kFullPreview = 1;

platform::Error NotAnObject(const char* what) {
  return platform::Error{automation::kDispTypeMismatch, std::string(what) + " is no object"};
}

}  // namespace

Value MakePointVariant(double x, double y) {
  return Value(std::vector<double>{x, y});
}

// Lets go of the layout and plot objects before the document they came from, and only then touches
// the variable. A failed restore is ignored, since a destructor has no way to return it.
PlotSession::~PlotSession() {
  m_layout.reset();
  m_plot.reset();
  m_document.reset();
  if (m_bRestoreBackgroundPlot)
    (void)m_host.set_variable(kBackgroundPlot, m_strBackgroundPlot);  // the host's own value
}

platform::Result<Value> PlotSession::Call(const automation::ObjectPtr& object, std::int32_t id,
                                          std::vector<Value> args) {
  return object->invoke(id, automation::kMethod, args);
}

// Needs m_layout, so it is usable only after Prepare has attached to the drawing.
platform::Result<Value> PlotSession::Get(std::int32_t id) {
  return m_layout->invoke(id, automation::kPropertyGet, {});
}

// The value a property write returns carries nothing of use, so only success or failure is passed
// on.
platform::Result<void> PlotSession::Put(std::int32_t id, Value value) {
  ATELION_RETURN_IF_ERROR(m_layout->invoke(id, automation::kPropertyPut, {std::move(value)}));
  return platform::Success{};
}

platform::Result<std::string> PlotSession::GetText(std::int32_t id) {
  ATELION_ASSIGN_OR_RETURN(Value value, Get(id));
  const std::string* text = std::get_if<std::string>(&value);
  if (text == nullptr)
    return platform::Error{automation::kDispTypeMismatch, "the layout's name is no text"};
  return *text;
}

// The caller must pass `current` already in upper case, as only `wanted` is converted here. With
// "DWG TO PDF.PC3" current and "dwg to pdf.pc3" wanted, nothing is written. `put` is separate
// because the paper name is written in upper case while the message shows it as the set has it.
platform::Result<void> PlotSession::SetNameIfOther(std::int32_t id, const std::string& current,
                                                   const std::string& wanted,
                                                   const std::string& put, const char* message) {
  if (current == platform::text::to_upper(wanted))
    return platform::Success{};
  // A refusal is printed and then counted as success, so one bad name does not stop the remaining
  // settings or the plot.
  platform::Result<void> set = Put(id, put);
  if (!set.ok())
    m_host.print(platform::text::format(message, wanted.c_str()));
  return platform::Success{};
}

platform::Result<void> PlotSession::Prepare(int window, cad::Point3d& corner1,
                                            cad::Point3d& corner2, double widen, int extents,
                                            RotationRule rotation,
                                            const PlotSetMessages& messages) {
  // Fetched anew for each session, since the active drawing may have changed since the last plot.
  std::shared_ptr<automation::Application> app = m_host.application();
  if (!app)
    return platform::Error{automation::kDispException, "no automation application"};
  ATELION_ASSIGN_OR_RETURN(Value active,
                           app->invoke(dispid::kAppActiveDocument, automation::kPropertyGet, {}));
  if (const auto* object = std::get_if<automation::ObjectPtr>(&active))
    m_document = *object;
  // Catches both an empty object and a value of another type, which the lines above leave as a
  // null pointer.
  if (!m_document)
    return NotAnObject("the active document");
  ATELION_RETURN_IF_ERROR(Call(m_document, dispid::kDocRegen, {std::int32_t{0}}));
  ATELION_ASSIGN_OR_RETURN(Value plot,
                           m_document->invoke(dispid::kDocPlot, automation::kPropertyGet, {}));
  ATELION_ASSIGN_OR_RETURN(
      Value layout, m_document->invoke(dispid::kDocActiveLayout, automation::kPropertyGet, {}));
  if (const auto* object = std::get_if<automation::ObjectPtr>(&plot))
    m_plot = *object;
  if (const auto* object = std::get_if<automation::ObjectPtr>(&layout))
    m_layout = *object;
  if (!m_plot || !m_layout)
    return NotAnObject("the plot or the layout");

  namespace text = platform::text;
  ATELION_ASSIGN_OR_RETURN(std::string style, GetText(dispid::kLayoutStyleSheet));
  ATELION_ASSIGN_OR_RETURN(std::string plotter, GetText(dispid::kLayoutConfigName));
  ATELION_ASSIGN_OR_RETURN(std::string media, GetText(dispid::kLayoutCanonicalMediaName));
  // The plotter goes before the paper, because a paper name is only valid for a particular device.
  ATELION_RETURN_IF_ERROR(SetNameIfOther(dispid::kLayoutConfigName, text::to_upper(plotter),
                                         m_set.strPlotter, m_set.strPlotter, messages.plotter));
  ATELION_RETURN_IF_ERROR(SetNameIfOther(dispid::kLayoutCanonicalMediaName, text::to_upper(media),
                                         m_set.strMediaName, text::to_upper(m_set.strMediaName),
                                         messages.paper));

  const bool landscape = m_set.strOrientation == kLandscape;
  if (landscape || m_set.strOrientation == kPortrait) {
    // Under kLandscapeIsZero, 横向 gives 0 and 纵向 gives 1, and the swap turns these into 1 and 0.
    // Under kLandscapeIsOne, 横向 gives 1 and the swap is not looked at.
    bool one = rotation == RotationRule::kLandscapeIsOne ? landscape : !landscape;
    if (rotation == RotationRule::kLandscapeIsZero && m_set.bSwapOrientation)
      one = !one;
    ATELION_RETURN_IF_ERROR(Put(dispid::kLayoutPlotRotation, std::int32_t{one ? 1 : 0}));
  }
  ATELION_RETURN_IF_ERROR(SetNameIfOther(dispid::kLayoutStyleSheet, text::to_upper(style),
                                         m_set.strStyleSheet, m_set.strStyleSheet, messages.style));
  if (m_set.strUnits == kMillimetres)
    ATELION_RETURN_IF_ERROR(Put(dispid::kLayoutPaperUnits, kPaperUnitsMillimetres));
  else if (m_set.strUnits == kInches)
    ATELION_RETURN_IF_ERROR(Put(dispid::kLayoutPaperUnits, kPaperUnitsInches));

  // Fitting wins over any scale name in the set. Standard scale 0 is the entry that means fit to
  // paper.
  if (m_set.bFitToPaper) {
    ATELION_RETURN_IF_ERROR(Put(dispid::kLayoutUseStandardScale, true));
    ATELION_RETURN_IF_ERROR(Put(dispid::kLayoutStandardScale, std::int32_t{0}));
  } else if (m_set.strScaleName != kCustomScale) {
    ATELION_RETURN_IF_ERROR(Put(dispid::kLayoutUseStandardScale, true));
    ATELION_RETURN_IF_ERROR(
        Put(dispid::kLayoutStandardScale, std::int32_t{GetStdScaleIndex(m_set.strScaleName)}));
  } else {
    // The standard scale has to be off for the custom pair to count. A numerator of 1 and a
    // denominator of 2 plot at half size.
    ATELION_RETURN_IF_ERROR(Put(dispid::kLayoutUseStandardScale, false));
    ATELION_RETURN_IF_ERROR(Call(m_layout, dispid::kLayoutSetCustomScale,
                                 {m_set.dScaleNumerator, m_set.dScaleDenominator}));
  }
  ATELION_RETURN_IF_ERROR(Put(dispid::kLayoutScaleLineweights, m_set.bScaleLineweights));

  if (window != 0) {
    // Each conversion writes to a copy, so a corner whose conversion fails keeps its old value.
    cad::Point3d low = corner1, high = corner2;
    if (m_host.trans(corner1, cad::kCoordUser, cad::kCoordDisplay, false, &low))
      corner1 = low;
    if (m_host.trans(corner2, cad::kCoordUser, cad::kCoordDisplay, false, &high))
      corner2 = high;
    // Expects corner1 to be the lower left one: 0,0 to 420,297 widened by 5 becomes -5,-5 to
    // 425,302, while reversed corners would shrink the window.
    corner1.x -= widen;
    corner1.y -= widen;
    corner2.x += widen;
    corner2.y += widen;
    // The window is stored before the type is switched, so the layout is never set to plot a
    // window left from an earlier job.
    ATELION_RETURN_IF_ERROR(
        Call(m_layout, dispid::kLayoutSetWindowToPlot,
             {MakePointVariant(corner1.x, corner1.y), MakePointVariant(corner2.x, corner2.y)}));
    ATELION_RETURN_IF_ERROR(Put(dispid::kLayoutPlotType, kPlotTypeWindow));
  } else {
    // A layout set to plot a named view keeps it, whatever `extents` says.
    ATELION_ASSIGN_OR_RETURN(Value type, Get(dispid::kLayoutPlotType));
    const auto* current = std::get_if<std::int32_t>(&type);
    if (current == nullptr || *current != kPlotTypeView)
      ATELION_RETURN_IF_ERROR(
          Put(dispid::kLayoutPlotType, extents != 0 ? kPlotTypeExtents : kPlotTypeDisplay));
  }

  if (m_set.bCenterPlot) {
    ATELION_RETURN_IF_ERROR(Put(dispid::kLayoutCenterPlot, true));
  } else {
    // Crossed on purpose: the landscape Y offset is the origin's X.
    ATELION_RETURN_IF_ERROR(
        Put(dispid::kLayoutPlotOrigin, MakePointVariant(m_set.dLandOffsetY, m_set.dLandOffsetX)));
  }
  if (!m_set.bBackgroundPlot) {
    // Foreground, so that the output is there when the plot call returns.
    m_strBackgroundPlot = m_host.get_variable(kBackgroundPlot);
    // The flag is set only if the switch worked, so the destructor never writes back a value that
    // was not replaced. Prepare must run once per session: a second run would save the 0 as the
    // old value.
    m_bRestoreBackgroundPlot = m_host.set_variable(kBackgroundPlot, "0");
  }
  ATELION_RETURN_IF_ERROR(Put(dispid::kLayoutPlotWithPlotStyles, m_set.bPlotStyles));
  ATELION_RETURN_IF_ERROR(Put(dispid::kLayoutPlotWithLineweights, m_set.bPlotLineweights));
  ATELION_RETURN_IF_ERROR(Put(dispid::kLayoutPlotHidden, m_set.bHidePaperSpace));
  return platform::Success{};
}

platform::Result<void> PlotSession::Preview() {
  ATELION_RETURN_IF_ERROR(Call(m_plot, dispid::kPlotDisplayPlotPreview, {kFullPreview}));
  return platform::Success{};
}

// Failure comes in two forms: an error when the call itself fails, and false when the host reports
// that it did not plot or answers with something other than a boolean.
platform::Result<bool> PlotSession::PlotToFile(const std::string& file) {
  ATELION_ASSIGN_OR_RETURN(Value done,
                           Call(m_plot, dispid::kPlotPlotToFile, {file, m_set.strPlotter}));
  const bool* ok = std::get_if<bool>(&done);
  return ok != nullptr && *ok;
}

// No file name is passed: the output goes wherever the printer puts it, and finding it is the
// caller's job. Failures are reported as in PlotToFile.
platform::Result<bool> PlotSession::PlotToDevice() {
  ATELION_ASSIGN_OR_RETURN(Value done, Call(m_plot, dispid::kPlotPlotToDevice, {m_set.strPlotter}));
  const bool* ok = std::get_if<bool>(&done);
  return ok != nullptr && *ok;
}

// Width and height keep the caller's values if the host's answer is not an array of at least two
// numbers, so callers should initialise them.
platform::Result<void> PlotSession::ReadPaperAndScale(double* width, double* height,
                                                      double* ratio) {
  ATELION_ASSIGN_OR_RETURN(Value paper, Call(m_layout, dispid::kLayoutGetPaperSize, {}));
  if (const auto* size = std::get_if<std::vector<double>>(&paper); size && size->size() >= 2) {
    *width = (*size)[0];
    *height = (*size)[1];
  }
  *ratio = 1;
  ATELION_ASSIGN_OR_RETURN(Value scale, Call(m_layout, dispid::kLayoutGetCustomScale, {}));
  // The ratio is paper units over drawing units, so 1 and 2 give 0.5. With a zero denominator or
  // an unexpected answer it stays 1.
  if (const auto* pair = std::get_if<std::vector<double>>(&scale);
      pair && pair->size() >= 2 && (*pair)[1] != 0)
    *ratio = (*pair)[0] / (*pair)[1];
  return platform::Success{};
}

// An answer that is not an integer counts as 0, unrotated; only a failed read is returned as an
// error.
platform::Result<int> PlotSession::Rotation() {
  ATELION_ASSIGN_OR_RETURN(Value rotation, Get(dispid::kLayoutPlotRotation));
  const auto* value = std::get_if<std::int32_t>(&rotation);
  return value != nullptr ? *value : 0;
}
