#!/usr/bin/env python3
"""Runs every benchmark program and the whole-command figures of vxmark and
prints them as one table with their ratios: against the same-run baseline a
benchmark reports (a memory copy of the same bytes), between the tenfold
steps of a size series (1 k -> 10 k -> 100 k entities, ideally about 10),
and against a baseline: the figures saved in bench/baseline.json, or a
second build measured in the same run (--vs).

  bench/report.py [--build DIR] [--rounds N] [--filter REGEX] [--min-time S]
                  [--max-entities N] [--only-bench] [--timeout S]
                  [--baseline FILE | --vs OTHER_DIR [--vs-exclude REGEX]]
                  [--save-baseline FILE]

DIR is a release build folder (default build/release). Each round runs every
benchmark program once (one repetition of each benchmark, at least
--min-time seconds each, default 0.1) and then the whole-command figures;
a figure is the median of its rounds (default 3).

Paired comparison of two builds, e.g. this tree against main's:

  python3 bench/report.py --build build/release --vs ../main/build/release

runs each program and each whole command in this build and then in
OTHER_DIR, round by round, so that both see the same machine (its speed
drifts with the load). 'baseline' is then the other build's median and
'better' the median of the per-round ratios. Benchmarks the other build
lacks are not run there (their baseline shows '-'); a program that fails or
runs past --timeout seconds (default 300) is left out of the later rounds of
that build. With the default options it takes about three minutes here;
--filter REGEX (benchmarks and whole commands by name), --rounds 1,
--max-entities 10000 (no 100 k-entity documents) or --only-bench make it
shorter, and a slow old build may need --max-entities 10000.

--save-baseline FILE writes this build's medians for a later comparison
(bench/baseline.json holds those of main before the performance work, used
without --vs). Whole-command figures are taken with a fresh home and the
instant board (time factor 0) unless said.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen")


def programs_of(build):
    bench_dir = os.path.join(build, "bench")
    if not os.path.isdir(bench_dir):
        return []
    return [name for name in sorted(os.listdir(bench_dir))
            if name.startswith("bench_") and os.access(os.path.join(bench_dir, name), os.X_OK)
            and not os.path.isdir(os.path.join(bench_dir, name))]


def list_benchmarks(build, program, timeout):
    """Names of the program's benchmarks, or None when it does not answer."""
    try:
        out = subprocess.run([os.path.join(build, "bench", program), "--benchmark_list_tests"],
                             capture_output=True, text=True, env=ENV, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    if out.returncode != 0:
        return None
    return [line.strip() for line in out.stdout.splitlines() if line.startswith("BM_")]


def exact_filter(names):
    """A benchmark filter that selects exactly these names."""
    return "^(" + "|".join(re.escape(n) for n in names) + ")$"


def run_program(build, program, names, min_time, timeout):
    """Rows of one run of `program` limited to `names`; None on failure or time-out."""
    args = [os.path.join(build, "bench", program), "--benchmark_format=json",
            "--benchmark_filter=" + exact_filter(names), "--benchmark_min_time=%g" % min_time]
    try:
        out = subprocess.run(args, capture_output=True, text=True, env=ENV, timeout=timeout)
    except subprocess.TimeoutExpired:
        print("%s/%s: no answer within %d s, left out from now on" % (build, program, timeout), file=sys.stderr)
        return None
    if out.returncode != 0:
        print("%s/%s failed: %s" % (build, program, out.stderr.strip()[-300:]), file=sys.stderr)
        return None
    text = out.stdout[out.stdout.find("{"):] if "{" in out.stdout else ""
    try:
        data = json.loads(text) if text else {}
    except ValueError:
        print("%s/%s: unreadable output" % (build, program), file=sys.stderr)
        return None
    return [b for b in data.get("benchmarks", []) if b.get("run_type") != "aggregate"]


def row_name(b):
    return b["name"] + (" " + b["label"] if b.get("label") else "")


def main_figure(b):
    """(value, unit, higher_is_better) of one benchmark row."""
    for key, unit in (("records_per_s", "records/s"), ("marks_per_s", "marks/s")):
        if key in b:
            return b[key], unit, True
    return b.get("real_time", 0.0), b.get("time_unit", "ns"), False


def entity_count(name):
    """Entities of a document benchmark (BM_Document_<what>/<kind>/<count>/...), else None."""
    m = re.match(r"BM_Document_\w+/\d+/(\d+)/", name)
    return int(m.group(1)) if m else None


class Mark:
    """One vxmark mark of a copy of `doc` in a home of its own, started at
    once; result() waits for it: wall seconds, board waiting seconds, peak
    memory (KB), or None when it fails or runs past the time-out."""

    def __init__(self, vxmark, doc, count, time_factor, work, timeout):
        self.vxmark, self.doc, self.timeout = vxmark, doc, timeout
        self.dir = tempfile.mkdtemp(prefix="mark-", dir=work)
        home = os.path.join(self.dir, "home")
        os.makedirs(home)
        with open(os.path.join(ROOT, "examples", "board.json")) as f:
            board = json.load(f)
        board["timeFactor"] = time_factor
        with open(os.path.join(home, "board.json"), "w") as f:
            json.dump(board, f)
        copy = os.path.join(self.dir, "mark.vxdoc")
        shutil.copy(doc, copy)
        self.out = open(os.path.join(self.dir, "out.txt"), "w+")
        self.start = time.monotonic()
        self.child = subprocess.Popen([vxmark, "mark", copy, "--count", str(count)], stdout=self.out,
                                      stderr=subprocess.DEVNULL, env=dict(ENV, VX_HOME=home))

    def result(self):
        try:
            deadline = self.start + self.timeout
            while True:
                pid, status, usage = os.wait4(self.child.pid, os.WNOHANG)  # this child's own figures
                if pid:
                    break
                if time.monotonic() > deadline:
                    self.child.kill()
                    self.child.wait()
                    print("%s: no end within %d s" % (self.vxmark, self.timeout), file=sys.stderr)
                    return None
                time.sleep(0.005)
            wall = time.monotonic() - self.start
            self.out.seek(0)
            text = self.out.read()
            waited = re.search(r"board waited for data: ([0-9.]+) s", text)
            after = re.search(r"([0-9.]+) ms per mark after the first", text)
        finally:
            self.out.close()
            shutil.rmtree(self.dir, ignore_errors=True)
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            print("%s mark %s failed" % (self.vxmark, os.path.basename(self.doc)), file=sys.stderr)
            return None
        self.after_first_ms = float(after.group(1)) if after else None
        return wall, float(waited.group(1)) if waited else float("nan"), usage.ru_maxrss


class Commands:
    """Whole-command figures of vxmark: marks per second and board waiting on
    the example plate, waiting at real time, wall time and peak memory of
    large documents. The large documents are written once per report."""

    REAL_TIME = "vxmark plate 30 marks, real time: board waiting in all"
    REAL_TIME_AFTER_FIRST = "vxmark plate 30 marks, real time: board waiting per mark after the first"
    PROBE = "fdatasync probe, this disk"
    PLATE_WAIT = "vxmark plate 1000 marks, instant board: board waiting per mark"
    PLATE_WAIT_PROBES = "vxmark plate 1000 marks, instant board: board waiting per mark less 0.05 ms, in fdatasyncs"

    def __init__(self, work, max_entities, pattern, timeout):
        self.work = work
        self.max_entities = max_entities
        self.pattern = pattern
        self.timeout = timeout
        self.documents = {}
        self.plate = os.path.join(ROOT, "examples", "plate.vxdoc")

    def wanted(self, name):
        return not self.pattern or re.search(self.pattern, name)

    @staticmethod
    def vxmark(build):
        return os.path.join(build, "apps", "vxmark", "vxmark")

    def document(self, kind, n):
        key = (kind, n)
        if key not in self.documents:
            doc = os.path.join(self.work, "%s-%d.vxdoc" % key)
            subprocess.run([sys.executable, os.path.join(HERE, "documents", "make-large-document.py"), kind,
                            str(n), doc], check=True)
            self.documents[key] = doc
        return self.documents[key]

    def start_real_time(self, build):
        """The real-time marks wait on the board's motion far more than they
        compute (about half a second a mark): they run beside the rest of a
        round. The answer goes to real_time_figures()."""
        if not (self.wanted(self.REAL_TIME) or self.wanted(self.REAL_TIME_AFTER_FIRST)):
            return None
        return Mark(self.vxmark(build), self.plate, 30, 1.0, self.work, self.timeout)

    def real_time_figures(self, started):
        run = started.result() if started else None
        if not run:
            return {}
        figures = {self.REAL_TIME: (run[1] * 1000, "ms", False)}
        if started.after_first_ms is not None:  # builds that report it
            figures[self.REAL_TIME_AFTER_FIRST] = (started.after_first_ms, "ms", False)
        return figures

    def probe(self):
        """The median time of an fdatasync of a small write on the disk the
        marks write to (the progress journal's and the history's), in ms:
        taken beside each build's plate run, as the disk's speed drifts with
        the other work on the machine."""
        fd, path = tempfile.mkstemp(dir=self.work)
        try:
            times = []
            for _ in range(200):
                os.pwrite(fd, b"p" * 64, 0)
                start = time.perf_counter()
                os.fdatasync(fd)
                times.append(time.perf_counter() - start)
        finally:
            os.close(fd)
            os.unlink(path)
        return median(times) * 1000

    def figures(self, build):
        """name -> (value, unit, higher_is_better) of this build's vxmark,
        the real-time marks apart."""
        vxmark = self.vxmark(build)
        figures = {}
        names = ("vxmark plate 1000 marks, instant board: marks/s", self.PLATE_WAIT, self.PLATE_WAIT_PROBES,
                 self.PROBE)
        if any(self.wanted(n) for n in names):
            probe = self.probe()
            figures[self.PROBE] = (probe, "ms", False)
            run = Mark(vxmark, self.plate, 1000, 0.0, self.work, self.timeout).result()
            if run:
                figures[names[0]] = (1000 / run[0], "marks/s", True)
                figures[self.PLATE_WAIT] = (run[1] * 1000 / 1000, "ms", False)
                # The goal: at most 2 fdatasyncs (+ 0.05 ms) of this disk per mark.
                figures[self.PLATE_WAIT_PROBES] = ((run[1] - 0.05e-3 * 1000) / (probe / 1000) / 1000, "x", False)
        for kind in ("text", "path"):
            for n in (n for n in (10000, 100000) if n <= self.max_entities):
                wall_name = "vxmark mark %s %dk entities: wall" % (kind, n // 1000)
                peak_name = "vxmark mark %s %dk entities: peak memory per entity" % (kind, n // 1000)
                if not (self.wanted(wall_name) or self.wanted(peak_name)):
                    continue
                run = Mark(vxmark, self.document(kind, n), 1, 0.0, self.work, self.timeout).result()
                if run:
                    figures[wall_name] = (run[0] * 1000, "ms", False)
                    figures[peak_name] = (run[2] * 1024.0 / n, "B", False)
        return figures


def fmt(v):
    if v != v:
        return "-"
    if abs(v) >= 1e6:
        return "%.1f M" % (v / 1e6)
    if abs(v) >= 1e3:
        return "%.1f k" % (v / 1e3)
    if abs(v) >= 10:
        return "%.1f" % v
    return "%.3f" % v


def median(values):
    values = sorted(values)
    n = len(values)
    return values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2.0


def main():
    parser = argparse.ArgumentParser(description="Benchmark table with ratios (see the head of this file).")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--baseline", default=os.path.join(HERE, "baseline.json"),
                        help="saved figures to compare with when there is no --vs")
    parser.add_argument("--save-baseline", metavar="FILE")
    parser.add_argument("--only-bench", action="store_true", help="no whole-command figures")
    parser.add_argument("--filter", default="", help="only figures whose name matches this regular expression")
    parser.add_argument("--vs", metavar="OTHER_DIR",
                        help="a second build measured in the same run, in turn with this one")
    parser.add_argument("--vs-exclude", default="", metavar="REGEX",
                        help="benchmarks left out of the --vs build")
    parser.add_argument("--rounds", type=int, default=3, help="rounds; each figure is the median of its rounds")
    parser.add_argument("--min-time", type=float, default=0.1,
                        help="seconds each benchmark runs at least per round (fixed iteration counts excepted)")
    parser.add_argument("--max-entities", type=int, default=100000,
                        help="largest document of the document benchmarks and whole commands")
    parser.add_argument("--timeout", type=int, default=300,
                        help="seconds a benchmark program or a command may take before it is left out")
    a = parser.parse_args()
    for folder in [a.build] + ([a.vs] if a.vs else []):
        if not os.path.isdir(os.path.join(folder, "bench")):
            parser.error("%s: not a build folder (no bench/ in it)" % folder)
    rounds = max(a.rounds, 1)
    builds = [a.build] + ([a.vs] if a.vs else [])

    def selected(name):
        if a.filter and not re.search(a.filter, name):
            return False
        n = entity_count(name)
        return n is None or n <= a.max_entities

    # Which benchmarks each build runs: the other build only those this one
    # runs too, so that every figure it gives has a pair.
    plan = {build: {} for build in builds}  # build -> program -> [names]
    for program in programs_of(a.build):
        names = [n for n in (list_benchmarks(a.build, program, a.timeout) or []) if selected(n)]
        if not names:
            continue
        plan[a.build][program] = names
        if a.vs:
            theirs = set(list_benchmarks(a.vs, program, a.timeout) or []) if program in programs_of(a.vs) else set()
            common = [n for n in names if n in theirs and not (a.vs_exclude and re.search(a.vs_exclude, n))]
            if common:
                plan[a.vs][program] = common

    # build -> name -> [(round, value)]; units and directions from this build.
    values = {build: {} for build in builds}
    kinds = {}    # name -> (unit, higher_is_better)
    extra = {}    # name -> same-run ratio -> [values per round]
    order = []    # names in the order first seen

    def note(build, r, name, value, unit, higher):
        if name not in kinds:
            order.append(name)
            kinds[name] = (unit, higher)
        values[build].setdefault(name, []).append((r, value))

    work = tempfile.mkdtemp(prefix="vxbench-")
    started = time.monotonic()
    load_start = os.getloadavg()
    try:
        commands = Commands(work, a.max_entities, a.filter, a.timeout)
        for r in range(rounds):
            print("round %d of %d (%.0f s)" % (r + 1, rounds, time.monotonic() - started), file=sys.stderr)
            real_time = {build: commands.start_real_time(build) for build in builds} if not a.only_bench else {}
            for program in list(plan[a.build]):
                for build in builds:
                    names = plan[build].get(program)
                    if not names:
                        continue
                    rows = run_program(build, program, names, a.min_time, a.timeout)
                    if rows is None:
                        del plan[build][program]
                        continue
                    for b in rows:
                        name = row_name(b)
                        value, unit, higher = main_figure(b)
                        note(build, r, name, value, unit, higher)
                        if build == a.build:
                            for k in b:
                                if k.endswith("_vs_copy"):
                                    extra.setdefault(name, {}).setdefault(k, []).append(b[k])
            if not a.only_bench:
                for build in builds:
                    for name, (value, unit, higher) in commands.figures(build).items():
                        note(build, r, name, value, unit, higher)
                for build in builds:
                    for name, (value, unit, higher) in commands.real_time_figures(real_time[build]).items():
                        note(build, r, name, value, unit, higher)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    figures = {name: median([v for _, v in values[a.build][name]]) for name in order if name in values[a.build]}

    # Tenfold steps of size series: same name with /1000/ -> /10000/ -> /100000/
    # (whole commands: 10k -> 100k).
    tenfold = {}
    for name in figures:
        for small, big in (("/1000/", "/10000/"), ("/10000/", "/100000/"),
                           (" 10k entities: wall", " 100k entities: wall")):
            bigger = name.replace(small, big)
            if small in name and bigger in figures and figures[name] > 0 and figures[bigger] > 0:
                v, w = figures[name], figures[bigger]
                # Cost ratio: time and memory grow, a rate shrinks.
                tenfold[bigger] = (v / w) if kinds[name][1] else (w / v)

    if a.save_baseline:
        with open(a.save_baseline, "w") as f:
            json.dump(figures, f, indent=1, sort_keys=True)

    def better(ours, theirs, higher):
        if not theirs or not ours:
            return None
        return ours / theirs if higher else theirs / ours

    baseline, ratio = {}, {}
    if a.vs:
        for name in figures:
            pairs = dict(values[a.vs].get(name, []))
            if not pairs:
                continue
            baseline[name] = median(list(pairs.values()))
            # Paired: each round's ratio, then their median.
            per_round = [better(v, pairs[r], kinds[name][1]) for r, v in values[a.build][name] if r in pairs]
            per_round = [x for x in per_round if x is not None]
            if per_round:
                ratio[name] = median(per_round)
    elif a.baseline and os.path.exists(a.baseline):
        with open(a.baseline) as f:
            try:
                saved = json.load(f)
            except ValueError:
                saved = {}
                print("%s: not a baseline, ignored" % a.baseline, file=sys.stderr)
        for name in figures:
            if name in saved:
                baseline[name] = saved[name]
                b = better(figures[name], saved[name], kinds[name][1])
                if b is not None:
                    ratio[name] = b

    load_end = os.getloadavg()
    print("%s; %d round(s) in %.0f s, medians; load average (1 min) %.1f at the start, %.1f at the end on %d cores%s" % (
        a.build, rounds, time.monotonic() - started, load_start[0], load_end[0], os.cpu_count() or 0,
        (", in turn with " + a.vs + " ('better': median of the paired ratios)") if a.vs else
        (", baseline " + a.baseline if baseline else "")))
    width = max(len(n) for n in figures) if figures else 10
    header = "%-*s %12s %-10s %12s %9s %9s  %s" % (width, "figure", "now", "unit", "baseline", "better", "tenfold",
                                                  "same-run baseline")
    print(header)
    print("-" * len(header))
    for name in figures:
        unit, _ = kinds[name]
        base = baseline.get(name)
        print("%-*s %12s %-10s %12s %9s %9s  %s" % (
            width, name, fmt(figures[name]), unit, fmt(base) if base is not None else "-",
            ("%.2f x" % ratio[name]) if name in ratio else "",
            ("%.1f" % tenfold[name]) if name in tenfold else "",
            ", ".join("%s %.0f x" % (k.replace("_vs_copy", " vs copy"), median(v))
                      for k, v in extra.get(name, {}).items())))
    if a.vs:
        missing = [n for n in figures if n not in baseline]
        if missing:
            print("\nnot measured in %s (absent there, excluded or failed): %d figure(s)" % (a.vs, len(missing)))
    print("\n'better': how many times better than the baseline (above 1: better). 'tenfold': cost of the"
          "\nstep from a tenth of the size (about 10 is linear).")


main()
