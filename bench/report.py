#!/usr/bin/env python3
"""Runs every benchmark program and the whole-command figures of vxmark and
prints them as one table with their ratios: against the same-run baseline a
benchmark reports (a memory copy of the same bytes), between the tenfold
steps of a size series (1 k -> 10 k -> 100 k entities, ideally about 10),
and against the figures saved in bench/baseline.json (before/after).

  bench/report.py [--build DIR] [--save-baseline FILE] [--baseline FILE]
                  [--only-bench] [--filter REGEX]

DIR is a release build folder (default build/release). --save-baseline
writes this run's figures for a later comparison. Whole-command figures are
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


def run_benchmarks(build, pattern):
    rows = []
    bench_dir = os.path.join(build, "bench")
    for name in sorted(os.listdir(bench_dir)):
        path = os.path.join(bench_dir, name)
        if not name.startswith("bench_") or not os.access(path, os.X_OK) or os.path.isdir(path):
            continue
        args = [path, "--benchmark_format=json"]
        if pattern:
            args.append("--benchmark_filter=" + pattern)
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
                continue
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


def vxmark_figures(build, max_entities):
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
        wall, waited, _ = mark(plate, 1000, 0.0)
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
    parser.add_argument("--max-entities", type=int, default=100000,
                        help="largest whole-command document (a slow baseline build may need 10000)")
    a = parser.parse_args()

    figures = {}   # name -> (value, unit, higher_is_better)
    extra = {}     # name -> same-run ratio text
    for b in run_benchmarks(a.build, a.filter):
        name = b["name"] + (" " + b["label"] if b.get("label") else "")
        figures[name] = main_figure(b)
        ratios = ["%s %.0f x" % (k.replace("_vs_copy", " vs copy"), v) for k, v in b.items() if k.endswith("_vs_copy")]
        if ratios:
            extra[name] = ", ".join(ratios)
    if not a.only_bench:
        figures.update(vxmark_figures(a.build, a.max_entities))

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

    baseline = {}
    if a.baseline and os.path.exists(a.baseline):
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
