// The control socket as the person at the keyboard of the cadhost program.
//
// A request that comes between commands is typed at the command prompt and answered with
// what its lines printed; a command it starts gets only its lines. A command started
// otherwise (by a plug-in's window, as a record or the palette does) waits at its prompts
// for the next requests, as it would for typed input; each such request is answered once
// its lines are used up: at the next prompt that finds no input, or when the command ends.
//
// A dialog or box that waits for a person holds the command, and nobody on the socket can
// answer it: the request whose lines run is answered with what they printed so far and the
// line `The host waits in dialog "CAPTION".`, at once when the person is asked at the
// host's terminal, else once the dialog has waited kControlHeldReplyMs. Requests that come
// while a dialog holds the host are answered so too (their lines are not run). The rest of
// a held request's lines run once the dialog is closed; what they print is not sent.
// A question that nobody answered while a request's lines ran (no terminal, no rules: a
// box's default answer, a dialog's unattended one) is in its reply where it came, in the
// line standard error shows for it.
//
// The socket is served between the host's messages, also inside every modal loop (a
// timer of a hidden window), so that clients that connect and send nothing hold up no
// record, no terminal and no other client.
// Thread: the host's UI thread.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/command_input.h"
#include "platform/cad/host/program/person_watch.h"

namespace platform::cad {

// How long a dialog that is not asked at the terminal may hold a request before the host
// answers it as held.
inline constexpr int kControlHeldReplyMs = 3000;
// How often the socket is looked at while the host's messages are served.
inline constexpr win::Uint kControlServeMs = 50;

class ControlTypist {
 public:
  ControlTypist(CadHost& host, ControlSocket& socket, PersonWatch& person);
  ~ControlTypist();
  ControlTypist(const ControlTypist&) = delete;
  ControlTypist& operator=(const ControlTypist&) = delete;

  // Between commands: answers the request a finished command took its last answers from,
  // then types the requests that came.
  void serve_idle();
  // A prompt found no input. A command that a request started has had all its lines (false:
  // the prompt is cancelled); any other waits for the next request's lines. `stop` tells
  // when to stop waiting (the host ends).
  bool answer_prompt(std::string& buffer, const std::function<bool()>& stop);

 private:
  void take_new();
  // The timer's look: new clients, and the requests a waiting dialog holds.
  void serve_held();
  // Answers the running request and those waiting: a dialog with this caption holds them.
  void answer_held(const std::string& caption);
  // What the running request's lines printed since `from`, with the questions nobody
  // answered meanwhile; takes those.
  std::string reply_since(size_t from);
  void note_unanswered(const std::string& line);
  void start_answering(ControlRequest request);
  void finish_answering();

  CadHost& host_;
  ControlSocket& socket_;
  PersonWatch& person_;
  win::Hwnd window_ = win::kNoWindow;  // its timer serves the socket inside modal loops
  std::deque<ControlRequest> waiting_;
  // The request whose lines run (typed, or taken by a command's prompts), and where its
  // reply starts in the transcript.
  std::optional<ControlRequest> answering_;
  size_t answering_from_ = 0;
  // The questions nobody answered while the running request's lines ran: where in the
  // transcript each came, and its line.
  std::vector<std::pair<size_t, std::string>> unanswered_;
  bool typing_ = false;
};

}  // namespace platform::cad
