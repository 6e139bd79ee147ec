"""Runs the README's hand-run steps as a person runs them after the demo.

Usage: readme_steps.py SOURCE_DIR BUILD_DIR

Every sh block of the README runs in order in one bash (set -e), but the two that make a
build (scripts/demo, scripts/test): the build given stands for theirs. They run from a
scratch clone whose scripts/ and testpeers/ are the source's and whose
build/demo holds the build's programs, so every command runs exactly as written. The
machine root, the desktop and the temporary folder are the run's own. The rules example
of "Running the CAD host" is then read by cadhost, which stops at a line that is wrong.
Every process the run left is ended by its id; the exit code is 0 when all held.
"""

import os
import re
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


def processes_naming(text):
    """Live processes whose command line holds `text` (this one excepted)."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open("/proc/%s/cmdline" % name, "rb") as f:
                if text.encode() in f.read():
                    found.append(int(name))
        except OSError:
            pass
    return found


def end_processes(group, scratch):
    try:
        os.killpg(group, signal.SIGKILL)
    except ProcessLookupError:
        pass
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
        script = "set -euo pipefail\n"
        for n, block in enumerate(blocks, 1):
            script += "echo '--- README block %d' >&2\n%s\n" % (n, block)
        walk = subprocess.Popen(["bash", "-c", script], cwd=clone, env=env,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            code = walk.wait(timeout=RUN_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            code = "timed out after %d s" % RUN_TIMEOUT_S
        end_processes(walk.pid, scratch)
        if code != 0:
            failures.append("the README's blocks ended with %s (the last block named above "
                            "is where)" % code)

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
