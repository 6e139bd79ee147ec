/*
 * Turns a stream of characters into the strings, numbers, keywords, points and entities that a
 * command asks for. next_token() cuts the stream into tokens, and answer_token() adds what the get
 * functions share: the prompt, the echo, cancelling, transparent commands and keyword matching.
 * The get functions then parse the token they receive. interactive_select() reads tokens directly,
 * because its answers are mode words and picks, and calls get_point() for corners and vertices.
 * init_get() has to come before the get call it is meant for, since that call takes the pending
 * keywords and leaves none behind.
 */
#include "platform/cad/host/editor.h"

#include <charconv>
#include <cmath>

#include "platform/cad/host/documents.h"
#include "platform/text/case.h"

namespace platform::cad {

namespace {

// Infinities and NaN are refused here, so a coordinate or real that is typed in is a finite
// number.
std::optional<double> parse_number(std::string_view text) {
  std::optional<double> value = dxf::parse_real(text);
  if (!value || !std::isfinite(*value))
    return std::nullopt;
  return value;
}

// A run of blanks yields no empty words: "A  O" gives "A" and "O". The order is kept, and
// match_keyword() depends on it.
std::vector<std::string> split_blanks(std::string_view text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos)
      end = text.size();
    if (end > start)
      words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

// The document manager is held by reference, so it must outlive the editor.
Editor::Editor(DocumentManager& documents, std::function<bool(std::string&)> refill,
               std::function<void(std::string_view)> print)
    : documents_(documents), refill_(std::move(refill)), print_(std::move(print)) {}

// One token may draw on both sources: with "ab" queued and "c" plus a newline typed, the token is
// "abc", and it no longer counts as typed. A terminator is consumed but not stored, so a second
// blank straight after a token reads as an empty token.
int Editor::next_token(bool allow_blanks, std::string* token) {
  token->clear();
  token_echoed_ = true;
  token_typed_ = true;
  bool any = false;
  for (;;) {
    // The current document's queued input comes before what is typed.
    Document* document = documents_.current();
    // Chosen again for every character, so the typed stream takes over as soon as the queue runs
    // dry, even in the middle of a token.
    InputQueue* queue = document != nullptr && !document->pending_input().empty()
                            ? &document->pending_input()
                            : nullptr;
    if (queue == nullptr && typed_.empty()) {
      // A refill that reports success but adds nothing counts as the end of input; otherwise this
      // loop would never finish. Characters already gathered still form a token, so a last line
      // without a newline is not lost.
      if (!refill_ || !refill_(typed_) || typed_.empty())
        return any ? kRtNorm : kRtNone;
      continue;
    }
    bool echo = true;
    char c;
    if (queue != nullptr) {
      c = queue->take(&echo);
      token_typed_ = false;
    } else {
      c = typed_.front();
      typed_.erase(0, 1);
    }
    // Done before the terminator checks, so an Enter sent without echo also marks its token as not
    // echoed.
    if (!echo)
      token_echoed_ = false;
    any = true;
    // Esc throws away whatever part of the token was already gathered.
    if (c == '\x03') {
      token->clear();
      return kRtCancel;
    }
    if (c == '\r') {
      // CR LF is a single Enter. Left in the stream, the LF would answer the next prompt with an
      // empty token. The LF is looked for in the source that gave the CR.
      if (queue != nullptr && !queue->empty() && queue->front() == '\n')
        queue->take(&echo);
      else if (queue == nullptr && !typed_.empty() && typed_.front() == '\n')
        typed_.erase(0, 1);
      return kRtNorm;
    }
    if (c == '\n' || (c == ' ' && !allow_blanks))
      return kRtNorm;
    token->push_back(c);
  }
}

// Typed input not yet read is left in place for the next command; drop_typed() is what discards
// it.
void Editor::reset() {
  next_keywords_ = {};
  last_keyword_.clear();
  picking_ = false;
  cancelled_ = false;
}

// Replaces any flags and keywords still pending from an earlier call; the two are not merged.
void Editor::init_get(int flags, std::string_view keywords) {
  next_keywords_.flags = flags;
  next_keywords_.words = split_blanks(keywords);
}

// The get functions call this before they prompt, so the keywords are used up even when the prompt
// is cancelled or answered wrongly.
Editor::Keywords Editor::take_keywords() {
  Keywords taken = std::move(next_keywords_);
  next_keywords_ = {};
  return taken;
}

// The first match in list order wins: with "Arc Angle", the token "a" gives "Arc" and "an" gives
// "Angle". The result is the word as listed, not as typed. An empty token is turned away first
// because it would be a leading part of any word.
bool Editor::match_keyword(const Keywords& keywords, const std::string& token, std::string* out) {
  if (token.empty())
    return false;
  for (const std::string& word : keywords.words) {
    // A keyword matches in full or by a leading part of it, without regard to case.
    if (token.size() <= word.size() &&
        text::equals_ignore_case(std::string_view(word).substr(0, token.size()), token)) {
      *out = word;
      return true;
    }
  }
  return false;
}

// A lone quote is not a command and stays an ordinary token. The runner gets the name without the
// quote, "'zoom" as "zoom".
bool Editor::ran_transparent(const std::string& token) {
  if (!transparent_ || token.size() < 2 || token.front() != '\'')
    return false;
  // The command runs with its own keywords and cancel state; the prompt's are kept.
  const Keywords pending = next_keywords_;
  // Put back afterwards so that an Esc inside the transparent command does not make the waiting
  // command look cancelled.
  const bool cancelled = cancelled_;
  const std::string keyword = last_keyword_;
  transparent_(std::string_view(token).substr(1));
  next_keywords_ = pending;
  cancelled_ = cancelled;
  last_keyword_ = keyword;
  return true;
}

// The statuses shift meaning here: kRtNone from next_token() is the end of input and becomes a
// cancel, while kRtNone returned from here is Enter. kRtNorm promises a token that is not empty
// and matches no keyword.
int Editor::answer_token(std::string_view prompt, bool allow_blanks, const Keywords& keywords,
                         std::string* token, bool transparent) {
  for (;;) {
    print_(prompt);
    const int status = next_token(allow_blanks, token);
    if (status == kRtCancel || status == kRtNone) {
      print_("*Cancel*\n");
      cancelled_ = true;
      return kRtCancel;
    }
    if (token_echoed_)
      (echo_ ? echo_ : print_)(*token + "\n");
    else if (!prompt.empty() && prompt.back() != '\n')
      print_("\n");  // an answer sent without echo still ends its prompt's line
    if (!transparent || !ran_transparent(*token))
      break;
  }
  if (token->empty())
    return (keywords.flags & kInitNoNull) ? kRtError : kRtNone;
  // Keywords are tried before the caller parses a value, so a token that fits both is taken as the
  // keyword.
  if (match_keyword(keywords, *token, &last_keyword_))
    return kRtKeyword;
  return kRtNorm;
}

// The flags still apply though the words are dropped, so with kInitNoNull an Enter gives kRtError
// here too. Transparent commands are off, which lets a text begin with a quote. A cancel leaves
// *out empty.
int Editor::get_string(bool allow_blanks, std::string_view prompt, std::string* out) {
  Keywords keywords = take_keywords();
  keywords.words.clear();  // a string takes any text
  const int status = answer_token(prompt, allow_blanks, keywords, out, false);
  // Enter at a string prompt is the empty string, a normal answer.
  return status == kRtNone ? kRtNorm : status;
}

// Only a refused zero asks again; text that is no number goes back to the caller as kRtError. The
// keywords are taken once, outside the loop, so they hold for the repeated prompt as well.
int Editor::get_real(std::string_view prompt, double* out) {
  const Keywords keywords = take_keywords();
  for (;;) {
    std::string token;
    const int status = answer_token(prompt, false, keywords, &token);
    if (status != kRtNorm)
      return status;
    std::optional<double> value = parse_number(token);
    if (!value) {
      print_("Requires numeric value.\n");
      return kRtError;
    }
    if (*value == 0 && (keywords.flags & kInitNoZero) != 0) {
      print_("Value must be nonzero.\n");
      continue;
    }
    *out = *value;
    return kRtNorm;
  }
}

int Editor::get_int(std::string_view prompt, int* out) {
  const Keywords keywords = take_keywords();
  std::string token;
  const int status = answer_token(prompt, false, keywords, &token);
  if (status != kRtNorm)
    return status;
  int value = 0;
  // The whole token must be used and fit an int: "12x" stops early and "3000000000" is out of
  // range, and both are refused.
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size()) {
    print_("Requires an integer value.\n");
    return kRtError;
  }
  *out = value;
  return kRtNorm;
}

// A match becomes kRtNorm here, since a keyword is the answer wanted: with "Yes No", "y" stores
// "Yes". Enter still comes back as kRtNone.
int Editor::get_keyword(std::string_view prompt, std::string* out) {
  const Keywords keywords = take_keywords();
  std::string token;
  const int status = answer_token(prompt, false, keywords, &token);
  if (status == kRtKeyword) {
    *out = last_keyword_;
    return kRtNorm;
  }
  if (status == kRtNorm) {
    print_("Invalid option keyword.\n");
    return kRtError;
  }
  return status;
}

// Takes two or three numbers, with z as 0 when it is left out. *out is written only on success.
bool Editor::parse_point(std::string_view text, const Point3d* base, Point3d* out) const {
  bool relative = false;
  if (!text.empty() && text.front() == '@') {
    relative = true;
    text.remove_prefix(1);
  }
  double xyz[3] = {0, 0, 0};
  int count = 0;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::optional<double> value = parse_number(text.substr(start, end - start));
    // The count is checked before the store, so a fourth number such as in "1,2,3,4" is refused
    // rather than written past the array.
    if (!value || count == 3)
      return false;
    xyz[count++] = *value;
    if (end == text.size())
      break;
    start = end + 1;
  }
  if (count < 2)
    return false;
  Point3d point{xyz[0], xyz[1], xyz[2]};
  if (relative) {
    // With a base of 10,10 the text "@5,2" gives 15,12; without a base the last point answered to
    // get_point() is the origin.
    const Point3d& from = base != nullptr ? *base : last_point_;
    point = Point3d{from.x + point.x, from.y + point.y, from.z + point.z};
  }
  *out = point;
  return true;
}

int Editor::get_point(const Point3d* base, std::string_view prompt, Point3d* out) {
  const Keywords keywords = take_keywords();
  std::string token;
  const int status = answer_token(prompt, false, keywords, &token);
  if (status != kRtNorm)
    return status;
  if (!parse_point(token, base, out)) {
    print_("Point or option keyword required.\n");
    return kRtError;
  }
  // Set only after a successful parse. Entity picks call parse_point() directly and so do not move
  // the origin of later "@" points.
  last_point_ = *out;
  return kRtNorm;
}

int Editor::get_corner(const Point3d& base, std::string_view prompt, Point3d* out) {
  return get_point(&base, prompt, out);
}

// Returns kRtNorm even when the text names nothing; the callers then find a null entity and report
// it.
int Editor::answer_entity(std::string_view prompt, const Database** database, EntityAnswer* out) {
  Document* document = documents_.current();
  const Keywords keywords = take_keywords();
  std::string token;
  const int status = answer_token(prompt, false, keywords, &token);
  if (status != kRtNorm)
    return status;
  if (document == nullptr)
    return kRtError;
  *database = &document->database();
  *out = {};
  // answer_token() gives kRtNorm only for a token with text in it, so there is a first character
  // to read.
  if (token.front() == '#') {
    if (std::optional<Handle> handle = Handle::from_text(std::string_view(token).substr(1)))
      out->named = (*database)->lookup(*handle);
    // A handle can belong to an object that is not an entity; such an answer is treated as naming
    // nothing.
    if ((*database)->object_as<Entity>(out->named) == nullptr)
      out->named = {};
  } else if (Point3d point; parse_point(token, nullptr, &point)) {
    out->point = point;
  }
  return kRtNorm;
}

int Editor::entity_select(std::string_view prompt, ObjectId* out, Point3d* picked) {
  const Database* database = nullptr;
  EntityAnswer answer;
  const int status = answer_entity(prompt, &database, &answer);
  if (status != kRtNorm)
    return status;
  ObjectId found = answer.named;
  Point3d point;
  if (answer.point) {
    point = *answer.point;
    found = pick_entity(*database, point, kPickApertureUnits);
  } else if (const auto* entity = database->object_as<Entity>(found)) {
    // An entity named by handle has no pick position, so the minimum corner of its extents stands
    // in for one.
    if (std::optional<Extents3d> box = entity_extents(*entity))
      point = box->min_point;
  }
  if (found.is_null()) {
    print_("Nothing selected.\n");
    return kRtError;
  }
  *out = found;
  if (picked != nullptr)
    *picked = point;
  return kRtNorm;
}

int Editor::nested_entity_select(std::string_view prompt, NestedPick* out, Point3d* picked) {
  const Database* database = nullptr;
  EntityAnswer answer;
  const int status = answer_entity(prompt, &database, &answer);
  if (status != kRtNorm)
    return status;
  NestedPick pick;
  pick.entity = answer.named;
  Point3d point;
  if (answer.point) {
    point = *answer.point;
    // Replaces the whole pick, so the entity and the references that hold it come from the same
    // search.
    pick = pick_nested(*database, point, kPickApertureUnits);
  }
  if (pick.entity.is_null()) {
    print_("Nothing selected.\n");
    return kRtError;
  }
  *out = std::move(pick);
  if (picked != nullptr)
    *picked = point;
  return kRtNorm;
}

// Answers add up in *out until Enter, or until the first one that selects something when `single`
// is set. picking_ must be cleared on every way out of the loop.
int Editor::interactive_select(std::string_view prompt, const Filter& filter, bool single,
                               std::vector<ObjectId>* out) {
  Document* document = documents_.current();
  if (document == nullptr)
    return kRtReject;
  const Database& database = document->database();
  // Filters and drops duplicates for all answers alike, which is why the searches below pass an
  // empty filter. Entities stay in the order they were first selected.
  auto add = [&](const std::vector<ObjectId>& ids) {
    for (ObjectId id : ids) {
      const auto* entity = database.object_as<Entity>(id);
      if (entity != nullptr && matches_filter(*entity, filter) &&
          std::find(out->begin(), out->end(), id) == out->end())
        out->push_back(id);
    }
  };
  picking_ = true;
  for (;;) {
    std::string token;
    print_(prompt.empty() ? std::string_view("Select objects: ") : prompt);
    const int status = next_token(false, &token);
    if (status == kRtCancel || status == kRtNone) {
      print_("*Cancel*\n");
      out->clear();
      picking_ = false;
      cancelled_ = true;
      return kRtCancel;
    }
    if (token_echoed_)
      print_(token + "\n");
    if (ran_transparent(token))
      continue;
    if (token.empty())
      break;
    const std::string word = text::to_upper(token);
    std::vector<Point3d> points;
    if (word == "ALL") {
      add(select_entities(database, SelectMode::kAll, {}, {}));
    } else if (word == "W" || word == "C") {
      Point3d first, second;
      // Anything but a point, a mistyped corner included, gives up the whole selection and what
      // was gathered before it.
      if (get_point(nullptr, "Specify first corner: ", &first) != kRtNorm ||
          get_corner(first, "Specify opposite corner: ", &second) != kRtNorm) {
        out->clear();
        picking_ = false;
        return kRtCancel;
      }
      add(select_entities(database, word == "W" ? SelectMode::kWindow : SelectMode::kCrossing,
                          {first, second}, {}));
    } else if (word == "WP" || word == "CP") {
      for (;;) {
        Point3d vertex;
        const int got = get_point(nullptr, "Specify endpoint of line or [Undo]: ", &vertex);
        // Enter arrives as kRtNone and ends the list of vertices; other answers that are not
        // points abandon the selection.
        if (got == kRtNone)
          break;
        if (got != kRtNorm) {
          out->clear();
          picking_ = false;
          return kRtCancel;
        }
        points.push_back(vertex);
      }
      add(select_entities(database,
                          word == "WP" ? SelectMode::kWindowPolygon : SelectMode::kCrossingPolygon,
                          points, {}));
    } else {
      ObjectId id;
      Point3d point;
      if (token.front() == '#') {
        if (std::optional<Handle> handle = Handle::from_text(std::string_view(token).substr(1)))
          id = database.lookup(*handle);
        if (database.object_as<Entity>(id) == nullptr)
          id = {};
      } else if (parse_point(token, nullptr, &point)) {
        id = pick_entity(database, point, kPickApertureUnits);
      } else {
        print_("*Invalid selection*\n");
        continue;
      }
      // A pick that hits nothing adds nothing and prints no message; the prompt simply comes round
      // again.
      if (!id.is_null())
        add({id});
    }
    // Ends after one successful answer, not one entity: a window may add several at once. If the
    // filter rejected everything, the question is asked again.
    if (single && !out->empty())
      break;
  }
  picking_ = false;
  return out->empty() ? kRtError : kRtNorm;
}

// *out is cleared first, so a refused or unknown mode leaves no earlier selection in it.
int Editor::select(std::string_view mode, std::string_view prompt,
                   const std::vector<Point3d>& points, const Filter& filter,
                   std::vector<ObjectId>* out) {
  out->clear();
  const std::string upper = text::to_upper(mode);
  if (upper.empty() || upper == ":$" || upper == ":S" || upper == ":$:S") {
    // The caller's prompt is used only with ":$"; for "" or ":S" an empty one is passed and the
    // standard "Select objects: " appears. ":$:S" has both effects.
    return interactive_select(upper.find(":$") != std::string::npos ? prompt : std::string_view(),
                              filter, upper.find(":S") != std::string::npos, out);
  }
  Document* document = documents_.current();
  if (document == nullptr)
    return kRtReject;
  // These modes ask nothing, so the filter goes straight to the search. "X" is the mode for
  // everything here; "ALL" is a word for the prompt and gives kRtError.
  SelectMode select_mode;
  if (upper == "X")
    select_mode = SelectMode::kAll;
  else if (upper == "W")
    select_mode = SelectMode::kWindow;
  else if (upper == "C")
    select_mode = SelectMode::kCrossing;
  else if (upper == "WP")
    select_mode = SelectMode::kWindowPolygon;
  else if (upper == "CP")
    select_mode = SelectMode::kCrossingPolygon;
  else
    return kRtError;
  *out = select_entities(document->database(), select_mode, points, filter);
  return out->empty() ? kRtError : kRtNorm;
}

}  // namespace platform::cad
