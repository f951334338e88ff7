#!/usr/bin/env python3
"""Runs every benchmark program and the whole-command figures of vxmark and
prints them as one table with their ratios: against the same-run baseline a
benchmark reports (a memory copy of the same bytes), between the tenfold
steps of a size series (1 k -> 10 k -> 100 k entities, ideally about 10),
and against the figures saved in bench/baseline.json (before/after).

  bench/report.py [--build DIR] [--save-baseline FILE] [--baseline FILE]
                  [--vs BASEDIR [--rounds N]] [--only-bench] [--filter REGEX]

DIR is a release build folder (default build/release). --save-baseline
writes this run's figures for a later comparison; --vs measures a baseline
build in the same run, round by round in turn with this one (paired, as the
machine's speed drifts), and compares medians. Whole-command figures are
taken with a fresh home and the instant board (time factor 0) unless said.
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


def run_benchmarks(build, pattern, repetitions=1, exclude=""):
    rows = []
    bench_dir = os.path.join(build, "bench")
    for name in sorted(os.listdir(bench_dir)):
        path = os.path.join(bench_dir, name)
        if not name.startswith("bench_") or not os.access(path, os.X_OK) or os.path.isdir(path):
            continue
        args = [path, "--benchmark_format=json"]
        if pattern:
            args.append("--benchmark_filter=" + pattern)
        elif exclude:
            args.append("--benchmark_filter=-" + exclude)
        if repetitions > 1:
            args += ["--benchmark_repetitions=%d" % repetitions, "--benchmark_report_aggregates_only=true"]
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        out = subprocess.run(args, capture_output=True, text=True, env=env)
        if out.returncode != 0:
            print("%s failed: %s" % (name, out.stderr.strip()[-300:]), file=sys.stderr)
            continue
        text = out.stdout[out.stdout.find("{"):] if "{" in out.stdout else ""
        try:
            data = json.loads(text) if text else {}
        except ValueError:
            print("%s: unreadable output" % name, file=sys.stderr)
            continue
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") != "median":
                    continue
                b = dict(b, name=b["run_name"])
            rows.append(b)
    return rows


def main_figure(b):
    """(value, unit, higher_is_better) of one benchmark row."""
    for key, unit in (("records_per_s", "records/s"), ("marks_per_s", "marks/s")):
        if key in b:
            return b[key], unit, True
    t = b.get("real_time", 0.0)
    unit = b.get("time_unit", "ns")
    return t, unit, False


def vxmark_figures(build, max_entities, rounds=1):
    """Whole-command figures: marks per second and board waiting on the
    example plate, zero waiting at real time, peak memory of large documents."""
    vxmark = os.path.join(build, "apps", "vxmark", "vxmark")
    figures = {}
    work = tempfile.mkdtemp(prefix="vxbench-")
    try:
        def home(time_factor):
            h = os.path.join(work, "home-%s" % time_factor)
            os.makedirs(h, exist_ok=True)
            with open(os.path.join(ROOT, "examples", "board.json")) as f:
                board = json.load(f)
            board["timeFactor"] = time_factor
            with open(os.path.join(h, "board.json"), "w") as f:
                json.dump(board, f)
            return h

        def mark(doc, count, time_factor):
            """Wall seconds, board waiting seconds, peak memory (KB) of one vxmark mark."""
            copy = os.path.join(work, "mark.vxdoc")
            shutil.copy(doc, copy)
            start = time.monotonic()
            with open(os.path.join(work, "out.txt"), "w+") as out:
                child = subprocess.Popen([vxmark, "mark", copy, "--count", str(count)], stdout=out,
                                         stderr=subprocess.DEVNULL,
                                         env=dict(os.environ, VX_HOME=home(time_factor), QT_QPA_PLATFORM="offscreen"))
                _, _, usage = os.wait4(child.pid, 0)  # this child's own figures
                wall = time.monotonic() - start
                out.seek(0)
                waited = re.search(r"board waited for data: ([0-9.]+) s", out.read())
            return wall, float(waited.group(1)) if waited else float("nan"), usage.ru_maxrss

        plate = os.path.join(ROOT, "examples", "plate.vxdoc")
        runs = sorted(mark(plate, 1000, 0.0)[:2] for _ in range(rounds))
        wall, waited = runs[len(runs) // 2]
        figures["vxmark plate 1000 marks, instant board: marks/s"] = (1000 / wall, "marks/s", True)
        figures["vxmark plate 1000 marks, instant board: board waiting per mark"] = (waited * 1000 / 1000, "ms", False)
        wall, waited, _ = mark(plate, 100, 1.0)
        figures["vxmark plate 100 marks, real time: board waiting in all"] = (waited * 1000, "ms", False)
        for kind in ("text", "path"):
            for n in (n for n in (10000, 100000) if n <= max_entities):
                doc = os.path.join(work, "%s-%d.vxdoc" % (kind, n))
                subprocess.run([sys.executable, os.path.join(HERE, "documents", "make-large-document.py"), kind,
                                str(n), doc], check=True)
                wall, _, peak = mark(doc, 1, 0.0)
                figures["vxmark mark %s %dk entities: wall" % (kind, n // 1000)] = (wall * 1000, "ms", False)
                figures["vxmark mark %s %dk entities: peak memory per entity" % (kind, n // 1000)] = (
                    peak * 1024.0 / n, "B", False)
    finally:
        shutil.rmtree(work, ignore_errors=True)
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--baseline", default=os.path.join(HERE, "baseline.json"))
    parser.add_argument("--save-baseline")
    parser.add_argument("--only-bench", action="store_true")
    parser.add_argument("--filter", default="")
    parser.add_argument("--vs", help="a baseline build folder measured in the same run, in turn with this one")
    parser.add_argument("--rounds", type=int, default=3, help="turns of this build and the --vs build")
    parser.add_argument("--vs-exclude", default="/100000/",
                        help="benchmarks left out of the --vs build (too slow there)")
    parser.add_argument("--max-entities", type=int, default=100000,
                        help="largest whole-command document (a slow baseline build may need 10000)")
    a = parser.parse_args()

    figures = {}   # name -> (value, unit, higher_is_better)
    extra = {}     # name -> same-run ratio text
    paired = {}    # name -> [baseline values], from --vs

    def collect(build, into, exclude=""):
        for b in run_benchmarks(build, a.filter, 3, exclude):
            name = b["name"] + (" " + b["label"] if b.get("label") else "")
            into.setdefault(name, []).append(b)

    rounds = a.rounds if a.vs else 1
    ours, theirs, commands_ours, commands_theirs = {}, {}, [], []
    for _ in range(rounds):
        collect(a.build, ours)
        if a.vs:
            collect(a.vs, theirs, "" if a.filter else a.vs_exclude)
    if not a.only_bench:
        for _ in range(rounds):
            commands_ours.append(vxmark_figures(a.build, a.max_entities))
            if a.vs:
                commands_theirs.append(vxmark_figures(a.vs, min(a.max_entities, 10000)))

    def median(values):
        values = sorted(values)
        return values[len(values) // 2]

    for name, rows in ours.items():
        value, unit, higher = main_figure(rows[0])
        figures[name] = (median([main_figure(r)[0] for r in rows]), unit, higher)
        ratios = ["%s %.0f x" % (k.replace("_vs_copy", " vs copy"), median([r[k] for r in rows]))
                  for k in rows[0] if k.endswith("_vs_copy")]
        if ratios:
            extra[name] = ", ".join(ratios)
        if name in theirs:
            paired[name] = [main_figure(r)[0] for r in theirs[name]]
    for name in (commands_ours[0] if commands_ours else {}):
        _, unit, higher = commands_ours[0][name]
        figures[name] = (median([c[name][0] for c in commands_ours if name in c]), unit, higher)
        if commands_theirs and name in commands_theirs[0]:
            paired[name] = [c[name][0] for c in commands_theirs if name in c]

    # Tenfold steps of size series: same name with /1000/ -> /10000/ -> /100000/.
    tenfold = {}
    for name in figures:
        for small, big in (("/1000/", "/10000/"), ("/10000/", "/100000/")):
            if small in name:
                bigger = name.replace(small, big)
                if bigger in figures and figures[name][0] > 0:
                    v, _, higher = figures[name]
                    w = figures[bigger][0]
                    # Cost ratio: time grows, a rate shrinks.
                    tenfold[bigger] = (v / w) if higher else (w / v)

    if a.save_baseline:
        with open(a.save_baseline, "w") as f:
            json.dump({k: v[0] for k, v in figures.items()}, f, indent=1, sort_keys=True)
    print("%s; %d round(s), benchmark figures are medians of 3 repetitions%s" % (
        a.build, rounds, (", in turn with " + a.vs) if a.vs else ""))

    baseline = {}
    if a.vs:
        baseline = {name: median(values) for name, values in paired.items()}
    elif a.baseline and os.path.exists(a.baseline):
        with open(a.baseline) as f:
            try:
                baseline = json.load(f)
            except ValueError:
                print("%s: not a baseline, ignored" % a.baseline, file=sys.stderr)

    width = max(len(n) for n in figures) if figures else 10
    header = "%-*s %12s %-10s %12s %9s %9s  %s" % (width, "figure", "now", "unit", "baseline", "better", "tenfold",
                                                  "same-run baseline")
    print(header)
    print("-" * len(header))
    for name in figures:
        v, unit, higher = figures[name]
        base = baseline.get(name)
        better = ""
        if base:
            better = "%.2f x" % ((v / base) if higher else (base / v if v else float("inf")))
        print("%-*s %12s %-10s %12s %9s %9s  %s" % (width, name, fmt(v), unit, fmt(base) if base else "-", better,
                                                    ("%.1f" % tenfold[name]) if name in tenfold else "",
                                                    extra.get(name, "")))
    print("\n'better': how many times better than the saved baseline (above 1: better). 'tenfold': cost of the"
          "\nstep from a tenth of the size (about 10 is linear).")


main()
