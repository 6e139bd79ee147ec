// The editor's input functions (acedGetString, acedGetReal, acedInitGet/acedGetKword,
// acedGetPoint, acedGetCorner, acedEntSel, acedSSGet) answered from typed input.
//
// Input is a character stream, as a script or a queued string is: the current
// document's queued input first, then the typed stream that the host's input source
// fills (script lines, terminal lines, control-socket lines), whichever document is
// current. A blank or a newline ends a token (only a
// newline where a string may hold blanks); an empty token is Enter; the control
// character 3 is Esc. Each answer is one of the statuses below. When no input is left at
// all, a prompt is answered Esc, as if the user had cancelled.
//
// Scripted picks name an entity by "#<handle>" or by a point "x,y" near it; selections
// take "ALL", "W"/"C" with two corners, "WP"/"CP" with vertices ended by Enter, picks,
// and Enter to finish.
// Thread: the host's UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cad/db/geometry.h"
#include "platform/cad/db/object_id.h"
#include "platform/cad/host/selection.h"

namespace platform::cad {

class DocumentManager;

// Input statuses (the RT values plug-ins compare with).
inline constexpr int kRtNorm = 5100;
inline constexpr int kRtNone = 5000;      // Enter
inline constexpr int kRtCancel = -5002;   // Esc
inline constexpr int kRtError = -5001;    // input that is not what was asked
inline constexpr int kRtReject = -5003;   // refused: no current document to work in
inline constexpr int kRtKeyword = -5005;  // a keyword of acedInitGet; acedGetInput gives it

// acedInitGet flags.
inline constexpr int kInitNoNull = 1;  // Enter is not an answer
inline constexpr int kInitNoZero = 2;  // get_real asks again after 0, as the host does

// Box half-size around a picked point, in drawing units.
inline constexpr double kPickApertureUnits = 0.5;

class Editor {
 public:
  // `refill` appends more typed input to the buffer it is given and answers false when
  // there is none; `print` shows text on the command line.
  Editor(DocumentManager& documents, std::function<bool(std::string&)> refill,
         std::function<void(std::string_view)> print);

  // The next token of typed input. kRtNorm with the token (empty for Enter), kRtCancel
  // for character 3, kRtNone when the input is used up.
  int next_token(bool allow_blanks, std::string* token);
  // False when the last token came (in part) from a string sent without echo: neither
  // it nor its command's name is shown on the command line (its prompt's line still ends).
  bool last_token_echoed() const { return token_echoed_; }
  // True when the last token came wholly from the typed stream, none of it from a
  // document's queued input.
  bool last_token_typed() const { return token_typed_; }
  // Where the echo of a prompt's answer goes (the host's print when unset).
  void set_typed_echo(std::function<void(std::string_view)> echo) { echo_ = std::move(echo); }

  int get_string(bool allow_blanks, std::string_view prompt, std::string* out);
  int get_real(std::string_view prompt, double* out);
  int get_int(std::string_view prompt, int* out);
  // Keywords for the next get call only, separated by blanks ("A O").
  void init_get(int flags, std::string_view keywords);
  int get_keyword(std::string_view prompt, std::string* out);
  // The keyword of the last kRtKeyword answer.
  const std::string& get_input() const { return last_keyword_; }
  // A point ("x,y" or "x,y,z"; "@dx,dy" is relative to `base` or the last point).
  int get_point(const Point3d* base, std::string_view prompt, Point3d* out);
  int get_corner(const Point3d& base, std::string_view prompt, Point3d* out);
  // acedEntSel: an entity of the current drawing and the point it was picked at.
  int entity_select(std::string_view prompt, ObjectId* out, Point3d* picked);
  // acedNEntSelP: the innermost entity under a picked point "x,y", with the references
  // that hold it; "#<handle>" names a top-level entity.
  int nested_entity_select(std::string_view prompt, NestedPick* out, Point3d* picked);
  // Runs a command typed at a prompt with a leading "'" (a transparent command); the
  // prompt is asked again after it. Prompts for text take "'" as text.
  void set_transparent_runner(std::function<void(std::string_view name)> runner) {
    transparent_ = std::move(runner);
  }
  // acedSSGet. `mode` "X", "W", "C", "WP", "CP" take `points` from the caller; "" and
  // ":$" (with `prompt`) ask. kRtError when nothing was selected, kRtReject when there is
  // no current document (asking again would never get an answer).
  int select(std::string_view mode, std::string_view prompt, const std::vector<Point3d>& points,
             const Filter& filter, std::vector<ObjectId>* out);

  // Forgets pending keywords and the last point (a new command starts).
  void reset();
  // Drops the typed input taken from the source and not used yet; answers whether there
  // was any.
  bool drop_typed() { return !std::exchange(typed_, std::string()).empty(); }
  // While a dialog is hidden for picking: the host records it here.
  bool picking() const { return picking_; }
  // Whether a prompt was answered Esc since reset() (the command was cancelled).
  bool cancelled() const { return cancelled_; }

 private:
  struct Keywords {
    int flags = 0;
    std::vector<std::string> words;
  };
  Keywords take_keywords();
  bool match_keyword(const Keywords& keywords, const std::string& token, std::string* out);
  int answer_token(std::string_view prompt, bool allow_blanks, const Keywords& keywords,
                   std::string* token, bool transparent = true);
  // A "'name" token with a runner: runs it and answers true (ask again).
  bool ran_transparent(const std::string& token);
  bool parse_point(std::string_view text, const Point3d* base, Point3d* out) const;
  // An entity prompt's answer: the entity a "#<handle>" names (null when it names no
  // entity), or the point "x,y" to pick at. Neither for other text.
  struct EntityAnswer {
    ObjectId named;
    std::optional<Point3d> point;
  };
  // Asks `prompt` for an entity of the current drawing (*database on kRtNorm).
  int answer_entity(std::string_view prompt, const Database** database, EntityAnswer* out);
  int interactive_select(std::string_view prompt, const Filter& filter, bool single,
                         std::vector<ObjectId>* out);

  DocumentManager& documents_;
  std::function<bool(std::string&)> refill_;
  std::function<void(std::string_view)> print_;
  std::function<void(std::string_view)> transparent_;
  std::function<void(std::string_view)> echo_;
  std::string typed_;  // typed input taken from the source and not used yet
  Keywords next_keywords_;
  std::string last_keyword_;
  Point3d last_point_;
  bool picking_ = false;
  bool cancelled_ = false;
  bool token_echoed_ = true;
  bool token_typed_ = true;
};

}  // namespace platform::cad
