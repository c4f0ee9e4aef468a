#!/usr/bin/env python3
"""Builds matchcount in Release, times it against its peers with hyperfine on two pinned CPUs,
prints a table of medians and ratios, and plots time against n into docs/scaling.png.

    python3 bench/run.py [--rounds R] [--cpus 0,1] [--wide-cpus 0-7] [--no-plot] [--shapes-only]
                         [--sweep-only] [--idle-only] [--baseline BINARY]

The shapes table times matchcount against `wc -l` on the same file, for inputs of 10^7 pairs of
several shapes, on the two CPUs, on eight for the uniform one, and through a pipe from `cat`.
The sweep times both on the uniform file on 2, 4, 8 and every CPU, from the file and through a
pipe, and plots time against CPUs into docs/cpus.png and docs/cpus-pipe.png. The runs after
idling time both on the uniform file with the machine idle for a few seconds before each run.
With --baseline, it times another build of matchcount in the same rounds too, such as the one
before a change, and gives the ratio of the two, in the shapes table and the runs after idling.

Each comparison runs in R rounds; a round is one hyperfine call that times every command of the
comparison twice, and the order of the commands alternates from round to round, so that a burst
of load from elsewhere falls on both. The table gives the median of all runs. Peak memory is the
largest resident set of one run.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-bench")
DATA = os.path.join(ROOT, "bench", "data")
RANGE = 10_000_000
# Seconds of sleep before each run after idling: longer than the two seconds that the guest of
# this machine's host waits before it hands freed memory back.
IDLE = 4


def sh(*args, **kw):
    return subprocess.run(args, check=True, **kw)


def build():
    sh("cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
       stdout=subprocess.DEVNULL)
    sh("cmake", "--build", BUILD, "-j", stdout=subprocess.DEVNULL)


def input_file(n, shape="uniform"):
    """The input for length n, made once by the generator; returns its path and answer."""
    os.makedirs(DATA, exist_ok=True)
    path = os.path.join(DATA, f"n{n}.txt" if shape == "uniform" else f"{shape}-n{n}.txt")
    if not os.path.exists(path + ".answer"):
        with open(path, "wb") as out:
            done = sh(os.path.join(BUILD, "bench", "matchcount-generate"), str(n), str(RANGE),
                      "1", shape, stdout=out, stderr=subprocess.PIPE)
        with open(path + ".answer", "w") as answer:
            answer.write(done.stderr.decode().strip())
    with open(path + ".answer") as answer:
        return path, answer.read()


PEERS = {
    "matchcount": lambda: os.path.join(BUILD, "matchcount"),
    "wc -w": lambda: "wc -w",
    "wc -l": lambda: "wc -l",
    "cat": lambda: "cat",
    "quadratic scan": lambda: os.path.join(BUILD, "bench", "matchcount-quadratic"),
    "Python Counter": lambda: f"python3 {os.path.join(ROOT, 'bench', 'counter.py')}",
    "coreutils sort+comm": lambda: f"sh {os.path.join(ROOT, 'bench', 'coreutils.sh')}",
}


def time_pairs(pairs, rounds, runs, cpus, piped=False, idle=0):
    """Median wall time in seconds of each (named command, file) pair, alternating them; through
    a pipe from cat if piped; after `idle` seconds of sleep before each run if asked, with no
    warm-up."""
    times = {pair: [] for pair in pairs}
    for round_ in range(rounds):
        order = pairs if round_ % 2 == 0 else pairs[::-1]
        commands = [f"cat {path} | {PEERS[name]()}" if piped else f"{PEERS[name]()} < {path}"
                    for name, path in order]
        with tempfile.NamedTemporaryFile(suffix=".json") as report:
            # hyperfine warns of every command that takes under 5 ms, as the Linux binary does
            # on the example: its messages are shown only when it fails.
            waits = ["--prepare", f"sleep {idle}"] if idle else ["--warmup", "1"]
            done = subprocess.run(["taskset", "-c", cpus, "hyperfine", "--style", "none", *waits,
                                   "--runs", str(runs), "--export-json", report.name, *commands],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
            if done.returncode != 0:
                sys.stderr.write(done.stderr.decode())
                done.check_returncode()
            for pair, result in zip(order, json.load(open(report.name))["results"]):
                times[pair] += result["times"]
    return {pair: statistics.median(values) for pair, values in times.items()}


def time_commands(names, path, rounds, runs, cpus, piped=False, idle=0):
    """Median wall time in seconds of each named command on the file, alternating them; through
    a pipe from cat if piped; after `idle` seconds of sleep before each run if asked."""
    times = time_pairs([(name, path) for name in names], rounds, runs, cpus, piped, idle)
    return {name: times[(name, path)] for name in names}


def peak_memory(name, path, cpus):
    """Largest resident set, in MiB, of one run of the named command."""
    with open(path, "rb") as source:
        child = subprocess.Popen(["taskset", "-c", cpus, "sh", "-c", f"exec {PEERS[name]()}"],
                                 stdin=source, stdout=subprocess.DEVNULL)
        _, _, usage = os.wait4(child.pid, 0)
    return usage.ru_maxrss / 1024


def check_answer(path, answer):
    with open(path, "rb") as source:
        got = sh(PEERS["matchcount"](), stdin=source, stdout=subprocess.PIPE).stdout.decode()
    if got != answer:
        sys.exit(f"matchcount wrote {got!r} for {path}, expected {answer}")


COMPARISONS = [
    # (n, peer, what the goal is)
    (10_000_000, "wc -w", "matchcount at most 0.6 x the time"),
    (60_000, "quadratic scan", "matchcount at least 300 x faster"),
    (1_000_000, "Python Counter", "matchcount at least 40 x faster"),
    (1_000_000, "coreutils sort+comm", "matchcount at least 25 x faster"),
    (10, "cat", "matchcount at most 2 ms slower"),
]


def comparisons(rounds, cpus):
    rows = ["| n | peer | peer median | matchcount median | ratio | goal |",
            "|---:|---|---:|---:|---:|---|"]
    for n, peer, goal in COMPARISONS:
        path, answer = input_file(n)
        check_answer(path, answer)
        medians = time_commands(["matchcount", peer], path, rounds, 2, cpus)
        ours, theirs = medians["matchcount"], medians[peer]
        if peer == "cat":
            ratio = f"{(ours - theirs) * 1000:+.2f} ms"
        elif peer == "wc -w":
            ratio = f"{ours / theirs:.2f} x"
        else:
            ratio = f"{theirs / ours:.0f} x faster"
        rows.append(f"| {n:,} | {peer} | {theirs * 1000:.1f} ms | {ours * 1000:.1f} ms | {ratio} | "
                    f"{goal} |")
    path, _ = input_file(10_000_000)
    rows.append("")
    rows.append("| n | command | peak resident memory |")
    rows.append("|---:|---|---:|")
    for name in ("matchcount", "wc -w"):
        rows.append(f"| 10,000,000 | {name} | {peak_memory(name, path, cpus):.1f} MiB |")
    return "\n".join(rows)


SHAPES = [
    # (shape, CPUs: "two" or "wide", through a pipe, the goal for matchcount / wc -l)
    ("uniform", "two", False, 2.5),
    ("full", "two", False, 4.0),
    ("digits", "two", False, 4.0),
    ("one", "two", False, 4.0),
    ("sorted", "two", False, 4.0),
    ("crlf", "two", False, 4.0),
    ("padded", "two", False, 4.0),
    ("ends", "two", False, 4.0),
    ("uniform", "wide", False, 1.25),
    ("uniform", "two", True, 1.6),
]


def add_baseline_columns(rows):
    """The header of a table that times the baseline too."""
    rows[0] += " baseline median | matchcount / baseline |"
    rows[1] += "---:|---:|"


def baseline_cells(medians):
    """The baseline's median and matchcount's time against it, for a row."""
    return (f" {medians['baseline'] * 1000:.1f} ms | "
            f"{medians['matchcount'] / medians['baseline']:.3f} |")


def shapes(rounds, cpus, wide_cpus, baseline=False):
    n = 10_000_000
    rows = ["| input, n = 10^7 | size | CPUs | wc -l median | matchcount median | ratio | goal |",
            "|---|---:|---|---:|---:|---:|---:|"]
    if baseline:
        add_baseline_columns(rows)
    for shape, which, piped, goal in SHAPES:
        path, answer = input_file(n, shape)
        check_answer(path, answer)
        chosen = cpus if which == "two" else wide_cpus
        names = ["matchcount", "wc -l"] + (["baseline"] if baseline else [])
        medians = time_commands(names, path, rounds, 2, chosen, piped)
        ours, theirs = medians["matchcount"], medians["wc -l"]
        name = f"{shape}, through a pipe from cat" if piped else shape
        row = (f"| {name} | {os.path.getsize(path) / 1e6:.0f} MB | {chosen} | "
               f"{theirs * 1000:.1f} ms | {ours * 1000:.1f} ms | {ours / theirs:.1f} x | "
               f"at most {goal} x |")
        if baseline:
            row += baseline_cells(medians)
        rows.append(row)
    return "\n".join(rows)


def after_idle(rounds, cpus, wide_cpus, baseline=False):
    """matchcount against `wc -l` on the uniform file, each run after the machine has idled a
    while, as a user meets it between one run and the next: memory freed seconds before may be
    taken back by the host of a virtual machine, and is slow to fault in again."""
    path, answer = input_file(10_000_000)
    check_answer(path, answer)
    rows = ["| CPUs | idle before each run | wc -l median | matchcount median | ratio |",
            "|---|---:|---:|---:|---:|"]
    if baseline:
        add_baseline_columns(rows)
    names = ["matchcount", "wc -l"] + (["baseline"] if baseline else [])
    for chosen in (cpus, wide_cpus):
        medians = time_commands(names, path, rounds, 2, chosen, idle=IDLE)
        ours, theirs = medians["matchcount"], medians["wc -l"]
        row = (f"| {chosen} | {IDLE} s | {theirs * 1000:.1f} ms | {ours * 1000:.1f} ms | "
               f"{ours / theirs:.1f} x |")
        if baseline:
            row += baseline_cells(medians)
        rows.append(row)
    return "\n".join(rows)


def cpu_counts():
    """2, 4, 8 and every CPU this process may run on, as taskset lists of the first ones."""
    allowed = sorted(os.sched_getaffinity(0))
    counts = [k for k in (2, 4, 8) if k < len(allowed)] + [len(allowed)]
    return [(k, ",".join(str(c) for c in allowed[:k])) for k in counts]


def sweep(rounds, piped=False, plot=True):
    """matchcount against `wc -l` on the uniform file at each CPU count, with a plot of time
    against CPUs if asked. The last column is matchcount's time against its least on fewer CPUs: more
    CPUs should never be slower."""
    path, answer = input_file(10_000_000)
    check_answer(path, answer)
    rows = ["| CPUs | wc -l median | matchcount median | ratio | against fewer CPUs |",
            "|---:|---:|---:|---:|---:|"]
    points = []
    for count, cpus in cpu_counts():
        medians = time_commands(["matchcount", "wc -l"], path, rounds, 2, cpus, piped)
        ours, theirs = medians["matchcount"], medians["wc -l"]
        fewer = f"{ours / min(p[1] for p in points):.2f} x" if points else ""
        points.append((count, ours, theirs))
        rows.append(f"| {count} | {theirs * 1000:.1f} ms | {ours * 1000:.1f} ms | "
                    f"{ours / theirs:.2f} x | {fewer} |")
    if plot and shutil.which("gnuplot"):
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "cpus.dat"), "w") as data:
                for count, ours, theirs in points:
                    data.write(f"{count} {ours:.6f} {theirs:.6f}\n")
            name = "cpus-pipe.png" if piped else "cpus.png"
            how = "through a pipe from cat" if piped else "from a file"
            script = (f"set terminal pngcairo size 900,600\n"
                      f"set output '{os.path.join(ROOT, 'docs', name)}'\n"
                      f"set grid\nset key top right\nset yrange [0:*]\n"
                      f"set xlabel 'CPUs'\nset ylabel 'wall time (s)'\n"
                      f"set title 'Time against CPUs, n = 10^7 uniform in +-10^7, {how}'\n"
                      f"plot '{work}/cpus.dat' using 1:2 with linespoints title 'matchcount', "
                      f"'{work}/cpus.dat' using 1:3 with linespoints title 'wc -l'\n")
            sh("gnuplot", input=script.encode())
    return "\n".join(rows)


SCALING = {
    "matchcount": 10_000_000,
    "Python Counter": 10_000_000,
    "coreutils sort+comm": 10_000_000,
    "wc -w": 10_000_000,
    "quadratic scan": 60_000,
}


def scaling(cpus):
    sizes = [1_000, 3_000, 10_000, 30_000, 60_000, 100_000, 300_000, 1_000_000, 3_000_000,
             10_000_000]
    table = {}
    for n in sizes:
        path, _ = input_file(n)
        names = [name for name, largest in SCALING.items() if n <= largest]
        table[n] = time_commands(names, path, 2, 1, cpus)
    with tempfile.TemporaryDirectory() as work:
        columns = list(SCALING)
        with open(os.path.join(work, "times.dat"), "w") as data:
            for n in sizes:
                data.write(f"{n} " + " ".join(
                    f"{table[n][c]:.6f}" if c in table[n] else "NaN" for c in columns) + "\n")
        plots = ", ".join(f"'{work}/times.dat' using 1:{i + 2} with linespoints title '{c}'"
                          for i, c in enumerate(columns))
        script = (f"set terminal pngcairo size 900,600\n"
                  f"set output '{os.path.join(ROOT, 'docs', 'scaling.png')}'\n"
                  f"set logscale xy\nset grid\nset key top left\n"
                  f"set xlabel 'n (entries per list)'\nset ylabel 'wall time (s)'\n"
                  f"set title 'Time against n, values uniform in +-10,000,000, 2 CPUs'\n"
                  f"set format x '10^{{%L}}'\nplot {plots}\n")
        sh("gnuplot", input=script.encode())
    rows = ["| n | " + " | ".join(SCALING) + " |", "|---:|" + "---:|" * len(SCALING)]
    for n in sizes:
        rows.append(f"| {n:,} | " + " | ".join(
            f"{table[n][c] * 1000:.1f} ms" if c in table[n] else "" for c in SCALING) + " |")
    return "\n".join(rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=10, help="rounds per comparison")
    parser.add_argument("--cpus", default="0,1", help="the CPUs to pin to, for taskset")
    parser.add_argument("--wide-cpus", default="0-7", help="the CPUs for the wide runs")
    parser.add_argument("--no-plot", action="store_true", help="skip the plots")
    parser.add_argument("--shapes-only", action="store_true", help="only the shapes table")
    parser.add_argument("--baseline", help="another matchcount binary to time in the shapes table and after idling")
    parser.add_argument("--sweep-only", action="store_true",
                        help="only the sweep of CPU counts, from a file and through a pipe")
    parser.add_argument("--idle-only", action="store_true",
                        help="only the runs after the machine has idled")
    args = parser.parse_args()
    if args.baseline:
        baseline = os.path.abspath(args.baseline)
        PEERS["baseline"] = lambda: baseline
    for tool in ("hyperfine", "taskset", "gnuplot"):
        if shutil.which(tool) is None:
            sys.exit(f"bench/run.py needs {tool}: apt-get install hyperfine util-linux gnuplot-nox")
    build()
    if args.shapes_only:
        print(shapes(args.rounds, args.cpus, args.wide_cpus, bool(args.baseline)))
        return
    if args.idle_only:
        print(after_idle(args.rounds, args.cpus, args.wide_cpus, bool(args.baseline)))
        return
    if args.sweep_only:
        print(sweep(args.rounds, plot=not args.no_plot))
        print()
        print(sweep(args.rounds, piped=True, plot=not args.no_plot))
        return
    print(comparisons(args.rounds, args.cpus))
    print()
    print(shapes(args.rounds, args.cpus, args.wide_cpus, bool(args.baseline)))
    print()
    print(sweep(args.rounds, plot=not args.no_plot))
    print()
    print(sweep(args.rounds, piped=True, plot=not args.no_plot))
    print()
    print(after_idle(args.rounds, args.cpus, args.wide_cpus, bool(args.baseline)))
    if not args.no_plot:
        print()
        print(scaling(args.cpus))


if __name__ == "__main__":
    main()
