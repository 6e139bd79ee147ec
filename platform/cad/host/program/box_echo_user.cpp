/*
 * Hands each message box to the wrapped user, which alone decides the answer, and then writes the
 * outcome as one flushed line under a lock.
 */
#include "platform/cad/host/program/box_echo_user.h"

#include "platform/ui/users/message_box.h"

namespace platform::cad {

int BoxEchoUser::message_box(const ui::MessageBoxRequest& request) {
  const int answer = answering_.message_box(request);
  echo(request, answer);
  return answer;
}

void BoxEchoUser::message_box_shown(ui::ShownMessageBox& box) {
  answering_.message_box_shown(box);
  // Answered at once, the box gives its answer without running its loop.
  echo(box.request(), box.answered() ? box.wait_for_answer() : 0);
}

void BoxEchoUser::echo(const ui::MessageBoxRequest& request, int answer) {
  // Answer 0 means the box still waits; building the line before the lock keeps the lock to the
  // write.
  const std::string line = answer != 0 ? ui::box_line(request, answer)
                                       : "[" + request.caption + "] " + request.text + " (waiting)";
  platform::MutexLock lock(mutex_);
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

}  // namespace platform::cad
