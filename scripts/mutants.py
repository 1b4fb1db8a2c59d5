#!/usr/bin/env python3
"""A mutation run: how many one-line faults the tests catch.

Each mutant in the table (scripts/mutants.table) replaces one piece of text in one file. For each,
in a git worktree of the current commit (build/mutants/tree, whose own build folders stay from
mutant to mutant so that every rebuild is incremental): apply it, rebuild what it touches, run the
tests that can see it, record killed (a test failed, timed out or crashed) or survived, and put the
file back. A mutant whose text is no longer found is stale (the code moved: fix the table), not
survived; one marked equivalent is listed but not run. The score is killed / (killed + survived).

    scripts/mutants.py [--table FILE] [--only ID,ID...] [--list]
"""
import argparse
import os
import re
import subprocess
import sys
import time
from dataclasses import dataclass, field

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TREE = os.path.join(ROOT, "build", "mutants", "tree")
# A mutant whose tests have not ended after this long counts as killed (it hangs them).
TEST_LIMIT_SECONDS = 1800
# The Windows faults are seen in both savers, the 32-bit and the 64-bit one.
WINDOWS_PRESETS = ["windows", "windows64"]


@dataclass
class mutant:
    id: str
    file: str = ""
    before: str = ""
    after: str = ""
    breaks: str = ""
    tests: str = ""
    equivalent: str = ""
    line: int = 0
    result: str = ""
    seconds: float = 0.0
    detail: list = field(default_factory=list)


def read_table(path):
    """Records of `key: value` lines, separated by blank lines; `#` starts a comment line."""
    mutants = []
    current = None
    with open(path, encoding="utf-8") as table:
        for number, raw in enumerate(table, 1):
            line = raw.rstrip("\n")
            if line.startswith("#"):
                continue
            if not line.strip():
                current = None
                continue
            key, sep, value = line.partition(":")
            key = key.strip()
            if not sep or key not in ("id", "file", "before", "after", "breaks", "tests", "equivalent"):
                sys.exit(f"{path}:{number}: expected `key: value` with a known key, got: {line}")
            value = value[1:] if value.startswith(" ") else value
            if key == "id":
                current = mutant(id=value.strip(), line=number)
                mutants.append(current)
            elif current is None:
                sys.exit(f"{path}:{number}: a record starts with its id")
            else:
                setattr(current, key, value)
    for m in mutants:
        missing = [k for k in ("file", "before", "after", "breaks", "tests") if not getattr(m, k)]
        if missing and not (m.equivalent and missing == ["tests"]):
            sys.exit(f"{path}:{m.line}: mutant {m.id} lacks {', '.join(missing)}")
    ids = [m.id for m in mutants]
    duplicates = {i for i in ids if ids.count(i) > 1}
    if duplicates:
        sys.exit(f"{path}: ids used twice: {', '.join(sorted(duplicates))}")
    return mutants


def run(argv, cwd, limit=None, quiet=True):
    """Runs argv at a lower priority; returns (status, output). A timeout is status None."""
    try:
        # Tests print what they were given, which need not be UTF-8.
        done = subprocess.run(["nice", "-n", "15"] + argv, cwd=cwd, timeout=limit, encoding="utf-8",
                              errors="replace", stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        return done.returncode, done.stdout
    except subprocess.TimeoutExpired as expired:
        output = expired.stdout or ""
        return None, output if isinstance(output, str) else output.decode(errors="replace")


def git(*argv, cwd=ROOT):
    return subprocess.run(["git"] + list(argv), cwd=cwd, check=True, text=True,
                          stdout=subprocess.PIPE).stdout.strip()


def prepare_tree(commit):
    """The worktree at the commit, its tracked files as committed; its build folders stay."""
    if not os.path.isdir(TREE):
        os.makedirs(os.path.dirname(TREE), exist_ok=True)
        git("worktree", "add", "--detach", TREE, commit)
    else:
        git("checkout", "--detach", "--force", commit, cwd=TREE)
        git("reset", "--hard", commit, cwd=TREE)


def needs_windows(m):
    return m.file.startswith(("src/platform/win32/", "src/programs/scr/")) or "wine" in m.tests or "windows" in m.tests


def compiled(m):
    return m.file.endswith((".cpp", ".h", ".txt"))


def build(preset):
    status, output = run(["cmake", "--build", "--preset", preset], TREE)
    return status == 0, output


def configure(presets):
    for preset in presets:
        status, output = run(["cmake", "--preset", preset], TREE)
        if status != 0:
            sys.exit(f"configuring {preset} in {TREE} failed:\n{output}")
        ok, output = build(preset)
        if not ok:
            sys.exit(f"the unmutated tree does not build ({preset}):\n{output[-3000:]}")


def run_mutant(m):
    path = os.path.join(TREE, m.file)
    if not os.path.isfile(path):
        m.result = "stale"
        m.detail.append(f"{m.file} does not exist")
        return
    with open(path, encoding="utf-8") as f:
        original = f.read()
    found = original.count(m.before)
    if found != 1:
        m.result = "stale" if found == 0 else "ambiguous"
        m.detail.append(f"the text before is found {found} times in {m.file}")
        return
    started = time.monotonic()
    try:
        with open(path, "w", encoding="utf-8") as f:
            f.write(original.replace(m.before, m.after))
        if compiled(m):
            for preset in (["native"] + WINDOWS_PRESETS if needs_windows(m) else ["native"]):
                ok, output = build(preset)
                if not ok:
                    m.result = "unbuilt"
                    m.detail.append(output[-2000:])
                    return
        argv = ["ctest", "--preset", "native", "--no-tests=error", "--timeout", "900"] + m.tests.split()
        status, output = run(argv, TREE, TEST_LIMIT_SECONDS)
        if status == 0:
            m.result = "survived"
        else:
            m.result = "killed"
            failed = re.findall(r"^\s*\d+ - (\S+)", output, re.M)
            m.detail.append("timed out" if status is None else ", ".join(failed) or output[-500:])
    finally:
        with open(path, "w", encoding="utf-8") as f:
            f.write(original)
        m.seconds = time.monotonic() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--table", default=os.path.join(ROOT, "scripts", "mutants.table"))
    parser.add_argument("--only", help="comma-separated ids of the mutants to run")
    parser.add_argument("--list", action="store_true", help="print the table and stop")
    options = parser.parse_args()

    mutants = read_table(options.table)
    if options.only:
        wanted = set(options.only.split(","))
        unknown = wanted - {m.id for m in mutants}
        if unknown:
            sys.exit(f"no such mutants: {', '.join(sorted(unknown))}")
        mutants = [m for m in mutants if m.id in wanted]
    if options.list:
        for m in mutants:
            print(f"{m.id:32} {m.file:48} {m.breaks}")
        return 0

    commit = git("rev-parse", "HEAD")
    if git("status", "--porcelain", "--untracked-files=no"):
        print("note: the mutants run on the last commit; uncommitted changes are left out", file=sys.stderr)
    prepare_tree(commit)
    to_run = [m for m in mutants if not m.equivalent]
    presets = ["native"] + (WINDOWS_PRESETS if any(needs_windows(m) for m in to_run) else [])
    print(f"building {', '.join(presets)} in {TREE} at {commit[:12]}", flush=True)
    configure(presets)

    for number, m in enumerate(mutants, 1):
        if m.equivalent:
            m.result = "equivalent"
        else:
            run_mutant(m)
        print(f"[{number}/{len(mutants)}] {m.id}: {m.result} ({m.seconds:.0f} s)"
              + (f"  {m.detail[0].splitlines()[0] if m.detail[0] else ''}" if m.detail else ""), flush=True)

    print()
    print(f"{'mutant':32} {'result':10} {'file':46} what it breaks")
    for m in mutants:
        print(f"{m.id:32} {m.result:10} {m.file:46} {m.breaks}")
        if m.result == "equivalent":
            print(f"{'':32} {'':10} {'':46} equivalent: {m.equivalent}")
    counts = {r: sum(1 for m in mutants if m.result == r)
              for r in ("killed", "survived", "equivalent", "stale", "ambiguous", "unbuilt")}
    print()
    print(", ".join(f"{n} {r}" for r, n in counts.items() if n))
    scored = counts["killed"] + counts["survived"]
    if scored:
        print(f"score: {counts['killed']} of {scored} killed, {100.0 * counts['killed'] / scored:.1f}%")
    broken = counts["stale"] + counts["ambiguous"] + counts["unbuilt"]
    if broken:
        print("stale, ambiguous or unbuilt mutants: the table needs fixing where the code moved")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
