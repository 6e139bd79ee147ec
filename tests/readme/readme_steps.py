"""Runs the command blocks of the README and of the docs/ pages as a person runs them after
the demo.

Usage: readme_steps.py SOURCE_DIR BUILD_DIR

Every sh block of a page is pasted in order into one interactive bash (set -e) on a
pseudo-terminal, as a person pastes them at a terminal, each once the one before has ended:
first the README's, then each page of docs/ that has blocks, each page in a shell of its
own. The shell's job control is on, so a program a block starts with "&" runs in the
background of that terminal, and a program that the block runs in the foreground sees the
lines pasted after it, as it would. A block that builds or tests the whole tree, taking
minutes (scripts/setup, scripts/demo, scripts/test, scripts/bench-smoke, scripts/fuzz, .ci/run,
each line of it, or cmake --build of targets) is not run: the build given stands for its
build, and CI runs the rest itself; each program it names must be there, a script of the
source or a target of the build, and the paragraph above it says "ReadmeSteps does not run"
it. The checks of the tree (scripts/check-*) take seconds and run. The blocks run from a
scratch clone whose files are the source's (its git folder among them, from which the checks
list the files) and whose build/demo holds the build's programs, so every command runs
exactly as written. Each page has a machine root, a desktop and a temporary folder of its
own. The rules example (an indented block with a transcript line, on whichever page holds
it) is then read by cadhost, which stops at a line that is
wrong. Every process a page left is ended by its id; the exit code is 0 when all held.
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

# A line that builds or tests the whole tree, taking minutes: the script it names. (The
# checks of the tree, scripts/check-*, take seconds and run.)
WHOLE_TREE_COMMAND = re.compile(r"(?:^|\s)(\.ci/run|scripts/(?:demo|test|setup|fuzz|bench-smoke))"
                                r"(?=\s|$)")
# A line that builds some targets: the build folder and the targets.
TARGET_BUILD = re.compile(r"^cmake --build \S+ --target ([\w .-]+)$")
# The whole walk, every page: a first Chromium start on a loaded machine takes its time.
RUN_TIMEOUT_S = 480
# What a program reads or writes beside itself is kept out of the build: these folders of
# build/demo hold copies, not links.
COPIED_FOLDERS = {"controltest": {"vistreltest"}}


SH_BLOCK = re.compile(r"^```sh\n(.*?)^```$", flags=re.S | re.M)
# What the paragraph above a block that is not run says of it.
NOT_RUN_NOTE = "ReadmeSteps does not run"


def sh_blocks(text):
    return SH_BLOCK.findall(text)


def paragraph_above(text, block):
    """The paragraph just above the first sh block that holds `block`, its lines joined."""
    for found in SH_BLOCK.finditer(text):
        if found.group(1) == block:
            return " ".join(text[:found.start()].rstrip("\n").rsplit("\n\n", 1)[-1].split())
    return ""


def command_lines(block):
    return [line.strip() for line in block.splitlines()
            if line.strip() and not line.strip().startswith("#")]


def builds_or_tests(block):
    """Whether every command of the block builds or tests the whole tree, or builds targets."""
    return all(WHOLE_TREE_COMMAND.search(line) or TARGET_BUILD.match(line)
               for line in command_lines(block))


def build_targets(build):
    listed = subprocess.run(["ninja", "-C", build, "-t", "targets", "all"],
                            capture_output=True, text=True, check=True).stdout
    return {line.split(":", 1)[0] for line in listed.splitlines()}


def missing_programs(block, source, targets):
    """What a block that is not run names that is not there: scripts and targets."""
    missing = []
    for line in command_lines(block):
        build = TARGET_BUILD.match(line)
        if build:
            missing += ["target " + name for name in build.group(1).split()
                        if name not in targets]
        for script in WHOLE_TREE_COMMAND.findall(line):
            if not os.access(os.path.join(source, script), os.X_OK):
                missing.append("script " + script)
    return missing


def rules_example(pages):
    """The indented block that holds a transcript line: the rules file example."""
    for _, text in pages:
        for block in re.findall(r"\n\n((?:    .*\n)+)", text):
            if re.search(r"^    transcript ", block, flags=re.M):
                return "".join(line[4:] + "\n" for line in block.splitlines())
    raise SystemExit("no rules example (an indented block with a transcript line) in the "
                     "README or docs/")


def read_pages(source):
    """The README, then every page of docs/ that has command blocks, by name."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        pages = [("README.md", f.read())]
    docs = os.path.join(source, "docs")
    for name in sorted(os.listdir(docs)):
        if name.endswith(".md"):
            with open(os.path.join(docs, name), encoding="utf-8") as f:
                text = f.read()
            if sh_blocks(text):
                pages.append(("docs/" + name, text))
    return pages


def stage_clone(source, build, clone):
    os.makedirs(os.path.join(clone, "build", "demo"))
    for name in os.listdir(source):
        if name != "build" and not name.startswith("build-"):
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

    def wait_for(self, text, deadline, start):
        """Whether the screen shows `text` after its first `start` bytes (what it showed before
        the block was typed: the typing reads the screen too, and a quick block's mark may come
        while it types)."""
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


def walk_at_terminal(blocks, cwd, env, deadline):
    """Pastes the blocks into an interactive shell; "" when every one held, else why not."""
    terminal = Terminal(cwd, env)
    try:
        steps = ["set -euo pipefail"] + blocks
        for n, block in enumerate(steps):
            typed = block.rstrip("\n") + "\n"
            mark = block_done_mark(n)
            typed += 'echo "%s""%s"\n' % (mark[:9], mark[9:])
            shown_before = len(terminal.screen)
            if not terminal.type(typed, deadline):
                return "block %d could not be typed" % n
            if not terminal.wait_for(mark, deadline, shown_before):
                # A shell that ended (a failed command under set -e) is seen a moment later.
                terminal.wait_end(min(deadline, time.monotonic() + 5))
                if terminal.code is not None:
                    return "the shell ended with %s in block %d" % (terminal.code, n)
                return "block %d did not end within the walk's %d s" % (n, RUN_TIMEOUT_S)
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


def walk_page(name, text, source, clone, scratch, deadline, targets):
    """Runs one page's blocks in a shell of their own; the failures, each with its page."""
    failures = []
    blocks = []
    for block in sh_blocks(text):
        if not builds_or_tests(block):
            blocks.append(block)
            continue
        missing = missing_programs(block, source, targets)
        if missing:
            failures.append("%s: a block names what is not there: %s" % (name, ", ".join(missing)))
        if NOT_RUN_NOTE not in paragraph_above(text, block):
            failures.append("%s: the paragraph above a block that is not run does not say \"%s\":"
                            "\n%s" % (name, NOT_RUN_NOTE, block))
    if not blocks:
        return failures
    own = os.path.join(scratch, re.sub(r"\W", "_", name))
    env = {k: v for k, v in os.environ.items() if not k.startswith("CADHOST_")}
    for folder in ("root", "desktop", "tmp"):
        os.makedirs(os.path.join(own, folder))
    env.update(ATELION_ROOT=os.path.join(own, "root"),
               ATELION_DESKTOP=os.path.join(own, "desktop"),
               TMPDIR=os.path.join(own, "tmp"),
               ATELION_BROWSER_CONTAINMENT="1")
    env.pop("ATELION_BROWSER_HEADED", None)
    # A plain terminal: no colours, no history file, the shell's own prompts.
    env.update(TERM="dumb", HISTFILE="/dev/null")
    sys.stderr.write("\n==== %s: %d blocks\n" % (name, len(blocks)))
    walked = walk_at_terminal(blocks, clone, env, deadline)
    end_processes(scratch)
    if walked:
        show_logs(own)
        failures.append("%s, its blocks at a terminal: %s (block 0 sets the shell's options; "
                        "the screen is above)" % (name, walked))
    return failures


def show_logs(folder):
    """The ends of the logs that a failed page's blocks wrote, which its screen does not show."""
    for top, _, files in os.walk(folder):
        for log in sorted(f for f in files if f.endswith(".log")):
            path = os.path.join(top, log)
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.readlines()[-60:]
            sys.stderr.write("\n---- %s (its last %d lines)\n%s" % (path, len(lines), "".join(lines)))


def main():
    source, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    pages = read_pages(source)
    if not sh_blocks(pages[0][1]):
        raise SystemExit("README: no sh blocks to run")
    targets = build_targets(build)

    scratch = tempfile.mkdtemp(prefix="readme-steps-")
    failures = []
    try:
        clone = os.path.join(scratch, "clone")
        stage_clone(source, build, clone)
        deadline = time.monotonic() + RUN_TIMEOUT_S
        for name, text in pages:
            failures += walk_page(name, text, source, clone, scratch, deadline, targets)

        env = {k: v for k, v in os.environ.items() if not k.startswith("CADHOST_")}
        for folder in ("root", "desktop", "tmp"):
            os.makedirs(os.path.join(scratch, "rules", folder))
        env.update(ATELION_ROOT=os.path.join(scratch, "rules", "root"),
                   ATELION_DESKTOP=os.path.join(scratch, "rules", "desktop"),
                   TMPDIR=os.path.join(scratch, "rules", "tmp"))
        rules = os.path.join(scratch, "example.rules")
        with open(rules, "w", encoding="utf-8") as f:
            f.write(rules_example(pages).replace("/tmp/", scratch + "/"))
        os.makedirs(os.path.join(scratch, "run"), exist_ok=True)
        quit_script = os.path.join(scratch, "quit.scr")
        with open(quit_script, "w") as f:
            f.write("QUIT\n")
        read = subprocess.run(
            [os.path.join(build, "platform/cad/host/cadhost"), "--no-plugins", "--user", rules,
             "--script", quit_script],
            env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        if read.returncode != 0:
            failures.append("cadhost refused the rules example:\n" + read.stdout + read.stderr)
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
