"""Runs the README's hand-run steps as a person runs them after the demo.

Usage: readme_steps.py SOURCE_DIR BUILD_DIR

Every sh block of the README is pasted in order into one interactive bash (set -e) on a
pseudo-terminal, as a person pastes them at a terminal, each once the one before has ended,
but the two that make a build (scripts/demo, scripts/test): the build given stands for
theirs. The shell's job control is on, so a program a block starts with "&" runs in the
background of that terminal, and a program that the block runs in the foreground sees the
lines pasted after it, as it would. They run from a scratch clone whose scripts/ and
testpeers/ are the source's and whose build/demo holds the build's programs, so every
command runs exactly as written. The machine root, the desktop and the temporary folder are
the run's own. The rules example of "Running the CAD host" is then read by cadhost, which
stops at a line that is wrong. Every process the run left is ended by its id; the exit code
is 0 when all held.
"""

import errno
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The blocks that make the build the others run against.
BUILD_BLOCKS = {"scripts/demo", "scripts/test"}
# The whole walk: a first Chromium start on a loaded machine takes its time.
RUN_TIMEOUT_S = 480
# What a program reads or writes beside itself is kept out of the build: these folders of
# build/demo hold copies, not links.
COPIED_FOLDERS = {"controltest": {"vistreltest"}}


def sh_blocks(text):
    blocks = re.findall(r"^```sh\n(.*?)^```$", text, flags=re.S | re.M)
    return [block for block in blocks if block.strip() not in BUILD_BLOCKS]


def rules_example(readme):
    """The indented block that holds a transcript line: the rules file example."""
    for block in re.findall(r"\n\n((?:    .*\n)+)", readme):
        if re.search(r"^    transcript ", block, flags=re.M):
            return "".join(line[4:] + "\n" for line in block.splitlines())
    raise SystemExit("README: no rules example (an indented block with a transcript line)")


def stage_clone(source, build, clone):
    os.makedirs(os.path.join(clone, "build", "demo"))
    for name in ("scripts", "testpeers"):
        os.symlink(os.path.join(source, name), os.path.join(clone, name))
    demo = os.path.join(clone, "build", "demo")
    for name in os.listdir(build):
        if name in COPIED_FOLDERS:
            os.makedirs(os.path.join(demo, name))
            for entry in os.listdir(os.path.join(build, name)):
                real = os.path.join(build, name, entry)
                placed = os.path.join(demo, name, entry)
                if entry in COPIED_FOLDERS[name]:
                    shutil.copy2(real, placed)
                else:
                    os.symlink(real, placed)
        else:
            os.symlink(os.path.join(build, name), os.path.join(demo, name))


def block_done_mark(n):
    """What the shell prints once block `n` has ended; its typed form (quotes split it) differs."""
    return "__README_BLOCK_%d_DONE__" % n


class Terminal:
    """An interactive bash on a pseudo-terminal of its own, typed into as a person types."""

    def __init__(self, cwd, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(cwd)
                os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
            finally:
                os._exit(127)
        os.set_blocking(self.fd, False)
        self.screen = bytearray()
        self.code = None

    def _pump(self, timeout):
        """Reads what the screen shows for up to `timeout` s; False once the shell ended."""
        if self.code is None:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.code = os.waitstatus_to_exitcode(status)
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if ready:
            try:
                self.screen += os.read(self.fd, 65536)
            except OSError as error:
                if error.errno != errno.EAGAIN:
                    return False
        return self.code is None

    def type(self, text, deadline):
        data = text.encode()
        while data and time.monotonic() < deadline:
            try:
                data = data[os.write(self.fd, data):]
            except BlockingIOError:
                pass
            self._pump(0.05)  # keeps the screen from filling up meanwhile
        return not data

    def wait_for(self, text, deadline):
        """Whether the screen shows `text` (after what it showed when the wait began)."""
        start = len(self.screen)
        while time.monotonic() < deadline:
            if text.encode() in self.screen[start:]:
                return True
            if not self._pump(0.1) and text.encode() not in self.screen[start:]:
                return False
        return False

    def wait_end(self, deadline):
        while self.code is None and time.monotonic() < deadline:
            self._pump(0.1)
        return self.code

    def shown(self):
        return self.screen.decode("utf-8", errors="replace")


def walk_at_terminal(blocks, cwd, env):
    """Pastes the blocks into an interactive shell; "" when every one held, else why not."""
    deadline = time.monotonic() + RUN_TIMEOUT_S
    terminal = Terminal(cwd, env)
    try:
        steps = ["set -euo pipefail"] + blocks
        for n, block in enumerate(steps):
            typed = block.rstrip("\n") + "\n"
            mark = block_done_mark(n)
            typed += 'echo "%s""%s"\n' % (mark[:9], mark[9:])
            if not terminal.type(typed, deadline):
                return "block %d could not be typed" % n
            if not terminal.wait_for(mark, deadline):
                if terminal.code is not None:
                    return "the shell ended with %s in block %d" % (terminal.code, n)
                return "block %d did not end within the run's %d s" % (n, RUN_TIMEOUT_S)
        terminal.type("exit\n", deadline)
        code = terminal.wait_end(deadline)
        return "" if code == 0 else "the shell ended with %s after the last block" % code
    finally:
        sys.stderr.write(terminal.shown())
        sys.stderr.flush()
        if terminal.code is None:
            try:
                os.kill(terminal.pid, signal.SIGKILL)
                os.waitpid(terminal.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        os.close(terminal.fd)


def processes_naming(text):
    """Live processes whose command line or environment holds `text` (this one excepted): a
    job the shell started in the background has a process group of its own."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        for part in ("cmdline", "environ"):
            try:
                with open("/proc/%s/%s" % (name, part), "rb") as f:
                    if text.encode() in f.read():
                        found.append(int(name))
                        break
            except OSError:
                pass
    return found


def end_processes(scratch):
    """Ends what the walk left running: every process whose command line or environment names
    the scratch folder (the programs, the servers, the browsers), by its id."""
    for _ in range(100):
        left = processes_naming(scratch)
        if not left:
            return
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.1)


def main():
    source, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    blocks = sh_blocks(readme)
    if not blocks:
        raise SystemExit("README: no sh blocks to run")

    scratch = tempfile.mkdtemp(prefix="readme-steps-")
    failures = []
    try:
        clone = os.path.join(scratch, "clone")
        stage_clone(source, build, clone)
        env = {k: v for k, v in os.environ.items() if not k.startswith("CADHOST_")}
        for name in ("root", "desktop", "tmp"):
            os.makedirs(os.path.join(scratch, name))
        env.update(ATELION_ROOT=os.path.join(scratch, "root"),
                   ATELION_DESKTOP=os.path.join(scratch, "desktop"),
                   TMPDIR=os.path.join(scratch, "tmp"),
                   ATELION_BROWSER_CONTAINMENT="1")
        env.pop("ATELION_BROWSER_HEADED", None)
        # A plain terminal: no colours, no history file, the shell's own prompts.
        env.update(TERM="dumb", HISTFILE="/dev/null")
        walked = walk_at_terminal(blocks, clone, env)
        end_processes(scratch)
        if walked:
            failures.append("the README's blocks at a terminal: %s (block 0 sets the shell's "
                            "options; the screen is above)" % walked)

        rules = os.path.join(scratch, "example.rules")
        with open(rules, "w", encoding="utf-8") as f:
            f.write(rules_example(readme).replace("/tmp/", scratch + "/"))
        os.makedirs(os.path.join(scratch, "run"), exist_ok=True)
        quit_script = os.path.join(scratch, "quit.scr")
        with open(quit_script, "w") as f:
            f.write("QUIT\n")
        read = subprocess.run(
            [os.path.join(build, "platform/cad/host/cadhost"), "--no-plugins", "--user", rules,
             "--script", quit_script],
            env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        if read.returncode != 0:
            failures.append("cadhost refused the README's rules example:\n" + read.stdout +
                            read.stderr)
    finally:
        for pid in processes_naming(scratch):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
