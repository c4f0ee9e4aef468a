#!/usr/bin/env python3
"""Times the Windows builds under Wine against the Linux binary, on the same input and pinned
CPUs, and prints a table of their work: a run's median time less the same command's median on
examples/example.txt, which is Wine's start for the Windows builds, timed in the same rounds.
Beside the Linux binary it times the same binary on 4 KiB pages (bench/small_pages.cpp), the
pages a Windows process gets, so that the table tells what the pages cost from what the rest does.

    python3 bench/windows.py [--rounds R] [--cpus 0,1] [--wide-cpus 0-7]

Builds the Release, win32 and win64 presets, and needs wine, wine32 and wine64 (Debian), whose
prefixes are build-win32/wineprefix and build-win64/wineprefix. The input is bench/data/n10000000.txt,
10^7 pairs uniform in +-10^7, made as bench/run.py makes it.
"""

import argparse
import os
import subprocess

import run
from run import PEERS, ROOT, sh, time_pairs

EXAMPLE = os.path.join(ROOT, "examples", "example.txt")
WINE = {
    "win32": ("wine", "wineserver", "win32"),
    "win64": ("/usr/lib/wine/wine64", "/usr/lib/wine/wineserver64", "win64"),
}


def wine_env(build):
    return {**os.environ, "WINEARCH": WINE[build][2], "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "winemenubuilder.exe=d",
            "WINEPREFIX": os.path.join(ROOT, f"build-{build}", "wineprefix")}


def build_windows(build):
    sh("cmake", "--preset", build, cwd=ROOT, stdout=subprocess.DEVNULL)
    sh("cmake", "--build", "--preset", build, "-j", cwd=ROOT, stdout=subprocess.DEVNULL)
    loader, server, _ = WINE[build]
    env = wine_env(build)
    # The prefix made by a first start, then a persistent server, and Wine's services started
    # before the timing begins.
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL,
             "stderr": subprocess.DEVNULL, "env": env, "check": False}
    subprocess.run([loader, "cmd", "/c", "exit"], **quiet)
    subprocess.run([server, "-w"], **quiet)
    subprocess.run([server, "-p"], **quiet)
    subprocess.run([loader, "cmd", "/c", "exit"], **quiet)
    exe = os.path.join(ROOT, f"build-{build}", "matchcount.exe")
    settings = " ".join(f"{key}={env[key]}" for key in
                        ("WINEARCH", "WINEDEBUG", "WINEDLLOVERRIDES", "WINEPREFIX"))
    PEERS[build] = lambda: f"env {settings} {loader} {exe}"


SMALL_PAGES = "Linux, 4 KiB pages"
PEERS[SMALL_PAGES] = lambda: (
    f"{os.path.join(run.BUILD, 'bench', 'matchcount-small-pages')} {PEERS['matchcount']()}")


def stop_windows(build):
    subprocess.run([WINE[build][1], "-k"], env=wine_env(build), check=False,
                   stderr=subprocess.DEVNULL)


ROWS = [
    # (what, builds, wide, piped, bar against the Linux binary's work)
    ("from a file, 2 CPUs", ["win32", "win64"], False, False, {"win32": 1.5, "win64": 1.25}),
    ("through a pipe from cat, 2 CPUs", ["win32", "win64"], False, True,
     {"win32": 2.0, "win64": 2.0}),
    ("from a file, 8 CPUs", ["win64"], True, False, {"win64": 1.5}),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=6, help="rounds per comparison")
    parser.add_argument("--cpus", default="0,1", help="the CPUs to pin to, for taskset")
    parser.add_argument("--wide-cpus", default="0-7", help="the CPUs for the wide runs")
    args = parser.parse_args()
    run.build()
    for build in WINE:
        build_windows(build)
    try:
        path, _ = run.input_file(10_000_000)
        print("| input | build | time | start | work | work / Linux work | bar "
              "| work / Linux work on 4 KiB pages |")
        print("|---|---|---:|---:|---:|---:|---:|---:|")
        for what, builds, wide, piped, bars in ROWS:
            cpus = args.wide_cpus if wide else args.cpus
            names = ["matchcount", SMALL_PAGES, *builds]
            # Wine's start moves from minute to minute, so it is timed in the same rounds.
            both = time_pairs([(name, input_) for name in names for input_ in (path, EXAMPLE)],
                              args.rounds, 2, cpus, piped)
            times = {name: both[(name, path)] for name in names}
            starts = {name: both[(name, EXAMPLE)] for name in names}
            work = {name: times[name] - starts[name] for name in names}
            small_pages = work[SMALL_PAGES]
            for name in names:
                ratio = f"{work[name] / work['matchcount']:.2f} x" if name != "matchcount" else ""
                bar = f"<= {bars[name]} x" if name in bars else ""
                against_small = f"{work[name] / small_pages:.2f} x" if name in bars else ""
                label = "Linux" if name == "matchcount" else name
                print(f"| {what} | {label} | {times[name] * 1000:.0f} ms | "
                      f"{starts[name] * 1000:.0f} ms | {work[name] * 1000:.0f} ms | {ratio} | {bar} "
                      f"| {against_small} |")
    finally:
        for build in WINE:
            stop_windows(build)


if __name__ == "__main__":
    main()
